/*
 * Tests the picture-package filers through TXFiler file saves and loads. TXFotoPackFiler writes a
 * container signed FotoPack whose groups come in a fixed order. Its Images group holds one table
 * per picture, with data, thumbnail, display, info, Kelo, advert and licence extras. Selectors
 * choose the groups written, and load selectors and options choose what is read and whether
 * adverts are normalised. TXPrjFotoPackFiler also keeps project data. Further tests cover refusal
 * of other containers, whole-or-nothing loading, licence order, and reuse of a saved project's
 * packed pictures and thumbnails.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "package/adv_filer.h"
#include "package/foto_pack_filer.h"
#include "package_test_support.h"
#include "persist/container_stream.h"
#include "persist/object_text.h"
#include "persist/xml_object_format.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// Group names in file order; an unnamed group gives an empty string.
std::vector<std::string> GroupNames(TXRStream& container) {
  std::vector<std::string> names;
  for (size_t i = 0; i < container.Groups().Count(); ++i) names.push_back(container.Groups()[i].name);
  return names;
}

// The names of the extras of table `table` of group `group` (its data index).
std::vector<std::string> ExtraNames(TXRStream& container, std::string_view group, size_t table) {
  TXMemoryStream text;
  EXPECT_TRUE(container.ReadItem(group, table, 2, 6, text));
  auto index = TextToObject(std::string(text.Bytes().begin(), text.Bytes().end()));
  std::vector<std::string> names;
  if (!index) return names;
  TXDataIndexCollection& entries = static_cast<TXDataIndex&>(*index).DataIndex();
  for (int i = 0; i < entries.Count(); ++i) names.push_back(entries.Item(i).Name());
  return names;
}

class FotoPackFiler : public ::testing::Test {
 protected:
  // A project of three pictures, the second without data; the first with two
  // licence texts (9 and 7) and a Kelo object; adverts in the user's language.
  void FillProject(TXPrjFotoPack& project) {
    TXFotoPackHeader& h = project.Header();
    h.m_id = "cal";
    h.m_edition = "Plus";
    h.m_packDate = 45000.5;
    h.Title().Set(9, "Calendar");
    h.SetUseAdv("fpaFotoPack");
    test::SetPicture(h.Thn(), 150, 100, 0xFFFFFF);
    project.Display().Colors().SetDefaults();
    project.Display().m_sponsor = fpsNone;
    AddLogo(project.Display().AdvData(), "display logo");
    AddLogo(project.Kelo().AdvData(), "kelo logo");
    project.Saver().m_showFinishMap = true;
    project.Saver().m_finishSec = 12;

    for (int i = 0; i < 3; ++i) {
      auto& foto = static_cast<TXPrjFotoItem&>(*project.Fotos().Add());
      // Picture 1 gets no data. Pictures 0 and 2 get widths 300 and 302, which the export tests
      // use to tell them apart.
      if (i != 1) test::SetPicture(foto.Data(), 300 + i, 200, 0x204080 + static_cast<uint32_t>(i));
      foto.Display()->Colors().SetColor(TXCalendarColors::ciDay, 0x112233);
      foto.Display()->Copyright().Set(9, "(c) Ann");
      AddLogo(foto.Display()->AdvData(), "picture logo");
      foto.Info()->Author().Set(9, "Ann " + std::to_string(i));
      AddLogo(foto.Info()->AdvData(), "info logo");
    }
    TXFotoItem& first = project.Fotos().Item(0);
    TXColorStringItem& english = *first.Info()->License().Add();
    english.SetLgID(9);
    english.SetText("Free to use");
    TXColorStringItem& german = *first.Info()->License().Add();
    german.SetLgID(7);
    // The literal is split so that e is not taken into the \x9f escape, which would swallow every
    // following hex digit.
    german.SetText("Frei nutzbar, Gr\xc3\xbc\xc3\x9f" "e");
    first.SetUseKelo(true);
    AddLogo(first.CreateKelo()->AdvData(), "kelo picture logo");
  }

  // Billboard "Desktop4" with one active advert in the user's language.
  static void AddLogo(TXAdvData& adv, const std::string& name) {
    // AddBillboard with false returns null for a taken name, and each TXAdvData passed here has no
    // Desktop4 yet. Language 1031 is the user's, so normalisation keeps this advert.
    TXAdItem& ad = *adv.AddBillboard("Desktop4", false)->Ads().Add();
    ad.SetName(name);
    ad.SetLgID(1031);
    ad.Part().SetFormat(1);
    ad.Part().RecreateData();
    test::SetPicture(static_cast<TXImageObject&>(*ad.Part().Data()), 30, 15, 0x00AA00);
  }

  // Each call writes a new numbered file in the temp folder, so earlier saves stay readable.
  // Errors are cleared first so LastCode reflects this save alone. The result is checked with
  // EXPECT because the function returns a value.
  std::string Save(TXPersistent& pack, const TXFilerClass& filer, int selector = 0) {
    const std::string path = (m_dir / ("pack" + std::to_string(m_files++) + ".wfp")).string();
    TXFilerParams params;
    params.selector = selector;
    errors::Clear();
    EXPECT_TRUE(TXFiler::SaveObjectToFile(path, filer, pack, params)) << errors::LastText();
    EXPECT_EQ(errors::LastCode(), ecNone) << errors::LastText();
    return path;
  }
  // Clears errors and returns the result unchecked, leaving each test to expect success or
  // failure.
  bool Load(const std::string& path, TXPersistent& pack, const TXFilerClass& filer, int selector = 0,
            TXOptionSet options = {}) {
    TXFilerParams params;
    params.selector = selector;
    params.options = options;
    errors::Clear();
    return TXFiler::LoadObjectFromFile(path, filer, pack, params);
  }
  static void ExpectSameText(const TXPersistent& a, const TXPersistent& b) {
    EXPECT_EQ(XmlObjectText(a), XmlObjectText(b)) << a.ClassName();
  }
  // Compares the advert data, then each billboard pair in turn.
  static void ExpectSameAdverts(const TXAdvData& a, const TXAdvData& b) {
    ExpectSameText(a, b);
    ASSERT_EQ(a.Billboards().Count(), b.Billboards().Count());
    for (int i = 0; i < a.Billboards().Count(); ++i) ExpectSameText(a.Billboards().Item(i), b.Billboards().Item(i));
  }

  test::TXPackageTestEnvironment m_env;
  test_support::TXTempFolder m_temp{"kelo_fotopack"};
  // m_temp is declared before m_dir, so the folder exists when the reference to its path is bound.
  const fs::path& m_dir = m_temp.Path();
  int m_files = 0;
};

// ExportTo leaves out the picture without data, so the pack holds the project's pictures 0 and 2.
// Header, display, saver, pictures and every advert tree must read back with the same XML text and
// the same thumbnail and picture bytes.
TEST_F(FotoPackFiler, SaverPackComesBackAsItWasExported) {
  TXPrjFotoPack project;
  FillProject(project);
  TXFotoSaverPack exported;
  ASSERT_TRUE(project.ExportTo(exported));
  ASSERT_EQ(exported.Fotos().Count(), 2);
  const std::string path = Save(exported, FilerClass<TXFotoPackFiler>());

  TXFotoSaverPack back;
  ASSERT_TRUE(Load(path, back, FilerClass<TXFotoPackFiler>()));
  EXPECT_EQ(errors::LastCode(), ecNone) << errors::LastText();

  ExpectSameText(back.Header(), exported.Header());
  EXPECT_TRUE(std::ranges::equal(back.Header().Thn().Bytes(), exported.Header().Thn().Bytes()));
  EXPECT_FALSE(back.Header().Thn().Bytes().empty());
  ExpectSameText(back.Display(), exported.Display());
  ExpectSameAdverts(back.Display().AdvData(), exported.Display().AdvData());
  ExpectSameAdverts(back.Kelo().AdvData(), exported.Kelo().AdvData());
  ExpectSameText(back.Saver(), exported.Saver());
  ASSERT_EQ(back.Fotos().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TXFotoItem& a = back.Fotos().Item(i);
    const TXFotoItem& b = exported.Fotos().Item(i);
    ExpectSameText(a, b);
    EXPECT_TRUE(std::ranges::equal(a.Data().Bytes(), b.Data().Bytes()));
    EXPECT_TRUE(std::ranges::equal(a.Thn().Bytes(), b.Thn().Bytes()));
    ASSERT_NE(a.Display(), nullptr);
    ExpectSameText(*a.Display(), *b.Display());
    ExpectSameAdverts(a.Display()->AdvData(), b.Display()->AdvData());
    ASSERT_NE(a.Info(), nullptr);
    ExpectSameText(*a.Info(), *b.Info());
    ExpectSameAdverts(a.Info()->AdvData(), b.Info()->AdvData());
    EXPECT_EQ(a.Kelo() != nullptr, b.Kelo() != nullptr);
  }
  ExpectSameAdverts(back.Fotos().Item(0).Kelo()->AdvData(), exported.Fotos().Item(0).Kelo()->AdvData());
  EXPECT_EQ(back.Fotos().Item(0).Info()->License().Get(7, false), "Frei nutzbar, Gr\xc3\xbc\xc3\x9f" "e");
  // Exported pictures are named from the header ID and their index. The second is the project's
  // third, hence width 302.
  EXPECT_EQ(back.Fotos().Item(1).Name(), "cal!1");
  EXPECT_EQ(back.Fotos().Item(1).Data().Width(), 302);
}

// Turning off info on the project's third picture makes the second exported picture store empty
// info and Kelo entries.
TEST_F(FotoPackFiler, WritesTheGroupsTablesAndEntriesOfAPackage) {
  TXPrjFotoPack project;
  FillProject(project);
  project.Fotos().Item(2).SetUseInfo(false);  // a picture without an info object
  TXFotoSaverPack exported;
  ASSERT_TRUE(project.ExportTo(exported));
  const std::string path = Save(exported, FilerClass<TXFotoPackFiler>());

  TXQStream container;
  ASSERT_TRUE(container.OpenFile(ofReadable, path));
  EXPECT_EQ(container.Signature(), (TXFormatSignature{{6000, 6000, 0, 0, 0}, "FotoPack"}));
  EXPECT_EQ(GroupNames(container), (std::vector<std::string>{"XXL", "Header", "Display", "Info", "Kelo", "Config", "",
                                                             "Transitions", "Images"}));
  EXPECT_EQ(container.FindGroup("XXL")->tables.size(), 1u);
  TXMemoryStream index;  // an object table keeps its data index at entry 1
  ASSERT_TRUE(container.ReadItem("Header", 0, 1, 6, index));
  EXPECT_NE(std::string(index.Bytes().begin(), index.Bytes().end()).find("ThnData"), std::string::npos);
  for (const char* section : {"Display", "Info", "Kelo"}) {
    ASSERT_TRUE(container.ReadItem(section, 0, 1, 6, index));
    EXPECT_NE(std::string(index.Bytes().begin(), index.Bytes().end()).find("AdvData"), std::string::npos);
  }

  const TXRGroupObject& images = *container.FindGroup("Images");
  ASSERT_EQ(images.tables.size(), 2u);  // no group object: one table per picture
  EXPECT_EQ(images.tables[0].kind, 1000u);
  EXPECT_EQ(ExtraNames(container, "Images", 0),
            (std::vector<std::string>{"Data", "ThnData", "Display", "Info", "Kelo", "DisplayAdvData", "InfoAdvData",
                                      "License", "License", "KeloAdvData"}));
  // Three entries precede the extras, so ten extras make 13. Data through Kelo then sit at entries
  // 3 to 7 and the two licences at 10 and 11.
  EXPECT_EQ(images.tables[0].Count(), 13);
  EXPECT_EQ(ExtraNames(container, "Images", 1),
            (std::vector<std::string>{"Data", "ThnData", "Display", "Info", "Kelo", "DisplayAdvData"}));
  // The missing info and Kelo objects are stored as empty data.
  const TXRHeaderObject& second = images.tables[1];
  // Entries 6 and 7 are the Info and Kelo extras: present with an ID, but empty.
  for (size_t entry : {6u, 7u}) {
    TXMemoryStream bytes;
    ASSERT_TRUE(container.ReadItem("Images", 1, entry, bytes));
    EXPECT_TRUE(bytes.Bytes().empty()) << entry;
    EXPECT_NE(second.entries[entry].id, 0);
  }
  // The licence texts, as strings in their languages.
  std::string text;
  ASSERT_TRUE(container.ReadStringItem("Images", 0, 10, 1, text));
  EXPECT_EQ(text, "Free to use");
  ASSERT_TRUE(container.ReadStringItem("Images", 0, 11, 1, text));
  EXPECT_EQ(text, "Frei nutzbar, Gr\xc3\xbc\xc3\x9f" "e");

  // Reading the picture without UseInfo makes no info object.
  TXFotoSaverPack back;
  ASSERT_TRUE(Load(path, back, FilerClass<TXFotoPackFiler>()));
  EXPECT_EQ(back.Fotos().Item(1).Info(), nullptr);
  EXPECT_NE(back.Fotos().Item(1).Display(), nullptr);
}

// Even with no pictures the Images group is written, holding no tables. A plain TXFotoPack stops
// after Kelo and Images.
TEST_F(FotoPackFiler, APackageWithoutPicturesHasAnEmptyImagesGroup) {
  TXFotoSaverPack pack;
  const std::string path = Save(pack, FilerClass<TXFotoPackFiler>());
  TXQStream container;
  ASSERT_TRUE(container.OpenFile(ofReadable, path));
  const TXRGroupObject* images = container.FindGroup("Images");
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->tables.size(), 0u);

  // A plain pack has no config, saver or transitions groups.
  TXFotoPack plain;
  TXQStream plainContainer;
  ASSERT_TRUE(plainContainer.OpenFile(ofReadable, Save(plain, FilerClass<TXFotoPackFiler>())));
  EXPECT_EQ(GroupNames(plainContainer),
            (std::vector<std::string>{"XXL", "Header", "Display", "Info", "Kelo", "Images"}));
}

// Per the table, 1 writes the header, 2 adds Images, 3 Display, and 4 Display and Info. 5 adds
// Kelo to those, 8 writes Config, and 9 Display, the unnamed group and Transitions. 10 writes
// everything, like the default 0, and 7 writes XXL alone; XXL always comes first.
TEST_F(FotoPackFiler, SelectorsChooseTheGroups) {
  struct Case {
    int selector;
    std::vector<std::string> groups;
  };
  const Case cases[] = {
      {1, {"XXL", "Header"}},
      {2, {"XXL", "Header", "Images"}},
      {3, {"XXL", "Header", "Display"}},
      {4, {"XXL", "Header", "Display", "Info"}},
      {5, {"XXL", "Header", "Display", "Info", "Kelo"}},
      {8, {"XXL", "Header", "Config"}},
      {9, {"XXL", "Header", "Display", "", "Transitions"}},
      {10, {"XXL", "Header", "Display", "Info", "Kelo", "Config", "", "Transitions", "Images"}},
      {7, {"XXL"}},
  };
  TXFotoSaverPack pack;
  for (const Case& c : cases) {
    TXQStream container;
    ASSERT_TRUE(container.OpenFile(ofReadable, Save(pack, FilerClass<TXFotoPackFiler>(), c.selector)));
    EXPECT_EQ(GroupNames(container), c.groups) << c.selector;
  }
}

// Load selector 2 reads the header, picture names and thumbnails. It reads no picture data, no
// display, info or Kelo objects and no display adverts.
TEST_F(FotoPackFiler, SelectorTwoReadsThumbnailsAndNamesOnly) {
  TXPrjFotoPack project;
  FillProject(project);
  TXFotoSaverPack exported;
  ASSERT_TRUE(project.ExportTo(exported));
  const std::string path = Save(exported, FilerClass<TXFotoPackFiler>());

  TXFotoPack back;
  ASSERT_TRUE(Load(path, back, FilerClass<TXFotoPackFiler>(), 2));
  EXPECT_EQ(back.Header().m_id, "cal");
  EXPECT_EQ(back.Display().AdvData().Billboards().Count(), 0);  // not read
  ASSERT_EQ(back.Fotos().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TXFotoItem& foto = back.Fotos().Item(i);
    EXPECT_EQ(foto.Name(), "cal!" + std::to_string(i));
    EXPECT_TRUE(foto.Data().Bytes().empty());
    EXPECT_TRUE(std::ranges::equal(foto.Thn().Bytes(), exported.Fotos().Item(i).Thn().Bytes()));
    EXPECT_EQ(foto.Display(), nullptr);
    EXPECT_EQ(foto.Info(), nullptr);
    EXPECT_EQ(foto.Kelo(), nullptr);
  }
}

// The extra English advert is what normalisation removes, so the Desktop4 count shows whether
// adverts were normalised: 2 without, 1 with.
TEST_F(FotoPackFiler, OptionsDecideInfoKeloAndNormalisation) {
  TXPrjFotoPack project;
  FillProject(project);
  TXBillboardItem& bb = *project.Fotos().Item(0).Display()->AdvData().FindBillboard("Desktop4");
  bb.Ads().Add()->SetLgID(9);  // an English advert: normalised away for a German user
  TXFotoSaverPack exported;
  ASSERT_TRUE(project.ExportTo(exported));
  const std::string path = Save(exported, FilerClass<TXFotoPackFiler>());

  TXFotoSaverPack raw;  // selector 10: no info or Kelo objects, nothing normalised
  ASSERT_TRUE(Load(path, raw, FilerClass<TXFotoPackFiler>(), 10));
  const TXFotoItem& foto = raw.Fotos().Item(0);
  EXPECT_FALSE(foto.Data().Bytes().empty());
  EXPECT_EQ(foto.Info(), nullptr);
  EXPECT_EQ(foto.Kelo(), nullptr);
  EXPECT_EQ(foto.Display()->AdvData().FindBillboard("Desktop4")->Ads().Count(), 2);

  TXFotoSaverPack withInfo;  // options {4}: info objects, no Kelo objects
  ASSERT_TRUE(Load(path, withInfo, FilerClass<TXFotoPackFiler>(), 0, MakeOptions({4})));
  EXPECT_NE(withInfo.Fotos().Item(0).Info(), nullptr);
  EXPECT_EQ(withInfo.Fotos().Item(0).Kelo(), nullptr);
  EXPECT_EQ(withInfo.Fotos().Item(0).Display()->AdvData().FindBillboard("Desktop4")->Ads().Count(), 1);
}

// Each licence text is stored as its own extra, in insertion order, and is read back in that order
// with its language.
TEST_F(FotoPackFiler, LicenceTextsComeBackInEntryOrder) {
  TXFotoSaverPack pack;
  TXFotoItem& foto = *pack.Fotos().Add();
  foto.SetUseInfo(true);
  TXColorStringCollection& licenses = foto.CreateInfo()->License();
  // Licence texts are stored in Windows-1252; the Polish text keeps its
  // letters through the picture's record.
  for (auto [lg, text] : {std::pair{9u, "English"}, std::pair{7u, "Deutsch"},
                          std::pair{21u, "Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87"}}) {
    TXColorStringItem& item = *licenses.Add();
    item.SetLgID(lg);
    item.SetText(text);
  }
  const std::string path = Save(pack, FilerClass<TXFotoPackFiler>());

  TXQStream container;
  ASSERT_TRUE(container.OpenFile(ofReadable, path));
  TXMemoryStream indexText;
  // A pack with one picture: its table is Images 0, and its index is at entry 2.
  ASSERT_TRUE(container.ReadItem("Images", 0, 2, 6, indexText));
  auto index = TextToObject(std::string(indexText.Bytes().begin(), indexText.Bytes().end()));
  ASSERT_NE(index, nullptr);
  TXDataIndexCollection& entries = static_cast<TXDataIndex&>(*index).DataIndex();
  std::vector<uint32_t> languages;
  for (int i = 0; i < entries.Count(); ++i)
    if (entries.Item(i).Name() == "License") languages.push_back(entries.Item(i).LgID());
  EXPECT_EQ(languages, (std::vector<uint32_t>{9, 7, 21}));
  container.Close();

  TXFotoSaverPack back;
  ASSERT_TRUE(Load(path, back, FilerClass<TXFotoPackFiler>()));
  const TXColorStringCollection& read = back.Fotos().Item(0).Info()->License();
  ASSERT_EQ(read.Count(), 3);
  EXPECT_EQ(read.Item(0).LgID(), 9u);
  EXPECT_EQ(read.Item(0).Text(), "English");
  EXPECT_EQ(read.Item(1).LgID(), 7u);
  EXPECT_EQ(read.Item(1).Text(), "Deutsch");
  EXPECT_EQ(read.Item(2).Text(), "Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87");
}

// The project filer writes an empty signature and a Project group after XXL, and keeps the picture
// without data as a table of its own. Loading with selector 10 and options 0 and 10 restores the
// language list, the template picture's info and adverts, and each picture's project flag.
TEST_F(FotoPackFiler, ProjectFilesKeepTheProjectData) {
  TXPrjFotoPack project;
  FillProject(project);
  project.Prj().LgIDs().SetLines({"0", "7"});
  AddLogo(project.Prj().Foto().Display()->AdvData(), "template logo");
  project.Prj().Foto().Info()->Author().Set(9, "Template");
  project.Fotos().Item(0).Prj().m_useDefaultImageData = true;
  const std::string path = Save(project, FilerClass<TXPrjFotoPackFiler>());

  TXQStream container;
  ASSERT_TRUE(container.OpenFile(ofReadable, path));
  EXPECT_TRUE(container.Signature().IsEmpty());
  EXPECT_EQ(GroupNames(container), (std::vector<std::string>{"XXL", "Project", "Header", "Display", "Info", "Kelo",
                                                             "Config", "", "Transitions", "Images"}));
  EXPECT_EQ(container.FindGroup("Images")->tables.size(), 3u);  // pictures without data stay in projects
  container.Close();

  TXPrjFotoPack back;
  ASSERT_TRUE(Load(path, back, FilerClass<TXPrjFotoPackFiler>(), 10, MakeOptions({0, 10})));
  EXPECT_EQ(back.Prj().LgIDs().Lines(), (std::vector<std::string>{"0", "7"}));
  EXPECT_EQ(back.Prj().Foto().Info()->Author().Get(9, false), "Template");
  ExpectSameAdverts(back.Prj().Foto().Display()->AdvData(), project.Prj().Foto().Display()->AdvData());
  ASSERT_EQ(back.Fotos().Count(), 3);
  EXPECT_TRUE(back.Fotos().Item(0).Prj().m_useDefaultImageData);
  EXPECT_FALSE(back.Fotos().Item(1).Prj().m_useDefaultImageData);
  // Picture 1 had no data and reads back without any.
  EXPECT_TRUE(back.Fotos().Item(1).Data().Bytes().empty());
  EXPECT_EQ(back.Fotos().Item(2).Info()->Author().Get(9, false), "Ann 2");

  // A package file keeps no project data in its picture records.
  TXFotoSaverPack exported;
  ASSERT_TRUE(project.ExportTo(exported));
  TXQStream package;
  ASSERT_TRUE(package.OpenFile(ofReadable, Save(exported, FilerClass<TXFotoPackFiler>())));
  TXMemoryStream record;
  // Entry 1 of a picture's table holds its record, and a package writes no UseDefaultImageData
  // into it.
  ASSERT_TRUE(package.ReadItem("Images", 0, 1, record));
  EXPECT_EQ(std::string(record.Bytes().begin(), record.Bytes().end()).find("UseDefaultImageData"), std::string::npos);
}

TEST_F(FotoPackFiler, RefusesOtherContainersAndUnknownLayouts) {
  TXAdvData adv;
  TXMemoryStream adverts;
  ASSERT_TRUE(SaveAdvData(adv, adverts));
  const std::string advPath = (m_dir / "ads.adv").string();
  ASSERT_TRUE(WriteFileAtomic(advPath, adverts.Bytes()));
  TXFotoSaverPack pack;
  pack.Header().m_id = "kept";
  // An Ads container is refused with ecChecksum, and the pack is left untouched.
  EXPECT_FALSE(Load(advPath, pack, FilerClass<TXFotoPackFiler>()));
  EXPECT_EQ(errors::LastCode(), ecChecksum);
  EXPECT_EQ(pack.Header().m_id, "kept");
  // The project filer accepts any container's signature, but a container that
  // lacks the project's sections is no project.
  TXPrjFotoPack project;
  EXPECT_FALSE(Load(advPath, project, FilerClass<TXPrjFotoPackFiler>()));
  EXPECT_NE(errors::LastText().find("is missing"), std::string::npos) << errors::LastText();

  TXFotoSaverPack future;
  // A pack saved with L type 2 loads with the error code ecDescriptor; Load's return value is not
  // checked here.
  future.L().SetLType(2);
  future.Header().m_id = "new";
  const std::string path = Save(future, FilerClass<TXFotoPackFiler>());
  TXFotoSaverPack back;
  Load(path, back, FilerClass<TXFotoPackFiler>());
  EXPECT_EQ(errors::LastCode(), ecDescriptor);
}

// A package loads whole or not at all: a damaged picture fails the load,
// naming it, and so does a package whose header counts pictures it lacks.
TEST_F(FotoPackFiler, APackageLoadsWholeOrNotAtAll) {
  TXPrjFotoPack project;
  FillProject(project);
  TXFotoSaverPack exported;
  ASSERT_TRUE(project.ExportTo(exported));
  ASSERT_EQ(exported.Header().m_fotoCount, 2);  // the picture without data is not exported
  const std::string path = Save(exported, FilerClass<TXFotoPackFiler>());
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFile(path, bytes));
  TXFotoSaverPack whole;
  ASSERT_TRUE(Load(path, whole, FilerClass<TXFotoPackFiler>())) << errors::LastText();
  EXPECT_EQ(whole.Fotos().Count(), 2);

  // The bytes are opened in memory only to find where the second picture's table lies.
  TXSpanStream probe(bytes);
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofReadable, probe));
  const TXRHeaderObject& second = c.FindGroup("Images")->tables.at(1);
  std::vector<uint8_t> damaged = bytes;
  // Half the sum of the first entry's offset and the offset after the last entry is the middle of
  // that table's bytes. One bit flipped there damages the second picture.
  damaged.at(static_cast<size_t>((second.ItemOffset(0) + second.ItemOffset(second.Count())) / 2)) ^= 0x04;
  ASSERT_TRUE(WriteFileAtomic(path, damaged));
  TXFotoSaverPack back;
  EXPECT_FALSE(Load(path, back, FilerClass<TXFotoPackFiler>()));
  // rfind at position 0 tests that the text starts with this prefix; pictures are numbered from 1
  // in the message.
  EXPECT_EQ(errors::LastText().rfind("picture 2: ", 0), 0u) << errors::LastText();

  // The first picture's table alone: the header's count tells that one is missing.
  exported.Fotos().Delete(1);
  // The saved header still counts 2 pictures while only one table is written.
  const std::string shorter = Save(exported, FilerClass<TXFotoPackFiler>());
  TXFotoSaverPack partial;
  EXPECT_FALSE(Load(shorter, partial, FilerClass<TXFotoPackFiler>()));
  EXPECT_NE(errors::LastText().find("the header counts 2 pictures, the file holds 1"), std::string::npos)
      << errors::LastText();
}

// The package of a build from a saved project is the same bytes as one made
// with every thumbnail and every compressed picture made anew: the project's
// thumbnails and stored picture streams are taken where the pictures did not
// change, and made again where they did.
TEST_F(FotoPackFiler, PackagesFromSavedProjectsAreTheBytesOfAFreshExport) {
  // What every build did before: thumbnails and compressed pictures made anew.
  auto freshPackage = [&](const TXPrjFotoPack& project) {
    // Forcing writable access to every picture and thumbnail stream, then calling MakeThumbnail,
    // means nothing from the project is reused. These bytes are what a save with freshly made
    // thumbnails and freshly compressed pictures gives.
    TXFotoSaverPack pack;
    EXPECT_TRUE(project.ExportTo(pack));
    for (int i = 0; i < pack.Fotos().Count(); ++i) {
      TXFotoItem& foto = pack.Fotos().Item(i);
      foto.Data().DataStream().Bytes();  // writable access drops the packed form
      foto.Thn().DataStream().Bytes();
      foto.MakeThumbnail();
      EXPECT_EQ(foto.Data().DataStream().Packed(), nullptr);
    }
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadFile(Save(pack, FilerClass<TXFotoPackFiler>()), bytes));
    return bytes;
  };
  auto exportedPackage = [&](const TXPrjFotoPack& project, TXFotoSaverPack& pack) {
    // Exports as is, so packed streams and current thumbnails taken over from the project are
    // kept.
    EXPECT_TRUE(project.ExportTo(pack));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadFile(Save(pack, FilerClass<TXFotoPackFiler>()), bytes));
    return bytes;
  };

  TXPrjFotoPack project;
  FillProject(project);
  // Thumbnails are made before saving, so the saved project holds current ones.
  for (int i = 0; i < project.Fotos().Count(); ++i) project.Fotos().Item(i).MakeThumbnail();
  const std::string path = Save(project, FilerClass<TXPrjFotoPackFiler>());
  const std::vector<uint8_t> expected = freshPackage(project);

  TXPrjFotoPack loaded;
  ASSERT_TRUE(Load(path, loaded, FilerClass<TXPrjFotoPackFiler>())) << errors::LastText();
  // Pictures 0 and 2 have data; after loading, their thumbnails count as current and their packed
  // streams are kept.
  for (int i : {0, 2}) {
    EXPECT_TRUE(loaded.Fotos().Item(i).ThumbnailCurrent()) << i;
    EXPECT_NE(loaded.Fotos().Item(i).Data().DataStream().Packed(), nullptr) << i;
  }
  TXFotoSaverPack pack;
  EXPECT_EQ(exportedPackage(loaded, pack), expected);
  EXPECT_EQ(pack.Fotos().Item(0).Data().DataStream().Packed(),
            loaded.Fotos().Item(0).Data().DataStream().Packed());  // copied, not compressed again
  // Saving the project again stores the bytes of a save that compresses anew.
  std::vector<uint8_t> copied, compressed;
  ASSERT_TRUE(ReadFile(Save(loaded, FilerClass<TXPrjFotoPackFiler>()), copied));
  TXPrjFotoPack reloaded;
  ASSERT_TRUE(Load(path, reloaded, FilerClass<TXPrjFotoPackFiler>())) << errors::LastText();
  // Bytes() on each reloaded picture drops its packed form, so this save compresses anew. Equal
  // bytes show that copying the packed streams changes nothing.
  for (int i = 0; i < reloaded.Fotos().Count(); ++i) reloaded.Fotos().Item(i).Data().DataStream().Bytes();
  ASSERT_TRUE(ReadFile(Save(reloaded, FilerClass<TXPrjFotoPackFiler>()), compressed));
  EXPECT_EQ(copied, compressed);

  // A changed picture (its thumbnail left stale) gets a new thumbnail and is compressed anew.
  test::SetPicture(loaded.Fotos().Item(2).Data(), 280, 190, 0x805020);
  EXPECT_FALSE(loaded.Fotos().Item(2).ThumbnailCurrent());
  EXPECT_EQ(loaded.Fotos().Item(2).Data().DataStream().Packed(), nullptr);
  TXFotoSaverPack changed;
  EXPECT_EQ(exportedPackage(loaded, changed), freshPackage(loaded));
  // So is a thumbnail changed on its own.
  test::SetPicture(loaded.Fotos().Item(0).Thn(), 20, 20, 0);
  EXPECT_FALSE(loaded.Fotos().Item(0).ThumbnailCurrent());
  TXFotoSaverPack again2;
  EXPECT_EQ(exportedPackage(loaded, again2), freshPackage(loaded));
}

// Every way a picture's bytes change drops its packed form; copies share it.
TEST_F(FotoPackFiler, ChangingAPictureDropsItsPackedForm) {
  TXPrjFotoPack project;
  FillProject(project);
  const std::string path = Save(project, FilerClass<TXPrjFotoPackFiler>());
  // A different JPEG picture, used by every change below.
  const std::vector<uint8_t> other = test::MakeJpeg(40, 30, 0x123456);
  const std::vector<std::pair<std::string, std::function<void(TXImageObject&)>>> changes = {
      {"TakeEncoded", [&](TXImageObject& image) { image.TakeEncoded({"TJPEGImage", other, 40, 30}); }},
      {"LoadFromStream", [&](TXImageObject& image) {
         TXMemoryStream s(other);
         image.LoadFromStream("TJPEGImage", s);
       }},
      {"Clear", [](TXImageObject& image) { image.Clear(); }},
      {"Assign", [&](TXImageObject& image) {
         TXImageObject source;
         source.TakeEncoded({"TJPEGImage", other, 40, 30});
         image.Assign(source);
       }},
      {"ReadBinaryProperty", [&](TXImageObject& image) { image.ReadBinaryProperty("Data", other); }},
  };
  // Each change loads the project afresh, so changes do not accumulate. A copy made by Assign
  // shares the packed stream pointer and thumbnail state. The change must then drop the packed
  // form and mark the thumbnail not current.
  for (const auto& [name, change] : changes) {
    TXPrjFotoPack loaded;
    ASSERT_TRUE(Load(path, loaded, FilerClass<TXPrjFotoPackFiler>())) << errors::LastText();
    TXFotoItem& foto = loaded.Fotos().Item(0);
    ASSERT_NE(foto.Data().DataStream().Packed(), nullptr);
    TXFotoItem copy;
    copy.Assign(foto);
    EXPECT_EQ(copy.Data().DataStream().Packed(), foto.Data().DataStream().Packed());
    EXPECT_TRUE(copy.ThumbnailCurrent() == foto.ThumbnailCurrent());
    change(foto.Data());
    EXPECT_EQ(foto.Data().DataStream().Packed(), nullptr) << name;
    EXPECT_FALSE(foto.ThumbnailCurrent()) << name;
  }
}

}  // namespace
}  // namespace kelo
