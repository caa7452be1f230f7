// The PNG decoder.

#include <cstdint>
#include <span>

#include "imaging/codec_png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelo;
  TXBitmap out;
  bool hasAlpha = false;
  // Only the decode runs; the bitmap, the alpha flag and the result are not examined.
  DecodePng(std::span<const uint8_t>(data, size), out, hasAlpha);
  return 0;
}
