// The design defaults object and the controls of the desktop preview.

#include <gtest/gtest.h>

#include "core/errors.h"
#include "data/carried_files.h"
#include "desktop/foto_design_ini.h"
#include "desktop/layout_preview.h"
#include "imaging/image_classes.h"
#include "streams/stream_classes.h"
#include "streams/stream_items.h"
#include "page/page_classes.h"
#include "persist/persist_classes.h"

namespace kelo {
namespace {

// The registrations come before the carried layout is decoded into page items.
void RegisterClasses() {
  RegisterPersistClasses(ClassRegistry());
  RegisterStreamClasses(ClassRegistry());
  RegisterImageClasses(ClassRegistry());
  RegisterPageClasses(ClassRegistry());
}

// Runs the checks once with Tahoma reported as available and once without. The month fonts take
// Tahoma only when the lookup finds it, otherwise Arial. The other defaults are the same in both
// cases.
TEST(FotoDesignIni, ClearSetsTheDesignDefaults) {
  struct Case {
    bool hasTahoma;
    const char* font;
  } cases[] = {{false, "Arial"}, {true, "Tahoma"}};
  for (const Case& c : cases) {
    // The unary plus turns each capture-less lambda into a plain function pointer, so both
    // branches of the conditional have one type.
    SetFontAvailableLookup(c.hasTahoma ? +[](const std::string& f) { return f == "Tahoma"; }
                                       : +[](const std::string&) { return false; });
    TXFotoDesignIniObject design;
    EXPECT_EQ(design.m_layoutID, "1_s");
    EXPECT_EQ(design.m_imagePosition, ipCustom);
    EXPECT_EQ(design.ShowCalendar().Name(), "DefaultCalendar");
    EXPECT_TRUE(design.ShowCalendar().m_visible);
    EXPECT_EQ(design.ShowNotes().Name(), "DefaultSchedule");
    EXPECT_FALSE(design.ShowNotes().m_visible);
    EXPECT_EQ(design.MonthColors().Name(), "DefaultMonth");
    EXPECT_EQ(design.MonthColors().CalendarColors().Color(TXCalendarColors::ciBg), 0x333333);
    EXPECT_EQ(design.MonthColors().CalendarColors().Color(TXCalendarColors::ciToday), 0x00FFFF);
    EXPECT_EQ(design.MonthColors().CalendarColors().Color(TXCalendarColors::ciGrid), 0x333333);
    EXPECT_EQ(design.MonthStyle().Font().m_name, c.font);
    EXPECT_EQ(design.MonthFontStyle().Font().m_name, c.font);
    EXPECT_EQ(design.MonthStyle().m_dayShadow, 1);
    EXPECT_EQ(design.MonthStyle().m_daySpace, 2);
    EXPECT_EQ(design.MonthAlpha().m_bgAlpha, 63);
    EXPECT_TRUE(design.MonthAlpha().m_useBgAlpha);
    EXPECT_EQ(design.MonthContrast().Name(), "DefaultMonthText");
    EXPECT_EQ(design.MonthContrast().m_blendContrast, 63);
    EXPECT_EQ(design.NotesAlpha().m_notesAlpha, 127);

    // Empty() gives some settings other values than construction does: background alpha 255 and
    // blend contrast 0. The day shadow stays 1 and the border becomes flat.
    design.Empty();
    EXPECT_EQ(design.MonthAlpha().Name(), "DefaultMonth");
    EXPECT_EQ(design.MonthAlpha().m_bgAlpha, 255);
    EXPECT_EQ(design.MonthContrast().m_blendContrast, 0);
    EXPECT_EQ(design.MonthStyle().m_dayShadow, 1);
    EXPECT_EQ(design.MonthStyle().m_borderStyle, bsFlat);
  }
  // The lookup is reset so that later tests do not see this test's stub.
  SetFontAvailableLookup(nullptr);
}

class Controls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterClasses(); }
  void SetUp() override {
    TXStreamBox box;
    ASSERT_TRUE(LoadCarriedComponent("LayoutModule", "LayoutStream", box)) << errors::LastText();
    const auto bytes = box.Data().Bytes();
    // The carried stream's bytes are read as the stored page text.
    ASSERT_TRUE(LoadStoredPage(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), page));
    ASSERT_TRUE(LoadCarriedComponent("LayoutModule", "WEImages", icons)) << errors::LastText();
    FillControlHits(hits);
  }
  TXPageObject page;
  TXImagesBox icons;
  TXHitCollection hits;
};

TEST_F(Controls, LineUpBesideTheControlSpacer) {
  const int before = page.Items().Count();
  // Ten hits give ten new items, appended after the page's existing ones, so control i sits at
  // index before + i.
  ASSERT_EQ(AddControlItems(page, hits, icons.Images()), 10);
  ASSERT_EQ(page.Items().Count(), before + 10);
  TXDesignItem& spacer = *page.Items().Find("ControlSpacer");
  EXPECT_TRUE(spacer.Visible());
  EXPECT_EQ(spacer.Width(), 360);
  EXPECT_EQ(spacer.Height(), 32);
  EXPECT_EQ(page.Items().Find("VideoSpacer")->Height(), 32);
  // The page is laid out before geometry is read. The controls' positions come from the spacer's
  // place after layout.
  page.Layout({0, 0});
  for (int i = 0; i < 10; ++i) {
    auto& control = static_cast<TXDLiveImageItem&>(page.Items().Item(before + i));
    EXPECT_EQ(control.GetName(), "Control");
    EXPECT_FALSE(control.Scaled());
    EXPECT_EQ(control.Alpha(), 128);
    EXPECT_EQ(control.TransparentColor(), kMagenta);
    EXPECT_EQ(control.Hit().m_command, hits.Hit(i).m_command);
    EXPECT_TRUE(control.Image().HasPicture());
    // Right to left from the spacer's place, 36 pixels a control.
    EXPECT_EQ(control.Geometry().x, 984 - 20 - 36 * i - 32);
    EXPECT_EQ(control.Geometry().y, 84);
  }
}

TEST_F(Controls, NoneWithoutAControlSpacer) {
  // Without the spacer, AddControlItems returns 0 and the page keeps its item count.
  auto removed = page.RemoveItem(*page.Items().Find("ControlSpacer"));
  const int before = page.Items().Count();
  EXPECT_EQ(AddControlItems(page, hits, icons.Images()), 0);
  EXPECT_EQ(page.Items().Count(), before);
}

}  // namespace
}  // namespace kelo
