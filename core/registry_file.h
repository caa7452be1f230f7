#pragma once

// The settings registry of this machine: what stands in for the Windows registry
// below HKEY_CURRENT_USER. One text file, by default
// $XDG_CONFIG_HOME/norvane/registry.reg (~/.config/norvane/registry.reg), in the
// familiar ".reg" shape:
//
//   [HKEY_CURRENT_USER\Software\Norvane\Kelo]
//   "LgID"=dword:00000009
//   "DataFolder"="/home/ann/.local/share/Norvane/Desktop/"
//   "CheckUpdates630"=double:46368.5
//
// Key paths and value names compare without regard to case. Every operation
// reads the file, changes it and replaces it atomically under an advisory lock,
// so the program and the setup program may use it at the same time. A missing
// file is an empty registry; a damaged line is skipped (and dropped on the next
// write).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelo {

inline constexpr uint32_t kHKeyCurrentUser = 0x80000001;

struct TXRegValue {
  enum class Type { String, DWord, QWord, Double };
  Type type = Type::String;
  std::string text;  // String
  int64_t number = 0;  // DWord, QWord
  double real = 0;     // Double (also dates and times)

  static TXRegValue String(std::string s) { return {Type::String, std::move(s), 0, 0}; }
  static TXRegValue DWord(uint32_t v) { return {Type::DWord, {}, v, 0}; }
  static TXRegValue QWord(int64_t v) { return {Type::QWord, {}, v, 0}; }
  static TXRegValue Double(double v) { return {Type::Double, {}, 0, v}; }
  bool operator==(const TXRegValue&) const = default;
};

class TXRegistryFile {
 public:
  // The file of this user; empty path: the default location.
  explicit TXRegistryFile(std::string path = {});

  const std::string& Path() const { return m_path; }

  // Keys are written as "Software\Norvane\Kelo" below a root (only
  // HKEY_CURRENT_USER, 0x80000001, is kept; other roots fail).
  bool KeyExists(const std::string& key, uint32_t root = kHKeyCurrentUser) const;
  bool CreateKey(const std::string& key, uint32_t root = kHKeyCurrentUser);
  // Deletes the key with its values and sub-keys; true when nothing is left.
  bool DeleteKey(const std::string& key, uint32_t root = kHKeyCurrentUser);

  std::optional<TXRegValue> Read(const std::string& key, const std::string& name,
                                 uint32_t root = kHKeyCurrentUser) const;
  bool Write(const std::string& key, const std::string& name, const TXRegValue& value,
             uint32_t root = kHKeyCurrentUser);
  bool DeleteValue(const std::string& key, const std::string& name, uint32_t root = kHKeyCurrentUser);

  // The values of the key itself in file order; nothing when the key has no
  // entry of its own.
  std::optional<std::vector<std::pair<std::string, TXRegValue>>> ReadValues(
      const std::string& key, uint32_t root = kHKeyCurrentUser) const;
  // The keys below `key`, at every depth, in file order, as paths like `key`
  // ("Software\Norvane\Kelo\Notes").
  std::vector<std::string> SubKeys(const std::string& key, uint32_t root = kHKeyCurrentUser) const;

  // Convenience readers: the value converted, or the fallback when missing.
  int64_t ReadInteger(const std::string& key, const std::string& name, int64_t fallback = 0) const;
  std::string ReadString(const std::string& key, const std::string& name, const std::string& fallback = {}) const;
  double ReadDouble(const std::string& key, const std::string& name, double fallback = 0) const;

  static std::string DefaultPath();

 private:
  struct Value {
    std::string name;
    TXRegValue value;
  };
  struct Key {
    std::string path;  // "HKEY_CURRENT_USER\Software\..."
    std::vector<Value> values;
  };
  using Keys = std::vector<Key>;

  static bool Parse(const std::string& text, Keys& keys);
  static std::string Format(const Keys& keys);
  bool Load(Keys& keys) const;
  template <typename F>
  bool Modify(F change);

  std::string m_path;
};

}  // namespace kelo
