#include "app/kelo_project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <span>
#include <vector>

#include "app/app_classes.h"
#include "imaging/bitmap.h"
#include "imaging/calendar_colors.h"
#include "imaging/codec_jpeg.h"
#include "package/adv_filer.h"
#include "persist/container_format.h"
#include "persist/container_stream.h"
#include "persist/object_text.h"
#include "testing/temp_folder.h"
#include "testing/pictures.h"

namespace kelo {
namespace {
namespace fs = std::filesystem;

void setPicture(TXImageObject& image, int w, int h, TXColor color) {
  TXEncodedPicture e{"TJPEGImage", test_support::PlainPicture(w, h, color, test_support::TXPictureFormat::Jpeg, 80), w, h};
  ASSERT_FALSE(e.bytes.empty());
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
  test_support::TXTempFolder temp{"kelo_content"};
  const fs::path& dir = temp.Path();
  TXDelegatedProjectManager manager;
  TXPrjFotoPack pack;
  std::unique_ptr<TXKeloProject> project;
  void SetUp() override {
    RegisterAllClasses();
    project = std::make_unique<TXKeloProject>(manager, pack, testDefaults());
  }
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

// --- loading is all or nothing

// A saved project of three pictures (and the empty slot).
struct DamagedProjectFixture : ProjectContentFixture {
  std::vector<uint8_t> saved;
  std::vector<uint8_t> reference;  // the saved project read back and written to memory

  void SetUp() override {
    ProjectContentFixture::SetUp();
    ASSERT_TRUE(manager.New());
    pack.Header().Title().Set(0, "Sea");
    templateInfo().Author().Set(0, "Ann");
    for (int i = 0; i < 3; ++i) {
      TXFotoItem* f = pack.Fotos().Add();
      f->SetName("pic" + std::to_string(i));
      setPicture(f->Data(), 24 + i, 16, 0x336699 + 0x101010 * i);
    }
    pack.Fotos().Add();
    manager.SetModified(true);
    manager.SetFileName(path("p.prskelo"));
    ASSERT_TRUE(manager.Save()) << errors::LastText();
    ASSERT_TRUE(ReadFile(path("p.prskelo"), saved));
    reference = reload(saved);
    ASSERT_FALSE(reference.empty()) << errors::LastText();
  }

  // The project read from `bytes` as an open does, written again to memory;
  // empty when it does not open.
  std::vector<uint8_t> reload(std::span<const uint8_t> bytes) {
    project->InitProject();
    TXSpanStream in(bytes);
    try {
      project->ReadProject(in);
    } catch (const EXError&) {
      return {};
    }
    TXMemoryStream out;
    TXFilerParams params;
    params.selector = kProjectSelector;
    EXPECT_TRUE(TXFiler::SaveObjectToStream(out, FilerClass<TXPrsPrjFotoPackFiler>(), pack, params));
    return out.TakeBytes();
  }

  // Where the records of group `name`'s first table end.
  int64_t firstTableEnd(const char* name) {
    TXSpanStream in(saved);
    TXQStream c;
    EXPECT_TRUE(c.OpenStream(ofReadable, in));
    const TXRHeaderObject& t = c.FindGroup(name)->tables.at(0);
    return t.ItemOffset(t.Count());
  }
};

TEST_F(DamagedProjectFixture, TheHeaderCountsEveryPictureRecord) {
  TXPrjFotoPack read;
  TXFilerParams params;
  params.selector = kProjectSelector;
  ASSERT_TRUE(TXFiler::LoadObjectFromRawString(saved, FilerClass<TXPrsPrjFotoPackFiler>(), read, params));
  EXPECT_EQ(read.Header().m_fotoCount, 4);  // the empty slot included
  EXPECT_EQ(read.Fotos().Count(), 4);
}

// What a save does not do again (compressing alike advert files and records
// once, copying the pictures' kept streams) changes no byte: the saved file is
// what the filer alone writes from the project read back.
TEST_F(DamagedProjectFixture, ASaveWritesWhatThePlainFilerWrites) {
  manager.SetModified(true);
  ASSERT_TRUE(manager.Save()) << errors::LastText();
  std::vector<uint8_t> file;
  ASSERT_TRUE(ReadFile(path("p.prskelo"), file));
  TXMemoryStream plain;
  TXFilerParams params;
  params.selector = kProjectSelector;
  ASSERT_TRUE(TXFiler::SaveObjectToStream(plain, FilerClass<TXPrsPrjFotoPackFiler>(), pack, params));
  EXPECT_EQ(file, plain.Bytes());
}

// A save reads its new file back before it replaces the project: damage, or
// anything that does not come back as the project holds it, fails the save.
TEST_F(DamagedProjectFixture, TheReadBackOfASaveFindsDamageAndDifferences) {
  EXPECT_NO_THROW(project->VerifyProjectFile(path("p.prskelo")));
  std::vector<uint8_t> bytes = saved;
  bytes[bytes.size() / 2] ^= 0x01;
  ASSERT_TRUE(WriteFileAtomic(path("q.prskelo"), bytes));
  errors::Clear();
  EXPECT_THROW(project->VerifyProjectFile(path("q.prskelo")), EXError);
  EXPECT_NE(errors::LastText().find("does not read back"), std::string::npos) << errors::LastText();

  // A picture's stream is compared with the form it was written from, not
  // inflated: one changed byte of it still fails.
  for (TXImageObject* image : {&pack.Fotos().Item(0).Data(), &pack.Fotos().Item(2).Data()}) {
    const TXPackedBytes* written = image->DataStream().Packed();
    ASSERT_NE(written, nullptr);
    const auto at = std::search(saved.begin(), saved.end(), written->zlib.begin(), written->zlib.end());
    ASSERT_NE(at, saved.end());
    bytes = saved;
    bytes[static_cast<size_t>(at - saved.begin()) + written->zlib.size() / 2] ^= 0x01;
    ASSERT_TRUE(WriteFileAtomic(path("q.prskelo"), bytes));
    EXPECT_THROW(project->VerifyProjectFile(path("q.prskelo")), EXError);
  }

  TXSpanStream in(saved);
  ASSERT_NO_THROW(project->ReadProject(in));
  pack.Header().Title().Set(0, "Changed since");
  EXPECT_THROW(project->VerifyProjectFile(path("p.prskelo")), EXError);
  EXPECT_NE(errors::LastText().find("(header)"), std::string::npos) << errors::LastText();
}

TEST_F(DamagedProjectFixture, CutsUpToTheFirstPictureNeverOpen) {
  const int64_t end = firstTableEnd("Images");
  ASSERT_GT(end, 1000);
  for (int64_t length = 1; length <= end; ++length)
    ASSERT_TRUE(reload(std::span(saved).first(static_cast<size_t>(length))).empty()) << length;
}

// Every record of the file cut away with all behind it, the end record put
// back: the container is sound, but the project is not whole.
TEST_F(DamagedProjectFixture, AFileEndedEarlyAtARecordNeverOpens) {
  const std::span<const uint8_t> endRecord = std::span(saved).last(container::link::kSize);
  ASSERT_EQ(container::GetU32(endRecord.data()), container::kMagicEnd);
  TXSpanStream in(saved);
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofReadable, in));
  std::vector<int64_t> records;
  for (size_t g = 0; g < c.Groups().Count(); ++g) {
    records.push_back(c.Groups()[g].position);
    for (const TXRHeaderObject& t : c.Groups()[g].tables) records.push_back(t.position);
  }
  ASSERT_GT(records.size(), 10u);
  for (int64_t at : records) {
    std::vector<uint8_t> bytes(saved.begin(), saved.begin() + (at - static_cast<int64_t>(container::link::kSize)));
    bytes.insert(bytes.end(), endRecord.begin(), endRecord.end());
    EXPECT_TRUE(reload(bytes).empty()) << "ended before the record at " << at;
  }
}

TEST_F(DamagedProjectFixture, FlippedCutAndSplicedFilesLoadWholeOrNotAtAll) {
  std::mt19937 random(12);
  auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  int opened = 0;
  for (int round = 0; round < 900; ++round) {
    std::vector<uint8_t> bytes = saved;
    const char* how = "";
    switch (round % 3) {
      case 0:
        how = "flip";
        bytes[below(bytes.size())] ^= static_cast<uint8_t>(1u << below(8));
        break;
      case 1:
        how = "cut";
        bytes.resize(below(bytes.size()));
        break;
      default: {
        // The file's own bytes from a second place put behind a first one.
        how = "splice";
        const size_t keep = below(bytes.size()), from = below(bytes.size());
        bytes.resize(keep);
        bytes.insert(bytes.end(), saved.begin() + static_cast<std::ptrdiff_t>(from), saved.end());
        break;
      }
    }
    const std::vector<uint8_t> read = reload(bytes);
    if (read.empty()) continue;
    ++opened;
    ASSERT_EQ(read, reference) << how << " in round " << round;
  }
  // Flips in the bytes no record covers (the header's padding) open as before.
  EXPECT_LT(opened, 60);
}

}  // namespace
}  // namespace kelo
