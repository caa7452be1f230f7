/*
 * Fills calendar format settings from a Qt locale and measures the primary screen. The screen size
 * falls back to 1920 x 1080, with the whole screen as work area, when no screen can be measured.
 */
#include "canvas_qt/locale_format.h"

#include <QGuiApplication>
#include <QScreen>

namespace kelo {

void FormatFromLocale(const QLocale& locale, TXDDefaultFormat& format) {
  QStringList longMonths, shortMonths, longDays, shortDays;
  // Qt numbers months 1 to 12 and days 1 (Monday) to 7; each list is joined with newlines into one
  // string, one name per line.
  for (int m = 1; m <= 12; ++m) {
    longMonths << locale.standaloneMonthName(m, QLocale::LongFormat);
    shortMonths << locale.standaloneMonthName(m, QLocale::ShortFormat);
  }
  for (int d = 1; d <= 7; ++d) {
    longDays << locale.standaloneDayName(d, QLocale::LongFormat);
    shortDays << locale.standaloneDayName(d, QLocale::ShortFormat);
  }
  format.m_longMonthNames = longMonths.join('\n').toStdString();
  format.m_shortMonthNames = shortMonths.join('\n').toStdString();
  format.m_longDayNames = longDays.join('\n').toStdString();
  format.m_shortDayNames = shortDays.join('\n').toStdString();
  // Qt's day values run from Monday 1 to Sunday 7 and are stored as they are.
  format.m_firstDayOfWeek = static_cast<int>(locale.firstDayOfWeek());
}

void UserFormat(TXDDefaultFormat& format) { FormatFromLocale(QLocale::system(), format); }

TXSize PrimaryScreenSize(TXRect* workArea) {
  TXSize size{1920, 1080};
  TXRect work{0, 0, size.width, size.height};
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The offscreen platform still reports a screen, so it is treated like no screen and the
  // defaults are kept.
  if (screen && QGuiApplication::platformName() != QLatin1String("offscreen")) {
    const QRect g = screen->geometry();
    const QRect a = screen->availableGeometry();
    if (g.width() > 0 && g.height() > 0) {
      size = {g.width(), g.height()};
      // QRect's right and bottom are inclusive, hence the +1; the result is relative to the
      // screen, with right and bottom exclusive. Screen 1920 x 1080 at 0,0 with available bottom
      // 1039 gives 0, 0, 1920, 1040.
      work = {a.left() - g.left(), a.top() - g.top(), a.right() + 1 - g.left(), a.bottom() + 1 - g.top()};
      // An empty work area falls back to the whole screen.
      if (work.Empty()) work = {0, 0, size.width, size.height};
    }
  }
  if (workArea) *workArea = work;
  return size;
}

}  // namespace kelo
