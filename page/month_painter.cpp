/*
 * Paints one month of a calendar item onto a canvas as a boxed grid of weeks, a horizontal line of
 * days or a vertical column of days, and records a clickable area for each day it draws.
 * PaintMonth resolves the item's month code against the job's date. A TXMonthDrawer then sizes the
 * fonts and cells with FitMonth and dispatches on the month type. FitMonth shrinks the font one
 * step at a time, measuring on the canvas, until names and numbers fit. The date helpers number
 * weekdays from 1 for Monday to 7 for Sunday, and every layout uses that numbering.
 */
#include "page/month_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "page/page_object.h"

namespace kelo {

// A month outside 1..12 gives 0. February has 29 days in Gregorian leap years, so 1900 gives 28
// and 2000 gives 29.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

int WeekdayOf(int year, int month, int day) {
  // Days from civil (proleptic Gregorian); 1970-01-01 was a Thursday (4).
  const int y = year - (month <= 2 ? 1 : 0);
  // Floor division into 400-year eras keeps negative years correct, because C++ integer division
  // truncates toward zero.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Months count from March (March is 0, February is 11), so the leap day falls at the end of the
  // shifted year.
  const int mp = (month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = int64_t{era} * 146097 + doe - 719468;
  // The +3 maps 1970-01-01 (days 0) to 3, which returns 4. For 2024-03-01, days is 19783 and the
  // result is 5, a Friday. The double modulo keeps negative day counts in range.
  const int64_t r = ((days + 3) % 7 + 7) % 7;  // 0 = Monday
  return static_cast<int>(r) + 1;
}

std::string EightDigitDate(int year, int month, int day) {
  char text[32];
  // The parts are zero-padded, so 2024, 3, 1 gives 20240301.
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  return text;
}

// A first day of week outside 1..7 falls back to 1, Monday.
TXMonthNames::TXMonthNames(const TXDDefaultFormat& format)
    : longMonths(TextLines(format.m_longMonthNames)),
      shortMonths(TextLines(format.m_shortMonthNames)),
      longDays(TextLines(format.m_longDayNames)),
      shortDays(TextLines(format.m_shortDayNames)),
      firstDayOfWeek(format.m_firstDayOfWeek >= 1 && format.m_firstDayOfWeek <= 7 ? format.m_firstDayOfWeek : 1) {}

std::string TXMonthNames::MonthName(int month, TXMonthLength length) const {
  const auto& list = length == mtShort ? shortMonths : longMonths;
  // An index beyond the list, which may hold fewer than twelve names, returns an empty string.
  // PaintMonth treats an empty long name as a month it cannot draw.
  if (month < 1 || month > static_cast<int>(list.size())) return {};
  return list[static_cast<size_t>(month - 1)];
}

std::string TXMonthNames::DayName(int weekday, TXDayLength length) const {
  // Only dtShort reads the short list. Every other length, dtLetter included, reads the long
  // names.
  const auto& list = length == dtShort ? shortDays : longDays;
  if (weekday < 1 || weekday > static_cast<int>(list.size())) return {};
  std::string name = list[static_cast<size_t>(weekday - 1)];
  // For dtLetter the name is cut after its first UTF-8 character: the lead byte plus any following
  // bytes of the form 10xxxxxx.
  if (length == dtLetter && !name.empty()) {
    // The first character, whole (UTF-8).
    size_t n = 1;
    while (n < name.size() && (static_cast<uint8_t>(name[n]) & 0xC0) == 0x80) ++n;
    name.resize(n);
  }
  return name;
}

namespace {

TXFontRequest WithHeight(TXFontRequest font, int height) {
  font.pixelHeight = std::max(1, height);
  return font;
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

struct TXNameSizes {
  int widest = 0, tallest = 0, widestWith8 = 0;
};

TXNameSizes MeasureNames(IXCanvas& canvas, const TXFontRequest& font, const TXDMonthItem& item,
                         const TXMonthNames& names) {
  TXNameSizes sizes;
  for (int wd = 1; wd <= 7; ++wd) {
    const std::string name = names.DayName(wd, item.m_dayLength);
    const TXSize s = canvas.MeasureText(font, name);
    sizes.widest = std::max(sizes.widest, s.width);
    sizes.tallest = std::max(sizes.tallest, s.height);
    // widestWith8 measures each name with one digit appended.
    sizes.widestWith8 = std::max(sizes.widestWith8, canvas.MeasureText(font, name + "8").width);
  }
  return sizes;
}

bool IsLine(TXMonthType type) { return type == mtHorzLine || type == mtClearHorzLine; }
bool IsColumn(TXMonthType type) { return type == mtVertLine || type == mtClearVertLine; }

}  // namespace

TXMonthFit FitMonth(IXCanvas& canvas, const TXDMonthItem& item, const TXMonthNames& names, int32_t dpi, int width,
                    int height) {
  TXMonthFit fit;
  fit.size = {width, height};
  const TXFontRequest base = FontRequestOf(item.Font(), dpi);
  // At dpi 0 the day spacing is used as stored. Otherwise ten times the stored value is scaled to
  // the dpi.
  fit.daySpace = dpi == 0 ? item.m_daySpace : ScaleUnits(item.m_daySpace * 10, dpi);
  const int notes = 0;  // note columns: only a live page shows notes
  auto measure = [&](int fontHeight) {
    fit.font = WithHeight(base, fontHeight);
    // textHeight is the height of a fixed sample string, and digitWidth is the width of one "8".
    fit.textHeight = canvas.MeasureText(fit.font, "WqŠ").height;
    fit.digitWidth = canvas.MeasureText(fit.font, "8").width;
  };
  if (IsLine(item.m_monthType)) {
    fit.cellWidth = width / 31;
    // The loop decrements before it measures, so the first font tried is one below
    // round(height/2.7). A height of 54 starts f at 20 and first tries 19.
    int f = Round(height / 2.7);
    int q = 0;
    do {
      --f;
      measure(f);
      const TXNameSizes sizes = MeasureNames(canvas, fit.font, item, names);
      // A cell needs room for three digits or for the widest name plus a digit, whichever is
      // wider.
      q = std::max(3 * fit.digitWidth, sizes.widestWith8);
      fit.widestName = sizes.widest;
      fit.tallestName = sizes.tallest;
    } while (f > 1 && fit.cellWidth < q);
    fit.noteSize = fit.textHeight;
    fit.size.height = Round(2.5 * fit.textHeight) + fit.textHeight * notes;
    // The required width replaces width/31, so it can exceed the space available when f reaches 1
    // first.
    fit.cellWidth = q;
  } else if (IsColumn(item.m_monthType)) {
    int f = height / 31;
    do {
      --f;
      // A spacing larger than a quarter of the font shrinks to it. With f=15, f/4 is 3, so a
      // spacing of 5 becomes round(3.75), which is 4.
      if (f / 4 < fit.daySpace) fit.daySpace = Round(f / 4.0);
      measure(f);
      const TXNameSizes sizes = MeasureNames(canvas, fit.font, item, names);
      fit.widestName = sizes.widest;
      fit.tallestName = sizes.tallest;
    } while (f > 1 && !(int64_t{62} * fit.daySpace + int64_t{31} * fit.tallestName < height));
    // The width is the widest name plus five digit widths, with half a digit more for italic
    // fonts.
    const int q = fit.widestName + 5 * fit.digitWidth + (fit.font.italic ? fit.digitWidth / 2 : 0);
    fit.noteSize = Round(0.75 * fit.textHeight);
    fit.size.width = fit.noteSize * notes + q;
    fit.rowHeight = 2 * fit.daySpace + fit.tallestName;
  } else {
    // Seven columns across, and eight rows down for the title, the weekday names and up to six
    // weeks.
    fit.cellWidth = width / 7;
    fit.rowHeight = height / 8;
    // The font starts at 80% of the row height and shrinks until "888!" fits the cell width or f
    // reaches 5.
    int f = Round(0.8 * fit.rowHeight);
    measure(f);
    while (f > 5 && canvas.MeasureText(fit.font, "888!").width > fit.cellWidth) measure(--f);
    fit.noteSize = Round(0.45 * fit.textHeight);
    // A note size below 16 is replaced by the smaller of half a row and two digit widths.
    if (fit.noteSize < 16) fit.noteSize = std::min(Round(0.5 * fit.rowHeight), 2 * fit.digitWidth);
  }
  return fit;
}

namespace {

// Holds the state of one paint: the item's colours, the scaled shadow and grid widths, the fitted
// sizes and the month being drawn. Draw sets m_year, m_month, m_days, m_today and m_fit, which
// every layout method reads, so it must run before them.
class TXMonthDrawer {
 public:
  TXMonthDrawer(IXCanvas& canvas, TXDMonthItem& item, const TXMonthNames& names, const TXMonthPaintJob& job)
      : m_canvas(canvas), m_item(item), m_names(names), m_job(job) {
    m_colors.Assign(item.CalendarColors());
    // Today's highlighting is turned off by setting its colour to kNoColor, which Draw then tests.
    if (item.m_skipToday) m_colors.SetColor(TXCalendarColors::ciToday, kNoColor);
    const int32_t dpi = job.dpi;
    // When set, shadow and grid widths are scaled for a non-zero dpi and are never below 1. Zero
    // or a negative value means none.
    m_shadow = item.m_dayShadow > 0 ? std::max(1, dpi == 0 ? item.m_dayShadow : ScaleUnits(item.m_dayShadow, dpi)) : 0;
    m_grid = item.m_monthGrid > 0 ? std::max(1, dpi == 0 ? item.m_monthGrid : ScaleUnits(item.m_monthGrid, dpi)) : 0;
  }

  void Draw(int year, int month) {
    m_year = year;
    m_month = month;
    m_days = DaysInMonth(year, month);
    const bool todayShown = job().todayMonth == month && job().todayYear == year &&
                            m_colors.Color(TXCalendarColors::ciToday) != kNoColor;
    // 0 marks "no today": days start at 1, so no day matches it.
    m_today = todayShown ? job().todayDay : 0;
    m_fit = FitMonth(m_canvas, m_item, m_names, job().dpi, job().width, job().height);
    // Over a transparent ground the text keeps its own quality; on the
    // calendar's own ground it is drawn without antialiasing.
    const bool clear = m_item.BackgroundTransparent();
    if (!clear) m_fit.font.antialias = false;
    switch (m_item.m_monthType) {
      case mtBox:
      case mtClearBox: DrawBox(); break;
      case mtHorzLine:
      case mtClearHorzLine: DrawLine(); break;
      case mtVertLine:
      case mtClearVertLine: DrawColumn(); break;
    }
  }

 private:
  const TXMonthPaintJob& job() const { return m_job; }
  TXColor C(int index) const { return m_colors.Color(index); }

  // kNoColor and empty rectangles draw nothing, so colour lookups can be passed straight in.
  void Fill(const TXRect& r, TXColor color) {
    if (color != kNoColor && !r.Empty()) m_canvas.FillRect(r, color);
  }
  // Draws four 1-pixel strips. The top and bottom strips span the full width and the sides stop
  // short of them, so no pixel is filled twice.
  void Frame(const TXRect& r, TXColor color) {
    if (color == kNoColor || r.Empty()) return;
    Fill({r.left, r.top, r.right, r.top + 1}, color);
    Fill({r.left, r.bottom - 1, r.right, r.bottom}, color);
    Fill({r.left, r.top + 1, r.left + 1, r.bottom - 1}, color);
    Fill({r.right - 1, r.top + 1, r.right, r.bottom - 1}, color);
  }
  // One line of text at its natural size with its shadow copy first.
  void Text(int x, int y, const TXFontRequest& font, const std::string& text, TXColor color) {
    if (text.empty()) return;
    const TXSize s = m_canvas.MeasureText(font, text);
    // The shadow is drawn first, offset down and right by m_shadow, so the text covers it where
    // they overlap.
    if (m_shadow > 0 && C(TXCalendarColors::ciDayShadow) != kNoColor)
      m_canvas.DrawText(TXRect::FromSize(x + m_shadow, y + m_shadow, s.width, s.height), font, text,
                        C(TXCalendarColors::ciDayShadow), taLeftJustify);
    if (color != kNoColor) m_canvas.DrawText(TXRect::FromSize(x, y, s.width, s.height), font, text, color, taLeftJustify);
  }
  void CentredText(const TXRect& cell, int y, const TXFontRequest& font, const std::string& text, TXColor color) {
    const TXSize s = m_canvas.MeasureText(font, text);
    // A text wider than the cell gets a negative offset and overhangs on both sides.
    Text(cell.left + (cell.Width() - s.width) / 2, y, font, text, color);
  }
  TXColor NameColor(int weekday) const {
    // Weekday numbers follow WeekdayOf, so 6 is Saturday and 7 is Sunday.
    if (weekday == 6) return C(TXCalendarColors::ciSaturday);
    if (weekday == 7) return C(TXCalendarColors::ciSunday);
    return C(TXCalendarColors::ciDay);
  }
  const TXDDayLiveObject& Live(int day) const { return m_item.m_live.Day(day); }
  // The day's own colours count only when both are set.
  bool OwnColors(int day) const { return Live(day).textColor != kNoColor && Live(day).bgColor != kNoColor; }
  // Today's colour wins first, then a holiday's own colour or the shared holiday colour, then the
  // colour of the weekday.
  TXColor DayColor(int day, int weekday) const {
    if (day == m_today) return C(TXCalendarColors::ciToday);
    if (Live(day).holiday) return OwnColors(day) ? Live(day).textColor : C(TXCalendarColors::ciHoliday);
    return NameColor(weekday);
  }
  // The ground of a day that is no plain weekday: a holiday's, else the weekend's.
  TXColor DayBg(int day, int weekday) const {
    // A holiday uses its own ground only when OwnColors holds; otherwise it uses the shared
    // holiday ground.
    if (Live(day).holiday) return OwnColors(day) ? Live(day).bgColor : C(TXCalendarColors::ciHolidayBg);
    return WeekendBg(weekday);
  }
  TXColor WeekendBg(int weekday) const {
    if (weekday == 6) return C(TXCalendarColors::ciSaturdayBg);
    if (weekday == 7) return C(TXCalendarColors::ciSundayBg);
    return kNoColor;
  }
  void TodayFrame(const TXRect& r) {
    if (m_shadow > 0)
      Frame({r.left + m_shadow, r.top + m_shadow, r.right + m_shadow, r.bottom + m_shadow},
            C(TXCalendarColors::ciDayShadow));
    Frame(r, C(TXCalendarColors::ciToday));
  }
  void AddHit(int day, const TXRect& r) {
    TXHitArea hit;
    hit.kind = xhtCustom;
    hit.name = "calendar_day";
    hit.command = "calendar_day";
    hit.args = EightDigitDate(m_year, m_month, day);
    hit.hint = Live(day).text;
    // The rectangle is inset 2 pixels on every side and moved into page coordinates by pageX and
    // pageY.
    hit.rect = {job().pageX + r.left + 2, job().pageY + r.top + 2, job().pageX + r.right - 2,
                job().pageY + r.bottom - 2};
    // Hits accumulate on the item, and PaintMonth clears them before each paint.
    m_item.m_dayHits.push_back(hit);
  }
  // Column 0 shows firstDayOfWeek. With 7 (Sunday) first, column 0 shows 7 and column 1 shows 1.
  int WeekdayOfColumn(int column) const { return (m_names.firstDayOfWeek - 1 + column) % 7 + 1; }

  void DrawBox() {
    const int x0 = job().originX + job().border, y0 = job().originY + job().border;
    const int width = job().width, height = job().height;
    // A box too small for a single cell draws nothing.
    const int w = m_fit.cellWidth, h = m_fit.rowHeight;
    if (w <= 0 || h <= 0) return;
    // 1. Grounds: the title and weekday rows, the weekend columns, the title again.
    Fill({x0, y0, x0 + width, y0 + 2 * h + 1}, C(TXCalendarColors::ciSaturdayBg));
    // Weekend columns run the full height over the header ground. The last column extends to the
    // right edge to take up the remainder of width/7.
    for (int c = 0; c < 7; ++c) {
      const TXColor bg = WeekendBg(WeekdayOfColumn(c));
      Fill({x0 + c * w, y0, c == 6 ? x0 + width : x0 + (c + 1) * w, y0 + height}, bg);
    }
    // The title row is filled last, so it covers the tops of the weekend columns.
    Fill({x0, y0, x0 + width, y0 + h}, C(TXCalendarColors::ciSundayBg));
    // 2. Holidays.
    const int offset = (WeekdayOf(m_year, m_month, 1) - m_names.firstDayOfWeek + 7) % 7;
    for (int day = 1; day <= m_days; ++day)
      if (Live(day).holiday) {
        const int index = offset + day - 1;
        // Only holidays reach this call, so DayBg takes its holiday branch and ignores the weekday
        // argument.
        Fill(TXRect::FromSize(x0 + (index % 7) * w, y0 + (2 + index / 7) * h, w, h), DayBg(day, 0));
      }
    // 3. The grid, centred on the cell boundaries.
    if (m_grid > 0 && C(TXCalendarColors::ciGrid) != kNoColor) {
      // Each line starts half its width before a boundary: a 3-pixel grid at boundary 70 covers
      // pixels 69 to 71.
      const int half = m_grid / 2;
      for (int c = 1; c <= 6; ++c)
        Fill({x0 + c * w - half, y0 + h, x0 + c * w - half + m_grid, y0 + height}, C(TXCalendarColors::ciGrid));
      for (int r = 1; r <= 7; ++r)
        Fill({x0, y0 + r * h - half, x0 + width, y0 + r * h - half + m_grid}, C(TXCalendarColors::ciGrid));
    }
    // 4. The title.
    const std::string title = m_names.MonthName(m_month, m_item.m_monthLength) + " " + std::to_string(m_year);
    const TXSize ts = m_canvas.MeasureText(m_fit.font, title);
    Text(x0 + h / 4, y0 + (h - ts.height) / 2, m_fit.font, title, C(TXCalendarColors::ciSunday));
    // 5. The weekday names, in a font that fits the cells.
    TXFontRequest nameFont = m_fit.font;
    // The name font starts from the fitted font and loses one pixel at a time until the widest
    // name fits the cell width minus the grid width, stopping at 5.
    auto widestName = [&] {
      int widest = 0;
      for (int wd = 1; wd <= 7; ++wd)
        widest = std::max(widest, m_canvas.MeasureText(nameFont, m_names.DayName(wd, m_item.m_dayLength)).width);
      return widest;
    };
    while (nameFont.pixelHeight > 5 && widestName() > w - m_grid) --nameFont.pixelHeight;
    for (int c = 0; c < 7; ++c) {
      const int wd = WeekdayOfColumn(c);
      const std::string name = m_names.DayName(wd, m_item.m_dayLength);
      const TXSize s = m_canvas.MeasureText(nameFont, name);
      CentredText(TXRect::FromSize(x0 + c * w, y0 + h, w, h), y0 + h + (h - s.height) / 2, nameFont, name,
                  NameColor(wd));
    }
    // 6, 7. The days.
    TXFontRequest dayFont = m_fit.font;
    // Except at position 5, the centre, day numbers use half the font height.
    if (m_item.m_datePos != 5) dayFont.pixelHeight = std::max(1, dayFont.pixelHeight / 2);
    const int margin = h / 10;
    for (int day = 1; day <= m_days; ++day) {
      const int index = offset + day - 1;
      const TXRect cell = TXRect::FromSize(x0 + (index % 7) * w, y0 + (2 + index / 7) * h, w, h);
      const std::string number = std::to_string(day);
      const TXSize s = m_canvas.MeasureText(dayFont, number);
      const int pos = m_item.m_datePos;
      // m_datePos picks a spot on a 3 by 3 grid: 1-3 top, 4-6 middle, 7-9 bottom, with 1, 4, 7
      // left, 2, 5, 8 centred and 3, 6, 9 right. Any other value leaves the number at the cell's
      // left edge, centred vertically.
      int x = cell.left, y = cell.top + (h - s.height) / 2;
      if (pos == 5 || pos == 2 || pos == 8) x = cell.left + (w - s.width) / 2;
      else if (pos == 3 || pos == 6 || pos == 9) x = cell.right - margin - s.width;
      else if (pos == 1 || pos == 4 || pos == 7) x = cell.left + margin;
      if (pos >= 1 && pos <= 3) y = cell.top + margin;
      else if (pos >= 7 && pos <= 9) y = cell.bottom - margin - s.height;
      const int wd = WeekdayOf(m_year, m_month, day);
      Text(x, y, dayFont, number, DayColor(day, wd));
      // Today's frame is drawn over the number, and every day drawn gets a hit area for its whole
      // cell.
      if (day == m_today) TodayFrame(cell);
      AddHit(day, cell);
    }
  }

  void DrawLine() {
    const int b = job().border;
    const int ox = job().originX, oy = job().originY;
    const int height = job().height;
    if (m_days <= 0) return;
    // Each day gets an equal share of the width. No days, or a width smaller than the number of
    // days, draws nothing.
    const int w = job().width / m_days;
    if (w <= 0) return;
    // The run of columns is centred within the paint width less the horizontal shadow.
    const int x0 = ox + (job().paintWidth - job().shadowX - m_days * w) / 2;
    const int t = m_fit.textHeight;
    const int notes = 0;
    // The border terms cancel, and notes is 0. Height 100, t 20 and no shadow give q 15, which
    // places the name 15 pixels and the number 65 pixels below the border.
    const int q = (height + 2 * b - 2 * t - 2 * b - job().shadowY - notes) / 4;
    const int full = height + 2 * b - job().shadowY;
    // All grounds are filled before any text, so a name wider than its column is not covered by
    // the next column's ground.
    for (int day = 1; day <= m_days; ++day) {
      const int wd = WeekdayOf(m_year, m_month, day);
      Fill(TXRect::FromSize(x0 + (day - 1) * w, oy, w, full), DayBg(day, wd));
    }
    for (int day = 1; day <= m_days; ++day) {
      const int wd = WeekdayOf(m_year, m_month, day);
      const TXRect column = TXRect::FromSize(x0 + (day - 1) * w, oy, w, full);
      CentredText(column, oy + b + notes + q, m_fit.font, m_names.DayName(wd, m_item.m_dayLength), DayColor(day, wd));
      CentredText(column, oy + b + notes + 3 * q + t, m_fit.font, std::to_string(day), DayColor(day, wd));
      if (day == m_today) TodayFrame(column);
      AddHit(day, column);
    }
  }

  void DrawColumn() {
    const int b = job().border;
    const int ox = job().originX + b, oy = job().originY + b;
    const int d = m_fit.digitWidth, D = m_fit.daySpace;
    // Each day is a full-width band of textHeight plus twice the spacing.
    const int r = m_fit.textHeight + 2 * D;
    const int across = job().width;
    for (int day = 1; day <= m_days; ++day)
      Fill(TXRect::FromSize(ox, oy + (day - 1) * r, across, r), DayBg(day, WeekdayOf(m_year, m_month, day)));
    // Numbers line up in one column, two digit widths past the left edge plus the widest name.
    const int numberX = ox + 2 * d + m_fit.widestName;
    const int numberEnd = numberX + m_canvas.MeasureText(m_fit.font, "88").width;
    for (int day = 1; day <= m_days; ++day) {
      const int wd = WeekdayOf(m_year, m_month, day);
      const int top = oy + (day - 1) * r;
      Text(ox + d, top + D, m_fit.font, m_names.DayName(wd, m_item.m_dayLength), DayColor(day, wd));
      Text(numberX, top + D, m_fit.font, std::to_string(day), DayColor(day, wd));
      // The today frame spans the whole band, while the hit reaches only to the end of a two-digit
      // number.
      if (day == m_today) TodayFrame(TXRect::FromSize(ox, top, across, r));
      AddHit(day, {ox, top, numberEnd, top + r});
    }
  }

  IXCanvas& m_canvas;
  TXDMonthItem& m_item;
  const TXMonthNames& m_names;
  const TXMonthPaintJob& m_job;
  TXCalendarColors m_colors;
  TXMonthFit m_fit;
  int m_shadow = 0, m_grid = 0;
  int m_year = 0, m_month = 0, m_days = 0, m_today = 0;
};

}  // namespace

void PaintMonth(IXCanvas& canvas, TXDMonthItem& item, const TXMonthNames& names, const TXMonthPaintJob& job) {
  // Old hits are dropped first, so a month that is not drawn leaves none behind.
  item.m_dayHits.clear();
  int month = 0, year = 0;
  ResolveMonthCode(item.m_month, item.m_year, job.dateMonth, job.dateYear, month, year);
  // A month that resolves outside the year (a damaged date) is not drawn.
  if (month < 1 || month > 12 || names.MonthName(month, mtLong).empty()) return;
  // A new drawer is made for each call and holds its references only for this Draw.
  TXMonthDrawer(canvas, item, names, job).Draw(year, month);
}

}  // namespace kelo
