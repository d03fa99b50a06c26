#pragma once
// The libmtp backend of the media device manager, shared between its files.
#include <libmtp.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "linux/Udev.h"
#include "platform/MediaDevices.h"
#include "platform/UniqueFd.h"

// A device as the bus shows it, before it is opened.
struct MtpRawDevice {
  std::uint32_t bus = 0;
  std::uint8_t devnum = 0;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint32_t flags = 0;   // libmtp's device quirks
  std::string vendor;
  std::string product;
  std::string serial;        // from sysfs; empty when the device has none
};

// "\\?\usb#vid_4102&pid_1113#SERIAL" (lower-case hex), the form the updater parses.
std::string CanonicalUsbName(std::uint16_t vendorId, std::uint16_t productId, const std::string& serial);

// One opened device, shared by every client that found it (a device can be
// opened once only), with its calls serialised: a libmtp handle is not for two
// threads at once.
class CMtpSession {
 public:
  explicit CMtpSession(const MtpRawDevice& raw);   // Opened() false when it cannot be opened
  ~CMtpSession();
  CMtpSession(const CMtpSession&) = delete;
  CMtpSession& operator=(const CMtpSession&) = delete;

  bool Opened() const { return device_ != nullptr; }
  template <class Fn>
  auto With(Fn&& fn) {
    std::lock_guard lock(mutex_);
    struct ClearErrors {
      LIBMTP_mtpdevice_t* device;
      ~ClearErrors() {
        if (device) LIBMTP_Clear_Errorstack(device);
      }
    } clear{device_};
    return fn(device_);
  }

 private:
  std::string vendor_;    // the raw device entry points at these while the device is open
  std::string product_;
  std::mutex mutex_;
  LIBMTP_mtpdevice_t* device_ = nullptr;
};

// The root of a storage of an opened device.
std::shared_ptr<IMediaStorage> OpenLibmtpRoot(std::shared_ptr<CMtpSession> session, std::uint32_t storageId);

// The serial number sysfs gives the USB device at bus/devnum; empty when none.
std::string UsbSerial(std::uint32_t bus, std::uint8_t devnum);

// The properties udev gives a device, by name.
using UdevProps = std::map<std::string, std::string>;

// The canonical name of the USB device the properties describe; empty without its ids.
std::string CanonicalNameOf(const UdevProps& props);

// True when udev marks the device as an MTP one (libmtp's rules and hwdb set ID_MTP_DEVICE).
bool SpeaksMtp(const UdevProps& props);

// Picks the MTP devices out of udev's USB events without opening any device.
// A device that is gone can no longer be asked, so the MTP devices that came
// (or were there at the start) are remembered by their DEVPATH.
class CMtpPresence {
 public:
  // Whether libmtp's table of known devices lists these ids.
  using Listed = std::function<bool(std::uint16_t vendorId, std::uint16_t productId)>;
  explicit CMtpPresence(Listed listed) : listed_(std::move(listed)) {}

  // The notice an event ("add", "remove", ...) raises, if any; the devices
  // present at the start come as "add" too.
  std::optional<std::uint32_t> Notice(const std::string& action, const UdevProps& props);

 private:
  Listed listed_;
  std::set<std::string> present_;
};

// libmtp's device table, looked up by ids.
bool LibmtpListsDevice(std::uint16_t vendorId, std::uint16_t productId);

// Arrival and removal of MTP devices from udev, handed to `handler` on a
// thread of the monitor's own until it is destroyed.
class CUsbNoticeMonitor {
 public:
  using Handler = std::function<void(std::uint32_t type, const std::string& deviceName)>;
  explicit CUsbNoticeMonitor(Handler handler);
  ~CUsbNoticeMonitor();
  CUsbNoticeMonitor(const CUsbNoticeMonitor&) = delete;
  CUsbNoticeMonitor& operator=(const CUsbNoticeMonitor&) = delete;

  bool Running() const { return thread_.joinable(); }

 private:
  void Run();
  void NotePresentDevices();
  void Dispatch(udev_device& device);

  Handler handler_;
  CMtpPresence presence_{LibmtpListsDevice};
  UdevContext udev_;
  UdevMonitor monitor_;
  CUniqueFd stopFd_;
  std::thread thread_;
};
