/*
 * Drives TXLocalMachine, the layer through which a setup run changes files, the registry,
 * shortcuts, settings files and profiles, and starts programs. Each fixture test builds a
 * temporary home, a scripted console and the folders derived from that home, then compares
 * snapshots of the tree and the registry taken before and after the run. Changes stay only after
 * Commit; Rollback, called before the machine is destroyed, must restore every snapshot and leave
 * no warning. Undo items for a later uninstall are drawn from what the run itself created. Failing
 * calls are checked through the text they leave in errors.
 */
#include "setup/local_machine.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/clock.h"
#include "core/errors.h"
#include "package/install_script.h"
#include "package/package_classes.h"
#include "setup/local_programs.h"
#include "setup/settings_edit.h"
#include "setup/tests/setup_test_support.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::WriteText;

// Members are initialised in declaration order, so home must stay declared before folders, whose
// initialiser calls home.Folders().
struct LocalMachineTest : ::testing::Test {
  test::TXTempHome home{"machine"};
  test::TXScriptedConsole console;
  TXSetupFolders folders = home.Folders();
  // The install folder lies under appdata in these tests, so a Data path and folders.install plus
  // a name reach the same file.
  fs::path Data(const std::string& rel) const { return fs::path(folders.appdata) / rel; }
};

// Every kind of change a run makes, undone by Rollback: the tree and the
// registry are exactly as before, and nothing kept aside is left over.
TEST_F(LocalMachineTest, RollbackRestoresEverythingTheRunChanged) {
  // Existing files give the run something to overwrite, delete and rename, and the desktop
  // launcher is what DeleteShortcut later removes.
  WriteText(Data("Norvane/Kelo/kelo.exe"), "old program");
  WriteText(Data("Norvane/Kelo/notes.txt"), "my notes");
  WriteText(Data("Norvane/Kelo/a.txt"), "a");
  WriteText(home.Path() / "Desktop/Kelo Wallpaper.desktop", "old launcher");
  // Registry entries are seeded for the run to change: a value to overwrite, a key with a subkey
  // to delete, and a value in the Run key to delete.
  TXRegistryFile registry;
  registry.Write("Software\\Norvane\\Kelo", "LgID", TXRegValue::DWord(7));
  registry.Write("Software\\Norvane\\Old\\Sub", "X", TXRegValue::String("x"));
  registry.Write("Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Norvane Wallpaper Calendar",
                 TXRegValue::String("kelo.exe"));
  // Both snapshots are taken before the machine exists, so Rollback must return to exactly this
  // state.
  const auto tree = test::SnapshotTree(home.Path());
  const auto keys = test::SnapshotRegistry(registry);

  {
    TXLocalMachine machine(folders, console, true);
    std::string path;
    // Pictures does not exist yet, so the WriteFile below also has to create the folder, and
    // Rollback has to remove it again.
    ASSERT_TRUE(machine.MapPath("<install>Pictures\\Summer.wfp", path));
    ASSERT_TRUE(machine.WriteFile(path, std::vector<uint8_t>{1, 2, 3}, {}));  // new folder and file
    ASSERT_TRUE(machine.WriteFile(folders.install + "kelo.exe", std::vector<uint8_t>{'n', 'e', 'w'}, {}));
    ASSERT_TRUE(machine.DeleteFile(folders.install + "notes.txt"));
    ASSERT_TRUE(machine.RenameFile(folders.install + "a.txt", folders.install + "b.txt"));
    ASSERT_TRUE(machine.RegWriteValue(kHKeyCurrentUser, "Software\\Norvane\\Kelo", "LgID", TXRegValue::DWord(9)));
    ASSERT_TRUE(machine.RegWriteValue(kHKeyCurrentUser, "Software\\Norvane\\New", "V", TXRegValue::DWord(1)));
    ASSERT_TRUE(machine.RegDeleteKey(kHKeyCurrentUser, "Software\\Norvane\\Old"));
    ASSERT_TRUE(machine.RegDeleteValue(kHKeyCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                       "Norvane Wallpaper Calendar"));
    // The group and the .lnk shortcut turn into a folder and a .desktop file under the programs
    // folder, which the snapshot has to see disappear.
    ASSERT_TRUE(machine.CreateGroup(kFolderPrograms, "Norvane"));
    TXShortcut link{kFolderPrograms, "Norvane\\Kelo Calendar.lnk", folders.install + "kelo.exe", "", "", "", 0, false};
    ASSERT_TRUE(machine.CreateShortcut(link));
    ASSERT_TRUE(machine.DeleteShortcut(kFolderDesktop, "Kelo Wallpaper.lnk"));
    ASSERT_TRUE(machine.WriteProfile(optPrivateProfileString, folders.install + "x.ini", "S", "k", "v"));
    // Checks that the run really changed the tree, so the equal snapshot after Rollback proves a
    // restore rather than a run that did nothing.
    EXPECT_NE(test::SnapshotTree(home.Path()), tree);

    // Rollback runs inside the scope, and the checks follow the machine's destructor, so the
    // destructor must not disturb the restored state either.
    EXPECT_TRUE(machine.Rollback());
  }
  EXPECT_EQ(test::SnapshotTree(home.Path()), tree);
  EXPECT_EQ(test::SnapshotRegistry(registry), keys);
  EXPECT_TRUE(console.warnings.empty());
}

// Committed, the run's changes stay, the kept files go, and the undo items
// name what the run created (with prefixes), never what was there before.
TEST_F(LocalMachineTest, CommitKeepsTheChangesAndListsWhatWasCreated) {
  // The undo items listed below are package classes, so the class registry is filled before any of
  // them is made.
  RegisterPackageClasses(ClassRegistry());
  // kelo.exe exists before the run, so overwriting it adds no delete item; only the new p.wfp is
  // listed as a file.
  WriteText(Data("Norvane/Kelo/kelo.exe"), "old program");
  TXLocalMachine machine(folders, console, true);
  ASSERT_TRUE(machine.WriteFile(folders.install + "Pictures/p.wfp", std::vector<uint8_t>{1}, {}));
  ASSERT_TRUE(machine.WriteFile(folders.install + "kelo.exe", std::vector<uint8_t>{2}, {}));
  // Neither the key nor the value existed, so this one write yields both a key item and a value
  // item.
  ASSERT_TRUE(machine.RegWriteValue(kHKeyCurrentUser, "Software\\Norvane\\Kelo", "LgID", TXRegValue::DWord(9)));
  // Creating the group also creates applications/ and applications/Norvane/ under appdata, each
  // listed as its own folder item with the <appdata> prefix.
  ASSERT_TRUE(machine.CreateGroup(kFolderPrograms, "Norvane"));
  ASSERT_TRUE(
      machine.CreateShortcut({kFolderDesktop, "Kelo Calendar.lnk", folders.install + "kelo.exe", "", "", "", 0, true}));

  std::vector<std::string> created;
  // The class name and display text are joined, so the expected list fixes both the kind of each
  // item and the prefixed path it will remove.
  for (const auto& item : machine.CreatedUndoItems()) created.push_back(item->ClassName() + " " + item->DisplayText());
  EXPECT_EQ(created, (std::vector<std::string>{
                         "TXUIDelFolderItem <install>Pictures/",
                         "TXUIDelFileItem <install>Pictures/p.wfp",
                         "TXUIDelRegKeyItem Software\\Norvane\\Kelo",
                         "TXUIDelRegValItem Software\\Norvane\\Kelo\\LgID",
                         "TXUIDelFolderItem <appdata>applications/",
                         "TXUIDelFolderItem <appdata>applications/Norvane/",
                         "TXUIDelGroupItem Norvane",
                         "TXUIDelIconItem Kelo Calendar.lnk",
                     }));
  // The script's counterparts: a folder made by the run is removed on
  // uninstalling, one that was there before is not.
  ASSERT_TRUE(machine.CreateFolder(folders.install));
  // The install folder held kelo.exe before the run, so the script's delete item for it is
  // dropped; Pictures was made by the run, so its item is kept.
  machine.RecordUndo(TXInstall::NewDelFolderItem(eoIgnore, {}, "<install>"));
  machine.RecordUndo(TXInstall::NewDelFolderItem(eoIgnore, {}, "<install>Pictures\\"));
  std::vector<std::string> log;
  // The log is the created items plus the one kept script item: 8 + 1 = 9 entries.
  for (const auto& item : machine.TakeRunUndo()) log.push_back(item->ClassName() + " " + item->DisplayText());
  EXPECT_EQ(std::count(log.begin(), log.end(), "TXUIDelFolderItem <install>"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "TXUIDelFolderItem <install>Pictures\\"), 1);
  EXPECT_EQ(log.size(), created.size() + 1);

  // Commit keeps the new content, a single byte 2, and removes every backup kept aside, whose
  // paths contain setup-backup.
  machine.Commit();
  EXPECT_EQ(ReadText(folders.install + "kelo.exe"), std::string(1, '\2'));
  for (const auto& entry : fs::recursive_directory_iterator(home.Path()))
    EXPECT_EQ(entry.path().string().find("setup-backup"), std::string::npos) << entry.path();
  EXPECT_TRUE(fs::exists(folders.desktop + "Kelo Calendar.desktop"));
}

TEST_F(LocalMachineTest, WrittenFilesCarryModeTimeAndVersion) {
  TXLocalMachine machine(folders, console, true);
  // Time stamps are counted in days, so the tolerance of 1/86400 further down is one second.
  const double stamp = EncodeDateTime(2014, 6, 1, 12, 30, 0);
  // These bytes begin with the ELF header, unlike the one-byte ini file; only this file is
  // expected to come out executable by its owner.
  std::vector<uint8_t> program = {0x7f, 'E', 'L', 'F', 2, 1, 1};
  // The second argument carries the version text and the time stamp to give the written file.
  ASSERT_TRUE(machine.WriteFile(folders.install + "kelo.exe", program, {"6.1.0.640", stamp}));
  ASSERT_TRUE(machine.WriteFile(folders.install + "kelo.ini", std::vector<uint8_t>{'x'}, {}));
  machine.Commit();

  struct stat st {};
  ASSERT_EQ(::stat((folders.install + "kelo.exe").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  ASSERT_EQ(::stat((folders.install + "kelo.ini").c_str(), &st), 0);
  EXPECT_FALSE(st.st_mode & S_IXUSR);

  auto info = machine.FileInfo(folders.install + "kelo.exe");
  ASSERT_TRUE(info);
  EXPECT_NEAR(info->timeStamp, stamp, 1.0 / 86400);
  // The version lives in an extended attribute; a file system without them
  // leaves optfIfNewer to the time stamps.
  if (!info->version.empty()) {
    EXPECT_EQ(info->version, "6.1.0.640");
  }
  // FileInfo has no value for a folder or for a missing path.
  EXPECT_FALSE(machine.FileInfo(folders.install));
  EXPECT_FALSE(machine.FileInfo(folders.install + "missing"));
}

TEST_F(LocalMachineTest, FailuresNameTheirCause) {
  TXLocalMachine machine(folders, console, true);
  // A file where a folder should be: no rights make that writable.
  WriteText(Data("Norvane/Kelo"), "a file");
  EXPECT_FALSE(machine.CreateFolder(folders.install + "Pictures/"));
  EXPECT_NE(errors::LastText().find("Not a directory"), std::string::npos) << errors::LastText();
  EXPECT_FALSE(machine.WriteFile(folders.install + "kelo.exe", std::vector<uint8_t>{1}, {}));
  // Removing that file lets the remaining checks start from an empty place.
  fs::remove(Data("Norvane/Kelo"));

  WriteText(folders.install + "Pictures/keep.txt", "x");
  // A folder that still holds files is refused, while a missing folder or file counts as already
  // removed and succeeds.
  EXPECT_FALSE(machine.RemoveFolder(folders.install + "Pictures/"));
  EXPECT_NE(errors::LastText().find("still holds files"), std::string::npos);
  EXPECT_TRUE(machine.RemoveFolder(folders.install + "missing/"));
  EXPECT_TRUE(machine.DeleteFile(folders.install + "missing.txt"));
  // These two requests are expected to fail.
  EXPECT_FALSE(machine.SystemParameters(20, 0, optsNone));
  EXPECT_FALSE(machine.SendWindowMessage({"", "Kelo", "WM_OTHER", 0, 0, 0, 0, optmPost, false}));
}

TEST_F(LocalMachineTest, SettingsValuesAndProfiles) {
  TXLocalMachine machine(folders, console, true);
  const std::string ini = folders.appdata + "Norvane/Desktop/kelo.ini";
  // A new settings file, then nested values, then a removal.
  ASSERT_TRUE(machine.WriteSettingsValue(ini, "", "", "LgID", "9"));
  ASSERT_TRUE(machine.WriteSettingsValue(ini, "", "", "Project.AutoCompress", "True"));
  // Reading lgid finds the value written as LgID, so names are matched without regard to case.
  EXPECT_EQ(machine.ReadSettingsValue(ini, "", "", "lgid"), "9");
  EXPECT_EQ(machine.ReadSettingsValue(ini, "", "", "Project.AutoCompress"), "True");
  ASSERT_TRUE(machine.DeleteSettingsValue(ini, "", "", "LgID"));
  EXPECT_FALSE(machine.ReadSettingsValue(ini, "", "", "LgID"));
  // The file starts with an XML declaration ended by CR LF.
  EXPECT_EQ(ReadText(ini).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);

  // A wrapped object names its class; another class is refused.
  const std::string dcl = folders.install + "c.dcl";
  // The root object carries its class name in ObjClassName and its values in the nested Obj
  // object.
  WriteText(dcl,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<objects><o name=\"\"><p name=\"ObjClassName\">"
            "TXCalendarColors</p><o name=\"Obj\"><p name=\"BgColor\">3355443</p></o></o></objects>\r\n");
  EXPECT_EQ(machine.ReadSettingsValue(dcl, "", "TXCalendarColors", "BgColor"), "3355443");
  EXPECT_TRUE(machine.WriteSettingsValue(dcl, "", "TXCalendarColors", "GridColor", "0"));
  // The named class must match the one stored in the file, otherwise the write is refused.
  EXPECT_FALSE(machine.WriteSettingsValue(dcl, "", "TXOther", "GridColor", "0"));
  const std::string edited = ReadText(dcl);
  EXPECT_EQ(std::count(edited.begin(), edited.end(), '\n'), 2) << edited;  // the declaration, then one line

  // An empty file name sends the profile write to the machine's own system profile, written with
  // CR LF line ends.
  ASSERT_TRUE(machine.WriteProfile(optProfileString, "", "Desktop", "Wallpaper", "a.jpg"));
  EXPECT_EQ(ReadText(machine.SystemProfilePath()), "[Desktop]\r\nWallpaper=a.jpg\r\n");
  machine.Commit();
}

// EditProfileText is checked on one text holding a comment line, sections A and B and a blank
// separator line.
TEST(ProfileText, EditsOneKeyOrOneSection) {
  const std::string text = "; c\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n";
  // Section and key match without regard to case, and the replaced line takes the spelling given
  // to the call.
  EXPECT_EQ(EditProfileText(text, optPrivateProfileString, "a", "X", "5"), "; c\r\n[A]\r\nX=5\r\n\r\n[B]\r\ny=2\r\n");
  // A key missing from its section is appended after the section's last entry, ahead of the blank
  // line.
  EXPECT_EQ(EditProfileText(text, optPrivateProfileString, "A", "z", "3"),
            "; c\r\n[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n");
  // Section mode replaces the whole body of B with the given lines.
  EXPECT_EQ(EditProfileText(text, optPrivateProfileSection, "B", "", "p=1\r\nq=2"),
            "; c\r\n[A]\r\nx=1\r\n\r\n[B]\r\np=1\r\nq=2\r\n");
  // A missing section is appended after a blank line; in empty text it starts the text with no
  // blank line.
  EXPECT_EQ(EditProfileText(text, optProfileString, "C", "k", "v"),
            "; c\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nk=v\r\n");
  EXPECT_EQ(EditProfileText("", optProfileString, "C", "k", "v"), "[C]\r\nk=v\r\n");
}

TEST_F(LocalMachineTest, StartsProgramsAndSendsRequests) {
  TXLocalMachine machine(folders, console, true);
  const fs::path script = home.Path() / "touch.sh";
  // The script writes its first argument into the file named by its second.
  WriteText(script, "#!/bin/sh\necho \"$1\" > \"$2\"\n");
  fs::permissions(script, fs::perms::owner_all);
  const fs::path out = home.Path() / "out dir/started.txt";
  fs::create_directories(out.parent_path());
  // The quoted output path contains a space, so RunProgram has to split the parameters along the
  // quotes.
  ASSERT_TRUE(machine.RunProgram(script.string(), "hello \"" + out.string() + "\"", home.Path().string(), false));
  // The program is not awaited, so the test polls up to 200 times 10 ms, about two seconds, for
  // its output.
  for (int i = 0; i < 200 && ReadText(out).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadText(out), "hello\n");
  EXPECT_FALSE(machine.RunProgram((home.Path() / "missing").string(), "", "", false));

  // A running program's request socket receives the line.
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string savedTmp = oldTmp ? oldTmp : "";
  ::setenv("TMPDIR", home.Path().c_str(), 1);
  const std::string socketPath = ProgramRequestSocket("Kelo Test");
  // The test itself listens on the request socket as the running program would.
  int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying at most one byte less than sun_path keeps the terminating zero of the zero-initialised
  // address.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(server, 1), 0);
  // The request built from these fields is expected to arrive as the text line terminate.
  EXPECT_TRUE(machine.SendWindowMessage({"", "Kelo Test", kActivateMessage, 0, 0, 2, 0, optmPost, false}));
  int client = ::accept(server, nullptr, nullptr);
  char line[32] = {};
  // Reading at most 31 bytes keeps the zero at the end of line, so the text can be compared as a
  // string.
  EXPECT_GT(::read(client, line, sizeof line - 1), 0);
  EXPECT_STREQ(line, "terminate\n");
  ::close(client);
  ::close(server);
  ::unlink(socketPath.c_str());
  // With the socket removed, no program receives the request and the send fails.
  EXPECT_FALSE(machine.SendWindowMessage({"", "Kelo Test", kActivateMessage, 0, 0, 2, 0, optmPost, false}));
  if (oldTmp) ::setenv("TMPDIR", savedTmp.c_str(), 1);
  else ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace kelo
