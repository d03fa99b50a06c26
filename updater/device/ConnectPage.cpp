#include "device/ConnectPage.h"

#include <QDialog>
#include <QPushButton>
#include <cctype>

#include "device/BulkPlayer.h"
#include "device/DeviceNotices.h"
#include "device/LegacyPlayer.h"
#include "device/WmdmClient.h"
#include "platform/DeviceChanges.h"
#include "shell/Messages.h"
#include "shell/OsKind.h"
#include "shell/ShellPages.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardEvent.h"

namespace {

// The K50 connection steps (134) and the K50 region question (135), by their object names.
constexpr const char* kOwnedDialogs[] = {"dialog134", "dialog135", "135"};

bool IsCurrent(CUpdaterHostDlg& host, int dialogId) {
  return host.GetCurrentPage() && host.GetCurrentPage()->DialogId() == dialogId;
}

// The lowest set bit of a volume's unit mask as its letter; 0 for an empty mask.
char LetterOfUnitMask(std::uint32_t mask) {
  for (int bit = 0; bit < 26; ++bit)
    if (mask & (std::uint32_t{1} << bit)) return static_cast<char>('A' + bit);
  return 0;
}

}  // namespace

CConnectPage::CConnectPage(CUpdaterHostDlg& host) : CWizardPage(IDD_CONNECT, host) {
  OnCommand(IDC_BACK, [this] { Show(IDD_WELCOME); });
  OnMessage(UM_LINK_CLICKED, [this](std::uintptr_t, std::intptr_t) { ShowInfoWindow(host_, K50ConnectionStepsWindow()); });
}

CConnectPage::CConnectPage(CUpdaterHostDlg& host, CRecognitionServices services) : CConnectPage(host) {
  services_.emplace(services);
  OnMessage(UM_PLAYER_ARRIVED, [this](std::uintptr_t, std::intptr_t) { OnPlayerArrived(); });
  OnMessage(UM_PLAYER_REMOVED, [this](std::uintptr_t, std::intptr_t) {
    if (RemovalConcernsPlayer()) OnPlayerRemoved();
  });
  OnMessage(WM_DEVICECHANGE, [this](std::uintptr_t event, std::intptr_t lParam) {
    const auto notice = static_cast<std::uint32_t>(lParam);
    OnDeviceChange(static_cast<std::uint32_t>(event), notice == 0 ? 0 : kDeviceTypeVolume, notice);
  });
}

void CConnectPage::InitDialog() {
  if (!services_) return;
  UpdateContext& ctx = Ctx();
  if (host_.OsKind() == WinXP && ctx.mtpAccess) {
    ctx.mtpAccess->SetNoticeTarget(PostsTo(this));
    ctx.mtpReady = ctx.mtpAccess->Connect() && ctx.mtpAccess->RegisterNotices() ? 1 : 0;
  }
  std::string product;
  if (FindPlayerDrive(*services_, product) == 1) IdentifyDrivePlayer(*services_);
}

void CConnectPage::PreparePage() {
  title.Set(LoadString(IDS_CONNECT_TITLE), kWhite, 1);
  body.Set(LoadString(IDS_CONNECT_BODY), kWhite, 4);
  note.Set(LoadString(IDS_CONNECT_K50_NOTE), kYellow, 11);
  link.Set(LoadString(IDS_CONNECT_K50_LINK), kYellow, 16);
  if (QPushButton* next = Button(IDC_NEXT)) next->setEnabled(false);   // the page is left by itself
}

void CConnectPage::hideEvent(QHideEvent* e) {
  for (QObject* child : children())
    for (const char* name : kOwnedDialogs)
      if (child->objectName() == name)
        if (auto* dialog = qobject_cast<QDialog*>(child); dialog && dialog->isVisible()) dialog->reject();
  CWizardPage::hideEvent(e);
}

void CConnectPage::OnDeviceChange(std::uint32_t event, std::uint32_t deviceType, std::uint32_t unitMask) {
  if (!services_) return;
  if (event == kDevNodesChanged)
    OnDevNodesChanged();
  else if (event == kDeviceArrival && deviceType == kDeviceTypeVolume)
    OnVolumeArrived();
  else if (event == kDeviceRemoveComplete && deviceType == kDeviceTypeVolume)
    OnVolumeRemoved(unitMask);
}

void CConnectPage::OnDevNodesChanged() {
  UpdateContext& ctx = Ctx();
  if (ctx.devicePresent == 0) return RecognisePlayer(*services_);
  if (ctx.deviceKind != kLegacyPlayer || OpenLegacyDevice() != 0 || services_->bulk.IsBulkPlayerPresent() != 0) return;
  // The completion page asks for the player to be unplugged: that ends the run.
  if (IsCurrent(host_, IDD_COMPLETION)) return host_.CloseRequest();
  ForgetPlayer();
  Show(IDD_WELCOME);
}

void CConnectPage::OnVolumeArrived() {
  std::string product;
  if (FindPlayerDrive(*services_, product) == 1) IdentifyDrivePlayer(*services_);
  RecognisePlayer(*services_);
}

void CConnectPage::OnVolumeRemoved(std::uint32_t unitMask) {
  const char letter = LetterOfUnitMask(unitMask);
  const std::string& drive = Ctx().drivePath;
  if (letter == 0 || drive.empty() || std::toupper(static_cast<unsigned char>(drive[0])) != letter) return;
  // Windows 98 also sends 0x465 here; its handling is the one that counts, so it alone runs.
  if (host_.OsKind() == Win98) return SendWizardMessage(this, UM_PLAYER_REMOVED);
  if (IsCurrent(host_, IDD_COMPLETION)) return host_.CloseRequest();
  ForgetPlayer();
  if (IsCurrent(host_, IDD_FOUND_DEVICE))
    Show(IDD_CONNECT);
  else if (IsCurrent(host_, IDD_MANUAL_UPDATE))
    Show(IDD_MANUAL_UPDATE);
}

void CConnectPage::OnPlayerArrived() {
  if (!services_) return;
  RecognisePlayer(*services_);
  UpdateContext& ctx = Ctx();
  if (ctx.networkAvailable == 0 && host_.Page(IDD_CONNECTION_REQUIRED)) {
    Show(IDD_CONNECTION_REQUIRED);
    return;
  }
  DrawArrivalPicture();
  if (IsCurrent(host_, IDD_CONNECT) && ctx.catalogueMatched == 1)
    Show(IDD_FOUND_DEVICE);
  else if (IsCurrent(host_, IDD_MANUAL_UPDATE))
    Show(IDD_MANUAL_UPDATE);
}

void CConnectPage::OnPlayerRemoved() {
  if (!services_) return;
  // A player restarts into new firmware once it has it: the install's own result leads on.
  if (IsCurrent(host_, IDD_INSTALL)) return;
  if (CWizardPage* found = host_.Page(IDD_FOUND_DEVICE))
    if (QPushButton* next = found->Button(IDC_NEXT)) next->setEnabled(false);
  if (IsCurrent(host_, IDD_COMPLETION)) return host_.CloseRequest();
  const std::string picture = Ctx().productPicturePath.get();   // Welcome forgets it
  Show(IsCurrent(host_, IDD_FOUND_DEVICE) ? IDD_CONNECT : IDD_WELCOME);
  // The slide-out ends with the picture forgotten.
  if (!picture.empty()) host_.SlideOutPlayerPicture(picture);
  ForgetPlayer();
  if (CWizardPage* current = host_.GetCurrentPage()) current->update();
}

// Any MTP device going away raises the notice: only the player that was found counts.
bool CConnectPage::RemovalConcernsPlayer() {
  if (host_.OsKind() == Win98) return true;   // sent for the player's own volume, letter checked
  UpdateContext& ctx = Ctx();
  if (!IsMtpKind(ctx.deviceKind)) return false;
  std::string canonical, model, version, versionText, detail;
  std::int32_t dash = 0;
  return !ctx.mtpAccess ||
         ctx.mtpAccess->FindPlayer(canonical, model, version, versionText, detail, dash, ctx.catalogueSections) != 1;
}

void CConnectPage::ForgetPlayer() { host_.ResetAfterRemoval(); }

void CConnectPage::DrawArrivalPicture() {
  // The panel paints the player picture ("DEFAULT" without one) on every
  // page after recognition; a repaint now shows it without a slide.
  Ctx().pictureAnimating = 0;
  if (CWizardPage* current = host_.GetCurrentPage()) current->repaint();
}
