#pragma once
#include <string>

#include "DownloadManager.h"

// CORVAN_UPDATE_HOST: "host" or "host:port" of the maker's update server;
// the port (80 when none is given) serves every host of the run.
ManagerSettings LauncherSettings(const std::string& ownFolder);

// CORVAN_AUTOPILOT=1: message boxes are printed instead of shown, and a
// question takes its default answer (Yes), for unattended runs.
bool LauncherAutopilot();
