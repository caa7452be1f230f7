// The setup machine in a hostile or interrupted place: links inside the
// installation folder that lead out, a run killed half way, and a roll-back
// that must leave no trace of the registry file it created.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/errors.h"
#include "package/package_classes.h"
#include "setup/local_machine.h"
#include "setup/setup_paths.h"
#include "setup/tests/setup_test_support.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::WriteText;

// A temporary home, a scripted console and the folders derived from it; outside is a folder within
// that home but beyond the install folder.
struct SetupSafety : ::testing::Test {
  test::TXTempHome home{"safety"};
  test::TXScriptedConsole console;
  TXSetupFolders folders = home.Folders();
  fs::path outside = home.Path() / "elsewhere";
  std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
};

TEST_F(SetupSafety, LinksInsideTheTargetThatLeadOutAreNeverFollowed) {
  WriteText(outside / "Summer.wfp", "the user's own file");
  fs::create_directories(folders.install);
  // Pictures inside the install folder is a link to the outside folder, while alias links to a
  // real folder inside the install folder.
  fs::create_symlink(outside, fs::path(folders.install) / "Pictures");
  fs::create_directories(fs::path(folders.install) / "real");
  fs::create_symlink(fs::path(folders.install) / "real", fs::path(folders.install) / "alias");

  TXLocalMachine machine(folders, console, true);
  // Every write, folder creation or rename through the outward link is refused, with an error
  // naming a link inside the install folder.
  EXPECT_FALSE(machine.WriteFile(folders.install + "Pictures/Summer.wfp", Bytes("package"), {}));
  EXPECT_NE(errors::LastText().find("a link inside " + folders.install), std::string::npos) << errors::LastText();
  EXPECT_FALSE(machine.CreateFolder(folders.install + "Pictures/New"));
  EXPECT_FALSE(machine.RenameFile(folders.install + "Pictures/Summer.wfp", folders.install + "x.wfp"));
  // A link that stays inside is harmless.
  EXPECT_TRUE(machine.WriteFile(folders.install + "alias/a.txt", Bytes("a"), {}));
  machine.Commit();

  // Uninstalling after the link was swapped in.
  TXLocalMachine uninstall(folders, console, true);
  // The uninstalling machine runs with journaling turned off.
  uninstall.SetJournaling(false);
  // Deleting, removing and listing through the link are refused, so the outside file keeps its
  // text and stays the only entry there.
  EXPECT_FALSE(uninstall.DeleteFile(folders.install + "Pictures/Summer.wfp"));
  EXPECT_FALSE(uninstall.RemoveFolder(folders.install + "Pictures/"));
  EXPECT_FALSE(uninstall.ListFiles(folders.install + "Pictures/", true).has_value());
  EXPECT_EQ(ReadText(outside / "Summer.wfp"), "the user's own file");
  EXPECT_EQ(fs::directory_iterator(outside)->path().filename(), "Summer.wfp");
}

TEST_F(SetupSafety, ARollBackRemovesTheRegistryFileItCreatedWithItsLockAndFolder) {
  // The registry file and its folder do not exist before the run, so the run has to create both.
  const std::string registry = TXRegistryFile().Path();
  ASSERT_FALSE(fs::exists(fs::path(registry).parent_path()));
  const auto tree = test::SnapshotTree(home.Path());
  {
    TXLocalMachine machine(folders, console, true);
    ASSERT_TRUE(machine.RegWriteValue(kHKeyCurrentUser, "Software\\Norvane\\Kelo", "LgID", TXRegValue::DWord(9)));
    ASSERT_TRUE(machine.WriteFile(folders.install + "kelo.exe", Bytes("program"), {})) << errors::LastText();
    ASSERT_TRUE(fs::exists(registry));
    EXPECT_TRUE(machine.Rollback());
  }
  // After Rollback the registry file, its .lock file and its folder are all gone, and the tree
  // matches the snapshot.
  EXPECT_FALSE(fs::exists(registry));
  EXPECT_FALSE(fs::exists(registry + ".lock"));
  EXPECT_FALSE(fs::exists(fs::path(registry).parent_path()));
  EXPECT_EQ(test::SnapshotTree(home.Path()), tree);
  EXPECT_TRUE(console.warnings.empty());
}

// A run killed half way (no destructor, no roll-back) is undone from its
// journal by the next run, whatever it had changed.
TEST_F(SetupSafety, TheNextRunFinishesTheRollBackOfARunThatWasKilled) {
  RegisterPackageClasses(ClassRegistry());
  WriteText(fs::path(folders.install) / "kelo.exe", "old program");
  WriteText(fs::path(folders.install) / "notes.txt", "my notes");
  WriteText(fs::path(folders.install) / "a.txt", "a");
  const std::string registry = TXRegistryFile().Path();
  const auto tree = test::SnapshotTree(home.Path());
  // The journal lives outside the folders the run changes.
  const test_support::TXTempFolder journalFolder("kelo_setup_journal");
  const std::string journal = journalFolder / "journal";

  // The killed run is tried twice: once with no registry file before it and once with one holding
  // a value.
  for (bool registryBefore : {false, true}) {
    SCOPED_TRACE(registryBefore ? "with a registry file" : "without a registry file");
    if (registryBefore) TXRegistryFile().Write("Software\\Norvane\\Kelo", "LgID", TXRegValue::DWord(7));
    const auto keys = test::SnapshotRegistry(TXRegistryFile());
    // The child makes the changes and leaves through _exit, so no destructor or Rollback runs and
    // only the journal records what changed.
    const pid_t child = ::fork();
    if (child == 0) {
      TXLocalMachine machine(folders, console, true);
      machine.SetJournalFile(journal);
      bool ok = machine.WriteFile(folders.install + "Pictures/Summer.wfp", Bytes("package"), {}) &&
                machine.WriteFile(folders.install + "kelo.exe", Bytes("new program"), {}) &&
                machine.DeleteFile(folders.install + "notes.txt") &&
                machine.RenameFile(folders.install + "a.txt", folders.install + "b.txt") &&
                machine.RegWriteValue(kHKeyCurrentUser, "Software\\Norvane\\Kelo", "LgID", TXRegValue::DWord(9)) &&
                machine.RegWriteValue(kHKeyCurrentUser, "Software\\Norvane\\New", "V", TXRegValue::DWord(1));
      ::_exit(ok ? 9 : 1);  // killed: nothing is undone
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit code 9 means every step in the child succeeded; 1 means one failed.
    ASSERT_EQ(WEXITSTATUS(status), 9);
    ASSERT_TRUE(fs::exists(journal));
    ASSERT_NE(test::SnapshotTree(home.Path()), tree);

    // FinishInterruptedRun replays the journal: the tree and the registry return to their
    // snapshots, the registry file and its folder remain only where they existed before, and the
    // journal is deleted.
    EXPECT_TRUE(TXLocalMachine::FinishInterruptedRun(journal, console));
    EXPECT_EQ(test::SnapshotTree(home.Path()), tree);
    EXPECT_EQ(test::SnapshotRegistry(TXRegistryFile()), keys);
    EXPECT_EQ(fs::exists(registry), registryBefore);
    EXPECT_EQ(fs::exists(fs::path(registry).parent_path()), registryBefore);
    EXPECT_FALSE(fs::exists(journal));
    ASSERT_FALSE(console.warnings.empty());
    EXPECT_NE(console.warnings.back().find("interrupted; what it changed has been undone"), std::string::npos);
    // Nothing left to do the next time.
    console.warnings.clear();
    // With the journal gone a second call still succeeds and warns of nothing.
    EXPECT_TRUE(TXLocalMachine::FinishInterruptedRun(journal, console));
    EXPECT_TRUE(console.warnings.empty());
  }
}

TEST(TypedFolders, ATildeMeansTheHomeFolder) {
  test::TXTempHome home("typed");
  const std::string h = home.Path().string();
  // A lone ~ or a leading ~/ expands to the home folder, and every result ends with a slash.
  EXPECT_EQ(TypedFolderPath("~"), h + "/");
  EXPECT_EQ(TypedFolderPath("~/Calendars/Kelo"), h + "/Calendars/Kelo/");
  EXPECT_EQ(TypedFolderPath("/opt/~/x"), "/opt/~/x/");
  // A ~ elsewhere, or one followed by a name, is kept: ~other/x comes back ending in the 9
  // characters ~other/x/.
  EXPECT_EQ(TypedFolderPath("~other/x").rfind("~other/x/"), TypedFolderPath("~other/x").size() - 9);
}

}  // namespace
}  // namespace kelo
