/*
 * Drives the two manual-update pages. The first page shows the player and an Open button that is
 * enabled only once the player has a device key. Picking a file stores its path in the update
 * record and runs ReadLocalPackage under a wait cursor. Only an accepted package leads to the
 * confirmation page, which reads the package's picture address back from the first page through
 * the host and slides in the cached picture if that file exists. On the confirmation page, Next
 * goes on only for a newer or same version verdict; any other verdict warns and returns to the
 * welcome page.
 */
#include "update/ManualPages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>

#include "catalogue/CatalogueDownload.h"
#include "catalogue/PlayerFiles.h"
#include "platform/AsciiText.h"
#include "platform/Platform.h"
#include "shell/AppServices.h"
#include "shell/InfoField.h"
#include "shell/Messages.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"
#include "shell/UiPort.h"
#include "shell/UpdateContext.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardServices.h"
#include "update/DownloadPage.h"
#include "update/LocalPackage.h"
#include "update/PackageWorker.h"

namespace {

// Rows passed to Set for the note: the open page uses kNoteRow, the confirmation page
// kConfirmNoteRow.
constexpr int kNoteRow = 7;
constexpr int kConfirmNoteRow = 8;
constexpr const char* kNoteGap = "          ";   // the blank the link covers

// Wait cursor while the picked package is examined on this thread.
class CBusyCursor {
 public:
  // The cursor is set here and restored in the destructor, so it comes back however the enclosing
  // scope ends.
  CBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CBusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// An unknown language code gives no place, and PreparePage then puts the link at left 0, top 0.
std::optional<LinkPlace> ManualLinkPlace(const std::string& languageCode) {
  static const struct {
    const char* code;
    LinkPlace place;
  } kPlaces[] = {{"eng", {380, 128}}, {"kor", {340, 112}}, {"jpn", {405, 112}}};
  for (const auto& p : kPlaces)
    if (SameText(languageCode, p.code)) return p.place;
  return std::nullopt;
}

// ---- Manual update (115)

CManualUpdatePage::CManualUpdatePage(CUpdaterHostDlg& host) : CUpdatePage(IDD_MANUAL_UPDATE, host) {
  // An empty path, from a cancelled question, leaves the page as it is.
  OnCommand(IDC_OPEN, [this] {
    const std::string path = host_.Ui().AskPackageFile();
    if (!path.empty()) OpenPackage(path);
  });
  OnCommand(IDC_BACK, [this] { Show(IDD_WELCOME); });
  OnMessage(UM_LINK_CLICKED, [this](std::uintptr_t, std::intptr_t) {
    OpenCatalogueAddress(*host_.Platform().shell, Ctx().supportWebUrl);
  });
}

void CManualUpdatePage::PreparePage() {
  const UpdateContext& ctx = Ctx();
  title.Set(LoadString(IDS_MANUAL_TITLE), kWhite, 1);
  body.shown = 0;
  note.Set(LoadString(IDS_MANUAL_BODY), kWhite, kNoteRow);
  link.Set("", kYellow, 16);   // the link's text is absent from the string table
  // The link is made as wide as kNoteGap's run of spaces, measured in the page's own font, so it
  // covers that blank in the note.
  link.width = QFontMetrics(font()).horizontalAdvance(QString::fromLatin1(kNoteGap));
  const std::optional<LinkPlace> place = ManualLinkPlace(LoadString(IDS_LANGUAGE_CODE));
  link.left = place ? place->left : 0;
  link.top = place ? place->top : 0;
  SetFieldText(IDC_FIELD_DEVICE, LoadString(IDS_LABEL_DEVICE) + ctx.modelName);
  // A current version of "0.0" hides the field instead of showing "v0.0".
  if (ctx.currentVersion != "0.0")
    SetFieldText(IDC_FIELD_CURRENT, LoadString(IDS_LABEL_CURRENT) + "v" + ctx.currentVersion);
  else if (CInfoField* current = Field(IDC_FIELD_CURRENT))
    current->hide();
  // Open stays disabled until a device key is known, because StartWork may still be recognising
  // the player.
  if (QPushButton* open = Button(IDC_OPEN)) open->setEnabled(!ctx.deviceKey.empty());
}

int CManualUpdatePage::StartWork() {
  // The player is recognised only when no device key is known yet and the host provides
  // recognisePlayer; the page always returns 1.
  if (!Ctx().deviceKey.empty() || !host_.Services().recognisePlayer) return 1;
  host_.Services().recognisePlayer(host_);
  // recognisePlayer may move the host to another page, so the page is prepared again only while it
  // is still current; this refreshes the device line and the Open button.
  if (host_.GetCurrentPage() != this) return 1;
  PreparePage();
  update();
  return 1;
}

void CManualUpdatePage::OpenPackage(const std::string& path) {
  UpdateContext& ctx = Ctx();
  // This is set before ReadLocalPackage runs, because that function takes the package from the
  // record's localPackagePath.
  ctx.localPackagePath = path;
  PlatformContext& platform = host_.Platform();
  PackageServices package{*platform.internet, *platform.volumes, *platform.fileSystem, platform.mediaDevices.get(),
                          host_.OsKind(), platform.CacheFolder()};
  LocalPackageServices services{package, host_.Ui(), PlayerFilesOn(*platform.fileSystem)};
  LocalPackageResult result;
  {
    // The inner scope restores the cursor before any page change below.
    CBusyCursor busy;
    result = ReadLocalPackage(ctx, services);
  }
  // Any result other than 1 keeps the user on this page; the warning, if any, has already been
  // shown.
  if (result.accepted != 1) return;
  // The URL is kept on this page so the confirmation page can find it through host_.Page.
  productImageUrl = result.productImageUrl;
  Show(IDD_MANUAL_CONFIRM);
}

// ---- Its confirmation (116)

CManualConfirmPage::CManualConfirmPage(CUpdaterHostDlg& host) : CUpdatePage(IDD_MANUAL_CONFIRM, host) {
  OnCommand(IDC_NEXT, [this] {
    // Only a newer or same verdict continues; every other verdict shows the old-firmware warning
    // and returns to the welcome page.
    if (Ctx().versionVerdict == kVersionNewer || Ctx().versionVerdict == kVersionSame) return ShowByVerdict();
    host_.ShowWarning(IDS_OLD_FIRMWARE, "");
    Show(IDD_WELCOME);
  });
  OnCommand(IDC_BACK, [this] { Show(IDD_WELCOME); });
}

void CManualConfirmPage::PreparePage() {
  title.Set(LoadString(IDS_MANUAL_CONFIRM_TITLE), kWhite, 1);
  body.shown = 0;
  note.Set(LoadString(IDS_MANUAL_CONFIRM_BODY), kWhite, kConfirmNoteRow);
  link.shown = 0;
  ShowDeviceSummary(*this, Ctx());
  const auto* manual = dynamic_cast<const CManualUpdatePage*>(host_.Page(IDD_MANUAL_UPDATE));
  if (!manual || manual->productImageUrl.empty()) return;
  const auto name = CacheFileName(manual->productImageUrl);
  if (!name) return;
  // The picture is looked up in the cache folder under its address's cache file name; if it was
  // never fetched, nothing slides in.
  const std::string picture = host_.Platform().CacheFolder() + "\\" + *name;
  if (host_.Platform().fileSystem->Exists(picture)) host_.SlideInCachedPicture(picture);
}
