// The mosaic illustration: the mosaic's size and tiles, every style's layout,
// the shadow frame shortened to the mosaic, transparency kept in the PNG and
// white beneath the JPEG, records without pictures, and failed writes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/stream.h"
#include "data/carried_files.h"
#include "desktop/mosaic.h"
#include "imaging/codec_png.h"
#include "imaging/graphic.h"
#include "imaging/image_classes.h"
#include "package/package_classes.h"
#include "streams/stream_classes.h"
#include "page/page_classes.h"
#include "persist/persist_classes.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {

// Eight distinct colours. AddPictures gives picture i colour i mod 8, so with up to eight pictures
// each tile's colour identifies its picture.
constexpr TXColor kColors[] = {0x2030C0, 0x20C040, 0xC04020, 0x808000, 0x008080, 0x800080, 0x404040, 0xA0A0F0};

class Mosaic : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterPersistClasses(ClassRegistry());
    RegisterStreamClasses(ClassRegistry());
    RegisterImageClasses(ClassRegistry());
    RegisterPageClasses(ClassRegistry());
    RegisterPackageClasses(ClassRegistry());
  }

  // A record with a plain picture of that colour and size (none when width is 0).
  void AddRecord(TXColor color, int width = 640, int height = 480) {
    // The record is added even when width is 0, so records without a picture still take a slot in
    // the collection.
    TXFotoItem* item = fotos.Add();
    if (width == 0) return;
    TXBitmap pixels(pf32bit);
    ASSERT_TRUE(pixels.SetSize(width, height));
    pixels.Fill(color);
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(pixels, false, png));
    TXMemoryStream stream(png);
    ASSERT_TRUE(item->Data().LoadFromStream("TPngImage", stream));
  }
  void AddPictures(int n) {
    for (int i = 0; i < n; ++i) AddRecord(kColors[i % 8]);
  }

  // Frames that are see-through except a marked bottom strip: rows from
  // 800 + y0 hold blue = row - 800 at alpha 200.
  static void MarkedFrame(TXBitmap& b, TXSize size, int y0) {
    ASSERT_TRUE(b.SetSize(size.width, size.height));
    // Worked numbers: for the mosaic frame, y0 10 marks rows 810 to 827 with blue 10 to 27.
    for (int y = 800 + y0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) {
        uint8_t* p = b.Pixel(x, y);
        // Only the low byte of row - 800 is kept. For example, vert row 1334 gives 534, stored as
        // 22.
        p[0] = static_cast<uint8_t>(y - 800);
        p[3] = 200;
      }
  }
  void SetUp() override {
    // An offset of -280 puts the strip from row 520, under the pictures that end at 517. The horz
    // frame is used as it is, so the strip does not move.
    MarkedFrame(shadows.horz, kShadowHorzSize, -280);  // rows from 520, below the pictures
    // 534 matches the mosaic's top in the vertical layout, so the strip moves up to just below the
    // mosaic.
    MarkedFrame(shadows.vert, kShadowVertSize, 534);
    MarkedFrame(shadows.mosaic, kShadowMosaicSize, 10);
    // The preview is larger than 900 x 507, so every layout must resample it down.
    ASSERT_TRUE(preview.SetSize(1920, 1080));
    preview.Fill(0xFF0000);  // blue
  }

  TXFotoCollection fotos;
  TXMosaicShadows shadows;
  TXBitmap preview{pf32bit};
};

// Seven pictures start three rows of three, 600 high. The third row holds only one picture.
TEST_F(Mosaic, SevenPicturesMakeThreeRowsEachTileCoveredByItsPicture) {
  AddPictures(7);
  TXBitmap mosaic;
  ASSERT_TRUE(MakeMosaicBitmap(fotos, mosaic));
  EXPECT_EQ(mosaic.Size(), (TXSize{900, 600}));
  for (int i = 0; i < 7; ++i) {
    // Picture i sits in column i mod 3 and row i / 3. For example, picture 4 sits at (300, 200).
    const int x = (i % 3) * 300, y = (i / 3) * 200;
    // Corners and centre: a 4:3 picture covers the 3:2 tile completely.
    EXPECT_EQ(mosaic.ColorAt(x + 150, y + 100), kColors[i]) << i;
    EXPECT_EQ(mosaic.ColorAt(x, y), kColors[i]) << i;
    EXPECT_EQ(mosaic.ColorAt(x + 299, y + 199), kColors[i]) << i;
  }
  // (450, 500) is in tile 7, the second of the third row, which has no picture and stays white.
  EXPECT_EQ(mosaic.ColorAt(450, 500), clWhite);  // the last row's empty tiles
}

// Fifteen pictures make five rows, 1000 high. Every style cuts the mosaic to 800 rows, so Vertical
// gives 507 + 800 = 1307. Each framed picture keeps its frame's full height, because sh - 800 +
// 800 = sh.
TEST_F(Mosaic, EveryStyleHasItsSizeAndCutsFifteenPicturesToFourRows) {
  AddPictures(15);
  TXBitmap mosaic;
  ASSERT_TRUE(MakeMosaicBitmap(fotos, mosaic));
  EXPECT_EQ(mosaic.Size(), (TXSize{900, 1000}));
  struct Case {
    TXMosaicStyle style;
    TXMosaicShadow shadow;
    TXSize size;
  } cases[] = {
      {TXMosaicStyle::MosaicOnly, TXMosaicShadow::None, {900, 800}},
      {TXMosaicStyle::Vertical, TXMosaicShadow::None, {900, 1307}},
      {TXMosaicStyle::Horizontal, TXMosaicShadow::None, {1470, 507}},
      {TXMosaicStyle::MosaicOnly, TXMosaicShadow::Png, {930, 828}},
      {TXMosaicStyle::Vertical, TXMosaicShadow::Png, {930, 1352}},
      {TXMosaicStyle::Horizontal, TXMosaicShadow::Png, {1517, 533}},
      {TXMosaicStyle::Vertical, TXMosaicShadow::Jpg, {930, 1352}},
  };
  for (const Case& c : cases) {
    TXBitmap out;
    ASSERT_TRUE(ComposeMosaic(c.style, c.shadow, mosaic, preview, shadows, out));
    EXPECT_EQ(out.Size(), c.size) << int(c.style) << " " << int(c.shadow);
  }
}

TEST_F(Mosaic, PlainLayoutsPlaceThePreviewAndTheMosaic) {
  // With two rows there is no cut, and Vertical gives 507 + 400 = 907.
  AddPictures(4);  // two rows: 400 high
  TXBitmap mosaic, out;
  ASSERT_TRUE(MakeMosaicBitmap(fotos, mosaic));

  ASSERT_TRUE(ComposeMosaic(TXMosaicStyle::Vertical, TXMosaicShadow::None, mosaic, preview, shadows, out));
  EXPECT_EQ(out.Size(), (TXSize{900, 907}));
  EXPECT_EQ(out.ColorAt(450, 250), 0xFF0000u);
  EXPECT_EQ(out.ColorAt(150, 507 + 100), kColors[0]);
  // Picture 3 opens the second row at y 200, so its centre is at 507 + 300.
  EXPECT_EQ(out.ColorAt(150, 507 + 300), kColors[3]);

  // Horizontal: the mosaic extended to 800 rows (white) and squeezed into 570 x 507.
  ASSERT_TRUE(ComposeMosaic(TXMosaicStyle::Horizontal, TXMosaicShadow::None, mosaic, preview, shadows, out));
  EXPECT_EQ(out.Size(), (TXSize{1470, 507}));
  // The 900 x 800 mosaic is scaled into 570 x 507. (95, 60) maps back to about (150, 95), the
  // middle of tile 0.
  EXPECT_EQ(out.ColorAt(95, 60), kColors[0]);
  // (285, 400) maps back to about (450, 631), below the 400 real rows and inside the white
  // extension.
  EXPECT_EQ(out.ColorAt(285, 400), clWhite);
  EXPECT_EQ(out.ColorAt(1000, 250), 0xFF0000u);
  // Without a shadow the result is opaque.
  EXPECT_EQ(out.Pixel(1000, 250)[3], 255);
}

TEST_F(Mosaic, ShadowFrameMovesItsBottomEdgeUpUnderATwoRowMosaic) {
  // Five pictures give two rows, 400 high. The mosaic frame becomes 828 - 800 + 400 = 428 rows,
  // and its strip moves from row 810 up to row 410.
  AddPictures(5);
  TXBitmap mosaic, out;
  ASSERT_TRUE(MakeMosaicBitmap(fotos, mosaic));
  ASSERT_TRUE(ComposeMosaic(TXMosaicStyle::MosaicOnly, TXMosaicShadow::Png, mosaic, preview, shadows, out));
  ASSERT_EQ(out.Size(), (TXSize{930, 428}));
  for (int y = 410; y < 428; ++y) {
    EXPECT_EQ(out.Pixel(500, y)[0], y - 400) << y;  // frame row y + 400
    EXPECT_EQ(out.Pixel(500, y)[3], 200) << y;
  }
  // Row 409 (10 + 400 - 1) is the mosaic's last row, fully opaque.
  EXPECT_EQ(out.Pixel(500, 409)[3], 255);  // the mosaic's last row
  EXPECT_EQ(out.ColorAt(10 + 150, 10 + 100), kColors[0]);
  // (3, 3) is in the frame's see-through margin, so the PNG keeps alpha 0 there.
  EXPECT_EQ(out.Pixel(3, 3)[3], 0);

  // Vertical: the preview at (10, 10)-(910, 517), the mosaic at (10, 534).
  ASSERT_TRUE(ComposeMosaic(TXMosaicStyle::Vertical, TXMosaicShadow::Png, mosaic, preview, shadows, out));
  // 1352 - 800 + 400 = 952 rows.
  ASSERT_EQ(out.Size(), (TXSize{930, 952}));
  EXPECT_EQ(out.ColorAt(460, 260), 0xFF0000u);
  EXPECT_EQ(out.ColorAt(10 + 150, 534 + 100), kColors[0]);
  // Row 934 (534 + 400) now holds frame row 1334 (800 + 534). Its blue is the byte kept by
  // MarkedFrame.
  EXPECT_EQ(out.Pixel(500, 934)[0], (1334 - 800) & 0xFF);  // frame row 1334
  // Row 525 lies between the preview's bottom (517) and the mosaic's top (534), where the test
  // frame is see-through.
  EXPECT_EQ(out.Pixel(500, 525)[3], 0);    // between the preview and the mosaic
}

TEST_F(Mosaic, PngKeepsTransparencyAndJpegIsWhiteBeneath) {
  AddPictures(3);
  TXBitmap mosaic, png, jpg;
  ASSERT_TRUE(MakeMosaicBitmap(fotos, mosaic));
  // The same parts are composed once as a PNG and once on white for a JPEG, then both are written
  // and read back.
  ASSERT_TRUE(ComposeMosaic(TXMosaicStyle::Horizontal, TXMosaicShadow::Png, mosaic, preview, shadows, png));
  ASSERT_TRUE(ComposeMosaic(TXMosaicStyle::Horizontal, TXMosaicShadow::Jpg, mosaic, preview, shadows, jpg));
  const test_support::TXTempFolder temp("kelo_mosaic");
  const std::filesystem::path& dir = temp.Path();
  const std::string pngPath = (dir / "m.png").string(), jpgPath = (dir / "m.jpg").string();
  ASSERT_TRUE(WriteMosaic(png, TXMosaicShadow::Png, pngPath));
  ASSERT_TRUE(WriteMosaic(jpg, TXMosaicShadow::Jpg, jpgPath));
  TXPicture readPng, readJpg;
  ASSERT_TRUE(readPng.LoadFromFile(pngPath));
  ASSERT_TRUE(readJpg.LoadFromFile(jpgPath));
  EXPECT_EQ(readPng.Graphic()->Pixels().Size(), (TXSize{1517, 533}));
  EXPECT_TRUE(readPng.Graphic()->Transparent());
  EXPECT_EQ(readPng.Graphic()->Pixels().Pixel(2, 2)[3], 0);
  // Row 525 lies in the horz frame's strip, which starts at row 520 and keeps its alpha of 200.
  EXPECT_EQ(readPng.Graphic()->Pixels().Pixel(700, 525)[3], 200);  // the marked strip
  EXPECT_EQ(readPng.Graphic()->Pixels().Pixel(1000, 250)[3], 255);
  EXPECT_EQ(readJpg.Graphic()->Pixels().Size(), (TXSize{1517, 533}));
  const uint8_t* corner = readJpg.Graphic()->Pixels().Pixel(2, 2);
  // Where the PNG is see-through, the JPEG shows white. The bounds allow for JPEG loss.
  EXPECT_GE(corner[0], 250);
  EXPECT_GE(corner[1], 250);
  EXPECT_GE(corner[2], 250);
  const uint8_t* inPreview = readJpg.Graphic()->Pixels().Pixel(1000, 250);
  // Byte 0 holds blue and byte 2 red, with tolerances for JPEG loss.
  EXPECT_GE(inPreview[0], 240);  // blue
  EXPECT_LE(inPreview[2], 15);

  // A write that cannot happen fails and leaves nothing.
  const std::string missing = (dir / "no" / "m.png").string();
  // The parent folder does not exist, so the write fails and no file appears at the path.
  EXPECT_FALSE(WriteMosaic(png, TXMosaicShadow::Png, missing));
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(Mosaic, OnlyPicturesTakeTiles) {
  AddRecord(kColors[0]);
  // The second and sixth records have no picture. Four pictures remain, two rows, and the tiles
  // follow the picture order, not the record slots.
  AddRecord(0, 0);
  AddRecord(kColors[1]);
  AddRecord(kColors[2]);
  AddRecord(kColors[3]);
  AddRecord(0, 0);  // the empty slot at the end
  TXBitmap mosaic;
  ASSERT_TRUE(MakeMosaicBitmap(fotos, mosaic));
  EXPECT_EQ(MosaicPictureCount(fotos), 4);
  ASSERT_EQ(mosaic.Size(), (TXSize{900, 400}));
  EXPECT_EQ(mosaic.ColorAt(450, 100), kColors[1]);
  EXPECT_EQ(mosaic.ColorAt(750, 100), kColors[2]);
  EXPECT_EQ(mosaic.ColorAt(150, 300), kColors[3]);
}

TEST_F(Mosaic, NoPicturesMakeNothing) {
  TXBitmap mosaic, out;
  // Both an empty collection and one with only an empty record fail and leave the mosaic empty.
  // Composing from that empty mosaic fails too.
  EXPECT_FALSE(MakeMosaicBitmap(fotos, mosaic));
  AddRecord(0, 0);
  EXPECT_FALSE(MakeMosaicBitmap(fotos, mosaic));
  EXPECT_TRUE(mosaic.Empty());
  EXPECT_FALSE(ComposeMosaic(TXMosaicStyle::MosaicOnly, TXMosaicShadow::None, mosaic, preview, shadows, out));
  EXPECT_TRUE(out.Empty());
}

TEST_F(Mosaic, CarriedShadowFramesHaveTheirSizesAndSoftEdges) {
  TXImagesBox box;
  // Uses the frames carried with the program rather than the fixture's marked ones.
  ASSERT_TRUE(LoadCarriedComponent("MosaicModule", "ShadowImages", box));
  TXMosaicShadows carried;
  ASSERT_TRUE(LoadMosaicShadows(box.Images(), carried));
  EXPECT_EQ(carried.horz.Size(), kShadowHorzSize);
  EXPECT_EQ(carried.vert.Size(), kShadowVertSize);
  EXPECT_EQ(carried.mosaic.Size(), kShadowMosaicSize);
  // See-through far from the content, a shadow just beyond its bottom-right.
  EXPECT_EQ(carried.mosaic.Pixel(0, 0)[3], 0);
  // (500, 812) lies just below the mosaic's bottom edge at 810, and (912, 400) just right of its
  // right edge at 910. Both are inside the shadow.
  EXPECT_GT(carried.mosaic.Pixel(500, 812)[3], 40);
  EXPECT_GT(carried.mosaic.Pixel(912, 400)[3], 40);
  // The shadow fades toward the far corner, so the corner is more see-through than a point nearer
  // the content.
  EXPECT_LT(carried.mosaic.Pixel(929, 827)[3], carried.mosaic.Pixel(912, 812)[3]);
}

}  // namespace
}  // namespace kelo
