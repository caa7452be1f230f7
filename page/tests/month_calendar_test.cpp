// The month calendar's date arithmetic: the Month and Year codes, month
// lengths, weekdays, the eight-digit date and the weekday names.

#include <gtest/gtest.h>

#include "page/month_painter.h"
#include "page/page_object.h"

namespace kelo {
namespace {

TEST(MonthCodes, ResolveAgainstTheDate) {
  struct Case {
    int code, yearCode, m, y, month, year;
  } cases[] = {
      {0, 0, 3, 2014, 3, 2014},       // this month
      {0, 150, 3, 2014, 3, 2014},     // Year is ignored with code 0
      {7, 0, 3, 2014, 7, 2014},       // that month, this year
      {1, 101, 3, 2014, 1, 2015},     // 101: next year
      {12, 111, 3, 2014, 12, 2025},   // 111: eleven years on
      {12, 100, 3, 2014, 12, 2014},   // 100: this year
      {12, 200, 3, 2014, 12, 2114},   // the top of the relative range
      {5, 201, 3, 2014, 5, 201},      // above 200: that year
      {5, 1999, 3, 2014, 5, 1999},
      {5, -1, 3, 2014, 5, 2113},      // below 0: y + Year + 100
      {5, -101, 3, 2014, 5, 2013},
      {100, 0, 3, 2014, 3, 2014},     // 100 + k: k months later
      {110, 0, 3, 2014, 1, 2015},
      {133, 0, 3, 2014, 12, 2016},
      {-100, 0, 1, 2014, 1, 2014},    // -(100 + k): k months earlier
      {-101, 0, 1, 2014, 12, 2013},   // from January into last year
      {-113, 0, 1, 2014, 12, 2012},
      {-112, 0, 1, 2014, 1, 2013},
      {-102, 0, 3, 2014, 1, 2014},
      {-103, 0, 3, 2014, 12, 2013},
  };
  for (const Case& c : cases) {
    int month = 0, year = 0;
    ResolveMonthCode(c.code, c.yearCode, c.m, c.y, month, year);
    EXPECT_EQ(month, c.month) << c.code << "/" << c.yearCode;
    EXPECT_EQ(year, c.year) << c.code << "/" << c.yearCode;
  }
}

TEST(MonthDates, LengthsWeekdaysAndEightDigits) {
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2026, 4), 30);
  EXPECT_EQ(DaysInMonth(2026, 13), 0);
  EXPECT_EQ(DaysInMonth(2026, 0), 0);
  EXPECT_EQ(WeekdayOf(2026, 6, 1), 1);   // a Monday
  EXPECT_EQ(WeekdayOf(2026, 12, 13), 7); // a Sunday
  EXPECT_EQ(WeekdayOf(1899, 12, 30), 6);
  EXPECT_EQ(WeekdayOf(2000, 2, 29), 2);
  EXPECT_EQ(EightDigitDate(2026, 3, 7), "20260307");
  EXPECT_EQ(EightDigitDate(987, 12, 31), "09871231");
}

TEST(MonthNames, ByLengthFromTheFormat) {
  TXDDefaultFormat format;
  format.m_longDayNames = "Montag\nDienstag\nMittwoch\nDonnerstag\nFreitag\nSamstag\nSonntag";
  format.m_longMonthNames = "Januar\nFebruar\nMärz";
  const TXMonthNames names(format);
  EXPECT_EQ(names.DayName(1, dtLong), "Montag");
  EXPECT_EQ(names.DayName(7, dtShort), "Sun");
  EXPECT_EQ(names.DayName(6, dtLetter), "S");
  EXPECT_EQ(names.DayName(8, dtLong), "");
  EXPECT_EQ(names.MonthName(3, mtLong), "März");
  EXPECT_EQ(names.MonthName(4, mtLong), "");  // the list is short: no name, no reach past it
  EXPECT_EQ(names.MonthName(2, mtShort), "Feb");
  format.m_longDayNames = "Émile";
  EXPECT_EQ(TXMonthNames(format).DayName(1, dtLetter), "É");  // a whole character
}

}  // namespace
}  // namespace kelo
