#pragma once

// Defaults: named bundles of item properties, captured from an item and applied
// to items. A default publishes the item properties it carries under the
// items' own names; applying copies those of them the item has, capturing
// copies them back. Each class applies to one branch of the item tree:
//
//   TXDDefaultDate            day, month, year (today)      calendar items (their renderer)
//   TXDDefaultFormat          month and day names           calendar items (their renderer)
//   TXDDefaultVisible         Visible                       any item
//   TXDDefaultAlpha           Alpha, BgAlpha, UseBgAlpha, TransparentColor   any item
//   TXDDefaultNotesAlpha      NotesAlpha                    schedule items
//   TXDDefaultBg              ImagePosition, BgColor, BgGradient, Image      border items
//   TXDDefaultImage           + Visible, ImageStyle, TransparentColor, Alpha, BlendContrast, Copyright   image items
//   TXDDefaultLiveImage       + Hit                         live image items
//   TXDDefaultBorderColor     BorderColor, BorderGradient   border items
//   TXDDefaultMonthColor      + CalendarColors              week/month items
//   TXDDefaultBorderStyle     BorderStyle, BorderWidth      border items
//   TXDDefaultMonthStyle      + Font, DayShadow, DaySpace   month items
//   TXDDefaultFontStyle       Font                          text and calendar items
//   TXDDefaultBlendContrast   BlendContrast                 image and text items
//
// A font default carries the font's family, style, colour and quality: the item
// keeps its font height. EqualClasses, when set, limits a default to items of exactly its target
// class; DefaultNames lists further names (one a line) the default answers to.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/calendar_colors.h"
#include "imaging/image_object.h"
#include "page/design_item.h"
#include "page/item_parts.h"

namespace kelo {

class TXDDefaultItem : public TXNamedPersistent {
  KELO_PERSISTENT(TXDDefaultItem)
 public:
  bool m_equalClasses = false;
  std::string m_defaultNames;

  // The item class the default applies to.
  virtual const TXClassInfo& Target() const;
  bool AppliesTo(const TXDesignItem& item) const;
  // True when Name or a line of DefaultNames equals `name` (ignoring case when asked).
  bool Answers(std::string_view name, bool ignoreCase) const;
  // Copies the carried properties into the item inside one change block and
  // marks it dirty; false (item untouched) when the default does not apply.
  bool ApplyTo(TXDesignItem& item) const;
  // Copies the carried properties back from the item.
  bool CaptureFrom(const TXDesignItem& item);
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
};

#define KELO_DEFAULT_CLASS(Class, Base, Decl)      \
  class Class : public Base {                      \
    KELO_PERSISTENT(Class)                         \
   public:                                         \
    Class();                                       \
    ~Class() override;                             \
    const TXClassInfo& Target() const override;    \
    Decl                                           \
  };

KELO_DEFAULT_CLASS(TXDDefaultDate, TXDDefaultItem, int32_t m_day = 1; int32_t m_month = 1; int32_t m_year = 2000;
                   // Sets day, month and year to the clock's today.
                   void SetToday();
                   // Resets to today, as a new default date is.
                   void Clear() override;)
KELO_DEFAULT_CLASS(TXDDefaultFormat, TXDDefaultItem, std::string m_longMonthNames; std::string m_shortMonthNames;
                   std::string m_longDayNames; std::string m_shortDayNames; int32_t m_firstDayOfWeek = 1;
                   // English names, the week from Monday.
                   void SetEnglish();
                   // Resets to the English names, as a new default format is.
                   void Clear() override;)
KELO_DEFAULT_CLASS(TXDDefaultVisible, TXDDefaultItem, bool m_visible = true;)
KELO_DEFAULT_CLASS(TXDDefaultAlpha, TXDDefaultItem, uint8_t m_alpha = 255; uint8_t m_bgAlpha = 255;
                   bool m_useBgAlpha = false; TXColor m_transparentColor = kNoColor;)
KELO_DEFAULT_CLASS(TXDDefaultNotesAlpha, TXDDefaultItem, uint8_t m_notesAlpha = 255;)
KELO_DEFAULT_CLASS(TXDDefaultBg, TXDDefaultItem, TXImagePosition m_imagePosition = ipColorOnly;
                   TXColor m_bgColor = 0; std::unique_ptr<TXGradientObject> m_bgGradient;
                   std::unique_ptr<TXImageObject> m_image; TXImageObject & Image() const { return *m_image; })
KELO_DEFAULT_CLASS(TXDDefaultImage, TXDDefaultBg, bool m_visible = true; TXImageStyle m_imageStyle = isFlat;
                   TXColor m_transparentColor = kNoColor; uint8_t m_alpha = 255; int32_t m_blendContrast = 0;
                   std::string m_copyright;)
KELO_DEFAULT_CLASS(TXDDefaultLiveImage, TXDDefaultImage, std::unique_ptr<TXHitItem> m_hit;
                   TXHitItem & Hit() const { return *m_hit; })
KELO_DEFAULT_CLASS(TXDDefaultBorderColor, TXDDefaultItem, TXColor m_borderColor = 0;
                   std::unique_ptr<TXGradientObject> m_borderGradient;)
KELO_DEFAULT_CLASS(TXDDefaultMonthColor, TXDDefaultBorderColor, std::unique_ptr<TXCalendarColors> m_calendarColors;
                   TXCalendarColors & CalendarColors() const { return *m_calendarColors; })
KELO_DEFAULT_CLASS(TXDDefaultBorderStyle, TXDDefaultItem, TXBorderStyle m_borderStyle = bsFlat;
                   int32_t m_borderWidth = 0;)
KELO_DEFAULT_CLASS(TXDDefaultMonthStyle, TXDDefaultBorderStyle, std::unique_ptr<TXFontObject> m_font;
                   int32_t m_dayShadow = 0; int32_t m_daySpace = 2; TXFontObject & Font() const { return *m_font; })
KELO_DEFAULT_CLASS(TXDDefaultFontStyle, TXDDefaultItem, std::unique_ptr<TXFontObject> m_font;
                   TXFontObject & Font() const { return *m_font; })
KELO_DEFAULT_CLASS(TXDDefaultBlendContrast, TXDDefaultItem, int32_t m_blendContrast = 0;)

#undef KELO_DEFAULT_CLASS

// The defaults of a page, in order.
class TXDDefaultList {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  TXDDefaultItem& Item(int index) const { return *m_items.at(static_cast<size_t>(index)); }
  TXDDefaultItem& Add(std::unique_ptr<TXDDefaultItem> item);
  // The first default named `name` (ignoring case); null when none.
  TXDDefaultItem* Find(std::string_view name) const;
  void Clear() { m_items.clear(); }
  // For each line of the item's DefaultName, in order, every default whose Name
  // equals that line exactly is applied.
  void ApplyTo(TXDesignItem& item) const;

 private:
  std::vector<std::unique_ptr<TXDDefaultItem>> m_items;
};

}  // namespace kelo
