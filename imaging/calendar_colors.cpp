/*
 * Gives the calendar colour set its persistence: eleven indexed colour properties published under
 * fixed names, index-checked accessors, the carried default set, and the colour file. The file is
 * written by wrapping the set in an object component and emitting XML. It is read back by parsing
 * any object text and copying it over the set only when it is a TXCalendarColors.
 */
#include "imaging/calendar_colors.h"

#include "core/errors.h"
#include "persist/component.h"
#include "persist/object_text.h"
#include "persist/property_copy.h"
#include "persist/xml_object_format.h"

namespace kelo {

const TXClassInfo& TXCalendarColors::StaticClass() {
  using C = TXCalendarColors;
  // Built once on first call. Each property reads and writes through Color and SetColor with its
  // own index, and kNoColor as declared default lets unset colours be left out when defaults are
  // not written.
  static const TXClassInfo info = TXClassBuilder<C, TXPersistent>("TXCalendarColors")
      .IndexedColor("BgColor", ciBg, &C::Color, &C::SetColor, kNoColor)
      .IndexedColor("SaturdayBgColor", ciSaturdayBg, &C::Color, &C::SetColor, kNoColor)
      .IndexedColor("SundayBgColor", ciSundayBg, &C::Color, &C::SetColor, kNoColor)
      .IndexedColor("HolidayBgColor", ciHolidayBg, &C::Color, &C::SetColor, kNoColor)
      .IndexedColor("DayColor", ciDay, &C::Color, &C::SetColor, kNoColor)
      .IndexedColor("SaturdayColor", ciSaturday, &C::Color, &C::SetColor, kNoColor)
      .IndexedColor("SundayColor", ciSunday, &C::Color, &C::SetColor, kNoColor)
      .IndexedColor("HolidayColor", ciHoliday, &C::Color, &C::SetColor, kNoColor)
      .IndexedColor("TodayColor", ciToday, &C::Color, &C::SetColor, kNoColor)
      .IndexedColor("DayShadowColor", ciDayShadow, &C::Color, &C::SetColor, kNoColor)
      .IndexedColor("GridColor", ciGrid, &C::Color, &C::SetColor, kNoColor)
      .Build();
  return info;
}

TXColor TXCalendarColors::Color(int index) const {
  // Indexes outside 0..kCount-1 read as not set, and SetColor ignores them.
  return index >= 0 && index < kCount ? m_colors[static_cast<size_t>(index)] : kNoColor;
}

void TXCalendarColors::SetColor(int index, TXColor color) {
  if (index >= 0 && index < kCount) m_colors[static_cast<size_t>(index)] = color;
}

void TXCalendarColors::SetDefaults() { m_colors = DefaultCalendarColors(); }

bool TXCalendarColors::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

bool TXCalendarColors::IsEmpty() const {
  // A single not-set colour makes the whole set count as empty.
  for (TXColor c : m_colors)
    if (c == kNoColor) return true;
  return false;
}

const std::array<TXColor, TXCalendarColors::kCount>& DefaultCalendarColors() {
  static const std::array<TXColor, TXCalendarColors::kCount> colors = {
      0x333333,  // working-day background
      0x384F6E,  // Saturday background
      0x0020C2,  // Sunday background
      0xE6EEFF,  // holiday background
      0xE0E0E0,  // working-day text
      0xFFFFFF,  // Saturday text
      0xCCE8FF,  // Sunday text
      0xFFFFFF,  // holiday text
      0x00FFFF,  // today
      0x27274E,  // shadow
      0x333333,  // grid
  };
  return colors;
}

namespace {

std::string ColorFileXml(const TXCalendarColors& colors, bool writeDefaults) {
  // The file holds the set inside an object component, so the set is wrapped before writing.
  TXObjectComponent wrapper;
  wrapper.SetObj(const_cast<TXCalendarColors*>(&colors));  // only read while writing
  TXXmlWriteOptions options;
  // With writeDefaults false, colours equal to their declared default (not set) are omitted;
  // DefaultColorsFile passes true to write every value.
  options.writeDefaults = writeDefaults;
  return XmlObjectText(wrapper, options);
}

}  // namespace

std::string CalendarColorsFileText(const TXCalendarColors& colors) { return ColorFileXml(colors, false); }

bool SaveCalendarColorsFile(const std::string& path, const TXCalendarColors& colors) {
  return WriteObjectTextFile(path, CalendarColorsFileText(colors));
}

bool LoadCalendarColorsText(std::string_view text, TXCalendarColors& colors) {
  std::unique_ptr<TXPersistent> obj = TextToObject(text);
  if (!obj) return false;
  // Another class parsed from valid text is refused without touching colors.
  if (!obj->Is<TXCalendarColors>())
    return Fail(ecRead, 0, "the colour file holds a " + obj->ClassName() + ", not a colour set");
  // Assign copies the fresh object whole, so colours missing from the text end up not set.
  return colors.Assign(*obj);
}

bool LoadCalendarColorsFile(const std::string& path, TXCalendarColors& colors) {
  std::string text;
  // A failed read stops before any parsing.
  return ReadObjectTextFile(path, text) && LoadCalendarColorsText(text, colors);
}

std::string DefaultColorsFile() {
  TXCalendarColors defaults;
  defaults.SetDefaults();
  return ColorFileXml(defaults, true);
}

void RegisterCalendarColorClasses(TXClassRegistry& registry) { registry.Register<TXCalendarColors>(); }

}  // namespace kelo
