#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/InfInstaller.h"
#include "platform/InfText.h"

// "71-corvan-w60.rules" for "W60.inf": one rules file per driver INF, so a
// newer INF replaces its own file and nothing else.
std::string UdevRulesFileName(const std::string& infName);
// The rules that give the user at the seat access to each USB device.
std::string UdevRulesText(const std::vector<UsbId>& ids, const std::string& infName);

std::unique_ptr<IInfInstaller> CreateUdevInfInstaller(UdevRulesSettings settings);
