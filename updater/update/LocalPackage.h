#pragma once
#include <string>

#include "catalogue/CatalogueDecision.h"

class IUiPort;
struct PackageServices;
struct UpdateContext;

struct LocalPackageServices {
  PackageServices& package;
  IUiPort& ui;                       // warnings and the region questions
  PlayerFileReader readPlayerFile;   // the player's property or firmware file
};

struct LocalPackageResult {
  int accepted = 0;                  // 0: refused, and the user told why (except for a drive without a free-space figure)
  std::string productImageUrl;       // the package's picture of the player
};

// The package the user picked (`localPackagePath`): room on the player,
// extraction into the cache folder in place of an earlier package's files,
// its "firmware.inf" against the player. The record takes the package's
// firmware only when it is accepted (`manualPackage` 1, a plain update).
LocalPackageResult ReadLocalPackage(UpdateContext& ctx, LocalPackageServices& services);
