/*
 * Reads the two deployment settings, each falling back to its compiled-in default.
 */
#include "shell/Settings.h"

#include "platform/HostFolders.h"

std::string WebServerSetting() { return Setting("CORVAN_WEB_SERVER", "http://fw.corvan.example"); }

bool ManualUpdateSetting() { return Setting("CORVAN_MANUAL_UPDATE", "0") == "1"; }
