#pragma once

// The month calendar: fitting a month item's font to its rectangle and drawing
// one month (title, weekday names, days) in one of the six arrangements, with
// the calendar colours, the day shadow and the grid; every drawn day becomes a
// clickable area "calendar_day" carrying its date as eight digits (yyyymmdd).
//
// The month shown is the item's Month and Year codes resolved against the
// page's "Date" default, which also gives today (the marked day, only in
// today's own month and year); names and the first day of the week come from
// the page's "Format" default.

#include <cstdint>
#include <string>
#include <vector>

#include "page/canvas.h"
#include "page/defaults.h"
#include "page/design_item.h"

namespace kelo {

// Gregorian calendar helpers: days in a month (0 outside 1 to 12), the weekday
// of a date (Monday 1 to Sunday 7), and "yyyymmdd".
int DaysInMonth(int year, int month);
int WeekdayOf(int year, int month, int day);
std::string EightDigitDate(int year, int month, int day);

// The names a month item draws, taken from a "Format" default.
struct TXMonthNames {
  std::vector<std::string> longMonths, shortMonths, longDays, shortDays;  // days from Monday
  int firstDayOfWeek = 1;                                                  // Monday 1 to Sunday 7
  explicit TXMonthNames(const TXDDefaultFormat& format);
  // The month's name by MonthLength; empty outside 1 to 12 or when the list is short.
  std::string MonthName(int month, TXMonthLength length) const;
  // The weekday's name (1 to 7) by DayLength; a letter is the long name's first character.
  std::string DayName(int weekday, TXDayLength length) const;
};

// The values the font fitting gives (pixels).
struct TXMonthFit {
  TXFontRequest font;  // the fitted font
  int cellWidth = 0;   // w: box cell width, line cell width
  int rowHeight = 0;   // h: box row height; vertical line row height
  int textHeight = 0;  // t
  int digitWidth = 0;  // d
  int noteSize = 0;    // a
  int daySpace = 0;    // D
  int widestName = 0;  // widest weekday name (line types)
  int tallestName = 0;
  TXSize size;         // the item's size: the line types take what their font needs
};

// Fits the item's font for a content size of width x height pixels at `dpi`.
TXMonthFit FitMonth(IXCanvas& canvas, const TXDMonthItem& item, const TXMonthNames& names, int32_t dpi, int width,
                    int height);

// Draws the month into the item's content bitmap (whose body starts at `origin`
// and measures width x height inside the border `border`) and fills the item's
// day areas (page coordinates: the bitmap sits at pageX, pageY). Nothing is
// drawn (and no day area made) when the resolved month is outside 1 to 12.
struct TXMonthPaintJob {
  int32_t dpi = 0;
  int originX = 0, originY = 0;  // the body's top-left in the bitmap
  int width = 0, height = 0;     // the content inside the border
  int border = 0;
  int paintWidth = 0, paintHeight = 0;  // the body with its shadow shifts
  int shadowX = 0, shadowY = 0;         // DX', DY'
  int pageX = 0, pageY = 0;
  int todayDay = 0, todayMonth = 0, todayYear = 0;
  int dateMonth = 0, dateYear = 0;  // the "Date" default's month and year
};
void PaintMonth(IXCanvas& canvas, TXDMonthItem& item, const TXMonthNames& names, const TXMonthPaintJob& job);

}  // namespace kelo
