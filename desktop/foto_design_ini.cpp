/*
 * Stores and applies the desktop design defaults. The class table names the stored properties. The
 * constructor allocates the eight default objects before Clear fills them with a new design's
 * values. ApplyVisibility and ApplyStyles hand them to a page, which applies each default to the
 * items answering to its name. RenderLayoutPreview calls ApplyVisibility before its own defaults
 * and ApplyStyles after them.
 */
#include "desktop/foto_design_ini.h"

#include <array>

#include "page/property_copy.h"

namespace kelo {

// Built once in a function-local static. Its declared defaults for LayoutID, ImagePosition and
// UseDefaultColors equal what Clear sets; the Object entries reach the owned default objects.
const TXClassInfo& TXFotoDesignIniObject::StaticClass() {
  using T = TXFotoDesignIniObject;
  static const TXClassInfo info = TXClassBuilder<T, TXPersistent>("TXFotoDesignIniObject")
      .String("LayoutID", &T::m_layoutID, "1_s")
      .Enum("ImagePosition", &T::m_imagePosition, ImagePositionEnum(), ipCustom)
      .Object("ShowCalendar", &T::m_showCalendar)
      .Object("ShowNotes", &T::m_showNotes)
      .Bool("UseDefaultColors", &T::m_useDefaultColors, true)
      .Object("MonthColors", &T::m_monthColors)
      .Object("MonthStyle", &T::m_monthStyle)
      .Object("MonthFontStyle", &T::m_monthFontStyle)
      .Object("MonthAlpha", &T::m_monthAlpha)
      .Object("MonthContrast", &T::m_monthContrast)
      .Object("NotesAlpha", &T::m_notesAlpha)
      .Build();
  return info;
}

// Every pointer is allocated in the initializer list before Clear runs, because Clear and the
// accessors dereference them without checks.
TXFotoDesignIniObject::TXFotoDesignIniObject()
    : m_showCalendar(std::make_unique<TXDDefaultVisible>()),
      m_showNotes(std::make_unique<TXDDefaultVisible>()),
      m_monthColors(std::make_unique<TXDDefaultMonthColor>()),
      m_monthStyle(std::make_unique<TXDDefaultMonthStyle>()),
      m_monthFontStyle(std::make_unique<TXDDefaultFontStyle>()),
      m_monthAlpha(std::make_unique<TXDDefaultAlpha>()),
      m_monthContrast(std::make_unique<TXDDefaultBlendContrast>()),
      m_notesAlpha(std::make_unique<TXDDefaultNotesAlpha>()) {
  Clear();
}

TXFotoDesignIniObject::~TXFotoDesignIniObject() = default;

void TXFotoDesignIniObject::Empty() {
  for (TXDDefaultItem* def : std::initializer_list<TXDDefaultItem*>{
           m_showCalendar.get(), m_showNotes.get(), m_monthColors.get(), m_monthStyle.get(), m_monthFontStyle.get(),
           m_monthAlpha.get(), m_monthContrast.get(), m_notesAlpha.get()}) {
    // The name is saved and set back after Clear, so each default still reaches the same page
    // items.
    const std::string name = def->Name();
    def->Clear();
    def->SetName(name);
  }
  // After emptying, DayShadow 1 and a flat border are set again.
  m_monthStyle->m_dayShadow = 1;
  m_monthStyle->m_borderStyle = bsFlat;
}

// By hand: a new design file's defaults differ from the values the property tables declare
// (which decide what is written), and they are set on the named default items.
void TXFotoDesignIniObject::Clear() {
  m_layoutID = "1_s";
  m_imagePosition = ipCustom;
  m_useDefaultColors = true;
  // Several defaults share a name: show calendar, month style and month font all use
  // "DefaultCalendar"; month colours and month alpha use "DefaultMonth"; show notes and notes
  // alpha use "DefaultSchedule". Each set therefore reaches the same items.
  m_showCalendar->Clear();
  m_showCalendar->SetName("DefaultCalendar");
  m_showCalendar->m_visible = true;
  m_showNotes->Clear();
  m_showNotes->SetName("DefaultSchedule");
  m_showNotes->m_visible = false;

  m_monthColors->Clear();
  m_monthColors->SetName("DefaultMonth");
  // One colour per TXCalendarColors index; the array is sized by kCount, so more initializers than
  // kCount fails to compile.
  static constexpr std::array<TXColor, TXCalendarColors::kCount> kMonthColors = {
      0x333333, 0x384F6E, 0x0020C2, 0xE6EEFF, 0xE0E0E0, 0xFFFFFF, 0xCCE8FF, 0xFFFFFF, 0x00FFFF, 0x27274E, 0x333333};
  for (int i = 0; i < TXCalendarColors::kCount; ++i)
    m_monthColors->CalendarColors().SetColor(i, kMonthColors[static_cast<size_t>(i)]);

  // The font name is fetched once and shared by the month style and the month font style.
  const std::string font = DefaultFontName();
  m_monthStyle->Clear();
  m_monthStyle->SetName("DefaultCalendar");
  m_monthStyle->Font().m_name = font;
  m_monthStyle->Font().m_style = 0;
  m_monthStyle->m_borderStyle = bsFlat;
  m_monthStyle->m_borderWidth = 0;
  m_monthStyle->m_dayShadow = 1;
  m_monthStyle->m_daySpace = 2;
  m_monthFontStyle->Clear();
  m_monthFontStyle->SetName("DefaultCalendar");
  m_monthFontStyle->Font().m_name = font;
  m_monthFontStyle->Font().m_style = 0;

  m_monthAlpha->Clear();
  m_monthAlpha->SetName("DefaultMonth");
  m_monthAlpha->m_alpha = 255;
  // A background opacity of 63 out of 255, with m_useBgAlpha set.
  m_monthAlpha->m_bgAlpha = 63;
  m_monthAlpha->m_useBgAlpha = true;
  m_monthAlpha->m_transparentColor = kNoColor;
  m_monthContrast->Clear();
  m_monthContrast->SetName("DefaultMonthText");
  m_monthContrast->m_blendContrast = 63;
  m_notesAlpha->Clear();
  m_notesAlpha->SetName("DefaultSchedule");
  m_notesAlpha->m_notesAlpha = 127;
}

bool TXFotoDesignIniObject::AssignFrom(const TXPersistent& source) {
  // Another type is refused with false and nothing is copied; a match is copied property by
  // property through the published table.
  if (!dynamic_cast<const TXFotoDesignIniObject*>(&source)) return false;
  CopyPublishedProperties(source, *this);
  return true;
}

void TXFotoDesignIniObject::ApplyVisibility(TXPageObject& page) const {
  page.ApplyDefault(*m_showCalendar);
  page.ApplyDefault(*m_showNotes);
}

// MonthColors is left out here; RenderLayoutPreview adds its own "DefaultMonth" colour default
// from the job instead.
void TXFotoDesignIniObject::ApplyStyles(TXPageObject& page) const {
  page.ApplyDefault(*m_monthStyle);
  page.ApplyDefault(*m_monthFontStyle);
  page.ApplyDefault(*m_monthAlpha);
  page.ApplyDefault(*m_monthContrast);
  page.ApplyDefault(*m_notesAlpha);
}

void RegisterDesktopClasses(TXClassRegistry& registry) { registry.Register<TXFotoDesignIniObject>(); }

}  // namespace kelo
