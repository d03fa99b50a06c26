#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One drive of a simulated legacy player: folders and files in memory,
// paths with "\" or "/", names compared without regard to case.
struct SimLegacyEntry {
  std::string name;
  bool folder = false;
  std::uint32_t size = 0;
  std::uint32_t dosTime = 0;   // DOS date in the high half, time in the low half
};

class CSimLegacyDrive {
 public:
  bool MakeFolder(const std::string& path);     // the parent exists, the name is free
  bool RemoveFolder(const std::string& path);   // exists, is not the root, is empty
  bool CreateFile(const std::string& path, std::uint32_t dosTime);   // truncates an existing file
  bool DeleteFile(const std::string& path);
  // The file's bytes; null when there is no such file.
  std::vector<std::uint8_t>* File(const std::string& path);
  std::uint32_t FileTime(const std::string& path) const;
  // A folder's entries, folders first; empty when the folder does not exist.
  std::optional<std::vector<SimLegacyEntry>> List(const std::string& path) const;
  std::uint64_t UsedBytes() const;
  void Clear();

 private:
  struct FileData {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::uint32_t dosTime = 0;
  };
  static std::string Key(const std::string& path);
  static std::string Parent(const std::string& key);
  static std::string LastName(const std::string& path);

  std::map<std::string, std::string> folders_{{"", ""}};   // key -> name as given; "" is the root
  std::map<std::string, FileData> files_;
};
