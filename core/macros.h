#pragma once

// Text and path macros: placeholders in angle brackets ("<data>kelopub.ini",
// "<appdata>") turned into their final form by one expander.
//
// Expand(text) runs every registered expander in registration order, then, when
// the text still contains "<", the five built-in text macros in this order:
// "<now>", "<low>", "<up>", "<short>", "<reg>". All replacements are
// case-sensitive and replace every occurrence.

#include <string>
#include <string_view>
#include <vector>

namespace kelo {

using ExpanderFn = std::string (*)(void* instance, const std::string& text);

std::string Expand(const std::string& text);
void RegisterExpander(ExpanderFn fn, void* instance);
// Removes the first registered pair equal to (fn, instance).
void UnregisterExpander(ExpanderFn fn, void* instance);

// The built-in step alone (what Expand does after the registered expanders).
std::string ExpandTextMacros(const std::string& text);

// Replaces every occurrence of `from` (not empty) by `to`.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

// Folder placeholders of this machine, computed once by Initialize. Every folder
// value ends with "/"; "<com>" and "<user>" have none.
//   <win> /   <sys> /usr/bin/   <tmp> $TMPDIR or /tmp/   <pf> /opt/   <wpf> (empty)
//   <home> $HOME/   <desk> <mydoc> <mymusic> <mypictures> the XDG user folders
//   <appdata> $XDG_DATA_HOME or ~/.local/share/   <com> host name   <user> login name
class TXAPSystem {
 public:
  TXAPSystem() = default;
  ~TXAPSystem();
  TXAPSystem(const TXAPSystem&) = delete;
  TXAPSystem& operator=(const TXAPSystem&) = delete;

  // Computes the folder values from the environment and registers the expander.
  void Initialize();
  std::string Apply(const std::string& text) const;
  // The value of a placeholder such as "<appdata>"; empty when unknown.
  std::string Value(std::string_view placeholder) const;

 private:
  struct Entry {
    std::string_view placeholder;
    std::string value;
  };
  std::vector<Entry> m_values;
  bool m_registered = false;
};

// Program placeholders: "<exe>" the program's folder with "/", "<exen>" the
// program's full path, "<data>" the data folder (empty until set).
class TXAPApp {
 public:
  TXAPApp() = default;
  ~TXAPApp();
  TXAPApp(const TXAPApp&) = delete;
  TXAPApp& operator=(const TXAPApp&) = delete;

  // Reads the running program's path and registers the expander.
  void Initialize();
  std::string Apply(const std::string& text) const;
  void SetExePath(const std::string& path);
  void SetDataFolder(const std::string& folder) { m_data = folder; }
  const std::string& DataFolder() const { return m_data; }
  const std::string& ExeFolder() const { return m_exe; }
  const std::string& ExePath() const { return m_exen; }

 private:
  std::string m_exe;
  std::string m_exen;
  std::string m_data;
  bool m_registered = false;
};

}  // namespace kelo
