// The month calendar drawn through the Qt canvas: grounds, grid, today, the
// day placement and the clickable days, checked by pixel probes and hit areas.
// English names, the week from Monday, pixels as page units (dpi 0).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "canvas_qt/locale_format.h"
#include "canvas_qt/qt_canvas.h"
#include "page/month_painter.h"
#include "page/page_painter.h"

namespace kelo {
namespace {

constexpr TXColor kPage = 0x808080;
constexpr TXColor kBg = 0x202020, kSatBg = 0x00A000, kSunBg = 0x0000A0, kHolBg = 0x404000;
constexpr TXColor kDay = 0xFFFFFF, kSat = 0x00FFFF, kSun = 0x0000FF, kHol = 0x00FF80;
constexpr TXColor kToday = 0xFFFF00, kShadow = 0x000000, kGrid = 0x606060;

class MonthPaint : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    page.SetWidth(700);
    page.SetHeight(800);
    page.Background().m_bgColor = kPage;
    auto item = std::make_unique<TXDMonthItem>();
    item->SetWidth(700);
    item->SetHeight(800);
    const TXColor colors[] = {kBg, kSatBg, kSunBg, kHolBg, kDay, kSat, kSun, kHol, kToday, kShadow, kGrid};
    for (int i = 0; i < TXCalendarColors::kCount; ++i) item->CalendarColors().SetColor(i, colors[i]);
    month = static_cast<TXDMonthItem*>(&page.AddItem(std::move(item)));
    SetDate(10, 6, 2026);  // June 2026 starts on a Monday
  }
  void SetDate(int day, int m, int y) {
    auto* date = static_cast<TXDDefaultDate*>(page.Defaults().Find("Date"));
    date->m_day = day;
    date->m_month = m;
    date->m_year = y;
  }
  TXDDefaultFormat& Format() { return *static_cast<TXDDefaultFormat*>(page.Defaults().Find("Format")); }
  TXBitmap Render() {
    TXBitmap out;
    EXPECT_TRUE(painter.Render(page, out));
    return out;
  }
  static int Count(const TXBitmap& bitmap, const TXRect& r, TXColor color) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += bitmap.ColorAt(x, y) == color;
    return n;
  }
  TXHitAreas Days() const { return page.CollectHits(); }

  TXQtCanvasFactory canvases;
  TXPagePainter painter{canvases};
  TXPageObject page;
  TXDMonthItem* month = nullptr;
};

TEST_F(MonthPaint, BoxGroundsWeekendColumnsAndTitleRow) {
  const TXBitmap out = Render();
  EXPECT_EQ(out.ColorAt(5, 795), kBg);        // a weekday column below the last week
  EXPECT_EQ(out.ColorAt(505, 795), kSatBg);   // Saturday is the sixth column from Monday
  EXPECT_EQ(out.ColorAt(695, 795), kSunBg);   // Sunday runs to the right edge
  EXPECT_EQ(out.ColorAt(695, 5), kSunBg);     // the title row
  EXPECT_EQ(out.ColorAt(2, 102), kSatBg);     // the weekday row
  EXPECT_EQ(out.ColorAt(250, 300), kToday);   // the 10th (a Wednesday) is framed
  EXPECT_GT(Count(out, {0, 0, 350, 100}, kSun), 20);  // the title is drawn in the Sunday colour
}

TEST_F(MonthPaint, GridLinesAreCentredOnTheCellBoundaries) {
  month->m_monthGrid = 2;
  month->m_calendarColors->SetColor(TXCalendarColors::ciToday, kNoColor);
  const TXBitmap out = Render();
  EXPECT_EQ(out.ColorAt(99, 750), kGrid);
  EXPECT_EQ(out.ColorAt(100, 750), kGrid);
  EXPECT_EQ(out.ColorAt(101, 750), kBg);
  EXPECT_EQ(out.ColorAt(50, 399), kGrid);
  EXPECT_EQ(out.ColorAt(50, 400), kGrid);
  EXPECT_EQ(out.ColorAt(600, 5), kSunBg);  // no vertical line through the title row
}

TEST_F(MonthPaint, DayAreasCarryTheDateAndTheCell) {
  Render();
  const TXHitAreas days = Days();
  ASSERT_EQ(days.size(), 30u);
  EXPECT_EQ(days[0].kind, xhtCustom);
  EXPECT_EQ(days[0].command, "calendar_day");
  EXPECT_EQ(days[0].args, "20260601");
  EXPECT_EQ(days[0].rect, (TXRect{2, 202, 98, 298}));     // the 1st in the first column of row 2
  EXPECT_EQ(days[29].args, "20260630");
  EXPECT_EQ(days[29].rect, (TXRect{102, 602, 198, 698}));  // a Tuesday in the sixth row
}

TEST_F(MonthPaint, SundayFirstMovesTheWeekOneColumn) {
  Format().m_firstDayOfWeek = 7;
  const TXBitmap out = Render();
  const TXHitAreas days = Days();
  ASSERT_EQ(days.size(), 30u);
  EXPECT_EQ(days[0].rect.left, 102);                      // Monday the 1st in the second column
  EXPECT_EQ(out.ColorAt(5, 795), kSunBg);                 // Sunday leads
  EXPECT_EQ(out.ColorAt(695, 795), kSatBg);               // Saturday ends the week
}

TEST_F(MonthPaint, LeapFebruaryShowsTwentyNineDays) {
  SetDate(1, 2, 2024);
  Render();
  const TXHitAreas days = Days();
  ASSERT_EQ(days.size(), 29u);
  EXPECT_EQ(days.back().args, "20240229");
  EXPECT_EQ(days[0].rect.left, 302);  // 1 February 2024 was a Thursday
}

TEST_F(MonthPaint, DatePosPlacesTheNumberLikeAKeypad) {
  month->m_calendarColors->SetColor(TXCalendarColors::ciToday, kNoColor);
  // The 2nd is a Tuesday: the cell (100, 200) to (200, 300).
  const TXRect topLeft{100, 200, 150, 250}, bottomRight{150, 250, 200, 300}, centre{125, 225, 175, 275};
  month->m_datePos = 9;
  TXBitmap out = Render();
  EXPECT_GT(Count(out, bottomRight, kDay), 10);
  EXPECT_EQ(Count(out, topLeft, kDay), 0);
  const int small = Count(out, {100, 200, 200, 300}, kDay);
  month->m_datePos = 5;
  month->MarkDirty();
  out = Render();
  EXPECT_GT(Count(out, centre, kDay), 10);
  EXPECT_GT(Count(out, {100, 200, 200, 300}, kDay), 2 * small);  // the full-height font
}

TEST_F(MonthPaint, TodayIsMarkedOnlyInItsOwnMonthAndNotWhenSkipped) {
  month->m_month = 7;  // July 2026: the 10th is a Friday at (400, 300)
  TXBitmap out = Render();
  EXPECT_EQ(Count(out, {400, 300, 500, 400}, kToday), 0);
  month->m_month = 0;
  month->m_skipToday = true;
  month->MarkDirty();
  out = Render();
  EXPECT_EQ(Count(out, {200, 300, 300, 400}, kToday), 0);
  EXPECT_GT(Count(out, {200, 300, 300, 400}, kDay), 10);  // drawn like any other day
}

TEST_F(MonthPaint, ClearTypesShowThePageAndLineTypesFitTheirSize) {
  month->m_monthType = mtClearBox;
  TXBitmap out = Render();
  EXPECT_EQ(out.ColorAt(5, 795), kPage);
  EXPECT_EQ(out.ColorAt(505, 795), kSatBg);

  month->m_monthType = mtVertLine;
  month->SetWidth(40);
  month->MarkDirty();
  out = Render();
  TXHitAreas days = Days();
  ASSERT_EQ(days.size(), 30u);
  EXPECT_GT(month->Geometry().width, 40);               // as wide as its names and numbers need
  EXPECT_LT(days.back().rect.bottom, 800);              // 31 rows fit the height
  EXPECT_EQ(days[1].rect.top - days[0].rect.top, days[2].rect.top - days[1].rect.top);

  month->m_monthType = mtClearHorzLine;
  month->SetWidth(700);
  month->SetHeight(100);
  month->MarkDirty();
  out = Render();
  days = Days();
  ASSERT_EQ(days.size(), 30u);
  EXPECT_EQ(days[1].rect.left - days[0].rect.left, 700 / 30);
  EXPECT_EQ(out.ColorAt(5, 795), kPage);
}

TEST_F(MonthPaint, HolidaysAndTheDaysOwnColoursAndText) {
  month->m_calendarColors->SetColor(TXCalendarColors::ciToday, kNoColor);
  month->m_live.Day(2).holiday = true;  // Tuesday the 2nd: the cell (100, 200)
  month->m_live.Day(2).text = "Bank holiday";
  month->m_live.Day(3).holiday = true;  // the 3rd in its own colours
  month->m_live.Day(3).textColor = 0x123456;
  month->m_live.Day(3).bgColor = 0x654321;
  month->m_live.Day(4).holiday = true;  // one own colour alone does not count
  month->m_live.Day(4).bgColor = 0x654321;
  const TXBitmap out = Render();
  EXPECT_EQ(out.ColorAt(101, 201), kHolBg);
  EXPECT_GT(Count(out, {100, 200, 200, 300}, kHol), 10);
  EXPECT_EQ(out.ColorAt(201, 201), 0x654321);
  EXPECT_GT(Count(out, {200, 200, 300, 300}, 0x123456), 10);
  EXPECT_EQ(out.ColorAt(301, 201), kHolBg);
  EXPECT_EQ(out.ColorAt(1, 201), kBg);  // an ordinary Monday
  const TXHitAreas days = Days();
  ASSERT_EQ(days.size(), 30u);
  EXPECT_EQ(days[1].hint, "Bank holiday");
  EXPECT_EQ(days[0].hint, "");
}

TEST_F(MonthPaint, AMonthOutsideTheYearIsNotDrawn) {
  SetDate(1, 13, 2026);
  const TXBitmap out = Render();
  EXPECT_TRUE(Days().empty());
  EXPECT_EQ(Count(out, {0, 200, 700, 800}, kDay), 0);
}

TEST(LocaleFormat, EnglishWithMondayFirst) {
  TXDDefaultFormat format;
  FormatFromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom), format);
  EXPECT_EQ(format.m_firstDayOfWeek, 1);
  EXPECT_EQ(TextLines(format.m_longMonthNames).at(2), "March");
  EXPECT_EQ(TextLines(format.m_longDayNames).at(6), "Sunday");
  FormatFromLocale(QLocale(QLocale::English, QLocale::UnitedStates), format);
  EXPECT_EQ(format.m_firstDayOfWeek, 7);
}

}  // namespace
}  // namespace kelo
