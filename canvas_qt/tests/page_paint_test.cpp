// The paint pipeline drawn through the Qt canvas, checked by pixel probes.
// Runs on Qt's offscreen platform.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "canvas_qt/qt_canvas.h"
#include "core/stream.h"
#include "imaging/codec_png.h"
#include "page/page_painter.h"

namespace kelo {
namespace {

constexpr TXColor kGrey = 0x808080;
constexpr TXColor kRed = 0x0000FF;
constexpr TXColor kBlue = 0xFF0000;

class PagePaint : public ::testing::Test {
 protected:
  // Forces the offscreen platform even when a display is named; it takes effect only if no
  // QGuiApplication exists yet, because EnsureGuiApplication makes just one per process.
  static void SetUpTestSuite() { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    page.SetWidth(200);
    page.SetHeight(100);
    page.Background().m_bgColor = kGrey;
  }
  // The cast back to T is valid because the item passed to AddItem was created as a T.
  template <class T>
  T& Add(int left, int top, int w, int h) {
    auto item = std::make_unique<T>();
    item->SetLeft(left);
    item->SetTop(top);
    item->SetWidth(w);
    item->SetHeight(h);
    return static_cast<T&>(page.AddItem(std::move(item)));
  }
  // A failed render marks the test failed but still returns the bitmap, so the pixel probes that
  // follow also run.
  TXBitmap Render() {
    TXBitmap out;
    EXPECT_TRUE(painter.Render(page, out));
    return out;
  }

  TXQtCanvasFactory canvases;
  TXPagePainter painter{canvases};
  TXPageObject page;
};

// A PNG picture of w x h in one colour, with a 2 x 2 block of another at (1, 1).
void SetPicture(TXImageObject& image, int w, int h, TXColor fill, TXColor spot) {
  TXBitmap pixels(pf32bit);
  ASSERT_TRUE(pixels.SetSize(w, h));
  pixels.Fill(fill);
  pixels.FillRect({1, 1, 3, 3}, spot);
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePng(pixels, false, png));
  TXMemoryStream stream(png);
  ASSERT_TRUE(image.LoadFromStream("TPngImage", stream));
}

TEST_F(PagePaint, MagentaInAPhotoIsNoHoleButAKeyedItemShowsThePage) {
  auto& photo = Add<TXDImageItem>(10, 10, 20, 20);
  SetPicture(photo.Image(), 20, 20, kBlue, kMagenta);
  auto& icon = Add<TXDLiveImageItem>(50, 10, 20, 20);
  SetPicture(icon.Image(), 20, 20, kBlue, kMagenta);
  // Only the keyed icon treats magenta as a hole; the photo gets no transparent colour, so its
  // magenta block stays visible.
  icon.SetTransparentColor(kMagenta);
  icon.m_bgColor = kMagenta;
  const TXBitmap out = Render();
  EXPECT_EQ(out.ColorAt(11, 11), kMagenta);  // the photo keeps its magenta pixels
  EXPECT_EQ(out.ColorAt(15, 15), kBlue);
  EXPECT_EQ(out.ColorAt(51, 11), kGrey);     // the icon's key colour is a hole
  EXPECT_EQ(out.ColorAt(55, 15), kBlue);
  // The fourth byte is the pixel's alpha: a keyed hole shows the page underneath and leaves the
  // output opaque.
  EXPECT_EQ(out.Pixel(51, 11)[3], 255);
}

TEST_F(PagePaint, AlphaComposesTheItemOverThePage) {
  struct Case {
    uint8_t alpha;
    TXColor expected;
  } cases[] = {{0, kGrey}, {255, kRed}, {128, RGBColor(192, 64, 64)}};
  for (const Case& c : cases) {
    // Each case starts from an empty page, so earlier cases' shapes cannot show through.
    page.ClearItems();
    page.Background().m_bgColor = kGrey;
    auto& shape = Add<TXDBorderItem>(10, 10, 30, 30);
    shape.m_bgColor = kRed;
    shape.SetAlpha(c.alpha);
    const TXBitmap out = Render();
    EXPECT_EQ(out.ColorAt(20, 20), c.expected) << int(c.alpha);
    EXPECT_EQ(out.ColorAt(5, 5), kGrey);
  }
}

TEST_F(PagePaint, BgAlphaAndTransparentBackgrounds) {
  auto& strip = Add<TXDBorderItem>(0, 0, 50, 100);
  strip.m_bgColor = clBlack;
  strip.SetUseBgAlpha(true);
  strip.SetBgAlpha(64);
  auto& clear = Add<TXDBorderItem>(100, 0, 50, 100);
  clear.m_bgColor = kNoColor;
  clear.m_borderWidth = 2;
  clear.m_borderColor = kRed;
  clear.SetAlpha(10);  // not applied: the item composes over the page
  const TXBitmap out = Render();
  // Black at background alpha 64 over grey 128 darkens each channel by about a quarter, to 96.
  EXPECT_EQ(out.ColorAt(25, 50), RGBColor(96, 96, 96));
  EXPECT_EQ(out.ColorAt(125, 50), kGrey);
  // x = 100 is the clear item's left border column, drawn in red even though its inside stays the
  // page's grey.
  EXPECT_EQ(out.ColorAt(100, 50), kRed);
}

TEST_F(PagePaint, FlatAndBlendedBorders) {
  auto& flat = Add<TXDBorderItem>(10, 10, 40, 40);
  flat.m_bgColor = clWhite;
  flat.m_borderWidth = 4;
  flat.m_borderColor = kBlue;
  auto& raised = Add<TXDBorderItem>(100, 10, 40, 40);
  raised.m_bgColor = kGrey;
  raised.m_borderWidth = 6;
  raised.m_borderColor = kGrey;
  raised.m_borderStyle = bsBlendRaised;
  const TXBitmap out = Render();
  // The paint size is the size plus twice the border.
  EXPECT_EQ(out.ColorAt(10, 10), kBlue);
  EXPECT_EQ(out.ColorAt(13, 30), kBlue);
  EXPECT_EQ(out.ColorAt(14, 30), clWhite);
  // 40 wide plus 2 x 4 border is 48 pixels from x = 10 through 57, so 57 is the last border
  // column, 58 lies outside and the inside starts at 14.
  EXPECT_EQ(out.ColorAt(57, 57), kBlue);
  EXPECT_EQ(out.ColorAt(58, 58), kGrey);
  // Raised: light at the top and left, dark at the bottom and right.
  EXPECT_GT(ColorRed(out.ColorAt(120, 10)), 0x80);
  EXPECT_GT(ColorRed(out.ColorAt(100, 30)), 0x80);
  // The raised item is 40 + 2 x 6 = 52 pixels from 100 and from 10, so row 61 and column 151 are
  // its last border pixels.
  EXPECT_LT(ColorRed(out.ColorAt(120, 61)), 0x80);
  EXPECT_LT(ColorRed(out.ColorAt(151, 30)), 0x80);
  EXPECT_EQ(out.ColorAt(125, 30), kGrey);
}

TEST_F(PagePaint, OnePixelShadowAtADpiThatScalesItAway) {
  page.SetDPI(96);
  // The ratio 5292 / 200 equals 2540 / 96, so one pixel at 96 dpi is about 26.46 units and the
  // 1-unit shadow offsets fall far below a pixel.
  page.SetWidth(5292);   // 200 pixels at 96 dpi
  page.SetHeight(2646);  // 100 pixels
  auto& shape = Add<TXDShapeItem>(0, 0, 1058, 1058);  // 40 x 40 pixels
  shape.m_bgColor = clWhite;
  shape.m_shadowDX = 1;
  shape.m_shadowDY = 1;
  shape.m_shadowColor = clBlack;
  const TXBitmap out = Render();
  EXPECT_EQ(out.Width(), 200);
  EXPECT_EQ(out.ColorAt(20, 20), clWhite);
  // The body spans columns 0 to 39; the shadow still shows as exactly one pixel at column 40 and
  // none at 41.
  EXPECT_EQ(out.ColorAt(40, 20), clBlack);  // the shadow's 1-pixel column right of the body
  EXPECT_EQ(out.ColorAt(20, 40), clBlack);
  EXPECT_EQ(out.ColorAt(41, 20), kGrey);
  EXPECT_EQ(out.ColorAt(0, 40), kGrey);
}

TEST_F(PagePaint, BlendedTextIsAReliefThatIgnoresItsColour) {
  auto& text = Add<TXDTextItem>(10, 10, 150, 60);
  text.m_text = "Relief";
  text.m_textStyle = tsBlendRaised;
  text.m_textColor = kBlue;
  text.m_blendContrast = 63;
  text.Font().m_height = -40;
  const TXBitmap out = Render();
  int lighter = 0, darker = 0, blue = 0;
  for (int y = 10; y < 70; ++y)
    for (int x = 10; x < 160; ++x) {
      const TXColor c = out.ColorAt(x, y);
      // Pixels whose red equals their blue are grey tones: lighter ones form the relief's
      // highlight and darker ones its shade.
      lighter += ColorRed(c) > 0x80 && ColorRed(c) == ColorBlue(c);
      darker += ColorRed(c) < 0x80 && ColorRed(c) == ColorBlue(c);
      blue += c == kBlue;
    }
  EXPECT_GT(lighter, 50);
  EXPECT_GT(darker, 50);
  // No pixel keeps the item's blue, showing that the blend ignores the text colour.
  EXPECT_EQ(blue, 0);
}

TEST_F(PagePaint, BlendedPictureIsPressedIntoThePage) {
  auto& advert = Add<TXDLiveImageItem>(20, 20, 60, 40);
  SetPicture(advert.Image(), 60, 40, kRed, kRed);
  advert.m_imageStyle = isBlendRaised;
  advert.m_blendContrast = 50;  // mask 100: no channel saturates
  const TXBitmap out = Render();
  // Raised: the light copy at the top-left, the dark one a pixel further; the
  // picture's own colour never shows.
  EXPECT_GT(ColorRed(out.ColorAt(20, 20)), 0x80);
  EXPECT_EQ(ColorRed(out.ColorAt(20, 20)), ColorBlue(out.ColorAt(20, 20)));
  EXPECT_LT(ColorRed(out.ColorAt(80, 60)), 0x80);
  EXPECT_EQ(out.ColorAt(50, 40), kGrey);  // inside, light and dark cancel out
  EXPECT_EQ(out.ColorAt(19, 19), kGrey);
}

TEST_F(PagePaint, CopyrightBandAcrossTheBottomOfThePicture) {
  auto& photo = Add<TXDImageItem>(0, 0, 200, 100);
  SetPicture(photo.Image(), 40, 20, kBlue, kBlue);
  photo.m_copyright = "(c) Ann 2027";
  const TXBitmap out = Render();
  EXPECT_EQ(out.ColorAt(100, 50), kBlue);
  // Rows 76 to 99 are black and row 75 is still the picture, giving 24 rows.
  EXPECT_EQ(out.ColorAt(2, 99), clBlack);  // the band is 24 pixels high
  EXPECT_EQ(out.ColorAt(2, 76), clBlack);
  EXPECT_EQ(out.ColorAt(2, 75), kBlue);
  int white = 0;
  for (int y = 76; y < 100; ++y)
    for (int x = 0; x < 200; ++x) white += ColorRed(out.ColorAt(x, y)) > 200;  // anti-aliased white text
  EXPECT_GT(white, 10);
  EXPECT_EQ(out.ColorAt(2, 80), clBlack);
}

TEST_F(PagePaint, BackgroundItemFadesTowardsWhite) {
  page.Background().SetAlpha(127);
  page.Background().m_bgColor = clBlack;
  const TXBitmap out = Render();
  // Black at alpha 127 fading towards white leaves 255 - 127 = 128 in each channel.
  EXPECT_EQ(out.ColorAt(0, 0), RGBColor(128, 128, 128));
}

TEST_F(PagePaint, ExportRendersAtADpiIn24BitsWithoutCaching) {
  auto& shape = Add<TXDBorderItem>(10, 10, 30, 30);
  shape.m_bgColor = kRed;
  TXBitmap out;
  ASSERT_TRUE(painter.Export(page, 254, out));  // 200 x 100 units are 20 x 10 pixels
  EXPECT_EQ(out.Format(), pf24bit);
  EXPECT_EQ(out.Size(), (TXSize{20, 10}));
  EXPECT_EQ(out.ColorAt(2, 2), kRed);
  // Export leaves the item dirty and its content bitmap empty, showing that the export result was
  // not kept as the item's cache.
  EXPECT_TRUE(shape.Dirty());
  EXPECT_TRUE(shape.ContentBitmap().Empty());
}

TEST(QtFonts, DefaultFontIsTahomaOnlyWhenInstalled) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TXQtCanvasFactory canvases;
  // DefaultFontName relies on the lookup the factory constructor installs, so the factory must
  // exist before the call.
  EXPECT_EQ(DefaultFontName(), canvases.HasFontFamily("Tahoma") ? "Tahoma" : "Arial");
  EXPECT_FALSE(canvases.ResolvedFamily("Arial").empty());
}

}  // namespace
}  // namespace kelo
