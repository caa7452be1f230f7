// Thumbnails and picture import on real files in a temporary folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/stream.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"
#include "imaging/filter_kernel.h"
#include "imaging/graphic.h"
#include "imaging/orientation.h"
#include "imaging/picture_import.h"
#include "imaging/picture_resize.h"
#include "imaging/placement.h"
#include "imaging/tests/test_pictures.h"
#include "imaging/thumbnail.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;
using test::FirstQuantizer;

// Gives each test a fresh temporary folder; the tests write their input files into it and pass
// them on by path.
class PictureFiles : public ::testing::Test {
 protected:
  // Writes bytes to `name` inside the test's folder and returns the full path. A failed write is
  // recorded as a test failure, but the path is still returned, so the import that follows fails
  // on it.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (m_dir / name).string();
    EXPECT_TRUE(WriteFileAtomic(path, bytes));
    return path;
  }

  test_support::TXTempFolder m_temp{"kelo_imaging"};
  // A reference into m_temp, so m_temp must stay declared above it, because members are built in
  // declaration order.
  const fs::path& m_dir = m_temp.Path();
};

// A w x h picture; with `halfTransparent` its left half is see-through and its
// right half opaque red, otherwise a smooth opaque gradient.
TXBitmap Picture(int w, int h, bool halfTransparent = false) {
  // Four bytes per pixel: the tests read index 2 as red, index 0 as blue and index 3 as alpha.
  TXBitmap b(pf32bit);
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.Pixel(x, y);
      if (halfTransparent) {
        p[0] = p[1] = 0;
        p[2] = 255;
        // Columns below w / 2 get alpha 0; for w = 400 that is columns 0 to 199.
        p[3] = x < w / 2 ? 0 : 255;
      } else {
        // Since x < w, x * 255 / w stays below 255, so the value never wraps; for w = 400, x = 399
        // gives 254.
        p[0] = static_cast<uint8_t>(x * 255 / w);
        p[1] = static_cast<uint8_t>(y * 255 / h);
        p[2] = 90;
        p[3] = 255;
      }
    }
  }
  return b;
}

std::vector<uint8_t> Png(const TXBitmap& b, bool alpha) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(EncodePng(b, alpha, bytes));
  return bytes;
}

std::vector<uint8_t> Jpeg(const TXBitmap& b) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(EncodeJpeg(b, 90, bytes));
  return bytes;
}

TXBitmap Decoded(const TXEncodedPicture& p) {
  TXPicture picture;
  EXPECT_TRUE(picture.LoadFromBytes(p.dataClass, p.bytes)) << errors::LastText();
  // Returns an empty bitmap when loading fails, so the size checks that follow fail instead of
  // using a missing graphic.
  return picture.Empty() ? TXBitmap() : picture.Graphic()->Pixels();
}

TEST(Thumbnail, TransparentPngShowsTheBackground) {
  TXEncodedPicture thn;
  // 400 x 300 fitted into the 192 box keeps its proportions: 192 / 400 = 0.48, and 300 x 0.48 =
  // 144.
  ASSERT_TRUE(MakeThumbnail(kPngClass, Png(Picture(400, 300, true), true), kThumbnailBackground, kThumbnailBox,
                            kThumbnailBox, thn));
  EXPECT_EQ(thn.dataClass, "TJPEGImage");
  EXPECT_EQ(thn.width, 192);
  EXPECT_EQ(thn.height, 144);
  EXPECT_EQ(FirstQuantizer(thn.bytes), 8);  // the codec's default quality 75
  const TXBitmap b = Decoded(thn);
  ASSERT_EQ(b.Size(), (TXSize{192, 144}));
  // Column 30 lies in the transparent left half of the 192-wide thumbnail (below 96), so it shows
  // the 0x444444 background; column 170 lies in the opaque red half.
  for (int y : {10, 72, 130}) {
    const uint8_t* grey = b.Pixel(30, y);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(grey[c], 0x44, 3) << y;
    const uint8_t* red = b.Pixel(170, y);
    EXPECT_GT(red[2], 240);
    EXPECT_LT(red[0], 15);
  }
}

TEST(Thumbnail, SizesAndFailures) {
  struct Case {
    int w, h, boxW, boxH;
    TXSize expect;
  } cases[] = {{100, 80, 192, 192, {100, 80}}, {400, 300, 192, 192, {192, 144}}, {300, 400, 150, 100, {75, 100}}};
  for (const Case& c : cases) {
    TXEncodedPicture thn;
    ASSERT_TRUE(MakeThumbnail(kJpegClass, Jpeg(Picture(c.w, c.h)), clWhite, c.boxW, c.boxH, thn));
    EXPECT_EQ((TXSize{thn.width, thn.height}), c.expect);
    EXPECT_EQ(Decoded(thn).Size(), c.expect);
  }

  // out starts filled, so the test can see that MakeThumbnail empties it both for an empty class
  // (a success) and for a failed decode.
  TXEncodedPicture thn{"TJPEGImage", {1, 2, 3}, 5, 5};
  EXPECT_TRUE(MakeThumbnail("", {}, clWhite, 192, 192, thn));
  EXPECT_FALSE(thn.HasPicture());
  thn = {"TJPEGImage", {1, 2, 3}, 5, 5};
  // PNG bytes labelled as JPEG must fail to load.
  EXPECT_FALSE(MakeThumbnail(kJpegClass, Png(Picture(10, 10), false), clWhite, 192, 192, thn));
  EXPECT_FALSE(thn.HasPicture());
  EXPECT_EQ(thn.width, 0);
}

TEST_F(PictureFiles, ImportFollowsTheOptions) {
  const std::vector<uint8_t> jpegFile = Jpeg(Picture(400, 300));
  const std::string jpeg = Write("photo.jpg", jpegFile);
  const std::vector<uint8_t> pngFile = Png(Picture(64, 48), false);
  const std::string png = Write("drawing.png", pngFile);

  // Quantizers 6 and 2 are the first-table entries of the compressed and full-quality encodes. A
  // resize side of 0 turns resizing off, as the {640, 0} case shows. An import that neither
  // resizes nor compresses keeps the PNG file's own bytes and class.
  struct Case {
    const char* name;
    std::string path;
    TXImportOptions options;
    std::string_view dataClass;
    TXSize size;
    int quantizer;  // -1: the file's bytes kept
  } cases[] = {
      {"stretched to the resize size, compressed", jpeg, {{192, 128}, true}, kJpegClass, {192, 128}, 6},
      {"stretched to the resize size, full quality", jpeg, {{100, 100}, false}, kJpegClass, {100, 100}, 2},
      {"compressed at its own size", png, {{0, 0}, true}, kJpegClass, {64, 48}, 6},
      {"a side of 0 means no resize", png, {{640, 0}, true}, kJpegClass, {64, 48}, 6},
      {"kept unchanged", png, {{0, 0}, false}, kPngClass, {64, 48}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXEncodedPicture out;
    ASSERT_TRUE(ImportPictureFile(c.path, c.options, out)) << errors::LastText();
    EXPECT_EQ(out.dataClass, c.dataClass);
    EXPECT_EQ((TXSize{out.width, out.height}), c.size);
    EXPECT_EQ(Decoded(out).Size(), c.size);
    if (c.quantizer < 0) {
      EXPECT_EQ(out.bytes, pngFile);
    } else {
      EXPECT_EQ(FirstQuantizer(out.bytes), c.quantizer);
    }
  }
}

TEST_F(PictureFiles, StreamedImportGivesTheBytesOfTheWholeDecode) {
  // A photo-like JPEG: the import resamples it while decoding; the result must
  // be the bytes of decoding it whole and drawing it at the size.
  TXBitmap photo = Picture(1203, 905);
  // Channel 2 gets a pattern that changes from pixel to pixel, so any difference between the
  // streamed resampling and the reference drawing shows up in the encoded bytes.
  for (int y = 0; y < photo.Height(); ++y)
    for (int x = 0; x < photo.Width(); ++x) photo.Pixel(x, y)[2] = static_cast<uint8_t>((x * x + 3 * y) ^ (y / 7));
  const std::vector<uint8_t> file = Jpeg(photo);
  const std::string path = Write("photo.jpg", file);
  // Covers a reduction, an enlargement and the source's own size, across both quality settings.
  for (const TXImportOptions& options :
       {TXImportOptions{{640, 480}, true}, TXImportOptions{{1920, 1280}, false}, TXImportOptions{{1203, 905}, true}}) {
    SCOPED_TRACE(std::to_string(options.resize.width) + "x" + std::to_string(options.resize.height));
    TXEncodedPicture streamed;
    ASSERT_TRUE(ImportPictureFile(path, options, streamed)) << errors::LastText();
    TXBitmap decoded, drawn(pf32bit);
    // The reference pipeline decodes the whole file, stretches it with the import kernel over
    // white, and encodes it with optimized tables at the matching quality; the import must give
    // the same bytes.
    ASSERT_TRUE(DecodeJpeg(file, decoded));
    TXPlaceOptions place;
    place.kernel = &ImportKernel();
    place.brush = TXBrush::Solid(clWhite);
    ASSERT_TRUE(DrawPlacedSized(drawn, options.resize.width, options.resize.height, {decoded, false},
                                TXPlacement::Stretch, place));
    std::vector<uint8_t> expected;
    ASSERT_TRUE(EncodeJpeg(drawn, options.autoCompress ? kImportQualityCompressed : kImportQualityFull, expected,
                           TXJpegTables::Optimized));
    EXPECT_EQ(streamed.bytes, expected);
    EXPECT_EQ((TXSize{streamed.width, streamed.height}), options.resize);
  }
}

TEST_F(PictureFiles, CoverFitKeepsProportionsAndCropsAroundTheCentre) {
  // 400 x 300: the outer 50 columns on each side red, the middle blue. Into
  // 300 x 300 the cover fit keeps the height and crops 50 columns each side, so
  // no red is left; the stretch squeezes the red columns in.
  TXBitmap b(pf32bit);
  b.SetSize(400, 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      uint8_t* p = b.Pixel(x, y);
      const bool edge = x < 50 || x >= 350;
      p[0] = edge ? 0 : 255;
      p[1] = 0;
      p[2] = edge ? 255 : 0;
      p[3] = 255;
    }
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePng(b, false, png));
  const std::string path = Write("wide.png", png);
  struct Case {
    TXImportFit fit;
    bool redAtTheEdges;
  } cases[] = {{TXImportFit::Stretch, true}, {TXImportFit::Cover, false}};
  for (const Case& c : cases) {
    TXEncodedPicture out;
    TXImportOptions options{{300, 300}, true, c.fit};
    ASSERT_TRUE(ImportPictureFile(path, options, out));
    EXPECT_EQ((TXSize{out.width, out.height}), (TXSize{300, 300}));
    const TXBitmap d = Decoded(out);
    // Columns 2 and 297 are at the edges of the 300-wide result. The stretch squeezes each side's
    // 50 red columns into 300 / 400 x 50 = 37.5, while the cover fit, keeping the height of 300,
    // crops 50 columns from each side.
    for (int x : {2, 297}) EXPECT_EQ(d.Pixel(x, 150)[2] > 200, c.redAtTheEdges) << x;
    EXPECT_GT(d.Pixel(150, 150)[0], 200);  // blue in the middle
  }
  // Without a resize size the fit changes nothing.
  TXEncodedPicture stretched, covered;
  // With no resize size the fit has nothing to act on, so both imports must produce identical
  // bytes.
  ASSERT_TRUE(ImportPictureFile(path, {{0, 0}, true, TXImportFit::Stretch}, stretched));
  ASSERT_TRUE(ImportPictureFile(path, {{0, 0}, true, TXImportFit::Cover}, covered));
  EXPECT_EQ(stretched.bytes, covered.bytes);
}

TEST_F(PictureFiles, ImportTurnsCameraPicturesUpright) {
  // 16 x 12 stored, turned 90 degrees clockwise by its orientation tag; its top
  // left quadrant is red, so upright the red quadrant is at the top right.
  const std::string path = std::string(KELO_TEST_DATA_DIR) + "/orient6.jpg";
  TXEncodedPicture out;
  // With compression the result stands upright at 12 x 16; pixel (9, 3) lies in its right half and
  // upper quarter.
  ASSERT_TRUE(ImportPictureFile(path, {{0, 0}, true}, out));
  EXPECT_EQ((TXSize{out.width, out.height}), (TXSize{12, 16}));
  const TXBitmap b = Decoded(out);
  EXPECT_GT(b.Pixel(9, 3)[2], 200);  // red, top right
  EXPECT_LT(b.Pixel(9, 3)[1], 60);

  // Kept unchanged, it keeps the stored size.
  ASSERT_TRUE(ImportPictureFile(path, {{0, 0}, false}, out));
  EXPECT_EQ((TXSize{out.width, out.height}), (TXSize{16, 12}));
}

TEST_F(PictureFiles, ImportedTransparencyBecomesWhite) {
  const std::string path = Write("logo.png", Png(Picture(40, 20, true), true));
  TXEncodedPicture out;
  // Pixel (5, 10) is red with alpha 0 in the source, so blue and green above 245 show that it was
  // laid over white rather than having its alpha dropped.
  ASSERT_TRUE(ImportPictureFile(path, {{0, 0}, true}, out));
  const TXBitmap b = Decoded(out);
  EXPECT_GT(b.Pixel(5, 10)[0], 245);
  EXPECT_GT(b.Pixel(5, 10)[1], 245);
}

TEST_F(PictureFiles, FailedImportKeepsWhatWasThere) {
  std::vector<uint8_t> cut = Jpeg(Picture(200, 100));
  // Half a JPEG file, a cut stream that must fail to decode.
  cut.resize(cut.size() / 2);
  const std::string truncated = Write("cut.jpg", cut);
  // PNG content under a .jpg name.
  const std::string mislabelled = Write("really_png.jpg", Png(Picture(20, 20), false));
  for (const std::string& path : {truncated, mislabelled, (m_dir / "missing.jpg").string()}) {
    // out starts filled, and a failed import must leave it untouched and leave a reason in
    // errors::LastText(), unlike MakeThumbnail, which empties its output.
    TXEncodedPicture out{"TPngImage", {9, 9}, 3, 3};
    EXPECT_FALSE(ImportPictureFile(path, {{192, 128}, true}, out)) << path;
    EXPECT_EQ(out.dataClass, "TPngImage");
    EXPECT_EQ(out.bytes, (std::vector<uint8_t>{9, 9}));
    EXPECT_FALSE(errors::LastText().empty());
  }
}

// orient6.jpg with its orientation entry (a big-endian TIFF block: tag 01 12,
// type 00 03, count 1, the SHORT 00 06 in the value field) rewritten with
// another type and value.
std::vector<uint8_t> WithOrientationEntry(uint16_t type, uint32_t value) {
  std::vector<uint8_t> jpeg;
  EXPECT_TRUE(ReadFile(std::string(KELO_TEST_DATA_DIR) + "/orient6.jpg", jpeg));
  const std::vector<uint8_t> entry = {0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00};
  auto at = std::search(jpeg.begin(), jpeg.end(), entry.begin(), entry.end());
  EXPECT_NE(at, jpeg.end());
  // A missing entry has already failed the EXPECT above; the file is returned unchanged so the
  // caller still has bytes to work on.
  if (at == jpeg.end()) return jpeg;
  // at[3] is the low byte of the two-byte type field; every type used here fits in that byte.
  at[3] = static_cast<uint8_t>(type);
  const bool isShort = type == 3;
  for (int i = 0; i < 4; ++i)
    at[8 + i] = static_cast<uint8_t>(isShort ? (i < 2 ? value >> (8 * (1 - i)) : 0) : value >> (8 * (3 - i)));
  return jpeg;
}

TEST_F(PictureFiles, ThumbnailsStandUprightWhicheverTypeTheTagHas) {
  struct Case {
    const char* what;
    uint16_t type;
    uint32_t value;
    bool upright;  // turned to 12 x 16
  };
  // SHORT, LONG and SLONG holding 6 are read as orientation 6; LONG 9 and RATIONAL are read as 1,
  // which leaves the picture as stored.
  const Case cases[] = {
      {"SHORT", 3, 6, true},  {"LONG", 4, 6, true},        {"SLONG", 9, 6, true},
      {"LONG 9", 4, 9, false}, {"RATIONAL", 5, 6, false},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> jpeg = WithOrientationEntry(c.type, c.value);
    EXPECT_EQ(JpegOrientation(jpeg), c.upright ? 6 : 1) << c.what;
    TXEncodedPicture thn;
    // With a 12 x 12 box, the upright 12 x 16 picture scales by 12 / 16 = 0.75 to 9 x 12, while an
    // unturned 16 x 12 picture gives 12 x 9.
    ASSERT_TRUE(MakeThumbnail(kJpegClass, jpeg, clWhite, 12, 12, thn)) << c.what;
    const TXBitmap b = Decoded(thn);
    if (!c.upright) {
      EXPECT_EQ(b.Size(), (TXSize{12, 9})) << c.what;
      continue;
    }
    ASSERT_EQ(b.Size(), (TXSize{9, 12})) << c.what;
    // Pixel (7, 2) of the 9 x 12 thumbnail lies in its top right quadrant, where the red of the
    // stored top-left quadrant lands after the turn.
    EXPECT_GT(b.Pixel(7, 2)[2], 200) << c.what;  // red, top right
    EXPECT_LT(b.Pixel(7, 2)[1], 60) << c.what;
  }
}

// The resize of a picture file in its four modes, on a portrait picture.
TEST_F(PictureFiles, ResizeModesMeetTheSize) {
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePng(Picture(40, 80, true), true, png));
  const std::string in = Write("portrait.png", png);
  struct Case {
    TXResizeMode mode;
    int width, height;
  };
  // For the 40 x 80 portrait and a 60 x 30 size, Stretch and Cover give exactly 60 x 30. Fit and
  // BestFit are limited by the height: 30 / 80 = 0.375, which gives 15 x 30.
  for (const Case& c : {Case{TXResizeMode::Stretch, 60, 30}, Case{TXResizeMode::Fit, 15, 30},
                        Case{TXResizeMode::BestFit, 15, 30}, Case{TXResizeMode::Cover, 60, 30}}) {
    for (bool asPng : {false, true}) {
      TXResizedPicture result;
      std::string failure;
      // The third option field selects PNG output instead of JPEG.
      ASSERT_TRUE(ResizePictureFile(in, {{60, 30}, c.mode, asPng, 90}, result, failure)) << failure;
      EXPECT_EQ(result.width, c.width);
      EXPECT_EQ(result.height, c.height);
      TXPicture back;
      ASSERT_TRUE(back.LoadFromBytes(asPng ? kPngClass : kJpegClass, result.bytes));
      EXPECT_EQ(back.Graphic()->Width(), c.width);
      // A PNG keeps the transparency, a JPEG shows white through it.
      EXPECT_EQ(back.Graphic()->Transparent(), asPng);
    }
  }
  TXResizedPicture result;
  std::string failure;
  // Three bytes are not a picture; the failure text quotes the full path, and the result is left
  // without bytes.
  EXPECT_FALSE(ResizePictureFile(Write("bad.png", {1, 2, 3}), {{60, 30}}, result, failure));
  EXPECT_EQ(failure, "cannot load \"" + (m_dir / "bad.png").string() + "\"");
  EXPECT_TRUE(result.bytes.empty());
}

}  // namespace
}  // namespace kelo
