#include "app/kelo_project.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/app_classes.h"
#include "imaging/bitmap.h"
#include "imaging/calendar_colors.h"
#include "imaging/codec_jpeg.h"
#include "package/adv_filer.h"
#include "persist/object_text.h"

namespace kelo {
namespace {
namespace fs = std::filesystem;

void setPicture(TXImageObject& image, int w, int h, TXColor color) {
  TXBitmap b(pf24bit);
  b.SetSize(w, h);
  b.Fill(color);
  TXEncodedPicture e{"TJPEGImage", {}, w, h};
  ASSERT_TRUE(EncodeJpeg(b, 80, e.bytes));
  image.TakeEncoded(e);
}

// The carried defaults, made here: the default colours, an advert set with the
// four default billboards, a licence text.
TXProjectDefaults testDefaults() {
  TXProjectDefaults d;
  d.colorsText = DefaultColorsFile();
  TXAdvData adv;
  for (const char* b : {"Desktop1", "Desktop2", "Desktop3", "Desktop4"}) adv.AddBillboard(b, false);
  TXMemoryStream s;
  EXPECT_TRUE(SaveAdvData(adv, s));
  d.advFile = s.Bytes();
  d.licenseText = "All pictures belong to their authors.";
  return d;
}

struct ProjectContentFixture : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("kelo_content_" + std::to_string(::getpid()));
  TXDelegatedProjectManager manager;
  TXPrjFotoPack pack;
  std::unique_ptr<TXKeloProject> project;
  void SetUp() override {
    RegisterAllClasses();
    fs::remove_all(dir);
    fs::create_directories(dir);
    project = std::make_unique<TXKeloProject>(manager, pack, testDefaults());
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const char* n) { return (dir / n).string(); }
  TXFotoInfoObject& templateInfo() { return *pack.Prj().Foto().Info(); }
};

TEST_F(ProjectContentFixture, NewProjectStartsWithTheCarriedDefaults) {
  ASSERT_TRUE(manager.New());
  EXPECT_EQ(pack.Header().m_fotoPackType, fpDFoto);
  EXPECT_EQ(pack.Header().UseAdvValue(), fpaForceFotoPack);
  EXPECT_EQ(pack.Display().m_sponsor, fpsForceFotoPack);
  EXPECT_EQ(pack.Display().AdvData().FindBillboard("Desktop1"), nullptr);
  EXPECT_EQ(pack.Display().AdvData().FindBillboard("Desktop3"), nullptr);
  ASSERT_NE(pack.Display().AdvData().FindBillboard("Desktop4"), nullptr);
  TXFotoDisplayObject* tDisplay = pack.Prj().Foto().Display();
  ASSERT_NE(tDisplay, nullptr);
  EXPECT_NE(tDisplay->AdvData().FindBillboard("Desktop4"), nullptr);
  EXPECT_EQ(tDisplay->Copyright().Get(0, false), "Copyright ©");
  EXPECT_EQ(templateInfo().AuthorWeb().Get(0, false), "http://");
  EXPECT_EQ(templateInfo().License().Get(0, false), "All pictures belong to their authors.");
  TXCalendarColors defaults;
  ASSERT_TRUE(LoadCalendarColorsText(DefaultColorsFile(), defaults));
  EXPECT_EQ(ObjectToText(tDisplay->Colors(), false), ObjectToText(defaults, false));
}

TEST_F(ProjectContentFixture, SavedProjectOpensAgainWithItsPicturesAndHeader) {
  ASSERT_TRUE(manager.New());
  pack.Header().Title().Set(0, "Summer 2014");
  templateInfo().Author().Set(0, " Ann ");
  for (int i = 0; i < 2; ++i) {
    TXFotoItem* f = pack.Fotos().Add();
    f->SetName("pic" + std::to_string(i));
    setPicture(f->Data(), 64, 48, 0x336699 + i);
    setPicture(f->Thn(), 320, 240, 0x336699 + i);
  }
  manager.SetModified(true);
  manager.SetFileName(path("p.prskelo"));
  ASSERT_TRUE(manager.Save()) << errors::LastText();
  // The header refresh ran before the save.
  EXPECT_EQ(pack.Header().m_id, "Summer 2014_Ann");
  EXPECT_EQ(pack.Header().m_publisher, "Ann");
  EXPECT_EQ(pack.Header().m_publisherID, "xx");
  EXPECT_EQ(pack.Header().Thn().Width(), 133);  // 320 x 240 fitted into 150 x 100
  EXPECT_EQ(pack.Header().FotoNames().Count(), 2);

  TXPrjFotoPack reread;
  TXDelegatedProjectManager m2;
  TXKeloProject p2(m2, reread, testDefaults());
  ASSERT_TRUE(m2.Open(path("p.prskelo"))) << errors::LastText();
  EXPECT_EQ(ProjectTitle(reread), "Summer 2014");
  EXPECT_EQ(ProjectAuthor(reread), "Ann");
  ASSERT_EQ(reread.Fotos().Count(), 2);
  EXPECT_EQ(reread.Fotos().Item(1).Data().Bytes().size(), pack.Fotos().Item(1).Data().Bytes().size());
}

TEST_F(ProjectContentFixture, FirstFormatProjectTakesItsFirstPicturesInformationAsTheDefaults) {
  // A project of the first format: the author details lived on the pictures.
  TXPrjFotoPack old;
  old.Header().Title().Set(0, "Old calendar");
  TXFotoItem* f = old.Fotos().Add();
  setPicture(f->Data(), 40, 30, 0x202020);
  f->SetUseInfo(true);
  TXFotoInfoObject* info = f->CreateInfo();
  info->Author().Set(0, "Old Author");
  info->AuthorWeb().Set(0, "http://old.example");
  info->License().Set(0, "Old licence");
  TXFilerParams params;
  params.selector = kProjectSelector;
  ASSERT_TRUE(TXFiler::SaveObjectToFile(path("old.prskelo"), FilerClass<TXPrsPrjFotoPackFiler1>(), old, params));

  ASSERT_TRUE(manager.Open(path("old.prskelo"))) << errors::LastText();
  EXPECT_EQ(ProjectAuthor(pack), "Old Author");
  EXPECT_EQ(templateInfo().AuthorWeb().Get(0, true), "http://old.example");
  EXPECT_EQ(templateInfo().License().Get(0, true), "Old licence");
  ASSERT_EQ(pack.Fotos().Count(), 1);
  EXPECT_TRUE(pack.Fotos().Item(0).Prj().m_useDefaultImageData);
}

TEST_F(ProjectContentFixture, AFileNeitherReaderAcceptsFailsTheOpen) {
  TXAdvData adv;
  TXMemoryStream s;
  ASSERT_TRUE(SaveAdvData(adv, s));  // a container, but an advert file
  ASSERT_TRUE(WriteFileAtomic(path("ads.prskelo"), s.Bytes()));
  EXPECT_FALSE(manager.Open(path("ads.prskelo")));
  EXPECT_EQ(manager.ErrorState(), psFailed);
}

}  // namespace
}  // namespace kelo
