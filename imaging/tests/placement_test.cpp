// Size rules and placement modes: where a picture lands in a rectangle.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/filter_kernel.h"
#include "imaging/placement.h"
#include "imaging/tests/test_pictures.h"

namespace kelo {
namespace {

// Each case names a size rule and the box it must fit. FitInside scales down only and rounds
// halves to even: 4x1 into 2x2 scales by 0.5 to 2 x 0.5, which rounds to 0, while 4x5 into 2x10
// gives 2 x 2.5, which rounds to 2. BestFit scales either way: 800x600 into 1920x1280 is limited
// by height, giving 800 * 1280 / 600 = 1706.7, rounded to 1707. Cover takes the larger ratio: for
// 4000x3000 into 1920x1080 that is 0.48 rather than 0.36, so the result is 1920x1440.
TEST(SizeRules, Examples) {
  struct Case {
    const char* rule;
    TXSize (*fn)(int, int, int, int);
    int w, h, boxW, boxH;
    TXSize expect;
  } cases[] = {
      {"fit inside", FitInside, 4000, 3000, 1920, 1440, {1920, 1440}},
      {"fit inside", FitInside, 3000, 4000, 150, 100, {75, 100}},
      {"fit inside", FitInside, 4000, 3000, 192, 192, {192, 144}},
      {"fit inside never enlarges", FitInside, 100, 80, 192, 192, {100, 80}},
      {"fit inside keeps no size", FitInside, 0, 50, 10, 10, {0, 50}},
      {"fit inside ties to even (0.5)", FitInside, 4, 1, 2, 2, {2, 0}},
      {"fit inside ties to even (2.5)", FitInside, 4, 5, 2, 10, {2, 2}},
      {"best fit", BestFit, 800, 600, 1920, 1280, {1707, 1280}},
      {"best fit reduces too", BestFit, 4000, 3000, 1920, 1280, {1707, 1280}},
      {"best fit enlarges", BestFit, 100, 50, 300, 200, {300, 150}},
      {"cover, wider box", Cover, 4000, 3000, 1920, 1080, {1920, 1440}},
      {"cover, taller box", Cover, 3000, 4000, 1080, 1920, {1440, 1920}},
      {"cover of nothing", Cover, 0, 10, 100, 100, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.fn(c.w, c.h, c.boxW, c.boxH), c.expect)
        << c.rule << ": " << c.w << "x" << c.h << " into " << c.boxW << "x" << c.boxH;
  }
}

// Three distinct colours let every canvas pixel be sorted into picture, brush or untouched.
constexpr TXColor kPicture = 0x0000FF, kBrush = 0xFF0000, kOld = 0x00FF00;

// A 12 x 8 canvas in the old colour, a placement into all of it, and the
// rectangle the picture ended up in (its bounding box).
TXRect Placed(TXPlacement mode, int pw, int ph, TXPlaceOptions options = {}) {
  // Any pixel still in kOld after drawing shows that the brush missed part of the rectangle.
  TXBitmap canvas(pf32bit);
  canvas.SetSize(12, 8);
  canvas.Fill(kOld);
  TXBitmap picture(pf32bit);
  picture.SetSize(pw, ph);
  picture.Fill(kPicture);
  options.brush = TXBrush::Solid(kBrush);
  EXPECT_TRUE(DrawPlaced(canvas, canvas.Bounds(), {picture, false}, mode, options));
  // The box starts inverted (left 12, right 0), so the first picture pixel found sets it.
  TXRect r{12, 8, 0, 0};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) {
      const TXColor c = canvas.ColorAt(x, y);
      EXPECT_NE(c, kOld) << "the brush must fill the whole rectangle";
      // Right and bottom are exclusive, hence the x + 1 and y + 1.
      if (c == kPicture) r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
    }
  }
  return r;
}

// Every case runs once without a kernel and once with ImportKernel, and both must give the same
// rectangle. For example, FitInside centres a 2x4 picture in 12x8 at ((12 - 2) / 2, (8 - 4) / 2) =
// (5, 2). BestFit enlarges it to 4x8 at x 4. Cover stretches the 30x2 picture to a height of 8, so
// it is cut on both sides.
TEST(Placement, ModesPlaceThePicture) {
  struct Case {
    const char* name;
    TXPlacement mode;
    int pw, ph;
    TXRect expect;
  } cases[] = {
      {"stretch", TXPlacement::Stretch, 2, 4, {0, 0, 12, 8}},
      {"fit inside, centred, not enlarged", TXPlacement::FitInside, 2, 4, {5, 2, 7, 6}},
      {"fit inside, reduced", TXPlacement::FitInside, 24, 8, {0, 2, 12, 6}},
      {"best fit, enlarged", TXPlacement::BestFit, 2, 4, {4, 0, 8, 8}},
      {"fit width overflows and is cut", TXPlacement::FitWidth, 2, 4, {0, 0, 12, 8}},
      {"fit width, centred vertically", TXPlacement::FitWidth, 6, 2, {0, 2, 12, 6}},
      {"fit height, centred horizontally", TXPlacement::FitHeight, 2, 4, {4, 0, 8, 8}},
      {"cover", TXPlacement::Cover, 2, 4, {0, 0, 12, 8}},
      {"cover, wide picture", TXPlacement::Cover, 30, 2, {0, 0, 12, 8}},
  };
  for (const Case& c : cases) {
    // The cast gives the list one element type, since a bare nullptr and a pointer would not
    // deduce together.
    for (const TXFilterKernel* kernel : {static_cast<const TXFilterKernel*>(nullptr), &ImportKernel()}) {
      TXPlaceOptions o;
      o.kernel = kernel;
      EXPECT_EQ(Placed(c.mode, c.pw, c.ph, o), c.expect) << c.name << (kernel ? ", resampled" : ", plain");
    }
  }
}

TEST(Placement, TilesRepeatAndCut) {
  // A 5 x 3 picture whose blue is its x + 10 y, tiled over 12 x 8.
  TXBitmap picture(pf32bit);
  picture.SetSize(5, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) picture.Pixel(x, y)[0] = static_cast<uint8_t>(x + 10 * y);
  }
  TXBitmap canvas(pf32bit);
  TXPlaceOptions o;
  // The canvas has no size before this call; the 12x8 reads below rely on the call giving it that
  // size.
  ASSERT_TRUE(DrawPlacedSized(canvas, 12, 8, {picture, false}, TXPlacement::Tile, o));
  for (int y = 0; y < 8; ++y) {
    // Pixel (7, 4) reads tile pixel (2, 1), so its blue is 2 + 10 = 12.
    for (int x = 0; x < 12; ++x) ASSERT_EQ(canvas.Pixel(x, y)[0], x % 5 + 10 * (y % 3)) << x << "," << y;
  }
  // Tiles keep their phase from the rectangle's corner, also off the canvas.
  ASSERT_TRUE(DrawPlaced(canvas, {-3, -2, 12, 8}, {picture, false}, TXPlacement::Tile, o));
  for (int y = 0; y < 8; ++y) {
    // With the corner at (-3, -2), canvas pixel (0, 0) is tile pixel (3, 2), whose blue is 23.
    for (int x = 0; x < 12; ++x) ASSERT_EQ(canvas.Pixel(x, y)[0], (x + 3) % 5 + 10 * ((y + 2) % 3)) << x << "," << y;
  }
  // At a given tile size each tile is the picture stretched to it.
  o.tileSize = {10, 6};
  ASSERT_TRUE(DrawPlacedSized(canvas, 12, 8, {picture, false}, TXPlacement::Tile, o));
  EXPECT_EQ(canvas.Pixel(0, 0)[0], 0);
  EXPECT_EQ(canvas.Pixel(9, 5)[0], 24);
  EXPECT_EQ(canvas.Pixel(10, 6)[0], 0);
  EXPECT_EQ(canvas.Pixel(11, 7)[0], 0);
}

TEST(Placement, FramedThumbnail) {
  TXBitmap canvas(pf32bit);
  TXBitmap picture(pf32bit);
  picture.SetSize(2, 4);
  picture.Fill(kPicture);
  TXPlaceOptions o;
  o.brush = TXBrush::Solid(kBrush);
  o.frameTopLeft = 0xAAAAAA;
  o.frameBottomRight = 0x555555;
  ASSERT_TRUE(DrawPlacedSized(canvas, 12, 8, {picture, false}, TXPlacement::FramedThumbnail, o));
  // Inside the 1-pixel margin the picture fits unchanged at (5, 2)-(7, 6); the
  // frame runs around it at x 4..7, y 1..6.
  const char* expect =
      "BBBBBBBBBBBB\n"
      "BBBBTTTRBBBB\n"
      "BBBBTPPRBBBB\n"
      "BBBBTPPRBBBB\n"
      "BBBBTPPRBBBB\n"
      "BBBBTPPRBBBB\n"
      "BBBBRRRRBBBB\n"
      "BBBBBBBBBBBB\n";
  // Any colour outside the four expected ones shows as '?', so a mismatch is visible in the
  // printed grid.
  std::string got;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) {
      const TXColor c = canvas.ColorAt(x, y);
      got += c == kBrush ? 'B' : c == kPicture ? 'P' : c == 0xAAAAAA ? 'T' : c == 0x555555 ? 'R' : '?';
    }
    got += '\n';
  }
  EXPECT_EQ(got, expect);
}

// At its own size with a kernel, every byte, including the fourth, must come through unchanged.
// Neighbouring pixels differ, so any filtering would show.
TEST(Placement, OwnSizeIsNeverFiltered) {
  TXBitmap picture(pf32bit);
  picture.SetSize(9, 7);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 9; ++x) {
      uint8_t* p = picture.Pixel(x, y);
      p[0] = static_cast<uint8_t>(x * 29 ^ y * 71);
      p[1] = static_cast<uint8_t>(x * y * 13);
      p[2] = static_cast<uint8_t>(255 - x * 20);
      p[3] = 255;
    }
  }
  TXBitmap canvas(pf32bit);
  TXPlaceOptions o;
  o.kernel = &ImportKernel();
  ASSERT_TRUE(DrawPlacedSized(canvas, 9, 7, {picture, false}, TXPlacement::Stretch, o));
  for (int y = 0; y < 7; ++y) EXPECT_EQ(std::memcmp(canvas.ScanLine(y), picture.ScanLine(y), 9 * 4), 0) << y;
}

TEST(Placement, TransparentPicturesShowWhatIsBehind) {
  // Left half transparent, right half opaque red, resampled onto a grey canvas.
  TXBitmap picture(pf32bit);
  picture.SetSize(40, 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      uint8_t* p = picture.Pixel(x, y);
      p[0] = p[1] = 0;
      p[2] = 255;
      p[3] = x < 20 ? 0 : 255;
    }
  }
  // The 24-bit canvas has no fourth byte, so the transparent half can only leave the grey in
  // place.
  TXBitmap canvas(pf24bit);
  canvas.SetSize(20, 10);
  canvas.Fill(0x444444);
  // Halving 40x20 to 20x10 puts canvas x 2 over fully transparent source columns and x 17 over
  // opaque ones. Red written to byte 2 reads back as TXColor 0x0000FF.
  ASSERT_TRUE(DrawPicture(canvas, canvas.Bounds(), {picture, true}, &ImportKernel(), canvas.Bounds()));
  EXPECT_EQ(canvas.ColorAt(2, 5), 0x444444);
  EXPECT_EQ(canvas.ColorAt(17, 5), 0x0000FF);

  // A clear brush keeps the canvas; a transparent canvas receives the picture as it is.
  TXBitmap clear(pf32bit);
  TXPlaceOptions o;
  o.brush = TXBrush::None();
  // With no brush, the empty canvas takes the picture's fourth byte as it is: 0 at x 0 and 19, 255
  // at x 20 and 39. Colour is checked only where the picture is opaque.
  ASSERT_TRUE(DrawPlacedSized(clear, 40, 20, {picture, true}, TXPlacement::Stretch, o));
  for (int x : {0, 19, 20, 39}) {
    EXPECT_EQ(clear.Pixel(x, 3)[3], picture.Pixel(x, 3)[3]) << x;
    if (x >= 20) {
      EXPECT_EQ(clear.ColorAt(x, 3), 0x0000FF) << x;
    }
  }
}

TEST(Placement, IconsDrawTheirBestImage) {
  std::vector<uint8_t> ico = test::Fixture("sizes.ico");  // 16 red, 32 green, 48 blue (bitmaps), 256 white (PNG)
  TXBitmap canvas(pf32bit);
  canvas.SetSize(100, 60);
  canvas.Fill(0x444444);
  // The 16x16 rectangle takes the red 16 image, and the 48x48 one takes the blue 48 image, read
  // back as 0xFF0000.
  ASSERT_TRUE(DrawIcon(canvas, TXRect::FromSize(0, 0, 16, 16), ico, canvas.Bounds()));
  ASSERT_TRUE(DrawIcon(canvas, TXRect::FromSize(20, 0, 48, 48), ico, canvas.Bounds()));
  // For 30 x 30 the larger 32 never displaces the smaller 16, which is scaled up.
  ASSERT_TRUE(DrawIcon(canvas, TXRect::FromSize(70, 0, 30, 30), ico, canvas.Bounds()));
  EXPECT_EQ(canvas.ColorAt(8, 8), 0x0000FF);
  EXPECT_EQ(canvas.ColorAt(44, 24), 0xFF0000);
  EXPECT_EQ(canvas.ColorAt(85, 15), 0x0000FF);
  EXPECT_EQ(canvas.ColorAt(99, 29), 0x0000FF);
  EXPECT_EQ(canvas.ColorAt(8, 40), 0x444444);
  // Cut to 30 bytes, the icon data no longer loads, and DrawIcon reports failure.
  ico.resize(30);
  EXPECT_FALSE(DrawIcon(canvas, TXRect::FromSize(0, 0, 16, 16), ico, canvas.Bounds()));
}

}  // namespace
}  // namespace kelo
