#include "device/DeviceNotices.h"

#include "shell/Messages.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardEvent.h"
#include "shell/WizardPage.h"

CDeviceNotices::CDeviceNotices(CUpdaterHostDlg& host, IDeviceChanges& changes)
    : QObject(&host), host_(host), changes_(changes) {
  // Posted to this object, which outlives the monitor's thread: Stop comes first in the destructor.
  changes_.Start([this](const DeviceChangeNotice& notice) {
    const std::uint32_t mask = notice.deviceType == kDeviceTypeVolume ? notice.unitMask : 0;
    PostWizardMessage(this, WM_DEVICECHANGE, notice.event, static_cast<std::intptr_t>(mask));
  });
}

CDeviceNotices::~CDeviceNotices() { changes_.Stop(); }

bool CDeviceNotices::event(QEvent* e) {
  if (e->type() != CWizardEvent::EventType()) return QObject::event(e);
  // Only the connect page acts on the broadcast, visible or not; none once the run ends.
  if (!host_.Ending())
    if (CWizardPage* connect = host_.Page(IDD_CONNECT)) {
      auto* m = static_cast<CWizardEvent*>(e);
      SendWizardMessage(connect, m->message, m->wParam, m->lParam);
    }
  return true;
}
