#pragma once

// Pixel effects of the paint pipeline, on our own bitmaps: composing an item's
// bitmap onto the page, the Gaussian blur and the relief of the blend styles.

#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"
#include "persist/color_constants.h"

namespace kelo {

// Composes a 32-bit source (fourth byte: straight alpha) onto a 32-bit target
// with its top-left at (x, y), at an opacity (255: as the source's alpha says;
// 0: nothing). The target's fourth byte becomes 255 where something landed.
void ComposeOver(TXBitmap& target, int x, int y, const TXBitmap& source, uint8_t opacity);

// Makes every pixel of the colour `key` fully transparent (the mask of an item
// that has a TransparentColor); other pixels keep their alpha.
void KeyOut(TXBitmap& bitmap, TXColor key);

// Copies a rectangle of the page into an opaque 32-bit bitmap of its size (parts
// outside the page become black).
void CopyArea(const TXBitmap& page, const TXRect& area, TXBitmap& out);

// The normalised Gaussian kernel of a sigma with its tails cut while the
// dropped weight stays below 1/510 (weights from -r to r).
std::vector<float> GaussianKernel(double sigma);
// Blurs horizontally then vertically, edge pixels repeating, rounding to
// nearest and clamping each colour channel; the fourth byte becomes 255.
void GaussianBlur(TXBitmap& bitmap, double sigma);

// Turns a bitmap into a relief mask: each pixel's three channels become
// m = max(0, red - v), v = 255 - min(255, 50 + contrast).
void MakeReliefMask(TXBitmap& bitmap, int32_t contrast);
// Presses the mask into `content` at (0, 0) and displaced by `depth`: lowered
// subtracts at (0, 0) and adds at (depth, depth), raised the reverse. Channels
// saturate at 0 and 255.
void ApplyRelief(TXBitmap& content, const TXBitmap& mask, int depth, bool raised);

}  // namespace kelo
