#pragma once
// Message numbers, dialog and control ids, timer ids of the wizard: the one place for each.

// User messages posted or sent to page windows.
enum WizardMessage : unsigned {
  UM_PLAYER_ARRIVED = 0x464,
  UM_PLAYER_REMOVED = 0x465,
  UM_MEDIA_ARRIVED = 0x466,
  UM_MEDIA_REMOVED = 0x467,
  UM_FORMAT_DONE = 0x4C8,
  UM_PACKAGE_DONE = 0x4C9,
  UM_INSTALL_DONE = 0x4CA,
  UM_FORMAT_PROGRESS = 0x52E,
  UM_LINK_CLICKED = 0x52F,
};

// Dialog templates: the pages in creation order, then the other windows.
enum DialogId : int {
  IDD_ABOUT = 100,
  IDD_HOST = 102,
  IDD_WELCOME = 103,
  IDD_CONNECT = 104,
  IDD_FOUND_DEVICE = 105,
  IDD_DOWNLOAD = 106,
  IDD_FORMAT = 107,
  IDD_INSTALL = 108,
  IDD_UP_TO_DATE = 109,
  IDD_NEW_FIRMWARE = 110,
  IDD_COMPLETION = 111,
  IDD_FAILURE = 112,
  IDD_FORMAT_WARNING = 113,
  IDD_CANCELLED = 114,
  IDD_MANUAL_UPDATE = 115,
  IDD_MANUAL_CONFIRM = 116,
  IDD_K50_STEPS = 134,
  IDD_K50_REGION = 135,
  IDD_J40_REGION = 136,
  IDD_NO_SPACE = 137,
  IDD_CONNECTION_REQUIRED = 138,
  IDD_INFO_WINDOW = 139,
  IDD_MODE_WARNING = 140,
  IDD_MODE_CONFIRM = 141,
  IDD_PFD_WARNING = 142,
  IDD_MODE_SELECT = 143,
};

inline constexpr int kPageOrder[] = {
    IDD_WELCOME,       IDD_CONNECT,        IDD_FOUND_DEVICE, IDD_DOWNLOAD,   IDD_FORMAT,
    IDD_INSTALL,       IDD_UP_TO_DATE,     IDD_NEW_FIRMWARE, IDD_COMPLETION, IDD_FAILURE,
    IDD_FORMAT_WARNING, IDD_CANCELLED,     IDD_MANUAL_UPDATE, IDD_MANUAL_CONFIRM, IDD_NO_SPACE,
    IDD_CONNECTION_REQUIRED, IDD_MODE_WARNING, IDD_MODE_CONFIRM, IDD_PFD_WARNING, IDD_MODE_SELECT,
};

// Controls of the page templates.
enum ControlId : int {
  IDC_CLOSE = 1000,
  IDC_BACK = 1004,
  IDC_NEXT = 1005,
  IDC_CANCEL = 1006,
  IDC_MODE_CHANGE = 1007,
  IDC_FIELD_CURRENT = 1009,
  IDC_FIELD_NEW = 1010,
  IDC_FIELD_DEVICE = 1011,
  IDC_PROGRESS_DOWNLOAD = 1012,
  IDC_PROGRESS_INSTALL = 1014,
  IDC_RECOVERY = 1015,
  IDC_RETRY = 1017,
  IDC_FINISH = 1018,
  IDC_PROGRESS_FORMAT = 1019,
  IDC_OPEN = 1020,
  IDC_REINSTALL = 1022,
  IDC_INCLUDE_FONTS = 1023,
  IDC_HOME = 1024,
  IDC_MODE_UPDATE = 1025,
  IDC_EXIT = 1027,
  IDC_UPDATE = 1028,
};

// System menu command of the about box.
inline constexpr int IDM_ABOUTBOX = 16;

// Timers keep their ids and periods.
inline constexpr int kLauncherTimerId = 1000;
inline constexpr int kLauncherTimerMs = 1000;
