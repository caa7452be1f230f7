/*
 * Stores registry-style keys and typed values in one text file, rewritten whole on every change.
 * Each read loads and parses the file anew. Each change goes through Modify, which takes an
 * exclusive flock on a side lock file, loads, changes the key list in memory and writes the
 * formatted text atomically. Only the current-user root is accepted, and its name is stored in
 * front of every key path. Values are quoted strings, 32- and 64-bit hex integers or doubles, one
 * per line as a quoted name, an equals sign and a typed value.
 */
#include "core/registry_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/errors.h"
#include "core/stream.h"
#include "core/text.h"

namespace kelo {
namespace {

constexpr std::string_view kRootName = "HKEY_CURRENT_USER";

std::optional<std::string> fullKey(const std::string& key, uint32_t root) {
  if (root != kHKeyCurrentUser) return std::nullopt;
  std::string k = Trim(key);
  while (!k.empty() && k.back() == '\\') k.pop_back();
  while (!k.empty() && k.front() == '\\') k.erase(0, 1);
  return k.empty() ? std::string(kRootName) : std::string(kRootName) + "\\" + k;
}

// An exclusive advisory lock on "<file>.lock" for one read-modify-write.
class FileLock {
 public:
  // When open fails, the object holds no lock and Modify goes on without it. Closing the
  // descriptor releases the flock.
  explicit FileLock(const std::string& path) {
    m_fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0) ::flock(m_fd, LOCK_EX);
  }
  ~FileLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int m_fd = -1;
};

// A backslash or quote gets a backslash in front, and a newline becomes backslash n; every other
// byte is copied unchanged.
std::string quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// Reads a quoted string at s[pos] ("..."); pos ends after the closing quote.
bool unquote(std::string_view s, size_t& pos, std::string& out) {
  // Reverses quote: a backslash takes the next character literally, except n, which becomes a
  // newline. A missing closing quote returns false.
  if (pos >= s.size() || s[pos] != '"') return false;
  out.clear();
  for (++pos; pos < s.size(); ++pos) {
    char c = s[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\' && pos + 1 < s.size()) {
      c = s[++pos];
      if (c == 'n') c = '\n';
    }
    out += c;
  }
  return false;
}

bool parseValue(std::string_view v, TXRegValue& out) {
  // Reads hex digits only, with no prefix or sign. Up to 64 bits are read unsigned and cast, so
  // qword:ffffffffffffffff reads back as -1.
  auto number = [](std::string_view t, int64_t& n) {
    uint64_t u = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), u, 16);
    n = static_cast<int64_t>(u);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && !t.empty();
  };
  if (!v.empty() && v[0] == '"') {
    size_t pos = 0;
    std::string s;
    // The quoted string must end the value; any trailing text makes the line invalid.
    if (!unquote(v, pos, s) || pos != v.size()) return false;
    out = TXRegValue::String(std::move(s));
    return true;
  }
  int64_t n = 0;
  if (v.starts_with("dword:")) {
    if (!number(v.substr(6), n) || n > 0xFFFFFFFFll) return false;
    out = TXRegValue::DWord(static_cast<uint32_t>(n));
    return true;
  }
  if (v.starts_with("qword:")) {
    if (!number(v.substr(6), n)) return false;
    out = TXRegValue::QWord(n);
    return true;
  }
  if (v.starts_with("double:")) {
    std::string t(v.substr(7));
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    // strtod must consume the whole text, and an empty number is refused.
    if (t.empty() || *end != 0) return false;
    out = TXRegValue::Double(d);
    return true;
  }
  return false;
}

std::string formatValue(const TXRegValue& v) {
  // dword is written as 8 hex digits and qword as 16. %.17g keeps enough digits for a double to
  // read back to the same value.
  char buf[64];
  switch (v.type) {
    case TXRegValue::Type::String: return quote(v.text);
    case TXRegValue::Type::DWord:
      std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(v.number));
      return buf;
    case TXRegValue::Type::QWord:
      std::snprintf(buf, sizeof buf, "qword:%016llx", static_cast<unsigned long long>(v.number));
      return buf;
    case TXRegValue::Type::Double:
      std::snprintf(buf, sizeof buf, "double:%.17g", v.real);
      return buf;
  }
  return {};
}

bool underKey(const std::string& path, const std::string& key) {
  // True for the key itself or any path below it. Example: A\B matches A\B and A\B\C but not A\BC,
  // because the character after the prefix must be a backslash.
  return SameText(path, key) || (path.size() > key.size() && path[key.size()] == '\\' &&
                                 SameText(std::string_view(path).substr(0, key.size()), key));
}

}  // namespace

// An empty path selects DefaultPath.
TXRegistryFile::TXRegistryFile(std::string path) : m_path(path.empty() ? DefaultPath() : std::move(path)) {}

std::string TXRegistryFile::DefaultPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Uses XDG_CONFIG_HOME when it is set and non-empty, otherwise HOME plus /.config. Without HOME,
  // the base is /.config.
  std::string base = config && *config ? config : std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.config";
  return base + "/norvane/registry.reg";
}

// Always returns true. Value lines before any header, or lines that do not parse, are skipped.
// Headers are kept in file order, duplicates included.
bool TXRegistryFile::Parse(const std::string& text, Keys& keys) {
  keys.clear();
  Key* current = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line = TrimView(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';') continue;
    // A line counts as a header only when it starts with [ and ends with ]; the text between
    // becomes the stored path.
    if (line.front() == '[' && line.back() == ']') {
      keys.push_back({std::string(line.substr(1, line.size() - 2)), {}});
      current = &keys.back();
      continue;
    }
    size_t pos = 0;
    std::string name;
    TXRegValue value;
    if (!current || !unquote(line, pos, name) || pos >= line.size() || line[pos] != '=' ||
        !parseValue(line.substr(pos + 1), value))
      continue;  // a damaged line is skipped
    current->values.push_back({std::move(name), std::move(value)});
  }
  return true;
}

// Every key gets a header even without values, so empty keys made by CreateKey survive a rewrite.
std::string TXRegistryFile::Format(const Keys& keys) {
  std::string out = "; settings registry of Norvane programs\n";
  for (const Key& k : keys) {
    out += "\n[" + k.path + "]\n";
    for (const Value& v : k.values) out += quote(v.name) + "=" + formatValue(v.value) + "\n";
  }
  return out;
}

bool TXRegistryFile::Load(Keys& keys) const {
  std::vector<uint8_t> bytes;
  // A missing file counts as an empty registry, and the load succeeds.
  if (!std::filesystem::exists(m_path)) {
    keys.clear();
    return true;
  }
  if (!ReadFile(m_path, bytes, 16 << 20)) return false;
  return Parse(std::string(bytes.begin(), bytes.end()), keys);
}

template <typename F>
bool TXRegistryFile::Modify(F change) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ec);
  // The lock covers the whole load, change and write, so two writers holding it cannot lose each
  // other's changes. A load failure or a false change returns before anything is written.
  FileLock lock(m_path);
  Keys keys;
  if (!Load(keys)) return false;
  if (!change(keys)) return false;
  std::string text = Format(keys);
  return WriteFileAtomic(m_path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool TXRegistryFile::KeyExists(const std::string& key, uint32_t root) const {
  auto full = fullKey(key, root);
  Keys keys;
  if (!full || !Load(keys)) return false;
  // True when the key or any key below it exists.
  return std::any_of(keys.begin(), keys.end(), [&](const Key& k) { return underKey(k.path, *full); });
}

bool TXRegistryFile::CreateKey(const std::string& key, uint32_t root) {
  auto full = fullKey(key, root);
  if (!full) return Fail(ecSystem, 0, "registry root not supported");
  return Modify([&](Keys& keys) {
    // An existing key is left as it is, but the file is still rewritten.
    if (std::none_of(keys.begin(), keys.end(), [&](const Key& k) { return SameText(k.path, *full); }))
      keys.push_back({*full, {}});
    return true;
  });
}

bool TXRegistryFile::DeleteKey(const std::string& key, uint32_t root) {
  auto full = fullKey(key, root);
  if (!full) return Fail(ecSystem, 0, "registry root not supported");
  return Modify([&](Keys& keys) {
    // Removes the key together with every key below it.
    std::erase_if(keys, [&](const Key& k) { return underKey(k.path, *full); });
    return true;
  });
}

std::optional<TXRegValue> TXRegistryFile::Read(const std::string& key, const std::string& name, uint32_t root) const {
  auto full = fullKey(key, root);
  Keys keys;
  if (!full || !Load(keys)) return std::nullopt;
  // Every header with this path is searched in file order, and the first value with the name is
  // returned.
  for (const Key& k : keys) {
    if (!SameText(k.path, *full)) continue;
    for (const Value& v : k.values)
      if (SameText(v.name, name)) return v.value;
  }
  return std::nullopt;
}

std::optional<std::vector<std::pair<std::string, TXRegValue>>> TXRegistryFile::ReadValues(const std::string& key,
                                                                                          uint32_t root) const {
  auto full = fullKey(key, root);
  Keys keys;
  if (!full || !Load(keys)) return std::nullopt;
  // Only the first header with this path is read. An existing key without values gives an empty
  // list, while a missing key gives nullopt.
  for (const Key& k : keys) {
    if (!SameText(k.path, *full)) continue;
    std::vector<std::pair<std::string, TXRegValue>> values;
    for (const Value& v : k.values) values.emplace_back(v.name, v.value);
    return values;
  }
  return std::nullopt;
}

std::vector<std::string> TXRegistryFile::SubKeys(const std::string& key, uint32_t root) const {
  auto full = fullKey(key, root);
  Keys keys;
  std::vector<std::string> below;
  if (!full || !Load(keys)) return below;
  // Paths are stored with the root's name in front: strip it again.
  for (const Key& k : keys)
    if (!SameText(k.path, *full) && underKey(k.path, *full) && k.path.size() > kRootName.size() + 1)
      below.push_back(k.path.substr(kRootName.size() + 1));
  return below;
}

bool TXRegistryFile::Write(const std::string& key, const std::string& name, const TXRegValue& value, uint32_t root) {
  auto full = fullKey(key, root);
  if (!full) return Fail(ecSystem, 0, "registry root not supported");
  return Modify([&](Keys& keys) {
    // Writes into the first header with this path and adds one at the end when none exists. An
    // existing value of the same name is replaced where it stands.
    auto k = std::find_if(keys.begin(), keys.end(), [&](const Key& x) { return SameText(x.path, *full); });
    if (k == keys.end()) {
      keys.push_back({*full, {}});
      k = keys.end() - 1;
    }
    for (Value& v : k->values) {
      if (SameText(v.name, name)) {
        v.value = value;
        return true;
      }
    }
    k->values.push_back({name, value});
    return true;
  });
}

bool TXRegistryFile::DeleteValue(const std::string& key, const std::string& name, uint32_t root) {
  auto full = fullKey(key, root);
  if (!full) return Fail(ecSystem, 0, "registry root not supported");
  return Modify([&](Keys& keys) {
    // Every header with this path loses the value. A missing key or value still counts as success.
    for (Key& k : keys)
      if (SameText(k.path, *full)) std::erase_if(k.values, [&](const Value& v) { return SameText(v.name, name); });
    return true;
  });
}

int64_t TXRegistryFile::ReadInteger(const std::string& key, const std::string& name, int64_t fallback) const {
  // Reads from the default root.
  auto v = Read(key, name);
  if (!v) return fallback;
  switch (v->type) {
    case TXRegValue::Type::DWord:
    case TXRegValue::Type::QWord: return v->number;
    // Doubles are truncated toward zero.
    case TXRegValue::Type::Double: return static_cast<int64_t>(v->real);
    case TXRegValue::Type::String: {
      int64_t n = 0;
      std::string t = Trim(v->text);
      // A string must hold a whole decimal integer after Trim; otherwise the fallback is returned.
      auto r = std::from_chars(t.data(), t.data() + t.size(), n);
      return r.ec == std::errc() && r.ptr == t.data() + t.size() ? n : fallback;
    }
  }
  return fallback;
}

std::string TXRegistryFile::ReadString(const std::string& key, const std::string& name, const std::string& fallback) const {
  auto v = Read(key, name);
  if (!v) return fallback;
  if (v->type == TXRegValue::Type::String) return v->text;
  // Doubles come back in the file's text form without the seven-character double: prefix. Example:
  // 0.5 becomes "0.5".
  if (v->type == TXRegValue::Type::Double) return formatValue(*v).substr(7);
  // Integers come back in decimal, not in the file's hex form.
  return std::to_string(v->number);
}

double TXRegistryFile::ReadDouble(const std::string& key, const std::string& name, double fallback) const {
  auto v = Read(key, name);
  if (!v) return fallback;
  if (v->type == TXRegValue::Type::Double) return v->real;
  if (v->type == TXRegValue::Type::String) {
    char* end = nullptr;
    double d = std::strtod(v->text.c_str(), &end);
    // The whole string must be a number, and unlike ReadInteger it is not trimmed first.
    return end && *end == 0 && !v->text.empty() ? d : fallback;
  }
  // DWord and QWord values are converted from their stored integer.
  return static_cast<double>(v->number);
}

}  // namespace kelo
