// Damaged files: every fixture with bytes changed at random or cut short must
// load or fail cleanly, never crash or read outside its data (run it under the
// sanitizers: cmake -DKELO_SANITIZE=ON).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "imaging/graphic.h"
#include "imaging/tests/test_pictures.h"

namespace kelo {
namespace {

TEST(Mutation, DamagedFixturesLoadOrFailCleanly) {
  struct Fixture {
    const char* file;
    std::string_view kind;
    size_t from;  // the first byte changed
  } fixtures[] = {
      {"quad.jpg", kJpegClass, 0},          {"quad_progressive.jpg", kJpegClass, 0}, {"quad_cmyk.jpg", kJpegClass, 0},
      {"quad_palette_trns.png", kPngClass, 0}, {"quad_interlaced.png", kPngClass, 0}, {"quad_gray16.png", kPngClass, 0},
      {"checker_1.bmp", kBitmapClass, 0},   {"quad_16.bmp", kBitmapClass, 0},        {"quad_32.bmp", kBitmapClass, 0},
      {"sizes.ico", kIconClass, 0},
      // Compressed bitmaps may cover any size with a few bytes (undrawn pixels stay
      // black), so a changed header can ask for a legitimately huge picture: change
      // only the colour table and the compressed data here.
      {"quad_8_rle.bmp", kBitmapClass, 54},
  };
  std::mt19937 random(20240611);
  for (const auto& [file, kind, from] : fixtures) {
    const std::vector<uint8_t> original = test::Fixture(file);
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> bytes = original;
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < changes; ++i) bytes[from + random() % (bytes.size() - from)] = static_cast<uint8_t>(random());
      if (round % 5 == 0) bytes.resize(random() % bytes.size());
      TXPicture picture;
      errors::Clear();
      if (picture.LoadFromBytes(kind, bytes)) {
        EXPECT_FALSE(picture.Empty());
        EXPECT_LE(int64_t{picture.Width()} * picture.Height(), kMaxPicturePixels);
      } else {
        EXPECT_TRUE(picture.Empty()) << file << " round " << round;
        EXPECT_FALSE(errors::LastText().empty()) << file << " round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace kelo
