#pragma once

// A small drawing surface for the program's own pictures, used at build time:
// floating-point RGBA with premultiplied alpha, shapes anti-aliased by 4 x 4
// supersampling, gradients as paint functions, and a 5 x 7 pixel font for
// short capital-letter captions.

#include <functional>
#include <string_view>
#include <vector>

#include "imaging/bitmap.h"

namespace kelo::gen {

struct TXRgba {
  double r = 0, g = 0, b = 0, a = 0;  // 0..1, straight (not premultiplied)
};

TXRgba Rgb(int r, int g, int b, double a = 1.0);
// Linear mix of two colours, t in 0..1.
TXRgba Mix(const TXRgba& x, const TXRgba& y, double t);

// The colour at a point of the picture.
using TXPaint = std::function<TXRgba(double x, double y)>;
TXPaint Solid(TXRgba color);
// From `from` at y0 to `to` at y1, clamped outside.
TXPaint VerticalGradient(TXRgba from, TXRgba to, double y0, double y1);
// From `inner` at the centre to `outer` at the radius, clamped outside.
TXPaint RadialGradient(TXRgba inner, TXRgba outer, double cx, double cy, double radius);

class TXRaster {
 public:
  TXRaster(int width, int height);

  int Width() const { return m_width; }
  int Height() const { return m_height; }

  // Covers the parts of the picture inside `shape` with `paint`; `shape` is
  // asked at sample points within the bounding box [x0, x1) x [y0, y1).
  void Fill(const std::function<bool(double x, double y)>& shape, const TXPaint& paint, double x0, double y0, double x1,
            double y1);
  void FillRect(double x0, double y0, double x1, double y1, const TXPaint& paint);
  void FillRoundRect(double x0, double y0, double x1, double y1, double radius, const TXPaint& paint);
  void FillEllipse(double cx, double cy, double rx, double ry, const TXPaint& paint);
  // A caption in the 5 x 7 font, each font pixel `scale` pixels wide and high,
  // one font pixel between letters. Letters, digits, space and . , - : ! ? /
  void DrawText(double x, double y, int scale, std::string_view text, const TXPaint& paint);
  static int TextWidth(std::string_view text, int scale);

  // The picture as a 32-bit bitmap with straight alpha in the fourth byte.
  TXBitmap ToBitmap() const;

 private:
  void Blend(int x, int y, const TXRgba& color, double coverage);

  int m_width;
  int m_height;
  std::vector<TXRgba> m_pixels;  // premultiplied
};

}  // namespace kelo::gen
