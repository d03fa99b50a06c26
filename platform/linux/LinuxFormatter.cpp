// The formatter on Linux: the volume's block device is unmounted, formatted
// and mounted again, through udisks2 on the system bus where it runs (no root
// needed, see UdisksFormatter.cpp), else by umount, mkfs.fat and mount run
// through posix_spawn with an argument list, never through a shell. Neither
// reports progress: each step of the sequence reports one.

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "linux/MountTable.h"
#include "linux/RunProgram.h"
#include "linux/UdisksFormatter.h"
#include "platform/AsciiText.h"
#include "platform/Formatter.h"
#include "platform/Volumes.h"

namespace {

// FAT labels: 11 bytes, upper case, none of the characters the directory entry forbids.
std::string FatLabel(const std::string& label) {
  std::string out;
  for (unsigned char c : label) {
    if (out.size() == 11) break;
    if (c < 0x20 || c >= 0x7F || std::string_view("\"*+,./:;<=>?[\\]|").find(c) != std::string_view::npos)
      c = '_';
    out.push_back(UpperChar(static_cast<char>(c)));
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? "NO NAME" : out;
}

// The mount source of the file system mounted on `folder`.
bool DeviceOfMount(const std::string& folder, FormatTarget& target) {
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  for (const MountEntry& e : ParseMountInfo(text.str())) {
    if (e.mountPoint == folder && e.source.rfind("/dev/", 0) == 0) target = {e.source, e.mountPoint};
  }
  return !target.device.empty();
}

class CLinuxFormatter : public IFormatter {
 public:
  explicit CLinuxFormatter(FormatTargetResolver resolver) : resolver_(std::move(resolver)) {}

  bool Bind() override { return RunProgram({"mkfs.fat", "--help"}) >= 0; }

  void FormatEx(const std::string& root, std::uint32_t, const std::string& fileSystem, const std::string& label,
                bool, std::uint32_t clusterSize, const FormatProgressCallback& callback) override {
    const char* fat = fileSystem == "FAT" ? "16" : fileSystem == "FAT32" ? "32" : nullptr;
    FormatTarget target;
    if (!fat || !resolver_(DriveLetterOf(root), target)) return;
    const std::string fatLabel = FatLabel(label);
    if (FormatThroughUdisks(target, fat, fatLabel, clusterSize, callback) == UdisksFormat::Ran) return;
    auto step = [&](std::uint32_t percent) { return callback(kFormatProgress, 0, percent); };
    bool ok = step(0) && Unmount(target) && step(30);
    if (ok) ok = MakeFileSystem(target.device, fat, fatLabel, clusterSize) && step(80);
    // The format stands even when the mount fails; the mount is only for the files that follow.
    if (ok && !target.mountPoint.empty()) ok = RunProgram({"mount", target.device, target.mountPoint}) == 0;
    if (ok) ok = step(100);
    callback(kFormatDone, 0, ok ? 1 : 0);
  }

  // Linux has no interactive format dialog; the updater always runs as the XP family here.
  FormatDialogResult FormatDialog(unsigned) override { return FormatDialogResult::Failed; }

 private:
  static bool Unmount(const FormatTarget& target) {
    return target.mountPoint.empty() || RunProgram({"umount", target.mountPoint}) == 0;
  }
  static bool MakeFileSystem(const std::string& device, const char* fat, const std::string& label,
                             std::uint32_t clusterSize) {
    std::vector<std::string> args = {"mkfs.fat", "-F", fat, "-n", label};
    if (clusterSize >= 512) args.insert(args.end(), {"-s", std::to_string(clusterSize / 512)});
    args.insert(args.end(), {"--", device});
    return RunProgram(args) == 0;
  }

  FormatTargetResolver resolver_;
};

}  // namespace

std::unique_ptr<IFormatter> CreateLinuxFormatter(FormatTargetResolver resolver) {
  return std::make_unique<CLinuxFormatter>(std::move(resolver));
}

std::unique_ptr<IFormatter> CreateLinuxFormatter(IVolumes& volumes) {
  return CreateLinuxFormatter([&volumes](char letter, FormatTarget& target) {
    const std::string folder = volumes.HostFolder(letter);
    return !folder.empty() && DeviceOfMount(folder, target);
  });
}
