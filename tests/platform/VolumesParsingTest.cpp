// The pure parts of the Linux volumes: mountinfo and sysfs text, the letter
// table, and the checks on a pass-through block.
#include <gtest/gtest.h>

#include "linux/DriveLetterTable.h"
#include "linux/MountTable.h"
#include "linux/SysfsBlock.h"
#include "platform/LittleEndian.h"
#include "platform/ScsiPassThroughBlock.h"

namespace {

// The device field "MAJ:MIN" splits into major and minor. Root and mount point are the fourth and
// fifth fields, and fsType and source are the first two after the "-" separator, however many
// optional fields come before it.
TEST(MountInfo, FieldsOfALine) {
  struct Case {
    const char* line;
    unsigned major, minor;
    const char* root;
    const char* mountPoint;
    const char* fsType;
    const char* source;
  } cases[] = {
      {"36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue", 98, 0, "/mnt1", "/mnt2",
       "ext3", "/dev/root"},
      // no optional fields, several optional fields
      {"40 22 8:17 / /media/u/STICK rw - vfat /dev/sdb1 rw", 8, 17, "/", "/media/u/STICK", "vfat", "/dev/sdb1"},
      {"40 22 8:17 / /m rw shared:7 master:2 propagate_from:1 - vfat /dev/sdb1 rw", 8, 17, "/", "/m", "vfat",
       "/dev/sdb1"},
      // space, tab, newline and backslash are written as octal escapes
      {"40 22 8:17 / /media/u/MY\\040STICK\\011x\\012y\\134z rw - vfat /dev/sdb1 rw", 8, 17, "/",
       "/media/u/MY STICK\tx\ny\\z", "vfat", "/dev/sdb1"},
      // a backslash without three octal digits stays as it is
      {"40 22 259:3 / /a\\09b\\1 rw - ext4 /dev/nvme0n1p3 rw", 259, 3, "/", "/a\\09b\\1", "ext4", "/dev/nvme0n1p3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto entry = ParseMountInfoLine(c.line);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->major, c.major);
    EXPECT_EQ(entry->minor, c.minor);
    EXPECT_EQ(entry->root, c.root);
    EXPECT_EQ(entry->mountPoint, c.mountPoint);
    EXPECT_EQ(entry->fsType, c.fsType);
    EXPECT_EQ(entry->source, c.source);
  }
}

// Only the lines with IDs 22 and 27 parse. A non-numeric minor, a missing "-", nothing after "-",
// and a line ending after the device number are each dropped without ending the parse. The last
// line needs no newline.
TEST(MountInfo, MalformedLinesAreSkipped) {
  const char* text =
      "22 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
      "\n"
      "23 1 8:x / /bad rw - ext4 /dev/sda3 rw\n"        // device number
      "24 1 8:3 / /nodash rw shared:1 ext4 /dev/sda3\n"  // no separator
      "25 1 8:4 / /short rw -\n"                          // nothing after the separator
      "26 1 8:5\n"
      "27 1 8:6 / /last rw - vfat /dev/sda6 rw";          // no final newline
  const auto entries = ParseMountInfo(text);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].mountPoint, "/");
  EXPECT_EQ(entries[1].mountPoint, "/last");
}

// Only "1", with or without a newline, is true; "10" shows the whole text is compared, not just
// its first character.
TEST(Sysfs, TextOfTheAttributes) {
  EXPECT_TRUE(ParseSysfsFlag("1\n"));
  EXPECT_TRUE(ParseSysfsFlag("1"));
  EXPECT_FALSE(ParseSysfsFlag("0\n"));
  EXPECT_FALSE(ParseSysfsFlag("10\n"));
  EXPECT_FALSE(ParseSysfsFlag(""));

  const char* uevent = "MAJOR=8\nMINOR=16\nDEVNAME=sdb\nDEVTYPE=disk\nDISKSEQ=9\n";
  EXPECT_EQ(ParseUeventValue(uevent, "DEVNAME"), "sdb");
  EXPECT_EQ(ParseUeventValue(uevent, "DEVTYPE"), "disk");
  // "DEV" is a prefix of DEVNAME and DEVTYPE yet matches neither, and a missing key such as PARTN
  // also gives "".
  EXPECT_EQ(ParseUeventValue(uevent, "DEV"), "") << "a key is matched whole";
  EXPECT_EQ(ParseUeventValue(uevent, "PARTN"), "");

  struct {
    const char* path;
    bool usb;
  } paths[] = {
      {"/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1", true},
      {"/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda2", false},
      {"/sys/devices/virtual/block/loop0", false},
      {"/sys/devices/platform/usbdrv/block/sdx", false},   // "usb" without a hub number
      {"/sys/devices/usb12/12-1/block/sdc", true},
  };
  // In these cases a component "usb" followed by a number marks a USB path ("usb2", "usb12");
  // "usbdrv" does not.
  for (const auto& p : paths) EXPECT_EQ(IsUsbDevicePath(p.path), p.usb) << p.path;
}

TEST(DriveLetterTable, LettersStayWhileMountedAndNewOnesTakeTheLowestFree) {
  // Letters run from E through G, three in all. Update takes the current mount points and returns
  // each one's letter.
  CDriveLetterTable table('E', 'G');
  using Map = std::map<std::string, char>;
  // Keys are taken in order, so /media/a gets E although it is listed second.
  EXPECT_EQ(table.Update({"/media/b", "/media/a"}), (Map{{"/media/a", 'E'}, {"/media/b", 'F'}}));
  // a goes away: b keeps F; the new c takes E, the lowest free
  EXPECT_EQ(table.Update({"/media/b", "/media/c"}), (Map{{"/media/b", 'F'}, {"/media/c", 'E'}}));
  // more volumes than letters: the last in key order gets none
  EXPECT_EQ(table.Update({"/media/b", "/media/c", "/media/d", "/media/e"}),
            (Map{{"/media/b", 'F'}, {"/media/c", 'E'}, {"/media/d", 'G'}}));
  // An empty update frees every letter, so /media/e then takes E.
  EXPECT_EQ(table.Update({}), Map{});
  EXPECT_EQ(table.Update({"/media/e"}), (Map{{"/media/e", 'E'}}));
}

// A 124-byte block as the drive inquiry lays it out.
std::vector<std::uint8_t> InquiryLikeBlock() {
  // The same layout as the Linux test's InquiryBlock, with only the opcode byte of the CDB set.
  std::vector<std::uint8_t> block(124, 0);
  PutLe16(&block[0], 44);
  block[6] = 6;
  block[7] = 18;
  block[8] = 1;
  PutLe32(&block[12], 56);
  PutLe32(&block[16], 20);
  PutLe32(&block[20], 66);
  PutLe32(&block[24], 48);
  block[28] = 0x12;
  return block;
}

TEST(PassThroughBlock, AreasMustLieInsideTheBlock) {
  PassThroughRequest request;
  auto block = InquiryLikeBlock();
  // From the good block, 56 bytes at offset 66 end at 122 and 18 bytes of sense at 48 end at 66,
  // both inside 124.
  ASSERT_TRUE(ReadPassThroughRequest(block.data(), block.size(), request));
  EXPECT_EQ(request.dataTransferLength, 56u);
  EXPECT_EQ(request.dataBufferOffset, 66u);
  EXPECT_EQ(request.senseInfoOffset, 48u);
  EXPECT_EQ(request.timeOutSeconds, 20u);

  // Each case breaks one field of a fresh block. 59 bytes at 66 end at 125, past 124. The offset
  // 0xFFFFFFF0 plus 56 passes 32 bits. Offset 40 lies inside the 44-byte header. Sense at 120 with
  // 18 bytes ends at 138.
  struct {
    const char* what;
    std::size_t offset;
    std::uint32_t value;
    bool le32;
  } bad[] = {
      {"header length", 0, 56, false},
      {"data past the end", 12, 59, true},
      {"data offset past the end", 20, 0xFFFFFFF0u, true},
      {"data inside the header", 20, 40, true},
      {"sense past the end", 24, 120, true},
      {"command longer than 16", 6, 17, false},
      {"no command", 6, 0, false},
      {"direction", 8, 3, false},
  };
  for (const auto& b : bad) {
    auto broken = InquiryLikeBlock();
    // 32-bit fields go through PutLe32 and the rest as one byte. The header-length case is then
    // rewritten as 16 bits on the next line.
    b.le32 ? PutLe32(&broken[b.offset], b.value) : (void)(broken[b.offset] = static_cast<std::uint8_t>(b.value));
    if (b.offset == 0) PutLe16(&broken[0], static_cast<std::uint16_t>(b.value));
    EXPECT_FALSE(ReadPassThroughRequest(broken.data(), broken.size(), request)) << b.what;
  }
  // 43 bytes is one short of the 44-byte header.
  EXPECT_FALSE(ReadPassThroughRequest(block.data(), 43, request)) << "shorter than the header";
}

}  // namespace
