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
#include "testing/scratch_home.h"
#include "setup/local_machine.h"

namespace kelo::test {

// The shared scratch home (HOME, the XDG folders and the desktop in it while it
// lives) with the setup program's folders for it.
class TXTempHome : public test_support::TXScratchHome {
 public:
  explicit TXTempHome(const std::string& tag) : TXScratchHome("kelo_setup_" + tag) {}
  TXSetupFolders Folders() const { return TXSetupFolders::ForThisUser(); }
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
