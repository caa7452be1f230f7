/*
 * Rasterises shapes and captions into a floating-point canvas and turns the result into a 32-bit
 * bitmap. Each Fill* method builds an inside-test lambda and hands it to Fill. Fill samples every
 * pixel of the clipped bounding box 16 times and blends a paint colour, weighted by the covered
 * share, into the premultiplied pixel store through Blend. DrawText turns each font pixel into a
 * FillRect, so captions take the same path. Paints are plain functions of position, and Mix clamps
 * its factor, which keeps the gradients flat beyond their ends. ToBitmap is the only way out and
 * undoes the premultiplication.
 */
#include "data/gen/drawing.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kelo::gen {

namespace {

// The 5 x 7 font: seven rows of five pixels, "1" drawn.
struct Glyph {
  char c;
  // Rows are separated by single spaces; DrawText reads a space as the start of the next row and
  // each '0' or '1' as one column.
  const char* rows;
};
constexpr Glyph kFont[] = {
    {'A', "01110 10001 10001 11111 10001 10001 10001"}, {'B', "11110 10001 10001 11110 10001 10001 11110"},
    {'C', "01110 10001 10000 10000 10000 10001 01110"}, {'D', "11110 10001 10001 10001 10001 10001 11110"},
    {'E', "11111 10000 10000 11110 10000 10000 11111"}, {'F', "11111 10000 10000 11110 10000 10000 10000"},
    {'G', "01110 10001 10000 10111 10001 10001 01111"}, {'H', "10001 10001 10001 11111 10001 10001 10001"},
    {'I', "01110 00100 00100 00100 00100 00100 01110"}, {'J', "00111 00010 00010 00010 00010 10010 01100"},
    {'K', "10001 10010 10100 11000 10100 10010 10001"}, {'L', "10000 10000 10000 10000 10000 10000 11111"},
    {'M', "10001 11011 10101 10101 10001 10001 10001"}, {'N', "10001 10001 11001 10101 10011 10001 10001"},
    {'O', "01110 10001 10001 10001 10001 10001 01110"}, {'P', "11110 10001 10001 11110 10000 10000 10000"},
    {'Q', "01110 10001 10001 10001 10101 10010 01101"}, {'R', "11110 10001 10001 11110 10100 10010 10001"},
    {'S', "01111 10000 10000 01110 00001 00001 11110"}, {'T', "11111 00100 00100 00100 00100 00100 00100"},
    {'U', "10001 10001 10001 10001 10001 10001 01110"}, {'V', "10001 10001 10001 10001 10001 01010 00100"},
    {'W', "10001 10001 10001 10101 10101 10101 01010"}, {'X', "10001 10001 01010 00100 01010 10001 10001"},
    {'Y', "10001 10001 10001 01010 00100 00100 00100"}, {'Z', "11111 00001 00010 00100 01000 10000 11111"},
    {'0', "01110 10001 10011 10101 11001 10001 01110"}, {'1', "00100 01100 00100 00100 00100 00100 01110"},
    {'2', "01110 10001 00001 00010 00100 01000 11111"}, {'3', "11111 00010 00100 00010 00001 10001 01110"},
    {'4', "00010 00110 01010 10010 11111 00010 00010"}, {'5', "11111 10000 11110 00001 00001 10001 01110"},
    {'6', "00110 01000 10000 11110 10001 10001 01110"}, {'7', "11111 00001 00010 00100 01000 01000 01000"},
    {'8', "01110 10001 10001 01110 10001 10001 01110"}, {'9', "01110 10001 10001 01111 00001 00010 01100"},
    {'.', "00000 00000 00000 00000 00000 01100 01100"}, {',', "00000 00000 00000 00000 01100 00100 01000"},
    {'-', "00000 00000 00000 11111 00000 00000 00000"}, {':', "00000 01100 01100 00000 01100 01100 00000"},
    {'!', "00100 00100 00100 00100 00100 00000 00100"}, {'?', "01110 10001 00001 00010 00100 00000 00100"},
    {'/', "00001 00010 00010 00100 01000 01000 10000"}, {' ', "00000 00000 00000 00000 00000 00000 00000"},
};

// Lower-case letters are folded to capitals first, so 'a' draws as 'A'; the cast to unsigned char
// keeps toupper defined for negative char values. Any character not in the table gives nullptr.
const Glyph* FindGlyph(char c) {
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;
}

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

// Channels are scaled from 0..255 into 0..1, so Rgb(41, 92, 163) gives about 0.161, 0.361, 0.639;
// alpha is passed through as given.
TXRgba Rgb(int r, int g, int b, double a) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

TXRgba Mix(const TXRgba& x, const TXRgba& y, double t) {
  // Clamping t makes every gradient built on Mix hold its end colours outside its range instead of
  // overshooting.
  t = Clamp01(t);
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

TXPaint Solid(TXRgba color) {
  return [color](double, double) { return color; };
}

TXPaint VerticalGradient(TXRgba from, TXRgba to, double y0, double y1) {
  // t runs from 0 at y0 to 1 at y1; x is ignored, so every column gets the same colours.
  return [=](double, double y) { return Mix(from, to, (y - y0) / (y1 - y0)); };
}

TXPaint RadialGradient(TXRgba inner, TXRgba outer, double cx, double cy, double radius) {
  // t is the distance from the centre as a share of the radius, so a point at half the radius gets
  // the halfway colour.
  return [=](double x, double y) { return Mix(inner, outer, std::hypot(x - cx, y - cy) / radius); };
}

TXRaster::TXRaster(int width, int height)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

void TXRaster::Blend(int x, int y, const TXRgba& color, double coverage) {
  // Coverage scales the paint's alpha: a fully covered pixel with alpha 0.4 blends at 0.4, a half
  // covered one at 0.2, and nothing is written at zero.
  const double a = Clamp01(color.a * coverage);
  if (a <= 0) return;
  TXRgba& d = m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
  // "Over" in premultiplied form.
  d.r = color.r * a + d.r * (1 - a);
  d.g = color.g * a + d.g * (1 - a);
  d.b = color.b * a + d.b * (1 - a);
  d.a = a + d.a * (1 - a);
}

void TXRaster::Fill(const std::function<bool(double, double)>& shape, const TXPaint& paint, double x0, double y0,
                    double x1, double y1) {
  constexpr int kSamples = 4;
  // The box is widened to whole pixels and clipped to the canvas, which keeps Blend's index inside
  // m_pixels.
  const int left = std::max(0, static_cast<int>(std::floor(x0)));
  const int top = std::max(0, static_cast<int>(std::floor(y0)));
  const int right = std::min(m_width, static_cast<int>(std::ceil(x1)));
  const int bottom = std::min(m_height, static_cast<int>(std::ceil(y1)));
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      int inside = 0;
      // The 16 samples sit at the centres of a 4 x 4 grid inside the pixel, at offsets 0.125,
      // 0.375, 0.625 and 0.875; a pixel half inside a shape counts 8 and gets coverage 0.5.
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          inside += shape(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) ? 1 : 0;
      // The paint is asked only once per pixel, at its centre, however many samples fall inside.
      if (inside > 0) Blend(x, y, paint(x + 0.5, y + 0.5), inside / double(kSamples * kSamples));
    }
  }
}

void TXRaster::FillRect(double x0, double y0, double x1, double y1, const TXPaint& paint) {
  // Edges are half-open: a rectangle from 0 to 2 covers pixels 0 and 1 fully and no part of pixel
  // 2.
  Fill([&](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, paint, x0, y0, x1, y1);
}

void TXRaster::FillRoundRect(double x0, double y0, double x1, double y1, double radius, const TXPaint& paint) {
  auto inside = [&](double x, double y) {
    if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
    // Distance into the corner square decides near the corners.
    double dx = std::max({x0 + radius - x, 0.0, x - (x1 - radius)});
    double dy = std::max({y0 + radius - y, 0.0, y - (y1 - radius)});
    return dx * dx + dy * dy <= radius * radius;
  };
  Fill(inside, paint, x0, y0, x1, y1);
}

void TXRaster::FillEllipse(double cx, double cy, double rx, double ry, const TXPaint& paint) {
  auto inside = [&](double x, double y) {
    // Coordinates are scaled to a unit circle, so two different radii give an axis-aligned
    // ellipse.
    double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1.0;
  };
  Fill(inside, paint, cx - rx, cy - ry, cx + rx, cy + ry);
}

int TXRaster::TextWidth(std::string_view text, int scale) {
  // Each character takes six font pixels, less the trailing gap: "AB" at scale 2 is 2 * 6 * 2 - 2
  // = 22.
  return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
}

void TXRaster::DrawText(double x, double y, int scale, std::string_view text, const TXPaint& paint) {
  for (char c : text) {
    if (const Glyph* g = FindGlyph(c)) {
      int row = 0, col = 0;
      for (const char* p = g->rows; *p; ++p) {
        // A space in the glyph string ends a row and is not itself a pixel.
        if (*p == ' ') {
          ++row;
          col = 0;
          continue;
        }
        if (*p == '1') FillRect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, paint);
        ++col;
      }
    }
    // The pen advances even for characters without a glyph, so an unknown character leaves a gap
    // as wide as a space.
    x += 6 * scale;
  }
}

TXBitmap TXRaster::ToBitmap() const {
  TXBitmap bitmap(pf32bit);
  bitmap.SetSize(m_width, m_height);
  // Values are clamped before rounding, so a result above 1 from the premultiplied division is
  // written as 255.
  auto byte = [](double v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0)); };
  for (int y = 0; y < m_height; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < m_width; ++x) {
      const TXRgba& p = m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
      // Back to straight alpha.
      double a = p.a;
      // A fully transparent pixel keeps k at 0 and comes out all zero. For premultiplied red 0.25
      // at alpha 0.5 the straight value is 0.5, which is written as 128.
      double k = a > 0 ? 1.0 / a : 0.0;
      // The bytes go blue, green, red, alpha, in that order.
      row[4 * x + 0] = byte(p.b * k);
      row[4 * x + 1] = byte(p.g * k);
      row[4 * x + 2] = byte(p.r * k);
      row[4 * x + 3] = byte(a);
    }
  }
  return bitmap;
}

}  // namespace kelo::gen
