#pragma once

// Icon files: a 6-byte header (reserved word 0, type word 1, image count word),
// then one 16-byte directory entry per image (width byte, height byte, colour
// count byte, reserved byte, planes word, bit count word, byte size, file
// position), then the images, each a PNG file or a bitmap with a mask.
// A width or height byte of 0 means 256.

#include <climits>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/bitmap.h"

namespace kelo {

struct TXIconEntry {
  int width = 0;
  int height = 0;
  int colorCount = 0;
  int planes = 0;
  int bitCount = 0;
  uint32_t size = 0;
  uint32_t offset = 0;
};

// The size an icon is drawn at when no size is wanted.
inline constexpr int kStandardIconSize = 32;
// The colour capacity of our displays (more than 16 bits per pixel).
inline constexpr int64_t kTrueColorCapacity = INT32_MAX;

// Reads the directory; fails when the header is not an icon's, the file holds no
// image, or any entry's image lies (even partly) outside the file.
bool ReadIconDirectory(std::span<const uint8_t> bytes, std::vector<TXIconEntry>& entries);

// The best image for a wanted size (0 x 0: the standard icon size) on a display
// of the given colour capacity. Starting with entry 0, a later entry replaces the
// best when its colours do not exceed the capacity, are at least the best's, and
// it is at least as close to the wanted size in width and in height; a candidate
// larger than wanted never replaces a best that is smaller than it. The colours of
// an entry are its colour count, or for a count of 0 the largest 32-bit integer
// at 32 bits per pixel and 65536 otherwise.
size_t ChooseIconEntry(std::span<const TXIconEntry> entries, int wantedWidth, int wantedHeight,
                       int64_t displayColors = kTrueColorCapacity);

// Decodes one image of the file (PNG or bitmap with mask) into a 32-bit bitmap
// whose fourth byte is the alpha.
bool DecodeIconImage(std::span<const uint8_t> bytes, const TXIconEntry& entry, TXBitmap& out);

// Decodes the best image for the wanted size (0 x 0: the standard size), at the
// image's own size.
bool DecodeIco(std::span<const uint8_t> bytes, int wantedWidth, int wantedHeight, TXBitmap& out);

// Writes an icon file with one 32-bit image (alpha from the fourth byte) of at
// most 256 x 256 pixels.
bool EncodeIco(const TXBitmap& bitmap, std::vector<uint8_t>& out);

}  // namespace kelo
