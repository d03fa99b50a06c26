#pragma once
// The USB ids by which the Corvan players show on the bus: one place for the
// backends that open them and for the check of what the user may open.
// dist/udev/70-corvan-players.rules grants access by the same ids; its test
// holds the file to these constants.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UsbId.h"

// The maker's vendor id: a mass-storage player is any of its products with a disk.
inline constexpr std::uint16_t kMakerUsbVendor = 0x4102;

// MTP players (libmtp), the K50 in MTP mode among them.
inline constexpr UsbId kMtpPlayerUsbIds[] = {
    {kMakerUsbVendor, 0x1113}, {kMakerUsbVendor, 0x1220}, {kMakerUsbVendor, 0x1330},
    {kMakerUsbVendor, 0x2101}, {kMakerUsbVendor, 0x2102}, {kMakerUsbVendor, 0x2104},
};

// The player of the maker's legacy driver, whose traces the driver preparation removes.
inline constexpr UsbId kLegacyDriverUsbId{kMakerUsbVendor, 0x1024};

// The bulk-pipe players (libusb): the setting, else its default.
inline constexpr const char* kBulkUsbIdsSetting = "CORVAN_BULK_USB_IDS";
inline constexpr const char* kDefaultBulkUsbIds = "4102:1001,4102:1002";

// "vvvv:pppp": four hex digits each.
std::optional<UsbId> ParseUsbId(std::string_view text);
// "vvvv:pppp,vvvv:pppp"; entries that are not such a pair are skipped.
std::vector<UsbId> ParseUsbIdList(const std::string& text);
std::vector<UsbId> BulkPlayerUsbIds();
