// The carried default desktop layout and the control icons: the page reads,
// and lays out as the desktop preview uses it.

#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "data/carried_files.h"
#include "imaging/codec_png.h"
#include "imaging/image_classes.h"
#include "imaging/image_items.h"
#include "streams/stream_classes.h"
#include "streams/stream_items.h"
#include "page/page_classes.h"
#include "page/page_object.h"
#include "persist/persist_classes.h"

namespace kelo {
namespace {

// Each test gets a freshly loaded copy of the carried layout page with adverts Ad1 and Ad3 made
// visible.
class DefaultLayout : public ::testing::Test {
 protected:
  // Runs once before the suite's tests, so every class family is registered before any page is
  // loaded.
  static void SetUpTestSuite() {
    RegisterPersistClasses(ClassRegistry());
    RegisterStreamClasses(ClassRegistry());
    RegisterImageClasses(ClassRegistry());
    RegisterPageClasses(ClassRegistry());
  }
  void SetUp() override {
    TXStreamBox box;
    // ASSERT ends the test, showing the last error text, when the component cannot be loaded; the
    // compression check only reports.
    ASSERT_TRUE(LoadCarriedComponent("LayoutModule", "LayoutStream", box)) << errors::LastText();
    EXPECT_TRUE(box.Data().Compressed());
    const auto bytes = box.Data().Bytes();
    // The stored bytes are passed to LoadStoredPage as a string_view of chars, the same way
    // RenderDesktopPreview passes its layout text.
    ASSERT_TRUE(LoadStoredPage(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), page))
        << errors::LastText();
    // The default adverts fill "Desktop1" and "Desktop3".
    for (const char* name : {"Ad1", "Ad3"}) Item(name).SetVisible(true);
  }
  // A missing item fails the test without stopping it and yields the page background, so callers
  // never dereference null.
  TXDesignItem& Item(const char* name) {
    TXDesignItem* item = page.Items().Find(name);
    EXPECT_NE(item, nullptr) << name;
    return item ? *item : page.Background();
  }
  TXRect Rect(const char* name) {
    const TXItemGeometry& g = Item(name).Geometry();
    return TXRect::FromSize(g.x, g.y, g.width, g.height);
  }

  TXPageObject page;
};

// The default names checked here are the ones TXFotoDesignIniObject and RenderLayoutPreview use to
// reach these items.
TEST_F(DefaultLayout, HoldsTheItemsOfTheDesktop) {
  EXPECT_EQ(page.Width(), 1024);
  EXPECT_EQ(page.Height(), 768);
  EXPECT_EQ(page.DPI(), 0);
  // Index 0 must be the background; SameLayoutWhateverTheItemOrder relies on this when it skips
  // index 0.
  EXPECT_EQ(page.Items().Item(0).ClassName(), "TXDBgItem");
  EXPECT_TRUE(Item("Foto").HasDefaultName("DefaultFoto", false));
  EXPECT_EQ(Item("Month").ClassName(), "TXDMonthItem");
  EXPECT_EQ(Item("Month").AXIdx(), 1);
  EXPECT_TRUE(Item("Month").HasDefaultName("DefaultCalendar", false));
  EXPECT_TRUE(Item("MonthTitle").HasDefaultName("DefaultMonthText", false));
  EXPECT_EQ(Item("ControlSpacer").ClassName(), "TXDSpaceItem");
  EXPECT_EQ(Item("VideoSpacer").ClassName(), "TXDSpaceItem");
  EXPECT_FALSE(Item("Schedule").Visible());
  EXPECT_TRUE(Item("Schedule").HasDefaultName("DefaultSchedule", false));
  for (const char* ad : {"Ad1", "Ad2", "Ad3", "Ad4"}) EXPECT_EQ(Item(ad).ClassName(), "TXDLiveImageItem") << ad;
}

TEST_F(DefaultLayout, LaysOutAt1024x768) {
  page.Layout({0, 0});
  EXPECT_EQ(Rect("Foto"), TXRect::FromSize(0, 0, 1024, 768));
  EXPECT_EQ(Rect("Month"), TXRect::FromSize(984, 0, 40, 768));
  // Twenty pixels left of the calendar strip at 984: 984 - 20 - 260 = 704.
  EXPECT_EQ(Rect("MonthTitle"), TXRect::FromSize(984 - 20 - 260, 20, 260, 48));
  // Visible adverts line up leftwards from the calendar strip, 30 pixels apart,
  // 12 pixels above the bottom; hidden ones and the video spacer take no room.
  EXPECT_EQ(Rect("Ad3"), TXRect::FromSize(984 - 30 - 240, 768 - 12 - 65, 240, 65));
  // Ad3's left edge is 714; Ad1 starts 30 pixels further left at 444, and hidden Ad2 leaves no
  // gap.
  EXPECT_EQ(Rect("Ad1"), TXRect::FromSize(714 - 30 - 240, 691, 240, 65));
  // No controls are added in these tests, so the spacer is 0 wide.
  EXPECT_EQ(Rect("ControlSpacer"), TXRect::FromSize(964, 84, 0, 32));
}

TEST_F(DefaultLayout, LaysOutAt1920x1080WithATaskBar) {
  // With a bottom margin of 40, the work area is 1040 high.
  page.ResizeProportionally(1920, 1080);
  page.SetBottomMargin(40);  // the part of the screen outside the work area
  page.SetLeftMargin(0);
  page.Layout({0, 0});
  // Width ratio 1.875, height ratio 1.40625; rounding ties to even.
  EXPECT_EQ(Rect("Foto"), TXRect::FromSize(0, 0, 1920, 1080));  // the photo covers the task bar too
  // 40 x 1.875 = 75 wide, so the strip starts at 1920 - 75 = 1845; its height is 1080 - 40.
  EXPECT_EQ(Rect("Month"), TXRect::FromSize(1845, 0, 75, 1040));
  // 20 x 1.875 = 37.5 rounds to 38, 260 x 1.875 = 487.5 to 488, 20 x 1.40625 = 28.125 to 28, and
  // 48 x 1.40625 = 67.5 to 68.
  EXPECT_EQ(Rect("MonthTitle"), TXRect::FromSize(1845 - 38 - 488, 28, 488, 68));
  // 30 x 1.875 = 56.25 gives 56, 12 x 1.40625 = 16.875 gives 17, and 65 x 1.40625 = 91.4 gives 91,
  // so y = 932.
  EXPECT_EQ(Rect("Ad3"), TXRect::FromSize(1845 - 56 - 450, 1040 - 17 - 91, 450, 91));
  EXPECT_EQ(Rect("Ad1"), TXRect::FromSize(1339 - 56 - 450, 932, 450, 91));
  // 84 x 1.40625 = 118.125 gives 118 and 32 x 1.40625 = 45; x = 1807.
  EXPECT_EQ(Rect("ControlSpacer"), TXRect::FromSize(1845 - 38, 118, 0, 45));
}

TEST_F(DefaultLayout, SameLayoutWhateverTheItemOrder) {
  // The same items in the opposite order (the background stays first).
  TXPageObject reversed;
  reversed.SetWidth(page.Width());
  reversed.SetHeight(page.Height());
  // The loop stops at index 1, so the background item is not cloned.
  for (int i = page.Items().Count() - 1; i >= 1; --i) reversed.AddItem(CloneItem(page.Items().Item(i)));
  // Both pages get the same resize, margin and layout.
  for (TXPageObject* p : {&page, &reversed}) {
    p->ResizeProportionally(1920, 1080);
    p->SetBottomMargin(40);
    p->Layout({0, 0});
  }
  // Items are matched by name, because their indexes differ between the two pages.
  for (const auto& item : page.Items()) {
    const TXItemGeometry& a = item->Geometry();
    const TXItemGeometry& b = reversed.Items().Find(item->GetName())->Geometry();
    EXPECT_EQ(TXRect::FromSize(a.x, a.y, a.width, a.height), TXRect::FromSize(b.x, b.y, b.width, b.height))
        << item->GetName();
  }
}

TEST(ControlIcons, SixteenDrawnIcons) {
  // Page classes are not registered here, because only an image box is loaded.
  RegisterPersistClasses(ClassRegistry());
  RegisterStreamClasses(ClassRegistry());
  RegisterImageClasses(ClassRegistry());
  TXImagesBox icons;
  ASSERT_TRUE(LoadCarriedComponent("LayoutModule", "WEImages", icons)) << errors::LastText();
  const char* names[] = {"buy",          "menu",        "toggle_icons", "toggle_calendar", "toggle_notes", "next",
                         "prev",         "featured",    "active_print", "active_home",     "gps",          "copyright",
                         "dpr",          "music",       "photo",        "radio"};
  // Asserted first, so the sixteen indexes in the loop are in range.
  ASSERT_EQ(icons.Images().Count(), 16);
  for (int i = 0; i < 16; ++i) {
    const TXImageItem& item = *icons.Images().ItemAs<TXImageItem>(i);
    // The icons must come in exactly the order of `names`.
    EXPECT_EQ(item.Name(), names[i]);
    EXPECT_EQ(item.Data().DataClass(), "TPngImage");
    EXPECT_EQ(item.Data().Width(), 32);
    EXPECT_EQ(item.Data().Height(), 32);
  }
}

}  // namespace
}  // namespace kelo
