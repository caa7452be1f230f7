#pragma once

// PNG decoding and encoding with libpng. Errors come back as false with the
// reason in the error record (ecRead for decoding, ecWrite for encoding); the
// library never prints and never ends the program.

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/bitmap.h"

namespace kelo {

// Decodes every PNG colour type (palette, grayscale, RGB, with or without alpha),
// bit depths 1 to 16 (16 bits are scaled to 8), interlaced or not, into a 32-bit
// bitmap. hasAlpha is true when the file carries transparency (an alpha channel
// or a tRNS chunk); the fourth byte is then the alpha, otherwise 255. A picture
// beyond the picture limits is refused before any pixel memory is taken.
bool DecodePng(std::span<const uint8_t> bytes, TXBitmap& out, bool& hasAlpha);

// Encodes losslessly: colour type RGBA from the fourth byte when withAlpha (the
// bitmap must then be 32-bit), RGB otherwise; 8 bits per channel.
bool EncodePng(const TXBitmap& bitmap, bool withAlpha, std::vector<uint8_t>& out);

// True when the data begins with the PNG signature.
bool IsPngData(std::span<const uint8_t> bytes);

}  // namespace kelo
