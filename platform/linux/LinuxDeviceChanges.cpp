// Device-change notices on Linux: a udev monitor of "usb" and "block" and the
// mount table, watched with poll() on a thread of their own. A USB device
// coming or going is "device nodes changed"; a removable volume getting or
// losing its letter is a volume arrival or removal.
#include "linux/LinuxDeviceChanges.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

#include "linux/Udev.h"
#include "platform/UniqueFd.h"

namespace {

// Copies every property into a map and stores null values as empty strings, so ClassifyUdevEvent
// serves both live events and text from ParseUdevProperties.
std::map<std::string, std::string> PropertiesOf(udev_device* device) {
  std::map<std::string, std::string> properties;
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_device_get_properties_list_entry(device)) {
    const char* value = udev_list_entry_get_value(entry);
    properties[udev_list_entry_get_name(entry)] = value ? value : "";
  }
  return properties;
}

// Start opens a stop pipe, the mount table and, optionally, a udev monitor, records the removable
// letters, and runs Run on its own thread. Stop wakes that thread, joins it and releases every
// source, so Start can be called again afterwards. lock_ serializes only Start and Stop; the
// callback is invoked from the watching thread.
class CLinuxDeviceChanges : public IDeviceChanges {
 public:
  CLinuxDeviceChanges(IVolumes& volumes, LinuxDeviceChangeSources sources)
      : volumes_(volumes), sources_(std::move(sources)) {}
  ~CLinuxDeviceChanges() override { Stop(); }

  bool Start(Callback callback) override {
    std::lock_guard lock(lock_);
    // A second Start while the thread runs fails instead of starting another thread.
    if (thread_.joinable()) return false;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    stopRead_ = CUniqueFd(ends[0]);
    stopWrite_ = CUniqueFd(ends[1]);
    mountInfo_ = CUniqueFd(open(sources_.mountInfo.c_str(), O_RDONLY | O_CLOEXEC));
    if (sources_.useUdev) OpenUdev();
    // Having nothing to watch is not an error: the thread still runs and only waits for Stop.
    if (!mountInfo_ && !monitor_) std::fprintf(stderr, "device changes: nothing to watch\n");
    // The baseline is taken before the thread starts, so the first rescan reports only changes
    // made since Start.
    letters_ = RemovableLetters(volumes_.List());
    // The callback moves into the lambda, and Run gets a reference to that copy, which lives as
    // long as the thread.
    thread_ = std::thread([this, cb = std::move(callback)] { Run(cb); });
    return true;
  }

  void Stop() override {
    std::lock_guard lock(lock_);
    if (!thread_.joinable()) return;
    const char byte = 1;
    if (write(stopWrite_.Get(), &byte, 1) < 0) std::perror("device changes: stop");
    thread_.join();
    // Sources are released only after the join, so the thread never polls a descriptor that has
    // been closed.
    monitor_.reset();
    udev_.reset();
    mountInfo_.Reset();
    stopRead_.Reset();
    stopWrite_.Reset();
  }

 private:
  void OpenUdev() {
    udev_.reset(udev_new());
    if (!udev_) return;
    monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), "udev"));
    // The filters pass whole subsystems (a null devtype), and ClassifyUdevEvent decides what
    // counts. If any step fails, the monitor is dropped and udev changes go unwatched, but the
    // context is kept.
    if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "usb", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "block", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_.get()) < 0)
      monitor_.reset();
  }

  void Run(const Callback& callback) {
    // With no monitor, this entry gets fd -1, which poll ignores, so it never reports.
    pollfd fds[3] = {{stopRead_.Get(), POLLIN, 0},
                     {monitor_ ? udev_monitor_get_fd(monitor_.get()) : -1, POLLIN, 0},
                     {mountInfo_.Get(), POLLPRI, 0}};
    for (;;) {
      if (poll(fds, 3, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // The stop pipe is checked before anything else, so events still pending are dropped once
      // Stop is asked.
      if (fds[0].revents != 0) return;
      bool rescan = false;
      // Only one udev event is received per wakeup. More queued events keep the socket readable
      // and are handled on the next poll.
      if (fds[1].revents & POLLIN) rescan = ReceiveUdev(callback);
      // The kernel flags the mount table with POLLPRI|POLLERR after each change.
      if (fds[2].revents & (POLLPRI | POLLERR)) rescan = true;
      // A block event and a mount table change in the same wakeup cause only one rescan.
      if (rescan) Rescan(callback);
    }
  }

  bool ReceiveUdev(const Callback& callback) {
    UdevDevice device(udev_monitor_receive_device(monitor_.get()));
    if (!device) return false;
    const UdevMeaning meaning = ClassifyUdevEvent(PropertiesOf(device.get()));
    if (meaning.devNodesChanged) callback({kDevNodesChanged, 0, 0});
    return meaning.volumesMayChange;
  }

  // With letters_ {E,F} and now {F,G}, the callback gets the removal of E and then the arrival of
  // G, and {F,G} becomes the new baseline.
  void Rescan(const Callback& callback) {
    std::set<char> now = RemovableLetters(volumes_.List());
    for (const DeviceChangeNotice& notice : VolumeChanges(letters_, now)) callback(notice);
    letters_ = std::move(now);
  }

  IVolumes& volumes_;
  LinuxDeviceChangeSources sources_;
  std::mutex lock_;
  std::thread thread_;
  CUniqueFd stopRead_, stopWrite_, mountInfo_;
  UdevContext udev_;
  UdevMonitor monitor_;
  std::set<char> letters_;   // the monitor thread's own once it runs
};

}  // namespace

// Accepts "\r\n" endings and a last line with no newline. Only the first '=' splits, so "A=b=c"
// maps A to "b=c". A later duplicate key overwrites an earlier one.
std::map<std::string, std::string> ParseUdevProperties(std::string_view text) {
  std::map<std::string, std::string> properties;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    properties[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
  }
  return properties;
}

// Missing keys read as empty. ACTION=add with SUBSYSTEM=usb and DEVTYPE=usb_interface sets neither
// flag; ACTION=change with SUBSYSTEM=block sets only volumesMayChange.
UdevMeaning ClassifyUdevEvent(const std::map<std::string, std::string>& properties) {
  auto get = [&](const char* key) {
    auto it = properties.find(key);
    return it == properties.end() ? std::string() : it->second;
  };
  const std::string action = get("ACTION"), subsystem = get("SUBSYSTEM");
  const bool comesOrGoes = action == "add" || action == "remove";
  UdevMeaning meaning;
  // Interfaces of a device come with it: only the device itself counts once.
  meaning.devNodesChanged = comesOrGoes && subsystem == "usb" && get("DEVTYPE") == "usb_device";
  meaning.volumesMayChange = subsystem == "block" && (comesOrGoes || action == "change");
  return meaning;
}

// Counts only DRIVE_REMOVABLE volumes whose DriveLetter is non-zero; a letter seen twice is kept
// once.
std::set<char> RemovableLetters(const std::vector<VolumeInfo>& volumes) {
  std::set<char> letters;
  for (const VolumeInfo& v : volumes)
    if (v.type == DRIVE_REMOVABLE && DriveLetter(v.letter) != 0) letters.insert(DriveLetter(v.letter));
  return letters;
}

// std::set iterates in ascending order, which gives the letter order. A letter found in both sets
// yields no notice.
std::vector<DeviceChangeNotice> VolumeChanges(const std::set<char>& before, const std::set<char>& after) {
  std::vector<DeviceChangeNotice> notices;
  for (char letter : before)
    if (after.count(letter) == 0) notices.push_back({kDeviceRemoveComplete, kDeviceTypeVolume, UnitMaskOf(letter)});
  for (char letter : after)
    if (before.count(letter) == 0) notices.push_back({kDeviceArrival, kDeviceTypeVolume, UnitMaskOf(letter)});
  return notices;
}

std::unique_ptr<IDeviceChanges> CreateLinuxDeviceChanges(IVolumes& volumes, LinuxDeviceChangeSources sources) {
  return std::make_unique<CLinuxDeviceChanges>(volumes, std::move(sources));
}

std::unique_ptr<IDeviceChanges> CreateLinuxDeviceChanges(IVolumes& volumes) {
  return CreateLinuxDeviceChanges(volumes, {});
}
