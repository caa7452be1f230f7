/*
 * Paints a laid-out page into a 32-bit bitmap, one visible item after another in list order.
 * TXPagePainter is the entry point: it lays the page out, sizes and fills the target, then hands
 * each item to a TXItemPainter. TXItemPainter picks a path by the item's dynamic type, draws into
 * the item's own content and background bitmaps, and composes them onto the target. Blended images
 * and texts take another path: they press a relief into a copy of the page area under them.
 * TXPagePainter also measures text and fits month fonts on a 1×1 scratch bitmap, so the page can
 * use it for layout.
 */
#include "page/page_painter.h"

#include <algorithm>
#include <cstdlib>

#include "imaging/image_converters.h"
#include "imaging/placement.h"
#include "page/effects.h"
#include "page/month_painter.h"

namespace kelo {

// The pixel height uses the magnitude of the font height and is at least 1. Example: with dpi 0, a
// height of -10 gives 10. Antialiasing is on for every quality except non-antialiased and draft.
TXFontRequest FontRequestOf(const TXFontObject& font, int32_t dpi) {
  TXFontRequest request;
  request.family = font.m_name;
  const int32_t h = std::abs(font.m_height);
  request.pixelHeight = std::max(1, dpi == 0 ? h : ScaleUnits(h, dpi));
  request.bold = (font.m_style & (1 << fsBold)) != 0;
  request.italic = (font.m_style & (1 << fsItalic)) != 0;
  request.underline = (font.m_style & (1 << fsUnderline)) != 0;
  request.strikeOut = (font.m_style & (1 << fsStrikeOut)) != 0;
  request.antialias = font.m_quality != fqNonAntialiased && font.m_quality != fqDraft;
  return request;
}

namespace {

// The shadow only counts when one of its shifts is positive; with both shifts at zero or below,
// the shadow paths draw nothing.
bool Positive(const TXItemGeometry& g) { return g.dx > 0 || g.dy > 0; }

// The body of an item inside its paint rectangle (less the shadow shifts).
TXRect BodyRect(const TXItemGeometry& g) {
  // The body moves away from a negative shift. Example: paintWidth 110 and dx 10 give 0..100; dx
  // -10 gives 10..110.
  const int x0 = g.dx < 0 ? -g.dx : 0, y0 = g.dy < 0 ? -g.dy : 0;
  return {x0, y0, x0 + g.paintWidth - std::abs(g.dx), y0 + g.paintHeight - std::abs(g.dy)};
}

// A negative amount grows the rectangle.
TXRect Inset(const TXRect& r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// ipCustom is drawn like ipCenter. ipDefault, ipColorOnly and any value not listed set `draws` to
// false, and the Stretch result is then not used.
TXPlacement PlacementOf(TXImagePosition position, bool& draws) {
  draws = true;
  switch (position) {
    case ipCustom:
    case ipCenter: return TXPlacement::Cover;
    case ipBestFit: return TXPlacement::BestFit;
    case ipStretch: return TXPlacement::Stretch;
    case ipFitWidth: return TXPlacement::FitWidth;
    case ipFitHeight: return TXPlacement::FitHeight;
    case ipTile: return TXPlacement::Tile;
    case ipDefault:
    case ipColorOnly: break;
  }
  draws = false;
  return TXPlacement::Stretch;
}

// Draws nothing when the position has no mode, the image has no picture or the rectangle is empty.
// The empty brush leaves whatever the picture does not cover untouched.
void PlacePicture(TXBitmap& target, const TXRect& r, const TXImageObject& image, TXImagePosition position,
                  const TXFilterKernel* kernel) {
  bool draws = false;
  const TXPlacement mode = PlacementOf(position, draws);
  if (!draws || !image.HasPicture() || r.Empty()) return;
  TXPlaceOptions options;
  options.kernel = kernel;
  options.brush = TXBrush::None();
  DrawImageObject(target, r, image, mode, options);
}

// Moves every pixel of r towards a colour by an opacity.
void Fade(TXBitmap& bitmap, const TXRect& r, TXColor color, int opacity) {
  // Opacity 0 or less changes nothing, and 255 gives the colour itself. The area is clipped to the
  // bitmap first, and the alpha byte is left as it is.
  if (opacity <= 0) return;
  const TXRect area = r.Intersect(bitmap.Bounds());
  // The channels are listed blue, green, red, in the byte order of a pixel.
  const int c[3] = {ColorBlue(color), ColorGreen(color), ColorRed(color)};
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      uint8_t* p = bitmap.Pixel(x, y);
      for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>((p[i] * (255 - opacity) + c[i] * opacity + 127) / 255);
    }
}

// The blended border: four mitred bands running between the border colour and
// black or white, laid at opacity 127 over the body.
void BlendBorder(TXBitmap& bitmap, const TXRect& body, int b, TXColor color, bool raised) {
  // Pixels outside the bitmap are skipped one by one, so a body that reaches past the edges is
  // allowed.
  if (b <= 0 || body.Empty()) return;
  const int base[3] = {ColorBlue(color), ColorGreen(color), ColorRed(color)};
  for (int y = body.top; y < body.bottom; ++y) {
    for (int x = body.left; x < body.right; ++x) {
      if (x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height()) continue;
      // d is the pixel's distance to the nearest edge of the body; pixels at distance b or more
      // are inside the border and are left alone.
      const int dl = x - body.left, dt = y - body.top, dr = body.right - 1 - x, db = body.bottom - 1 - y;
      const int d = std::min({dl, dt, dr, db});
      if (d >= b) continue;
      // Top and left bands run from the outer edge; which band owns a corner pixel
      // follows the diagonal.
      const bool topLeft = (d == dt || d == dl) && !(d == db && dt > db) && !(d == dr && dl > dr);
      // A raised border has light top-left bands and dark bottom-right bands; a lowered border has
      // them the other way round.
      const bool dark = topLeft != raised;
      // Example with b 4: d 0 gives t 0.125 and d 3 gives 0.875, so each band moves from black or
      // white towards the border colour.
      const double t = (d + 0.5) / b;  // 0 at the outer edge, 1 at the inner
      uint8_t* p = bitmap.Pixel(x, y);
      for (int i = 0; i < 3; ++i) {
        const double from = dark ? 0.0 : 255.0;
        const int v = static_cast<int>(from + (base[i] - from) * t + 0.5);
        // The band is mixed about half and half into the existing pixel, with rounding.
        p[i] = static_cast<uint8_t>((p[i] * 128 + v * 127 + 127) / 255);
      }
      // The result is always 255, so every band pixel ends up opaque.
      p[3] = std::max<uint8_t>(p[3], 255);
    }
  }
}

// Paints one item at a time onto the target at a fixed dpi. It uses the geometry of the page's
// last layout and a filter kernel chosen from the page's Quality.
class TXItemPainter {
 public:
  TXItemPainter(IXCanvasFactory& canvases, TXPageObject& page, TXBitmap& target, int32_t dpi)
      : m_canvases(canvases), m_page(page), m_target(target), m_dpi(dpi),
        m_kernel(PageQualityKernel(page.Quality())) {}

  void Paint(TXDesignItem& item);

 private:
  void PaintBgItem(TXDBgItem& item);
  void PaintShadow(IXCanvas& canvas, const TXDShadowItem& item, const TXItemGeometry& g);
  void PaintBackground(TXBitmap& bitmap, const TXDBorderItem& item, const TXItemGeometry& g, bool fill);
  void PaintBorder(TXBitmap& bitmap, const TXDBorderItem& item, const TXItemGeometry& g);
  void PaintImage(TXBitmap& bitmap, const TXDImageItem& item, const TXItemGeometry& g);
  void PaintCopyright(TXBitmap& bitmap, const TXDImageItem& item, const TXRect& area);
  void PaintText(TXBitmap& bitmap, const TXDTextItem& item, const TXItemGeometry& g);
  void PaintShape(TXBitmap& bitmap, const TXDShapeItem& item, const TXItemGeometry& g);
  void PaintBlendedImage(const TXDImageItem& item, const TXItemGeometry& g);
  void PaintBlendedText(const TXDTextItem& item, const TXItemGeometry& g);
  void PaintMonthDays(TXBitmap& bitmap, TXDMonthItem& item, const TXItemGeometry& g);

  IXCanvasFactory& m_canvases;
  TXPageObject& m_page;
  TXBitmap& m_target;
  int32_t m_dpi;
  const TXFilterKernel* m_kernel;
};

void TXItemPainter::Paint(TXDesignItem& item) {
  // The background item takes its own path: it has no bitmaps of its own and paints straight onto
  // the target.
  if (auto* bg = dynamic_cast<TXDBgItem*>(&item)) return PaintBgItem(*bg);
  const TXItemGeometry& g = item.Geometry();
  if (g.paintWidth <= 0 || g.paintHeight <= 0) return;
  // An item that reaches nowhere near the page is not drawn (its bitmap would be
  // wasted memory); one larger than four pages is a damaged or hostile layout.
  if (int64_t{g.x} + g.paintWidth <= 0 || int64_t{g.y} + g.paintHeight <= 0 || g.x >= m_target.Width() ||
      g.y >= m_target.Height())
    return;
  // Example: for a 1000×1000 target the limit is max(4,000,000, 4,194,304) = 4,194,304 pixels, so
  // small targets still allow items of 2^22 pixels.
  const int64_t area = int64_t{g.paintWidth} * g.paintHeight;
  if (area > std::max<int64_t>(4 * int64_t{m_target.Width()} * m_target.Height(), int64_t{1} << 22)) return;
  if (dynamic_cast<TXDSpaceItem*>(&item) || dynamic_cast<TXDGroupItem*>(&item)) return;

  // Blended images and texts return here. They do not use the item's bitmaps, and they compose at
  // full opacity.
  auto* image = dynamic_cast<TXDImageItem*>(&item);
  if (image && image->m_imageStyle != isFlat) return PaintBlendedImage(*image, g);
  auto* text = dynamic_cast<TXDTextItem*>(&item);
  if (text && text->m_textStyle != tsFlat) return PaintBlendedText(*text, g);

  TXBitmap& content = item.ContentBitmap();
  // The content bitmap starts as a fresh 32-bit bitmap on every paint. If SetSize fails, the item
  // is not composed at all.
  content = TXBitmap(pf32bit);
  if (!content.SetSize(g.paintWidth, g.paintHeight)) return;
  // Without UseBgAlpha, background and content are the same bitmap, so the ground, picture and
  // border all end up in one image.
  TXBitmap& background = item.UseBgAlpha() ? item.BackgroundBitmap() : content;
  if (&background != &content) {
    background = TXBitmap(pf32bit);
    if (!background.SetSize(g.paintWidth, g.paintHeight)) return;
  }

  auto* border = dynamic_cast<TXDBorderItem*>(&item);
  auto* shape = dynamic_cast<TXDShapeItem*>(&item);
  auto* month = dynamic_cast<TXDMonthItem*>(&item);
  if (month) {
    // The calendar's ground is its colour set's; the clear types show the page.
    const bool clear = month->m_monthType == mtClearBox || month->m_monthType == mtClearHorzLine ||
                       month->m_monthType == mtClearVertLine;
    const TXColor ground = month->CalendarColors().Color(TXCalendarColors::ciBg);
    // These assignments change the item's own colours before painting, so its ground and blended
    // border take their colour from the calendar's colour set.
    month->m_bgColor = clear ? kNoColor : ground;
    if (month->m_borderStyle == bsBlendLowered || month->m_borderStyle == bsBlendRaised) month->m_borderColor = ground;
  }
  // The shape test comes first, so an item that is also a border item is still drawn as a shape.
  if (shape) {
    PaintShape(content, *shape, g);
  } else if (border) {
    // The order matters: the ground goes down first, then the picture, then the border bands over
    // both. Month days are drawn last so they sit above all of them.
    PaintBackground(background, *border, g, true);
    if (image) PaintImage(content, *image, g);
    PaintBorder(background, *border, g);
    if (month) PaintMonthDays(content, *month, g);
  } else if (text) {
    PaintText(content, *text, g);
  }

  const TXColor key = item.TransparentColor();
  if (&background != &content) {
    KeyOut(background, key);
    // When the layers are separate, the background is composed first at BgAlpha, and the content
    // then goes over it at the item's own alpha.
    ComposeOver(m_target, g.x, g.y, background, item.BgAlpha());
  }
  KeyOut(content, key);
  // A border item with a transparent background is composed at 255: its ground is a hole, not a
  // faded layer.
  const bool seeThrough = border && !shape && border->BackgroundTransparent();
  ComposeOver(m_target, g.x, g.y, content, seeThrough ? 255 : item.Alpha());
  // Without caching, both bitmaps are freed after composing. With caching, they are kept and the
  // item is marked clean.
  if (!m_page.CacheBitmaps()) {
    item.ContentBitmap().Clear();
    item.BackgroundBitmap().Clear();
  } else {
    item.ClearDirty();
  }
}

void TXItemPainter::PaintBgItem(TXDBgItem& item) {
  // A full-page background covers the whole target; otherwise it covers the layout's content
  // rectangle, clipped to the target.
  const TXRect area = item.FullPage() ? m_target.Bounds() : m_page.ContentRect().Intersect(m_target.Bounds());
  if (area.Empty()) return;
  if (item.m_bgColor != kNoColor) m_target.FillRect(area, item.m_bgColor);
  PlacePicture(m_target, area, item.Image(), item.m_imagePosition, m_kernel);
  // Example: Alpha 255 gives a fade of 0, which leaves the area unchanged, and Alpha 55 gives 200.
  // When the colour is kNoColor, both fade steps below go towards white.
  const int fade = 255 - item.Alpha();
  if (item.m_imagePosition == ipColorOnly) {
    Fade(m_target, area, clWhite, fade);
  } else {
    Fade(m_target, area, item.m_bgColor == kNoColor ? clWhite : item.m_bgColor, fade);
    if (item.m_bgColor != clWhite) Fade(m_target, area, clWhite, fade);
  }
  item.ClearDirty();
}

void TXItemPainter::PaintShadow(IXCanvas& canvas, const TXDShadowItem& item, const TXItemGeometry& g) {
  if (!Positive(g)) return;
  const TXRect body = BodyRect(g);
  // Example with paint size 110×110 and shifts 10,10: the body is {0,0,100,100}, right is
  // {100,10,110,110} and bottom is {10,100,100,110}. Together they form an L offset by the shifts.
  const TXRect right{body.right, std::max(0, g.dy), g.paintWidth, g.paintHeight};
  const TXRect bottom{std::max(0, g.dx), body.bottom, body.right, g.paintHeight};
  for (const TXRect& r : {right, bottom}) {
    if (r.Empty()) continue;
    // A non-empty gradient takes precedence over the plain shadow colour.
    if (item.m_shadowGradient->IsEmpty()) canvas.FillRect(r, item.m_shadowColor);
    else canvas.FillGradient(r, *item.m_shadowGradient, true);
  }
}

void TXItemPainter::PaintBackground(TXBitmap& bitmap, const TXDBorderItem& item, const TXItemGeometry& g, bool fill) {
  auto canvas = m_canvases.Open(bitmap);
  PaintShadow(*canvas, item, g);
  const TXRect body = BodyRect(g);
  const TXRect inner = Inset(body, g.border);
  // An item with a key colour has no brush of its own: its ground is a hole. The
  // brush covers the body; the border bands are laid over it.
  if (fill && item.TransparentColor() == kNoColor) {
    if (!item.m_bgGradient->IsEmpty()) canvas->FillGradient(body, *item.m_bgGradient, true);
    else if (item.m_bgColor != kNoColor) canvas->FillRect(body, item.m_bgColor);
  }
  // The canvas is released before the picture is drawn straight into the same bitmap.
  canvas.reset();
  // Image items get their picture later, in PaintImage, drawn into the content bitmap; here every
  // other border item gets it inside the border.
  if (!dynamic_cast<const TXDImageItem*>(&item)) PlacePicture(bitmap, inner, item.Image(), item.m_imagePosition, m_kernel);
}

void TXItemPainter::PaintBorder(TXBitmap& bitmap, const TXDBorderItem& item, const TXItemGeometry& g) {
  const int b = g.border;
  if (b <= 0) return;
  const TXRect body = BodyRect(g);
  switch (item.m_borderStyle) {
    case bsFlat:
    case bsGradientFlat: {
      auto canvas = m_canvases.Open(bitmap);
      // Example with b 3 and body 0..100: top {0,0,100,3}, bottom {0,97,100,100}, left {0,3,3,97},
      // right {97,3,100,97}. The side bands fit between the top and bottom bands.
      for (const TXRect& band : {TXRect{body.left, body.top, body.right, body.top + b},
                                 TXRect{body.left, body.bottom - b, body.right, body.bottom},
                                 TXRect{body.left, body.top + b, body.left + b, body.bottom - b},
                                 TXRect{body.right - b, body.top + b, body.right, body.bottom - b}})
        canvas->FillRect(band, item.m_borderColor);
      break;
    }
    // The plain, gradient and blend forms of lowered and raised all share the same blended bands.
    // Styles not listed here draw nothing.
    case bsLowered:
    case bsGradientLowered:
    case bsBlendLowered: BlendBorder(bitmap, body, b, item.m_borderColor, false); break;
    case bsRaised:
    case bsGradientRaised:
    case bsBlendRaised: BlendBorder(bitmap, body, b, item.m_borderColor, true); break;
  }
}

void TXItemPainter::PaintImage(TXBitmap& bitmap, const TXDImageItem& item, const TXItemGeometry& g) {
  const TXRect inner = Inset(BodyRect(g), g.border);
  PlacePicture(bitmap, inner, item.Image(), item.m_imagePosition, m_kernel);
  PaintCopyright(bitmap, item, inner);
}

void TXItemPainter::PaintCopyright(TXBitmap& bitmap, const TXDImageItem& item, const TXRect& area) {
  if (item.m_copyright.empty() || area.Empty()) return;
  TXFontRequest font;
  font.family = "Arial";
  // Example: at dpi 0 the font is 12 pixels high, which makes the band 24 pixels and puts the text
  // in its lower 18 pixels.
  font.pixelHeight = m_dpi == 0 ? 12 : ScaleUnitsMin1(25, m_dpi);
  font.antialias = true;
  const int band = 2 * font.pixelHeight;
  // The band never starts above the area, so in a short area the band is the whole area.
  const TXRect bandRect{area.left, std::max(area.top, area.bottom - band), area.right, area.bottom};
  auto canvas = m_canvases.Open(bitmap);
  canvas->FillRect(bandRect, clBlack);
  // One centred line in the lower three quarters of the band.
  const TXRect lower{bandRect.left, bandRect.top + band / 4, bandRect.right, bandRect.bottom};
  const TXSize size = canvas->MeasureText(font, item.m_copyright);
  const int x = lower.left + (lower.Width() - size.width) / 2;
  const int y = lower.top + (lower.Height() - size.height) / 2;
  // The clip keeps text wider or taller than the band from spilling over the picture.
  canvas->SetClip(bandRect);
  canvas->DrawText(TXRect::FromSize(x, y, size.width, size.height), font, item.m_copyright, clWhite, taCenter);
}

void TXItemPainter::PaintText(TXBitmap& bitmap, const TXDTextItem& item, const TXItemGeometry& g) {
  if (item.m_text.empty()) return;
  const TXFontRequest font = FontRequestOf(item.Font(), m_dpi);
  auto canvas = m_canvases.Open(bitmap);
  const TXRect body = BodyRect(g);
  // The shadow copy of the text is drawn first, at the positive shifts and with the body's size.
  // Example: with dx -5 the body starts at 5 and the shadow at 0, so the shadow falls 5 pixels to
  // the left.
  if (Positive(g))
    canvas->DrawText(TXRect::FromSize(std::max(0, g.dx), std::max(0, g.dy), body.Width(), body.Height()), font,
                     item.m_text, item.m_shadowColor, item.m_alignment);
  canvas->DrawText(body, font, item.m_text, item.m_textColor, item.m_alignment);
}

void TXItemPainter::PaintShape(TXBitmap& bitmap, const TXDShapeItem& item, const TXItemGeometry& g) {
  const int pw = g.border;
  // The pen is centred on the outline, so the shape is inset by half the pen width. Example:
  // paintWidth 100, pen 4 and dx 0 give p 2 and w 97.
  const int p = pw / 2;
  const int w = g.paintWidth - pw - std::max(0, g.dx) + (pw ? 1 : 0);
  const int h = g.paintHeight - pw - std::max(0, g.dy) + (pw ? 1 : 0);
  // A rounded rectangle uses a quarter of its shorter side for the corners.
  const int corner = item.m_shapeType == stRoundRect ? std::min(w, h) / 4 : 0;
  const bool clear = item.m_bgColor == kNoColor;
  auto canvas = m_canvases.Open(bitmap);
  if (Positive(g)) {
    const int dx = std::max(0, g.dx), dy = std::max(0, g.dy);
    // The shadow copy is shifted by the positive shifts and uses the shadow colour for both the
    // pen and the fill. A shape with no background colour gets no fill in either copy.
    canvas->DrawShape(item.m_shapeType, {p + dx, p + dy, p + w + dx, p + h + dy}, corner, {item.m_shadowColor, pw},
                      clear ? nullptr : &item.m_shadowColor);
  }
  canvas->DrawShape(item.m_shapeType, {p, p, p + w, p + h}, corner, {item.m_borderColor, pw},
                    clear ? nullptr : &item.m_bgColor);
}

void TXItemPainter::PaintBlendedImage(const TXDImageItem& item, const TXItemGeometry& g) {
  // The relief is pressed into the page under the item.
  TXBitmap content;
  // The content starts as a copy of the page under the item. Whatever happens below, it is
  // composed back at 255, so it replaces that area.
  CopyArea(m_target, g.PaintRect(), content);
  const int depth = TXDImageItem::BlendDepth(m_dpi);
  TXBitmap mask(pf32bit);
  // The mask is smaller than the item by the relief depth. If the picture is missing or the size
  // is refused, no relief is made, but the border and the compose still happen.
  if (item.Image().HasPicture() && mask.SetSize(g.paintWidth - depth, g.paintHeight - depth)) {
    mask.Fill(clBlack);
    const TXRect r = mask.Bounds();
    // Unscaled when the picture already has the width, else stretched with the page's kernel.
    const bool unscaled = r.Width() == item.Image().Width();
    TXPlaceOptions options;
    options.kernel = unscaled ? nullptr : m_kernel;
    options.brush = TXBrush::None();
    // An unscaled picture is drawn at its own size from the mask's corner instead of being
    // stretched to the mask.
    DrawImageObject(mask, unscaled ? TXRect::FromSize(0, 0, item.Image().Width(), item.Image().Height()) : r,
                    item.Image(), TXPlacement::Stretch, options);
    MakeReliefMask(mask, item.m_blendContrast);
    ApplyRelief(content, mask, depth, item.m_imageStyle == isBlendRaised);
  }
  // Only the blend border styles are drawn on a blended image.
  if (item.m_borderStyle == bsBlendLowered || item.m_borderStyle == bsBlendRaised) PaintBorder(content, item, g);
  ComposeOver(m_target, g.x, g.y, content, 255);
}

void TXItemPainter::PaintBlendedText(const TXDTextItem& item, const TXItemGeometry& g) {
  if (item.m_text.empty()) return;
  TXBitmap mask(pf32bit);
  // The mask is one pixel smaller than the item, to match the relief depth of 1 used below.
  if (!mask.SetSize(g.paintWidth - 1, g.paintHeight - 1)) return;
  mask.Fill(clBlack);
  {
    auto canvas = m_canvases.Open(mask);
    canvas->DrawText(mask.Bounds(), FontRequestOf(item.Font(), m_dpi), item.m_text, RGBColor(255, 0, 0),
                     item.m_alignment);
  }
  GaussianBlur(mask, 1.2);
  MakeReliefMask(mask, item.m_blendContrast);
  TXBitmap content;
  CopyArea(m_target, g.PaintRect(), content);
  ApplyRelief(content, mask, 1, item.m_textStyle == tsBlendRaised);
  ComposeOver(m_target, g.x, g.y, content, 255);
}

void TXItemPainter::PaintMonthDays(TXBitmap& bitmap, TXDMonthItem& item, const TXItemGeometry& g) {
  auto* date = dynamic_cast<const TXDDefaultDate*>(m_page.Defaults().Find("Date"));
  auto* format = dynamic_cast<const TXDDefaultFormat*>(m_page.Defaults().Find("Format"));
  // The hits are cleared first, so a month without a Date or Format default keeps no stale day
  // areas.
  item.m_dayHits.clear();
  if (!date || !format) return;
  const TXRect body = BodyRect(g);
  TXMonthPaintJob job;
  job.dpi = m_dpi;
  job.originX = body.left;
  job.originY = body.top;
  job.border = g.border;
  job.width = g.width;
  job.height = g.height;
  job.paintWidth = g.paintWidth;
  job.paintHeight = g.paintHeight;
  job.shadowX = std::abs(g.dx);
  job.shadowY = std::abs(g.dy);
  job.pageX = g.x;
  job.pageY = g.y;
  // Today and the shown month both come from the one Date default.
  job.todayDay = date->m_day;
  job.todayMonth = date->m_month;
  job.todayYear = date->m_year;
  job.dateMonth = date->m_month;
  job.dateYear = date->m_year;
  auto canvas = m_canvases.Open(bitmap);
  // The days are clipped to the area inside the border.
  canvas->SetClip(Inset(body, g.border));
  PaintMonth(*canvas, item, TXMonthNames(*format), job);
}

}  // namespace

TXPagePainter::TXPagePainter(IXCanvasFactory& canvases) : m_canvases(canvases) {}
TXPagePainter::~TXPagePainter() = default;

TXSize TXPagePainter::MeasureText(const TXDTextItem& item, TXDpi dpi) const {
  // Empty text measures as zero. Any other text is measured with the horizontal dpi only, on a 1×1
  // scratch bitmap made the first time it is needed.
  if (item.m_text.empty()) return {};
  if (m_scratch.Empty()) m_scratch.SetSize(1, 1);
  auto canvas = m_canvases.Open(m_scratch);
  return canvas->MeasureText(FontRequestOf(item.Font(), dpi.x), item.m_text);
}

void TXPagePainter::FitMonth(TXDMonthItem& item, TXDpi dpi) const {
  // The fitted size is reset first, so types that are not lines, items without a Format default
  // and failed fits all leave it empty.
  item.m_fittedSize = {};
  const bool line = item.m_monthType == mtHorzLine || item.m_monthType == mtClearHorzLine;
  const bool column = item.m_monthType == mtVertLine || item.m_monthType == mtClearVertLine;
  if (!line && !column) return;
  auto* format = dynamic_cast<const TXDDefaultFormat*>(item.Page() ? item.Page()->Defaults().Find("Format") : nullptr);
  if (!format) return;
  if (m_scratch.Empty()) m_scratch.SetSize(1, 1);
  auto canvas = m_canvases.Open(m_scratch);
  // The box to fit is the item's size scaled by the horizontal and the vertical dpi respectively.
  const TXMonthFit fit = kelo::FitMonth(*canvas, item, TXMonthNames(*format), dpi.x, ScaleUnits(item.Width(), dpi.x),
                                        ScaleUnits(item.Height(), dpi.y));
  if (fit.size.width > 0 && fit.size.height > 0) item.m_fittedSize = fit.size;
}

bool TXPagePainter::Render(TXPageObject& page, TXBitmap& target) { return RenderAt(page, page.DPI(), target); }

// Caching is turned off for the render so that every item's bitmaps are freed, and it is restored
// afterwards. On success the result drops to 24 bits.
bool TXPagePainter::Export(TXPageObject& page, int32_t dpi, TXBitmap& target) {
  const bool cache = page.CacheBitmaps();
  page.SetCacheBitmaps(false);
  const bool done = RenderAt(page, dpi, target);
  page.SetCacheBitmaps(cache);
  if (done) target.SetFormat(pf24bit);
  return done;
}

bool TXPagePainter::RenderAt(TXPageObject& page, int32_t dpi, TXBitmap& target) {
  // The page is laid out with this painter as its text measurer, using the same dpi on both axes.
  page.Layout({dpi, dpi}, this);
  target = TXBitmap(pf32bit);
  const TXSize size = page.ScaledSize();
  // When the scaled page size is refused or cannot be allocated, the result is false and the
  // target stays an empty 32-bit bitmap.
  if (!CheckPictureSize(size.width, size.height, "page") || !target.SetSize(size.width, size.height)) return false;
  TXItemPainter painter(m_canvases, page, target, dpi);
  target.Fill(page.m_bgColor == kNoColor ? clWhite : page.m_bgColor);
  // Items are painted in list order, which is the z-order, so later items cover earlier ones;
  // invisible items are skipped.
  for (const auto& item : page.Items())
    if (item->Visible()) painter.Paint(*item);
  return true;
}

// Paints one item at the page's DPI without laying the page out, so it uses the geometry of the
// last Layout.
void TXPagePainter::PaintItem(TXPageObject& page, TXDesignItem& item, TXBitmap& target) {
  TXItemPainter(m_canvases, page, target, page.DPI()).Paint(item);
}

}  // namespace kelo
