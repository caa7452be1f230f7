/*
 * Tests for the build command, which checks a project, trims a copy of it for an edition, and
 * writes an installer made of the setup program's bytes followed by the install data. The fixture
 * loads the data modules and starts a new project. It hands the command services that record every
 * prompt text and count each call to the title and information editors, and that send the output
 * to a temporary file. Tests cover the package name, the order of the checks, what each edition
 * keeps, the cached setup module, and the installer's layout.
 */
#include "app/build_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/errors.h"
#include "imaging/bitmap.h"
#include "imaging/codec_jpeg.h"
#include "package/foto_pack_filer.h"
#include "package/install_filer.h"
#include "package/install_script.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {
namespace fs = std::filesystem;

struct ScriptedPrompt : TXUserPrompt {
  std::vector<std::string> shown;
  // Records each text and always answers mrOk, so every warning is accepted and the build carries
  // on past it.
  int Ask(TXMessageIcon, const std::string& text, const std::vector<TXPromptButton>&) override {
    shown.push_back(text);
    return mrOk;
  }
};

// Encodes a solid-colour 24-bit bitmap as a JPEG at quality 80 and hands it to the image. An
// ASSERT failure here returns only from this helper, not from the test.
void setPicture(TXImageObject& image, int w, int h, TXColor color) {
  TXBitmap b(pf24bit);
  b.SetSize(w, h);
  b.Fill(color);
  TXEncodedPicture e{"TJPEGImage", {}, w, h};
  ASSERT_TRUE(EncodeJpeg(b, 80, e.bytes));
  image.TakeEncoded(e);
}

struct BuildFixture : ::testing::Test {
  test_support::TXTempFolder temp{"kelo_build"};
  const fs::path& dir = temp.Path();
  TXDataModules modules;
  ScriptedPrompt prompt;
  std::string output;
  // How many times the build opened the title editor and the information editor.
  int titleEdits = 0, infoEdits = 0;

  void SetUp() override {
    ASSERT_TRUE(modules.Loaded()) << errors::LastText();
    output = (dir / "calendar.exe").string();
    ASSERT_TRUE(modules.PrjModule.Project.New());
  }
  TXPrjFotoPack& pack() { return modules.PrjModule.ProjectPack; }
  // The information of the project's template picture, whose author the author check reads and
  // Basic and Plus copy onto every picture.
  TXFotoInfoObject& templateInfo() { return *pack().Prj().Foto().Info(); }
  TXBuildCommand command() {
    TXBuildServices s;
    s.prompt = &prompt;
    // The lambdas capture this, so a command must not outlive the fixture.
    s.chooseOutputFile = [this] { return output; };
    s.editTitle = [this] { ++titleEdits; };
    s.editInformation = [this] { ++infoEdits; };
    return TXBuildCommand(modules, s);
  }
  void addPictures(int n) {
    for (int i = 0; i < n; ++i) {
      TXFotoItem* f = pack().Fotos().Add();
      f->SetName("p" + std::to_string(i));
      // Each picture gets its own colour: 0x102030 for i = 0 and 0x204060 for i = 1, and at i = 12
      // the value 0xD1A270 still fits in 24 bits.
      setPicture(f->Data(), 48, 32, 0x102030 * (i + 1));
      f->SetUseInfo(true);
      // Every picture carries an author of its own, so the tests can tell whether an edition
      // replaced it with the template's.
      f->CreateInfo()->Author().Set(0, "Own author " + std::to_string(i));
      f->CreateDisplay();
    }
  }
  void describe() {
    pack().Header().Title().Set(0, "Summer 2014");
    templateInfo().Author().Set(0, "Ann: Photos");
  }
};

TEST(BuildCommandName, CharactersFileNamesCannotHoldAreDropped) {
  // Title and author are joined by " by ", and characters a file name cannot hold are dropped: the
  // colon after "Ann", the slashes, *?"<>| and the tab.
  EXPECT_EQ(TXBuildCommand::PackageName("Summer 2014", "Ann: Photos"), "Summer 2014 by Ann Photos");
  EXPECT_EQ(TXBuildCommand::PackageName("a/b\\c*?\"<>|", "x\ty"), "abc by xy");
}

TEST_F(BuildFixture, ChecksWarnAndOpenTheEditorInOrder) {
  // The checks run in order, and the first one that fails stops the build. With no title, only
  // kNoTitleText is shown and the title editor opens once. Once a title is set, the author check
  // fails next and opens the information editor.
  EXPECT_FALSE(command().BuildEdition(TXEdition::Premium));
  EXPECT_EQ(prompt.shown, std::vector<std::string>{kNoTitleText});
  EXPECT_EQ(titleEdits, 1);
  pack().Header().Title().Set(0, "T");
  EXPECT_FALSE(command().BuildEdition(TXEdition::Premium));
  EXPECT_EQ(prompt.shown.back(), kNoAuthorText);
  EXPECT_EQ(infoEdits, 1);
  templateInfo().Author().Set(0, "A");
  // A slot with no picture does not count as an image, so the image check still fails and no
  // output file is written.
  pack().Fotos().Add();  // only the empty slot
  EXPECT_FALSE(command().BuildEdition(TXEdition::Premium));
  EXPECT_EQ(prompt.shown.back(), kNoImageText);
  EXPECT_FALSE(fs::exists(output));
}

TEST_F(BuildFixture, BasicAndPlusKeepTwelvePicturesWithTheTemplatesInformation) {
  describe();
  addPictures(13);
  for (TXEdition e : {TXEdition::Basic, TXEdition::Plus, TXEdition::Premium}) {
    TXFotoSaverPack out;
    ASSERT_TRUE(pack().ExportTo(out));
    // Each edition is prepared from a fresh export, so the trimming done for one edition never
    // reaches the next.
    TXBuildCommand::PrepareEdition(out, e, pack(), modules.PrjModule.AdvProjectPack.Display().AdvData());
    if (e == TXEdition::Premium) {
      ASSERT_EQ(out.Fotos().Count(), 13);
      EXPECT_EQ(out.Fotos().Item(3).Info()->Author().Get(0, true), "Own author 3");
    } else {
      // Basic and Plus keep the first 12 of the 13 pictures, and the header's name list becomes 0
      // to 11, each followed by CRLF.
      ASSERT_EQ(out.Fotos().Count(), 12);
      EXPECT_EQ(out.Header().FotoNames().Count(), 12);
      EXPECT_EQ(out.Header().FotoNames().Text(), "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n");
      // In these editions the template's author replaces the picture's own, and the picture's
      // print and advert data are marked empty.
      EXPECT_EQ(out.Fotos().Item(3).Info()->Author().Get(0, true), "Ann: Photos");
      EXPECT_TRUE(out.Fotos().Item(3).Info()->m_printEmpty);
      EXPECT_TRUE(out.Fotos().Item(3).Display()->m_advEmpty);
    }
    // Every edition keeps the Desktop1 billboard, but it carries no adverts.
    const TXBillboardItem* d1 = out.Display().AdvData().FindBillboard("Desktop1");
    ASSERT_NE(d1, nullptr);
    EXPECT_EQ(d1->Ads().Count(), 0);
  }
}

TEST_F(BuildFixture, PremiumPrintLinkDecidesPrintEmpty) {
  describe();
  addPictures(2);
  pack().Fotos().Item(0).Info()->PrintLink().Set(0, "http://");
  pack().Fotos().Item(1).Info()->PrintLink().Set(0, "http://print.example");
  TXFotoSaverPack out;
  ASSERT_TRUE(pack().ExportTo(out));
  TXBuildCommand::PrepareEdition(out, TXEdition::Premium, pack(), modules.PrjModule.AdvProjectPack.Display().AdvData());
  EXPECT_TRUE(out.Fotos().Item(0).Info()->m_printEmpty);
  EXPECT_FALSE(out.Fotos().Item(1).Info()->m_printEmpty);
}

// The setup module is read once, when first asked for, and holds the files every installer carries.
TEST_F(BuildFixture, TheSetupModuleIsReadOnceWhenFirstAskedFor) {
  const TXSetupModule* setup = modules.SetupModule();
  ASSERT_NE(setup, nullptr) << errors::LastText();
  // A second request returns the same pointer, so the module is read only once.
  EXPECT_EQ(modules.SetupModule(), setup);
  EXPECT_EQ(setup->SetupBox.Streams().Count(), 11);
  for (const char* name : {"setup.exe", "kelo.exe", "kelo.ini"})
    EXPECT_NE(FindStream(setup->SetupBox.Streams(), name), nullptr) << name;
  EXPECT_EQ(setup->Images.Images().Count(), 1);
}

TEST_F(BuildFixture, ThirteenPicturesWarnForBasicAndTheInstallerIsWritten) {
  describe();
  addPictures(13);
  ASSERT_TRUE(command().BuildEdition(TXEdition::Basic)) << errors::LastText();
  // Basic warns that only 12 of the 13 pictures are kept, then reports the build. Premium below
  // shows only the report.
  EXPECT_EQ(prompt.shown, (std::vector<std::string>{kOver12Text, kBuiltText}));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFile(output, bytes));
  ASSERT_NE(modules.SetupModule(), nullptr) << errors::LastText();
  auto setup = FindStream(modules.SetupModule()->SetupBox.Streams(), "setup.exe");
  ASSERT_NE(setup, nullptr);
  const auto program = setup->Data().Bytes();
  ASSERT_GT(bytes.size(), program.size());
  // The installer starts with setup.exe byte for byte; the four bytes right after it are the
  // marker that opens the install data.
  EXPECT_TRUE(std::equal(program.begin(), program.end(), bytes.begin()));
  EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(program.size()), bytes.begin() + static_cast<long>(program.size()) + 4), "XXFQ");

  prompt.shown.clear();
  ASSERT_TRUE(command().BuildEdition(TXEdition::Premium)) << errors::LastText();
  EXPECT_EQ(prompt.shown, std::vector<std::string>{kBuiltText});
}

// Writing a package changes it once (the advert filer adds the billboard
// names that the records written before it list), so the installer carries
// the package as its first write makes it: the bytes of a saved package.
TEST_F(BuildFixture, TheInstallerCarriesThePackageAsItsFirstWriteMakesIt) {
  describe();
  addPictures(2);
  ASSERT_TRUE(command().BuildEdition(TXEdition::Premium)) << errors::LastText();

  // The same package made again from the project, as the build made it.
  TXFotoSaverPack fresh;
  ASSERT_TRUE(pack().ExportTo(fresh));
  TXBuildCommand::PrepareEdition(fresh, TXEdition::Premium, pack(), modules.PrjModule.AdvProjectPack.Display().AdvData());
  TXMemoryStream saved, again;
  ASSERT_TRUE(TXFiler::SaveObjectToStream(saved, FilerClass<TXFotoPackFiler>(), fresh));
  ASSERT_TRUE(TXFiler::SaveObjectToStream(again, FilerClass<TXFotoPackFiler>(), fresh));
  // Two saves of the same package differ, so the installer can only match the first save, held in
  // saved.
  ASSERT_FALSE(std::ranges::equal(std::as_const(saved).Bytes(), std::as_const(again).Bytes()));

  ASSERT_NE(modules.SetupModule(), nullptr) << errors::LastText();
  const auto program = FindStream(modules.SetupModule()->SetupBox.Streams(), "setup.exe")->Data().Bytes();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFile(output, bytes));
  TXMemoryStream file(std::move(bytes));
  TXInstallData read;
  TXInstallFiler filer;
  filer.Setup(&read, 0, {});
  // The install data starts where the setup program ends, so offsets are read relative to that
  // point.
  filer.SetBaseOffset(static_cast<int64_t>(program.size()));
  ASSERT_TRUE(filer.LoadFromStream(file)) << errors::LastText();
  // Item 12 of the installer's file list is taken as the package.
  const auto& package = dynamic_cast<const TXUIFileItem&>(*read.Install().Items().Item(12));
  EXPECT_TRUE(std::ranges::equal(package.Data().Bytes(), std::as_const(saved).Bytes()));
}

}  // namespace
}  // namespace kelo
