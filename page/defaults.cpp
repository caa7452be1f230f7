/*
 * Implements page defaults. Each default class registers the item properties it carries with a
 * class builder that extends its base's registration, and it names its target item class through
 * the virtual Target. It moves values between itself and a design item with the published-property
 * copier. AppliesTo gates both directions by class: exactly, or by inheritance, as EqualClasses
 * says. ApplyTo brackets the copy with the item's BeginUpdate and EndUpdate and keeps the item's
 * font height. TXDDefaultList owns the defaults in insertion order and applies them by matching
 * the lines of an item's DefaultName against each default's names.
 */
#include "page/defaults.h"

#include "core/clock.h"
#include "core/text.h"
#include "page/property_copy.h"

namespace kelo {

// --- the base

const TXClassInfo& TXDDefaultItem::StaticClass() {
  using T = TXDDefaultItem;
  // The registration is a function-local static, built once on the first call and shared by every
  // instance. The default subclasses name this class, or one of its subclasses, as their builder
  // base.
  static const TXClassInfo info = TXClassBuilder<T, TXNamedPersistent>("TXDDefaultItem")
      .String("Name", &T::Name, &T::SetName, "")
      .Bool("EqualClasses", &T::m_equalClasses, false)
      .String("DefaultNames", &T::m_defaultNames, "")
      .Build();
  return info;
}

// The base targets TXDesignItem itself, so a default that keeps this Target applies to any design
// item.
const TXClassInfo& TXDDefaultItem::Target() const { return TXDesignItem::StaticClass(); }

bool TXDDefaultItem::AppliesTo(const TXDesignItem& item) const {
  // Class infos are per-class statics, so comparing their addresses tests for the exact class.
  // Example: a TXDDefaultBg targets TXDBorderItem. A TXDImageItem passes through InheritsFrom, but
  // it is rejected once EqualClasses is set.
  return m_equalClasses ? &item.ClassInfo() == &Target() : item.InheritsFrom(Target());
}

bool TXDDefaultItem::Answers(std::string_view name, bool ignoreCase) const {
  // Name() is tried first, then each non-empty line of DefaultNames. Because empty lines are
  // skipped, an empty `name` can match only an empty Name.
  auto same = [&](std::string_view a) { return ignoreCase ? SameText(a, name) : a == name; };
  if (same(Name())) return true;
  for (const std::string& line : TextLines(m_defaultNames))
    if (!line.empty() && same(line)) return true;
  return false;
}

namespace {

// The item's font, when it has one.
TXFontObject* FontOf(const TXDesignItem& item) {
  // The Font property is looked up by name in the item's class info, so any item class that
  // publishes such an object is handled. The result is null when the property is missing or its
  // object is not a TXFontObject.
  const TXPropInfo* prop = item.ClassInfo().FindProperty("Font");
  return prop ? dynamic_cast<TXFontObject*>(prop->GetObject(item)) : nullptr;
}

}  // namespace

bool TXDDefaultItem::ApplyTo(TXDesignItem& item) const {
  // A default that does not apply returns before BeginUpdate, so the item is not touched at all.
  if (!AppliesTo(item)) return false;
  item.BeginUpdate();
  // A font default carries the font's family, style, colour and quality; the
  // item keeps its font height, which belongs to the layout.
  TXFontObject* font = FontOf(item);
  // The height is read before the copy overwrites the item's font and is written back after it.
  // Items without a font skip both steps and keep whatever the copy leaves.
  const int32_t height = font ? font->m_height : 0;
  CopyPublishedProperties(*this, item, &TXDDefaultItem::StaticClass());
  if (font) font->m_height = height;
  // The dirty flag is set explicitly: the subclasses' properties are plain fields, so writing them
  // does not flag the item.
  item.MarkDirty();
  item.EndUpdate();
  return true;
}

bool TXDDefaultItem::CaptureFrom(const TXDesignItem& item) {
  // Capturing uses the same class test as applying, so a default only reads from items of its
  // target branch. When the test fails it returns false and the default is left unchanged.
  if (!AppliesTo(item)) return false;
  CopyPublishedProperties(item, *this, &TXDDefaultItem::StaticClass(), true);
  return true;
}

bool TXDDefaultItem::AssignFrom(const TXPersistent& source) {
  // Only an exact class match is accepted. Assigning a TXDDefaultImage to a TXDDefaultBg returns
  // false and copies nothing.
  if (&source.ClassInfo() != &ClassInfo()) return false;
  CopyPublishedProperties(source, *this);
  return true;
}

// The published properties are reset from their registration. Subclasses whose start values cannot
// be expressed there override this method and restore those values afterwards.
void TXDDefaultItem::Clear() { ResetPublishedProperties(*this); }

// --- the classes

#define KELO_DEFAULT_BASICS(Class, TargetClass)                                       \
  Class::~Class() = default;                                                         \
  const TXClassInfo& Class::Target() const { return TargetClass::StaticClass(); }

// The constructor body runs after the field initializers, so a new date default holds today's date
// rather than the initializers' values.
TXDDefaultDate::TXDDefaultDate() { SetToday(); }
KELO_DEFAULT_BASICS(TXDDefaultDate, TXDMonthItem)
const TXClassInfo& TXDDefaultDate::StaticClass() {
  using T = TXDDefaultDate;
  // Day, Month and Year are registered with kNoDefault. Their values come from SetToday, both in
  // the constructor and in Clear.
  static const TXClassInfo info = TXClassBuilder<T, TXDDefaultItem>("TXDDefaultDate")
      .Int("Day", &T::m_day, kNoDefault)
      .Int("Month", &T::m_month, kNoDefault)
      .Int("Year", &T::m_year, kNoDefault)
      .Build();
  return info;
}

// The date is always written: today is a default of the clock, not of the class.
void TXDDefaultDate::Clear() {
  TXDDefaultItem::Clear();
  SetToday();
}

void TXDDefaultDate::SetToday() {
  int hour = 0, minute = 0, second = 0;
  // DecodeDateTime fills six outputs. Only the date parts land in fields; the time parts go to
  // locals and are dropped.
  DecodeDateTime(Now(), m_year, m_month, m_day, hour, minute, second);
}

// The name lists are filled on construction, so a new format default never starts with empty
// names.
TXDDefaultFormat::TXDDefaultFormat() { SetEnglish(); }
KELO_DEFAULT_BASICS(TXDDefaultFormat, TXDWeekMonthItem)
const TXClassInfo& TXDDefaultFormat::StaticClass() {
  using T = TXDDefaultFormat;
  static const TXClassInfo info = TXClassBuilder<T, TXDDefaultItem>("TXDDefaultFormat")
      .String("LongMonthNames", &T::m_longMonthNames, kNoDefault)
      .String("ShortMonthNames", &T::m_shortMonthNames, kNoDefault)
      .String("LongDayNames", &T::m_longDayNames, kNoDefault)
      .String("ShortDayNames", &T::m_shortDayNames, kNoDefault)
      .Int("FirstDayOfWeek", &T::m_firstDayOfWeek, 1)
      .Build();
  return info;
}

// The names are always written: their default is a language, not a value of the class.
void TXDDefaultFormat::Clear() {
  TXDDefaultItem::Clear();
  SetEnglish();
}

void TXDDefaultFormat::SetEnglish() {
  // Each list is a single string holding one name per line: twelve month names, and seven day
  // names starting with Monday.
  m_longMonthNames = "January\nFebruary\nMarch\nApril\nMay\nJune\nJuly\nAugust\nSeptember\nOctober\nNovember\nDecember";
  m_shortMonthNames = "Jan\nFeb\nMar\nApr\nMay\nJun\nJul\nAug\nSep\nOct\nNov\nDec";
  m_longDayNames = "Monday\nTuesday\nWednesday\nThursday\nFriday\nSaturday\nSunday";
  m_shortDayNames = "Mon\nTue\nWed\nThu\nFri\nSat\nSun";
  m_firstDayOfWeek = 1;
}

TXDDefaultVisible::TXDDefaultVisible() = default;
KELO_DEFAULT_BASICS(TXDDefaultVisible, TXDesignItem)
const TXClassInfo& TXDDefaultVisible::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXDDefaultVisible, TXDDefaultItem>("TXDDefaultVisible")
      .Bool("Visible", &TXDDefaultVisible::m_visible, true)
      .Build();
  return info;
}

TXDDefaultAlpha::TXDDefaultAlpha() = default;
KELO_DEFAULT_BASICS(TXDDefaultAlpha, TXDesignItem)
const TXClassInfo& TXDDefaultAlpha::StaticClass() {
  using T = TXDDefaultAlpha;
  static const TXClassInfo info = TXClassBuilder<T, TXDDefaultItem>("TXDDefaultAlpha")
      .Int("Alpha", &T::m_alpha, 255)
      .Int("BgAlpha", &T::m_bgAlpha, 255)
      .Bool("UseBgAlpha", &T::m_useBgAlpha, false)
      .Int("TransparentColor", &T::m_transparentColor, kNoColor)
      .WithConstants(ColorConstants())
      .Build();
  return info;
}

TXDDefaultNotesAlpha::TXDDefaultNotesAlpha() = default;
KELO_DEFAULT_BASICS(TXDDefaultNotesAlpha, TXDCustomVScheduleItem)
const TXClassInfo& TXDDefaultNotesAlpha::StaticClass() {
  // The target is TXDCustomVScheduleItem, which publishes NotesAlpha. Through inheritance,
  // TXDVScheduleItem items qualify too, unless EqualClasses is set.
  static const TXClassInfo info = TXClassBuilder<TXDDefaultNotesAlpha, TXDDefaultItem>("TXDDefaultNotesAlpha")
      .Int("NotesAlpha", &TXDDefaultNotesAlpha::m_notesAlpha, 255)
      .Build();
  return info;
}

// The gradient and the image objects are allocated up front, so the Object properties and Image()
// always have an object to copy into or read from.
TXDDefaultBg::TXDDefaultBg()
    : m_bgGradient(std::make_unique<TXGradientObject>()), m_image(std::make_unique<TXImageObject>()) {}
KELO_DEFAULT_BASICS(TXDDefaultBg, TXDBorderItem)
const TXClassInfo& TXDDefaultBg::StaticClass() {
  using T = TXDDefaultBg;
  static const TXClassInfo info = TXClassBuilder<T, TXDDefaultItem>("TXDDefaultBg")
      .Enum("ImagePosition", &T::m_imagePosition, ImagePositionEnum(), ipColorOnly)
      .Color("BgColor", &T::m_bgColor, 0)
      .Object("BgGradient", &T::m_bgGradient)
      .Object("Image", &T::m_image)
      .Build();
  return info;
}

TXDDefaultImage::TXDDefaultImage() = default;
KELO_DEFAULT_BASICS(TXDDefaultImage, TXDImageItem)
const TXClassInfo& TXDDefaultImage::StaticClass() {
  using T = TXDDefaultImage;
  // Because it is built on TXDDefaultBg, an image default also carries the background properties.
  // It targets TXDImageItem, which is itself a TXDBorderItem subclass.
  static const TXClassInfo info = TXClassBuilder<T, TXDDefaultBg>("TXDDefaultImage")
      .Bool("Visible", &T::m_visible, true)
      .Enum("ImageStyle", &T::m_imageStyle, ImageStyleEnum(), isFlat)
      .Int("TransparentColor", &T::m_transparentColor, kNoColor)
      .WithConstants(ColorConstants())
      .Int("Alpha", &T::m_alpha, 255)
      .Int("BlendContrast", &T::m_blendContrast, 0)
      .String("Copyright", &T::m_copyright, "")
      .Build();
  return info;
}

TXDDefaultLiveImage::TXDDefaultLiveImage() : m_hit(std::make_unique<TXHitItem>()) {}
KELO_DEFAULT_BASICS(TXDDefaultLiveImage, TXDLiveImageItem)
const TXClassInfo& TXDDefaultLiveImage::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXDDefaultLiveImage, TXDDefaultImage>("TXDDefaultLiveImage")
      .Object("Hit", &TXDDefaultLiveImage::m_hit)
      .Build();
  return info;
}

TXDDefaultBorderColor::TXDDefaultBorderColor() : m_borderGradient(std::make_unique<TXGradientObject>()) {}
KELO_DEFAULT_BASICS(TXDDefaultBorderColor, TXDBorderItem)
const TXClassInfo& TXDDefaultBorderColor::StaticClass() {
  using T = TXDDefaultBorderColor;
  static const TXClassInfo info = TXClassBuilder<T, TXDDefaultItem>("TXDDefaultBorderColor")
      .Color("BorderColor", &T::m_borderColor, 0)
      .Object("BorderGradient", &T::m_borderGradient)
      .Build();
  return info;
}

TXDDefaultMonthColor::TXDDefaultMonthColor() : m_calendarColors(std::make_unique<TXCalendarColors>()) {}
KELO_DEFAULT_BASICS(TXDDefaultMonthColor, TXDWeekMonthItem)
const TXClassInfo& TXDDefaultMonthColor::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXDDefaultMonthColor, TXDDefaultBorderColor>("TXDDefaultMonthColor")
      .Object("CalendarColors", &TXDDefaultMonthColor::m_calendarColors)
      .Build();
  return info;
}

TXDDefaultBorderStyle::TXDDefaultBorderStyle() = default;
KELO_DEFAULT_BASICS(TXDDefaultBorderStyle, TXDBorderItem)
const TXClassInfo& TXDDefaultBorderStyle::StaticClass() {
  using T = TXDDefaultBorderStyle;
  static const TXClassInfo info = TXClassBuilder<T, TXDDefaultItem>("TXDDefaultBorderStyle")
      .Enum("BorderStyle", &T::m_borderStyle, BorderStyleEnum(), bsFlat)
      .Int("BorderWidth", &T::m_borderWidth, 0)
      .Build();
  return info;
}

// When this default is applied, the item's font takes this font's other values but keeps its own
// height.
TXDDefaultMonthStyle::TXDDefaultMonthStyle() : m_font(std::make_unique<TXFontObject>()) {}
KELO_DEFAULT_BASICS(TXDDefaultMonthStyle, TXDWeekMonthItem)
const TXClassInfo& TXDDefaultMonthStyle::StaticClass() {
  using T = TXDDefaultMonthStyle;
  static const TXClassInfo info = TXClassBuilder<T, TXDDefaultBorderStyle>("TXDDefaultMonthStyle")
      .Object("Font", &T::m_font)
      .Int("DayShadow", &T::m_dayShadow, 0)
      .Int("DaySpace", &T::m_daySpace, 2)
      .Build();
  return info;
}

TXDDefaultFontStyle::TXDDefaultFontStyle() : m_font(std::make_unique<TXFontObject>()) {}
KELO_DEFAULT_BASICS(TXDDefaultFontStyle, TXDesignItem)
const TXClassInfo& TXDDefaultFontStyle::StaticClass() {
  // The target is TXDesignItem, so the font is copied only into items that publish a Font.
  static const TXClassInfo info = TXClassBuilder<TXDDefaultFontStyle, TXDDefaultItem>("TXDDefaultFontStyle")
      .Object("Font", &TXDDefaultFontStyle::m_font)
      .Build();
  return info;
}

TXDDefaultBlendContrast::TXDDefaultBlendContrast() = default;
KELO_DEFAULT_BASICS(TXDDefaultBlendContrast, TXDesignItem)
const TXClassInfo& TXDDefaultBlendContrast::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXDDefaultBlendContrast, TXDDefaultItem>("TXDDefaultBlendContrast")
          .Int("BlendContrast", &TXDDefaultBlendContrast::m_blendContrast, 0)
          .Build();
  return info;
}

#undef KELO_DEFAULT_BASICS

// --- the list

TXDDefaultItem& TXDDefaultList::Add(std::unique_ptr<TXDDefaultItem> item) {
  // The vector holds unique pointers, so the returned reference stays valid when later calls to
  // Add grow the vector. It becomes invalid on Clear.
  m_items.push_back(std::move(item));
  return *m_items.back();
}

TXDDefaultItem* TXDDefaultList::Find(std::string_view name) const {
  // Matching here ignores case and looks at Name only, not at DefaultNames. When names repeat, the
  // default added earliest is returned.
  for (const auto& item : m_items)
    if (SameText(item->Name(), name)) return item.get();
  return nullptr;
}

void TXDDefaultList::ApplyTo(TXDesignItem& item) const {
  // The outer loop runs over the lines and the inner loop over the list order, so later
  // applications overwrite earlier ones. Example: for DefaultName "Title\nBlue", a default named
  // "Title" is applied first, then one that lists "Blue" in its DefaultNames. A default matching
  // both lines is applied twice. Matching is case-sensitive, and each ApplyTo still checks
  // AppliesTo.
  for (const std::string& line : TextLines(item.DefaultName()))
    for (const auto& def : m_items)
      if (!line.empty() && def->Answers(line, false)) def->ApplyTo(item);
}

}  // namespace kelo
