/*
 * Reads a JSON world description into a SimWorld: OS version, registry keys, windows, processes,
 * file versions and folders. ParseWorld keeps the raw JSON for other readers and sets the folder
 * that relative paths resolve against before the sections are read. It turns every failure into a
 * WorldError that carries the file, plus a line for JSON syntax errors. LoadWorld only reads the
 * file's bytes and passes them to ParseWorld.
 */
#include "platform/World.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using nlohmann::json;

int LineOf(const std::string& text, std::size_t byte) {
  // The clamp makes a byte past the end count every newline. For "{\n\"a\":\n" and byte 5, one
  // newline lies before it, so the line is 2.
  byte = std::min(byte, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(byte), '\n'));
}

std::string Str(const json& j, const char* key, const std::string& fallback = {}) {
  auto it = j.find(key);
  // A key that is present but not a string makes get throw, which ParseWorld reports as a
  // WorldError.
  return it == j.end() ? fallback : it->get<std::string>();
}

OsVersionInfo ReadOs(const json& j) {
  OsVersionInfo os;
  const std::string platform = Str(j, "platform", "nt");
  // A missing platform, and any platform other than "9x" or "win32s", means NT.
  os.platformId = platform == "9x" ? kPlatformWin9x : platform == "win32s" ? kPlatformWin32s : kPlatformNT;
  os.major = j.value("major", 0u);
  os.minor = j.value("minor", 0u);
  os.build = j.value("build", 0u);
  os.servicePack = Str(j, "servicePack");
  return os;
}

// A value is a plain string (REG_SZ), a number (REG_DWORD), or {"type": ..., "data": ...}.
RegValue ReadValue(const json& j) {
  if (j.is_string()) return RegValue::Str(j.get<std::string>());
  // Only unsigned integers are DWORDs. A negative or fractional number falls through, and at()
  // throws because it is not an object.
  if (j.is_number_unsigned()) return RegValue::Dword(j.get<std::uint32_t>());
  const std::string type = j.at("type").get<std::string>();
  const json& data = j.at("data");
  if (type == "sz") return RegValue::Str(data.get<std::string>());
  if (type == "expand_sz") return RegValue::Str(data.get<std::string>(), RegType::ExpandString);
  if (type == "link") return RegValue::Str(data.get<std::string>(), RegType::Link);
  if (type == "multi_sz") return RegValue::Multi(data.get<std::vector<std::string>>());
  if (type == "dword") return RegValue::Dword(data.get<std::uint32_t>());
  if (type == "binary") return RegValue::Bin(data.get<std::vector<std::uint8_t>>());
  throw std::invalid_argument("unknown registry value type \"" + type + "\"");
}

KeyAccess ReadAccess(const std::string& s) {
  if (s.empty() || s == "default") return KeyAccess::Default;
  if (s == "system-only") return KeyAccess::SystemOnly;
  if (s == "interactive-full") return KeyAccess::InteractiveFullAccess;
  throw std::invalid_argument("unknown key access \"" + s + "\"");
}

SimRegistryKey ReadKey(const json& j) {
  SimRegistryKey key;
  const std::string full = Str(j, "key");
  const auto slash = full.find('\\');
  // "HKCU\Software\X" splits into the root "HKCU" and the path "Software\X". A bare root name
  // takes the whole string as root and gives the empty path, the root key itself.
  auto root = RegRootFromName(full.substr(0, slash));
  if (!root) throw std::invalid_argument("unknown registry root in \"" + full + "\"");
  key.root = *root;
  key.path = slash == std::string::npos ? std::string() : full.substr(slash + 1);
  // A missing access reads as empty and so as Default.
  key.access = ReadAccess(Str(j, "access"));
  if (auto values = j.find("values"); values != j.end())
    for (const auto& [name, value] : values->items()) key.values[name] = ReadValue(value);
  return key;
}

FileVersion ReadVersion(const std::string& text) {
  FileVersion v;
  std::istringstream in(text);
  for (auto& part : v.parts) {
    unsigned n = 0;
    char dot = '.';
    if (!(in >> n) || n > 0xFFFF) throw std::invalid_argument("bad version \"" + text + "\"");
    part = static_cast<std::uint16_t>(n);
    // No dot is read after the last part.
    if (&part != &v.parts[3] && (!(in >> dot) || dot != '.'))
      throw std::invalid_argument("bad version \"" + text + "\"");
  }
  return v;
}

void ReadSections(SimWorld& w) {
  const json& j = w.raw;
  // A null "os" counts as missing, so w.os keeps its prior value.
  if (auto os = j.find("os"); os != j.end() && !os->is_null()) w.os = ReadOs(*os);
  for (const auto& k : j.value("registry", json::array())) w.registry.push_back(ReadKey(k));
  for (const auto& win : j.value("windows", json::array()))
    w.windows.push_back({Str(win, "title"), Str(win, "class")});
  for (const auto& p : j.value("processes", json::array()))
    w.processes.push_back({p.value("pid", 0u), Str(p, "name"), Str(p, "path"),
                           p.value("mutexes", std::vector<std::string>{}), Str(p, "onClose") == "ignore"});
  for (const auto& f : j.value("files", json::array()))
    if (f.contains("version"))
      w.fileVersions[w.Resolve(Str(f, "path"))] = ReadVersion(Str(f, "version"));
  if (auto folders = j.find("folders"); folders != j.end()) {
    if (folders->contains("windows")) w.windowsFolder = w.Resolve(Str(*folders, "windows"));
    if (folders->contains("system")) w.systemFolder = w.Resolve(Str(*folders, "system"));
    if (folders->contains("install")) w.installFolder = w.Resolve(Str(*folders, "install"));
  }
}

}  // namespace

namespace {
std::string WorldMessage(const std::string& file, int line, const std::string& what) {
  std::string message = file;
  if (line > 0) message.append(":").append(std::to_string(line));
  return message.append(": ").append(what);
}
}  // namespace

WorldError::WorldError(const std::string& f, int l, const std::string& what)
    : std::runtime_error(WorldMessage(f, l, what)), file(f), line(l) {}

std::string SimWorld::Resolve(const std::string& path) const {
  // Empty and absolute paths, and every path of a world with no folder, are returned as given.
  if (path.empty() || path.front() == '/' || folder.empty()) return path;
  return folder + "/" + path;
}

std::shared_ptr<const SimWorld> ParseWorld(const std::string& text, const std::string& file) {
  auto world = std::make_shared<SimWorld>();
  world->file = file;
  // absolute only joins the path to the current directory; the file need not exist.
  world->folder = std::filesystem::absolute(file).parent_path().string();
  try {
    world->raw = json::parse(text);
  } catch (const json::parse_error& e) {
    // The reported byte is taken as one past the offending character, so one is subtracted before
    // counting lines. Zero stays zero.
    throw WorldError(file, LineOf(text, e.byte ? e.byte - 1 : 0), e.what());
  }
  if (!world->raw.is_object()) throw WorldError(file, 1, "a world is a JSON object");
  try {
    ReadSections(*world);
  } catch (const std::exception& e) {
    // Errors from the sections, from invalid_argument and json exceptions alike, carry no line.
    throw WorldError(file, 0, e.what());
  }
  return world;
}

std::shared_ptr<const SimWorld> LoadWorld(const std::string& file) {
  // Binary mode keeps the bytes as they are, so parse error offsets match the file.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw WorldError(file, 0, "cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseWorld(text.str(), file);
}
