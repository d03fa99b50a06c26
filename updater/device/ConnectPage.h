#pragma once
#include <optional>

#include "device/RecognitionHost.h"
#include "shell/WizardPage.h"

// Page 104: asks for the player to be connected, and follows the device
// notices and the MTP arrival and removal messages so that plugging and
// unplugging moves the wizard on or back by itself. Without services (the
// screens tool, page tests) it only shows itself.
class CConnectPage : public CWizardPage {
 public:
  explicit CConnectPage(CUpdaterHostDlg& host);
  CConnectPage(CUpdaterHostDlg& host, CRecognitionServices services);

  // The page's window initialisation: the MTP connection on the XP family
  // and the first drive scan. Run once the host's device objects exist.
  void InitDialog() override;
  void PreparePage() override;

  // The system's device-change notice (event, unit mask of a volume notice).
  void OnDeviceChange(std::uint32_t event, std::uint32_t deviceType, std::uint32_t unitMask);
  void OnPlayerArrived();
  void OnPlayerRemoved();

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  void OnDevNodesChanged();
  void OnVolumeArrived();
  void OnVolumeRemoved(std::uint32_t unitMask);
  bool RemovalConcernsPlayer();
  void ForgetPlayer();
  void DrawArrivalPicture();

  std::optional<CRecognitionServices> services_;
};
