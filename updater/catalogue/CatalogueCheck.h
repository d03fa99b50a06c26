#pragma once
#include <functional>

#include "device/WmdmNoticeSink.h"

class IUiPort;
struct PlatformContext;
struct SideFileFetch;
struct UpdateContext;

// What the catalogue routine reaches beyond the record.
struct CatalogueServices {
  PlatformContext& platform;
  IUiPort& ui;
  int osKind = 0;
  NoticePoster notices;                                     // MTP notices while the player is measured
  std::function<void(const SideFileFetch&)> fetchSideFile;  // null: side files are left alone
};

// The catalogue routine: fetches the head catalogue (after the room check),
// asks the region question the decision needs, writes the decision into the
// record, shows its warning, starts the side files and opens the notice page.
// userRequest 1: the user asked; onConnectPage: the connect page is shown (it
// then moves on to 105). 1 success (or an MTP player waiting for Next), 0 failure.
int CheckCatalogue(CatalogueServices& services, UpdateContext& ctx, int userRequest, bool onConnectPage);
