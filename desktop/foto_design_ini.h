#pragma once

// TXFotoDesignIniObject: the desktop design defaults applied when a picture is
// previewed on a desktop layout: which calendar parts show, the month's
// colours, style, font, opacity and contrast, and the notes' opacity. Each is
// a page default (page/defaults.h) under the default name the layout's items
// answer to.

#include <memory>
#include <string>

#include "page/defaults.h"
#include "page/page_object.h"
#include "persist/persistent.h"

namespace kelo {

class TXFotoDesignIniObject : public TXPersistent {
  KELO_PERSISTENT(TXFotoDesignIniObject)
 public:
  TXFotoDesignIniObject();
  ~TXFotoDesignIniObject() override;

  std::string m_layoutID;
  TXImagePosition m_imagePosition = ipCustom;
  bool m_useDefaultColors = true;
  TXDDefaultVisible& ShowCalendar() const { return *m_showCalendar; }
  TXDDefaultVisible& ShowNotes() const { return *m_showNotes; }
  TXDDefaultMonthColor& MonthColors() const { return *m_monthColors; }
  TXDDefaultMonthStyle& MonthStyle() const { return *m_monthStyle; }
  TXDDefaultFontStyle& MonthFontStyle() const { return *m_monthFontStyle; }
  TXDDefaultAlpha& MonthAlpha() const { return *m_monthAlpha; }
  TXDDefaultBlendContrast& MonthContrast() const { return *m_monthContrast; }
  TXDDefaultNotesAlpha& NotesAlpha() const { return *m_notesAlpha; }

  // The design defaults: layout "1_s", custom picture position, calendar shown,
  // notes hidden, the default month colours, the month font "Tahoma" when the
  // system has it (else "Arial"), month background at opacity 63, contrast 63,
  // notes at opacity 127.
  void Clear() override;
  // Empties the defaults (keeping their names), with DayShadow 1 and a flat border.
  void Empty();
  bool AssignFrom(const TXPersistent& source) override;

  // Applies ShowCalendar and ShowNotes to the page's items (the first step of
  // the desktop preview's defaults).
  void ApplyVisibility(TXPageObject& page) const;
  // Applies MonthStyle, MonthFontStyle, MonthAlpha, MonthContrast and
  // NotesAlpha (the last step; MonthColors is not used there).
  void ApplyStyles(TXPageObject& page) const;

 private:
  std::unique_ptr<TXDDefaultVisible> m_showCalendar;
  std::unique_ptr<TXDDefaultVisible> m_showNotes;
  std::unique_ptr<TXDDefaultMonthColor> m_monthColors;
  std::unique_ptr<TXDDefaultMonthStyle> m_monthStyle;
  std::unique_ptr<TXDDefaultFontStyle> m_monthFontStyle;
  std::unique_ptr<TXDDefaultAlpha> m_monthAlpha;
  std::unique_ptr<TXDDefaultBlendContrast> m_monthContrast;
  std::unique_ptr<TXDDefaultNotesAlpha> m_notesAlpha;
};

void RegisterDesktopClasses(TXClassRegistry& registry);

}  // namespace kelo
