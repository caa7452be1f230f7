/*
 * Makes one-colour 24-bit pictures for tests and encodes them as PNG or JPEG, optionally writing
 * them to a file. Each failure adds a non-fatal test failure and reaches the caller as empty bytes
 * or false.
 */
#include "testing/pictures.h"

#include <gtest/gtest.h>

#include "core/stream.h"
#include "imaging/bitmap.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"

namespace kelo::test_support {

std::vector<uint8_t> PlainPicture(int width, int height, uint32_t color, TXPictureFormat format, int quality) {
  TXBitmap bitmap(pf24bit);
  std::vector<uint8_t> bytes;
  if (!bitmap.SetSize(width, height)) {
    ADD_FAILURE() << "no " << width << " x " << height << " bitmap";
    return bytes;
  }
  bitmap.Fill(color);
  const bool encoded =
      format == TXPictureFormat::Png ? EncodePng(bitmap, false, bytes) : EncodeJpeg(bitmap, quality, bytes);
  if (!encoded) {
    ADD_FAILURE() << "the picture was not encoded";
    bytes.clear();
  }
  return bytes;
}

bool WritePlainPicture(const std::string& path, int width, int height, uint32_t color, TXPictureFormat format,
                       int quality) {
  const std::vector<uint8_t> bytes = PlainPicture(width, height, color, format, quality);
  // Empty bytes have already added a failure, so none is added here.
  if (bytes.empty()) return false;
  if (WriteFileAtomic(path, bytes)) return true;
  ADD_FAILURE() << "cannot write " << path;
  return false;
}

}  // namespace kelo::test_support
