#pragma once

// The calendar colour set: eleven colours of the month calendar drawn on a
// desktop (backgrounds and texts of working days, Saturdays, Sundays and
// holidays, today, the shadow and the grid), and its file, the colour file
// (".dcl"): the set in the object wrapper, written in the XML object format.
//
// Every colour's declared default is kNoColor ("not set"), so an unset colour
// is not written; a set counts as empty while any colour is not set.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "persist/color_constants.h"
#include "persist/persistent.h"

namespace kelo {

class TXCalendarColors : public TXPersistent {
  KELO_PERSISTENT(TXCalendarColors)
 public:
  // The colours by index, in the order they are published and stored.
  enum Index : int {
    ciBg,
    ciSaturdayBg,
    ciSundayBg,
    ciHolidayBg,
    ciDay,
    ciSaturday,
    ciSunday,
    ciHoliday,
    ciToday,
    ciDayShadow,
    ciGrid,
  };
  static constexpr int kCount = 11;

  TXCalendarColors() { m_colors.fill(kNoColor); }

  TXColor Color(int index) const;
  void SetColor(int index, TXColor color);
  // The default set the program carries.
  void SetDefaults();

  // Copies all eleven values.
  bool AssignFrom(const TXPersistent& source) override;
  // Every colour becomes not set.
  void Clear() override { m_colors.fill(kNoColor); }
  // True while any colour is not set.
  bool IsEmpty() const override;

  bool operator==(const TXCalendarColors& other) const { return m_colors == other.m_colors; }

 private:
  std::array<TXColor, kCount> m_colors;
};

// The values of the default set, by index.
const std::array<TXColor, TXCalendarColors::kCount>& DefaultCalendarColors();

// The colour file text of a set (XML, one line).
std::string CalendarColorsFileText(const TXCalendarColors& colors);
// Replaces the file atomically; records ecWrite when it cannot.
bool SaveCalendarColorsFile(const std::string& path, const TXCalendarColors& colors);
// Reads a colour file's text (XML or form text) into a fresh set and copies it
// whole into `colors`, so colours the file leaves out become not set. Fails,
// leaving `colors` unchanged, when the text cannot be read or holds another class.
bool LoadCalendarColorsText(std::string_view text, TXCalendarColors& colors);
// The same for a file, plain or zlib-deflated.
bool LoadCalendarColorsFile(const std::string& path, TXCalendarColors& colors);

// The default colour file the program carries: 524 bytes of XML written the
// way the older writers wrote it (every value, the wrapper's Tag included).
std::string DefaultColorsFile();

void RegisterCalendarColorClasses(TXClassRegistry& registry);

}  // namespace kelo
