/*
 * Runs one ranged download at a time over a socket made by a factory. Start creates the transfer
 * and connects, OnConnect sends the request, OnReceive feeds blocks to the transfer and reports
 * progress, and OnClose completes, fails or reconnects once to resume. A watchdog thread races the
 * connect result through a shared flag, and an inactivity timer ends a transfer that stops
 * receiving. Sockets are closed at once but destroyed through a posted task.
 */
#include "RangeClient.h"

#include <chrono>
#include <vector>

namespace {
constexpr std::size_t kReceiveBlock = 256 * 1024;
}

// ---- The watchdog

void CConnectWatchdog::Start(std::function<void()> onHang) {
  Stop();
  decided_ = std::make_shared<std::atomic<int>>(0);
  // The thread holds its own copy of the flag, so it stays valid after Stop resets decided_. It
  // polls 300 times every 10 ms, about three seconds, and then tries to claim the flag; whichever
  // side swaps 0 for 1 first wins.
  thread_ = std::thread([decided = decided_, onHang = std::move(onHang)] {
    for (int i = 0; i < kPolls; ++i) {
      if (decided->load() != 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    if (decided->exchange(1) == 0) onHang();
  });
}

bool CConnectWatchdog::Stop() {
  if (!decided_) return true;
  const bool first = decided_->exchange(1) == 0;
  // When Stop wins, the thread sees the flag within one 10 ms poll and returns, so the join is
  // short.
  if (thread_.joinable()) {
    // A watchdog that gave up is ending the process: it is not waited for.
    if (first) thread_.join();
    else thread_.detach();
  }
  decided_.reset();
  return first;
}

// ---- The client

CRangeClient::CRangeClient(IEventLoop& loop, IRangeClientOwner& owner, SocketFactory sockets)
    : loop_(loop), owner_(owner), sockets_(std::move(sockets)) {}

CRangeClient::~CRangeClient() { Cancel(); }

void CRangeClient::Start(const std::string& host, int port, const std::string& serverPath,
                         const std::string& localHostPath) {
  // Cancelling first drops any earlier transfer, and its partial file is removed.
  Cancel();
  host_ = host, port_ = port, serverPath_ = serverPath;
  transfer_ = std::make_unique<CRangeTransfer>(localHostPath);
  Connect();
}

void CRangeClient::Cancel() {
  watchdog_.Stop();
  if (timer_ >= 0) loop_.Cancel(timer_);
  timer_ = -1;
  DropSocket();
  transfer_.reset();
}

void CRangeClient::Connect() {
  DropSocket();
  socket_ = sockets_(loop_, *this);
  watchdog_.Start([this] { owner_.OnConnectionHung(); });
  socket_->Connect(host_, port_);
}

void CRangeClient::OnConnect(int error) {
  // A false Stop means the connect result lost the race, so it is ignored completely and the hang
  // report decides the outcome.
  if (!watchdog_.Stop()) return;   // the watchdog gave up first: the launcher is ending
  if (error != 0) return End(false);
  activity_ = true;
  SendRequest();
}

void CRangeClient::SendRequest() {
  const auto request = transfer_->Request(serverPath_, host_, port_);
  if (!request) return End(false);
  socket_->SetReceiveTimeout(kReceiveTimeoutMs);
  ArmInactivity();
  // A send that stops short is not reported: the inactivity limit ends the transfer.
  for (std::size_t sent = 0; sent < request->size();) {
    const std::size_t n = socket_->Send(request->data() + sent, request->size() - sent);
    if (n == 0) break;
    sent += n;
  }
}

void CRangeClient::OnReceive() {
  if (!socket_ || !transfer_) return;
  std::vector<char> block(kReceiveBlock);
  const std::size_t n = socket_->Receive(block.data(), block.size());
  // A zero-byte read is ignored and does not count as activity.
  if (n == 0) return;
  activity_ = true;
  if (!transfer_->Receive(std::string_view(block.data(), n))) return End(false);
  // Progress is reported only after the head has been accepted, when the total is known.
  if (transfer_->GetState() != CRangeTransfer::State::kBody) return;
  owner_.OnRangeProgress(transfer_->Received(), transfer_->Total());
}

void CRangeClient::OnClose(int) {
  if (!transfer_) return;
  const CRangeTransfer::State state = transfer_->Closed();
  if (state == CRangeTransfer::State::kShort) {
    // Once more from the bytes already written, on a fresh connection.
    loop_.Post([this, life = std::weak_ptr<int>(life_)] {
      if (!life.expired() && transfer_) Connect();
    });
    DropSocket();
    return;
  }
  // Any other state, including a close before the head arrived, ends the transfer and reports it.
  End(state == CRangeTransfer::State::kComplete);
}

void CRangeClient::ArmInactivity() {
  if (timer_ >= 0) loop_.Cancel(timer_);
  timer_ = loop_.SingleShot(kInactivityMs, [this] { InactivityTick(); });
}

void CRangeClient::InactivityTick() {
  timer_ = -1;
  if (!socket_) return;
  // Each tick re-arms while something arrived since the last one; a whole 3000 ms period with no
  // received block ends the transfer as failed.
  if (!activity_) return End(false);
  activity_ = false;
  ArmInactivity();
}

void CRangeClient::End(bool complete) {
  watchdog_.Stop();
  if (timer_ >= 0) loop_.Cancel(timer_);
  timer_ = -1;
  DropSocket();
  // A failed end removes the partial file before the owner hears of it. The owner is told last, so
  // it may start another transfer inside the callback.
  if (!complete && transfer_) transfer_->Fail();
  transfer_.reset();
  owner_.OnTransferEnded(complete);
}

void CRangeClient::DropSocket() {
  if (!socket_) return;
  socket_->Close();
  std::shared_ptr<IStreamSocket> closed(std::move(socket_));
  // The posted lambda holds the last reference, so the socket is destroyed on a later loop pass
  // and not inside a callback it is running.
  loop_.Post([closed] {});
}
