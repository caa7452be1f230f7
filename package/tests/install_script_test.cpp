// The install script model: defaults, factories, the stored form of every item
// class, Assign, SortSections and LicenseText.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "install_test_machine.h"
#include "package/install_script.h"
#include "streams/stream_items.h"
#include "persist/object_text.h"

namespace kelo::test {
namespace {

class InstallScript : public ::testing::Test {
 protected:
  // Registration must come before any ClassRegistry lookup or TextToObject call in a test. The
  // error state is cleared so each test starts without a code left over from an earlier one.
  void SetUp() override {
    RegisterInstallTestClasses();
    errors::Clear();
  }
};

// Every concrete item class.
const std::vector<std::string>& ItemClasses() {
  // Each name must be registered, or the round-trip test stops at its ASSERT on Find.
  static const std::vector<std::string> names = {
      "TXUITextItem",        "TXUIComponentItem",     "TXUIFolderItem",          "TXUIDelFolderItem",
      "TXUIFileItem",        "TXUITextFileItem",      "TXUICopyFileItem",        "TXUIDelFileItem",
      "TXUIRenameFileItem",  "TXUICopyFilesItem",     "TXUIDelFilesItem",        "TXUIRenameFilesItem",
      "TXUIGroupItem",       "TXUIDelGroupItem",      "TXUIIconItem",            "TXUIDelIconItem",
      "TXUIXIniItem",        "TXUIDelXIniItem",       "TXUIRegKeyItem",          "TXUIDelRegKeyItem",
      "TXUIRegValItem",      "TXUIDelRegValItem",     "TXUIExecuteItem",         "TXUISysParametersItem",
      "TXUISysProfilesItem", "TXUIMessageItem",       "TXUIFolderSearchVersionItem", "TXUIRegSearchVersionItem"};
  return names;
}

// Gives every published simple property a value other than its default, so
// that the stored form must carry each of them.
void FillPublished(TXPersistent& obj) {
  // Walks the class's property list as reported by ClassInfo, so inherited properties are filled
  // too.
  for (const TXPropInfo* prop : obj.ClassInfo().Properties()) {
    // Read-only properties cannot be given a value, so they are skipped.
    if (!prop->set) continue;
    // A default that is absent or not an integer is taken as 0.
    int64_t def = prop->defaultValue && std::holds_alternative<int64_t>(*prop->defaultValue)
                      ? std::get<int64_t>(*prop->defaultValue)
                      : 0;
    switch (prop->kind) {
      case TXPropKind::Integer:
      case TXPropKind::Int64:
        // For example, a default of 5 becomes 8.
        prop->Set(obj, TXValue(def + 3));
        break;
      case TXPropKind::Enum:
        // Moves to the next enum name and wraps, e.g. a default of 2 among three names becomes 0.
        prop->Set(obj, TXValue((def + 1) % static_cast<int64_t>(prop->enumInfo->names.size())));
        break;
      case TXPropKind::Set:
        // Flips bit 1 of the set, so the value differs from the default whether or not that bit
        // was set.
        prop->Set(obj, TXValue(def ^ 2));
        break;
      case TXPropKind::String:
        // The apostrophe and the escaped non-ASCII bytes make the text writer quote and escape the
        // value, which the round trip then has to undo exactly.
        prop->Set(obj, TXValue(std::string("v'") + prop->name + "\xC3\xA4"));
        break;
      default:
        break;
    }
  }
}

TEST_F(InstallScript, ItemsStartWithTheirDefaultsAndFactoriesSetTheSection) {
  TXUIFolderItem direct;
  // A directly constructed item has no section; the factory below is what sets isFolder.
  EXPECT_EQ(direct.m_section, isNone);
  EXPECT_EQ(direct.m_condition, kCondAlways);
  EXPECT_EQ(direct.m_errorOptions, eoIgnore);

  TXInstall install;
  TXUIFolderItem& made = install.AddFolderItem(eoAbort, true, "<install>");
  EXPECT_EQ(made.m_section, isFolder);
  EXPECT_EQ(made.m_errorOptions, eoAbort);
  EXPECT_TRUE(made.m_saveUndo);
  EXPECT_EQ(made.m_condition, kCondAlways);
  EXPECT_EQ(install.Items().Count(), 1);

  EXPECT_EQ(TXUIComponentItem().m_section, isComponent);
  EXPECT_EQ(TXUIRegSearchVersionItem().m_section, isSearch);
  EXPECT_EQ(TXUIGroupItem().m_folderID, 2);
  EXPECT_EQ(TXUIIconItem().m_folderID, 2);
  EXPECT_EQ(TXUIDelIconItem().m_folderID, 2);
  EXPECT_EQ(TXUIRegKeyItem().m_rootID, 0x80000001u);
  EXPECT_EQ(TXUIMessageItem().m_options, optmPost);
  EXPECT_EQ(TXUISysProfilesItem().m_profileType, optProfileString);
  EXPECT_TRUE(install.m_optShowCreateDesktopShortcut);

  // The virtual constructor (used when a file names the class) gives the same object.
  auto created = ClassRegistry().Create("TXUIIconItem");
  ASSERT_NE(created, nullptr);
  // A class created through the registry gets the same constructor defaults as one built directly.
  EXPECT_EQ(dynamic_cast<TXUIIconItem&>(*created).m_folderID, 2);
}

TEST_F(InstallScript, EveryItemClassKeepsEveryFieldThroughFormTextAndAssign) {
  for (const std::string& name : ItemClasses()) {
    SCOPED_TRACE(name);
    const TXClassInfo* info = ClassRegistry().Find(name);
    ASSERT_NE(info, nullptr);
    auto item = info->Create();
    ASSERT_NE(item, nullptr);
    FillPublished(*item);
    std::string text = ObjectToText(*item, true);
    for (const TXPropInfo* prop : info->Properties()) {
      // Object-kind properties are written as nested blocks rather than an "Obj.Name = value"
      // line, so they are not searched for.
      if (IsObjectKind(prop->kind)) continue;
      EXPECT_NE(text.find("Obj." + prop->name + " = "), std::string::npos) << prop->name;
    }

    auto read = TextToObject(text);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ClassName(), name);
    // Writing the read-back object again must give the same text, which shows that every value
    // came back, not just that parsing succeeded.
    EXPECT_EQ(ObjectToText(*read, true), text);

    auto copy = info->Create();
    // Assign into a fresh object of the same class must carry every field; equal text is the
    // check.
    ASSERT_TRUE(copy->Assign(*item));
    EXPECT_EQ(ObjectToText(*copy, true), text);

    // Clear brings back the state of a new object.
    copy->Clear();
    EXPECT_EQ(ObjectToText(*copy, true), ObjectToText(*info->Create(), true));
  }
}

TEST_F(InstallScript, AFolderIDOfZeroSurvivesWhereTheClassStartsWithTwo) {
  TXInstall install;
  // A new item starts with folder ID 2, and reading begins from a new item, so the stored text
  // must carry this desktop value for it to come back unchanged.
  TXUIDelIconItem& desktop = install.AddDelIconItem(eoIgnore, kFolderDesktop, "Kelo Wallpaper.lnk");
  auto read = TextToObject(ObjectToText(desktop, true));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(dynamic_cast<TXUIDelIconItem&>(*read).m_folderID, kFolderDesktop);
}

TEST_F(InstallScript, FileItemFactoryCopiesTheWholeStreamAndNamesItsClass) {
  struct Case {
    std::string fileName;
    std::string dataClass;
  };
  // The data class is the file name's extension in lower case, taken from the last path part only.
  // "My.Calendar.WFP" gives ".wfp", and "old.d\\README" gives "" because the dot is in the folder
  // name.
  const Case cases[] = {{"<install>Pictures\\My.Calendar.WFP", ".wfp"},
                        {"<install>kelo.exe", ".exe"},
                        {"<install>README", ""},
                        {"<install>old.d\\README", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    TXMemoryStream data(std::vector<uint8_t>{1, 2, 3, 4, 5});
    // The stream is left at its end to show that the factory copies from the first byte, not from
    // the current position.
    data.Seek(0, SeekOrigin::End);  // copied from its first byte all the same
    TXInstall install;
    TXUIFileItem* item = install.AddFileItem(eoAbort, true, data, 45000.5, "6.1.0.640", optfIfNewer, c.fileName);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_section, isFile);
    EXPECT_EQ(item->m_options, optfIfNewer);
    EXPECT_EQ(item->m_fileName, c.fileName);
    EXPECT_EQ(item->Data().DataClass(), c.dataClass);
    EXPECT_EQ(item->Data().DataStream().Bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(item->Data().Size(), 5);
    EXPECT_EQ(item->Data().Version(), "6.1.0.640");
    EXPECT_DOUBLE_EQ(item->Data().TimeStamp(), 45000.5);
  }
}

TEST_F(InstallScript, TextItemFactoryKeepsTheUtf8Text) {
  TXInstall install;
  // The escaped bytes must reach m_text unchanged after the form-text round trip.
  TXUITextItem& text = install.AddTextItem(9, "Lizenz f\xC3\xBCr \xE2\x82\xAC", "license");
  EXPECT_EQ(text.m_section, isText);
  EXPECT_EQ(text.m_errorOptions, eoIgnore);
  EXPECT_EQ(text.LgID(), 9u);
  auto read = TextToObject(ObjectToText(text, true));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(dynamic_cast<TXUITextItem&>(*read).m_text, "Lizenz f\xC3\xBCr \xE2\x82\xAC");
  EXPECT_EQ(read->ClassName(), "TXUITextItem");
}

TEST_F(InstallScript, SortSectionsFillsTheListsAndTheLicenceTexts) {
  TXInstall install;
  install.AddTextItem(9, "nine", "license");
  install.AddTextItem(0, "neutral", "license");
  install.AddTextItem(7, "other seven", "other");
  install.AddFolderItem(eoIgnore, false, "<install>");
  install.Append(std::make_unique<TXUIComponentItem>());
  install.Append(std::make_unique<TXUIFolderSearchVersionItem>());
  struct Case {
    uint32_t lg;
    std::string textName;
    std::string expected;
  };
  // Two "license" texts (languages 9 and 0) and one "other" text (language 7) feed six text file
  // items. Each item looks up its text by name and language.
  const Case cases[] = {
      {9, "license", "nine"},       // its own language, the first match in list order
      {7, "license", "neutral"},    // no language-7 text: the neutral one
      {0, "license", "nine"},       // a neutral item takes the user-interface language (9)
      {7, "other", "other seven"},  // exact language
      {9, "other", ""},             // another language and no neutral text: empty
      {9, "missing", ""},
  };
  std::vector<TXUITextFileItem*> files;
  for (const Case& c : cases) {
    TXUITextFileItem& file = install.AddTextFileItem(eoIgnore, true, optfNone, c.textName, "<install>x.rtf");
    file.SetLgID(c.lg);
    files.push_back(&file);
  }

  install.SortSections();
  EXPECT_EQ(install.TextItems().size(), 3u);
  EXPECT_EQ(install.ComponentItems().size(), 1u);
  EXPECT_EQ(install.SearchItems().size(), 1u);
  EXPECT_EQ(install.UpgradeItems().size(), 0u);
  // The folder item and the six text file items all go to the general list.
  EXPECT_EQ(install.GeneralItems().size(), 1u + std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(files[i]->m_text, cases[i].expected) << i;

  // With another user-interface language the neutral item no longer takes the English text.
  install.SetUILanguage(7);
  // Sorting again recomputes every text. The neutral item (index 2) now resolves to language 7,
  // has no language-7 "license" text, and so falls back to the neutral one.
  install.SortSections();
  EXPECT_EQ(files[2]->m_text, "neutral");
  // A language of -1 gives the same neutral text here.
  EXPECT_EQ(install.LicenseText(-1, "license"), "neutral");
}

TEST_F(InstallScript, AssignCopiesTheWholeScriptAndSortsIt) {
  TXInstall source;
  source.SetName("setup");
  source.m_title = "Kelo Calendar: Spring";
  source.m_optShowApps = true;
  source.m_optSilent = true;
  source.LgIDs().Add("9");
  source.Design().m_topColor1 = 0xA35C29;
  TXUIAppItem& app = source.AppItems().Add();
  app.m_title = "Kelo Calendar";
  app.m_uiInfo->AddNamed("Publisher", "Norvane Marketing & Publishing");
  source.AddTextItem(9, "text", "license");
  source.AddTextFileItem(eoIgnore, false, optfNone, "license", "<install>license.rtf").SetLgID(9);

  TXInstall copy;
  // Assign copies the options, language list, design, app items and script items.
  ASSERT_TRUE(copy.Assign(source));
  EXPECT_EQ(ObjectToText(copy, true), ObjectToText(source, true));
  ASSERT_EQ(copy.Items().Count(), 2);
  // The items are separate objects, so changing one script does not touch the other.
  EXPECT_NE(copy.Items().Item(0), source.Items().Item(0));  // a copy, not shared
  ASSERT_EQ(copy.GeneralItems().size(), 1u);
  // The copy is already sorted: its text file item has resolved the language-9 "license" text
  // without a SortSections call.
  EXPECT_EQ(dynamic_cast<TXUITextFileItem&>(*copy.GeneralItems()[0]).m_text, "text");
  EXPECT_EQ(copy.AppItems().Item(0).m_uiInfo->Item(0).Name(), "Publisher");

  // Clear empties both item lists, resets options and empties the sorted lists too.
  copy.Clear();
  EXPECT_EQ(copy.Items().Count(), 0);
  EXPECT_EQ(copy.AppItems().Count(), 0);
  EXPECT_FALSE(copy.m_optSilent);
  EXPECT_TRUE(copy.GeneralItems().empty());
}

TEST_F(InstallScript, UninstallInformationKeepsItsNamesInFormText) {
  TXCustomUI script;
  TXUIAppItem& app = script.AppItems().Add();
  app.m_uiInfo->AddNamed("Publisher", "Norvane Marketing & Publishing");
  app.m_uiInfo->AddNamed("URLInfoAbout", "https://www.norvane.example/");
  app.m_cleanFolders->Add("<appdata>Norvane\\Desktop\\");

  auto read = TextToObject(ObjectToText(script, true));
  ASSERT_NE(read, nullptr);
  const TXUIAppItem& back = dynamic_cast<TXCustomUI&>(*read).AppItems().Item(0);
  ASSERT_EQ(back.m_uiInfo->Count(), 2);
  EXPECT_EQ(back.m_uiInfo->Item(0).Name(), "Publisher");
  EXPECT_EQ(back.m_uiInfo->Item(0).Text(), "Norvane Marketing & Publishing");
  EXPECT_EQ(back.m_uiInfo->Item(1).Name(), "URLInfoAbout");
  // Text() ends each line with "\r\n", including the last one.
  EXPECT_EQ(back.m_cleanFolders->Text(), "<appdata>Norvane\\Desktop\\\r\n");
  // The launch operation was never set, so "open" is the default it is constructed with.
  EXPECT_EQ(back.m_launchOperation, "open");
}

TEST_F(InstallScript, InstallDataStartsWithAClearedScript) {
  TXInstallData data;
  EXPECT_EQ(data.Install().Items().Count(), 0);
  // Even an empty script keeps the constructor defaults, such as the desktop shortcut option being
  // on.
  EXPECT_TRUE(data.Install().m_optShowCreateDesktopShortcut);
  EXPECT_EQ(data.Languages().Count(), 0);
}

}  // namespace
}  // namespace kelo::test
