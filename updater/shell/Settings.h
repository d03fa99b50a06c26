#pragma once
#include <string>

// Deployment settings of the updater: compiled-in defaults, overridden by the environment.
std::string WebServerSetting();   // CORVAN_WEB_SERVER
// CORVAN_MANUAL_UPDATE=1: the welcome page leads to the manual update, for a
// package downloaded by hand when the server cannot be used.
bool ManualUpdateSetting();
