#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The update list ("update.inf", and "registry.update" in the same format):
// one entry per line, fields separated by "|".

enum EntryKind : int { kFileEntry = 0, kRegistryEntry = 1, kPackageEntry = 2 };

enum CompareMode : int {
  kNewerVersion = 0,
  kAnyDifference = 1,
  kChecksumOnly = 2,
  kRemoveFile = 3,
  kReplaceWhenPresent = 4,
};

struct UpdateEntry {
  EntryKind kind = kFileEntry;
  std::string name;
  std::string version;
  int registerModule = 0;
  std::string dirToken = "$INSTDIR";
  std::string subFolder = "./";
  int mode = kNewerVersion;
  int reboot = 0;
  int run = 0;
  int needed = 0;
  int installed = 0;
  std::string targetPath, downloadPath, backupPath;
  std::string checksum;   // MD5, 32 upper-case hexadecimal digits
  std::string extra;
  int zipped = 0;
  int regRoot = 1;
  std::string regKey;
  int regType = 0;
  std::string regValueName, regData;
  int regDelete = 0;
  long long size = 0;
};

// One line; none for a kind other than 0-2, a file or package without a
// name, or a name, folder token or sub-folder that would leave its folder
// (".." elements, absolute paths, control bytes; a file name with a separator).
std::optional<UpdateEntry> ParseUpdateLine(std::string_view line);
// Every usable line of a list file's text, in order.
std::vector<UpdateEntry> ParseUpdateList(std::string_view text);

// The number at the start of a field as the system reads it: white space, a
// sign, digits; anything else gives 0.
long long LeadingNumber(std::string_view field);
