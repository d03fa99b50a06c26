#pragma once
#include <functional>

#include "platform/MediaDevices.h"

// Where a notice goes: the wizard's message number, both parameters 0.
using NoticePoster = std::function<void(unsigned message)>;

// Turns the device manager's notices into the wizard's messages 0x464..0x467.
class CWmdmNoticeSink : public IMediaNoticeSink {
 public:
  explicit CWmdmNoticeSink(NoticePoster post) : post_(std::move(post)) {}
  HResult WMDMMessage(std::uint32_t messageType, const std::string& deviceName) override;

 private:
  NoticePoster post_;
};
