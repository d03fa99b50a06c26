#pragma once
#include <string>

#include "platform/StringTable.h"

// The launcher's string table: ids, and loading with its placeholders filled.
enum LauncherTextId : int {
  IDS_SOCKET_INIT_FAILED = 103,
  IDS_RESTART_QUESTION = 104,   // %s: the new updater version
  IDS_FONT_FACE = 105,
  IDS_UPDATING_TO = 110,        // %s: the new updater version
  IDS_MAY_TAKE_MINUTES = 111,
  IDS_RUNS_WHEN_FINISHED = 112,
  IDS_FILE_DOWNLOAD = 113,
  IDS_VERIFYING_VERSION = 114,
  IDS_FONT_HEIGHT = 129,
  IDS_CANNOT_RUN_MAIN = 131,
};

// The caption of the launcher's window and of its message boxes.
inline constexpr const char* kLauncherCaption = "Firmware Updater Launcher";

// The table of the environment's language (English where it has none).
const CStringTable& LauncherTable();
// The text of `id` in the environment's language (English where it has no
// table), "${main}" and "${updater}" replaced by the programs' names.
std::string LoadLauncherText(int id);
// The same, with its "%s" replaced by `value` first.
std::string FormatLauncherText(int id, const std::string& value);
