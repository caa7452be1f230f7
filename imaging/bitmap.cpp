/*
 * Implements the pixel store and the drawing helpers declared in the header. Rectangles are
 * clipped by Intersect, and CheckPictureSize checks every size before SetSize allocates.
 * DrawBitmap and StretchDrawBitmap walk the clipped target area row by row and hand each pixel to
 * PutPixel, which copies or blends one BGR(A) pixel. Pixel addresses come from ScanLine and Pixel
 * without bounds checks, so every loop first cuts its rectangle to Bounds().
 */
#include "imaging/bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "core/errors.h"

namespace kelo {

namespace {

// x / 255 rounded to nearest, exact for 0 <= x <= 65535 + 127.
inline uint8_t Div255(uint32_t x) {
  // Adding 128 rounds, and adding t >> 8 turns the plain shift by 256 into a division by 255. For
  // example, 255 * 255 = 65025 gives t = 65153, then (65153 + 254) >> 8 = 255.
  const uint32_t t = x + 128;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// Writes one source pixel (b, g, r, a) onto a target pixel.
inline void PutPixel(uint8_t* d, int targetBpp, const uint8_t* s, int srcBpp, TXDrawMode mode) {
  const uint8_t a = srcBpp == 4 ? s[3] : 255;
  // Copy mode and fully opaque source pixels both just take the source colour. In Copy a 32-bit
  // target also takes the source alpha (255 from a 24-bit source); in Blend it becomes opaque.
  if (mode == TXDrawMode::Copy || a == 255) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    if (targetBpp == 4) d[3] = mode == TXDrawMode::Copy ? a : 255;
    return;
  }
  // A fully transparent source leaves the target untouched.
  if (a == 0) return;
  const uint32_t inv = 255u - a;
  const uint32_t da = targetBpp == 4 ? d[3] : 255;
  // An opaque target keeps alpha 255 and needs only the weighted mix of the two colours.
  if (da == 255) {
    d[0] = Div255(s[0] * uint32_t{a} + d[0] * inv);
    d[1] = Div255(s[1] * uint32_t{a} + d[1] * inv);
    d[2] = Div255(s[2] * uint32_t{a} + d[2] * inv);
    return;
  }
  // Over a see-through target both alphas count (straight, not premultiplied):
  // out alpha = a + da (1 - a), out colour = (s a + d da (1 - a)) / out alpha.
  const uint32_t dw = da * inv;  // the target's weight, scaled by 255
  const uint32_t outA255 = uint32_t{a} * 255 + dw;
  // Adding outA255 / 2 rounds the division. Example: a = 128 over da = 0 gives dw = 0 and outA255
  // = 32640, so each colour comes out as the source's own and the alpha as Div255(32640) = 128.
  for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * uint32_t{a} * 255 + d[c] * dw + outA255 / 2) / outA255);
  d[3] = Div255(outA255);
}

}  // namespace

TXRect TXRect::Intersect(const TXRect& o) const {
  TXRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  // An empty overlap is normalised to the all-zero rectangle.
  if (r.Empty()) return {};
  return r;
}

bool CheckPictureSize(int64_t width, int64_t height, std::string_view what) {
  if (width < 1 || height < 1) {
    return Fail(ecRead, 0, std::string(what) + " has no pixels (" + std::to_string(width) + " x " +
                               std::to_string(height) + ")");
  }
  // Divide instead of multiplying so that absurd sides cannot overflow.
  if (width > kMaxPicturePixels || height > kMaxPicturePixels / width) {
    return Fail(ecRead, 0, std::string(what) + " is too large (" + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels; at most 250 megapixels are accepted)");
  }
  return true;
}

bool TXBitmap::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    m_width = m_height = 0;
    m_stride = 0;
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    return true;
  }
  // The same size keeps the current pixels as they are, without zeroing them.
  if (width == m_width && height == m_height) return true;
  if (!CheckPictureSize(width, height, "bitmap")) return false;
  // 32-bit rows are unpadded, while 24-bit rows round up to 4 bytes; for example, width 5 takes 15
  // bytes and a stride of 16.
  const size_t stride = m_format == pf32bit ? static_cast<size_t>(width) * 4
                                            : (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  // The new buffer is built and swapped in only on success, so a failed allocation leaves size and
  // pixels as they were.
  try {
    std::vector<uint8_t> pixels(stride * static_cast<size_t>(height));
    m_pixels.swap(pixels);
  } catch (const std::bad_alloc&) {
    return Fail(ecRead, 0, "not enough memory for a " + std::to_string(width) + " x " + std::to_string(height) +
                               " bitmap");
  }
  m_width = width;
  m_height = height;
  m_stride = stride;
  return true;
}

void TXBitmap::SetFormat(TXPixelFormat format) {
  if (format == m_format) return;
  // Conversion fills a bitmap of the new format and moves it over *this at the end, so an empty
  // bitmap just changes format.
  TXBitmap converted(format);
  if (!Empty()) {
    // The size passed the checks already, so this allocation is the only risk.
    if (!converted.SetSize(m_width, m_height)) return;
    for (int y = 0; y < m_height; ++y) {
      const uint8_t* s = ScanLine(y);
      uint8_t* d = converted.ScanLine(y);
      for (int x = 0; x < m_width; ++x) {
        // Only the first three bytes of each pixel are copied, so 32 -> 24 drops the fourth byte.
        const int si = x * BytesPerPixel(), di = x * converted.BytesPerPixel();
        d[di] = s[si];
        d[di + 1] = s[si + 1];
        d[di + 2] = s[si + 2];
        if (format == pf32bit) d[di + 3] = 255;
      }
    }
  }
  *this = std::move(converted);
}

TXColor TXBitmap::ColorAt(int x, int y) const {
  const uint8_t* p = Pixel(x, y);
  // Pixels are stored blue, green, red, so the bytes are passed in reverse to RGBColor.
  return RGBColor(p[2], p[1], p[0]);
}

void TXBitmap::FillRect(const TXRect& r, TXColor color) {
  const TXRect area = r.Intersect(Bounds());
  if (area.Empty()) return;
  const uint8_t px[4] = {ColorBlue(color), ColorGreen(color), ColorRed(color), 255};
  const int bpp = BytesPerPixel();
  for (int y = area.top; y < area.bottom; ++y) {
    uint8_t* d = Pixel(area.left, y);
    // A 24-bit bitmap copies only the first three bytes of px.
    for (int x = area.left; x < area.right; ++x, d += bpp) std::memcpy(d, px, static_cast<size_t>(bpp));
  }
}

void DrawBitmap(TXBitmap& target, int x, int y, const TXBitmap& src, TXDrawMode mode, const TXRect& clip) {
  const TXRect area = TXRect::FromSize(x, y, src.Width(), src.Height()).Intersect(clip).Intersect(target.Bounds());
  if (area.Empty()) return;
  const int tb = target.BytesPerPixel(), sb = src.BytesPerPixel();
  for (int ty = area.top; ty < area.bottom; ++ty) {
    uint8_t* d = target.Pixel(area.left, ty);
    // The source pixel is the target position minus the draw origin; a source drawn at x = -3 onto
    // a target starting at 0 begins at source column 3.
    const uint8_t* s = src.Pixel(area.left - x, ty - y);
    // With equal pixel sizes, Copy is a row memcpy, giving the same bytes PutPixel's Copy branch
    // would.
    if (mode == TXDrawMode::Copy && tb == sb) {
      std::memcpy(d, s, static_cast<size_t>(area.Width()) * static_cast<size_t>(tb));
      continue;
    }
    for (int tx = area.left; tx < area.right; ++tx, d += tb, s += sb) PutPixel(d, tb, s, sb, mode);
  }
}

void StretchDrawBitmap(TXBitmap& target, const TXRect& r, const TXBitmap& src, TXDrawMode mode, const TXRect& clip) {
  if (r.Empty() || src.Empty()) return;
  const TXRect area = r.Intersect(clip).Intersect(target.Bounds());
  if (area.Empty()) return;
  // 64-bit sides keep the products in the scaling below from overflowing int.
  const int64_t rw = r.Width(), rh = r.Height();
  const int tb = target.BytesPerPixel(), sb = src.BytesPerPixel();
  // Source columns are the same for every row, so they are computed once for the clipped width.
  std::vector<int> columns(static_cast<size_t>(area.Width()));
  for (int tx = area.left; tx < area.right; ++tx) {
    // Positions are measured from r, not from the clipped area, so clipping does not shift the
    // sampling. Example: r 4 wide over a 2-wide source maps offsets 0..3 to (1, 3, 5, 7) * 2 / 8 =
    // 0, 0, 1, 1.
    columns[static_cast<size_t>(tx - area.left)] = static_cast<int>((2 * int64_t{tx - r.left} + 1) * src.Width() / (2 * rw));
  }
  for (int ty = area.top; ty < area.bottom; ++ty) {
    const int sy = static_cast<int>((2 * int64_t{ty - r.top} + 1) * src.Height() / (2 * rh));
    const uint8_t* s = src.ScanLine(sy);
    uint8_t* d = target.Pixel(area.left, ty);
    for (int sx : columns) {
      PutPixel(d, tb, s + static_cast<size_t>(sx) * static_cast<size_t>(sb), sb, mode);
      d += tb;
    }
  }
}

}  // namespace kelo
