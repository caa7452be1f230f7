// The JPEG decoder, its size reader and the camera orientation reader.

#include <cstdint>
#include <span>

#include "imaging/codec_jpeg.h"
#include "imaging/orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelo;
  std::span<const uint8_t> bytes(data, size);
  TXSize pictureSize;
  ReadJpegSize(bytes, pictureSize);
  JpegOrientation(bytes);
  TXBitmap out;
  DecodeJpeg(bytes, out);
  return 0;
}
