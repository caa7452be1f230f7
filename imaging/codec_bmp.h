#pragma once

// Windows bitmaps (BMP files and the device-independent bitmaps inside icons),
// read and written by our own code. Every size and offset in a header is checked
// against the data before it is used.

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/bitmap.h"

namespace kelo {

// Decodes a BMP file: 1, 4 and 8 bits with a colour table (also RLE-compressed
// 8 and 4 bits), 16 bits (5-5-5 or bit fields), 24 bits and 32 bits (plain or bit
// fields), bottom-up or top-down, with any of the usual header versions. The
// result is a 32-bit bitmap with the fourth byte 255: bitmaps draw opaque.
bool DecodeBmp(std::span<const uint8_t> bytes, TXBitmap& out);

// Decodes the bitmap of one icon image: a header whose height counts the colour
// rows and the transparency mask rows, the colour table, the colours, then the
// 1-bit mask. The fourth byte of the result is the alpha: from a 32-bit image's
// own alpha when it has any, otherwise from the mask.
bool DecodeIconDib(std::span<const uint8_t> bytes, TXBitmap& out);

// Writes a bottom-up BMP file: 24 bits from a 24-bit bitmap, 32 bits (fourth
// byte kept) from a 32-bit one.
bool EncodeBmp(const TXBitmap& bitmap, std::vector<uint8_t>& out);

// Appends the header, 32-bit colours and mask of an icon image (the mask marks
// pixels whose fourth byte is 0).
bool AppendIconDib(const TXBitmap& bitmap, std::vector<uint8_t>& out);

}  // namespace kelo
