// The Linux volumes on a canned /proc and /sys tree, the SG_IO and open seams,
// and the paths this machine (no removable volumes) exercises for real.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "linux/LinuxVolumes.h"
#include "platform/DeviceAccess.h"
#include "platform/LittleEndian.h"

namespace fs = std::filesystem;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Three sysfs device paths below the canned root, each ending in the "block" folder where AddDisk
// puts its disks: a USB-attached SCSI host, an ATA host and an MMC platform device. Only the first
// has a "usb" component followed by a number.
const char* kUsbHost = "sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block";
const char* kAtaHost = "sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block";
const char* kMmcHost = "sys/devices/platform/mmc0/mmc0:0001/block";

// /sys/dev/block, the disks and partitions behind it, /dev nodes (plain
// files) and the mount points.
class CannedMachine {
 public:
  // sdb and sdc sit behind USB with removable 0, mmcblk0 behind MMC with removable 1, and sda
  // behind ATA with removable 0. The lettering test letters the first three and never sda. The
  // mount-point folders are made on the host so that HostFolder and GetDiskSpace find real
  // folders.
  CannedMachine() {
    AddDisk(kUsbHost, "sdb", "8:16", false);
    AddPartition(kUsbHost, "sdb", "sdb1", "8:17");
    AddDisk(kUsbHost, "sdc", "8:32", false);
    AddPartition(kUsbHost, "sdc", "sdc1", "8:33");
    AddDisk(kMmcHost, "mmcblk0", "179:0", true);    // removable by its attribute, not by USB
    AddPartition(kMmcHost, "mmcblk0", "mmcblk0p1", "179:1");
    AddDisk(kAtaHost, "sda", "8:0", false);         // the fixed system disk
    AddPartition(kAtaHost, "sda", "sda2", "8:2");
    // "STICK A" holds a space, so Mount has to escape it.
    for (const char* folder : {"media/STICK A", "media/card", "media/other", "bind"})
      fs::create_directories(temp_ / folder);
  }

  std::string Root() const { return temp_.path(); }

  // Mount lines: "MAJ:MIN root mount-point-below-the-tree".
  void Mount(const std::vector<std::string>& lines) {
    // The three fixed lines come first in every file: the system root, /proc and a fuse portal,
    // none on a canned removable disk. Added lines take IDs from 40 and name mount 22 as their
    // parent.
    std::string text = "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                       "23 22 0:5 / /proc rw,nosuid - proc proc rw\n"
                       "24 22 0:45 / /run/user/1000/doc rw - fuse.portal portal rw\n";
    int id = 40;
    for (const std::string& line : lines) {
      const auto space = line.find(' ');
      const auto second = line.find(' ', space + 1);
      std::string point = Root() + "/" + line.substr(second + 1);
      // Each space becomes "\040", the octal escape mountinfo uses, so "media/STICK A" parses back
      // to the same folder.
      for (std::size_t at; (at = point.find(' ')) != std::string::npos;) point.replace(at, 1, "\\040");
      // Example: "8:17 / media/STICK A" gives "40 22 8:17 / <root>/media/STICK\040A rw,nosuid
      // shared:7 - vfat /dev/x rw".
      text += std::to_string(id++) + " 22 " + line.substr(0, space) + " " + line.substr(space + 1, second - space - 1) +
              " " + point + " rw,nosuid shared:7 - vfat /dev/x rw\n";
    }
    // The file is rewritten whole on each call, so a mount missing from a later call counts as
    // unmounted.
    WriteFile(temp_ / "mountinfo", text);
  }

  // SG_IO defaults to the system call; tests pass a lambda to see or shape what the ioctl would
  // get.
  LinuxVolumeSources Sources(SgIoCall call = SystemSgIo) const {
    return {temp_ / "mountinfo", temp_ / "sys", temp_ / "dev", std::move(call)};
  }

  // The identity the kernel read from a disk's SCSI device, which holds the disk's "block" folder.
  void Identify(const std::string& host, const std::string& disk,
                const std::map<std::string, std::string>& attributes) {
    const fs::path diskFolder = fs::path(temp_.path()) / host / disk;
    // The link at disk/device resolves against the disk folder, so "../.." reaches the SCSI device
    // folder, e.g. .../6:0:0:0 for .../6:0:0:0/block/sdb. The attributes are written there too.
    fs::create_directory_symlink("../..", diskFolder / "device");
    for (const auto& [name, text] : attributes) WriteFile(diskFolder.parent_path().parent_path() / name, text);
  }

 private:
  // number is "MAJ:MIN", and the uevent gets only the major part: "8:16" gives MAJOR=8. The /dev
  // node is an empty plain file, enough for an open to succeed and for its removal to make the
  // next open fail.
  void AddDisk(const std::string& host, const std::string& name, const std::string& number, bool removable) {
    const fs::path disk = fs::path(temp_.path()) / host / name;
    fs::create_directories(disk);
    WriteFile(disk / "removable", removable ? "1\n" : "0\n");
    WriteFile(disk / "uevent", "MAJOR=" + number.substr(0, number.find(':')) + "\nDEVNAME=" + name + "\nDEVTYPE=disk\n");
    Link(disk, number);
    fs::create_directories(temp_ / "dev");
    WriteFile(temp_ / ("dev/" + name), "");
  }

  // A partition gets a /sys/dev/block link and a uevent but no /dev node, so an open must go to
  // its whole disk's node.
  void AddPartition(const std::string& host, const std::string& disk, const std::string& name,
                    const std::string& number) {
    const fs::path part = fs::path(temp_.path()) / host / disk / name;
    fs::create_directories(part);
    WriteFile(part / "partition", "1\n");
    WriteFile(part / "uevent", "DEVNAME=" + name + "\nDEVTYPE=partition\n");
    Link(part, number);
  }

  // The link is relative, so it resolves inside the temporary tree wherever that lies.
  void Link(const fs::path& target, const std::string& number) {
    const fs::path links = fs::path(temp_.path()) / "sys/dev/block";
    fs::create_directories(links);
    fs::create_directory_symlink(fs::relative(target, links), links / number);
  }

  TempDir temp_;
};

// Also checks that every listed volume is removable with a root of "X:\\". Each folder is returned
// relative to root, e.g. root + "/media/card" becomes "media/card", which assumes every folder
// lies below root.
std::vector<std::pair<char, std::string>> LettersOf(IVolumes& volumes, const std::string& root) {
  std::vector<std::pair<char, std::string>> letters;
  for (const VolumeInfo& v : volumes.List()) {
    EXPECT_EQ(v.type, DRIVE_REMOVABLE);
    EXPECT_EQ(v.root, std::string(1, v.letter) + ":\\");
    letters.emplace_back(v.letter, v.folder.substr(root.size() + 1));
  }
  return letters;
}

using Letters = std::vector<std::pair<char, std::string>>;

const std::uint8_t kInquiryCdb[6] = {0x12, 0x20, 0xCD, 0x00, 0x38, 0x00};

// The drive inquiry's request: 56 bytes in at 66, 18 of sense at 48, 20 s.
std::vector<std::uint8_t> InquiryBlock() {
  // The tests bear out this layout: a 16-bit header length of 44 at 0, status at 2, CDB length at
  // 6, sense length at 7, direction at 8, transfer length at 12, timeout in seconds at 16, data
  // offset at 20, sense offset at 24 and the CDB from 28. Data runs 66 to 122 and sense 48 to 66,
  // both inside 124 bytes.
  std::vector<std::uint8_t> block(124, 0);
  PutLe16(&block[0], 44);
  block[6] = 6;
  block[7] = 18;
  // Direction 1 reaches SG_IO as SG_DXFER_FROM_DEV, as the pass-through test checks.
  block[8] = 1;
  PutLe32(&block[12], 56);
  PutLe32(&block[16], 20);
  PutLe32(&block[20], 66);
  PutLe32(&block[24], 48);
  std::memcpy(&block[28], kInquiryCdb, 6);
  return block;
}

TEST(LinuxVolumes, RemovableMountsGetLettersFromEAndKeepThem) {
  CannedMachine machine;
  // The stick also appears as a bind mount of one of its folders: no second letter.
  machine.Mount({"8:17 / media/STICK A", "179:1 / media/card", "8:17 /DCIM bind"});
  // The same volumes object serves all three Mount calls, so each List rereads the file while
  // earlier letters are remembered.
  auto volumes = CreateLinuxVolumes(machine.Sources());
  const std::string root = machine.Root();
  EXPECT_EQ(LettersOf(*volumes, root), (Letters{{'E', "media/STICK A"}, {'F', "media/card"}}));

  // STICK A is gone, which frees E. The card keeps F, and media/other (sdc: USB, removable 0)
  // takes E, the lowest free letter.
  machine.Mount({"179:1 / media/card", "8:33 / media/other"});
  EXPECT_EQ(LettersOf(*volumes, root), (Letters{{'E', "media/other"}, {'F', "media/card"}}));

  // STICK A returns but E and F are taken, so it gets G, not its old E.
  machine.Mount({"179:1 / media/card", "8:33 / media/other", "8:17 / media/STICK A"});
  EXPECT_EQ(LettersOf(*volumes, root), (Letters{{'E', "media/other"}, {'F', "media/card"}, {'G', "media/STICK A"}}));

  // Letters match in either case.
  EXPECT_EQ(volumes->GetDriveType('g'), DRIVE_REMOVABLE);
  EXPECT_EQ(volumes->GetDriveType('C'), DRIVE_NO_ROOT_DIR) << "the system disk is not lettered";
  EXPECT_EQ(volumes->HostFolder('f'), root + "/media/card");
  const auto space = volumes->GetDiskSpace('F');
  ASSERT_TRUE(space.has_value());
  EXPECT_GT(space->totalBytes, 0u);
  EXPECT_LE(space->freeBytes, space->totalBytes);
  EXPECT_FALSE(volumes->GetDiskSpace('H').has_value());
}

// The error_code overload returns an empty path instead of throwing, so a bad descriptor gives "".
std::string PathOfDescriptor(int fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

TEST(LinuxVolumes, PassThroughGoesToTheWholeDiskThroughSgIo) {
  CannedMachine machine;
  machine.Mount({"8:17 / media/STICK A"});
  std::string openedPath;
  sg_io_hdr_t sent{};
  std::vector<std::uint8_t> cdb;
  // The SG_IO seam records the opened node's path, a copy of the header and the CDB. It then
  // writes 16 reply bytes into the caller's buffer and reports a residual count.
  auto volumes = CreateLinuxVolumes(machine.Sources([&](int fd, sg_io_hdr_t& header) {
    openedPath = PathOfDescriptor(fd);
    sent = header;
    cdb.assign(header.cmdp, header.cmdp + header.cmd_len);
    std::memcpy(header.dxferp, "\0\x80\x02\x02\x33\0\0\0Corvan  ", 16);
    header.status = 0;
    // With 20 of 56 bytes left over, 56 - 20 = 36 is written back to block[12].
    header.resid = 20;   // the device sent 36 of the 56 bytes
    return 0;
  }));
  int lastError = 0;
  auto volume = volumes->OpenVolume('e', lastError);
  ASSERT_NE(volume, nullptr) << lastError;

  std::vector<std::uint8_t> block = InquiryBlock();
  ASSERT_TRUE(volume->ScsiPassThrough(block.data(), block.size(), lastError));

  EXPECT_EQ(openedPath, machine.Root() + "/dev/sdb") << "the whole disk, not the partition";
  EXPECT_EQ(sent.interface_id, 'S');
  EXPECT_EQ(sent.dxfer_direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(cdb, std::vector<std::uint8_t>(kInquiryCdb, kInquiryCdb + 6));
  EXPECT_EQ(sent.dxfer_len, 56u);
  // dxferp and sbp point into the caller's block at offsets 66 and 48, so the reply lands in
  // place.
  EXPECT_EQ(sent.dxferp, block.data() + 66);
  EXPECT_EQ(sent.sbp, block.data() + 48);
  EXPECT_EQ(sent.mx_sb_len, 18);
  // The 20 seconds at block[16] become 20000, because sg_io_hdr_t counts the timeout in
  // milliseconds.
  EXPECT_EQ(sent.timeout, 20000u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&block[66 + 8]), 8), "Corvan  ");
  EXPECT_EQ(GetLe32(&block[12]), 36u) << "the bytes moved are written back";
  // block[7] held the sense room, 18, on the way in; afterwards it holds the count of sense bytes
  // written, 0 here.
  EXPECT_EQ(block[7], 0) << "no sense written";
}

TEST(LinuxVolumes, FailuresOfOpenAndControl) {
  CannedMachine machine;
  machine.Mount({"8:17 / media/STICK A"});
  auto volumes = CreateLinuxVolumes(machine.Sources([](int, sg_io_hdr_t&) {
    errno = EIO;
    return -1;
  }));
  int lastError = 0;
  EXPECT_EQ(volumes->OpenVolume('F', lastError), nullptr);
  EXPECT_EQ(lastError, ENOENT);

  auto volume = volumes->OpenVolume('E', lastError);
  ASSERT_NE(volume, nullptr);
  // An all-zero block has header length 0 and no command. It is rejected with EINVAL before SG_IO
  // is called.
  std::vector<std::uint8_t> empty(124, 0);
  EXPECT_FALSE(volume->ScsiPassThrough(empty.data(), empty.size(), lastError));
  EXPECT_EQ(lastError, EINVAL) << "an empty block is no request; the call is never made";
  std::vector<std::uint8_t> block = InquiryBlock();
  const auto before = block;
  // When SG_IO fails, errno becomes lastError and the block is left byte for byte as it was.
  EXPECT_FALSE(volume->ScsiPassThrough(block.data(), block.size(), lastError));
  EXPECT_EQ(lastError, EIO);
  EXPECT_EQ(block, before);

  // The node is opened anew on each OpenVolume, so removing it makes the next open fail with
  // ENOENT while the volume is still mounted.
  fs::remove(machine.Root() + "/dev/sdb");   // the node went away
  EXPECT_EQ(volumes->OpenVolume('E', lastError), nullptr);
  EXPECT_EQ(lastError, ENOENT);
}

// An ordinary user may not open the disk node: the sysfs identity answers.
LinuxVolumeSources Refused(const CannedMachine& machine, int error, bool& sgIoCalled) {
  // sgIoCalled is captured by reference, so the caller's bool must outlive the volumes built from
  // these sources. openNode fails for every path with the given errno.
  LinuxVolumeSources sources = machine.Sources([&sgIoCalled](int, sg_io_hdr_t&) {
    sgIoCalled = true;
    return 0;
  });
  sources.openNode = [error](const std::string&) {
    errno = error;
    return -1;
  };
  return sources;
}

// The trailing newlines are dropped and the values space-padded: vendor to 8, model to 16, rev to
// 4. The inquiry data then reads "Corvan  MP 200          1.02".
const std::map<std::string, std::string> kPlayerIdentity = {
    {"vendor", "Corvan  \n"}, {"model", "MP 200\n"}, {"rev", "1.02\n"}, {"type", "0\n"}};

TEST(LinuxVolumes, RefusedDiskNodeAnswersInquiryWithTheKernelsIdentity) {
  CannedMachine machine;
  machine.Mount({"8:17 / media/STICK A"});
  machine.Identify(kUsbHost, "sdb", kPlayerIdentity);
  // removable is set to 1 so the answer carries 0x80 in its second byte.
  WriteFile(machine.Root() + "/" + kUsbHost + "/sdb/removable", "1\n");
  bool sgIoCalled = false;
  auto volumes = CreateLinuxVolumes(Refused(machine, EACCES, sgIoCalled));

  testing::internal::CaptureStderr();
  int lastError = 0;
  auto volume = volumes->OpenVolume('E', lastError);
  ASSERT_NE(volume, nullptr) << lastError;
  std::vector<std::uint8_t> block = InquiryBlock();
  // Bytes from 66 on are filled with 0xEE, so the check on data.substr(36) shows that only 36
  // bytes were written.
  std::fill(block.begin() + 66, block.end(), 0xEE);
  ASSERT_TRUE(volume->ScsiPassThrough(block.data(), block.size(), lastError));
  // A second open of the same volume still succeeds, and the single "cannot open" check shows the
  // warning was not repeated.
  EXPECT_NE(volumes->OpenVolume('E', lastError), nullptr);
  const std::string told = testing::internal::GetCapturedStderr();

  EXPECT_FALSE(sgIoCalled);
  const std::string data(reinterpret_cast<const char*>(&block[66]), 56);
  EXPECT_EQ(data.substr(0, 2), std::string("\0\x80", 2)) << "a direct-access device, removable";
  EXPECT_EQ(data.substr(8, 28), "Corvan  MP 200          1.02") << "space-padded as the device sends them";
  EXPECT_EQ(data.substr(36), std::string(20, '\xEE')) << "nothing beyond what a device sends";
  EXPECT_EQ(GetLe32(&block[12]), 36u);
  EXPECT_EQ(block[2], 0) << "good status";
  EXPECT_EQ(block[7], 0) << "no sense";

  EXPECT_NE(told.find(machine.Root() + "/dev/sdb"), std::string::npos) << told;
  EXPECT_NE(told.find(std::strerror(EACCES)), std::string::npos) << told;
  EXPECT_NE(told.find(kPlayerRulesPath), std::string::npos) << "the rules file that grants access: " << told;
  EXPECT_EQ(told.find("cannot open"), told.rfind("cannot open")) << "told once: " << told;
}

TEST(LinuxVolumes, RefusedDiskNodeWithoutTheIdentityOrForOtherCommands) {
  CannedMachine machine;
  machine.Mount({"8:17 / media/STICK A", "179:1 / media/card"});
  machine.Identify(kUsbHost, "sdb", kPlayerIdentity);
  bool sgIoCalled = false;
  int lastError = 0;
  // Here the open fails with EIO, and OpenVolume returns nothing with that error instead of using
  // the identity.
  EXPECT_EQ(CreateLinuxVolumes(Refused(machine, EIO, sgIoCalled))->OpenVolume('E', lastError), nullptr);
  EXPECT_EQ(lastError, EIO) << "only a refusal falls back";
  auto volumes = CreateLinuxVolumes(Refused(machine, EPERM, sgIoCalled));
  // mmcblk0 has no device link or attributes, so a refused open of the card returns nothing and
  // keeps EPERM.
  EXPECT_EQ(volumes->OpenVolume('F', lastError), nullptr) << "the card's disk has no SCSI identity";
  EXPECT_EQ(lastError, EPERM);

  struct Case {
    const char* what;
    std::uint8_t cdb[6];
    bool answered;
    std::uint32_t moved;
  };
  // The answers come from the identity files. The short case has 5 in CDB byte 4 and moves 5
  // bytes. The case named a vital product data page sets byte 1 to 1 and is refused, and so is
  // another opcode.
  const Case cases[] = {
      {"a short allocation", {0x12, 0x00, 0x00, 0x00, 0x05, 0x00}, true, 5},
      {"a vital product data page", {0x12, 0x01, 0x80, 0x00, 0x38, 0x00}, false, 0},
      {"another command", {0x25, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 0},
  };
  auto volume = volumes->OpenVolume('E', lastError);
  ASSERT_NE(volume, nullptr);
  for (const Case& c : cases) {
    std::vector<std::uint8_t> block = InquiryBlock();
    // The block's transfer length still asks for 56, so the short case's 5 comes from the CDB, not
    // from block[12].
    std::memcpy(&block[28], c.cdb, 6);
    const auto before = block;
    lastError = 0;
    EXPECT_EQ(volume->ScsiPassThrough(block.data(), block.size(), lastError), c.answered) << c.what;
    if (c.answered) {
      EXPECT_EQ(GetLe32(&block[12]), c.moved) << c.what;
      // Byte 1 is 0 because sdb's removable stays "0" in this test, unlike the test above.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[66]), 6), std::string("\0\0\0\x02\x1f\0", 6))
          << c.what;
    } else {
      // A refused command gets the errno the open got, and the block is left unchanged.
      EXPECT_EQ(lastError, EPERM) << c.what << ": refused as the open was";
      EXPECT_EQ(block, before) << c.what;
    }
  }
  EXPECT_FALSE(sgIoCalled);
}

// This machine: whatever it has mounted, only removable volumes get letters,
// and SG_IO on something that is no SCSI device fails cleanly.
TEST(LinuxVolumes, TheRealMachine) {
  auto volumes = CreateLinuxVolumes();
  for (const VolumeInfo& v : volumes->List()) {
    EXPECT_EQ(v.type, DRIVE_REMOVABLE);
    EXPECT_GE(v.letter, 'E');
    EXPECT_LE(v.letter, 'Y');
  }
  int lastError = 0;
  EXPECT_EQ(volumes->GetDriveType('C'), DRIVE_NO_ROOT_DIR);
  // Y is tried only when no volume holds it, so OpenVolume must return nothing.
  if (!volumes->Find('Y')) {
    EXPECT_EQ(volumes->OpenVolume('Y', lastError), nullptr);
  }

  const int fd = open("/dev/null", O_RDWR);
  ASSERT_GE(fd, 0);
  std::vector<std::uint8_t> block = InquiryBlock();
  const auto before = block;
  // /dev/null is no SCSI device: the real SG_IO fails, lastError is set and the block is left as
  // it was.
  EXPECT_FALSE(SendPassThrough(fd, block.data(), block.size(), SystemSgIo, lastError));
  EXPECT_NE(lastError, 0);
  EXPECT_EQ(block, before);
  close(fd);
}

}  // namespace
