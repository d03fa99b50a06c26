#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/MediaDevices.h"

// The advised sinks of a media device backend. Delivery copies the list and
// calls outside the lock, so a sink may be unadvised while a notice is on its way
// (it lives until that notice is through).
class CMediaNoticeHub {
 public:
  std::int32_t Advise(std::shared_ptr<IMediaNoticeSink> sink) {
    std::lock_guard lock(mutex_);
    const std::int32_t cookie = nextCookie_++;   // from 1: -1 is the callers' "none"
    sinks_[cookie] = std::move(sink);
    return cookie;
  }

  // False when the cookie was not advised.
  bool Unadvise(std::int32_t cookie) {
    std::lock_guard lock(mutex_);
    return sinks_.erase(cookie) != 0;
  }

  bool Empty() const {
    std::lock_guard lock(mutex_);
    return sinks_.empty();
  }

  void Deliver(std::uint32_t type, const std::string& deviceName) {
    std::map<std::int32_t, std::shared_ptr<IMediaNoticeSink>> sinks;
    {
      std::lock_guard lock(mutex_);
      sinks = sinks_;
    }
    for (auto& [cookie, sink] : sinks) sink->WMDMMessage(type, deviceName);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::int32_t, std::shared_ptr<IMediaNoticeSink>> sinks_;
  std::int32_t nextCookie_ = 1;
};
