/*
 * Keeps an in-memory registry tree and reads and writes it in a text format. Keys hang from an
 * unnamed root. Children are indexed by their ASCII-lowercased name, while each key keeps the
 * spelling it was created with. Values keep the order they were first set in and are matched
 * without regard to case. Serialize writes a header line and then a "[path]" section per key,
 * holding an optional access line and one name=type:data line per value. Parse reads that format
 * into a fresh store, stopping at the first error and reporting its line number. Paths split on
 * backslashes, and empty parts are skipped.
 */
#include "common/RegistryStore.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/HostFolders.h"
#include "platform/SystemFolders.h"

// name keeps the spelling of the first creation; lookups go through the folded key of the parent's
// children map instead.
struct CRegistryStore::Key {
  std::string name;
  KeyAccess access = KeyAccess::Default;
  std::map<std::string, std::unique_ptr<Key>> children;   // by folded name
  std::vector<std::pair<std::string, RegValue>> values;   // in the order first set
};

namespace {

// Deleting a tree needs the right to delete every key in it.
bool HoldsSystemOnly(const CRegistryStore::Key& key) {
  // Checks the key itself and then recurses into every descendant.
  if (key.access == KeyAccess::SystemOnly) return true;
  for (const auto& [name, child] : key.children) {
    if (HoldsSystemOnly(*child)) return true;
  }
  return false;
}

// Written as the first line by Serialize, and required exactly as the first line by Parse.
constexpr std::string_view kHeader = "CorvanRegistry 1";
constexpr char kHexDigits[] = "0123456789abcdef";

// Only ASCII A-Z is folded; every other byte, UTF-8 included, passes unchanged.
std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    // Empty parts are skipped, so "\A\\B\" gives {"A","B"} and an empty path gives no parts, which
    // means the root.
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Keeps only the field the type uses, so a value reads back exactly as stored.
RegValue Canonical(const RegValue& v) {
  switch (v.type) {
    case RegType::String:
    case RegType::ExpandString:
    case RegType::Link: return RegValue::Str(v.text, v.type);
    case RegType::MultiString: return RegValue::Multi(v.strings);
    case RegType::Dword: return RegValue::Dword(v.number);
    // Binary, None and numbered types keep their bytes and their original type.
    default: {
      RegValue out = RegValue::Bin(v.bytes);
      out.type = v.type;
      return out;
    }
  }
}

using ValueList = std::vector<std::pair<std::string, RegValue>>;

// Linear search that folds each stored name on every call.
ValueList::iterator FindValue(ValueList& values, const std::string& name) {
  const std::string folded = Fold(name);
  return std::find_if(values.begin(), values.end(),
                      [&](const auto& v) { return Fold(v.first) == folded; });
}

struct AccessName {
  KeyAccess access;
  const char* name;
};
// Shared by WriteKey and ParseAccess, so each name listed here reads back as it was written.
constexpr std::array<AccessName, 3> kAccessNames{{
    {KeyAccess::Default, "Default"},
    {KeyAccess::SystemOnly, "SystemOnly"},
    {KeyAccess::InteractiveFullAccess, "InteractiveFullAccess"},
}};

// ---- writing ----

void AppendHexByte(std::string& out, unsigned char c) {
  // Lower-case digits, two per byte.
  out += kHexDigits[c >> 4];
  out += kHexDigits[c & 0xf];
}

std::string QuoteString(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          AppendHexByte(out, c);
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

// A key name cannot hold a backslash, so the path keeps its plain look.
std::string EscapeKeyName(const std::string& s) {
  std::string out;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    // '%' is escaped too, so DecodeKeyPath can undo the escaping: "50%" becomes "50%25".
    if (c < 0x20 || c == 0x7f || c == '%') {
      out += '%';
      AppendHexByte(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

// {0x01, 0xab} gives "01,ab"; no bytes give an empty string.
std::string HexList(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ',';
    AppendHexByte(out, bytes[i]);
  }
  return out;
}

std::string FormatData(const RegValue& v) {
  switch (v.type) {
    case RegType::String: return "string:" + QuoteString(v.text);
    case RegType::ExpandString: return "expand:" + QuoteString(v.text);
    case RegType::Link: return "link:" + QuoteString(v.text);
    case RegType::MultiString: {
      std::string out = "multi:";
      for (std::size_t i = 0; i < v.strings.size(); ++i) {
        if (i > 0) out += ',';
        out += QuoteString(v.strings[i]);
      }
      return out;
    }
    case RegType::Dword: {
      char buf[16];
      // Always eight digits: 255 becomes "000000ff".
      std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(v.number));
      return std::string("dword:") + buf;
    }
    case RegType::Binary: return "hex:" + HexList(v.bytes);
    case RegType::None: return "none:" + HexList(v.bytes);
  }
  // Reached for types without a name of their own: type 11 is written as "hex(11):" followed by
  // its bytes.
  return "hex(" + std::to_string(static_cast<std::uint32_t>(v.type)) + "):" + HexList(v.bytes);
}

bool HasContent(const CRegistryStore::Key& k) {
  // A key with non-default access but no values still counts as holding something.
  return !k.values.empty() || k.access != KeyAccess::Default;
}

// Writes a key's section when it holds something or is a leaf (which exists
// only by being written); parents of written keys come back by themselves.
void WriteKey(std::string& out, const CRegistryStore::Key& key, const std::string& path,
              bool isRoot) {
  // A childless key gets a bare "[path]" so that reading recreates it. A key with children but no
  // content is left out, because Make recreates it from a child's path.
  if (HasContent(key) || (!isRoot && key.children.empty())) {
    out += "[" + path + "]\n";
    if (key.access != KeyAccess::Default) {
      for (const auto& a : kAccessNames) {
        if (a.access == key.access) out += std::string("access=") + a.name + "\n";
      }
    }
    for (const auto& [name, value] : key.values) {
      out += (name.empty() ? std::string("@") : QuoteString(name)) + "=" + FormatData(value) + "\n";
    }
  }
  // Children come out in folded-name order, not creation order.
  for (const auto& [folded, child] : key.children) {
    const std::string name = EscapeKeyName(child->name);
    // Keys under the root start without a leading backslash, so "HKCU" then "Software" gives
    // "[HKCU\Software]".
    WriteKey(out, *child, isRoot ? name : path + "\\" + name, false);
  }
}

// ---- reading ----

struct ParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Needs both characters to exist and be hex: "4f" at at gives 79; anything else throws.
unsigned char HexByte(std::string_view s, std::size_t at) {
  const int hi = at + 1 < s.size() ? HexValue(s[at]) : -1;
  const int lo = hi >= 0 ? HexValue(s[at + 1]) : -1;
  if (lo < 0) throw ParseError("expected two hex digits");
  return static_cast<unsigned char>(hi * 16 + lo);
}

// A cursor over one line that throws ParseError on any mismatch; it holds a string_view, so the
// line must outlive the reader.
class CLineReader {
 public:
  explicit CLineReader(std::string_view line) : line_(line) {}

  bool AtEnd() const { return pos_ >= line_.size(); }
  bool Accept(char c) {
    if (AtEnd() || line_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  void Expect(char c) {
    if (!Accept(c)) throw ParseError(std::string("expected '") + c + "'");
  }
  void ExpectEnd() const {
    if (!AtEnd()) throw ParseError("unexpected text after the value");
  }
  // Leaves the cursor on the delimiter itself, so the caller must Expect it next.
  std::string_view Until(char c) {
    const std::size_t end = line_.find(c, pos_);
    if (end == std::string_view::npos) throw ParseError(std::string("expected '") + c + "'");
    std::string_view out = line_.substr(pos_, end - pos_);
    pos_ = end;
    return out;
  }
  std::string_view Rest() {
    std::string_view out = line_.substr(pos_);
    pos_ = line_.size();
    return out;
  }

  std::string Quoted() {
    Expect('"');
    std::string out;
    while (!AtEnd()) {
      const char c = line_[pos_++];
      if (c == '"') return out;
      // A backslash hands the next character to Escape.
      out += c == '\\' ? Escape() : c;
    }
    throw ParseError("unterminated string");
  }

 private:
  char Escape() {
    if (AtEnd()) throw ParseError("unterminated string");
    const char c = line_[pos_++];
    switch (c) {
      case '\\': case '"': return c;
      case 'n': return '\n';
      case 'r': return '\r';
      case 't': return '\t';
      case 'x': {
        // \x takes exactly two hex digits: "\x1f" gives byte 31.
        const unsigned char b = HexByte(line_, pos_);
        pos_ += 2;
        return static_cast<char>(b);
      }
      default: throw ParseError(std::string("unknown escape \\") + c);
    }
  }

  std::string_view line_;
  std::size_t pos_ = 0;
};

std::string DecodeKeyPath(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // "%25" gives "%"; a '%' without two hex digits after it throws.
    out += static_cast<char>(HexByte(s, i + 1));
    i += 2;
  }
  return out;
}

std::vector<std::uint8_t> ParseHexList(std::string_view s) {
  std::vector<std::uint8_t> out;
  // Works in fixed steps of three ("hh,"); an empty string gives no bytes.
  for (std::size_t i = 0; i < s.size(); i += 3) {
    out.push_back(HexByte(s, i));
    // "01ab" fails here, because a comma must follow each byte but the last.
    if (i + 2 < s.size() && s[i + 2] != ',') throw ParseError("expected ',' between bytes");
    // "01," fails here, because a comma may not end the list.
    if (i + 3 == s.size()) throw ParseError("trailing ','");
  }
  return out;
}

std::uint32_t ParseDword(std::string_view s) {
  // At most eight digits, so the value cannot overflow 32 bits; "ff" gives 255.
  if (s.empty() || s.size() > 8) throw ParseError("a dword takes 1 to 8 hex digits");
  std::uint32_t n = 0;
  for (char c : s) {
    const int d = HexValue(c);
    if (d < 0) throw ParseError("a dword takes 1 to 8 hex digits");
    n = n * 16 + static_cast<std::uint32_t>(d);
  }
  return n;
}

RegType ParseHexType(std::string_view tag) {
  // hex(N): a type without a name of its own
  if (tag.size() < 6 || tag.substr(0, 4) != "hex(" || tag.back() != ')') {
    throw ParseError("unknown value type '" + std::string(tag) + "'");
  }
  std::uint32_t n = 0;
  for (char c : tag.substr(4, tag.size() - 5)) {
    // Checking before the multiply keeps n * 10 + 9 below 2^32, since 100000000 * 10 + 9 =
    // 1000000009.
    if (c < '0' || c > '9' || n > 100000000) throw ParseError("bad type number");
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return static_cast<RegType>(n);
}

RegValue ParseData(CLineReader& in) {
  const std::string_view tag = in.Until(':');
  // Until stopped on the ':', so it is consumed here.
  in.Expect(':');
  RegValue v;
  if (tag == "string" || tag == "expand" || tag == "link") {
    const RegType t = tag == "string" ? RegType::String
                      : tag == "expand" ? RegType::ExpandString
                                        : RegType::Link;
    v = RegValue::Str(in.Quoted(), t);
  } else if (tag == "multi") {
    // Nothing after "multi:" gives an empty list; otherwise quoted strings are separated by
    // commas.
    v = RegValue::Multi({});
    while (!in.AtEnd()) {
      if (!v.strings.empty()) in.Expect(',');
      v.strings.push_back(in.Quoted());
    }
  } else if (tag == "dword") {
    v = RegValue::Dword(ParseDword(in.Rest()));
  } else {
    // Any tag other than hex, none or a well-formed hex(N) throws in ParseHexType.
    const RegType t = tag == "hex" ? RegType::Binary : tag == "none" ? RegType::None
                                                                     : ParseHexType(tag);
    v = RegValue::Bin(ParseHexList(in.Rest()));
    v.type = t;
  }
  // Rejects text after a quoted string; Rest has already reached the end for the other kinds.
  in.ExpectEnd();
  return v;
}

KeyAccess ParseAccess(std::string_view name) {
  for (const auto& a : kAccessNames) {
    // Names must match exactly, case included.
    if (name == a.name) return a.access;
  }
  throw ParseError("unknown access '" + std::string(name) + "'");
}

}  // namespace

// The root always exists, and an empty path resolves to it.
CRegistryStore::CRegistryStore() : root_(std::make_unique<Key>()) {}
CRegistryStore::~CRegistryStore() = default;
// A moved-from store has a null root and must not be used again.
CRegistryStore::CRegistryStore(CRegistryStore&&) noexcept = default;
CRegistryStore& CRegistryStore::operator=(CRegistryStore&&) noexcept = default;

// Walks one folded part at a time; the first missing part gives nullptr.
CRegistryStore::Key* CRegistryStore::Find(const std::string& path) const {
  Key* key = root_.get();
  for (const auto& part : SplitPath(path)) {
    auto it = key->children.find(Fold(part));
    if (it == key->children.end()) return nullptr;
    key = it->second.get();
  }
  return key;
}

CRegistryStore::Key& CRegistryStore::Make(const std::string& path) {
  Key* key = root_.get();
  for (const auto& part : SplitPath(path)) {
    // operator[] inserts an empty slot, which is filled on the next line, so missing keys along
    // the path are created.
    auto& child = key->children[Fold(part)];
    if (!child) {
      child = std::make_unique<Key>();
      // An existing key keeps its spelling: after "A\b" exists, Make("a\B") returns the same key
      // and renames nothing.
      child->name = part;
    }
    key = child.get();
  }
  return *key;
}

bool CRegistryStore::CreateKey(const std::string& path) {
  // Creating a key that already exists also succeeds.
  Make(path);
  return true;
}

bool CRegistryStore::KeyExists(const std::string& path) const { return Find(path) != nullptr; }

std::vector<std::string> CRegistryStore::EnumKeys(const std::string& path) const {
  std::vector<std::string> out;
  if (const Key* key = Find(path)) {
    // Names come back in their original spelling, ordered by folded name; a missing key gives an
    // empty list.
    for (const auto& [folded, child] : key->children) out.push_back(child->name);
  }
  return out;
}

std::vector<std::string> CRegistryStore::EnumValues(const std::string& path) const {
  std::vector<std::string> out;
  if (const Key* key = Find(path)) {
    // Names come back in first-set order.
    for (const auto& [name, value] : key->values) out.push_back(name);
  }
  return out;
}

std::optional<RegValue> CRegistryStore::GetValue(const std::string& path,
                                                 const std::string& name) const {
  Key* key = Find(path);
  if (!key) return std::nullopt;
  auto it = FindValue(key->values, name);
  if (it == key->values.end()) return std::nullopt;
  return it->second;
}

bool CRegistryStore::SetValue(const std::string& path, const std::string& name,
                              const RegValue& value) {
  Key& key = Make(path);
  // A match found without regard to case is replaced in place and keeps its original name spelling
  // and position.
  auto it = FindValue(key.values, name);
  if (it == key.values.end()) {
    key.values.emplace_back(name, Canonical(value));
  } else {
    it->second = Canonical(value);
  }
  return true;
}

// Returns false when the key or the value is missing.
bool CRegistryStore::DeleteValue(const std::string& path, const std::string& name) {
  Key* key = Find(path);
  if (!key) return false;
  auto it = FindValue(key->values, name);
  if (it == key->values.end()) return false;
  key->values.erase(it);
  return true;
}

bool CRegistryStore::DeleteTree(const std::string& path) {
  std::vector<std::string> parts = SplitPath(path);
  // A root itself is never deleted: an empty name must not wipe a whole hive.
  if (parts.empty()) return false;
  // Only the last part is removed; earlier parts just lead to its parent.
  const std::string last = Fold(parts.back());
  parts.pop_back();
  Key* parent = root_.get();
  for (const auto& part : parts) {
    auto it = parent->children.find(Fold(part));
    if (it == parent->children.end()) return false;
    parent = it->second.get();
  }
  auto it = parent->children.find(last);
  // Refused when the key or any key below it is SystemOnly.
  if (it == parent->children.end() || HoldsSystemOnly(*it->second)) return false;
  parent->children.erase(it);
  return true;
}

std::optional<KeyAccess> CRegistryStore::GetAccess(const std::string& path) const {
  const Key* key = Find(path);
  return key ? std::optional<KeyAccess>(key->access) : std::nullopt;
}

bool CRegistryStore::SetAccess(const std::string& path, KeyAccess access) {
  // Unlike SetValue, this does not create the key.
  Key* key = Find(path);
  if (!key) return false;
  key->access = access;
  return true;
}

std::string CRegistryStore::Serialize() const {
  std::string out(kHeader);
  out += '\n';
  WriteKey(out, *root_, "", true);
  return out;
}

// Builds into a separate store that is handed back only when the whole text parses.
CRegistryStore::ParseResult CRegistryStore::Parse(const std::string& text) {
  ParseResult result;
  CRegistryStore store;
  Key* current = nullptr;
  std::size_t start = 0;
  int lineNo = 0;
  try {
    // A last line without '\n' is still read, and a final '\n' does not add an empty line. Empty
    // text skips the loop, header check included, and gives an empty store.
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string_view line(text.data() + start, end - start);
      start = end + 1;
      ++lineNo;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);   // edited on Windows
      // The header must be the first line exactly.
      if (lineNo == 1) {
        if (line != kHeader) throw ParseError("not a registry file (first line)");
        continue;
      }
      // Lines starting with '#' or ';' are comments.
      if (line.empty() || line[0] == '#' || line[0] == ';') continue;
      if (line[0] == '[') {
        if (line.size() < 2 || line.back() != ']') throw ParseError("expected ']' at line end");
        // Each [key] line creates its key, even when no lines follow for it.
        current = &store.Make(DecodeKeyPath(line.substr(1, line.size() - 2)));
        continue;
      }
      // A value or access line needs a section before it.
      if (!current) throw ParseError("expected a [key] line");
      if (line.substr(0, 7) == "access=") {
        current->access = ParseAccess(line.substr(7));
        continue;
      }
      if (line[0] != '@' && line[0] != '"') throw ParseError("expected a value or a [key] line");
      CLineReader in(line);
      // '@' stands for the default value, whose name is empty.
      const std::string name = in.Accept('@') ? std::string() : in.Quoted();
      in.Expect('=');
      RegValue value = ParseData(in);
      // Duplicate names are caught without regard to case.
      if (FindValue(current->values, name) != current->values.end()) {
        throw ParseError("value set twice in one key");
      }
      current->values.emplace_back(name, std::move(value));
    }
  } catch (const ParseError& e) {
    result.line = lineNo;
    result.error = e.what();
    return result;
  }
  result.store = std::move(store);
  return result;
}

void SeedUserShellFolders(CRegistryStore& hkcu) {
  // Creates the "Corvan" folder under the cache home and stores its path as the value "cache"
  // under kShellFoldersKey.
  const std::string cache = CacheHome() + "/Corvan";
  MakeFolders(cache);
  hkcu.SetValue(kShellFoldersKey, "cache", RegValue::Str(cache));
}
