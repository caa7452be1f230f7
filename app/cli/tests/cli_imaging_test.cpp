// The resize and thumbnail commands, run through the command table on files in a
// temporary folder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "core/stream.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"
#include "imaging/graphic.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// Each test runs commands through cli::Run in a fresh temporary folder. Run clears the captured
// streams first, so m_out and m_err hold only the last command's output.
class ImagingCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 300 x 200 photo-like JPEG and a 60 x 40 PNG whose left half is see-through.
    TXBitmap photo(pf32bit), logo(pf32bit);
    photo.SetSize(300, 200);
    logo.SetSize(60, 40);
    // The photo's first channel follows x and its second follows y. The logo is filled in the same
    // loop for x < 60 and y < 40, with alpha 0 where x < 30.
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 300; ++x) {
        uint8_t* p = photo.Pixel(x, y);
        p[0] = static_cast<uint8_t>(x);
        p[1] = static_cast<uint8_t>(y);
        p[2] = 100;
        p[3] = 255;
        if (x < 60 && y < 40) {
          uint8_t* q = logo.Pixel(x, y);
          q[0] = q[1] = 0;
          q[2] = 255;
          q[3] = x < 30 ? 0 : 255;
        }
      }
    }
    std::vector<uint8_t> bytes;
    EncodeJpeg(photo, 90, bytes);
    WriteFileAtomic(Path("photo.jpg"), bytes);
    EncodePng(logo, true, bytes);
    WriteFileAtomic(Path("logo.png"), bytes);
  }

  std::string Path(const std::string& name) const { return (m_dir / name).string(); }

  int Run(std::vector<std::string> args) {
    std::vector<std::string_view> views(args.begin(), args.end());
    m_out.str("");
    m_err.str("");
    return cli::Run(views, m_out, m_err);
  }

  // EXPECT rather than ASSERT: a load failure is reported with the file name and the test goes on
  // with an empty picture.
  TXPicture Load(const std::string& name) {
    TXPicture p;
    EXPECT_TRUE(p.LoadFromFile(Path(name))) << name;
    return p;
  }

  test_support::TXTempFolder m_temp{"kelo_cli"};
  const fs::path& m_dir = m_temp.Path();
  std::ostringstream m_out, m_err;
};

TEST_F(ImagingCommands, ResizeModes) {
  struct Case {
    const char* mode;
    TXSize size;
  } cases[] = {{"stretch", {160, 160}}, {"fit", {160, 107}}, {"bestfit", {160, 107}}, {"cover", {160, 160}}};
  for (const Case& c : cases) {
    ASSERT_EQ(Run({"resize", Path("photo.jpg"), Path("out.jpg"), "--size", "160x160", "--mode", c.mode}), 0)
        << c.mode << ": " << m_err.str();
    TXPicture out = Load("out.jpg");
    EXPECT_EQ((TXSize{out.Width(), out.Height()}), c.size) << c.mode;
  }
  // fit never enlarges; bestfit does.
  ASSERT_EQ(Run({"resize", Path("photo.jpg"), Path("fit.jpg"), "--size", "900x900", "--mode", "fit"}), 0);
  EXPECT_EQ(Load("fit.jpg").Width(), 300);
  ASSERT_EQ(Run({"resize", Path("photo.jpg"), Path("best.jpg"), "--size", "900x900", "--mode", "bestfit"}), 0);
  EXPECT_EQ(Load("best.jpg").Width(), 900);
  EXPECT_NE(m_out.str().find("900 x 600 JPEG"), std::string::npos) << m_out.str();
  // --fit names the import's two ways and writes what --mode writes.
  for (const char* fit : {"stretch", "cover"}) {
    ASSERT_EQ(Run({"resize", Path("photo.jpg"), Path("mode.jpg"), "--size", "160x100", "--mode", fit}), 0);
    ASSERT_EQ(Run({"resize", Path("photo.jpg"), Path("fit.jpg"), "--size", "160x100", "--fit", fit}), 0);
    std::vector<uint8_t> mode, fitted;
    ASSERT_TRUE(ReadFile(Path("mode.jpg"), mode));
    ASSERT_TRUE(ReadFile(Path("fit.jpg"), fitted));
    EXPECT_EQ(mode, fitted) << fit;
  }
}

TEST_F(ImagingCommands, ResizeToPngKeepsTransparency) {
  ASSERT_EQ(Run({"resize", Path("logo.png"), Path("small.png"), "--size", "30x20"}), 0) << m_err.str();
  TXPicture out = Load("small.png");
  ASSERT_EQ((TXSize{out.Width(), out.Height()}), (TXSize{30, 20}));
  EXPECT_TRUE(out.Graphic()->Transparent());
  // Column 2 comes from the transparent left half and column 27 from the opaque blue right half of
  // the shrunk logo.
  EXPECT_EQ(out.Graphic()->Pixels().Pixel(2, 10)[3], 0);
  EXPECT_EQ(out.Graphic()->Pixels().Pixel(27, 10)[3], 255);
  EXPECT_EQ(out.Graphic()->Pixels().ColorAt(27, 10), 0x0000FF);

  // As a JPEG the transparent half turns white.
  ASSERT_EQ(Run({"resize", Path("logo.png"), Path("small.jpg"), "--size", "30x20", "--quality", "95"}), 0);
  // JPEG keeps no alpha, so the transparent half is expected close to white.
  EXPECT_GT(Load("small.jpg").Graphic()->Pixels().Pixel(2, 10)[0], 245);
}

TEST_F(ImagingCommands, Thumbnail) {
  ASSERT_EQ(Run({"thumbnail", Path("logo.png"), Path("thn.jpg")}), 0) << m_err.str();
  TXPicture thn = Load("thn.jpg");
  // The 60 x 40 logo is smaller than the default box and keeps its size; its transparent half is
  // expected to come out grey, near 0x44 within 3.
  EXPECT_EQ((TXSize{thn.Width(), thn.Height()}), (TXSize{60, 40}));  // never enlarged
  const uint8_t* grey = thn.Graphic()->Pixels().Pixel(5, 20);
  EXPECT_NEAR(grey[0], 0x44, 3);
  EXPECT_NEAR(grey[2], 0x44, 3);

  // A 150 x 100 box has the photo's proportions, so the header fills it exactly.
  ASSERT_EQ(Run({"thumbnail", Path("photo.jpg"), Path("header.jpg"), "--box", "150x100", "--background", "FFFFFF"}),
            0);
  TXPicture header = Load("header.jpg");
  EXPECT_EQ((TXSize{header.Width(), header.Height()}), (TXSize{150, 100}));
}

TEST_F(ImagingCommands, UsageErrors) {
  // Each case must end with code 2 and print the usage line. Examples: "100" has no x, "0x10" is
  // not positive, --fit names only stretch or cover, and thumbnail needs a JPEG output. None of
  // them may create o.jpg.
  const std::vector<std::vector<std::string>> cases = {
      {"resize", Path("photo.jpg"), Path("o.jpg")},
      {"resize", Path("photo.jpg"), Path("o.jpg"), "--size", "100"},
      {"resize", Path("photo.jpg"), Path("o.jpg"), "--size", "0x10"},
      {"resize", Path("photo.jpg"), Path("o.jpg"), "--size", "100000x100000"},
      {"resize", Path("photo.jpg"), Path("o.jpg"), "--size", "10x10", "--mode", "crop"},
      {"resize", Path("photo.jpg"), Path("o.jpg"), "--size", "10x10", "--fit", "fit"},
      {"resize", Path("photo.jpg"), Path("o.jpg"), "--size", "10x10", "--fit", "cover", "--mode", "cover"},
      {"resize", Path("photo.jpg"), Path("o.jpg"), "--size", "10x10", "--quality", "101"},
      {"resize", Path("photo.jpg"), Path("o.png"), "--size", "10x10", "--quality", "80"},
      {"resize", Path("photo.jpg"), Path("o.gif"), "--size", "10x10"},
      {"resize", Path("photo.jpg"), Path("o.jpg"), "--size", "10x10", "--colour", "red"},
      {"resize", Path("photo.jpg"), Path("o.jpg"), "--size"},
      {"thumbnail", Path("photo.jpg")},
      {"thumbnail", Path("photo.jpg"), Path("o.png")},
      {"thumbnail", Path("photo.jpg"), Path("o.jpg"), "--background", "44444"},
      {"thumbnail", Path("photo.jpg"), Path("o.jpg"), "--box", "axb"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(Run(args), 2) << args.back();
    EXPECT_NE(m_err.str().find("usage: kelopub"), std::string::npos) << m_err.str();
  }
  EXPECT_FALSE(fs::exists(Path("o.jpg")));
}

TEST_F(ImagingCommands, BadInputFailsAndWritesNothing) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFile(Path("photo.jpg"), bytes));
  bytes.resize(bytes.size() / 3);
  ASSERT_TRUE(WriteFileAtomic(Path("cut.jpg"), bytes));
  ASSERT_TRUE(ReadFile(Path("logo.png"), bytes));
  ASSERT_TRUE(WriteFileAtomic(Path("png_named.jpg"), bytes));

  struct Case {
    std::string in;
    const char* reason;
  } cases[] = {{Path("cut.jpg"), "ends early"},
               {Path("png_named.jpg"), "is a PNG picture, not a JPEG picture"},
               {Path("missing.jpg"), "missing.jpg"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Run({"resize", c.in, Path("o.jpg"), "--size", "10x10"}), 1);
    EXPECT_NE(m_err.str().find("cannot load"), std::string::npos) << m_err.str();
    EXPECT_NE(m_err.str().find(c.reason), std::string::npos) << m_err.str();
    EXPECT_EQ(Run({"thumbnail", c.in, Path("o.jpg")}), 1);
    EXPECT_NE(m_err.str().find(c.reason), std::string::npos) << m_err.str();
  }
  EXPECT_FALSE(fs::exists(Path("o.jpg")));
}

}  // namespace
}  // namespace kelo
