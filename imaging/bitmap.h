#pragma once

// Our own bitmap: a top-down array of scan lines in one of two pixel formats,
//   pf32bit: blue, green, red, fourth byte (alpha where the picture has one,
//            255 for opaque pictures), 4 bytes per pixel, no row padding;
//   pf24bit: blue, green, red, rows padded to a multiple of 4 bytes.
// A bitmap is a value: copying copies the pixels. It is plain memory with no
// canvas state; the drawing helpers below take the target and a clip rectangle.
//
// Every size a bitmap takes is checked against the picture limits first, so a
// file that claims an absurd size fails cleanly before anything is allocated.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "persist/color_constants.h"

namespace kelo {

// Colours (TXColor) are 32-bit values with red in the low byte: 0x00BBGGRR.
inline constexpr TXColor clWhite = 0xFFFFFF;
inline constexpr TXColor clBlack = 0x000000;

constexpr uint8_t ColorRed(TXColor c) { return static_cast<uint8_t>(c); }
constexpr uint8_t ColorGreen(TXColor c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t ColorBlue(TXColor c) { return static_cast<uint8_t>(c >> 16); }
constexpr TXColor RGBColor(uint8_t r, uint8_t g, uint8_t b) { return TXColor{r} | (TXColor{g} << 8) | (TXColor{b} << 16); }

struct TXSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const TXSize&, const TXSize&) = default;
};

// A rectangle with exclusive right and bottom edges.
struct TXRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static TXRect FromSize(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  TXRect Intersect(const TXRect& other) const;
  friend bool operator==(const TXRect&, const TXRect&) = default;
};

// Picture limits: no side below 1 and at most 250 megapixels in all.
inline constexpr int64_t kMaxPicturePixels = 250'000'000;
// Records ecRead with a clear text and returns false when width x height is
// outside the limits; `what` names the picture in the message ("JPEG picture").
bool CheckPictureSize(int64_t width, int64_t height, std::string_view what);

enum TXPixelFormat : uint8_t { pf24bit = 24, pf32bit = 32 };

class TXBitmap {
 public:
  TXBitmap() = default;
  explicit TXBitmap(TXPixelFormat format) : m_format(format) {}

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  TXSize Size() const { return {m_width, m_height}; }
  TXRect Bounds() const { return {0, 0, m_width, m_height}; }
  bool Empty() const { return m_width == 0 || m_height == 0; }
  TXPixelFormat Format() const { return m_format; }
  int BytesPerPixel() const { return m_format == pf32bit ? 4 : 3; }
  size_t Stride() const { return m_stride; }

  // Sets the size; width or height 0 (or less) makes the bitmap 0 x 0. New
  // pixels are zero. Fails (ecRead, bitmap unchanged) above the picture limits.
  bool SetSize(int width, int height);
  // Converts the pixels; 24 -> 32 bits sets the fourth byte to 255.
  void SetFormat(TXPixelFormat format);
  void Clear() { SetSize(0, 0); }

  uint8_t* ScanLine(int y) { return m_pixels.data() + static_cast<size_t>(y) * m_stride; }
  const uint8_t* ScanLine(int y) const { return m_pixels.data() + static_cast<size_t>(y) * m_stride; }
  uint8_t* Pixel(int x, int y) { return ScanLine(y) + static_cast<size_t>(x) * BytesPerPixel(); }
  const uint8_t* Pixel(int x, int y) const { return ScanLine(y) + static_cast<size_t>(x) * BytesPerPixel(); }
  // The colour at (x, y) (fourth byte dropped).
  TXColor ColorAt(int x, int y) const;

  // Fills the whole bitmap, or the part of r inside it; the fourth byte becomes 255.
  void Fill(TXColor color) { FillRect(Bounds(), color); }
  void FillRect(const TXRect& r, TXColor color);

 private:
  int m_width = 0;
  int m_height = 0;
  TXPixelFormat m_format = pf32bit;
  size_t m_stride = 0;
  std::vector<uint8_t> m_pixels;
};

// How a source bitmap lands on a target: copied (the target takes the source's
// colours; a 32-bit target also takes its fourth byte, or 255 from a 24-bit
// source) or blended (the source's fourth byte is a straight alpha composed over
// the target; a 32-bit target's fourth byte counts as its own alpha, so drawing
// onto a fully transparent bitmap gives the source unchanged).
enum class TXDrawMode { Copy, Blend };

// Draws src with its top-left at (x, y), limited to clip and to the target.
void DrawBitmap(TXBitmap& target, int x, int y, const TXBitmap& src, TXDrawMode mode, const TXRect& clip);
// The plain stretch: nearest source pixel for each target pixel of r (the
// sample point is the target pixel's centre), limited to clip and to the target.
void StretchDrawBitmap(TXBitmap& target, const TXRect& r, const TXBitmap& src, TXDrawMode mode, const TXRect& clip);

}  // namespace kelo
