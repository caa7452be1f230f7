/*
 * Tests the settings object `TXPrsKeloIni`: its defaults and exact indented file text, round trips
 * through `SaveToFile` and `LoadFromFile`, and loading of form text and deflated files. The tests
 * also show that a load first resets folders, recent files and the language, but not the import
 * options. They check that missing or unreadable files leave the defaults, and that change reports
 * are not sent while loading. Each test registers the persistent and settings classes and clears
 * the error record, so `errors::LastText` and `LastCode` reflect only that test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/settings.h"
#include "core/errors.h"
#include "core/stream.h"
#include "persist/object_text.h"
#include "persist/persist_classes.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPersistClasses(ClassRegistry());
    RegisterSettingsClasses(ClassRegistry());
    errors::Clear();
    // The path lies in a fresh folder, so it holds no file until `Write` creates one; the
    // missing-file test relies on this.
    m_path = m_temp / "kelopub.ini";
  }

  void Write(const std::string& text) {
    // A failed assertion here stops only this helper; the calling test carries on.
    ASSERT_TRUE(WriteFileAtomic(m_path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  }

  test_support::TXTempFolder m_temp{"kelo_settings"};
  // Declared after `m_temp`, so the folder exists when this reference binds to its path.
  const fs::path& m_dir = m_temp.Path();
  std::string m_path;
  // The default for all five folder properties, including the export folder checked above.
  const std::string m_docs = "/home/u/Documents/";
};

TEST_F(Settings, DefaultsAndTheIndentedFile) {
  TXPrsKeloIni ini(m_docs);
  EXPECT_EQ(ini.LgID(), 9u);
  EXPECT_EQ(ini.Project().AutoResize().Width(), 1920);
  EXPECT_EQ(ini.Project().AutoResize().Height(), 1280);
  EXPECT_TRUE(ini.Project().AutoCompress());
  EXPECT_EQ(ini.Project().m_exportFolder, m_docs);
  std::string folders;
  // Builds the five folder lines, each indented six spaces and ending in CRLF.
  for (const char* name : {"ProjectFolder", "TemplateFolder", "ImportFolder", "ExportFolder", "InstallFolder"})
    folders += std::string("      <p name=\"") + name + "\">/home/u/Documents/</p>\r\n";
  // Exact text: CRLF line ends, two spaces of indent per level, an empty name on the root object,
  // an empty `MainState` written self-closed, and `KeepProportions` left out while off.
  EXPECT_EQ(ini.FileText(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<objects>\r\n"
            "  <o name=\"\">\r\n"
            "    <o name=\"Project\">\r\n"
            "      <p name=\"RecentFiles\"></p>\r\n" +
                folders +
                "      <o name=\"AutoResize\">\r\n"
                "        <p name=\"Width\">1920</p>\r\n"
                "        <p name=\"Height\">1280</p>\r\n"
                "      </o>\r\n"
                "      <p name=\"AutoCompress\">True</p>\r\n"
                "    </o>\r\n"
                "    <o name=\"MainState\"/>\r\n"
                "  </o>\r\n"
                "</objects>\r\n");
}

TEST_F(Settings, AFileThatSetsOnlyTheLanguageKeepsTheImportOptions) {
  Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<objects><o name=\"\"><p name=\"lgID\">1050</p></o></objects>\r\n");
  TXPrsKeloIni ini(m_docs);
  ini.Project().m_importFolder = "/elsewhere/";
  ini.Project().RecentFiles().Add("old.prskelo");
  bool firstRun = true;
  // The file exists, so `firstRun` is set to false.
  ASSERT_TRUE(ini.LoadFromFile(m_path, &firstRun));
  EXPECT_FALSE(firstRun);
  EXPECT_EQ(ini.LgID(), 1050u);
  EXPECT_EQ(ini.Project().AutoResize().Width(), 1920);
  EXPECT_EQ(ini.Project().AutoResize().Height(), 1280);
  EXPECT_TRUE(ini.Project().AutoCompress());
  // The load reset the folder to the documents folder and emptied the recent files before reading
  // a file that sets neither.
  EXPECT_EQ(ini.Project().m_importFolder, m_docs);  // reset before the load
  EXPECT_EQ(ini.Project().RecentFiles().Count(), 0);

  // Reset leaves the import options as they are: a file without them keeps them.
  ini.Project().AutoResize().SetSize(0, 0);
  ini.Project().SetAutoCompress(false);
  ASSERT_TRUE(ini.LoadFromFile(m_path));
  EXPECT_EQ(ini.Project().AutoResize().Width(), 0);
  EXPECT_FALSE(ini.Project().AutoCompress());
}

TEST_F(Settings, SaveAndLoadKeepEveryValue) {
  TXPrsKeloIni ini(m_docs);
  ini.SetLgID(1031);
  ini.Project().AutoResize().SetSize(0, 0);  // no resizing must survive
  ini.Project().SetAutoCompress(false);
  ini.Project().SetKeepProportions(true);  // not written while off (the default file above)
  ini.Project().RecentFiles().SetLines({"a.prskelo", "b.prskelo"});
  // Characters with special meaning in the markup must round trip, which the equal `FileText`
  // below confirms.
  ini.Project().m_templateFolder = "/t/<odd> & \"folder\"/";
  ini.MainState().m_windowState = wsMaximized;
  ini.MainState().m_width = 800;
  // A stale "kelopub.tmp" beside the file must not stop the save.
  ASSERT_TRUE(WriteFileAtomic(m_dir.string() + "/kelopub.tmp", std::vector<uint8_t>{'x'}));  // an old leftover
  ASSERT_TRUE(ini.SaveToFile(m_path));

  TXPrsKeloIni back(m_docs);
  ASSERT_TRUE(back.LoadFromFile(m_path)) << errors::LastText();
  EXPECT_EQ(back.FileText(), ini.FileText());
  EXPECT_EQ(back.Project().AutoResize().Height(), 0);
  EXPECT_FALSE(back.Project().AutoCompress());
  EXPECT_TRUE(back.Project().KeepProportions());
  EXPECT_NE(ini.FileText().find("<p name=\"KeepProportions\">True</p>"), std::string::npos);
  EXPECT_EQ(back.MainState().m_windowState, wsMaximized);
  EXPECT_EQ(back.Project().RecentFiles().Count(), 2);
}

TEST_F(Settings, FormTextAndDeflatedFilesAreAccepted) {
  TXPrsKeloIni unnamed(m_docs);
  // Form text naming a class but no object, read into an unnamed object.
  ASSERT_TRUE(WriteObjectTextFile(m_path, "object Settings: TXPrsKeloIni\r\n  lgID = 1033\r\nend\r\n"));
  ASSERT_TRUE(unnamed.LoadFromFile(m_path)) << errors::LastText();
  EXPECT_EQ(unnamed.LgID(), 1033u);

  TXPrsKeloIni ini(m_docs);
  ini.SetName("Settings");
  std::string form =
      "object OtherName: TXSomethingElse\r\n"
      "  lgID = 1036\r\n"
      "  Project.AutoCompress = False\r\n"
      "  Project.AutoResize.Width = 1920\r\n"
      "  Project.AutoResize.Height = 1440\r\n"
      "end\r\n";
  // Written with the extra flag, the deflated form; the object and class names in the text differ
  // from the settings object's, yet the load succeeds and the object keeps its own name.
  ASSERT_TRUE(WriteObjectTextFile(m_path, form, true));
  ASSERT_TRUE(ini.LoadFromFile(m_path)) << errors::LastText();
  EXPECT_EQ(ini.LgID(), 1036u);
  EXPECT_FALSE(ini.Project().AutoCompress());
  EXPECT_EQ(ini.Project().AutoResize().Height(), 1440);
  EXPECT_EQ(ini.Name(), "Settings");
}

TEST_F(Settings, MissingOrUnreadableFilesLeaveTheDefaults) {
  TXPrsKeloIni ini(m_docs);
  ini.SetLgID(1031);
  bool firstRun = false;
  // No file: the load fails, reports a first run, and still resets the language from 1031 to the
  // default 9.
  EXPECT_FALSE(ini.LoadFromFile(m_path, &firstRun));
  EXPECT_TRUE(firstRun);
  EXPECT_EQ(ini.LgID(), 9u);

  // An unclosed element, six raw control bytes, and form text with an unterminated quoted value:
  // each fails to load and restores the defaults, and none is a first run because the file exists.
  for (std::string bad : {std::string("<?xml version=\"1.0\"?><objects><o><p name=\"lgID\">7</p>"),
                          std::string("\x00\x01\x02\x03\x04\x05", 6), std::string("object X\r\n  lgID = 'x\r\n")}) {
    Write(bad);
    ini.SetLgID(1031);
    EXPECT_FALSE(ini.LoadFromFile(m_path, &firstRun));
    EXPECT_FALSE(firstRun);
    EXPECT_EQ(ini.LgID(), 9u);
    EXPECT_EQ(ini.Project().AutoResize().Width(), 1920);
  }
}

TEST_F(Settings, ChangesAreReportedButNotWhileLoading) {
  TXPrsKeloIni ini(m_docs);
  int changes = 0;
  ini.OnChange = [&](TXPrsKeloIni&) { ++changes; };
  ini.SetLgID(1031);
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(ini.SaveToFile(m_path));
  // The load sets the language back to 1031 without calling `OnChange`, so the count stays 1.
  ASSERT_TRUE(ini.LoadFromFile(m_path));
  EXPECT_EQ(changes, 1);
}

TEST_F(Settings, AFailedSaveReportsIt) {
  TXPrsKeloIni ini(m_docs);
  // The parent folder does not exist, so the save fails and an error code is left on record.
  EXPECT_FALSE(ini.SaveToFile((m_dir / "missing" / "kelopub.ini").string()));
  EXPECT_NE(errors::LastCode(), ecNone);
}

}  // namespace
}  // namespace kelo
