#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/RecordKinds.h"

#include "device/WmdmNoticeSink.h"
#include "platform/Formatter.h"

class CWorkerThread;
class IMediaDeviceManager;
class IUiPort;
class IWindowFinder;
struct UpdateContext;

inline constexpr int kFormatPacingMs = 500;   // each notice of the formatter stays visible

// What the format worker reports. Calls come from the worker's thread and
// return at once; the page carries them out on its own thread, in order.
class IFormatSink {
 public:
  virtual ~IFormatSink() = default;
  virtual void ResetBar() = 0;   // range 0..10, position 0, "0 %"
  virtual void Progress() = 0;   // one notice of the formatter
  // The end: the message `messageId` (0: none) first, then UM_FORMAT_DONE.
  virtual void Done(bool formatted, int messageId) = 0;
};

// What the worker takes from the record when the page starts it.
struct FormatJob {
  DeviceKind deviceKind = kNoDevice;
  std::string drivePath;
  std::string modelName;   // the volume label
  std::vector<std::string> catalogueSections;
};
FormatJob TakeFormatJob(const UpdateContext& ctx);

struct FormatServices {
  IFormatter* formatter = nullptr;               // null: nothing can be formatted
  IMediaDeviceManager* mediaDevices = nullptr;   // MTP players only
  int osKind = 0;
  NoticePoster notices;                          // MTP arrival and removal while formatting
};

// Called for every notice of the formatter; false asks the format to stop.
using FormatNotice = std::function<bool()>;

// "FAT", then once more "FAT32" when the first attempt fails or reports no
// result. True when an attempt reported success.
bool FormatFatThenFat32(IFormatter& formatter, const std::string& root, const std::string& label,
                        const FormatNotice& notice);

// The media manager check: asks a "MediaDock" window to close, and returns 1
// after telling the user about the first "MediaDock 2".."MediaDock 9" window found.
int CheckMediaManager(IWindowFinder& windows, IUiPort& ui);

// Formats the job's player; ends with the sink's Done. Stops early when its thread is asked to.
void FormatWorker(const FormatJob& job, const FormatServices& services, IFormatSink& sink, CWorkerThread& self);
