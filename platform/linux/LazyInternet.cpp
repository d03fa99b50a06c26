/*
 * Loads the network module only when it is first needed and puts it behind the same IInternet
 * interface. CLazyInternet loads the real implementation at most once through std::call_once. The
 * load happens either on a background thread that Prepare starts or on the first OpenUrl,
 * whichever comes first. Both paths share one once flag, so an OpenUrl that arrives during a
 * preload waits for it instead of loading a second time. FromEnvironment reads two timeout
 * overrides.
 */
#include <mutex>
#include <thread>

#include "internet/InternetModule.h"
#include "linux/OwnModule.h"
#include "platform/HostFolders.h"

namespace {

// The module stays loaded to the end: its sessions and libcurl's global state live in it.
std::unique_ptr<IInternet> LoadModule(const InternetSettings& settings, std::string& error) {
  auto create = reinterpret_cast<CreateInternetFn>(
      OwnModuleEntry(kInternetModuleFile, kInternetModuleEntry, "network", error));
  return std::unique_ptr<IInternet>(create ? create(&settings) : nullptr);
}

class CLazyInternet : public IInternet {
 public:
  explicit CLazyInternet(InternetSettings settings) : settings_(std::move(settings)) {}
  ~CLazyInternet() override {
    // Joining here stops the preload thread from writing real_ and error_ after the object is
    // gone.
    if (preload_.joinable()) preload_.join();
  }
  void Prepare() override {
    if (!preload_.joinable()) preload_ = std::thread([this] { Load(); });
  }
  std::unique_ptr<IInternetFile> OpenUrl(const std::string& url) override {
    IInternet* real = Load();
    // After a load that returned null, every call lands here and throws with the error text that
    // load captured.
    if (!real) throw InternetError(kInternetDisconnected, error_);
    return real->OpenUrl(url);
  }

 private:
  IInternet* Load() {
    std::call_once(once_, [this] { real_ = LoadModule(settings_, error_); });
    return real_.get();
  }

  InternetSettings settings_;
  std::once_flag once_;
  std::unique_ptr<IInternet> real_;
  std::string error_;
  std::thread preload_;
};

long SettingNumber(const char* name, long fallback) {
  try {
    const long n = std::stol(Setting(name, std::to_string(fallback)));
    // "0" or "-5" gives back the fallback, and so does "abc", through the exception stol throws.
    return n > 0 ? n : fallback;
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace

InternetSettings InternetSettings::FromEnvironment() {
  InternetSettings s;
  s.connectTimeoutSeconds = SettingNumber("CORVAN_HTTP_CONNECT_TIMEOUT", s.connectTimeoutSeconds);
  s.stallSeconds = SettingNumber("CORVAN_HTTP_STALL_TIMEOUT", s.stallSeconds);
  return s;
}

std::unique_ptr<IInternet> CreateCurlInternet(InternetSettings settings) {
  return std::make_unique<CLazyInternet>(std::move(settings));
}
