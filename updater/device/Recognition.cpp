/*
 * Identifies the connected player and records it in the update context. IdentifyPlayer tries an
 * MTP player first, and only on the XP family. When that fails it scans removable drive letters
 * for a maker vendor using a SCSI INQUIRY. It then tries the legacy driver, and the bulk pipes
 * only if the driver does not open. Each path sets devicePresent, deviceKind, deviceKey, modelName
 * and identified. A later path overwrites what an earlier one set. The result is Found or NotFound
 * from the final identified flag, or Closing when the TV application conflicts.
 */
#include "device/Recognition.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>

#include "device/AspiInquiry.h"
#include "device/BulkPlayer.h"
#include "device/LegacyPlayer.h"
#include "device/MtpText.h"
#include "device/OvxLibrary.h"
#include "device/ScsiPassThrough.h"
#include "device/WmdmClient.h"
#include "shell/AppServices.h"
#include "shell/Messages.h"
#include "shell/OsKind.h"
#include "platform/AsciiText.h"
#include "platform/Platform.h"
#include "shell/UpdateContext.h"

namespace {

// A trimmed INQUIRY vendor that SameText matches with one of these marks a maker drive.
constexpr const char* kBrandWords[] = {"Corvan", "Belmora"};
// A driver player whose name descriptor equals this text exactly is renamed to the Plus model once
// the TV-application check passes.
constexpr const char* kTvPlayerModel = "Corvan PocketView";
constexpr const char* kTvPlayerPlusModel = "Corvan PocketView+";
constexpr std::size_t kNameRoom = 260;

struct MakerDrive {
  char letter = 0;
  std::string vendor;
  std::string product;
};

// The INQUIRY vendor and product of a drive root; both empty when the inquiry fails.
void InquireDrive(RecognitionPorts& ports, const std::string& root, std::string& vendor, std::string& product) {
  // Zero-filled so the texts come out empty when the inquiry fails or writes nothing. strnlen
  // stops at the array end when there is no NUL.
  std::array<char, kInquiryVendorRoom> v{};
  std::array<char, kInquiryProductRoom> p{};
  std::array<char, kInquiryVendorAreaRoom> area{};
  PlatformContext& platform = ports.platform;
  const int os = ports.osKind;
  // The NT family uses SCSI pass-through. Other systems use ASPI, and only when both the aspi and
  // dosIoctl ports exist. Otherwise both texts stay empty.
  if (os == WinNT4 || os == Win2000 || os == WinXP)
    CScsiPassThrough(*platform.volumes).InquireDrive(root, v, p, area);
  else if (platform.aspi && platform.dosIoctl)
    CAspiInquiry(*platform.aspi, *platform.dosIoctl).InquireDrive(root, v, p, area);
  vendor.assign(v.data(), strnlen(v.data(), v.size()));
  product.assign(p.data(), strnlen(p.data(), p.size()));
}

std::optional<MakerDrive> ScanMakerDrives(RecognitionPorts& ports) {
  IVolumes& volumes = *ports.platform.volumes;
  // The first removable letter with a maker vendor wins, and later drives are ignored. The vendor
  // is trimmed before the check, the product only for the result.
  for (char letter = kFirstDriveLetter; letter <= kLastDriveLetter; ++letter) {
    if (volumes.GetDriveType(letter) != DRIVE_REMOVABLE) continue;
    std::string vendor, product;
    InquireDrive(ports, DriveRoot(letter), vendor, product);
    vendor = Trim(vendor);
    if (IsMakerVendor(vendor)) return MakerDrive{letter, vendor, Trim(product)};
  }
  return std::nullopt;
}

// Letter 'E' gives "E:".
void SetDrivePath(UpdateContext& ctx, char letter) { ctx.drivePath = std::string(1, letter) + ":"; }

// The field settings shared by both legacy paths.
void SetLegacyIdentity(UpdateContext& ctx, const std::string& model, const std::string& version, int battery) {
  // Clears the catalogue state first. The model becomes both deviceKey and modelName.
  ctx.ResetCatalogueState();
  ctx.devicePresent = 1;
  ctx.deviceKind = kLegacyPlayer;
  ctx.deviceKey = ctx.modelName = model;
  ctx.identified = 1;
  ctx.currentVersion = version;
  ctx.batteryLevel = battery;
}

bool TvAppConflict(RecognitionPorts& ports) { return CheckConflictingTvApp(*ports.platform.mutexes, ports.ui) != 0; }

std::string TextOf(const char* buffer, std::size_t room) { return std::string(buffer, strnlen(buffer, room)); }

// Step 3 and 4: an MTP player on the XP family with the device manager ready.
bool RecogniseMtpPlayer(RecognitionPorts& ports, UpdateContext& ctx) {
  // Needs WinXP exactly, mtpReady equal to 1 and an mtpAccess object. Anything else falls through
  // to the drive and legacy steps.
  if (ports.osKind != WinXP || ctx.mtpReady != 1 || !ctx.mtpAccess) return false;
  std::string canonical, model, versionNumber, firmwareText, detail, vendorId, productId;
  std::int32_t dash = 0;
  if (ctx.mtpAccess->FindPlayer(canonical, model, versionNumber, firmwareText, detail, dash,
                                ctx.catalogueSections) != 1)
    return false;
  ParseUsbIds(canonical, vendorId, productId);
  // Without both ids the player is not taken, since the key below would be a bare "0x_0x".
  if (vendorId.empty() || productId.empty()) return false;
  ctx.devicePresent = 1;
  ctx.deviceKind = IsPfdFirmware(firmwareText) == 1 ? kPfdPlayer : kMtpPlayer;
  ctx.mtpRegionKnown = dash == 1 ? 1 : 0;
  ctx.identified = 1;
  ctx.extraInfo = detail;
  ctx.modelName = model;
  ctx.currentVersion = versionNumber;
  // A name holding vid_4102 and pid_1113 gives "0x4102_0x1113", the key form that IsK50InMtpMode
  // compares.
  ctx.deviceKey = "0x" + vendorId + "_0x" + productId;
  return true;
}

// Step 5.2: a legacy player through its driver. False when the TV application is in the way.
bool RecogniseDriverPlayer(RecognitionPorts& s, UpdateContext& ctx) {
  // 0 marks the driver path; the bulk path sets 1.
  s.legacyDirectMode = 0;
  std::uint8_t name[kNameRoom] = {};
  std::uint32_t length = 0;
  std::string version;
  // Without a legacyDevice the name stays empty, the version empty and the battery -1.
  int battery = -1;
  if (ctx.legacyDevice) {
    ctx.legacyDevice->GetNameDescriptor(name, length);
    ctx.legacyDevice->GetVersionText(version);
    battery = ctx.legacyDevice->GetVariantCode();
  }
  // The reported length is clamped to the 260-byte buffer, and strnlen then stops at the first
  // NUL.
  std::string model = TextOf(reinterpret_cast<const char*>(name), std::min<std::size_t>(length, kNameRoom));
  if (model == kTvPlayerModel) {
    // Returns before any identity is set, which makes IdentifyPlayer answer Closing.
    if (TvAppConflict(s)) return false;
    model = kTvPlayerPlusModel;
  }
  SetLegacyIdentity(ctx, model, version, battery);
  return true;
}

// Step 5.3: a legacy player straight through its bulk pipes.
void RecogniseBulkPlayer(RecognitionPorts& s, UpdateContext& ctx) {
  s.legacyDirectMode = 1;
  char name[kNameRoom] = {}, version[kNameRoom] = {};
  s.bulk.GetBulkPlayerName(name, sizeof name);
  s.bulk.GetBulkPlayerVersion(version, sizeof version);
  std::string text = TextOf(version, sizeof version);
  // Strips leading 'v's: "v1.20" becomes "1.20". An all-'v' text gives npos, and erase(0, npos)
  // empties it.
  text.erase(0, text.find_first_not_of('v'));
  SetLegacyIdentity(ctx, TextOf(name, sizeof name), text, s.bulk.GetBulkPlayerVariant());
}

}  // namespace

bool IsMakerVendor(const std::string& trimmedVendor) {
  return std::any_of(std::begin(kBrandWords), std::end(kBrandWords),
                     [&](const char* word) { return SameText(trimmedVendor, word); });
}

// Exact comparison with three fixed keys in the deviceKey form.
bool IsK50InMtpMode(const std::string& deviceKey) {
  for (const char* key : {"0x4102_0x2101", "0x4102_0x2102", "0x4102_0x2104"})
    if (deviceKey == key) return true;
  return false;
}

int FindPlayerDrive(RecognitionPorts& ports, UpdateContext& ctx, std::string& product) {
  const auto drive = ScanMakerDrives(ports);
  if (!drive) return 0;
  SetDrivePath(ctx, drive->letter);
  product = drive->product;
  return 1;
}

// Rescans rather than trusting the earlier scan. When the drive is gone, the context is left
// untouched.
void IdentifyDrivePlayer(RecognitionPorts& ports, UpdateContext& ctx) {
  // The drive may have gone since FindPlayerDrive: an empty key must not pass for a player.
  const auto drive = ScanMakerDrives(ports);
  if (!drive) return;
  SetDrivePath(ctx, drive->letter);
  ctx.ResetCatalogueState();
  ctx.devicePresent = 1;
  ctx.deviceKind = kMassStoragePlayer;
  ctx.deviceKey = drive->vendor + "_" + drive->product;
  ctx.modelName = drive->product;
  ctx.identified = 1;
}

RecognitionResult IdentifyPlayer(RecognitionPorts& ports, UpdateContext& ctx) {
  ctx.OnRecognitionStart();
  // A player recognised before must not stay identified when it is gone now.
  ctx.identified = 0;
  // A recognised MTP player skips the drive and legacy steps and the trace-file removal.
  if (!RecogniseMtpPlayer(ports, ctx)) {
    std::string product;
    // The drive identity set here is overwritten by a driver or bulk player found next; drivePath
    // stays.
    if (FindPlayerDrive(ports, ctx, product) == 1) IdentifyDrivePlayer(ports, ctx);
    bool goOn = true;
    if (OpenLegacyDevice() == 1)
      goOn = RecogniseDriverPlayer(ports, ctx);
    else if (ports.bulk.IsBulkPlayerPresent() == 1) {
      if (TvAppConflict(ports))
        goOn = false;
      else
        RecogniseBulkPlayer(ports, ctx);
    }
    std::error_code ec;
    // The trace file is removed on every non-MTP outcome, including Closing; a removal error is
    // ignored through ec.
    if (const std::string trace = OvxTraceFile(); !trace.empty()) std::filesystem::remove(trace, ec);
    if (!goOn) return RecognitionResult::Closing;
  }
  // identified was cleared at the start, so only a path that succeeded in this call yields Found.
  return ctx.identified == 1 ? RecognitionResult::Found : RecognitionResult::NotFound;
}
