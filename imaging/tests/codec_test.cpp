// The four graphic kinds on real files: every layout each decoder must read
// (fixtures made by data/make_fixtures.sh from synthetic patterns), round trips
// through our encoders, the icon image choice, camera orientation, and bad input.

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/stream.h"
#include "imaging/codec_bmp.h"
#include "imaging/codec_ico.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"
#include "imaging/graphic.h"
#include "imaging/orientation.h"
#include "imaging/tests/test_pictures.h"

namespace kelo {
namespace {

using test::FirstQuantizer;
using test::Fixture;

// These constants put red in the low byte and blue in the high byte, which is how Near's shifts
// read each channel.
constexpr TXColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

::testing::AssertionResult Near(const TXBitmap& b, int x, int y, TXColor want, int tolerance) {
  // Compares the three colour bytes one by one and ignores the top byte, so lossy decoders pass
  // within the tolerance; for example 0x0000F0 against kRed differs by 15 in the low byte and
  // passes at tolerance 40.
  const TXColor got = b.ColorAt(x, y);
  for (int shift : {0, 8, 16}) {
    if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) {
      return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << got
                                           << ", expected about " << want;
    }
  }
  return ::testing::AssertionSuccess();
}

// The quadrant pattern: red, green / blue, white (sampled away from the edges).
void ExpectQuad(const TXBitmap& b, int tolerance) {
  // The sample points lie three or four pixels inside each 8 x 6 quadrant, away from the borders
  // where lossy decoding blurs the colours.
  ASSERT_EQ(b.Size(), (TXSize{16, 12}));
  EXPECT_TRUE(Near(b, 3, 2, kRed, tolerance));
  EXPECT_TRUE(Near(b, 12, 2, kGreen, tolerance));
  EXPECT_TRUE(Near(b, 3, 9, kBlue, tolerance));
  EXPECT_TRUE(Near(b, 12, 9, clWhite, tolerance));
}

void ExpectChecker(const TXBitmap& b) {
  ASSERT_EQ(b.Size(), (TXSize{16, 12}));
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Squares are 4 pixels wide, and an odd x / 4 + y / 4 is white: (5, 1) gives 1 + 0 = 1,
      // white, and (5, 5) gives 2, black; the match must be exact.
      ASSERT_EQ(b.ColorAt(x, y), (x / 4 + y / 4) % 2 ? clWhite : clBlack) << x << "," << y;
    }
  }
}

void ExpectGrayQuad(const TXBitmap& b) {
  ASSERT_EQ(b.Size(), (TXSize{16, 12}));
  std::vector<int> levels;
  for (auto [x, y] : {std::pair{3, 2}, {12, 2}, {3, 9}, {12, 9}}) {
    const uint8_t* p = b.Pixel(x, y);
    // A gray picture must decode to three nearly equal channels, and the green byte is taken as
    // the level.
    EXPECT_TRUE(std::abs(p[0] - p[1]) <= 1 && std::abs(p[1] - p[2]) <= 1) << x << "," << y;
    levels.push_back(p[1]);
  }
  EXPECT_GT(levels[3], 250);                   // white
  EXPECT_GT(levels[1], levels[0]);             // green is lighter than red
  EXPECT_GT(levels[0], levels[2]);             // red is lighter than blue
}

TEST(Codecs, DecodeEveryLayout) {
  // Each case gives the fixture, the class it must load as, its pixel check, and whether the
  // graphic reports transparency.
  struct Case {
    const char* file;
    std::string_view kind;
    void (*check)(const TXBitmap&);
    bool transparent;
  } cases[] = {
      {"quad.jpg", kJpegClass, [](const TXBitmap& b) { ExpectQuad(b, 40); }, false},
      {"quad_progressive.jpg", kJpegClass, [](const TXBitmap& b) { ExpectQuad(b, 40); }, false},
      {"quad_cmyk.jpg", kJpegClass, [](const TXBitmap& b) { ExpectQuad(b, 50); }, false},
      {"quad_gray.jpg", kJpegClass, ExpectGrayQuad, false},
      {"quad_palette.png", kPngClass, [](const TXBitmap& b) { ExpectQuad(b, 0); }, false},
      {"quad_palette_trns.png", kPngClass,
       [](const TXBitmap& b) {  // the white quadrant is the transparent colour
         EXPECT_TRUE(Near(b, 3, 2, kRed, 0));
         EXPECT_TRUE(Near(b, 12, 2, kGreen, 0));
         EXPECT_EQ(b.Pixel(12, 9)[3], 0);
       },
       true},
      {"checker_gray1.png", kPngClass, ExpectChecker, false},
      {"quad_gray16.png", kPngClass, ExpectGrayQuad, false},
      {"quad_rgb16.png", kPngClass, [](const TXBitmap& b) { ExpectQuad(b, 0); }, false},
      {"quad_interlaced.png", kPngClass, [](const TXBitmap& b) { ExpectQuad(b, 0); }, false},
      {"checker_1.bmp", kBitmapClass, ExpectChecker, false},
      {"quad_4.bmp", kBitmapClass, [](const TXBitmap& b) { ExpectQuad(b, 0); }, false},
      {"quad_8.bmp", kBitmapClass, [](const TXBitmap& b) { ExpectQuad(b, 0); }, false},
      {"quad_8_rle.bmp", kBitmapClass, [](const TXBitmap& b) { ExpectQuad(b, 0); }, false},
      {"quad_16.bmp", kBitmapClass, [](const TXBitmap& b) { ExpectQuad(b, 0); }, false},
      {"quad_24.bmp", kBitmapClass, [](const TXBitmap& b) { ExpectQuad(b, 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TXPicture picture;
    // The kind is passed in, and the graphic that is created must report that same class name.
    ASSERT_TRUE(picture.LoadFromBytes(c.kind, Fixture(c.file))) << errors::LastText();
    EXPECT_EQ(picture.Graphic()->ClassName(), c.kind);
    EXPECT_EQ(picture.Graphic()->Transparent(), c.transparent);
    c.check(picture.Graphic()->Pixels());
  }
}

TEST(Codecs, TransparencyIsTheFourthByte) {
  bool hasAlpha = false;
  TXBitmap b;
  ASSERT_TRUE(DecodePng(Fixture("quad_rgba.png"), b, hasAlpha));
  EXPECT_TRUE(hasAlpha);
  EXPECT_EQ(b.Pixel(3, 2)[3], 255);
  EXPECT_EQ(b.Pixel(3, 9)[3], 128);
  EXPECT_EQ(b.Pixel(12, 9)[3], 0);
  EXPECT_TRUE(Near(b, 3, 9, kBlue, 0));  // straight, not premultiplied

  ASSERT_TRUE(DecodePng(Fixture("quad_palette_trns.png"), b, hasAlpha));
  EXPECT_EQ(b.Pixel(12, 9)[3], 0);
  EXPECT_EQ(b.Pixel(3, 2)[3], 255);

  // Bitmaps draw opaque even when the file has an alpha channel.
  ASSERT_TRUE(DecodeBmp(Fixture("quad_32.bmp"), b));
  EXPECT_TRUE(Near(b, 3, 2, kRed, 0));
  EXPECT_TRUE(Near(b, 12, 2, kGreen, 0));
  // The fourth byte is 255 in the quadrant that is transparent in the PNG fixtures.
  EXPECT_EQ(b.Pixel(12, 9)[3], 255);
}

TEST(Codecs, TopDownBitmapMatchesBottomUp) {
  std::vector<uint8_t> bytes = Fixture("quad_24.bmp");
  // Negate the height and reverse the 48-byte rows that start at byte 54.
  const int32_t negative = -12;
  // Byte 22 holds the info header's height; a negative height means the rows are stored top first.
  std::memcpy(bytes.data() + 22, &negative, 4);
  // Keeps the 54 header bytes (a 14-byte file header and a 40-byte info header), then appends the
  // rows last first; 16 pixels x 3 bytes is 48, already a multiple of 4, so the rows have no
  // padding.
  std::vector<uint8_t> flipped(bytes.begin(), bytes.begin() + 54);
  for (int row = 11; row >= 0; --row) {
    flipped.insert(flipped.end(), bytes.begin() + 54 + row * 48, bytes.begin() + 54 + (row + 1) * 48);
  }
  TXBitmap top, bottom;
  ASSERT_TRUE(DecodeBmp(flipped, top));
  ASSERT_TRUE(DecodeBmp(Fixture("quad_24.bmp"), bottom));
  // Both decodes must give identical 32-bit rows, each 16 x 4 bytes.
  for (int y = 0; y < 12; ++y) EXPECT_EQ(std::memcmp(top.ScanLine(y), bottom.ScanLine(y), 16 * 4), 0) << y;
}

TEST(Codecs, Rle4Bitmap) {
  // 4 x 2, 4 bits, RLE4: a run of 4 alternating colours 1 and 2, end of line,
  // a literal 3 0 3 0, end of bitmap.
  std::vector<uint8_t> b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Info header fields in order: size 40, width 4, height 2, planes 1 and 4 bits packed into one
  // word, compression 2 (RLE4), then image size, two resolutions, 4 colours used and 0 important.
  const uint32_t header[] = {40, 4, 2, 0x00040001, 2, 0, 0, 0, 4, 0};
  for (uint32_t v : header) b.insert(b.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
  const TXColor palette[] = {clBlack, kRed, kGreen, kBlue};
  // Palette entries are stored as blue, green, red and a reserved byte.
  for (TXColor c : palette) b.insert(b.end(), {ColorBlue(c), ColorGreen(c), ColorRed(c), 0});
  const uint32_t offset = static_cast<uint32_t>(b.size());
  std::memcpy(b.data() + 10, &offset, 4);
  // Count 4 with byte 0x12 repeats indices 1 and 2; 0 0 ends the line; 0 4 starts a literal of
  // four indices packed into 0x30 0x30; 0 1 ends the bitmap.
  b.insert(b.end(), {4, 0x12, 0, 0, 0, 4, 0x30, 0x30, 0, 1});
  TXBitmap out;
  ASSERT_TRUE(DecodeBmp(b, out)) << errors::LastText();
  // The first stored line is the bottom one.
  EXPECT_EQ(out.ColorAt(0, 1), kRed);
  EXPECT_EQ(out.ColorAt(1, 1), kGreen);
  EXPECT_EQ(out.ColorAt(2, 1), kRed);
  EXPECT_EQ(out.ColorAt(0, 0), kBlue);
  EXPECT_EQ(out.ColorAt(1, 0), clBlack);
}

// Alpha 255 gives an opaque picture; any other value makes the fourth byte (x + y) x 2, a ramp
// from 0 up to 136 at 40 x 30.
TXBitmap Gradient(int w, int h, uint8_t alpha = 255) {
  TXBitmap b(pf32bit);
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.Pixel(x, y);
      p[0] = static_cast<uint8_t>(x * 4);
      p[1] = static_cast<uint8_t>(y * 4);
      p[2] = static_cast<uint8_t>(128 + x - y);
      p[3] = static_cast<uint8_t>(alpha == 255 ? 255 : (x + y) * 2);
    }
  }
  return b;
}

TEST(Codecs, RoundTrips) {
  const TXBitmap opaque = Gradient(40, 30);
  std::vector<uint8_t> bytes;
  TXBitmap back;

  ASSERT_TRUE(EncodeJpeg(opaque, 95, bytes));
  // The first quantizer shows which quality the encoder used: 2 at quality 95 here and 6 at
  // quality 80 below.
  EXPECT_EQ(FirstQuantizer(bytes), 2);
  ASSERT_TRUE(DecodeJpeg(bytes, back));
  EXPECT_EQ(back.Size(), opaque.Size());
  // The round trip is lossy, so only a centre pixel is compared, within 6 per channel.
  EXPECT_TRUE(Near(back, 20, 15, opaque.ColorAt(20, 15), 6));
  const size_t large = bytes.size();
  ASSERT_TRUE(EncodeJpeg(opaque, 80, bytes));
  EXPECT_EQ(FirstQuantizer(bytes), 6);
  EXPECT_LT(bytes.size(), large);
  // Huffman tables fitted to the picture: a smaller file of the same pixels.
  std::vector<uint8_t> fitted;
  TXBitmap standardPixels, fittedPixels;
  // Fitted tables change only the entropy coding, so the two files must decode to byte-identical
  // rows.
  ASSERT_TRUE(EncodeJpeg(opaque, 80, fitted, TXJpegTables::Optimized));
  EXPECT_LT(fitted.size(), bytes.size());
  ASSERT_TRUE(DecodeJpeg(bytes, standardPixels));
  ASSERT_TRUE(DecodeJpeg(fitted, fittedPixels));
  for (int y = 0; y < 30; ++y) ASSERT_EQ(std::memcmp(fittedPixels.ScanLine(y), standardPixels.ScanLine(y), 40 * 4), 0);

  // PNG keeps every byte, the alpha included.
  const TXBitmap alpha = Gradient(40, 30, 0);
  bool hasAlpha = false;
  ASSERT_TRUE(EncodePng(alpha, true, bytes));
  ASSERT_TRUE(DecodePng(bytes, back, hasAlpha));
  EXPECT_TRUE(hasAlpha);
  for (int y = 0; y < 30; ++y) ASSERT_EQ(std::memcmp(back.ScanLine(y), alpha.ScanLine(y), 40 * 4), 0);

  TXBitmap rgb24 = opaque;
  // The 24-bit copy is saved as BMP and must decode to the 32-bit source's rows; memcmp compares
  // all four bytes, so the decoder must set the fourth byte to 255 as Gradient did.
  rgb24.SetFormat(pf24bit);
  ASSERT_TRUE(EncodeBmp(rgb24, bytes));
  ASSERT_TRUE(DecodeBmp(bytes, back));
  for (int y = 0; y < 30; ++y) ASSERT_EQ(std::memcmp(back.ScanLine(y), opaque.ScanLine(y), 40 * 4), 0);

  ASSERT_TRUE(EncodeIco(alpha, bytes));
  ASSERT_TRUE(DecodeIco(bytes, 0, 0, back));
  // The colour of a fully transparent pixel need not survive the icon, so only alpha is compared
  // there; every other pixel must also match in colour.
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const uint8_t* p = alpha.Pixel(x, y);
      ASSERT_EQ(back.Pixel(x, y)[3], p[3]);
      if (p[3] != 0) {
        ASSERT_EQ(back.ColorAt(x, y), alpha.ColorAt(x, y));
      }
    }
  }
  // A picture 300 pixels wide is refused by the icon encoder.
  EXPECT_FALSE(EncodeIco(Gradient(300, 20), bytes));
}

TEST(Codecs, JpegWrittenInBandsIsTheWholeEncode) {
  // Uneven bands (rows of an MCU split between calls) give EncodeJpeg's bytes,
  // for both row layouts and both kinds of tables.
  for (const TXPixelFormat format : {pf32bit, pf24bit}) {
    for (const TXJpegTables tables : {TXJpegTables::Standard, TXJpegTables::Optimized}) {
      TXBitmap picture = Gradient(45, 37);
      picture.SetFormat(format);
      std::vector<uint8_t> whole, banded;
      ASSERT_TRUE(EncodeJpeg(picture, 85, whole, tables));
      TXJpegLineWriter writer;
      ASSERT_TRUE(writer.Start(45, 37, format, 85, banded, tables));
      // Bands of 1, 3, 7 and 15 rows, then the last 11; y runs 0, 1, 4, 11, 26, so the cuts fall
      // inside MCU rows.
      for (int y = 0, band = 1; y < 37; y += band, band = band * 2 + 1) {
        const int n = std::min(band, 37 - y);
        std::vector<const uint8_t*> rows;
        for (int i = 0; i < n; ++i) rows.push_back(picture.ScanLine(y + i));
        ASSERT_TRUE(writer.WriteLines(rows.data(), n));
      }
      ASSERT_TRUE(writer.Finish());
      EXPECT_EQ(banded, whole);
    }
  }
  // Too many rows, or too few at the end, fail with a reason and leave nothing.
  const TXBitmap picture = Gradient(16, 8);
  std::vector<const uint8_t*> rows;
  for (int y = 0; y < 8; ++y) rows.push_back(picture.ScanLine(y));
  std::vector<uint8_t> out;
  TXJpegLineWriter writer;
  ASSERT_TRUE(writer.Start(16, 4, pf32bit, 80, out));
  // Writing eight rows to a picture started with height 4 fails, and out stays empty.
  EXPECT_FALSE(writer.WriteLines(rows.data(), 8));
  EXPECT_TRUE(out.empty());
  EXPECT_NE(errors::LastText().find("more lines"), std::string::npos);
  ASSERT_TRUE(writer.Start(16, 8, pf32bit, 80, out));
  ASSERT_TRUE(writer.WriteLines(rows.data(), 7));
  EXPECT_FALSE(writer.Finish());
  EXPECT_TRUE(out.empty());
  EXPECT_NE(errors::LastText().find("lines are missing"), std::string::npos);
  EXPECT_FALSE(writer.WriteLines(rows.data(), 1));  // the failed picture is ended
  // A picture of width 0 cannot be started.
  EXPECT_FALSE(writer.Start(0, 8, pf32bit, 80, out));
  // Clears the error left by the last call so it does not reach later tests.
  errors::Clear();
}

TEST(Codecs, GraphicSavesLoadedBytesUnchanged) {
  const std::vector<uint8_t> file = Fixture("quad_palette.png");
  TXPngImage png;
  ASSERT_TRUE(png.LoadFromBytes(file));
  std::vector<uint8_t> saved;
  ASSERT_TRUE(png.SaveToBytes(saved));
  // Saving a graphic that was loaded and not changed writes the loaded bytes back, not a new
  // encoding.
  EXPECT_EQ(saved, file);

  // After new pixels, saving encodes them in the graphic's own format.
  TXJPEGImage jpeg;
  jpeg.SetQuality(95);
  ASSERT_TRUE(jpeg.Assign(png.Pixels()));
  ASSERT_TRUE(jpeg.SaveToBytes(saved));
  // Quantizer 2 shows that the quality of 95 set above was used.
  EXPECT_EQ(FirstQuantizer(saved), 2);
  TXPicture back;
  ASSERT_TRUE(back.LoadFromBytes(kJpegClass, saved));
  ExpectQuad(back.Graphic()->Pixels(), 40);
}

TEST(Icons, ChoosesTheBestImage) {
  auto entry = [](int size, int colors, int bits) {
    TXIconEntry e;
    e.width = e.height = size;
    e.colorCount = colors;
    e.bitCount = bits;
    return e;
  };
  struct Case {
    const char* name;
    std::vector<TXIconEntry> entries;
    int wanted;
    int64_t display;
    // expect is the index into entries that the chooser must return.
    size_t expect;
  } cases[] = {
      {"exact size", {entry(16, 0, 32), entry(32, 0, 32), entry(48, 0, 32)}, 32, kTrueColorCapacity, 1},
      {"no size wanted: the standard size", {entry(16, 0, 32), entry(32, 0, 32), entry(48, 0, 32)}, 0,
       kTrueColorCapacity, 1},
      {"a closer smaller image replaces a larger first one", {entry(48, 0, 32), entry(16, 0, 32)}, 32,
       kTrueColorCapacity, 1},
      {"a larger image never replaces a smaller best", {entry(16, 0, 32), entry(40, 0, 32)}, 32,
       kTrueColorCapacity, 0},
      {"more colours win at the same size", {entry(32, 16, 4), entry(32, 0, 8), entry(32, 0, 32)}, 32,
       kTrueColorCapacity, 2},
      {"fewer colours never replace more", {entry(32, 0, 32), entry(32, 16, 4)}, 32, kTrueColorCapacity, 0},
      {"colours beyond the display are skipped", {entry(32, 16, 4), entry(32, 0, 32)}, 32, 256, 0},
  };
  for (const Case& c : cases) {
    // The wanted width and height are the same; display is the screen's colour capacity, so 256
    // rules out the 32-bit image in the last case.
    EXPECT_EQ(ChooseIconEntry(c.entries, c.wanted, c.wanted, c.display), c.expect) << c.name;
  }
}

TEST(Icons, DecodesTheChosenImage) {
  const std::vector<uint8_t> ico = Fixture("sizes.ico");  // 16 red, 32 green, 48 blue (bitmaps), 256 white (PNG)
  struct Case {
    int wanted;
    int size;
    TXColor color;
  } cases[] = {{0, 32, kGreen}, {16, 16, kRed}, {48, 48, kBlue}, {40, 32, kGreen}, {256, 256, clWhite}};
  for (const Case& c : cases) {
    TXBitmap b;
    ASSERT_TRUE(DecodeIco(ico, c.wanted, c.wanted, b)) << c.wanted << ": " << errors::LastText();
    EXPECT_EQ(b.Size(), (TXSize{c.size, c.size})) << c.wanted;
    EXPECT_EQ(b.ColorAt(c.size / 2, c.size / 2), c.color) << c.wanted;
    // Pixel (1, 1) is opaque in every image, whether stored as a bitmap or as PNG.
    EXPECT_EQ(b.Pixel(1, 1)[3], 255);
  }
  TXIcon icon;
  ASSERT_TRUE(icon.LoadFromBytes(ico));
  // Loaded without a size, the icon takes the 32-pixel image, as DecodeIco does when asked for
  // size 0.
  EXPECT_EQ(icon.Width(), 32);
  EXPECT_TRUE(icon.Transparent());
}

TEST(Orientation, ReadsTheCameraTag) {
  EXPECT_EQ(JpegOrientation(Fixture("orient6.jpg")), 6);
  // Files with no orientation tag give 1, whether they are JPEG or not.
  EXPECT_EQ(JpegOrientation(Fixture("quad.jpg")), 1);
  EXPECT_EQ(JpegOrientation(Fixture("quad_palette.png")), 1);
  // A cut EXIF block is ignored, not read past.
  std::vector<uint8_t> cut = Fixture("orient6.jpg");
  cut.resize(40);
  EXPECT_EQ(JpegOrientation(cut), 1);
}

TEST(Orientation, TurnsAndFlips) {
  // A 3 x 2 picture whose blue is 1..6 row by row:  1 2 3 / 4 5 6.
  TXBitmap b(pf32bit);
  b.SetSize(3, 2);
  // Only the blue byte carries the label, and the check below reads byte 0 back.
  for (int i = 0; i < 6; ++i) b.Pixel(i % 3, i / 3)[0] = static_cast<uint8_t>(i + 1);
  struct Case {
    int orientation;
    const char* rows;
  } cases[] = {{1, "123/456"}, {2, "321/654"}, {3, "654/321"}, {4, "456/123"},
               {5, "14/25/36"}, {6, "41/52/63"}, {7, "63/52/41"}, {8, "36/25/14"}};
  for (const Case& c : cases) {
    TXBitmap t = b;
    ASSERT_TRUE(ApplyOrientation(t, c.orientation));
    std::string rows;
    for (int y = 0; y < t.Height(); ++y) {
      if (y) rows += '/';
      for (int x = 0; x < t.Width(); ++x) rows += static_cast<char>('0' + t.Pixel(x, y)[0]);
    }
    EXPECT_EQ(rows, c.rows) << c.orientation;
  }
}

// Big-endian and little-endian writers for patching headers.
void PutBE16(std::vector<uint8_t>& b, size_t pos, uint32_t v) {
  b[pos] = static_cast<uint8_t>(v >> 8);
  b[pos + 1] = static_cast<uint8_t>(v);
}
void PutBE32(std::vector<uint8_t>& b, size_t pos, uint32_t v) {
  // Writes the high 16 bits first, then the low 16 bits.
  PutBE16(b, pos, v >> 16);
  PutBE16(b, pos + 2, v & 0xFFFF);
}
void PutLE32(std::vector<uint8_t>& b, size_t pos, uint32_t v) { std::memcpy(b.data() + pos, &v, 4); }

size_t FindMarker(const std::vector<uint8_t>& b, uint8_t marker) {
  // Starts at 2 to skip the start-of-image marker in bytes 0 and 1; a return of 0 therefore means
  // no marker was found.
  for (size_t i = 2; i + 1 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == marker) return i;
  }
  return 0;
}

TEST(BadInput, EveryLoadFailsCleanly) {
  struct Case {
    const char* name;
    std::string_view kind;
    std::vector<uint8_t> bytes;
    const char* message;  // part of the error text
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, std::string_view kind, std::vector<uint8_t> bytes, const char* message) {
    cases.push_back({name, kind, std::move(bytes), message});
  };
  for (auto [file, kind] : {std::pair{"quad.jpg", kJpegClass}, {"quad_rgb16.png", kPngClass},
                            {"quad_24.bmp", kBitmapClass}, {"sizes.ico", kIconClass}}) {
    // For each kind, adds no bytes at all and the fixture cut in half; the empty message matches
    // any error text.
    add(file, kind, {}, "");
    std::vector<uint8_t> half = Fixture(file);
    half.resize(half.size() / 2);
    add(file, kind, half, "");
  }
  add("PNG named as JPEG", kJpegClass, Fixture("quad_palette.png"), "a PNG picture, not a JPEG picture");
  add("JPEG named as bitmap", kBitmapClass, Fixture("quad.jpg"), "a JPEG picture, not a bitmap");
  add("unknown kind", "TMetafile", Fixture("quad.jpg"), "unknown picture kind");

  std::vector<uint8_t> jpeg = Fixture("quad.jpg");
  const size_t sof = FindMarker(jpeg, 0xC0);
  ASSERT_NE(sof, 0u);
  // In the SOF segment, after the marker come a 2-byte length and a 1-byte precision; the height
  // is at +5 and the width at +7, both big-endian.
  PutBE16(jpeg, sof + 5, 65000);  // height
  PutBE16(jpeg, sof + 7, 65000);  // width
  add("JPEG claiming 65000 x 65000", kJpegClass, jpeg, "too large");
  jpeg = Fixture("quad.jpg");
  jpeg[sof + 2] = 0xFF;  // a marker length past the end
  add("corrupt JPEG header", kJpegClass, jpeg, "JPEG");

  std::vector<uint8_t> png = Fixture("quad_rgb16.png");
  // IHDR's width and height are at bytes 16 and 20; its CRC at byte 29 covers the 17 bytes of type
  // and data from byte 12, and is recomputed so that the size check rejects the file, not the CRC
  // check.
  PutBE32(png, 16, 100000);
  PutBE32(png, 20, 100000);
  PutBE32(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
  add("PNG claiming 100000 x 100000", kPngClass, png, "too large");
  png = Fixture("quad_rgb16.png");
  const std::string_view idat("IDAT");
  const auto at = std::search(png.begin(), png.end(), idat.begin(), idat.end()) - png.begin();
  png[static_cast<size_t>(at) + 6] ^= 0x5A;  // inside the image data: its CRC no longer matches
  add("corrupt PNG data", kPngClass, png, "PNG");

  // Fed to the decoders as the fuzzer found them: a file far too small for what
  // its header claims fails before the memory is taken.
  jpeg = Fixture("quad.jpg");
  PutBE16(jpeg, sof + 5, 16000);
  PutBE16(jpeg, sof + 7, 15000);
  add("1.5 KB JPEG claiming 15000 x 16000", kJpegClass, jpeg, "too short for 15000 x 16000");
  {
    // Entropy data cut before the last line with the end marker kept.
    TXBitmap noise(pf32bit);
    noise.SetSize(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        for (int c = 0; c < 3; ++c) noise.Pixel(x, y)[c] = static_cast<uint8_t>((x * 7919u + y * 104729u + c) * 2654435761u >> 24);
    ASSERT_TRUE(EncodeJpeg(noise, 90, jpeg));
    // Keeps two thirds of the file, then appends an end-of-image marker, so the decoder meets the
    // end inside its scan data.
    jpeg.resize(jpeg.size() * 2 / 3);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    add("JPEG whose data ends before its last line", kJpegClass, jpeg, "ends early");
  }
  png = Fixture("quad_rgb16.png");
  png.resize(33);  // the signature and the header chunk
  const uint8_t splt[] = {0x7F, 0xFF, 0xFF, 0xF0, 's', 'P', 'L', 'T', 'p', 'a', 'l', 0, 8};
  png.insert(png.end(), std::begin(splt), std::end(splt));
  // Skipped unread (the fuzz corpus keeps it: before, it took 2 GB).
  add("PNG with a 2 GB palette suggestion", kPngClass, png, "ends early");

  std::vector<uint8_t> bmp = Fixture("quad_24.bmp");
  // A BMP's width and height are at bytes 18 and 22.
  PutLE32(bmp, 18, 100000);
  PutLE32(bmp, 22, 100000);
  add("bitmap claiming 100000 x 100000", kBitmapClass, bmp, "too large");
  bmp = Fixture("quad_24.bmp");
  // Height 3000 asks for rows the file does not contain.
  PutLE32(bmp, 22, 3000);
  add("bitmap with rows missing", kBitmapClass, bmp, "ends early");
  bmp = Fixture("quad_24.bmp");
  // Byte 10 holds the offset of the pixel data.
  PutLE32(bmp, 10, 100000);
  add("bitmap data offset past the end", kBitmapClass, bmp, "outside the file");

  std::vector<uint8_t> ico = Fixture("sizes.ico");
  // The ICO directory has a 6-byte header followed by 16-byte entries; offset 12 within the second
  // entry is that image's data offset.
  PutLE32(ico, 6 + 16 + 12, static_cast<uint32_t>(ico.size() - 10));  // image 2 starts 10 bytes before the end
  add("icon image outside the file", kIconClass, ico, "lies outside the file");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors::Clear();
    TXPicture picture;
    // Every bad file must fail with ecRead, leave the picture empty, and put the case's message in
    // the error text.
    EXPECT_FALSE(picture.LoadFromBytes(c.kind, c.bytes));
    EXPECT_TRUE(picture.Empty());
    EXPECT_EQ(errors::LastCode(), ecRead);
    EXPECT_NE(errors::LastText().find(c.message), std::string::npos) << errors::LastText();

    // The graphic of the kind stays empty too.
    auto graphic = TXGraphicRegistry::Instance().Create(c.kind);
    // Create returns nothing for the unknown kind, so that case skips the graphic check.
    if (graphic) {
      EXPECT_FALSE(graphic->LoadFromBytes(c.bytes));
      EXPECT_TRUE(graphic->Empty());
      EXPECT_TRUE(graphic->LoadedBytes().empty());
    }
  }
}

TEST(BadInput, FilesByExtension) {
  TXPicture picture;
  // The script's extension is not a picture kind, so loading fails as not supported.
  EXPECT_FALSE(picture.LoadFromFile(std::string(KELO_TEST_DATA_DIR) + "/make_fixtures.sh"));
  EXPECT_NE(errors::LastText().find("not supported"), std::string::npos);
  EXPECT_FALSE(picture.LoadFromFile(std::string(KELO_TEST_DATA_DIR) + "/missing.png"));
  EXPECT_EQ(errors::LastCode(), ecFileNotFound);
  ASSERT_TRUE(picture.LoadFromFile(std::string(KELO_TEST_DATA_DIR) + "/quad_palette.png"));
  EXPECT_EQ(picture.Graphic()->ClassName(), kPngClass);
}

}  // namespace
}  // namespace kelo
