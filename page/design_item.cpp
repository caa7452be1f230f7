/*
 * Registers the published properties of the design item class tree; each class extends its base's
 * registration with its own fields and defaults. It also implements change bookkeeping and layout
 * geometry. The setters funnel into PropertyChanged, which flags the item dirty, tells the
 * attached page and raises the change event. ComputeGeometry clears the geometry, scales the page
 * values by the layout dpi and calls the virtual GrowPaintSize. Each override of GrowPaintSize
 * runs its base version first and then adds its own extra: shadow shift, border or blend depth.
 * Image, text and month items override ComputeGeometry to put in a picture, measured or fitted
 * size, and the paint size is grown from that size.
 */
#include "page/design_item.h"

#include <cstdlib>

#include "core/text.h"
#include "page/page_object.h"
#include "page/property_copy.h"

namespace kelo {

// --- the base item

const TXClassInfo& TXDesignItem::StaticClass() {
  using T = TXDesignItem;
  // The registered defaults match the field initializers in the class declaration, including -1
  // for the anchor indices and targets and 255 for both alphas.
  static const TXClassInfo info = TXClassBuilder<T, TXChangeableObject>("TXDesignItem")
      .String("Name", &T::GetName, &T::SetName, "")
      .String("DefaultName", &T::DefaultName, &T::SetDefaultName, "")
      .String("DataName", &T::DataName, &T::SetDataName, "")
      .Bool("Visible", &T::Visible, &T::SetVisible, true)
      .Bool("Locked", &T::Locked, &T::SetLocked, false)
      .Bool("UseBgAlpha", &T::UseBgAlpha, &T::SetUseBgAlpha, false)
      .Bool("FullPage", &T::FullPage, &T::SetFullPage, false)
      .Bool("Scaled", &T::Scaled, &T::SetScaled, true)
      .Bool("ProportionalScale", &T::ProportionalScale, &T::SetProportionalScale, false)
      .Int("Width", &T::Width, &T::SetWidth, 0)
      .Int("Height", &T::Height, &T::SetHeight, 0)
      .Int("Left", &T::Left, &T::SetLeft, 0)
      .Int("Top", &T::Top, &T::SetTop, 0)
      .Int("GroupID", &T::GroupID, &T::SetGroupID, 0)
      .Int("AXIdx", &T::AXIdx, &T::SetAXIdx, -1)
      .Int("AYIdx", &T::AYIdx, &T::SetAYIdx, -1)
      .Int("AlL", &T::AlL, &T::SetAlL, 0)
      .Int("AlT", &T::AlT, &T::SetAlT, 0)
      .Int("AlR", &T::AlR, &T::SetAlR, 0)
      .Int("AlB", &T::AlB, &T::SetAlB, 0)
      .Int("AlLTo", &T::AlLTo, &T::SetAlLTo, -1)
      .Int("AlTTo", &T::AlTTo, &T::SetAlTTo, -1)
      .Int("AlRTo", &T::AlRTo, &T::SetAlRTo, -1)
      .Int("AlBTo", &T::AlBTo, &T::SetAlBTo, -1)
      .Int("MinW", &T::MinW, &T::SetMinW, 0)
      .Int("MinH", &T::MinH, &T::SetMinH, 0)
      .Int("MaxW", &T::MaxW, &T::SetMaxW, 0)
      .Int("MaxH", &T::MaxH, &T::SetMaxH, 0)
      .Int("TransparentColor", &T::TransparentColor, &T::SetTransparentColor, kNoColor)
      .WithConstants(ColorConstants())
      .Int("Alpha", &T::Alpha, &T::SetAlpha, 255)
      .Int("BgAlpha", &T::BgAlpha, &T::SetBgAlpha, 255)
      .Build();
  return info;
}

TXDesignItem::~TXDesignItem() {
  // Only an attached item reports its destruction, and it does so from the destructor body.
  if (m_page) m_page->ItemDestroyed(*this);
}

void TXDesignItem::PropertyChanged(TXChangeKind kind) {
  // The dirty flag is set before the page is notified and before Changed runs, so both already see
  // the item flagged.
  m_dirty = true;
  if (m_page) m_page->ItemPropertyChanged(*this, kind);
  Changed();
}

bool TXDesignItem::HasDefaultName(std::string_view name, bool ignoreCase) const {
  // Lines end at CR or LF. Trace for "A\r\nB": "A" ends at index 1. The lone LF then yields an
  // empty line, which is skipped. "B" runs to the end of the string, and the loop breaks. An empty
  // DefaultName yields one empty line, so the result is false.
  size_t start = 0;
  while (start <= m_defaultName.size()) {
    size_t end = m_defaultName.find_first_of("\r\n", start);
    if (end == std::string::npos) end = m_defaultName.size();
    std::string_view line(m_defaultName.data() + start, end - start);
    if (!line.empty() && (ignoreCase ? SameText(line, name) : line == name)) return true;
    // `start` may equal the size after a trailing separator. For "A\n", the last pass reads the
    // empty line at the end and stops here.
    if (end == m_defaultName.size()) break;
    start = end + 1;
  }
  return false;
}

void TXDesignItem::ComputeGeometry(TXDpi dpi) {
  // Clearing first drops the shadow shifts and the border of the previous layout, so a class whose
  // GrowPaintSize sets none of them leaves them at 0.
  m_geo = {};
  m_geo.width = ScaleUnits(m_width, dpi.x);
  m_geo.height = ScaleUnits(m_height, dpi.y);
  m_geo.x = ScaleUnits(m_left, dpi.x);
  m_geo.y = ScaleUnits(m_top, dpi.y);
  m_geo.alL = ScaleUnits(m_alL, dpi.x);
  m_geo.alR = ScaleUnits(m_alR, dpi.x);
  m_geo.alT = ScaleUnits(m_alT, dpi.y);
  m_geo.alB = ScaleUnits(m_alB, dpi.y);
  // The paint size starts out as the scaled size; GrowPaintSize only ever adds to it.
  m_geo.paintWidth = m_geo.width;
  m_geo.paintHeight = m_geo.height;
  GrowPaintSize(dpi);
}

// The base class has no extras, so its paint size equals its width and height.
void TXDesignItem::GrowPaintSize(TXDpi) {}

bool TXDesignItem::AssignFrom(const TXPersistent& source) {
  // A source of any design item class is accepted, and the properties both classes publish are
  // copied. The item is marked dirty even when no value changed.
  if (!dynamic_cast<const TXDesignItem*>(&source)) return false;
  CopyPublishedProperties(source, *this);
  m_dirty = true;
  return true;
}

void TXDesignItem::Clear() {
  // The item is marked dirty after the reset, whether or not any value changed.
  ResetPublishedProperties(*this);
  m_dirty = true;
}

std::unique_ptr<TXDesignItem> CloneItem(const TXDesignItem& item) {
  // Creating the copy through the source's class info gives an object of the same most-derived
  // class. If that object is not a design item, null is returned and `made` still owns and frees
  // it. The release runs only after the cast succeeds, which leaves `result` as the sole owner.
  std::unique_ptr<TXPersistent> made = item.ClassInfo().Create();
  auto* copy = dynamic_cast<TXDesignItem*>(made.get());
  if (!copy) return nullptr;
  made.release();
  std::unique_ptr<TXDesignItem> result(copy);
  result->Assign(item);
  return result;
}

// --- groups and spacers

const TXClassInfo& TXDGroupItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXDGroupItem, TXDesignItem>("TXDGroupItem")
      .Int("GID", &TXDGroupItem::m_gid, 0)
      .Build();
  return info;
}

const TXClassInfo& TXDSpaceItem::StaticClass() {
  using T = TXDSpaceItem;
  static const TXClassInfo info = TXClassBuilder<T, TXDesignItem>("TXDSpaceItem")
      .Bool("Visible", &T::Visible, &T::SetVisible, false)
      .Build();
  return info;
}

// --- shadow and border

const TXClassInfo& TXDShadowItem::StaticClass() {
  using T = TXDShadowItem;
  static const TXClassInfo info = TXClassBuilder<T, TXDesignItem>("TXDShadowItem")
      .Enum("ShadowStyle", &T::m_shadowStyle, ShadowStyleEnum(), ssFlat)
      .Color("ShadowColor", &T::m_shadowColor, 0)
      .Object("ShadowGradient", &T::m_shadowGradient, &T::HasShadowGradient)
      .Int("ShadowDX", &T::m_shadowDX, 0)
      .Int("ShadowDY", &T::m_shadowDY, 0)
      .Build();
  return info;
}

// Each object property receives its object on construction, so the Has...Gradient checks and
// Image() can dereference without a null test.
TXDShadowItem::TXDShadowItem() : m_shadowGradient(std::make_unique<TXGradientObject>()) {}
TXDShadowItem::~TXDShadowItem() = default;

void TXDShadowItem::GrowPaintSize(TXDpi dpi) {
  TXItemGeometry& g = MutableGeometry();
  // A non-zero shift never scales to 0.
  g.dx = ScaleUnitsMin1(m_shadowDX, dpi.x);
  g.dy = ScaleUnitsMin1(m_shadowDY, dpi.y);
  // Blur moves both shifts 4 pixels further from zero, but only when both are non-zero. Example:
  // dx 3 and dy -2 become 7 and -6, so the paint size grows by 7 and 6.
  if (m_shadowStyle == ssBlur && g.dx != 0 && g.dy != 0) {
    // The sum is computed in 64 bits, and Saturate32 clamps it back into int32, so extreme shifts
    // cannot overflow.
    g.dx = Saturate32(int64_t{g.dx} + (g.dx > 0 ? 4 : -4));
    g.dy = Saturate32(int64_t{g.dy} + (g.dy > 0 ? 4 : -4));
  }
  // The absolute shift is added, so a shadow to the left or upward enlarges the paint size just as
  // one to the right or downward does.
  g.paintWidth = Saturate32(int64_t{g.paintWidth} + std::abs(int64_t{g.dx}));
  g.paintHeight = Saturate32(int64_t{g.paintHeight} + std::abs(int64_t{g.dy}));
}

const TXClassInfo& TXDBorderItem::StaticClass() {
  using T = TXDBorderItem;
  static const TXClassInfo info = TXClassBuilder<T, TXDShadowItem>("TXDBorderItem")
      .Enum("BorderStyle", &T::m_borderStyle, BorderStyleEnum(), bsFlat)
      .Color("BgColor", &T::m_bgColor, 0)
      .Object("BgGradient", &T::m_bgGradient, &T::HasBgGradient)
      .Enum("ImagePosition", &T::m_imagePosition, ImagePositionEnum(), ipColorOnly)
      .Object("Image", &T::m_image)
      .Color("BorderColor", &T::m_borderColor, 0)
      .Object("BorderGradient", &T::m_borderGradient, &T::HasBorderGradient)
      .Int("BorderWidth", &T::m_borderWidth, 0)
      .Build();
  return info;
}

TXDBorderItem::TXDBorderItem()
    : m_bgGradient(std::make_unique<TXGradientObject>()),
      m_image(std::make_unique<TXImageObject>()),
      m_borderGradient(std::make_unique<TXGradientObject>()) {}
TXDBorderItem::~TXDBorderItem() = default;

void TXDBorderItem::GrowPaintSize(TXDpi dpi) {
  // The shadow extras are added first, so the border adds to a size that already includes the
  // shift.
  TXDShadowItem::GrowPaintSize(dpi);
  TXItemGeometry& g = MutableGeometry();
  // A positive width scales to at least 1 pixel. A zero or negative width gives no border.
  g.border = m_borderWidth > 0 ? ScaleUnitsMin1(m_borderWidth, dpi.x) : 0;
  // The border is added on both sides: a paint width of 100 with a 3-pixel border becomes 106.
  g.paintWidth = Saturate32(g.paintWidth + 2 * int64_t{g.border});
  g.paintHeight = Saturate32(g.paintHeight + 2 * int64_t{g.border});
}

// --- pictures

const TXClassInfo& TXDImageItem::StaticClass() {
  using T = TXDImageItem;
  static const TXClassInfo info = TXClassBuilder<T, TXDBorderItem>("TXDImageItem")
      .Enum("ImagePosition", static_cast<TXImagePosition T::*>(&T::m_imagePosition), ImagePositionEnum(), ipStretch)
      .Bool("AutoSize", &T::m_autoSize, false)
      .Enum("ImageStyle", &T::m_imageStyle, ImageStyleEnum(), isFlat)
      .Int("BlendContrast", &T::m_blendContrast, 0)
      .String("Copyright", &T::m_copyright, "")
      .Build();
  return info;
}

int32_t TXDImageItem::BlendDepth(int32_t dpi) { return dpi == 0 ? 1 : ScaleUnitsMin1(7, dpi); }

void TXDImageItem::ComputeGeometry(TXDpi dpi) {
  TXDesignItem::ComputeGeometry(dpi);
  // Without AutoSize or a loaded picture, the base geometry stays as computed.
  if (!m_autoSize || !Image().HasPicture()) return;
  TXItemGeometry& g = MutableGeometry();
  const int32_t w = Image().Width(), h = Image().Height();
  // The picture size is scaled by dpi over 140 and rounded. Example: a 280-pixel-wide picture at
  // dpi.x 70 gives a width of 140. At dpi 0 the picture's pixels are used as they are.
  g.width = dpi.x == 0 ? w : RoundEven(static_cast<double>(w) * dpi.x / 140.0);
  g.height = dpi.y == 0 ? h : RoundEven(static_cast<double>(h) * dpi.y / 140.0);
  // The base call already grew the paint size from the old width, so the paint size is reset here
  // before GrowPaintSize runs again. Without the reset, the shadow, border and blend extras would
  // be counted twice.
  g.paintWidth = g.width;
  g.paintHeight = g.height;
  GrowPaintSize(dpi);
}

void TXDImageItem::GrowPaintSize(TXDpi dpi) {
  TXDBorderItem::GrowPaintSize(dpi);
  if (m_imageStyle == isBlendLowered || m_imageStyle == isBlendRaised) {
    TXItemGeometry& g = MutableGeometry();
    // The blend styles add one depth per axis, not one per side, using dpi.x for the width and
    // dpi.y for the height.
    g.paintWidth = Saturate32(int64_t{g.paintWidth} + BlendDepth(dpi.x));
    g.paintHeight = Saturate32(int64_t{g.paintHeight} + BlendDepth(dpi.y));
  }
}

const TXClassInfo& TXDBgItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXDBgItem, TXDImageItem>("TXDBgItem").Build();
  return info;
}

const TXClassInfo& TXDLiveImageItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXDLiveImageItem, TXDImageItem>("TXDLiveImageItem")
      .Object("Hit", &TXDLiveImageItem::m_hit)
      .Build();
  return info;
}

TXDLiveImageItem::TXDLiveImageItem() : m_hit(std::make_unique<TXHitItem>()) {}
TXDLiveImageItem::~TXDLiveImageItem() = default;

// --- shapes and texts

const TXClassInfo& TXDShapeItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXDShapeItem, TXDBorderItem>("TXDShapeItem")
      .Enum("ShapeType", &TXDShapeItem::m_shapeType, ShapeTypeEnum(), stRectangle)
      .Build();
  return info;
}

const TXClassInfo& TXDRichTextItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXDRichTextItem, TXDBorderItem>("TXDRichTextItem")
      .String("Text", &TXDRichTextItem::m_text, "")
      .Build();
  return info;
}

const TXClassInfo& TXDTextItem::StaticClass() {
  using T = TXDTextItem;
  static const TXClassInfo info = TXClassBuilder<T, TXDShadowItem>("TXDTextItem")
      .Bool("AutoSize", &T::m_autoSize, false)
      .Float("XTScale", &T::m_xtScale, 1.0)
      .Float("YTScale", &T::m_ytScale, 1.0)
      .Object("Font", &T::m_font)
      .Color("TextColor", &T::m_textColor, 0)
      .Enum("Alignment", &T::m_alignment, AlignmentEnum(), taLeftJustify)
      .Enum("TextStyle", &T::m_textStyle, TextStyleEnum(), tsFlat)
      .Int("BlendContrast", &T::m_blendContrast, 0)
      .String("Text", &T::m_text, "")
      .Build();
  return info;
}

TXDTextItem::TXDTextItem() : m_font(std::make_unique<TXFontObject>()) {}
TXDTextItem::~TXDTextItem() = default;

void TXDTextItem::ComputeGeometry(TXDpi dpi) {
  // Auto-size acts only once the text has been measured; before that, the stored Width and Height
  // stay as they are.
  if (m_autoSize && m_naturalSize.width > 0 && m_naturalSize.height > 0) {
    // The stored size follows the text: pixels at dpi 0, else page units.
    const int32_t w = dpi.x == 0 ? m_naturalSize.width : RoundEven(m_naturalSize.width * 7620.0 / dpi.x);
    const int32_t h = dpi.y == 0 ? m_naturalSize.height : RoundEven(m_naturalSize.height * 7620.0 / dpi.y);
    // Going through the setters means a changed size marks the item dirty and reports a geometry
    // change to the page. An unchanged size does nothing.
    SetWidth(w);
    SetHeight(h);
  }
  TXDesignItem::ComputeGeometry(dpi);
  // Each scale is the painted text area divided by the measured size. A text item's paint size is
  // its width plus the absolute shadow shift, so the shift is taken out first. Example: width 200,
  // dx 10 and natural width 100 give a paintWidth of 210 and an XTScale of 2.0. Items not yet
  // measured keep their previous scales.
  if (m_naturalSize.width > 0 && m_naturalSize.height > 0) {
    const TXItemGeometry& g = Geometry();
    m_xtScale = static_cast<double>(g.paintWidth - std::abs(int64_t{g.dx})) / m_naturalSize.width;
    m_ytScale = static_cast<double>(g.paintHeight - std::abs(int64_t{g.dy})) / m_naturalSize.height;
  }
}

const TXClassInfo& TXDMonthTextItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXDMonthTextItem, TXDTextItem>("TXDMonthTextItem")
      .Int("Month", &TXDMonthTextItem::m_month, 0)
      .Int("Year", &TXDMonthTextItem::m_year, 0)
      .Build();
  return info;
}

// --- calendar items (their drawing is the calendar renderer's)

const TXClassInfo& TXDWeekMonthItem::StaticClass() {
  using T = TXDWeekMonthItem;
  static const TXClassInfo info = TXClassBuilder<T, TXDBorderItem>("TXDWeekMonthItem")
      .Object("CalendarColors", &T::m_calendarColors)
      .Object("Font", &T::m_font)
      .Int("DayShadow", &T::m_dayShadow, 0)
      .Int("MonthGrid", &T::m_monthGrid, 0)
      .Bool("SkipToday", &T::m_skipToday, false)
      .Enum("MonthLength", &T::m_monthLength, MonthLengthEnum(), mtLong)
      .Enum("DayLength", &T::m_dayLength, DayLengthEnum(), dtLetter)
      .Build();
  return info;
}

// The calendar colours and the font are allocated on construction, so their accessors never
// dereference null.
TXDWeekMonthItem::TXDWeekMonthItem()
    : m_calendarColors(std::make_unique<TXCalendarColors>()), m_font(std::make_unique<TXFontObject>()) {}
TXDWeekMonthItem::~TXDWeekMonthItem() = default;

const TXClassInfo& TXDMonthItem::StaticClass() {
  using T = TXDMonthItem;
  static const TXClassInfo info = TXClassBuilder<T, TXDWeekMonthItem>("TXDMonthItem")
      .Enum("MonthType", &T::m_monthType, MonthTypeEnum(), mtBox)
      .Int("Month", &T::m_month, 0)
      .Int("Year", &T::m_year, 0)
      .Int("DatePos", &T::m_datePos, 5)
      .Int("DaySpace", &T::m_daySpace, 2)
      .Build();
  return info;
}

void TXDMonthItem::ComputeGeometry(TXDpi dpi) {
  TXDesignItem::ComputeGeometry(dpi);
  // A fitted size at or below zero on either axis leaves the item's own geometry in place.
  if (m_fittedSize.width <= 0 || m_fittedSize.height <= 0) return;
  TXItemGeometry& g = MutableGeometry();
  // The fitted size is already in pixels, so it is used without dpi scaling. The paint size is
  // reset and grown again, for the same reason as in TXDImageItem.
  g.width = m_fittedSize.width;
  g.height = m_fittedSize.height;
  g.paintWidth = g.width;
  g.paintHeight = g.height;
  GrowPaintSize(dpi);
}

const TXClassInfo& TXDCustomVScheduleItem::StaticClass() {
  using T = TXDCustomVScheduleItem;
  static const TXClassInfo info = TXClassBuilder<T, TXDWeekMonthItem>("TXDCustomVScheduleItem")
      .Enum("VScheduleType", &T::m_vScheduleType, VScheduleTypeEnum(), vstBox)
      .Set("VScheduleParts", &T::m_vScheduleParts, VSchedulePartEnum(), (1 << vspQNote) | (1 << vspJournals))
      .Int("WDay", &T::m_wDay, 0)
      .Int("NotesAlpha", &T::m_notesAlpha, 255)
      .Bool("PaintEmpty", &T::m_paintEmpty, false)
      .Build();
  return info;
}

const TXClassInfo& TXDVScheduleItem::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXDVScheduleItem, TXDCustomVScheduleItem>("TXDVScheduleItem").Build();
  return info;
}

}  // namespace kelo
