#pragma once

// Shared test support: pictures made here, for the tests that import, show or
// store photos. No picture is taken from elsewhere.
//
//   ASSERT_TRUE(test_support::WritePlainPicture(m_temp / "a.jpg", 320, 200, 0x406080));
//
// A plain picture is one colour (a TXColor: red in the low byte) over a 24-bit
// bitmap, encoded by our own codecs, so the same call always gives the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace kelo::test_support {

enum class TXPictureFormat { Jpeg, Png };

// The encoded bytes of a plain picture: a JPEG at `quality` or a PNG (which
// ignores it). A failure to encode is a test failure and gives no bytes.
std::vector<uint8_t> PlainPicture(int width, int height, uint32_t color, TXPictureFormat format = TXPictureFormat::Jpeg,
                                  int quality = 90);
// Writes a plain picture to `path`; false, with a test failure, when it cannot.
bool WritePlainPicture(const std::string& path, int width, int height, uint32_t color,
                       TXPictureFormat format = TXPictureFormat::Jpeg, int quality = 90);

}  // namespace kelo::test_support
