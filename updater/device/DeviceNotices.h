#pragma once
#include <QObject>

#include "platform/DeviceChanges.h"

class CUpdaterHostDlg;

// The system's device-change broadcast as a wizard message: wParam the event
// (7, 0x8000, 0x8004), lParam the unit mask of a volume notice (0 otherwise).
inline constexpr unsigned WM_DEVICECHANGE = 0x0219;

// Carries the platform's device-change notices from the monitor's thread to
// the connect page on the user-interface thread, from construction until
// destruction. Make it a child of the host: it goes before the host does.
class CDeviceNotices : public QObject {
 public:
  CDeviceNotices(CUpdaterHostDlg& host, IDeviceChanges& changes);
  ~CDeviceNotices() override;
  CDeviceNotices(const CDeviceNotices&) = delete;
  CDeviceNotices& operator=(const CDeviceNotices&) = delete;

 protected:
  bool event(QEvent* e) override;

 private:
  CUpdaterHostDlg& host_;
  IDeviceChanges& changes_;
};
