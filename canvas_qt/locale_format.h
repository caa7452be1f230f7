#pragma once

// What the desktop preview takes from the platform: the calendar's format
// settings (month and weekday names, long and short, and the first day of the
// week) from a Qt locale, and the primary screen's size and work area.

#include <QLocale>

#include "imaging/bitmap.h"
#include "page/defaults.h"

namespace kelo {

// Fills `format` from `locale`: month names as they stand alone (a title),
// weekday names from Monday, the locale's first day of the week (Monday 1 to Sunday 7).
void FormatFromLocale(const QLocale& locale, TXDDefaultFormat& format);
// The user's format settings (the system locale).
void UserFormat(TXDDefaultFormat& format);

// The primary screen's size and its work area (the screen less the task bar),
// in pixels; 1920 x 1080 with the whole screen as work area when there is no
// screen (no display, or the offscreen platform). Needs the GUI application
// (EnsureGuiApplication).
TXSize PrimaryScreenSize(TXRect* workArea = nullptr);

}  // namespace kelo
