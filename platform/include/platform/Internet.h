#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// The system's Internet error numbers that callers look at.
enum InternetErrorCode : int {
  kInternetTimeout = 12002,
  kInternetNameNotResolved = 12007,
  kInternetCannotConnect = 12029,
  kInternetSecurityError = 12157,
  kInternetDisconnected = 12163,   // the connection was lost
};

// A network failure while opening or reading an address.
struct InternetError : std::runtime_error {
  InternetError(int code, const std::string& what) : std::runtime_error(what), code(code) {}
  int code;
};

// An opened address: its length is known before the body is read.
class IInternetFile {
 public:
  virtual ~IInternetFile() = default;
  // The body's length; empty when the server did not say.
  virtual std::optional<std::uint64_t> Length() const = 0;
  // Up to `size` bytes of the body; 0 at its end. Throws InternetError.
  virtual std::size_t Read(void* buffer, std::size_t size) = 0;
};

// The Internet session: every open is a fresh binary download (no cache).
class IInternet {
 public:
  virtual ~IInternet() = default;
  // Null when no file came back (the server answered with a non-success
  // status). Throws InternetError when the network fails.
  virtual std::unique_ptr<IInternetFile> OpenUrl(const std::string& url) = 0;
  // Starts getting ready in the background; the first open waits for it.
  virtual void Prepare() {}
};

struct InternetSettings {
  long connectTimeoutSeconds = 10;   // CORVAN_HTTP_CONNECT_TIMEOUT
  long stallSeconds = 30;            // CORVAN_HTTP_STALL_TIMEOUT: below 1 byte/s this long ends a transfer
  std::string userAgent = "CorvanFirmwareUpdater";
  static InternetSettings FromEnvironment();
};

// libcurl: proxies from the environment, the system's certificates, redirects followed.
// Loaded from the programs' folder on Prepare() or on the first open.
std::unique_ptr<IInternet> CreateCurlInternet(InternetSettings settings = InternetSettings::FromEnvironment());
