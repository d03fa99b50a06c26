#pragma once
#include <condition_variable>
#include <mutex>

// Counts the detached worker threads that use the host, so that the host
// outlives them: its destruction waits until the last one has left. A worker
// holding a token must never wait for the user-interface thread.
class CWorkerCount {
 public:
  class Token {
   public:
    explicit Token(CWorkerCount& count) : count_(&count) { count.Enter(); }
    Token(Token&& other) noexcept : count_(other.count_) { other.count_ = nullptr; }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    Token& operator=(Token&&) = delete;
    ~Token() {
      if (count_) count_->Leave();
    }

   private:
    CWorkerCount* count_;
  };

  void WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
  }

 private:
  void Enter() {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  void Leave() {
    std::lock_guard lock(mutex_);
    if (--running_ == 0) idle_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
};
