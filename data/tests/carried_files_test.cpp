/*
 * Checks the components packed into the program through the carried-files lookup. It verifies that
 * the table holds exactly the expected eleven components and that each loads into its class. It
 * checks that the setup box holds its eleven files with the expected compression and versions, and
 * that the data files inside it read back with their own readers. It also checks that the layout
 * defaults have their fixed shapes and that the pictures decode at their sizes. Classes are
 * registered once for the whole suite, before the first test runs.
 */
#include "data/carried_files.h"

#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "imaging/calendar_colors.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"
#include "imaging/image_classes.h"
#include "imaging/image_items.h"
#include "package/adv_data.h"
#include "package/adv_filer.h"
#include "package/adv_part_data.h"
#include "package/package_classes.h"
#include "streams/stream_items.h"
#include "persist/persist_classes.h"
#include "package/calendar_files.h"

namespace kelo {
namespace {

class CarriedFiles : public ::testing::Test {
 protected:
  // Registration goes into the shared ClassRegistry once per suite, not once per test.
  static void SetUpTestSuite() {
    RegisterPersistClasses(ClassRegistry());
    RegisterImageClasses(ClassRegistry());
    RegisterPackageClasses(ClassRegistry());
    RegisterCalendarFileClasses(ClassRegistry());
  }
};

TEST_F(CarriedFiles, EveryComponentLoadsIntoItsClass) {
  struct Expected {
    const char* module;
    const char* name;
    const char* className;
  } expected[] = {
      {"UniQ", "HelpStream", "TXStreamBox"},
      {"UniQ", "TermsStream", "TXStreamBox"},
      {"UniQ", "Images", "TXImagesBox"},
      {"LayoutModule", "DefaultColors", "TXStreamBox"},
      {"LayoutModule", "DefaultAdv", "TXStreamBox"},
      {"LayoutModule", "DefaultImageLicense", "TXStreamBox"},
      {"LayoutModule", "LayoutStream", "TXStreamBox"},
      {"LayoutModule", "WEImages", "TXImagesBox"},
      {"SetupModule", "SetupBox", "TXStreamsBox"},
      {"SetupModule", "Images", "TXImagesBox"},
      {"MosaicModule", "ShadowImages", "TXImagesBox"},
  };
  // The size check makes the list exhaustive: a component added to the table without an entry here
  // fails the test.
  ASSERT_EQ(CarriedComponents().size(), std::size(expected));
  for (const Expected& e : expected) {
    const TXCarriedComponent* c = FindCarriedComponent(e.module, e.name);
    ASSERT_NE(c, nullptr) << e.module << "." << e.name;
    EXPECT_EQ(c->className, e.className);
    std::unique_ptr<TXPersistent> component;
    // The class name recorded in the table picks the object to load into; any name other than the
    // two stream boxes is taken as TXImagesBox.
    if (c->className == "TXStreamBox")
      component = std::make_unique<TXStreamBox>();
    else if (c->className == "TXStreamsBox")
      component = std::make_unique<TXStreamsBox>();
    else
      component = std::make_unique<TXImagesBox>();
    EXPECT_TRUE(LoadCarriedComponent(e.module, e.name, *component)) << errors::LastText();
  }
  // The lookup ignores letter case in both the module and the component name.
  EXPECT_NE(FindCarriedComponent("setupmodule", "SETUPBOX"), nullptr);
  TXStreamBox box;
  // A name not in the table fails to load, and the error text names it as module.name.
  EXPECT_FALSE(LoadCarriedComponent("SetupModule", "Missing", box));
  EXPECT_NE(errors::LastText().find("SetupModule.Missing"), std::string::npos);
}

TEST_F(CarriedFiles, TheSetupBoxHoldsTheElevenSetupFiles) {
  TXStreamsBox setup;
  ASSERT_TRUE(LoadCarriedComponent("SetupModule", "SetupBox", setup));
  const char* names[] = {"setup.exe",       "nvui4.exe",        "kelo.exe",    "mykelo.exe",
                         "photorec.exe",    "enlicense.rtf",    "kelo_tv.adv", "tv.toc",
                         "tv_trivanto.toc", "endefault.xqnote", "kelo.ini"};
  // There must be exactly eleven streams, so an extra file in the setup box fails here even when
  // all the named ones are present.
  ASSERT_EQ(setup.Streams().Count(), 11);
  for (const char* name : names) {
    TXCustomStreamItem* item = FindStream(setup.Streams(), name);
    ASSERT_NE(item, nullptr) << name;
    const TXStreamObject& data = item->Data();
    EXPECT_FALSE(data.IsEmpty()) << name;
    // The recorded size must agree with the number of bytes actually held.
    EXPECT_EQ(data.Size(), static_cast<int64_t>(data.Bytes().size())) << name;
    EXPECT_NE(data.TimeStamp(), 0) << name;
    // Every setup file is carried compressed except the settings, which are a zlib stream already.
    EXPECT_EQ(data.Compressed(), std::string(name) != "kelo.ini") << name;
    const bool program = std::string(name).ends_with(".exe");
    // Only the .exe files carry a version, and theirs must equal the build's KELO_CARRIED_VERSION.
    EXPECT_EQ(data.Version().empty(), !program) << name;
    if (program) {
      EXPECT_EQ(data.Version(), KELO_CARRIED_VERSION);
      // The first four bytes of each program must be the ELF magic: 0x7f followed by "ELF".
      EXPECT_EQ(std::string(data.Bytes().begin(), data.Bytes().begin() + 4),
                "\x7f"
                "ELF")
          << name;
    }
  }
  EXPECT_EQ(FindStream(setup.Streams(), "kelo.exe")->Data().DataClass(), ".exe");

  // The stored form holds ten files as "CData" and the settings as "Data".
  const TXCarriedComponent* stored = FindCarriedComponent("SetupModule", "SetupBox");
  const std::string form(stored->form.begin(), stored->form.end());
  auto count = [&](const std::string& what) {
    size_t n = 0;
    // The search restarts one character after each hit, so every occurrence is counted.
    for (size_t at = form.find(what); at != std::string::npos; at = form.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Data.CData = {"), 10u);
  EXPECT_EQ(count("Data.Data = {"), 1u);

  // The settings: a deflated XML settings object of the calendar.
  TXKeloIni settings;
  // The edition is cleared first, so the check below shows it was read from the file.
  settings.m_edition.clear();
  ASSERT_TRUE(ReadKeloIniFile(FindStream(setup.Streams(), "kelo.ini")->Data().Bytes(), settings));
  EXPECT_EQ(settings.m_edition, "Trivanto");
  EXPECT_EQ(FindStream(setup.Streams(), "kelo.ini")->Data().Bytes()[0], 0x78);  // a zlib header

  // The licence is the RTF text with CR LF line ends.
  const auto& rtf = FindStream(setup.Streams(), "enlicense.rtf")->Data().Bytes();
  std::string licence(rtf.begin(), rtf.end());
  // rfind from position 0 can only match at the start, so this is a starts-with test.
  EXPECT_EQ(licence.rfind("{\\rtf1\\ansi", 0), 0u);
  EXPECT_NE(licence.find("\r\n"), std::string::npos);
}

TEST_F(CarriedFiles, TheDataFilesReadBackWithTheirFilers) {
  TXStreamsBox setup;
  ASSERT_TRUE(LoadCarriedComponent("SetupModule", "SetupBox", setup));
  // Each call builds a fresh memory stream over a copy of the bytes, so every reader starts at the
  // beginning.
  auto bytes = [&](const char* name) {
    return TXMemoryStream(std::vector<uint8_t>(FindStream(setup.Streams(), name)->Data().Bytes().begin(),
                                               FindStream(setup.Streams(), name)->Data().Bytes().end()));
  };
  for (const char* name : {"tv.toc", "tv_trivanto.toc"}) {
    TXTocData toc;
    TXMemoryStream stream = bytes(name);
    ASSERT_TRUE(ReadTocFile(stream, toc)) << name << ": " << errors::LastText();
    EXPECT_FALSE(toc.m_title.empty());
    EXPECT_GT(toc.Items().Count(), 0);
  }
  TXQuickNotes notes;
  TXMemoryStream noteStream = bytes("endefault.xqnote");
  ASSERT_TRUE(ReadQuickNotesFile(noteStream, notes)) << errors::LastText();
  ASSERT_EQ(notes.Notes().Count(), 1);
  EXPECT_NE(notes.Notes().Item(0).m_text.find("Welcome"), std::string::npos);
  // A table of contents is no notes file: the signatures keep them apart.
  TXMemoryStream tocStream = bytes("tv.toc");
  // Reading a table of contents as a notes file fails, with the error code ecChecksum.
  EXPECT_FALSE(ReadQuickNotesFile(tocStream, notes));
  EXPECT_EQ(errors::LastCode(), ecChecksum);

  TXAdvData clients;
  TXMemoryStream clientStream = bytes("kelo_tv.adv");
  ASSERT_TRUE(LoadAdvData(clients, clientStream)) << errors::LastText();
  EXPECT_GT(clients.Clients().Count(), 0);
}

TEST_F(CarriedFiles, TheLayoutDefaults) {
  TXStreamBox colors;
  ASSERT_TRUE(LoadCarriedComponent("LayoutModule", "DefaultColors", colors));
  // The colours file is 524 bytes, equal to DefaultColorsFile(), and stored uncompressed.
  EXPECT_EQ(colors.Data().Bytes().size(), 524u);
  EXPECT_EQ(std::string(colors.Data().Bytes().begin(), colors.Data().Bytes().end()), DefaultColorsFile());
  EXPECT_FALSE(colors.Data().Compressed());

  TXStreamBox adverts;
  ASSERT_TRUE(LoadCarriedComponent("LayoutModule", "DefaultAdv", adverts));
  TXAdvData adv;
  TXMemoryStream advStream(std::vector<uint8_t>(adverts.Data().Bytes().begin(), adverts.Data().Bytes().end()));
  ASSERT_TRUE(LoadAdvData(adv, advStream)) << errors::LastText();
  const char* names[] = {"Desktop1", "Desktop2", "Desktop3", "Desktop4"};
  // Desktop1 and Desktop3 each hold one advert; the other two hold none.
  const int counts[] = {1, 0, 1, 0};
  for (int i = 0; i < 4; ++i) {
    TXBillboardItem* board = adv.FindBillboard(names[i]);
    ASSERT_NE(board, nullptr) << names[i];
    ASSERT_EQ(board->Ads().Count(), counts[i]) << names[i];
    if (counts[i] == 0) continue;
    const TXAdPart& part = board->Ads().Item(0).Part();
    // Each advert's part has format 1 and holds a 240 x 65 simple map object with a non-empty link
    // and hint.
    EXPECT_EQ(part.Format(), 1u);
    auto* map = dynamic_cast<const TXSimpleMapObject*>(part.Data());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Width(), 240);
    EXPECT_EQ(map->Height(), 65);
    EXPECT_FALSE(map->Hit().m_link.empty());
    EXPECT_FALSE(map->Hit().m_hint.empty());
  }

  TXStreamBox licence;
  ASSERT_TRUE(LoadCarriedComponent("LayoutModule", "DefaultImageLicense", licence));
  EXPECT_EQ(licence.Data().DataClass(), ".txt");
  EXPECT_TRUE(licence.Data().Compressed());
}

TEST_F(CarriedFiles, ThePicturesDecodeAtTheirSizes) {
  struct Picture {
    const char* module;
    const char* name;
    int width, height;
    bool png;
  } pictures[] = {
      {"UniQ", "yellow", 64, 64, true},
      {"UniQ", "green", 64, 64, true},
      {"SetupModule", "top", 473, 60, false},
  };
  for (const Picture& p : pictures) {
    TXImagesBox box;
    // Each picture is looked up by name in the Images box of its module.
    ASSERT_TRUE(LoadCarriedComponent(p.module, "Images", box));
    TXImageItem* item = box.Images().FindByName(p.name);
    ASSERT_NE(item, nullptr) << p.name;
    const auto bytes = item->Data().Bytes();
    TXBitmap bitmap;
    bool alpha = false;
    // The two lamps are PNG and the banner is JPEG; the stored data class must match the format.
    ASSERT_TRUE(p.png ? DecodePng(bytes, bitmap, alpha) : DecodeJpeg(bytes, bitmap)) << p.name;
    EXPECT_EQ(bitmap.Width(), p.width) << p.name;
    EXPECT_EQ(bitmap.Height(), p.height) << p.name;
    EXPECT_EQ(item->Data().DataClass(), p.png ? "TPngImage" : "TJPEGImage");
    if (p.png) {
      EXPECT_TRUE(alpha);
      // Only the PNG lamps are checked for alpha: their corner pixel must be fully transparent and
      // their centre fully opaque.
      EXPECT_EQ(bitmap.Pixel(0, 0)[3], 0) << "a see-through corner";
      EXPECT_EQ(bitmap.Pixel(32, 32)[3], 255) << "an opaque middle";
    }
  }
}

}  // namespace
}  // namespace kelo
