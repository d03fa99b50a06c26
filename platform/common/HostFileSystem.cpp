#include <algorithm>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Volumes.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The parts of a path below a drive root, with "." dropped and ".." resolved
// without ever climbing above the root.
std::vector<std::string> PartsBelowRoot(const std::string& rest) {
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : rest) IsSeparator(c) ? flush() : part.push_back(c);
  flush();
  return parts;
}

std::string JoinBelow(std::string folder, const std::vector<std::string>& parts) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  for (const std::string& part : parts) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += part;
  }
  return folder;
}

class CHostFileSystem : public IFileSystem {
 public:
  explicit CHostFileSystem(IVolumes& volumes) : volumes_(volumes) {}

  std::string HostPath(const std::string& systemPath) override {
    const char letter = DriveLetterOf(systemPath);
    if (letter == 0) {   // a host folder with the system's parts appended
      std::string host = systemPath;
      std::replace(host.begin(), host.end(), '\\', '/');
      return host;
    }
    const std::string folder = volumes_.HostFolder(letter);
    if (folder.empty()) return {};
    return JoinBelow(folder, PartsBelowRoot(systemPath.substr(2)));
  }

 private:
  IVolumes& volumes_;
};

}  // namespace

std::unique_ptr<IFileSystem> CreateHostFileSystem(IVolumes& volumes) {
  return std::make_unique<CHostFileSystem>(volumes);
}
