// Simulated formatter. It reads the world's "volumes" entries (schema in
// SimVolumes.cpp: "id", "letter", "folder", "plugged", "faults") and empties
// the folder of the volume it formats. Faults on the volume's id:
//   "refuse-fat"    a "FAT" format fails, "FAT32" succeeds
//   "format-fails"  every format fails (the folder is left as it was)
// Each format reports progress at 50 % and 100 %, then its result. MTP
// players are formatted through the media device port, not here.
#include <filesystem>
#include <map>

#include "platform/Formatter.h"
#include "platform/SimDeviceBoard.h"
#include "platform/Volumes.h"
#include "platform/World.h"

namespace fs = std::filesystem;

namespace {

struct SimFormatVolume {
  std::string id;
  std::string folder;
};

class CSimFormatter : public IFormatter {
 public:
  CSimFormatter(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board) : board_(std::move(board)) {
    for (const auto& entry : world.raw.value("volumes", nlohmann::json::array())) {
      const std::string letter = entry.value("letter", "");
      const char l = letter.size() == 1 ? DriveLetter(letter[0]) : 0;
      if (!l || !entry.contains("folder")) continue;
      volumes_[l] = {entry.value("id", "volume-" + std::string(1, l)), world.Resolve(entry.value("folder", ""))};
    }
  }

  bool Bind() override { return true; }

  void FormatEx(const std::string& root, std::uint32_t, const std::string& fileSystem, const std::string&, bool,
                std::uint32_t, const FormatProgressCallback& callback) override {
    auto it = volumes_.find(DriveLetterOf(root));
    if (it == volumes_.end() || !board_->IsPlugged(it->second.id)) return;   // nothing to format: no result
    const SimFormatVolume& volume = it->second;
    const bool refused = board_->HasFault(volume.id, "format-fails") ||
                         (fileSystem == "FAT" && board_->HasFault(volume.id, "refuse-fat")) ||
                         (fileSystem != "FAT" && fileSystem != "FAT32");
    bool ok = !refused && callback(kFormatProgress, 0, 50) && Empty(volume.folder);
    if (ok) ok = callback(kFormatProgress, 0, 100);
    callback(kFormatDone, 0, ok ? 1 : 0);
  }

  FormatDialogResult FormatDialog(unsigned drive) override {
    if (drive >= 26) return FormatDialogResult::Failed;
    auto it = volumes_.find(static_cast<char>('A' + drive));
    if (it == volumes_.end() || !board_->IsPlugged(it->second.id)) return FormatDialogResult::Failed;
    if (board_->HasFault(it->second.id, "format-fails")) return FormatDialogResult::Failed;
    return Empty(it->second.folder) ? FormatDialogResult::Formatted : FormatDialogResult::Failed;
  }

 private:
  static bool Empty(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      fs::remove_all(entry.path(), ec);
      if (ec) return false;
    }
    return !ec;
  }

  std::shared_ptr<CSimDeviceBoard> board_;
  std::map<char, SimFormatVolume> volumes_;
};

}  // namespace

std::unique_ptr<IFormatter> CreateSimFormatter(const SimWorld& world, std::shared_ptr<CSimDeviceBoard> board) {
  return std::make_unique<CSimFormatter>(world, std::move(board));
}
