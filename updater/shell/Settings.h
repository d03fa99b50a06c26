#pragma once
#include <string>

// Deployment settings of the updater: compiled-in defaults, overridden by the environment.
std::string WebServerSetting();   // CORVAN_WEB_SERVER
