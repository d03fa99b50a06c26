// Restart through systemd-logind, which asks polkit; with `interactive` set
// polkit may ask the user for consent, and a dismissed prompt is a refusal.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/HostFolders.h"
#include "platform/SystemPower.h"
#include "platform/UniqueHandle.h"

namespace {

using Bus = UniqueHandle<sd_bus, sd_bus_flush_close_unref>;
using Message = UniqueHandle<sd_bus_message, sd_bus_message_unref>;

// Microseconds: long enough for the user to answer a password prompt.
constexpr std::uint64_t kRebootTimeout = 2ULL * 60 * 1000 * 1000;

// The system bus, or the one CORVAN_LOGIND_BUS names; null (and said why) when it cannot be reached.
Bus OpenBus() {
  const std::string address = Setting("CORVAN_LOGIND_BUS", "");
  sd_bus* raw = nullptr;
  int r = 0;
  if (address.empty()) {
    r = sd_bus_open_system(&raw);
  } else {
    r = sd_bus_new(&raw);
    if (r >= 0) r = sd_bus_set_address(raw, address.c_str());
    if (r >= 0) r = sd_bus_set_bus_client(raw, 1);
    if (r >= 0) r = sd_bus_start(raw);
  }
  Bus bus(raw);
  if (r < 0) {
    std::fprintf(stderr, "restart: no system bus%s%s: %s\n", address.empty() ? "" : " at ", address.c_str(),
                 std::strerror(-r));
    bus.reset();
  }
  return bus;
}

class CLogindPower : public ISystemPower {
 public:
  bool RequestRestart() override {
    Bus bus = OpenBus();
    if (!bus) return false;
    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_method_call(bus.get(), &raw, "org.freedesktop.login1", "/org/freedesktop/login1",
                                           "org.freedesktop.login1.Manager", "Reboot");
    Message call(raw);
    if (r >= 0) r = sd_bus_message_set_allow_interactive_authorization(raw, 1);
    if (r >= 0) r = sd_bus_message_append(raw, "b", 1);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    if (r >= 0) r = sd_bus_call(bus.get(), raw, kRebootTimeout, &error, &reply);
    Message answer(reply);
    if (r < 0) {
      if (sd_bus_error_is_set(&error))
        std::fprintf(stderr, "restart refused: %s: %s\n", error.name, error.message ? error.message : "");
      else
        std::fprintf(stderr, "restart: %s\n", std::strerror(-r));
    }
    sd_bus_error_free(&error);
    return r >= 0;
  }
};

}  // namespace

std::unique_ptr<ISystemPower> CreateLogindPower() { return std::make_unique<CLogindPower>(); }
