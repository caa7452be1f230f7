// The stored page: form text round trip, re-creating items by class, and
// refusing hostile texts.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "core/errors.h"
#include "imaging/image_classes.h"
#include "streams/stream_classes.h"
#include "page/page_classes.h"
#include "page/page_object.h"
#include "persist/persist_classes.h"

namespace kelo {
namespace {

// Registers the persist, stream, image and page classes once for the whole suite, so that loading
// can re-create every item from the class name stored in the text.
class StoredPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterPersistClasses(ClassRegistry());
    RegisterStreamClasses(ClassRegistry());
    RegisterImageClasses(ClassRegistry());
    RegisterPageClasses(ClassRegistry());
  }
};

// Background() and the three items added here make the four items the round trip expects, with the
// background item first.
void FillSample(TXPageObject& page) {
  page.Background();
  page.SetWidth(1024);
  page.SetHeight(768);
  page.SetRightMargin(3);
  // Non-default values on the page and on each item, so the round trip can show they are kept.
  page.m_bgColor = 0x123456;
  auto month = std::make_unique<TXDMonthItem>();
  month->SetName("Month");
  month->SetAXIdx(1);
  month->SetWidth(40);
  month->SetAlTTo(0);
  month->SetAlRTo(0);
  month->SetAlBTo(0);
  month->m_monthType = mtVertLine;
  month->CalendarColors().SetColor(TXCalendarColors::ciDay, 0x00FF00);
  month->Font().m_style = 1 << fsBold;
  page.AddItem(std::move(month));
  auto live = std::make_unique<TXDLiveImageItem>();
  live->SetName("Ad1");
  // A default name with a CR LF inside tests that line breaks survive the text and that
  // HasDefaultName still finds the first line.
  live->SetDefaultName("DefaultAd1\r\nOther");
  live->Hit().m_hit = xhtWeb;
  // An apostrophe inside a value that the text stores between single quotes.
  live->Hit().m_hint = "it's here";
  // One stop makes the shadow gradient non-empty, so it is written, while empty gradients are left
  // out.
  live->m_shadowGradient->Stops().Add();
  page.AddItem(std::move(live));
  auto text = std::make_unique<TXDTextItem>();
  text->SetName("Title");
  text->m_text = "March 2027";
  text->m_xtScale = 1.5;
  page.AddItem(std::move(text));
}

TEST_F(StoredPageTest, RoundTripKeepsEveryItemAndProperty) {
  TXPageObject page;
  FillSample(page);
  const std::string text = StoredPageText(page);
  // rfind with position 0 is a starts-with check: the text must open with the stored-page root.
  EXPECT_EQ(text.rfind("object StoredPage: TXStoredPage", 0), 0u) << text;
  EXPECT_NE(text.find("ObjClassName = 'TXDMonthItem'"), std::string::npos);
  EXPECT_NE(text.find("Obj.MonthType = mtVertLine"), std::string::npos);
  EXPECT_EQ(text.find("BgGradient"), std::string::npos);  // empty gradients are not written

  TXPageObject loaded;
  // On failure, the error text is printed with the message.
  ASSERT_TRUE(LoadStoredPage(text, loaded)) << errors::LastText();
  ASSERT_EQ(loaded.Items().Count(), 4);
  EXPECT_EQ(loaded.Items().Item(0).ClassName(), "TXDBgItem");
  auto* month = dynamic_cast<TXDMonthItem*>(loaded.Items().Find("Month"));
  ASSERT_NE(month, nullptr);
  EXPECT_EQ(month->m_monthType, mtVertLine);
  EXPECT_EQ(month->CalendarColors().Color(TXCalendarColors::ciDay), 0x00FF00);
  EXPECT_EQ(month->AlBTo(), 0);
  auto* live = dynamic_cast<TXDLiveImageItem*>(loaded.Items().Find("Ad1"));
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->Hit().m_hint, "it's here");
  EXPECT_TRUE(live->HasDefaultName("DefaultAd1", false));
  EXPECT_EQ(loaded.m_bgColor, 0x123456);
  EXPECT_EQ(loaded.RightMargin(), 3);
  // Writing the loaded page again must give exactly the same text.
  EXPECT_EQ(StoredPageText(loaded), text);  // and the text is stable
}

// Each case corrupts the good text in one way. The load must fail with the expected message and
// leave the target untouched: width still 5 and no items.
TEST_F(StoredPageTest, RefusesWhatIsNotADesignItemAndKeepsThePage) {
  TXPageObject page;
  FillSample(page);
  const std::string good = StoredPageText(page);
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    // Each `from` must occur in the good text; this replaces its first occurrence.
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const Case cases[] = {
      {"another persistent class", replace("'TXDMonthItem'", "'TXImageObject'"), "not a design item"},
      {"an unknown class", replace("'TXDMonthItem'", "'TXNoSuchClass'"), "not known"},
      {"a huge item", replace("Obj.Width = 40", "Obj.Width = 2000000000"), "picture limits"},
      {"a huge page", replace("Page.Width = 1024", "Page.Width = 70000"), "picture limits"},
      {"a broken text", good.substr(0, good.size() / 2), "cannot be read"},
      {"another root", "object X: TXCalendarColors\r\nend\r\n", "not a stored page"},
  };
  for (const Case& c : cases) {
    TXPageObject target;
    target.SetWidth(5);
    // Width 5 differs from every width in the texts, so any write into the target would show.
    EXPECT_FALSE(LoadStoredPage(c.text, target)) << c.what;
    EXPECT_NE(errors::LastText().find(c.message), std::string::npos) << c.what << ": " << errors::LastText();
    EXPECT_EQ(target.Width(), 5) << c.what;
    EXPECT_EQ(target.Items().Count(), 0) << c.what;
  }
}

// Over 400 rounds, three characters per round are overwritten at seeded positions, so every run
// sees the same texts. Loads that succeed are laid out and resized; these calls carry no
// expectations, so a round passes when they return.
TEST_F(StoredPageTest, MutatedTextsLoadOrFailCleanlyAndLayOut) {
  TXPageObject page;
  FillSample(page);
  const std::string good = StoredPageText(page);
  uint32_t seed = 7;
  const char replacements[] = {'9', '-', '\'', '=', '<', '>', '0', ' ', '\n', 'x'};
  for (int round = 0; round < 400; ++round) {
    std::string text = good;
    for (int n = 0; n < 3; ++n) {
      // Linear congruential step; bits from 8 up pick the position and bits from 4 up pick the
      // character. From seed 7 the step gives 1025555898, and (1025555898 >> 4) % 10 = 3, so the
      // first character written is '='.
      seed = seed * 1664525u + 1013904223u;
      text[(seed >> 8) % text.size()] = replacements[(seed >> 4) % std::size(replacements)];
    }
    TXPageObject target;
    if (!LoadStoredPage(text, target)) {
      // A refused load must always leave an error text behind.
      EXPECT_FALSE(errors::LastText().empty());
      continue;
    }
    target.Layout({0, 0});
    target.Layout({96, 96});
    target.ResizeProportionally(3840, 2160);
    target.Layout({0, 0});
  }
}

// Values near the int32 limits must clamp at the limit during layout and scaling instead of
// wrapping. Scaling the page from 100 to 200000 wide multiplies by 2000, and 2147483000 × 2000 is
// far above INT32_MAX, so AlL must stop at INT32_MAX.
TEST_F(StoredPageTest, HugeValuesSaturateInsteadOfOverflowing) {
  TXPageObject page;
  page.SetWidth(100);
  page.SetHeight(100);
  auto item = std::make_unique<TXDShapeItem>();
  item->SetWidth(60000);
  item->SetAlLTo(0);
  item->SetAlL(2147483000);
  item->m_shadowDX = INT32_MIN;
  item->m_borderWidth = INT32_MAX;
  TXDesignItem& ref = page.AddItem(std::move(item));
  page.Layout({0, 0});
  EXPECT_EQ(ref.Geometry().x, 2147483000);
  // With a border width of INT32_MAX added, the paint width must stay at INT32_MAX.
  EXPECT_EQ(ref.Geometry().paintWidth, INT32_MAX);
  page.ResizeProportionally(200000, 100);
  EXPECT_EQ(ref.AlL(), INT32_MAX);
}

// Setting a design class name creates an object only for design-item classes. Other names,
// registered or not, create nothing and are kept in RefusedClass until an accepted name clears it.
TEST_F(StoredPageTest, EntriesMakeOnlyDesignItems) {
  TXDesignObjectItem entry;
  entry.SetDesignClassName("TXImageObject");  // registered, but not an item: nothing is made
  EXPECT_EQ(entry.Obj(), nullptr);
  EXPECT_EQ(entry.RefusedClass(), "TXImageObject");
  entry.SetDesignClassName("TXDShapeItem");
  ASSERT_NE(entry.Obj(), nullptr);
  EXPECT_EQ(entry.Obj()->ClassName(), "TXDShapeItem");
  EXPECT_TRUE(entry.RefusedClass().empty());
  // The stored page's own root class is not an item either.
  entry.SetDesignClassName("TXStoredPage");
  EXPECT_EQ(entry.Obj(), nullptr);
}

}  // namespace
}  // namespace kelo
