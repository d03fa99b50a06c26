#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "RangeTransfer.h"
#include "platform/StreamSocket.h"

// The launcher's HTTP/1.1 range client over one stream socket at a time:
// the request once connected, the body into its file, an inactivity limit
// while data flows, one resumed request when a transfer ends short, and a
// watchdog on the connection attempt.

// Gives up on a connection attempt that reports nothing: `onHang` runs on
// the watchdog's own thread unless the connect result came first.
class CConnectWatchdog {
 public:
  static constexpr int kPolls = 300;
  static constexpr int kPollMs = 10;

  ~CConnectWatchdog() { Stop(); }
  void Start(std::function<void()> onHang);
  // The connect result arrived: true when it came before the watchdog gave up.
  bool Stop();

 private:
  std::thread thread_;
  std::shared_ptr<std::atomic<int>> decided_;   // 0 open; 1 taken by one side
};

class IRangeClientOwner {
 public:
  virtual ~IRangeClientOwner() = default;
  virtual void OnRangeProgress(std::uint64_t received, std::uint64_t total) = 0;
  // The transfer is complete (its file in place) or failed (no file); the
  // socket is already closed, so the owner may start the next one at once.
  virtual void OnTransferEnded(bool complete) = 0;
  // The watchdog gave up on a connection attempt; on the watchdog's thread.
  virtual void OnConnectionHung() = 0;
};

using SocketFactory = std::function<std::unique_ptr<IStreamSocket>(IEventLoop&, ISocketEvents&)>;

class CRangeClient : public ISocketEvents {
 public:
  static constexpr int kInactivityMs = 3000;
  static constexpr int kReceiveTimeoutMs = 3000;

  CRangeClient(IEventLoop& loop, IRangeClientOwner& owner, SocketFactory sockets = CreateStreamSocket);
  ~CRangeClient() override;

  // Fetches `serverPath` from host:port into `localHostPath`.
  void Start(const std::string& host, int port, const std::string& serverPath, const std::string& localHostPath);
  void Cancel();   // no report follows; a partial file is removed
  bool Busy() const { return transfer_ != nullptr; }

  void OnConnect(int error) override;
  void OnReceive() override;
  void OnClose(int error) override;

 private:
  void Connect();
  void SendRequest();
  void ArmInactivity();
  void InactivityTick();
  void End(bool complete);
  void DropSocket();   // closed now, deleted later: never inside its own callback

  IEventLoop& loop_;
  IRangeClientOwner& owner_;
  SocketFactory sockets_;
  std::unique_ptr<IStreamSocket> socket_;
  std::unique_ptr<CRangeTransfer> transfer_;
  CConnectWatchdog watchdog_;
  std::string host_, serverPath_;
  int port_ = 80;
  bool activity_ = false;
  int timer_ = -1;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);   // posted work checks it is still wanted
};
