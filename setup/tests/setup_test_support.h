#pragma once

// Shared pieces of the setup tests: a temporary home folder, a scripted
// console, and snapshots of a folder tree and of the registry file, so that a
// test can say "exactly as before".

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/registry_file.h"
#include "setup/local_machine.h"

namespace kelo::test {

// A fresh folder that stands in for the user's home: HOME, XDG_DATA_HOME,
// XDG_CONFIG_HOME, XDG_STATE_HOME and the desktop point into it while it lives.
class TXTempHome {
 public:
  explicit TXTempHome(const std::string& tag);
  ~TXTempHome();
  TXTempHome(const TXTempHome&) = delete;
  TXTempHome& operator=(const TXTempHome&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  std::string Folder(const std::string& relative) const { return (m_path / relative).string() + "/"; }
  // The environment to hand to a program run for this home ("HOME=..." ...).
  std::string EnvPrefix() const;
  TXSetupFolders Folders() const { return TXSetupFolders::ForThisUser(); }

 private:
  std::filesystem::path m_path;
  std::map<std::string, std::optional<std::string>> m_saved;
};

class TXScriptedConsole : public TXSetupConsole {
 public:
  std::deque<std::string> answers;  // replies in order; an empty deque answers with the defaults
  std::vector<std::string> questions, said, warnings;

  bool Ask(const std::string& question, bool defaultAnswer) override;
  std::string AskText(const std::string& question, const std::string& defaultAnswer) override;
  void Say(const std::string& text) override { said.push_back(text); }
  void Warn(const std::string& text) override { warnings.push_back(text); }
};

// Every file (with its bytes) and folder below `root`; the registry file with
// its folder is left out (SnapshotRegistry compares what it holds).
std::map<std::string, std::string> SnapshotTree(const std::filesystem::path& root);
// Every key of the registry with its values as text.
std::map<std::string, std::string> SnapshotRegistry(const TXRegistryFile& registry);

std::string ReadText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, const std::string& text);

// Runs a shell command; its exit code, with standard output in `out`.
int RunCommand(const std::string& command, std::string* out = nullptr);

}  // namespace kelo::test
