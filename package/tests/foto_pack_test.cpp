/*
 * Tests for the photo pack types. They check how Clear resets a project pack's header, picture
 * list, transitions and template picture, and how the header stores its advert option and picks a
 * title by language. They also check how a picture item creates, frees and copies its info, Kelo
 * and display objects, and how ExportTo turns a project into a saver pack with numbered names and
 * JPEG thumbnails. The last test checks how ApplyDefaults copies the project's template picture
 * into another picture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/graphic.h"
#include "package/foto_pack.h"
#include "package_test_support.h"

namespace kelo {
namespace {

// Fixture whose environment member lives for the whole of each test; AddFoto builds the pictures
// for the export tests.
class FotoPack : public ::testing::Test {
 protected:
  // A picture of the project with data (or without), an info object and a logo advert.
  static TXPrjFotoItem& AddFoto(TXPrjFotoPack& pack, int width, uint32_t color) {
    // Add returns the base item type, so the cast relies on a project pack's list creating
    // TXPrjFotoItem entries.
    TXPrjFotoItem& foto = static_cast<TXPrjFotoItem&>(*pack.Fotos().Add());
    // A width of 0 leaves the picture without data, which ExportTo drops; otherwise the picture is
    // width by width/2, so 400 gives 400 x 200.
    if (width > 0) test::SetPicture(foto.Data(), width, width / 2, color);
    foto.SetName("source");
    foto.Info()->Author().Set(9, "Ann");
    return foto;
  }

  test::TXPackageTestEnvironment m_env;
};

TEST_F(FotoPack, ClearSetsTheDefaults) {
  TXPrjFotoPack pack;
  TXFotoPackHeader& h = pack.Header();
  h.m_id = "x";
  h.Title().Set(7, "Titel");
  h.SetUseAdv("fpaClient");
  pack.Fotos().Add();
  pack.Prj().LgIDs().SetLines({"7", "9"});
  // h is a reference taken before Clear, so the checks below show that Clear resets the header
  // object in place rather than replacing it.
  pack.Clear();

  EXPECT_EQ(h.m_fotoPackType, fpFoto);
  EXPECT_EQ(h.m_id, "");
  EXPECT_EQ(h.m_publisherID, "tv");
  EXPECT_EQ(h.m_publisher, "Trivanto");
  EXPECT_EQ(h.UseAdv(), "");
  EXPECT_EQ(h.Title().Count(), 0);
  // Titles end up empty with default language 9, whereas the project's language list becomes the
  // single line "0" with default 0.
  EXPECT_EQ(h.Title().DefaultLgID(), 9u);
  EXPECT_EQ(pack.Fotos().Count(), 0);
  EXPECT_TRUE(pack.Fotos().StoreProjectData());
  EXPECT_EQ(pack.Transitions().Transitions().DefaultLgID(), 9u);
  EXPECT_EQ(pack.Prj().LgIDs().Lines(), (std::vector<std::string>{"0"}));
  EXPECT_EQ(pack.Prj().LgIDs().DefaultLgID(), 0u);
  // After Clear the template picture has info on and Kelo off, and both its info and display
  // objects exist.
  const TXPrjFotoItem& templ = pack.Prj().Foto();
  EXPECT_TRUE(templ.UseInfo());
  EXPECT_FALSE(templ.UseKelo());
  ASSERT_NE(templ.Info(), nullptr);
  ASSERT_NE(templ.Display(), nullptr);
  EXPECT_TRUE(templ.Info()->m_advEmpty);

  // A saver pack differs from a project pack here: its picture list does not store project data.
  TXFotoSaverPack saver;
  EXPECT_FALSE(saver.Fotos().StoreProjectData());
}

TEST_F(FotoPack, UseAdvIsStoredAsTheNameOfItsValue) {
  TXFotoPackHeader h;
  // SetUseAdv maps the name to an enum value; an unknown name such as "sometimes" gives
  // fpaUnknown, and UseAdv then reads back as empty rather than the text given.
  h.SetUseAdv("fpaForceClientXX");
  EXPECT_EQ(h.UseAdvValue(), fpaForceClientXX);
  EXPECT_EQ(h.UseAdv(), "fpaForceClientXX");
  h.SetUseAdv("sometimes");
  EXPECT_EQ(h.UseAdvValue(), fpaUnknown);
  EXPECT_EQ(h.UseAdv(), "");

  h.Title().Set(9, "Calendar");
  h.Title().Set(7, "Kalender");
  // Selecting 1031 picks the title stored under 7; after selecting 1036 further down, the title
  // falls back to the one under 9.
  h.SelectLanguage(1031);
  EXPECT_EQ(h.CurrentTitle(), "Kalender");
  TXFotoPackHeader copy;
  // The copy shows the German title, so Assign carries the titles and the selected language;
  // UseAdv is empty because h was last given an unknown name.
  ASSERT_TRUE(copy.Assign(h));
  EXPECT_EQ(copy.CurrentTitle(), "Kalender");
  EXPECT_EQ(copy.UseAdv(), "");
  h.SelectLanguage(1036);
  EXPECT_EQ(h.CurrentTitle(), "Calendar");
}

TEST_F(FotoPack, InfoAndKeloObjectsExistOnlyWhileTheirFlagIsSet) {
  TXFotoItem item;
  // With neither flag set, both Create calls return null instead of building an object.
  EXPECT_EQ(item.CreateInfo(), nullptr);
  EXPECT_EQ(item.CreateKelo(), nullptr);
  item.SetUseKelo(true);
  ASSERT_NE(item.CreateKelo(), nullptr);
  item.SetUseInfo(true);
  ASSERT_NE(item.CreateInfo(), nullptr);
  item.CreateDisplay();
  // SetLgID passes the language on to each of the three sub-objects that exist.
  item.SetLgID(7);
  EXPECT_EQ(item.Info()->LgID(), 7u);
  EXPECT_EQ(item.Kelo()->LgID(), 7u);
  EXPECT_EQ(item.Display()->LgID(), 7u);
  // Clearing the flag also frees the info object.
  item.SetUseInfo(false);
  EXPECT_EQ(item.Info(), nullptr);

  // Assigning from a picture without Kelo and display objects frees the target's.
  TXFotoItem source;
  source.SetUseInfo(true);
  source.CreateInfo()->Author().Set(9, "Ann");
  source.Prj().m_useDefaultImageData = true;
  source.SetName("p");
  // item still has Kelo and display objects at this point; Assign from a source with neither frees
  // them, and it gives item its own info object instead of sharing source's pointer.
  ASSERT_TRUE(item.Assign(source));
  EXPECT_EQ(item.Kelo(), nullptr);
  EXPECT_FALSE(item.UseKelo());
  EXPECT_EQ(item.Display(), nullptr);
  ASSERT_NE(item.Info(), nullptr);
  EXPECT_NE(item.Info(), source.Info());
  EXPECT_EQ(item.Info()->Author().Get(9, false), "Ann");
  EXPECT_TRUE(item.Prj().m_useDefaultImageData);
  EXPECT_EQ(item.Name(), "p");
}

TEST_F(FotoPack, ExportDropsPicturesWithoutDataAndNamesTheRest) {
  TXPrjFotoPack project;
  project.Header().m_id = "abc";
  project.Header().FotoNames().SetLines({"stale"});
  project.Info().m_codeData = "code";
  project.Info().AdvData().AddBillboard("Desktop4", false);
  project.Saver().m_finishSec = 5;
  // Pictures 0 and 2 have no data, so only pictures 1 and 3 are exported, becoming numbers 0 and
  // 1.
  AddFoto(project, 0, 0);
  AddFoto(project, 400, 0x3366CC);
  AddFoto(project, 0, 0);
  AddFoto(project, 100, 0xCC6633).Info()->Author().Set(9, "Bob");

  TXFotoSaverPack out;
  ASSERT_TRUE(project.ExportTo(out));
  // The stale name list is replaced by the numbers of the exported pictures, and each picture is
  // named header id, "!" and number, here abc!0 and abc!1.
  EXPECT_EQ(out.Header().FotoNames().Lines(), (std::vector<std::string>{"0", "1"}));
  ASSERT_EQ(out.Fotos().Count(), 2);
  EXPECT_EQ(out.Fotos().Item(0).Name(), "abc!0");
  EXPECT_EQ(out.Fotos().Item(1).Name(), "abc!1");
  EXPECT_EQ(out.Fotos().Item(1).Info()->Author().Get(9, false), "Bob");
  EXPECT_EQ(out.Info().m_codeData, "");  // the info section copies only its advertisement data
  EXPECT_NE(out.Info().AdvData().FindBillboard("Desktop4"), nullptr);
  EXPECT_EQ(out.Saver().m_finishSec, 5);
  EXPECT_EQ(project.Fotos().Count(), 4);  // the project is untouched

  // Thumbnails: fitted into 192 x 192, JPEG.
  const TXImageObject& thn = out.Fotos().Item(0).Thn();
  // The 400 x 200 picture, fitted into 192 x 192, is scaled by 192/400 to 192 x 96, and Size must
  // equal the stored byte count.
  EXPECT_EQ(thn.DataClass(), "TJPEGImage");
  EXPECT_EQ(thn.Width(), 192);
  EXPECT_EQ(thn.Height(), 96);
  EXPECT_EQ(thn.Size(), static_cast<int64_t>(thn.Bytes().size()));
  EXPECT_EQ(out.Fotos().Item(1).Thn().Width(), 100);  // never enlarged

  // A project without pictures with data: no pictures, no names.
  TXPrjFotoPack empty;
  AddFoto(empty, 0, 0);
  // Exporting into the same out pack shows that ExportTo replaces the earlier pictures and names
  // instead of appending to them.
  ASSERT_TRUE(empty.ExportTo(out));
  EXPECT_EQ(out.Fotos().Count(), 0);
  EXPECT_EQ(out.Header().FotoNames().Count(), 0);
}

TEST_F(FotoPack, ApplyDefaultsCopiesTheTemplateIntoAPicture) {
  TXPrjFotoPack project;
  TXPrjFotoItem& templ = project.Prj().Foto();
  templ.Display()->m_imageCopyright = true;
  templ.Display()->m_advEmpty = true;
  TXBillboardItem& logo = *templ.Display()->AdvData().AddBillboard("Desktop4", false);
  // Three adverts on the template's logo billboard, in languages 0, 7 and 9, each named after its
  // language.
  for (uint32_t lg : {0u, 7u, 9u}) {
    TXAdItem& ad = *logo.Ads().Add();
    ad.SetName(std::to_string(lg));
    ad.SetLgID(lg);
    ad.Part().SetFormat(1);
  }
  TXFotoInfoObject& info = *templ.Info();
  info.Author().Set(9, "Ann");
  info.AuthorWeb().Set(9, "https://ann.example");
  info.AuthorWebCaption().Set(9, "Ann's site");
  info.Web().Set(9, "https://calendar.example");
  info.WebCaption().Set(9, "Calendar");
  info.License().Set(9, "Free");
  // ImageName and PrintLink belong to a single picture, so ApplyDefaults leaves them empty in the
  // copy.
  info.ImageName().Set(9, "not copied");
  info.PrintLink().Set(9, "not copied");
  info.m_advEmpty = false;

  TXFotoItem foto;
  foto.SetUseInfo(true);
  // foto has UseInfo but no objects yet; ApplyDefaults creates the display and info objects before
  // copying into them.
  project.Prj().ApplyDefaults(foto);
  ASSERT_NE(foto.Display(), nullptr);
  ASSERT_NE(foto.Info(), nullptr);
  EXPECT_TRUE(foto.Display()->m_imageCopyright);
  EXPECT_TRUE(foto.Display()->m_advEmpty);
  // Normalised for the user's language (1031): only the German advert stays.
  const TXAdCollection& ads = foto.Display()->AdvData().FindBillboard("Desktop4")->Ads();
  ASSERT_EQ(ads.Count(), 1);
  EXPECT_EQ(ads.Item(0).Name(), "7");
  EXPECT_EQ(logo.Ads().Count(), 3);  // the template keeps all
  const TXFotoInfoObject& copied = *foto.Info();
  EXPECT_EQ(copied.Author().Get(9, false), "Ann");
  EXPECT_EQ(copied.AuthorWeb().Get(9, false), "https://ann.example");
  EXPECT_EQ(copied.AuthorWebCaption().Get(9, false), "Ann's site");
  EXPECT_EQ(copied.Web().Get(9, false), "https://calendar.example");
  EXPECT_EQ(copied.WebCaption().Get(9, false), "Calendar");
  EXPECT_EQ(copied.License().Get(9, false), "Free");
  EXPECT_EQ(copied.ImageName().Count(), 0);
  EXPECT_EQ(copied.PrintLink().Count(), 0);
  EXPECT_FALSE(copied.m_advEmpty);

  // A picture without UseInfo gets a display object only.
  TXFotoItem plain;
  // Without UseInfo, ApplyDefaults creates the display object but no info object.
  project.Prj().ApplyDefaults(plain);
  EXPECT_NE(plain.Display(), nullptr);
  EXPECT_EQ(plain.Info(), nullptr);
}

}  // namespace
}  // namespace kelo
