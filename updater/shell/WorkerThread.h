#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

// The one way the updater runs work off the user-interface thread: the owner
// starts the worker, may hold it or ask it to stop, and joins it before it
// goes. The worker reports through callbacks that never wait for the
// user-interface thread, so joining can never deadlock.
class CWorkerThread {
 public:
  CWorkerThread() = default;
  ~CWorkerThread() { Stop(); }
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Runs `body` on a new thread; an earlier run is joined first (it has reported).
  void Start(std::function<void(CWorkerThread&)> body) {
    Join();
    stop_ = false;
    finished_ = false;
    thread_ = std::thread([this, body = std::move(body)] {
      body(*this);
      finished_ = true;
    });
  }
  void RequestStop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
  }
  void Stop() {
    RequestStop();
    Join();
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  // Holds the worker at its checkpoints until released (a question is open); may precede Start.
  void Hold(bool held) {
    {
      std::lock_guard lock(mutex_);
      held_ = held;
    }
    changed_.notify_all();
  }

  bool Finished() const { return finished_; }   // the body has returned (join will not wait)

  // Worker side.
  bool StopRequested() const { return stop_; }
  // Waits while held; false once a stop was asked for.
  bool Checkpoint() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !held_ || stop_; });
    return !stop_;
  }
  // Sleeps for `ms` unless a stop is asked for first; false when stopped.
  bool Pause(int ms) {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{true};
  bool held_ = false;
  std::thread thread_;
};

// The workers of one owner whose runs may overlap: a new run starts while an
// earlier one, asked to stop, still ends (a stalled transfer is never joined
// on the user-interface thread). All are joined when the group goes.
class CWorkerGroup {
 public:
  CWorkerGroup() = default;
  ~CWorkerGroup() { StopAll(); }
  CWorkerGroup(const CWorkerGroup&) = delete;
  CWorkerGroup& operator=(const CWorkerGroup&) = delete;

  CWorkerThread& Start(std::function<void(CWorkerThread&)> body) {
    std::lock_guard lock(mutex_);
    workers_.remove_if([](const CWorkerThread& w) { return w.Finished(); });
    CWorkerThread& worker = workers_.emplace_back();
    worker.Start(std::move(body));
    return worker;
  }
  void RequestStopAll() {
    std::lock_guard lock(mutex_);
    for (CWorkerThread& w : workers_) w.RequestStop();
  }
  void StopAll() {
    std::list<CWorkerThread> running;
    {
      std::lock_guard lock(mutex_);
      running.splice(running.end(), workers_);
    }
    running.clear();   // each stops and joins
  }

 private:
  std::mutex mutex_;
  std::list<CWorkerThread> workers_;
};
