// kelopub mosaic end to end: a real project with pictures, each style written
// and read back, the empty project that makes nothing, and a failed write that
// keeps the file there was.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/cli/cli.h"
#include "app/cli/tests/cli_fixture.h"
#include "core/stream.h"
#include "imaging/bitmap.h"
#include "imaging/codec_jpeg.h"
#include "imaging/graphic.h"

namespace kelo::cli {
namespace {
namespace fs = std::filesystem;

struct CliMosaicFixture : CliFixture {
  CliMosaicFixture() : CliFixture("kelo_cli_mosaic") {}
  // The offscreen Qt platform lets pictures be drawn without a display; it is set before the base
  // SetUp, which may already use it.
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    CliFixture::SetUp();
    // Five 240 x 160 pictures are written; the first gets its own colour so the first mosaic tile
    // can be told apart from the others.
    for (int i = 0; i < 5; ++i) writePicture(i, 240, 160, i == 0 ? 0x2040E0 : 0x30A030, 95);
  }
  // Decodes a written file as the given picture kind; a failed read or decode is recorded as a
  // test failure and an empty picture is returned.
  static TXPicture read(const std::string& file, const char* kind) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadFile(file, bytes));
    TXPicture p;
    EXPECT_TRUE(p.LoadFromBytes(kind, bytes));
    return p;
  }
};

TEST_F(CliMosaicFixture, EveryStyleWritesItsPicture) {
  const std::string project = path("cal.prskelo");
  ASSERT_EQ(run({"new", project, "--title", "Summer", "--author", "Ann"}), 0) << err;
  // With --resize none the pictures are stored at their own size.
  std::vector<std::string> add{"add", project, "--resize", "none"};
  for (int i = 0; i < 5; ++i) add.push_back(path("pic" + std::to_string(i) + ".jpg"));
  ASSERT_EQ(run(add), 0) << err;

  struct Case {
    const char* style;
    const char* shadow;
    const char* kind;
    TXSize size;
  } cases[] = {
      {"mosaic", "none", "TJPEGImage", {900, 400}},       {"vertical", "none", "TJPEGImage", {900, 907}},
      {"horizontal", "none", "TJPEGImage", {1470, 507}},  {"mosaic", "png", "TPngImage", {930, 428}},
      {"vertical", "jpg", "TJPEGImage", {930, 952}},      {"horizontal", "png", "TPngImage", {1517, 533}},
  };
  for (const Case& c : cases) {
    const std::string file = path(std::string(c.style) + "_" + c.shadow + ".out");
    ASSERT_EQ(run({"mosaic", project, "--style", c.style, "--shadow", c.shadow, "--size", "1280x720", "--date",
                   "2027-03-01", "-o", file}),
              0)
        << err;
    const TXPicture p = read(file, c.kind);
    ASSERT_FALSE(p.Empty()) << c.style << " " << c.shadow;
    EXPECT_EQ(p.Graphic()->Pixels().Size(), c.size) << c.style << " " << c.shadow;
  }
  // The mosaic's first tile is the first picture; the framed PNG is clear outside.
  const TXPicture framed = read(path("mosaic_png.out"), "TPngImage");
  // The PNG mosaic is transparent, and its corner pixel has alpha 0 while a pixel inside the first
  // tile is opaque.
  EXPECT_TRUE(framed.Graphic()->Transparent());
  EXPECT_EQ(framed.Graphic()->Pixels().Pixel(0, 0)[3], 0);
  const uint8_t* tile = framed.Graphic()->Pixels().Pixel(160, 110);
  EXPECT_GT(tile[2], 200);  // red of 0x2040E0
  EXPECT_EQ(tile[3], 255);

  // An unknown style, and --main 9 when there are only five pictures, both end with exit code 2,
  // and neither run creates x.jpg.
  EXPECT_EQ(run({"mosaic", project, "--style", "diagonal", "-o", path("x.jpg")}), 2);
  EXPECT_EQ(run({"mosaic", project, "--style", "vertical", "--main", "9", "-o", path("x.jpg")}), 2);
  EXPECT_FALSE(fs::exists(path("x.jpg")));
}

TEST_F(CliMosaicFixture, NoPicturesMakeNothingAndAFailedWriteKeepsTheFile) {
  const std::string project = path("empty.prskelo");
  ASSERT_EQ(run({"new", project, "--title", "Empty", "--author", "Ann"}), 0) << err;
  const std::string file = path("promo.jpg");
  // A three-byte file stands in the output's place so the test can show that a mosaic with nothing
  // to draw leaves it as it was.
  ASSERT_TRUE(WriteFileAtomic(file, std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(run({"mosaic", project, "--style", "mosaic", "-o", file}), 1);
  EXPECT_NE(err.find("no pictures"), std::string::npos) << err;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFile(file, bytes));
  EXPECT_EQ(bytes.size(), 3u);

  ASSERT_EQ(run({"add", project, "--resize", "none", path("pic0.jpg")}), 0) << err;
  // The output's folder does not exist, so the write fails with exit code 1 and the message that
  // the picture cannot be saved.
  EXPECT_EQ(run({"mosaic", project, "--style", "mosaic", "-o", path("missing/promo.jpg")}), 1);
  EXPECT_NE(err.find("cannot be saved"), std::string::npos) << err;
}

}  // namespace
}  // namespace kelo::cli
