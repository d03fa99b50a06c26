#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The fixed file version of a program file: four 16-bit parts.
struct FileVersion {
  std::uint16_t parts[4] = {0, 0, 0, 0};
  std::string Text() const;   // "%d.%d.%d.%d"
  bool operator==(const FileVersion&) const = default;
};

class IFileVersion {
 public:
  virtual ~IFileVersion() = default;
  // Host path of the file; empty when it carries no version.
  virtual std::optional<FileVersion> Read(const std::string& path) = 0;
  // Path of the running program.
  virtual std::string OwnProgramPath() = 0;
};
