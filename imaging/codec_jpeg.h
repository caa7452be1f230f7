#pragma once

// JPEG decoding and encoding with libjpeg-turbo. The library's errors come back
// as false with the reason in the error record (ecRead for decoding, ecWrite for
// encoding); the library never prints and never ends the program.

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/bitmap.h"

namespace kelo {

// The codec's own default quality, used where no quality is chosen.
inline constexpr int kJpegDefaultQuality = 75;

// Decodes a whole JPEG picture (grayscale, YCbCr, RGB, CMYK or YCCK; baseline,
// progressive or arithmetic-coded) into a 32-bit bitmap with the fourth byte 255.
// Data that ends before the last scan line is an error, as is a picture beyond
// the picture limits (refused before any pixel memory is taken). On failure out
// is empty.
bool DecodeJpeg(std::span<const uint8_t> bytes, TXBitmap& out);

// Reads only the picture's size from its header.
bool ReadJpegSize(std::span<const uint8_t> bytes, TXSize& size);

// Encodes a 24- or 32-bit bitmap (the fourth byte is ignored) with the given
// quality (limited to 1..100) and the codec's defaults otherwise (4:2:0 chroma,
// baseline Huffman tables). out receives the whole file.
bool EncodeJpeg(const TXBitmap& bitmap, int quality, std::vector<uint8_t>& out);

}  // namespace kelo
