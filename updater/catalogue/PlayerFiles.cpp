/*
 * Reads the player's own files for the decision code and checks a catalogue or package section
 * against what they say. PlayerFilesOn builds the low-level reader over the file system.
 * ReadPlayerFile places a catalogue-given position on the recognised drive and hands it to that
 * reader. The property-file and firmware-file readers fill a DecisionRecord from the bytes they
 * get, and FirmwareMatchesPlayer later compares the record's language, mode and tuner with a
 * section. When a file cannot be read, each reader returns without touching the record.
 */
#include "catalogue/PlayerFiles.h"

#include <fstream>
#include <utility>
#include <vector>

#include "catalogue/InfFile.h"
#include "catalogue/VersionRules.h"
#include "platform/FileSystem.h"

namespace {

// Where the version text starts in a K50 firmware file and how many bytes of it are read;
// SplitVersionFields takes the bytes apart.
constexpr std::uint64_t kK50VersionOffset = 585;
constexpr std::size_t kK50VersionBytes = 15;
// Upper bound on what is read of a property file: a longer file is parsed from its first mebibyte
// only.
constexpr std::size_t kPropertyFileBytes = 1024 * 1024;

// Player paths are built in the system's backslash form, so positions written with "/" are turned
// round before the reader sees them.
std::string Backslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// "1.32-KOR-MT": fields split at "-"; a field that opens with a quote runs to
// the closing quote. The bytes end at the first NUL, as the player writes them.
std::vector<std::string> SplitVersionFields(std::string bytes) {
  // With no NUL, find gives npos and substr keeps the whole text.
  bytes = bytes.substr(0, bytes.find('\0'));
  std::vector<std::string> fields;
  std::size_t i = 0;
  // The <= lets a trailing "-" give one last empty field: "1.32-" yields "1.32" and "". An empty
  // text yields a single empty field.
  while (i <= bytes.size()) {
    std::size_t end;
    if (i < bytes.size() && bytes[i] == '"') {
      // A quoted field keeps any "-" inside it, and without a closing quote it runs to the end.
      // Text between the closing quote and the next "-" is dropped, so "a-b"x-c (with quotes
      // around a-b) gives "a-b" and "c".
      const auto close = bytes.find('"', i + 1);
      fields.push_back(bytes.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1));
      end = close == std::string::npos ? bytes.size() : bytes.find('-', close);
    } else {
      end = bytes.find('-', i);
      fields.push_back(bytes.substr(i, end == std::string::npos ? std::string::npos : end - i));
    }
    // A quoted field with no closing quote sets end to the size, which also stops the loop.
    if (end == std::string::npos || end >= bytes.size()) break;
    i = end + 1;
  }
  // Blanks around the dashes are trimmed so they never reach the record.
  for (std::string& field : fields) field = Trim(field);
  return fields;
}

}  // namespace

bool IsK50Family(const std::string& deviceKey) {
  return (deviceKey.find("K50") != std::string::npos || deviceKey.find("k50") != std::string::npos) &&
         deviceKey.find("Jr.") == std::string::npos;
}

// The reader keeps a reference to `files`, so the file system must outlive every call. Each call
// opens the file anew. A failed open or seek gives none; a read that ends early gives the shorter
// string.
PlayerFileReader PlayerFilesOn(IFileSystem& files) {
  return [&files](const std::string& path, std::uint64_t offset, std::size_t length) -> std::optional<std::string> {
    std::ifstream file(files.HostPath(path), std::ios::binary);
    if (!file || !file.seekg(static_cast<std::streamoff>(offset))) return std::nullopt;
    std::string bytes(length, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(length));
    // gcount is the count actually read: asking for 15 bytes with 10 left past the offset gives a
    // string of 10.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
  };
}

std::optional<std::string> ReadPlayerFile(const DecisionInput& input, const std::string& position,
                                          std::uint64_t offset, std::size_t length) {
  if (!input.readPlayerFile || input.drivePath.empty()) return std::nullopt;
  return input.readPlayerFile(Backslashes(input.drivePath + position), offset, length);
}

PropertyFile ReadPropertyFile(const DecisionInput& input, const std::string& position, const std::string& section,
                              bool withBurn, DecisionRecord& record) {
  const auto text = ReadPlayerFile(input, position, 0, kPropertyFileBytes);
  if (!text) return PropertyFile::kUnreadable;
  CInfFile property;
  property.caseSensitive = 0;
  property.LoadText(*text);
  // A missing section leaves the record as it was, without the "0.0" default; only kRead
  // guarantees a non-empty version.
  if (property.FindSection(section) < 0) return PropertyFile::kNoSection;
  // Each key is paired with the record field it fills; a value is trimmed only after GetValue
  // reports the key found.
  const std::pair<const char*, std::string*> fields[] = {
      {"VERSION", &record.currentVersion}, {"LANGUAGE", &record.firmwareLanguage}, {"MODE", &record.firmwareMode},
      {"TUNER", &record.tuner},           {"SPACE", &record.memorySize},         {"BURN", &record.burnFlag}};
  for (const auto& [field, target] : fields) {
    // BURN is read only on request, so other callers keep the burn flag they already have.
    if (target == &record.burnFlag && !withBurn) continue;
    if (property.GetValue(section, field, *target)) *target = Trim(*target);
  }
  // A section without VERSION, or with a blank one, still leaves a comparable version, "0.0".
  if (record.currentVersion.empty()) record.currentVersion = "0.0";
  return PropertyFile::kRead;
}

void ReadK50FirmwareFile(const DecisionInput& input, const std::string& position, DecisionRecord& record) {
  const auto bytes = ReadPlayerFile(input, position, kK50VersionOffset, kK50VersionBytes);
  if (!bytes) return;
  // Fields fill version, language and mode in that order: "1.32-KOR-MT" sets "1.32", "KOR" and
  // "MT". A fourth field is ignored.
  const std::vector<std::string> fields = SplitVersionFields(*bytes);
  std::string* const targets[] = {&record.currentVersion, &record.firmwareLanguage, &record.firmwareMode};
  // Only fields the file really holds: an empty version would break the "0.0" rule of the record.
  for (std::size_t i = 0; i < fields.size() && i < 3; ++i)
    if (!fields[i].empty()) *targets[i] = fields[i];
}

// A check applies only when the record holds that property; an empty field skips it. Language and
// mode must be present in the section and equal by SameText, so a missing key refuses the section.
bool FirmwareMatchesPlayer(const CInfFile& inf, const std::string& section, const DecisionRecord& record) {
  std::string value;
  if (!record.firmwareLanguage.empty() &&
      !(inf.GetValue(section, "FIRMWARE_LANGUAGE", value) && SameText(value, record.firmwareLanguage)))
    return false;
  if (!record.firmwareMode.empty() &&
      !(inf.GetValue(section, "FIRMWARE_MODE", value) && SameText(value, record.firmwareMode)))
    return false;
  // The tuner check works differently. When FIRMWARE_TUNER is present, its comparison alone
  // decides the result. When it is absent, the section passes only if versionOnDevice is 1.
  if (!record.tuner.empty()) {
    if (inf.GetValue(section, "FIRMWARE_TUNER", value)) return SameText(value, record.tuner);
    return record.versionOnDevice == 1;
  }
  return true;
}
