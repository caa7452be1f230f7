#pragma once

// The drawing surface the painter draws design items with: fills, gradients,
// shapes and text with fonts, each clipped, onto one of our 32-bit bitmaps.
// Pictures are not drawn through it: the painter places them with our own
// resampler (imaging/placement.h), so that every picture is scaled the same way
// whatever backend draws the rest.
//
// Pixels: 32-bit bitmaps whose fourth byte is a straight alpha (coverage). A
// fill with `replace` set writes the colour and alpha exactly (no blending);
// everything else is composed "over" what is there.
//
// The one backend is canvas_qt/ (QPainter over a QImage that wraps the bitmap's
// memory). A canvas is opened on a bitmap for a while and must not outlive it;
// the bitmap must keep its size while a canvas is open on it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "imaging/bitmap.h"
#include "page/item_parts.h"
#include "page/page_types.h"

namespace kelo {

// A font as the painter asks for it: a family, a pixel height (the character
// height; the cell height when negative in the item's font, as the platform
// counts it), style bits and the quality.
struct TXFontRequest {
  std::string family;
  int32_t pixelHeight = 12;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  bool antialias = true;
};

struct TXPen {
  TXColor color = 0;
  int32_t width = 0;  // 0: no outline
};

class IXCanvas {
 public:
  virtual ~IXCanvas() = default;
  // Limits every later drawing to r (and to the bitmap).
  virtual void SetClip(const TXRect& r) = 0;
  virtual void ResetClip() = 0;
  // A rectangle in a colour with an opacity (255 opaque); `replace` writes the
  // pixels as they are (colour and alpha) instead of composing over them.
  virtual void FillRect(const TXRect& r, TXColor color, uint8_t alpha = 255, bool replace = false) = 0;
  // A linear gradient through the stops across r, top to bottom (or left to right).
  virtual void FillGradient(const TXRect& r, const TXGradientObject& gradient, bool vertical) = 0;
  // A shape in the box (right and bottom inclusive, as the platform's shapes
  // are given), outlined with the pen and filled with the brush (none: no fill).
  virtual void DrawShape(TXShapeType type, const TXRect& box, int32_t corner, const TXPen& pen, const TXColor* brush) = 0;
  // The size of one line of text (tabs expanded, no prefix characters, with the
  // font's external leading).
  virtual TXSize MeasureText(const TXFontRequest& font, std::string_view text) = 0;
  // Draws one line of text laid out at its natural size, aligned, and stretched
  // into r.
  virtual void DrawText(const TXRect& r, const TXFontRequest& font, std::string_view text, TXColor color,
                        TXAlignment alignment) = 0;
};

// Opens canvases on bitmaps, and answers which font families the system has.
class IXCanvasFactory {
 public:
  virtual ~IXCanvasFactory() = default;
  virtual std::unique_ptr<IXCanvas> Open(TXBitmap& bitmap) = 0;
  virtual bool HasFontFamily(const std::string& family) const = 0;
  // The family that actually draws for the asked one (after the system's substitution).
  virtual std::string ResolvedFamily(const std::string& family) const = 0;
};

// The painter's font for an item font at a dpi (page units at a non-zero dpi).
TXFontRequest FontRequestOf(const TXFontObject& font, int32_t dpi);

}  // namespace kelo
