/*
 * Tests SaveAdvData and LoadAdvData on the container format. Saving writes a container signed Ads
 * with a Data group, then one group per billboard, holding its AdsData table and one table per
 * advert. Each part with a data object becomes an extra entry in that table, and its bytes are a
 * container of their own. Loading replaces everything held, rebuilds the part data objects and
 * selects the current parts. Fill builds the shared content, and the tests read the written
 * container back through TXQStream.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "package/adv_filer.h"
#include "package/adv_part_data.h"
#include "package_test_support.h"
#include "persist/container_stream.h"
#include "persist/object_text.h"

namespace kelo {
namespace {

class AdvFiler : public ::testing::Test {
 protected:
  // Desktop1 with two plain adverts; Desktop4 with a logo advert carrying a
  // part of every format; a client with a picture.
  void Fill(TXAdvData& adv) {
    TXClientItem& client = static_cast<TXClientItem&>(*adv.Clients().Add());
    client.SetName("acme");
    client.AboutText().Set(9, "About us");
    test::SetPicture(client.AboutImage(), 20, 10, 0x0000FF);
    adv.Ping().m_interval = 7;

    TXBillboardItem& one = *adv.AddBillboard("Desktop1", false);
    one.AdsData().m_width = 300;
    for (const char* name : {"first", "second"}) {
      TXAdItem* ad = one.Ads().Add();
      ad->SetName(name);
      ad->m_clientID = "acme";
    }

    TXBillboardItem& logo = *adv.AddBillboard("Desktop4", false);
    TXAdItem& ad = *logo.Ads().Add();
    ad.SetName("logo");
    ad.SetLgID(7);
    ad.Part().SetFormat(1);
    ad.Part().SetURL("https://example.org/");
    // RecreateData makes the data object for the format just set, so it must follow SetFormat. The
    // casts here and below rely on format 1 giving a TXSimpleMapObject, 2 a TXMapObject, 3 a
    // TXHtmlObject and 4 a TXFlashObject, as the reading test confirms.
    ad.Part().RecreateData();
    auto& simple = static_cast<TXSimpleMapObject&>(*ad.Part().Data());
    test::SetPicture(simple, 30, 15, 0x00FF00);
    simple.m_alpha = 200;
    simple.Hit().m_link = "https://example.org/hit";

    TXAdPart& map = *ad.Parts().Add();
    map.SetFormat(2);
    map.RecreateData();
    auto& mapObject = static_cast<TXMapObject&>(*map.Data());
    test::SetPicture(mapObject, 40, 20, 0xFF0000);
    TXMapArea& area = *mapObject.Areas().Add();
    area.m_width = 10;
    area.m_link = "l";
    TXImageItem& extra = *mapObject.Images().Add();
    extra.SetName("over");
    test::SetPicture(extra.Data(), 8, 8, 0x808080);

    ad.ExPart().SetFormat(3);
    ad.ExPart().RecreateData();
    TXMemoryStream html(std::vector<uint8_t>{'<', 'p', '>'});
    ASSERT_TRUE(static_cast<TXHtmlObject&>(*ad.ExPart().Data()).LoadFromStream(".html", html));
    TXAdPart& flash = *ad.ExParts().Add();
    flash.SetFormat(4);
    flash.RecreateData();
    static_cast<TXFlashObject&>(*flash.Data()).SetWidth(320);
    TXAdPart& unknown = *ad.ExParts().Add();
    unknown.SetFormat(9);  // a format without a data object
  }

  test::TXPackageTestEnvironment m_env;
};

TEST_F(AdvFiler, WritesTheAdvertFileLayout) {
  TXAdvData adv;
  Fill(adv);
  TXMemoryStream file;
  ASSERT_TRUE(SaveAdvData(adv, file)) << errors::LastText();
  // Saving also rewrites BillboardNames from the billboards, in their order.
  EXPECT_EQ(adv.BillboardNames().Lines(), (std::vector<std::string>{"Desktop1", "Desktop4"}));

  TXQStream container;
  ASSERT_TRUE(container.OpenStream(ofReadable, file));
  EXPECT_EQ(container.Signature(), (TXFormatSignature{{900, 900, 0, 0, 0}, "Ads"}));
  TXRGroupList& groups = container.Groups();
  ASSERT_EQ(groups.Count(), 3u);
  EXPECT_EQ(groups[0].name, "Data");
  EXPECT_EQ(groups[0].tables.size(), 1u);
  EXPECT_EQ(groups[1].name, "Desktop1");
  ASSERT_EQ(groups[1].tables.size(), 3u);  // the TXAdsData and two adverts
  EXPECT_EQ(groups[1].tables[1].kind, 900u);
  EXPECT_EQ(groups[1].tables[1].Count(), 3);  // no parts with data: no extras
  EXPECT_EQ(groups[2].name, "Desktop4");
  ASSERT_EQ(groups[2].tables.size(), 2u);

  // The logo's extras: its parts with a data object, by name.
  TXMemoryStream indexText;
  // Entry 2 of an advert's table holds its data index as object text.
  ASSERT_TRUE(container.ReadItem("Desktop4", 1, 2, 6, indexText));
  auto index = TextToObject(std::string(indexText.Bytes().begin(), indexText.Bytes().end()));
  ASSERT_NE(index, nullptr);
  TXDataIndexCollection& entries = static_cast<TXDataIndex&>(*index).DataIndex();
  std::vector<std::string> names;
  for (int i = 0; i < entries.Count(); ++i) names.push_back(entries.Item(i).Name());
  // Only parts with a data object get an extra: Part, ExPart, Parts[0] and ExParts[0], while the
  // format-9 part has none. Three base entries plus these four extras make the seven checked
  // below.
  EXPECT_EQ(names, (std::vector<std::string>{"Part", "ExPart", "Part0", "ExPart0"}));
  EXPECT_EQ(groups[2].tables[1].Count(), 7);

  // Each part's data is a container of its own kind.
  TXMemoryStream part;
  // Idx gives the table entry that holds Part0's bytes.
  ASSERT_TRUE(container.ReadItem("Desktop4", 1, static_cast<size_t>(entries.Item(2).Idx()), part));
  TXQStream inner;
  ASSERT_TRUE(inner.OpenStream(ofReadable, part));
  EXPECT_EQ(inner.Signature(), (TXFormatSignature{{3000, 2, 0, 0, 0}, "Map"}));
  EXPECT_NE(inner.FindGroup("Data"), nullptr);
  EXPECT_NE(inner.FindGroup("Images"), nullptr);
}

TEST_F(AdvFiler, ReadsBackBillboardsAdvertsAndPartData) {
  TXAdvData adv;
  Fill(adv);
  adv.BillboardNames().Add("Desktop2");  // a name without a billboard comes back as an empty one
  TXMemoryStream file;
  ASSERT_TRUE(SaveAdvData(adv, file));

  TXAdvData back;  // what the file holds replaces what was there
  back.AddBillboard("old", false);
  back.Ping().m_start = 3;
  file.SetPosition(0);
  ASSERT_TRUE(LoadAdvData(back, file)) << errors::LastText();
  // Loading reset the ping start that the target held before.
  EXPECT_EQ(back.Ping().m_start, 0);
  ASSERT_EQ(back.Billboards().Count(), 3);
  EXPECT_EQ(back.Billboards().Item(0).Name(), "Desktop1");
  // Billboards follow the order of the stored names, so the empty Desktop2 sits between the other
  // two.
  EXPECT_EQ(back.Billboards().Item(1).Name(), "Desktop2");
  EXPECT_EQ(back.Billboards().Item(1).Ads().Count(), 0);
  EXPECT_EQ(back.Ping().m_interval, 7);
  const TXClientItem& client = back.Clients().Item(0);
  EXPECT_EQ(client.Name(), "acme");
  EXPECT_EQ(client.AboutText().Get(9, false), "About us");
  EXPECT_EQ(client.AboutImage().Width(), 20);

  const TXBillboardItem& one = *back.FindBillboard("Desktop1");
  EXPECT_EQ(one.AdsData().m_width, 300);
  ASSERT_EQ(one.Ads().Count(), 2);
  EXPECT_EQ(one.Ads().Item(1).Name(), "second");
  EXPECT_EQ(one.Ads().Item(1).m_clientID, "acme");

  const TXAdItem& ad = back.FindBillboard("Desktop4")->Ads().Item(0);
  EXPECT_EQ(ad.LgID(), 7u);
  const TXAdItem& original = adv.FindBillboard("Desktop4")->Ads().Item(0);
  auto* simple = dynamic_cast<TXSimpleMapObject*>(ad.Part().Data());
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(ad.Part().URL(), "https://example.org/");
  EXPECT_EQ(simple->m_alpha, 200);
  EXPECT_EQ(simple->Hit().m_link, "https://example.org/hit");
  EXPECT_EQ(simple->DataClass(), "TJPEGImage");
  EXPECT_EQ(simple->Width(), 30);
  EXPECT_TRUE(std::ranges::equal(simple->Bytes(), static_cast<TXSimpleMapObject&>(*original.Part().Data()).Bytes()));
  auto* map = dynamic_cast<TXMapObject*>(ad.Parts().Item(0).Data());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Areas().Item(0).m_link, "l");
  ASSERT_EQ(map->Images().Count(), 1);
  EXPECT_EQ(map->Images().Item(0).Name(), "over");
  EXPECT_EQ(map->Images().Item(0).Data().Width(), 8);
  EXPECT_FALSE(map->Images().Item(0).Data().IsEmpty());
  auto* html = dynamic_cast<TXHtmlObject*>(ad.ExPart().Data());
  ASSERT_NE(html, nullptr);
  EXPECT_EQ(std::string(html->Bytes().begin(), html->Bytes().end()), "<p>");
  auto* flash = dynamic_cast<TXFlashObject*>(ad.ExParts().Item(0).Data());
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(flash->Width(), 320);
  // The format-9 part comes back with its format and no data object, since it had no extra.
  EXPECT_EQ(ad.ExParts().Item(1).Format(), 9u);
  EXPECT_EQ(ad.ExParts().Item(1).Data(), nullptr);

  // Reading chose the current parts: the map picture, then no displayed expanded part.
  EXPECT_EQ(ad.CurrentPart(), &ad.Parts().Item(0));
  // ExPart is format 3 and the expanded alternatives are 4 and 9; none displays, so there is no
  // current expanded part.
  EXPECT_EQ(ad.CurrentExPart(), nullptr);
}

// A checksum failure in one advert's part data fails the load with ecChecksum. That advert is
// still left in place, empty, and the other billboards are read.
TEST_F(AdvFiler, AnAdvertWhosePartDataCannotBeReadIsCleared) {
  TXAdvData adv;
  Fill(adv);
  TXMemoryStream file;
  ASSERT_TRUE(SaveAdvData(adv, file));

  // Damage the stored bytes of the logo's last extra (the flash movie's container).
  TXQStream container;
  ASSERT_TRUE(container.OpenStream(ofReadable, file));
  const TXRHeaderObject& table = container.FindGroup("Desktop4")->tables[1];
  // The last entry's offset is where the flash part's bytes begin, and 3 bytes in lands inside
  // them. The container is closed before the bytes are changed.
  const int64_t at = table.ItemOffset(table.Count() - 1) + 3;
  container.Close();
  // Flips one bit of that byte.
  file.Bytes()[static_cast<size_t>(at)] ^= 0x10;

  TXAdvData back;
  file.SetPosition(0);
  EXPECT_FALSE(LoadAdvData(back, file));
  EXPECT_EQ(errors::LastCode(), ecChecksum);
  ASSERT_EQ(back.FindBillboard("Desktop4")->Ads().Count(), 1);
  const TXAdItem& ad = back.FindBillboard("Desktop4")->Ads().Item(0);
  EXPECT_EQ(ad.Name(), "");
  EXPECT_EQ(ad.Parts().Count(), 0);
  EXPECT_EQ(back.FindBillboard("Desktop1")->Ads().Count(), 2);
}

// A container signed FotoPack is refused with ecChecksum before anything is read, so the billboard
// added beforehand stays.
TEST_F(AdvFiler, RefusesAContainerOfAnotherKind) {
  TXMemoryStream file;
  {
    TXQStream c;
    // The block ends c before the file is rewound and read.
    ASSERT_TRUE(c.OpenStream(ofCreate | ofWritable, file));
    ASSERT_TRUE(c.SetSignature({{6000, 6000, 0, 0, 0}, "FotoPack"}));
  }
  TXAdvData adv;
  adv.AddBillboard("Desktop4", false);
  file.SetPosition(0);
  EXPECT_FALSE(LoadAdvData(adv, file));
  EXPECT_EQ(errors::LastCode(), ecChecksum);
  EXPECT_EQ(adv.Billboards().Count(), 1);  // nothing was read: nothing changed

  // An Ads container is likewise refused where part data of format 1 is expected.
  TXMemoryStream part;
  ASSERT_TRUE(SaveAdvData(adv, part));
  TXSimpleMapObject simple;
  part.SetPosition(0);
  EXPECT_FALSE(LoadAdPartData(simple, 1, part));
  EXPECT_EQ(errors::LastCode(), ecChecksum);
}

}  // namespace
}  // namespace kelo
