#pragma once

// Design items: the things a page holds (background picture, pictures, texts,
// shapes, spacers, groups, the month calendar items) and their published
// properties. Items are positioned by anchoring their edges to the page or to
// other items (page/page_object.h lays them out) and painted one after another
// (page/page_painter.h).
//
// Class tree (every class registered by name, page/page_classes.h):
//   TXDesignItem
//     TXDGroupItem, TXDSpaceItem
//     TXDShadowItem
//       TXDBorderItem
//         TXDImageItem -> TXDBgItem, TXDLiveImageItem
//         TXDShapeItem, TXDRichTextItem
//         TXDWeekMonthItem -> TXDMonthItem, TXDCustomVScheduleItem -> TXDVScheduleItem
//       TXDTextItem -> TXDMonthTextItem
//
// Page values (sizes, positions, anchor distances, shadow shifts, border
// widths) are page units; the layout scales them into the item's effective
// geometry in device pixels. The setters of the common properties ignore
// unchanged values, mark the item dirty, tell the page (geometry and anchors
// mark its layout dirty; anchor numbers and targets re-sort its anchor lists)
// and raise OnChange. The properties of the subclasses are plain fields: code
// that changes them calls MarkDirty.

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/bitmap.h"
#include "imaging/calendar_colors.h"
#include "imaging/image_object.h"
#include "page/item_parts.h"
#include "page/page_types.h"
#include "persist/persistent.h"

namespace kelo {

class TXPageObject;

// The geometry the layout computes, in device pixels.
struct TXItemGeometry {
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t alL = 0, alT = 0, alR = 0, alB = 0;
  int32_t dx = 0, dy = 0;      // shadow shifts
  int32_t border = 0;          // border width
  int32_t paintWidth = 0, paintHeight = 0;
  TXRect PaintRect() const { return TXRect::FromSize(x, y, paintWidth, paintHeight); }
};

// A dpi pair of one layout.
struct TXDpi {
  int32_t x = 0;
  int32_t y = 0;
};

#define KELO_ITEM_PROP(Type, Prop, field, kind)                 \
  Type Prop() const { return field; }                           \
  void Set##Prop(Type v) { SetField(field, v, kind); }

class TXDesignItem : public TXChangeableObject {
  KELO_PERSISTENT(TXDesignItem)
 public:
  // What a property change means for the page.
  enum TXChangeKind : uint8_t { ckVisual, ckGeometry, ckAnchorX, ckAnchorY, ckGroup };

  TXDesignItem() = default;
  ~TXDesignItem() override;

  KELO_ITEM_PROP(std::string, DefaultName, m_defaultName, ckVisual)
  KELO_ITEM_PROP(std::string, DataName, m_dataName, ckVisual)
  KELO_ITEM_PROP(bool, Visible, m_visible, ckGeometry)
  KELO_ITEM_PROP(bool, Locked, m_locked, ckVisual)
  KELO_ITEM_PROP(bool, UseBgAlpha, m_useBgAlpha, ckVisual)
  KELO_ITEM_PROP(bool, FullPage, m_fullPage, ckGeometry)
  KELO_ITEM_PROP(bool, Scaled, m_scaled, ckVisual)
  KELO_ITEM_PROP(bool, ProportionalScale, m_proportionalScale, ckVisual)
  int32_t Width() const { return m_width; }
  void SetWidth(int32_t v) { SetField(m_width, v < 0 ? 0 : v, ckGeometry); }
  int32_t Height() const { return m_height; }
  void SetHeight(int32_t v) { SetField(m_height, v < 0 ? 0 : v, ckGeometry); }
  KELO_ITEM_PROP(int32_t, Left, m_left, ckGeometry)
  KELO_ITEM_PROP(int32_t, Top, m_top, ckGeometry)
  KELO_ITEM_PROP(int32_t, GroupID, m_groupID, ckGroup)
  KELO_ITEM_PROP(int32_t, AXIdx, m_axIdx, ckAnchorX)
  KELO_ITEM_PROP(int32_t, AYIdx, m_ayIdx, ckAnchorY)
  KELO_ITEM_PROP(int32_t, AlL, m_alL, ckGeometry)
  KELO_ITEM_PROP(int32_t, AlT, m_alT, ckGeometry)
  KELO_ITEM_PROP(int32_t, AlR, m_alR, ckGeometry)
  KELO_ITEM_PROP(int32_t, AlB, m_alB, ckGeometry)
  KELO_ITEM_PROP(int32_t, AlLTo, m_alLTo, ckAnchorX)
  KELO_ITEM_PROP(int32_t, AlTTo, m_alTTo, ckAnchorY)
  KELO_ITEM_PROP(int32_t, AlRTo, m_alRTo, ckAnchorX)
  KELO_ITEM_PROP(int32_t, AlBTo, m_alBTo, ckAnchorY)
  KELO_ITEM_PROP(int32_t, MinW, m_minW, ckVisual)
  KELO_ITEM_PROP(int32_t, MinH, m_minH, ckVisual)
  KELO_ITEM_PROP(int32_t, MaxW, m_maxW, ckVisual)
  KELO_ITEM_PROP(int32_t, MaxH, m_maxH, ckVisual)
  KELO_ITEM_PROP(TXColor, TransparentColor, m_transparentColor, ckVisual)
  KELO_ITEM_PROP(uint8_t, Alpha, m_alpha, ckVisual)
  KELO_ITEM_PROP(uint8_t, BgAlpha, m_bgAlpha, ckVisual)

  // True when one line of DefaultName equals `name` (exactly, or ignoring case).
  bool HasDefaultName(std::string_view name, bool ignoreCase) const;

  // The page the item is attached to (null while detached).
  TXPageObject* Page() const { return m_page; }
  bool Dirty() const { return m_dirty; }
  void MarkDirty() { m_dirty = true; }
  void ClearDirty() { m_dirty = false; }

  // Effective geometry of the last layout.
  const TXItemGeometry& Geometry() const { return m_geo; }
  TXItemGeometry& MutableGeometry() { return m_geo; }
  // Scales the item's values for a layout and computes its paint size; x and y
  // start at the scaled Left and Top (placement moves them).
  virtual void ComputeGeometry(TXDpi dpi);

  // Copies every published property of a source item (of any item class: the
  // properties both share).
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

  // Cached bitmaps of the paint pipeline.
  TXBitmap& ContentBitmap() { return m_content; }
  TXBitmap& BackgroundBitmap() { return m_background; }

 protected:
  // Grows the paint size by the class's extras (shadow, border, blend depth).
  virtual void GrowPaintSize(TXDpi dpi);

  template <class V>
  void SetField(V& field, const V& value, TXChangeKind kind) {
    if (field == value) return;
    field = value;
    PropertyChanged(kind);
  }
  void PropertyChanged(TXChangeKind kind);

 private:
  friend class TXPageObject;

  std::string m_defaultName;
  std::string m_dataName;
  bool m_visible = true;
  bool m_locked = false;
  bool m_useBgAlpha = false;
  bool m_fullPage = false;
  bool m_scaled = true;
  bool m_proportionalScale = false;
  int32_t m_width = 0, m_height = 0, m_left = 0, m_top = 0;
  int32_t m_groupID = 0;
  int32_t m_axIdx = -1, m_ayIdx = -1;
  int32_t m_alL = 0, m_alT = 0, m_alR = 0, m_alB = 0;
  int32_t m_alLTo = -1, m_alTTo = -1, m_alRTo = -1, m_alBTo = -1;
  int32_t m_minW = 0, m_minH = 0, m_maxW = 0, m_maxH = 0;
  TXColor m_transparentColor = kNoColor;
  uint8_t m_alpha = 255;
  uint8_t m_bgAlpha = 255;

  TXPageObject* m_page = nullptr;
  bool m_dirty = true;
  TXItemGeometry m_geo;
  TXBitmap m_content;
  TXBitmap m_background;
};

#undef KELO_ITEM_PROP

class TXDGroupItem : public TXDesignItem {
  KELO_PERSISTENT(TXDGroupItem)
 public:
  int32_t m_gid = 0;
};

// An invisible spacer that other items anchor to.
class TXDSpaceItem : public TXDesignItem {
  KELO_PERSISTENT(TXDSpaceItem)
 public:
  TXDSpaceItem() { SetVisible(false); }
};

class TXDShadowItem : public TXDesignItem {
  KELO_PERSISTENT(TXDShadowItem)
 public:
  TXDShadowItem();
  ~TXDShadowItem() override;
  TXShadowStyle m_shadowStyle = ssFlat;
  TXColor m_shadowColor = 0;
  std::unique_ptr<TXGradientObject> m_shadowGradient;
  int32_t m_shadowDX = 0;
  int32_t m_shadowDY = 0;
  bool HasShadowGradient() const { return !m_shadowGradient->IsEmpty(); }

 protected:
  void GrowPaintSize(TXDpi dpi) override;
};

class TXDBorderItem : public TXDShadowItem {
  KELO_PERSISTENT(TXDBorderItem)
 public:
  TXDBorderItem();
  ~TXDBorderItem() override;
  TXBorderStyle m_borderStyle = bsFlat;
  TXColor m_bgColor = 0;
  std::unique_ptr<TXGradientObject> m_bgGradient;
  TXImagePosition m_imagePosition = ipColorOnly;
  std::unique_ptr<TXImageObject> m_image;
  TXColor m_borderColor = 0;
  std::unique_ptr<TXGradientObject> m_borderGradient;
  int32_t m_borderWidth = 0;

  TXImageObject& Image() const { return *m_image; }
  bool HasBgGradient() const { return !m_bgGradient->IsEmpty(); }
  bool HasBorderGradient() const { return !m_borderGradient->IsEmpty(); }
  // True when the page under the item shows through its background.
  bool BackgroundTransparent() const { return m_bgColor == kNoColor; }

 protected:
  void GrowPaintSize(TXDpi dpi) override;
};

class TXDImageItem : public TXDBorderItem {
  KELO_PERSISTENT(TXDImageItem)
 public:
  TXDImageItem() { m_imagePosition = ipStretch; }
  bool m_autoSize = false;
  TXImageStyle m_imageStyle = isFlat;
  int32_t m_blendContrast = 0;
  std::string m_copyright;

  // The relief depth of the blend styles: 1 pixel at dpi 0, else 7 page units scaled (at least 1).
  static int32_t BlendDepth(int32_t dpi);
  void ComputeGeometry(TXDpi dpi) override;

 protected:
  void GrowPaintSize(TXDpi dpi) override;
};

// The page's background item (always at index 0 of the item list).
class TXDBgItem : public TXDImageItem {
  KELO_PERSISTENT(TXDBgItem)
};

class TXDLiveImageItem : public TXDImageItem {
  KELO_PERSISTENT(TXDLiveImageItem)
 public:
  TXDLiveImageItem();
  ~TXDLiveImageItem() override;
  TXHitItem& Hit() const { return *m_hit; }
  std::unique_ptr<TXHitItem> m_hit;
};

class TXDShapeItem : public TXDBorderItem {
  KELO_PERSISTENT(TXDShapeItem)
 public:
  TXShapeType m_shapeType = stRectangle;
};

class TXDRichTextItem : public TXDBorderItem {
  KELO_PERSISTENT(TXDRichTextItem)
 public:
  std::string m_text;
};

class TXDTextItem : public TXDShadowItem {
  KELO_PERSISTENT(TXDTextItem)
 public:
  TXDTextItem();
  ~TXDTextItem() override;
  bool m_autoSize = false;
  double m_xtScale = 1.0;
  double m_ytScale = 1.0;
  std::unique_ptr<TXFontObject> m_font;
  TXColor m_textColor = 0;
  TXAlignment m_alignment = taLeftJustify;
  TXTextStyle m_textStyle = tsFlat;
  int32_t m_blendContrast = 0;
  std::string m_text;

  TXFontObject& Font() const { return *m_font; }
  // The text's natural size in pixels, measured on one line with the item's
  // font at the layout's dpi (set by the painter's text measure before layout;
  // 0 x 0 until measured).
  TXSize m_naturalSize;
  void ComputeGeometry(TXDpi dpi) override;
};

class TXDMonthTextItem : public TXDTextItem {
  KELO_PERSISTENT(TXDMonthTextItem)
 public:
  int32_t m_month = 0;
  int32_t m_year = 0;
};

class TXDWeekMonthItem : public TXDBorderItem {
  KELO_PERSISTENT(TXDWeekMonthItem)
 public:
  TXDWeekMonthItem();
  ~TXDWeekMonthItem() override;
  std::unique_ptr<TXCalendarColors> m_calendarColors;
  std::unique_ptr<TXFontObject> m_font;
  int32_t m_dayShadow = 0;
  int32_t m_monthGrid = 0;
  bool m_skipToday = false;
  TXMonthLength m_monthLength = mtLong;
  TXDayLength m_dayLength = dtLetter;

  TXCalendarColors& CalendarColors() const { return *m_calendarColors; }
  TXFontObject& Font() const { return *m_font; }
};

// What the installed calendar knows of one day (run-time only, not stored):
// a holiday, the day's own text and ground colours (none: the calendar's),
// and its text (shown when the day is clicked). Empty in the publisher.
struct TXDDayLiveObject {
  bool holiday = false;
  TXColor textColor = kNoColor;
  TXColor bgColor = kNoColor;
  std::string text;
  void Reset() { *this = {}; }
};

// The days 1 to 31 of a month item.
struct TXDMonthLive {
  TXDDayLiveObject days[31];
  TXDDayLiveObject& Day(int day) { return days[day - 1]; }
  const TXDDayLiveObject& Day(int day) const { return days[day - 1]; }
  void Reset() {
    for (TXDDayLiveObject& d : days) d.Reset();
  }
};

class TXDMonthItem : public TXDWeekMonthItem {
  KELO_PERSISTENT(TXDMonthItem)
 public:
  TXMonthType m_monthType = mtBox;
  int32_t m_month = 0;
  int32_t m_year = 0;
  int32_t m_datePos = 5;
  int32_t m_daySpace = 2;

  // Run-time state of the last layout and paint (not stored): the size in
  // pixels the line types take for their fitted font (0 x 0: the item's own),
  // and the clickable days on the page.
  TXSize m_fittedSize;
  TXHitAreas m_dayHits;
  TXDMonthLive m_live;
  void ComputeGeometry(TXDpi dpi) override;
};

class TXDCustomVScheduleItem : public TXDWeekMonthItem {
  KELO_PERSISTENT(TXDCustomVScheduleItem)
 public:
  TXVScheduleType m_vScheduleType = vstBox;
  int64_t m_vScheduleParts = (1 << vspQNote) | (1 << vspJournals);
  int32_t m_wDay = 0;
  uint8_t m_notesAlpha = 255;
  bool m_paintEmpty = false;
};

class TXDVScheduleItem : public TXDCustomVScheduleItem {
  KELO_PERSISTENT(TXDVScheduleItem)
};

// A new item of the same class with every published property copied.
std::unique_ptr<TXDesignItem> CloneItem(const TXDesignItem& item);

}  // namespace kelo
