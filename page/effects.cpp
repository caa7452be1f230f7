/*
 * Per-pixel effects on 32-bit bitmaps whose bytes run blue, green, red, then an alpha byte: alpha
 * composition, colour keying, an opaque area copy, a separable Gaussian blur and a relief stamped
 * from a mask. GaussianBlur builds its taps with GaussianKernel and passes every row, then every
 * column, to BlurLines through a lambda that returns a pixel's address. For relief, MakeReliefMask
 * turns a bitmap into a grey mask, and ApplyRelief reads that mask's first byte when it stamps it
 * twice through PressMask. The functions share no state.
 */
#include "page/effects.h"

#include <algorithm>
#include <cmath>

namespace kelo {

void ComposeOver(TXBitmap& target, int x, int y, const TXBitmap& source, uint8_t opacity) {
  // Zero opacity draws nothing, and both bitmaps must be 32-bit because pixels are stepped four
  // bytes at a time.
  if (opacity == 0 || source.Format() != pf32bit || target.Format() != pf32bit) return;
  // The source rectangle placed at (x, y) is clipped to the target, so a negative or overhanging
  // position draws only the overlap.
  const TXRect area = TXRect::FromSize(x, y, source.Width(), source.Height()).Intersect(target.Bounds());
  if (area.Empty()) return;
  for (int ty = area.top; ty < area.bottom; ++ty) {
    const uint8_t* s = source.Pixel(area.left - x, ty - y);
    uint8_t* d = target.Pixel(area.left, ty);
    for (int tx = area.left; tx < area.right; ++tx, s += 4, d += 4) {
      const int a = s[3] * opacity;  // 0 .. 255 x 255
      if (a == 0) continue;
      // At full weight the colour is copied as it is, without the division.
      if (a == 255 * 255) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      } else {
        // This is a weighted mean over 65025, and 32512 is about half the divisor, so the result
        // rounds to nearest. For s=200, d=100, alpha 255 and opacity 128, a=32640 and
        // (6528000+3238500+32512)/65025 gives 150.
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (65025 - a) + 32512) / 65025);
      }
      // Every pixel that received colour becomes opaque, whatever alpha it had before.
      d[3] = 255;
    }
  }
}

void KeyOut(TXBitmap& bitmap, TXColor key) {
  if (bitmap.Format() != pf32bit || key == kNoColor) return;
  const uint8_t r = ColorRed(key), g = ColorGreen(key), b = ColorBlue(key);
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    // Pixels match in blue, green, red byte order, and only their alpha is cleared.
    for (int x = 0; x < bitmap.Width(); ++x, p += 4)
      if (p[0] == b && p[1] == g && p[2] == r) p[3] = 0;
  }
}

void CopyArea(const TXBitmap& page, const TXRect& area, TXBitmap& out) {
  // The output is replaced by a new 32-bit bitmap the size of the area. If sizing fails, the
  // function returns right after this reset.
  out = TXBitmap(pf32bit);
  if (!out.SetSize(area.Width(), area.Height())) return;
  out.Fill(clBlack);
  // Parts of the area outside the page keep the black fill, and an area lying wholly off the page
  // returns all black.
  const TXRect inside = area.Intersect(page.Bounds());
  if (inside.Empty()) return;
  // Drawing the page at the negated area origin maps the area's top-left corner to the output's
  // (0, 0).
  DrawBitmap(out, -area.left, -area.top, page, TXDrawMode::Copy, out.Bounds());
  // Alpha is set to 255 over the whole output, whatever the copy wrote there.
  for (int y = 0; y < out.Height(); ++y) {
    uint8_t* p = out.ScanLine(y);
    for (int x = 0; x < out.Width(); ++x) p[x * 4 + 3] = 255;
  }
}

std::vector<float> GaussianKernel(double sigma) {
  // Weights exist only for offsets up to 100 on either side, so the kernel has at most 201 taps
  // however large sigma is.
  constexpr int kMax = 100;
  std::vector<double> w(2 * kMax + 1);
  double sum = 0;
  for (int i = -kMax; i <= kMax; ++i) {
    const double q = i / sigma;
    w[static_cast<size_t>(i + kMax)] = std::exp(-q * q / 2);
    sum += w[static_cast<size_t>(i + kMax)];
  }
  for (double& v : w) v /= sum;
  // Cut the tails pair by pair while the dropped weight stays below 1/510.
  int r = kMax;
  double dropped = 0;
  // The limit is checked before each pair is dropped. r never goes below 1, so a tiny sigma still
  // yields three taps.
  while (dropped < 1.0 / 510 && r > 1) {
    dropped += w[static_cast<size_t>(kMax + r)] + w[static_cast<size_t>(kMax - r)];
    --r;
  }
  std::vector<float> kernel(static_cast<size_t>(2 * r + 1));
  double kept = 0;
  for (int i = -r; i <= r; ++i) kept += w[static_cast<size_t>(i + kMax)];
  // Dividing by the kept weight makes the taps sum to 1 again, so a flat area keeps its value.
  for (int i = -r; i <= r; ++i) kernel[static_cast<size_t>(i + r)] = static_cast<float>(w[static_cast<size_t>(i + kMax)] / kept);
  return kernel;
}

namespace {

// One blur pass over `count` lines of `length` pixels; `at` gives a pixel's address.
template <class At>
void BlurLines(int count, int length, const std::vector<float>& kernel, At at) {
  const int r = static_cast<int>(kernel.size() / 2);
  // Each line is copied before it is written, so every output pixel is computed from unblurred
  // values only.
  std::vector<uint8_t> line(static_cast<size_t>(length) * 3);
  for (int n = 0; n < count; ++n) {
    for (int i = 0; i < length; ++i)
      for (int c = 0; c < 3; ++c) line[static_cast<size_t>(i) * 3 + c] = at(n, i)[c];
    for (int i = 0; i < length; ++i) {
      float acc[3] = {0, 0, 0};
      for (int k = -r; k <= r; ++k) {
        // Clamping the index repeats the end pixels for taps that fall past either end of the
        // line.
        const int j = std::clamp(i + k, 0, length - 1);
        const float w = kernel[static_cast<size_t>(k + r)];
        for (int c = 0; c < 3; ++c) acc[c] += w * line[static_cast<size_t>(j) * 3 + c];
      }
      uint8_t* p = at(n, i);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::clamp(std::nearbyint(acc[c]), 0.0f, 255.0f));
    }
  }
}

}  // namespace

void GaussianBlur(TXBitmap& bitmap, double sigma) {
  if (bitmap.Empty() || sigma <= 0) return;
  const std::vector<float> kernel = GaussianKernel(sigma);
  // Rows come first: count is the height and the lambda maps (row, col) to Pixel(col, row). The
  // second pass swaps the roles to blur the columns.
  BlurLines(bitmap.Height(), bitmap.Width(), kernel, [&](int row, int col) { return bitmap.Pixel(col, row); });
  BlurLines(bitmap.Width(), bitmap.Height(), kernel, [&](int col, int row) { return bitmap.Pixel(col, row); });
  // The fourth byte is defined afterwards: opaque.
  if (bitmap.Format() == pf32bit)
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) bitmap.Pixel(x, y)[3] = 255;
}

void MakeReliefMask(TXBitmap& bitmap, int32_t contrast) {
  // A negative contrast counts as 0. At contrast 0, v=205, so red 255 gives m=50. A contrast of
  // 205 or more makes v=0, so m equals red.
  const int v = 255 - std::min(255, 50 + std::max(0, contrast));
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      uint8_t* p = bitmap.Pixel(x, y);
      const uint8_t m = static_cast<uint8_t>(std::max(0, p[2] - v));
      p[0] = p[1] = p[2] = m;
    }
}

namespace {

// Adds the mask's first byte to each colour channel of content, or subtracts it, with the mask
// shifted by offset on both axes. Zero mask values and pixels that land outside content are
// skipped.
void PressMask(TXBitmap& content, const TXBitmap& mask, int offset, bool add) {
  for (int y = 0; y < mask.Height(); ++y) {
    const int ty = y + offset;
    if (ty < 0 || ty >= content.Height()) continue;
    for (int x = 0; x < mask.Width(); ++x) {
      const int tx = x + offset;
      if (tx < 0 || tx >= content.Width()) continue;
      const uint8_t m = mask.Pixel(x, y)[0];
      if (m == 0) continue;
      uint8_t* p = content.Pixel(tx, ty);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(add ? std::min(255, p[c] + m) : std::max(0, p[c] - m));
    }
  }
}

}  // namespace

void ApplyRelief(TXBitmap& content, const TXBitmap& mask, int depth, bool raised) {
  // The dark copy first, then the light one.
  PressMask(content, mask, raised ? depth : 0, false);
  // The order matters where channels clip. With a channel at 250 and a mask value of 20 in both
  // copies, subtracting then adding gives 250, while adding then subtracting would give 235.
  PressMask(content, mask, raised ? 0 : depth, true);
}

}  // namespace kelo
