#pragma once
#include <QPointer>

#include "platform/MediaDevices.h"

class QObject;

// Turns the device manager's notices into the wizard's messages 0x464..0x467,
// posted to the notice window with both parameters 0.
class CWmdmNoticeSink : public IMediaNoticeSink {
 public:
  explicit CWmdmNoticeSink(QObject* window);
  HResult WMDMMessage(std::uint32_t messageType, const std::string& deviceName) override;

 private:
  // Notices come from the backend's thread; a window closed meanwhile gets nothing.
  QPointer<QObject> window_;
};
