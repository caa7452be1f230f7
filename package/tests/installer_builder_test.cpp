// The installer builder: the layout of the installer file, the script it
// carries, and failures that leave the user's file alone.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/progress.h"
#include "core/worker.h"
#include "imaging/image_items.h"
#include "install_test_machine.h"
#include "package/foto_pack.h"
#include "package/foto_pack_filer.h"
#include "package/install_filer.h"
#include "package/install_script.h"
#include "package/installer_builder.h"
#include "streams/stream_items.h"
#include "package_test_support.h"
#include "persist/container_stream.h"
#include "persist/object_text.h"

namespace kelo::test {
namespace {

namespace fs = std::filesystem;

// Copies the string's characters as bytes, with no terminator added. The tests use it to compare
// output files with known text.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Bytes that look like a program: some text, some noise.
std::vector<uint8_t> ProgramBytes(const std::string& name, size_t size) {
  // The result is built in rounds: marker text plus the name, then 32 noise bytes, repeated until
  // the buffer is at least size long.
  std::vector<uint8_t> bytes;
  // Seeds the noise from the name's hash. Different names give different bytes, and one name gives
  // the same bytes each time within a process, so Carried can be compared with what the script
  // reads back.
  uint32_t x = static_cast<uint32_t>(std::hash<std::string>{}(name));
  while (bytes.size() < size) {
    // The two adjacent literals join into one, and adding name yields a std::string, so the loop
    // sees no terminating zero.
    for (char c : "\x7F" "ELF " + name) bytes.push_back(static_cast<uint8_t>(c));
    for (int i = 0; i < 32; ++i) {
      // One 32-bit linear congruential step, wrapping through unsigned overflow. The top byte is
      // kept as the noise.
      x = x * 1664525u + 1013904223u;
      bytes.push_back(static_cast<uint8_t>(x >> 24));
    }
  }
  // The last round overshoots, so it is cut back. For example, "kelo.exe" gives 5 + 8 + 32 = 45
  // bytes a round, so 3000 bytes take 67 rounds (3015 bytes) and 15 are trimmed.
  bytes.resize(size);
  return bytes;
}

// Prepare creates one stream per name. The builder must find each one by name, and AFailedBuild
// removes some of them to make builds fail.
const char* const kCarried[] = {"setup.exe",       "nvui4.exe",     "kelo.exe",         "mykelo.exe",
                                "photorec.exe",    "enlicense.rtf", "kelo_tv.adv",      "tv.toc",
                                "tv_trivanto.toc", "endefault.xqnote", "kelo.ini"};

// One expected script item: class, target (its DisplayText), error options,
// undo flag, options (-1: the class has none), condition, language, FolderID
// (-1: none) and the carried stream whose bytes it holds.
struct TXExpectedItem {
  const char* className;
  std::string target;
  TXUIErrorOptions errorOptions;
  bool saveUndo;
  int options;
  TXUIConditions condition;
  uint32_t lg;
  int folderID;
  const char* source;
};

// Shorthands for the condition column of the table: always, or always plus the demo bit.
constexpr TXUIConditions A = kCondAlways;
constexpr TXUIConditions AD = kCondAlways | CondBit(cdDemo);

// The items in the order the builder must write them. TheScriptHoldsTheItemsOfTheTable compares
// them index by index, so the order here matters. Without settings there are 28 items.
std::vector<TXExpectedItem> ExpectedItems(bool withSettings) {
  std::vector<TXExpectedItem> items = {
      {"TXUIFolderItem", "<ui>", eoShow, false, -1, A, 0, -1, nullptr},
      {"TXUIFileItem", "<ui>nvui4.exe", eoShow, false, optfIfNewer, A, 0, -1, "nvui4.exe"},
      {"TXUITextItem", "license", eoIgnore, false, -1, AD, 9, -1, nullptr},
      {"TXUIFolderItem", "<install>", eoAbort, true, -1, AD, 0, -1, nullptr},
      {"TXUIFolderItem", "<install>Pictures\\", eoAbort, true, -1, AD, 0, -1, nullptr},
      {"TXUIFolderItem", "<appdata>Norvane\\Desktop\\", eoAbort, true, -1, A, 0, -1, nullptr},
      {"TXUIFolderItem", "<appdata>Norvane\\Desktop\\Editions\\", eoAbort, true, -1, A, 0, -1, nullptr},
      {"TXUIFolderItem", "<appdata>Norvane\\Desktop\\Calendars\\Default\\QNotes\\", eoAbort, true, -1, A, 0, -1,
       nullptr},
      {"TXUITextFileItem", "<install>prslicense.rtf", eoIgnore, true, optfNone, A, 0, -1, nullptr},
      {"TXUIFileItem", "<install>kelo.exe", eoAbort, true, optfIfNewer, A, 0, -1, "kelo.exe"},
      {"TXUIFileItem", "<install>mykelo.exe", eoAbort, true, optfIfNewer, A, 0, -1, "mykelo.exe"},
      {"TXUIFileItem", "<install>ephotorec.exe", eoAbort, true, optfIfNewer, A, 0, -1, "photorec.exe"},
      {"TXUIFileItem", "<install>Pictures\\Spring by Ann.wfp", eoAbort, true, optfNone, A, 0, -1, nullptr},
      {"TXUIFileItem", "<install>clients.tmp", eoAbort, true, optfNone, A, 0, -1, "kelo_tv.adv"},
      {"TXUIFileItem", "<appdata>Norvane\\Desktop\\Editions\\tv.toc", eoShow, false, optfFailIfExists, A, 0, -1,
       "tv.toc"},
      {"TXUIFileItem", "<appdata>Norvane\\Desktop\\Editions\\tv_trivanto.toc", eoShow, false, optfFailIfExists, A,
       0, -1, "tv_trivanto.toc"},
      {"TXUIFileItem", "<appdata>Norvane\\Desktop\\Calendars\\Default\\QNotes\\default.xqnote", eoShow, false,
       optfFailIfExists, A, 9, -1, "endefault.xqnote"},
      {"TXUIRegKeyItem", "Software\\Norvane\\Kelo\\", eoIgnore, false, optrNone, A, 0, -1, nullptr},
      {"TXUIRegValItem", "Software\\Norvane\\Kelo\\LgID", eoIgnore, true, optrNone, A, 9, -1, nullptr},
      {"TXUIDelRegValItem", "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Norvane Wallpaper Calendar",
       eoIgnore, false, optrNone, A, 9, -1, nullptr},
      {"TXUIGroupItem", "<group>", eoShow, true, -1, A, 0, 2, nullptr},
      {"TXUIDelIconItem", "<group>\\Kelo Wallpaper.lnk", eoIgnore, false, -1, A, 0, 2, nullptr},
      {"TXUIDelIconItem", "<group>\\Uninstall Kelo Wallpaper.lnk", eoIgnore, false, -1, A, 0, 2, nullptr},
      {"TXUIDelIconItem", "Kelo Wallpaper.lnk", eoIgnore, false, -1, A, 0, 0, nullptr},
      {"TXUIDelIconItem", "<group>\\Norvanix Kelo - Wallpaper Calendar.lnk", eoIgnore, false, -1, A, 0, 2, nullptr},
      {"TXUIDelIconItem", "Norvanix Kelo.lnk", eoIgnore, false, -1, A, 0, 0, nullptr},
      {"TXUIIconItem", "<group>\\Kelo Calendar.lnk", eoShow, true, -1, A, 0, 2, nullptr},
      {"TXUIIconItem", "Kelo Calendar.lnk", eoShow, true, -1, A, 0, 0, nullptr},
  };
  // The settings file goes in at index 16, after the two .toc files and before default.xqnote, so
  // every later item moves down by one. The package stays at index 12 either way, as the tests
  // that read Item(12) rely on.
  if (withSettings)
    items.insert(items.begin() + 16, {"TXUIFileItem", "<appdata>Norvane\\Desktop\\kelo.ini", eoIgnore, false,
                                      optfFailIfExists, A, 0, -1, "kelo.ini"});
  return items;
}

// The value of an ordinal property, or -1 when the class has none of that name.
int64_t Ordinal(const TXPersistent& obj, const char* name) {
  // Looks the property up by name through the class info, so an item class without Options or
  // FolderID gives -1 instead of failing.
  const TXPropInfo* prop = obj.ClassInfo().FindProperty(name);
  return prop ? std::get<int64_t>(prop->Get(obj)) : -1;
}

// Each test gets its own temporary folder, output path, carried streams, banner and one-picture
// package.
class InstallerBuilder : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(); }

  // The carried files, the banner and a package of one picture.
  void Prepare() {
    // Prepare also runs in the middle of a test to restore a full set after a stream was removed,
    // so it first clears the error state and every collection.
    errors::Clear();
    m_streams.Clear();
    m_images.Images().Clear();
    m_pack.Clear();
    for (const char* name : kCarried) {
      TXStreamItem& item = *m_streams.Add();
      item.SetName(name);
      // The licence is RTF holding two non-ASCII bytes, which the builder must convert (see
      // TheScriptDescribesTheCalendarAndCarriesThePackage). Every other stream gets 3000 generated
      // bytes.
      item.Data().DataStream().Bytes() =
          std::string(name) == "enlicense.rtf" ? Bytes("{\\rtf1\\ansi Licence \xE9t\xE9}") : ProgramBytes(name, 3000);
      // The declared size is set from the bytes just stored, so size and data always agree.
      item.Data().SetSize(static_cast<int64_t>(item.Data().Bytes().size()));
      // Only kelo.exe gets its own version; the app item's version must copy it. The other streams
      // share one version.
      item.Data().SetVersion(std::string(name) == "kelo.exe" ? "6.1.0.640" : "1.0.0.1");
      item.Data().SetTimeStamp(45000.25);
    }
    TXImageItem& top = *m_images.Images().Add();
    top.SetName("top");
    // The banner must be named top. Its fill colour is the one both design top colours must take.
    SetPicture(top.Data(), 473, 60, 0xA35C29);
    // The title is set for language 9 only. ATitleWithoutDefaultLanguageText clears it to show
    // that no other language's text is used.
    m_pack.Header().Title().Set(9, "Spring");
    SetPicture(m_pack.Fotos().Add()->Data(), 64, 48, 0x336699);
  }

  std::vector<uint8_t> Carried(const char* name) {
    std::span<const uint8_t> bytes = FindStream(m_streams, name)->Data().Bytes();
    return {bytes.begin(), bytes.end()};
  }

  // Builds into m_output with the fixture's collections. The callback in the first slot counts
  // into m_yields, and the second slot is left empty.
  bool Build(bool withSettings = false) {
    return BuildInstaller(m_output, "Spring by Ann", m_pack, withSettings, m_streams, m_images,
                          {[this] { ++m_yields; }, nullptr});
  }

  std::vector<uint8_t> ReadOutput() {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadFile(m_output, bytes));
    return bytes;
  }

  // Reads the install data of the built file.
  void ReadInstaller(TXInstallData& data) {
    // The built file is read whole into memory before the filer loads it.
    TXMemoryStream file(ReadOutput());
    TXInstallFiler filer;
    filer.Setup(&data, 0, {});
    // The install data starts right after the setup program, so the filer is given that length as
    // its base offset.
    filer.SetBaseOffset(static_cast<int64_t>(Carried("setup.exe").size()));
    // A failed ASSERT here returns only from this helper, so the calling test goes on with
    // whatever was loaded.
    ASSERT_TRUE(filer.LoadFromStream(file));
  }

  // Declared first, so its class registrations and fixed clock are in place before the other
  // members are built. It is also destroyed last.
  TXPackageTestEnvironment m_env;
  TXTempFolder m_temp{"kelo_installer"};
  // Member initialisers run in declaration order, so m_temp already exists when its path is used
  // here.
  std::string m_output = (m_temp.Path() / "Spring by Ann.exe").string();
  TXStreamCollection m_streams;
  TXImagesBox m_images;
  TXFotoSaverPack m_pack;
  int m_yields = 0;
};

TEST_F(InstallerBuilder, TheInstallerIsTheSetupProgramFollowedByTheInstallContainer) {
  ASSERT_TRUE(Build()) << errors::LastText();
  EXPECT_EQ(m_yields, 5);
  // The build must switch the object-text hooks back to XML afterwards, although the records
  // checked below were written as form text.
  EXPECT_EQ(CurrentObjectTextHooks().writeText, XmlObjectTextHooks().writeText);

  std::vector<uint8_t> file = ReadOutput();
  const std::vector<uint8_t> setup = Carried("setup.exe");
  ASSERT_GT(file.size(), setup.size());
  EXPECT_TRUE(std::equal(setup.begin(), setup.end(), file.begin()));
  // The container's opening marker must follow the setup bytes directly, with no padding between
  // them.
  EXPECT_EQ(std::memcmp(file.data() + setup.size(), "XXFQ", 4), 0);
  EXPECT_EQ(std::memcmp(file.data() + file.size() - 16, "XXEQ", 4), 0);  // nothing behind the end record

  TXMemoryStream stream(file);
  TXQStream container;
  // Opened at the setup length as its offset, the same base offset ReadInstaller uses.
  ASSERT_TRUE(container.OpenStream(ofReadable, stream, false, nullptr, static_cast<int64_t>(setup.size())));
  EXPECT_TRUE(container.IsComplete());
  // The built installer carries no signature.
  EXPECT_TRUE(container.Signature().IsEmpty());
  ASSERT_EQ(container.Groups().Count(), 2u);
  EXPECT_EQ(container.Groups()[0].name, "Languages");
  EXPECT_EQ(container.Groups()[1].name, "Data");
  // Every object record (object texts -3, item texts -4, component texts -5
  // and data indexes -6) is form text.
  const TXRGroupObject& data = container.Groups()[1];
  ASSERT_EQ(data.tables.size(), 29u);  // the script and its 28 items
  int records = 0;
  for (size_t t = 0; t < data.tables.size(); ++t) {
    for (size_t e = 0; e < data.tables[t].entries.size(); ++e) {
      int32_t id = data.tables[t].entries[e].id;
      // Only ids -3 to -6 are object records; entries with any other id are skipped.
      if (id > -3 || id < -6) continue;
      TXMemoryStream text;
      ASSERT_TRUE(container.ReadItem("Data", t, e, text));
      ASSERT_GE(text.Bytes().size(), 7u);
      // Form text starts with the seven bytes "object ", space included. On failure the table and
      // entry are printed.
      EXPECT_EQ(std::string(text.Bytes().begin(), text.Bytes().begin() + 7), "object ") << t << "/" << e;
      ++records;
    }
  }
  EXPECT_EQ(records, 2 * 29);  // a text and a data index in every table

  struct stat st {};
  ASSERT_EQ(::stat(m_output.c_str(), &st), 0);
  // The output must be executable by its owner.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

// The file contents are compressed on every core as the container reaches
// them, and the installer is the setup program followed by exactly the
// container the install filer writes on its own, the same in every run.
TEST_F(InstallerBuilder, ParallelCompressionWritesTheBytesOfTheFiler) {
  TXMemoryStream package(ProgramBytes("package", 700000));
  // Overwrites every seventh byte with a slowly rising value (i = 700 gives 21700 >> 8 = 84), so
  // the data is not only the generator's repeating pattern.
  for (size_t i = 0; i < package.Bytes().size(); i += 7) package.Bytes()[i] = static_cast<uint8_t>(i * 31 >> 8);
  TXInstallData data;
  ASSERT_TRUE(ComposeInstallScript(data.Install(), package, "Spring", "Spring", true, m_streams, m_images));
  // The reference is saved as form text, the same way the builder writes its records.
  TXScopedObjectTextHooks formText(FormObjectTextHooks());

  const std::vector<uint8_t> setup = Carried("setup.exe");
  TXMemoryStream expected(setup);
  // Positioned at the end of the setup bytes, so the container copied below follows them.
  expected.SetPosition(static_cast<int64_t>(setup.size()));
  {
    TXMemoryStream container;
    TXInstallFiler filer;
    // The reference is compressed at the maximum level. AppendContainer's parallel output must
    // match it byte for byte.
    filer.SetCompressionLevel(zcMax);
    filer.Setup(&data, 0, {});
    ASSERT_TRUE(filer.SaveToStream(container));
    // Rewound so that the copy starts at the container's first byte.
    ASSERT_TRUE(container.SetPosition(0));
    expected.CopyFrom(container);
  }

  for (int run = 0; run < 2; ++run) {  // the second run copies what the first compressed
    TXMemoryStream out;
    TXSpanStream setupStream(setup);
    TXProgress progress;
    // AppendContainer returns the total length of its output, setup bytes included.
    EXPECT_EQ(AppendContainer(out, setupStream, data, &progress), static_cast<int64_t>(expected.Bytes().size()));
    EXPECT_TRUE(std::ranges::equal(std::as_const(out).Bytes(), std::as_const(expected).Bytes())) << run;
  }
}

TEST_F(InstallerBuilder, TheScriptHoldsTheItemsOfTheTable) {
  for (bool withSettings : {false, true}) {
    SCOPED_TRACE(withSettings ? "with the settings file" : "without the settings file");
    ASSERT_TRUE(Build(withSettings)) << errors::LastText();
    TXInstallData read;
    ReadInstaller(read);
    const TXUIObjectList& items = read.Install().Items();
    std::vector<TXExpectedItem> expected = ExpectedItems(withSettings);
    ASSERT_EQ(items.Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < items.Count(); ++i) {
      const TXExpectedItem& e = expected[static_cast<size_t>(i)];
      const TXUICustomItem& item = *items.Item(i);
      SCOPED_TRACE("item " + std::to_string(i + 1) + " " + e.target);
      EXPECT_EQ(item.ClassName(), e.className);
      EXPECT_EQ(item.DisplayText(), e.target);
      EXPECT_EQ(item.m_errorOptions, e.errorOptions);
      EXPECT_EQ(item.m_saveUndo, e.saveUndo);
      // Ordinal gives -1 for classes without Options or FolderID, which matches the -1 entries in
      // the table.
      EXPECT_EQ(Ordinal(item, "Options"), e.options);
      EXPECT_EQ(item.m_condition, e.condition);
      EXPECT_EQ(item.LgID(), e.lg);
      EXPECT_EQ(Ordinal(item, "FolderID"), e.folderID);
      // No item that is read back may be marked as an undo item.
      EXPECT_FALSE(item.m_isUndo);
      if (e.source) {
        // In the table, only TXUIFileItem rows have a source, so this cast holds for each row it
        // runs on.
        const auto& file = dynamic_cast<const TXUIFileItem&>(item);
        EXPECT_EQ(file.Data().DataStream().Bytes(), Carried(e.source));
        EXPECT_EQ(file.Data().Version(), std::string(e.source) == "kelo.exe" ? "6.1.0.640" : "1.0.0.1");
        EXPECT_DOUBLE_EQ(file.Data().TimeStamp(), 45000.25);
      }
    }
  }
}

TEST_F(InstallerBuilder, TheScriptDescribesTheCalendarAndCarriesThePackage) {
  ASSERT_TRUE(Build()) << errors::LastText();
  TXInstallData read;
  ReadInstaller(read);
  const TXInstall& install = read.Install();
  EXPECT_EQ(install.m_title, "Kelo Calendar: Spring");
  EXPECT_EQ(install.m_defaultFolderName, "<wpf>Norvane\\Kelo");
  EXPECT_EQ(install.m_defaultGroupName, "Norvane");
  EXPECT_EQ(install.m_defaultFolderExt, "Kelo");
  EXPECT_EQ(install.m_uiExt, "Norvane");
  EXPECT_TRUE(install.m_optShowCreateDesktopShortcut);
  // All four flags must be off.
  EXPECT_FALSE(install.m_optShowApps || install.m_optAdminRequired || install.m_optSilent || install.m_optRestart);

  EXPECT_EQ(install.Design().m_topColor1, 0xA35C29);
  EXPECT_EQ(install.Design().m_topColor2, 0xA35C29);
  EXPECT_EQ(install.Design().m_fontColor, 0xF6EBDF);
  EXPECT_EQ(install.Design().m_shadowColor, 0);
  // The banner must be carried byte for byte as it is in the images box.
  EXPECT_EQ(install.Design().TopImage().DataStream().Bytes(),
            m_images.Images().Item(0).Data().DataStream().Bytes());

  ASSERT_EQ(install.AppItems().Count(), 1);
  const TXUIAppItem& app = install.AppItems().Item(0);
  EXPECT_TRUE(app.m_optRequired && app.m_optSaveLog && app.m_optCleanFolders);
  EXPECT_FALSE(app.m_optShowComponentsTitle);
  EXPECT_EQ(app.m_title, "Kelo Calendar");
  EXPECT_EQ(app.m_logTitle, "Trivanto Kelo");
  EXPECT_EQ(app.m_version, "6.1.0.640");
  TXStringList mutexes, windows;
  mutexes.SetText(app.m_mutex);
  windows.SetText(app.m_wndTitle);
  // Both lists are parsed from the app item's text fields into one name per entry.
  ASSERT_EQ(mutexes.Count(), 5);
  EXPECT_EQ(mutexes[0], "Norvanix Kelo - Wallpaper Calendar");
  EXPECT_EQ(mutexes[1], "Trivanto Kelo");
  ASSERT_EQ(windows.Count(), 6);
  EXPECT_EQ(windows[1], "Kelo Wallpaper");
  // Windows 3 to 5 must be the same names as mutexes 2 to 4.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(windows[3 + i], mutexes[2 + i]);  // the same earlier editions
  EXPECT_EQ(app.m_mutexTitle, "Norvanix Kelo - Wallpaper Calendar");
  EXPECT_EQ(app.m_launch, "<install>kelo.exe");
  EXPECT_EQ(app.m_uiExe, "<ui>nvui4.exe");
  EXPECT_EQ(app.m_uiLog, "<install>kelo.xui");
  EXPECT_EQ(app.m_icon, "<install>kelo.exe");
  // The clean-folders list is one line ending in CR LF.
  EXPECT_EQ(app.m_cleanFolders->Text(), "<appdata>Norvane\\Desktop\\\r\n");
  ASSERT_EQ(app.m_uiInfo->Count(), 2);
  EXPECT_EQ(app.m_uiInfo->Item(0).Name(), "Publisher");
  EXPECT_EQ(app.m_uiInfo->Item(0).Text(), "Norvane Marketing & Publishing");
  EXPECT_EQ(app.m_uiInfo->Item(1).Name(), "URLInfoAbout");

  // The licence, read in the ANSI code page, is kept as UTF-8 and given to the text file item.
  EXPECT_EQ(dynamic_cast<const TXUITextItem&>(*install.Items().Item(2)).m_text, "{\\rtf1\\ansi Licence \xC3\xA9t\xC3\xA9}");
  EXPECT_EQ(dynamic_cast<const TXUITextFileItem&>(*install.Items().Item(8)).m_text,
            "{\\rtf1\\ansi Licence \xC3\xA9t\xC3\xA9}");

  // The package passes its own reader.
  const auto& package = dynamic_cast<const TXUIFileItem&>(*install.Items().Item(12));
  EXPECT_EQ(package.Data().DataClass(), ".wfp");
  EXPECT_EQ(package.Data().Version(), "");
  // The package has no version and is stamped with the environment's fixed clock, not a file time.
  EXPECT_DOUBLE_EQ(package.Data().TimeStamp(), m_env.Now());
  TXMemoryStream bytes(std::vector<uint8_t>(package.Data().Bytes().begin(), package.Data().Bytes().end()));
  TXFotoSaverPack back;
  // Loading it back through the package filer shows the carried bytes still form a readable
  // package.
  ASSERT_TRUE(TXFiler::LoadObjectFromStream(bytes, FilerClass<TXFotoPackFiler>(), back));
  EXPECT_EQ(back.Header().Title().Get(9, false), "Spring");
  EXPECT_EQ(back.Fotos().Count(), 1);
}

// A package of several compression pieces is written while the container
// stores it: the installed bytes are those the package filer writes, its
// size is theirs, and two builds at the same clock are the same bytes.
TEST_F(InstallerBuilder, APackageOfSeveralPiecesIsCarriedByteForByte) {
  for (int i = 0; i < 3; ++i) {
    TXFotoItem& foto = *m_pack.Fotos().Add();
    foto.SetName("noise " + std::to_string(i));
    // Three pictures of 1,000,000 noisy bytes push the package past 2 × 1048576 bytes, so it is
    // stored in several compression pieces.
    foto.Data().DataStream().Bytes() = ProgramBytes("picture " + std::to_string(i), 1000000);
  }
  TXMemoryStream expected;
  ASSERT_TRUE(TXFiler::SaveObjectToStream(expected, FilerClass<TXFotoPackFiler>(), m_pack));
  ASSERT_GT(expected.Size(), 2 * 1048576);

  ASSERT_TRUE(Build()) << errors::LastText();
  const std::vector<uint8_t> first = ReadOutput();
  TXInstallData read;
  ReadInstaller(read);
  const auto& package = dynamic_cast<const TXUIFileItem&>(*read.Install().Items().Item(12));
  // The declared size must equal the length the package filer writes on its own.
  EXPECT_EQ(package.Data().Size(), expected.Size());
  EXPECT_TRUE(std::ranges::equal(package.Data().Bytes(), std::as_const(expected).Bytes()));

  // Progress runs with the bytes written, piece by piece, to the end.
  struct Positions {
    std::vector<int32_t> seen;
    void On(TXNotification& n) {
      if (auto* p = n.As<TXProgressChangedAspect>()) seen.push_back(p->position);
    }
  } positions;
  TXProgressManager manager;
  manager.SubscribeAll(ObserverCallback::Of<&Positions::On>(&positions));
  // A second build reports progress instead of yields. With the clock fixed, its output must equal
  // the first build's.
  ASSERT_TRUE(BuildInstaller(m_output, "Spring by Ann", m_pack, false, m_streams, m_images,
                             {nullptr, manager.Begin("Building")}))
      << errors::LastText();
  EXPECT_EQ(ReadOutput(), first);
  EXPECT_GE(positions.seen.size(), 4u);  // a step at least for every piece written
  EXPECT_TRUE(std::ranges::is_sorted(positions.seen));
  // The last position reported must be 1000.
  EXPECT_EQ(positions.seen.back(), 1000);
}

TEST_F(InstallerBuilder, ATitleWithoutDefaultLanguageTextLeavesThePrefixAlone) {
  m_pack.Header().Title().Clear();
  // Only language 7 has text now, so the title is just the prefix.
  m_pack.Header().Title().Set(7, "Fr\xC3\xBChling");
  ASSERT_TRUE(Build()) << errors::LastText();
  TXInstallData read;
  ReadInstaller(read);
  EXPECT_EQ(read.Install().m_title, "Kelo Calendar: ");
}

TEST_F(InstallerBuilder, AFailedBuildLeavesThePreviousInstallerInPlace) {
  // A carried stream or the banner taken away.
  for (const char* missing : {"setup.exe", "tv.toc", "endefault.xqnote", "top"}) {
    SCOPED_TRACE(missing);
    Prepare();
    if (std::string(missing) == "top")
      m_images.Images().Clear();
    else
      m_streams.Delete(m_streams.IndexOf(*FindStream(m_streams, missing)));
    // An earlier output is written first, so the test can check that a failed build leaves it byte
    // for byte as it was.
    ASSERT_TRUE(WriteFileAtomic(m_output, Bytes("the installer built before")));

    EXPECT_FALSE(Build());
    EXPECT_NE(errors::LastCode(), ecNone);
    EXPECT_EQ(ReadOutput(), Bytes("the installer built before"));
    // The hooks must be back to XML even after a failed build.
    EXPECT_EQ(CurrentObjectTextHooks().writeText, XmlObjectTextHooks().writeText);
    int files = 0;
    // Counts the regular files in the temporary folder. Only the earlier output may remain.
    for (const auto& entry : fs::directory_iterator(m_temp.Path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);  // no temporary file left behind
  }

  // The settings file is only needed when it is shipped.
  Prepare();
  // Without kelo.ini, a build that ships the settings file fails, but one that does not ship it
  // still succeeds.
  m_streams.Delete(m_streams.IndexOf(*FindStream(m_streams, "kelo.ini")));
  EXPECT_FALSE(Build(true));
  EXPECT_TRUE(Build(false));

  // An output file that cannot be created fails without an exception.
  m_output = (m_temp.Path() / "no such folder" / "x.exe").string();
  EXPECT_FALSE(Build());
}

}  // namespace
}  // namespace kelo::test
