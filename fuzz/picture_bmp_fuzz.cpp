// The bitmap decoder, as a file and as the image of an icon.

#include <cstdint>
#include <span>

#include "imaging/codec_bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelo;
  std::span<const uint8_t> bytes(data, size);
  TXBitmap out;
  DecodeBmp(bytes, out);
  if (size > 14) DecodeIconDib(bytes.subspan(14), out);
  return 0;
}
