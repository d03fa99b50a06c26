// The formatter through udisks2: the daemon unmounts, formats and mounts the
// block device for a user without root, with polkit deciding. Every D-Bus
// error once udisks2 has the device fails the format, NotAuthorized* too: the
// mkfs.fat path would then need root, which polkit never refuses, and a
// dismissed password prompt is the user's no.
#include "linux/UdisksFormatter.h"

#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/UniqueHandle.h"

namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kManagerPath = "/org/freedesktop/UDisks2/Manager";
constexpr const char* kManager = "org.freedesktop.UDisks2.Manager";
constexpr const char* kBlock = "org.freedesktop.UDisks2.Block";
constexpr const char* kFilesystem = "org.freedesktop.UDisks2.Filesystem";
// Microseconds. The short one still leaves a polkit prompt time to be answered.
constexpr std::uint64_t kShortTimeout = 60ULL * 1000 * 1000;
constexpr std::uint64_t kFormatTimeout = 15ULL * 60 * 1000 * 1000;

using Bus = UniqueHandle<sd_bus, sd_bus_flush_close_unref>;
using Message = UniqueHandle<sd_bus_message, sd_bus_message_unref>;

struct Reply {
  Message message;   // null on failure
  std::string error;
};

// `append` adds the arguments; returns a negative errno on failure.
template <class Append>
Reply Call(sd_bus* bus, const char* destination, const char* path, const char* interface, const char* member,
           std::uint64_t timeout, Append&& append) {
  sd_bus_message* raw = nullptr;
  int r = sd_bus_message_new_method_call(bus, &raw, destination, path, interface, member);
  Message call(raw);
  if (r >= 0) r = sd_bus_message_set_allow_interactive_authorization(raw, 1);
  if (r >= 0) r = append(raw);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  if (r >= 0) r = sd_bus_call(bus, raw, timeout, &error, &reply);
  Reply out;
  if (r >= 0) {
    out.message.reset(reply);
  } else if (sd_bus_error_is_set(&error)) {
    out.error = std::string(error.name) + ": " + (error.message ? error.message : "");
  } else {
    out.error = std::strerror(-r);
  }
  sd_bus_error_free(&error);
  return out;
}

int NoOptions(sd_bus_message* m) { return sd_bus_message_append(m, "a{sv}", 0); }

Reply CallBus(sd_bus* bus, const char* member, const char* name) {
  return Call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", member, kShortTimeout,
              [name](sd_bus_message* m) { return name ? sd_bus_message_append(m, "s", name) : 0; });
}

// Running, or started by the bus on the first call.
bool UdisksOnBus(sd_bus* bus) {
  Reply owner = CallBus(bus, "NameHasOwner", kService);
  int has = 0;
  if (owner.message && sd_bus_message_read(owner.message.get(), "b", &has) >= 0 && has) return true;
  Reply names = CallBus(bus, "ListActivatableNames", nullptr);
  char** list = nullptr;
  if (!names.message || sd_bus_message_read_strv(names.message.get(), &list) < 0) return false;
  bool found = false;
  for (char** n = list; n && *n; ++n) {
    found = found || std::strcmp(*n, kService) == 0;
    std::free(*n);
  }
  std::free(list);
  return found;
}

std::string FirstObject(sd_bus_message* reply) {
  const char* path = nullptr;
  if (sd_bus_message_enter_container(reply, 'a', "o") < 0 || sd_bus_message_read(reply, "o", &path) <= 0) return "";
  return path;
}

bool BelowVersion(sd_bus_message* reply, int major, int minor) {
  const char* version = nullptr;
  if (sd_bus_message_read(reply, "v", "s", &version) < 0 || !version) return false;
  int have[2] = {0, 0};
  std::sscanf(version, "%d.%d", &have[0], &have[1]);
  return have[0] != major ? have[0] < major : have[1] < minor;
}

int AppendFormatArguments(sd_bus_message* m, const char* fat, const std::string& label, std::uint32_t clusterSize) {
  std::string sectors = std::to_string(clusterSize / 512);
  std::vector<char*> args = {const_cast<char*>("-F"), const_cast<char*>(fat)};
  if (clusterSize >= 512) args.insert(args.end(), {const_cast<char*>("-s"), sectors.data()});
  args.push_back(nullptr);
  int r = sd_bus_message_append(m, "s", "vfat");
  if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
  if (r >= 0) r = sd_bus_message_append(m, "{sv}", "label", "s", label.c_str());
  if (r >= 0) r = sd_bus_message_open_container(m, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append(m, "s", "mkfs-args");
  if (r >= 0) r = sd_bus_message_open_container(m, 'v', "as");
  if (r >= 0) r = sd_bus_message_append_strv(m, args.data());
  for (int i = 0; i < 3 && r >= 0; ++i) r = sd_bus_message_close_container(m);
  return r;
}

}  // namespace

UdisksFormat FormatThroughUdisks(const FormatTarget& target, const char* fat, const std::string& label,
                                 std::uint32_t clusterSize, const FormatProgressCallback& callback) {
  sd_bus* raw = nullptr;
  if (sd_bus_open_system(&raw) < 0) return UdisksFormat::Unavailable;
  Bus bus(raw);
  if (!UdisksOnBus(bus.get())) return UdisksFormat::Unavailable;

  auto call = [&](const char* path, const char* interface, const char* member, std::uint64_t timeout,
                  auto&& append) {
    Reply reply = Call(bus.get(), kService, path, interface, member, timeout, append);
    if (!reply.message)
      std::fprintf(stderr, "udisks2 %s of %s: %s\n", member, target.device.c_str(), reply.error.c_str());
    return reply;
  };
  auto done = [&](bool ok) {
    callback(kFormatDone, 0, ok ? 1 : 0);
    return UdisksFormat::Ran;
  };

  Reply resolved = call(kManagerPath, kManager, "ResolveDevice", kShortTimeout, [&](sd_bus_message* m) {
    return sd_bus_message_append(m, "a{sv}a{sv}", 1, "path", "s", target.device.c_str(), 0);
  });
  if (!resolved.message) return done(false);
  const std::string object = FirstObject(resolved.message.get());
  if (object.empty()) return UdisksFormat::Unavailable;

  Reply version = call(kManagerPath, "org.freedesktop.DBus.Properties", "Get", kShortTimeout, [](sd_bus_message* m) {
    return sd_bus_message_append(m, "ss", kManager, "Version");
  });
  if (!version.message) return done(false);
  // udisks2 before 2.10 ignores "mkfs-args": mkfs.fat then picks FAT12/16/32
  // from the size of the device, so a "FAT" or "FAT32" asked for may not be
  // what the volume gets.
  if (BelowVersion(version.message.get(), 2, 10))
    std::fprintf(stderr, "udisks2 before 2.10: the FAT size of %s is mkfs.fat's choice\n", target.device.c_str());

  const bool mounted = !target.mountPoint.empty();
  auto step = [&](std::uint32_t percent) { return callback(kFormatProgress, 0, percent); };
  bool ok = step(0);
  if (ok && mounted) ok = call(object.c_str(), kFilesystem, "Unmount", kShortTimeout, NoOptions).message != nullptr;
  ok = ok && step(30);
  if (ok)
    ok = call(object.c_str(), kBlock, "Format", kFormatTimeout, [&](sd_bus_message* m) {
           return AppendFormatArguments(m, fat, label, clusterSize);
         }).message != nullptr;
  ok = ok && step(80);
  // udisks2 picks the mount folder; it need not be the one the volume had.
  if (ok && mounted) ok = call(object.c_str(), kFilesystem, "Mount", kShortTimeout, NoOptions).message != nullptr;
  ok = ok && step(100);
  return done(ok);
}
