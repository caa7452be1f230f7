// Carrying scripts out on a machine over a temporary folder: what each kind
// of item does, the file options, error options, conditions, version searches
// and the undo log.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/version_compare.h"
#include "install_test_machine.h"
#include "package/install_run.h"
#include "package/install_script.h"
#include "streams/stream_object.h"

namespace kelo::test {
namespace {

// Copies the characters of text, with no terminating zero, into a memory stream used as file
// content.
TXMemoryStream Bytes(const std::string& text) { return TXMemoryStream(std::vector<uint8_t>(text.begin(), text.end())); }

// Fixture giving each test a fresh temporary folder, a test machine rooted there and an empty
// script. m_temp must be declared before m_machine, because members are built in declaration order
// and the machine takes the folder's path.
class InstallExecute : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterInstallTestClasses();
    // Clears the error record so that LastCode and LastText reflect only this test.
    errors::Clear();
  }

  // Adds a file item with eoShow that writes content to target; version is the one that
  // optfIfNewer and optfConfirmIfOlder compare with the existing file's version.
  TXUIFileItem& AddFile(const std::string& target, const std::string& content, const std::string& version,
                        TXUIFileOptions options, bool saveUndo = false) {
    TXMemoryStream data = Bytes(content);
    return *m_install.AddFileItem(eoShow, saveUndo, data, 0.0, version, options, target);
  }

  TXTempFolder m_temp{"kelo_install_exec"};
  TXTestMachine m_machine{m_temp.Path()};
  TXInstall m_install;
};

TEST_F(InstallExecute, AScriptInstallsAndItsUndoLogRemovesItAgain) {
  // What an earlier version left behind and the script removes.
  m_machine.registry.Write("Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Norvane Wallpaper Calendar",
                           TXRegValue::String("old.exe"));
  ASSERT_TRUE(m_machine.WriteFile((m_temp.Path() / "links/0/Kelo Wallpaper.lnk").string(), {}, {}));

  // Both folder items save undo, and the log below starts with one TXUIDelFolderItem for each.
  m_install.AddFolderItem(eoAbort, true, "<install>");
  m_install.AddFolderItem(eoAbort, true, "<install>Pictures\\");
  AddFile("<install>kelo.exe", "program", "6.1.0.640", optfIfNewer, true);
  // The text file item below finds this text by the name license; the result on disk is checked in
  // the ANSI code page, not as stored here.
  m_install.AddTextItem(9, "{\\rtf1 Licence \xC3\xA9t\xC3\xA9}", "license");
  m_install.AddTextFileItem(eoIgnore, true, optfNone, "license", "<install>prslicense.rtf");
  // The key item saves no undo, so the log gets no entry for it; the value item after it is the
  // one that yields the TXUIDelRegValItem.
  m_install.AddRegKeyItem(eoIgnore, false, "Software\\Norvane\\Kelo\\", optrNone, kHKeyCurrentUser);
  m_install.AddRegValItem(eoIgnore, true, optrInteger, "9", "LgID", "Software\\Norvane\\Kelo\\", optrNone,
                          kHKeyCurrentUser)
      .SetLgID(9);
  // Delete items take no undo flag and add nothing to the log.
  m_install.AddDelRegValItem(eoIgnore, kHKeyCurrentUser, "Norvane Wallpaper Calendar",
                             "Software\\Microsoft\\Windows\\CurrentVersion\\Run", optrNone);
  // The group folder resolves to a folder under links/2, where the link is read below; the desktop
  // resolves to links/0.
  m_install.AddGroupItem(eoShow, true, "<group>", kFolderPrograms);
  m_install.AddDelIconItem(eoIgnore, kFolderDesktop, "Kelo Wallpaper.lnk");
  m_install.AddIconItem(eoShow, true, false, 0, "<install>", "", "<install>kelo.exe", "Norvanix Kelo Calendar",
                        "<group>\\Kelo Calendar.lnk", kFolderPrograms);
  m_install.SortSections();

  ASSERT_TRUE(RunScript(m_install, m_machine));
  EXPECT_TRUE(m_machine.failures.empty());
  EXPECT_EQ(m_machine.Read("install/kelo.exe"), "program");
  EXPECT_TRUE(m_machine.Exists("install/Pictures"));
  EXPECT_EQ(m_machine.Read("install/prslicense.rtf"), "{\\rtf1 Licence \xE9t\xE9}");  // back in the ANSI code page
  EXPECT_EQ(m_machine.registry.Read("Software\\Norvane\\Kelo", "LgID"), TXRegValue::DWord(9));
  EXPECT_FALSE(m_machine.registry.Read("Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                       "Norvane Wallpaper Calendar"));
  EXPECT_FALSE(m_machine.Exists("links/0/Kelo Wallpaper.lnk"));
  std::string link = m_machine.Read("links/2/Norvane/Kelo Calendar.lnk");
  // The test machine stores a link as fields joined by |: target, an empty field, the working
  // folder, the description and the folder kind.
  EXPECT_EQ(link, (m_temp.Path() / "install/kelo.exe").string() + "||" + (m_temp.Path() / "install/").string() +
                      "|Norvanix Kelo Calendar|menu");

  // The undo log: one counterpart per item with SaveUndo, each IsUndo with [cdAlways] and eoIgnore.
  const TXUIObjectList& log = m_machine.undo.Items();
  std::vector<std::string> classes;
  for (int i = 0; i < log.Count(); ++i) {
    classes.push_back(log.Item(i)->ClassName());
    EXPECT_TRUE(log.Item(i)->m_isUndo);
    EXPECT_EQ(log.Item(i)->m_condition, kCondAlways);
    EXPECT_EQ(log.Item(i)->m_errorOptions, eoIgnore);
  }
  // Seven entries: the two folders, the file and text file items as TXUIDelFileItem, the registry
  // value, the group and the icon. The text item, the key and the delete items add none.
  EXPECT_EQ(classes, (std::vector<std::string>{"TXUIDelFolderItem", "TXUIDelFolderItem", "TXUIDelFileItem",
                                               "TXUIDelFileItem", "TXUIDelRegValItem", "TXUIDelGroupItem",
                                               "TXUIDelIconItem"}));
  EXPECT_EQ(log.Item(4)->LgID(), 9u);  // the language of the item it undoes
  EXPECT_EQ(log.Item(4)->m_section, isReg);

  // The log is first copied into a separate TXUndo, and running that copy is enough to remove the
  // install folder, the value and the group folder.
  TXUndo undo;
  undo.Assign(m_machine.undo);
  ASSERT_TRUE(RunUndoScript(undo, m_machine));
  EXPECT_FALSE(m_machine.Exists("install"));
  EXPECT_FALSE(m_machine.registry.Read("Software\\Norvane\\Kelo", "LgID"));
  EXPECT_FALSE(m_machine.Exists("links/2/Norvane"));
}

TEST_F(InstallExecute, FileOptionsDecideAboutAnExistingFile) {
  struct Case {
    const char* name;
    TXUIFileOptions options;
    std::string ourVersion;
    bool confirm;
    std::string expected;  // content afterwards
    // How many confirmation questions the machine is expected to record.
    size_t questions;
  };
  const Case cases[] = {
      {"none overwrites", optfNone, "1.0", true, "new", 0},
      {"fail-if-exists keeps", optfFailIfExists, "9.0", true, "old", 0},
      {"if-newer keeps a newer file", optfIfNewer, "1.9.9", true, "old", 0},
      {"if-newer keeps the same version", optfIfNewer, "2.0", true, "old", 0},
      {"if-newer replaces an older file", optfIfNewer, "2.0.0.1", true, "new", 0},
      {"confirm-overwrite asks, no", optfConfirmOverwrite, "3.0", false, "old", 1},
      {"confirm-overwrite asks, yes", optfConfirmOverwrite, "3.0", true, "new", 1},
      {"confirm-if-older does not ask for a newer file", optfConfirmIfOlder, "3.0", false, "new", 0},
      {"confirm-if-older asks for an older file", optfConfirmIfOlder, "1.0", false, "old", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = (m_temp.Path() / "install/a.dat").string();
    TXMemoryStream old = Bytes("old");
    // Each case rewrites "old" with version 2.0 and clears the recorded questions, so no case sees
    // another's state.
    ASSERT_TRUE(m_machine.WriteFile(path, old.Bytes(), {"2.0", 0}));
    m_machine.questions.clear();
    m_machine.confirmAnswer = c.confirm;
    // Items pile up in m_install, but only this one is executed directly; the Clear call below
    // drops them all.
    TXUIFileItem& item = AddFile("<install>a.dat", "new", c.ourVersion, c.options);
    std::unique_ptr<TXUICustomItem> undo;
    // Execute returns true even when the option keeps the old file.
    EXPECT_TRUE(item.Execute(m_machine, undo));
    EXPECT_EQ(m_machine.Read("install/a.dat"), c.expected);
    EXPECT_EQ(m_machine.questions.size(), c.questions);
  }

  // optfRename moves the old file aside, to the first free name.
  m_install.Clear();
  // The first item moves "old" to a.dat.old; the second finds that name taken and moves "newer" to
  // a.dat.old1.
  AddFile("<install>a.dat", "newer", "", optfRename);
  AddFile("<install>a.dat", "newest", "", optfRename);
  ASSERT_TRUE(RunScript(m_install, m_machine));
  EXPECT_EQ(m_machine.Read("install/a.dat"), "newest");
  EXPECT_EQ(m_machine.Read("install/a.dat.old1"), "newer");
  EXPECT_EQ(m_machine.Read("install/a.dat.old"), "old");
}

TEST_F(InstallExecute, ErrorOptionsDecideWhetherTheScriptGoesOn) {
  // Paths that leave their prefix's folder are refused by the machine.
  m_install.AddFolderItem(eoIgnore, false, "<install>..\\ignored");
  m_install.AddFolderItem(eoShow, false, "<install>..\\shown");
  m_install.AddFolderItem(eoShow, false, "<install>after-shown");
  m_install.AddFolderItem(eoAbort, true, "<install>..\\aborts");
  m_install.AddFolderItem(eoShow, false, "<install>never");

  EXPECT_FALSE(RunScript(m_install, m_machine));
  ASSERT_EQ(m_machine.failures.size(), 2u);
  EXPECT_EQ(m_machine.failures[0].item, "<install>..\\shown");
  EXPECT_EQ(m_machine.failures[0].code, ecInstallFolder);
  EXPECT_FALSE(m_machine.failures[0].aborting);
  EXPECT_EQ(m_machine.failures[1].item, "<install>..\\aborts");
  EXPECT_TRUE(m_machine.failures[1].aborting);
  EXPECT_TRUE(m_machine.Exists("install/after-shown"));
  EXPECT_FALSE(m_machine.Exists("install/never"));
  EXPECT_EQ(m_machine.undo.Items().Count(), 0);  // a failed item records no undo

  // The folder item records code 20 with the folder's name.
  std::unique_ptr<TXUICustomItem> undo;
  // Run alone, the eoIgnore item still returns false and sets the error record; the error option
  // only decides what RunScript does with the failure.
  EXPECT_FALSE(m_install.Items().Item(0)->Execute(m_machine, undo));
  EXPECT_EQ(errors::LastCode(), ecInstallFolder);
  EXPECT_EQ(errors::LastText(), "<install>..\\ignored");
}

TEST_F(InstallExecute, ConditionsAndVersionSearchesChooseTheItems) {
  // The version search is appended first, so the cdOld or cdNotOld bit it sets in the machine's
  // modes is in place for the conditional items after it.
  auto& search = m_install.Append(std::make_unique<TXUIFolderSearchVersionItem>());
  search.m_fileName = "<install>kelo.exe";
  search.m_fromVersion = "6.0";
  search.m_toVersion = "6.1";
  // m_find and m_options are bit sets indexed by the enum values.
  search.m_find = 1u << optfOld;
  search.m_options = 1u << optcVersion;  // 6.1.0.640 counts as 6.1
  TXUIFolderItem& forOld = m_install.AddFolderItem(eoShow, false, "<install>old");
  forOld.m_condition = CondBit(cdOld);
  TXUIFolderItem& forNew = m_install.AddFolderItem(eoShow, false, "<install>new");
  forNew.m_condition = CondBit(cdNotOld);
  TXUIFolderItem& forDemo = m_install.AddFolderItem(eoShow, false, "<install>demo");
  forDemo.m_condition = CondBit(cdDemo);
  TXUIFolderItem& always = m_install.AddFolderItem(eoShow, false, "<install>always");
  // kCondAlways wins over the cdDemo bit, so this folder is created even without demo mode.
  always.m_condition = kCondAlways | CondBit(cdDemo);

  // No installed copy: the "not old" items run.
  ASSERT_TRUE(RunScript(m_install, m_machine));
  EXPECT_TRUE(m_machine.Exists("install/new"));
  EXPECT_FALSE(m_machine.Exists("install/old"));
  EXPECT_FALSE(m_machine.Exists("install/demo"));
  EXPECT_TRUE(m_machine.Exists("install/always"));

  // An installed version within the range makes it an upgrade of an old version.
  TXMemoryStream program = Bytes("x");
  ASSERT_TRUE(m_machine.WriteFile((m_temp.Path() / "install/kelo.exe").string(), program.Bytes(), {"6.1.0.640", 0}));
  // The test turns on demo mode; the second run creates old and demo, and new stays from the first
  // run.
  m_machine.modes |= CondBit(cdDemo);
  ASSERT_TRUE(RunScript(m_install, m_machine));
  EXPECT_TRUE(m_machine.modes & CondBit(cdOld));
  EXPECT_FALSE(m_machine.modes & CondBit(cdNotOld));
  EXPECT_TRUE(m_machine.Exists("install/old"));
  EXPECT_TRUE(m_machine.Exists("install/demo"));
}

TEST_F(InstallExecute, FilesItemsWorkOnTheMatchingFilesOfAFolder) {
  // b.TMP checks that filters ignore case; sub/d.tmp checks subfolders.
  for (const char* name : {"a.tmp", "b.TMP", "c.txt", "sub/d.tmp"}) {
    TXMemoryStream content = Bytes(name);
    ASSERT_TRUE(m_machine.WriteFile((m_temp.Path() / "appdata/src" / name).string(), content.Bytes(), {}));
  }
  auto& copy = m_install.Append(std::make_unique<TXUICopyFilesItem>());
  copy.m_sourceFolder = "<appdata>src\\";
  copy.m_folderName = "<install>";
  copy.m_filter = "*.tmp";
  // With subfolders included, d.tmp is copied to install/sub.
  copy.m_includeSubFolders = true;
  copy.m_saveUndo = true;
  auto& rename = m_install.Append(std::make_unique<TXUIRenameFilesItem>());
  rename.m_folderName = "<install>";
  // Two patterns separated by ";"; each matching name keeps its stem and gets the extension adv,
  // while d.tmp in the subfolder is left alone.
  rename.m_sourceFilter = "a.*;b.*";
  rename.m_filter = "*.adv";
  ASSERT_TRUE(RunScript(m_install, m_machine));

  EXPECT_EQ(m_machine.Read("install/a.adv"), "a.tmp");
  EXPECT_EQ(m_machine.Read("install/b.adv"), "b.TMP");
  EXPECT_EQ(m_machine.Read("install/sub/d.tmp"), "sub/d.tmp");
  EXPECT_FALSE(m_machine.Exists("install/c.txt"));
  // Only the copy item saves undo, giving one TXUIDelFilesItem.
  ASSERT_EQ(m_machine.undo.Items().Count(), 1);
  auto* undo = dynamic_cast<TXUIDelFilesItem*>(m_machine.undo.Items().Item(0));
  ASSERT_NE(undo, nullptr);
  undo->m_filter = "*.adv";  // what the rename left
  ASSERT_TRUE(RunUndoScript(m_machine.undo, m_machine));
  EXPECT_FALSE(m_machine.Exists("install/a.adv"));
  // The undo deletes a.adv and b.adv; sub/d.tmp does not match *.adv and stays.
  EXPECT_TRUE(m_machine.Exists("install/sub/d.tmp"));
}

TEST_F(InstallExecute, SettingsProgramsAndMessagesGoToTheMachine) {
  auto& ini = m_install.Append(std::make_unique<TXUIXIniItem>());
  ini.m_fileName = "<appdata>Norvane\\Desktop\\kelo.ini";
  ini.m_objectName = "Settings";
  ini.m_objectClass = "TXKeloSettings";
  ini.m_valueName = "Folder";
  // <install> expands to the install folder with a trailing separator, as the check below shows.
  ini.m_value = "<install>";
  ini.m_options = optxFailIfExists;
  ini.m_saveUndo = true;
  auto& run = m_install.Append(std::make_unique<TXUIExecuteItem>());
  run.m_fileName = "<install>kelo.exe";
  run.m_parameters = "/start";
  auto& message = m_install.Append(std::make_unique<TXUIMessageItem>());
  message.m_msgName = "APMActivateApplication";
  message.m_broadcast = true;
  ASSERT_TRUE(RunScript(m_install, m_machine));
  ASSERT_EQ(m_machine.settings.size(), 1u);
  EXPECT_EQ(m_machine.settings.begin()->second, (m_temp.Path() / "install/").string());
  // Two calls are recorded: running the program and broadcasting the message.
  ASSERT_EQ(m_machine.calls.size(), 2u);
  // rfind at position 0 only tests that the first call starts with "run", the path and the
  // parameters.
  EXPECT_EQ(m_machine.calls[0].rfind("run " + (m_temp.Path() / "install/kelo.exe").string() + " /start", 0), 0u);

  // optxFailIfExists keeps the value the user has.
  m_machine.settings.begin()->second = "mine";
  ASSERT_TRUE(RunScript(m_install, m_machine));
  EXPECT_EQ(m_machine.settings.begin()->second, "mine");
  // The undo removes the setting altogether instead of restoring the user's "mine".
  ASSERT_TRUE(RunUndoScript(m_machine.undo, m_machine));
  EXPECT_TRUE(m_machine.settings.empty());
}

TEST(InstallHelpers, VersionsFiltersRenamesAndRegistryValues) {
  // Parts compare as numbers, so 6.10 is above 6.9. Missing parts count as 0 and an empty string
  // equals "0". A third argument limits the comparison to that many parts, so 640 and 1 in the
  // fourth part no longer matter.
  EXPECT_EQ(CompareVersionsUpToSuffix("6.1.0.640", "6.1.0.639"), 1);
  EXPECT_EQ(CompareVersionsUpToSuffix("6.1", "6.1.0.0"), 0);
  EXPECT_EQ(CompareVersionsUpToSuffix("6.10", "6.9"), 1);
  EXPECT_EQ(CompareVersionsUpToSuffix("6.1.0.640", "6.1.0.1", 3), 0);
  // "6.1 beta" is compared as 6.1, which is below 6.1.1.
  EXPECT_EQ(CompareVersionsUpToSuffix("6.1 beta", "6.1.1"), -1);
  EXPECT_EQ(CompareVersionsUpToSuffix("", "0"), 0);

  // Filters ignore case, an empty filter matches anything, *.* also matches a name without a dot,
  // and ";" separates patterns with spaces allowed.
  EXPECT_TRUE(MatchesFileFilter("Photo.JPG", "*.jpg"));
  EXPECT_TRUE(MatchesFileFilter("readme", "*.*"));
  EXPECT_TRUE(MatchesFileFilter("x", ""));
  EXPECT_TRUE(MatchesFileFilter("b.tmp", "a.*; b.*"));
  EXPECT_FALSE(MatchesFileFilter("a.tmp", "?.txt"));
  EXPECT_TRUE(MatchesFileFilter("ab.txt", "a*b.txt"));

  EXPECT_EQ(RenameByPattern("clients.tmp", "*.adv"), "clients.adv");
  EXPECT_EQ(RenameByPattern("old_file.txt", "new_*.*"), "new_file.txt");
  EXPECT_EQ(RenameByPattern("photo.jpg", "?????1.*"), "photo1.jpg");
  EXPECT_EQ(RenameByPattern("archive.tar", "*"), "archive");

  struct Case {
    TXUIRegValues type;
    std::string text;
    std::optional<TXRegValue> expected;
  };
  // Booleans accept true or false in any case or a number, any nonzero number giving 1. Integers
  // become a DWORD, with -1 wrapping to 0xFFFFFFFF, and values beyond 32 bits become a QWORD.
  const Case cases[] = {
      {optrBoolean, "True", TXRegValue::DWord(1)},
      {optrBoolean, "false", TXRegValue::DWord(0)},
      {optrBoolean, "2", TXRegValue::DWord(1)},
      {optrBoolean, "yes", std::nullopt},
      {optrString, " text ", TXRegValue::String(" text ")},
      {optrInteger, "9", TXRegValue::DWord(9)},
      {optrInteger, "-1", TXRegValue::DWord(0xFFFFFFFFu)},
      {optrInteger, "5000000000", TXRegValue::QWord(5000000000)},
      {optrInteger, "9x", std::nullopt},
      {optrFloat, "2.5", TXRegValue::Double(2.5)},
      {optrDate, "1899-12-31", TXRegValue::Double(1.0)},
      {optrTime, "12:00", TXRegValue::Double(0.5)},
      {optrDateTime, "1900-01-01 18:00:00", TXRegValue::Double(2.75)},
      {optrDateTime, "45000.25", TXRegValue::Double(45000.25)},
      {optrDate, "2024-13-01", std::nullopt},
      {optrTime, "12:00 noon", std::nullopt},
  };
  // Dates count days from 1899-12-30 and times are fractions of a day, so 12:00 is 0.5 and
  // 1900-01-01 18:00 is 2 + 0.75. A plain number is taken as it is, and invalid text gives
  // nullopt.
  for (const Case& c : cases) EXPECT_EQ(RegValueFromText(c.type, c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kelo::test
