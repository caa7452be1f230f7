// render-page: the default layout drawn with a photo, its clickable areas, and
// layouts that must be refused without touching the output file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "core/stream.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

constexpr TXColor kPhoto = RGBColor(40, 160, 90);

class RenderPageCommand : public ::testing::Test {
 protected:
  // Set once for the whole suite, before any test draws, so Qt draws offscreen without a display.
  static void SetUpTestSuite() { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    // Each test starts with a 480 x 320 PNG filled with kPhoto; the tests compare output pixels
    // against that colour.
    TXBitmap photo(pf32bit);
    photo.SetSize(480, 320);
    photo.Fill(kPhoto);
    std::vector<uint8_t> bytes;
    EncodePng(photo, false, bytes);
    WriteFileAtomic(Path("photo.png"), bytes);
  }
  std::string Path(const std::string& name) const { return (m_dir / name).string(); }

  int Run(std::vector<std::string> args) {
    // The views point into args, which stays alive for the whole call.
    std::vector<std::string_view> views(args.begin(), args.end());
    out.str("");
    err.str("");
    return cli::Run(views, out, err);
  }
  // The pixels of a PNG the command wrote (empty when there is none).
  TXBitmap Output(const std::string& name) const {
    std::vector<uint8_t> png;
    TXBitmap pixels;
    bool transparent = false;
    // A read or decode failure is recorded against the file name, and an empty bitmap is returned.
    EXPECT_TRUE(ReadFile(Path(name), png) && DecodePng(png, pixels, transparent)) << name;
    return pixels;
  }
  void WriteText(const std::string& name, const std::string& text) {
    WriteFileAtomic(Path(name), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }

  test_support::TXTempFolder m_temp{"kelo_render"};
  const fs::path& m_dir = m_temp.Path();
  std::ostringstream out, err;
};

TEST_F(RenderPageCommand, DrawsTheDefaultLayoutAndListsTheControls) {
  ASSERT_EQ(Run({"render-page", "--photo", Path("photo.png"), "--size", "960x540", "--work-area", "0,0,960,500",
                 "-o", Path("out.png"), "--hits"}),
            cli::exitOk)
      << err.str();
  const TXBitmap pixels = Output("out.png");
  ASSERT_EQ(pixels.Width(), 960);
  ASSERT_EQ(pixels.Height(), 540);
  // The work area ends at y 500 of 540, yet the photo fills the whole screen, so y 530 still shows
  // kPhoto.
  EXPECT_EQ(pixels.ColorAt(300, 300), kPhoto);  // the photo covers the screen
  EXPECT_EQ(pixels.ColorAt(300, 530), kPhoto);  // also below the work area
  // The calendar strip on the right, over the work area only, darkens the photo.
  EXPECT_LT(ColorGreen(pixels.ColorAt(955, 300)), ColorGreen(kPhoto));
  // The darkened strip covers only the work area: at y 300 green is lower than in the photo, while
  // at y 520 the photo shows unchanged.
  EXPECT_EQ(pixels.ColorAt(955, 520), kPhoto);
  std::istringstream lines(out.str());
  std::string line;
  std::vector<std::string> hits, days;
  while (std::getline(lines, line)) (line.find(" calendar_day ") != std::string::npos ? days : hits).push_back(line);
  ASSERT_EQ(hits.size(), 10u) << out.str();
  // Then the days of this month's calendar, each with its date.
  EXPECT_GE(days.size(), 28u);
  EXPECT_LE(days.size(), 31u);
  ASSERT_FALSE(days.empty());
  EXPECT_EQ(days[0].rfind("xhtCustom ", 0), 0u);
  // The length of the last space-separated word must be 8, one digit for each letter of yyyymmdd.
  EXPECT_EQ(days[0].size() - days[0].rfind(' ') - 1, 8u);  // yyyymmdd
  // rfind with start 0 checks only for a match at the start of the line, so this is a prefix test.
  EXPECT_EQ(hits[0].rfind("xhtCommand ", 0), 0u);
  EXPECT_NE(hits[0].find(",32,32 menu"), std::string::npos) << hits[0];
  EXPECT_NE(hits[9].find(" copyright"), std::string::npos);
}

TEST_F(RenderPageCommand, DrawsALayoutOfOurOwn) {
  WriteText("layout.txt",
            "object Mine: TXStoredPage\r\n"
            "  Page.Width = 100\r\n"
            "  Page.Height = 100\r\n"
            "  Page.Items = <\r\n"
            "    item\r\n"
            "      ObjClassName = 'TXDShapeItem'\r\n"
            "      Obj.Width = 50\r\n"
            "      Obj.Height = 100\r\n"
            "      Obj.BgColor = clRed\r\n"
            "    end>\r\n"
            "end\r\n");
  ASSERT_EQ(Run({"render-page", "--layout", Path("layout.txt"), "--photo", Path("photo.png"), "--size", "200x100",
                 "-o", Path("mine.png")}),
            cli::exitOk)
      << err.str();
  const TXBitmap pixels = Output("mine.png");
  // The 100 x 100 page is drawn into a 200 x 100 output; the shape's 50 pixel width becomes 100,
  // so x 50 lies inside it and x 150 outside.
  EXPECT_EQ(pixels.ColorAt(50, 50), RGBColor(255, 0, 0));  // the shape, resized with the page
  EXPECT_EQ(pixels.ColorAt(150, 50), clWhite);            // no photo item in this layout
}

TEST_F(RenderPageCommand, RefusedLayoutsLeaveTheOutputUntouched) {
  const std::string previous = "the previous picture";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"damaged", "object P: TXStoredPage\r\n  Page.Items = <\r\n    item\r\n      ObjClassName = "},
      {"not a design item", "object P: TXStoredPage\r\n  Page.Items = <\r\n    item\r\n      ObjClassName = "
                            "'TXImageObject'\r\n    end>\r\nend\r\n"},
      {"huge", "object P: TXStoredPage\r\n  Page.Width = 2000000000\r\nend\r\n"},
      {"binary", std::string("\x00\x01\x02garbage", 10)},
  };
  for (const Case& c : cases) {
    // The output is reset to known text before each case, so every refusal is checked on its own.
    WriteText("out.png", previous);
    WriteText("layout.txt", c.text);
    EXPECT_EQ(Run({"render-page", "--layout", Path("layout.txt"), "--photo", Path("photo.png"), "--size", "64x48",
                   "-o", Path("out.png")}),
              cli::exitFailed)
        << c.what;
    EXPECT_FALSE(err.str().empty()) << c.what;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFile(Path("out.png"), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), previous) << c.what;
  }
  // A zero width, and a work area 99 wide on a 64 wide screen, are both refused as usage errors
  // before any file is written.
  EXPECT_EQ(Run({"render-page", "--photo", Path("photo.png"), "--size", "0x48", "-o", Path("x.png")}), cli::exitUsage);
  EXPECT_EQ(Run({"render-page", "--photo", Path("photo.png"), "--size", "64x48", "--work-area", "0,0,99,48", "-o",
                 Path("x.png")}),
            cli::exitUsage);
  EXPECT_FALSE(fs::exists(Path("x.png")));
}

}  // namespace
}  // namespace kelo
