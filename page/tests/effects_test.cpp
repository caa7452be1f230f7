// The pixel effects of the paint pipeline.

#include <gtest/gtest.h>

#include <numeric>

#include "page/effects.h"

namespace kelo {
namespace {

TEST(Effects, GaussianKernelIsNormalisedAndCut) {
  const std::vector<float> k = GaussianKernel(1.2);
  ASSERT_EQ(k.size() % 2, 1u);
  EXPECT_NEAR(std::accumulate(k.begin(), k.end(), 0.0), 1.0, 1e-6);
  EXPECT_LT(k.size(), 11u);  // the tails below 1/510 are gone
  EXPECT_GT(k.size(), 5u);
  for (size_t i = 0; i < k.size() / 2; ++i) EXPECT_FLOAT_EQ(k[i], k[k.size() - 1 - i]);
}

// Every fourth byte starts at 7 (0 at one corner) and every one ends at 255, so the blur rewrites
// that byte rather than averaging it.
TEST(Effects, BlurKeepsUniformColoursAndDefinesTheFourthByte) {
  TXBitmap b(pf32bit);
  ASSERT_TRUE(b.SetSize(9, 5));
  b.Fill(RGBColor(10, 200, 30));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) b.Pixel(x, y)[3] = 7;
  // Only red differs across the line at x = 4, so red spreads while green stays exactly 200 under
  // a kernel that sums to one.
  b.FillRect({4, 0, 5, 5}, RGBColor(255, 200, 30));
  b.Pixel(0, 0)[3] = 0;
  GaussianBlur(b, 1.2);
  EXPECT_EQ(b.ColorAt(0, 2), RGBColor(10, 200, 30));  // far from the line: unchanged
  EXPECT_GT(ColorRed(b.ColorAt(3, 2)), 10);          // the line spreads
  EXPECT_LT(ColorRed(b.ColorAt(4, 2)), 255);
  EXPECT_EQ(ColorGreen(b.ColorAt(4, 2)), 200);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(b.Pixel(x, y)[3], 255);
}

TEST(Effects, ReliefMaskAndPress) {
  TXBitmap mask(pf32bit);
  ASSERT_TRUE(mask.SetSize(2, 1));
  mask.Pixel(0, 0)[2] = 255;
  mask.Pixel(1, 0)[2] = 100;
  MakeReliefMask(mask, 63);  // v = 255 - 113 = 142
  EXPECT_EQ(mask.ColorAt(0, 0), RGBColor(113, 113, 113));
  EXPECT_EQ(mask.ColorAt(1, 0), clBlack);

  TXBitmap content(pf32bit);
  ASSERT_TRUE(content.SetSize(3, 2));
  content.Fill(RGBColor(100, 100, 100));
  // With the mask's grey of 113, 100 - 113 clamps to black at the mask's position and 100 + 113 =
  // 213 one pixel down and right. Pixel (2, 0) lies outside both placements of the 2 x 1 mask.
  ApplyRelief(content, mask, 1, false);  // lowered: dark at (0, 0), light at (1, 1)
  EXPECT_EQ(content.ColorAt(0, 0), clBlack);
  EXPECT_EQ(content.ColorAt(1, 1), RGBColor(213, 213, 213));
  EXPECT_EQ(content.ColorAt(2, 0), RGBColor(100, 100, 100));
}

TEST(Effects, ComposeAndKeyOut) {
  TXBitmap page(pf32bit), item(pf32bit);
  ASSERT_TRUE(page.SetSize(4, 1));
  page.Fill(clWhite);
  ASSERT_TRUE(item.SetSize(3, 1));
  item.Fill(0xFF00FF);
  // Clearing one byte makes the middle pixel a different colour, so KeyOut must leave it opaque.
  item.Pixel(1, 0)[0] = 0;  // another colour
  KeyOut(item, kNoColor);
  EXPECT_EQ(item.Pixel(0, 0)[3], 255);
  KeyOut(item, 0xFF00FF);
  EXPECT_EQ(item.Pixel(0, 0)[3], 0);
  EXPECT_EQ(item.Pixel(1, 0)[3], 255);
  // At x = 1 the item's keyed-out first pixel leaves the white page showing, and its opaque second
  // pixel is copied to x = 2.
  ComposeOver(page, 1, 0, item, 255);
  EXPECT_EQ(page.ColorAt(1, 0), clWhite);
  EXPECT_EQ(page.ColorAt(2, 0), item.ColorAt(1, 0));
  ComposeOver(page, -2, 0, item, 0);  // nothing at opacity 0, nothing outside
  EXPECT_EQ(page.ColorAt(0, 0), clWhite);
}

}  // namespace
}  // namespace kelo
