// The desktop preview renderer on the carried default layout: the month
// calendar's days, the adverts the billboards choose, the Basic record, the
// picture written, and a failed render that leaves nothing behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "canvas_qt/qt_canvas.h"
#include "core/errors.h"
#include "core/stream.h"
#include "data/carried_files.h"
#include "desktop/desktop_preview.h"
#include "imaging/codec_png.h"
#include "imaging/image_classes.h"
#include "package/package_classes.h"
#include "streams/stream_classes.h"
#include "streams/stream_items.h"
#include "page/page_classes.h"
#include "persist/persist_classes.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {

// Each test starts from one complete input built here: the carried layout text, its control icons
// and hits, a single-colour picture, a fixed day, month and year, and a 1280 x 720 screen. Tests
// change only the fields they exercise.
class DesktopPreview : public ::testing::Test {
 protected:
  // Runs once for the suite. The offscreen platform lets the Qt canvases draw without a display.
  // The class registrations are done before any test loads a carried component or decodes a
  // picture by a class name such as "TPngImage".
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    RegisterPersistClasses(ClassRegistry());
    RegisterStreamClasses(ClassRegistry());
    RegisterImageClasses(ClassRegistry());
    RegisterPageClasses(ClassRegistry());
    RegisterPackageClasses(ClassRegistry());
  }
  void SetUp() override {
    // The layout is kept as text, copied byte for byte from the carried stream, because the input
    // takes it as a string.
    TXStreamBox box;
    ASSERT_TRUE(LoadCarriedComponent("LayoutModule", "LayoutStream", box));
    layout.assign(box.Data().Bytes().begin(), box.Data().Bytes().end());
    ASSERT_TRUE(LoadCarriedComponent("LayoutModule", "WEImages", icons));
    FillControlHits(controls);
    // A solid 0x30A050 picture, so any output pixel of exactly that colour is uncovered picture.
    // It is encoded to PNG and decoded back so the photo holds a really decoded image.
    TXBitmap pixels(pf32bit);
    ASSERT_TRUE(pixels.SetSize(160, 90));
    pixels.Fill(0x30A050);
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(pixels, false, png));
    TXMemoryStream stream(png);
    ASSERT_TRUE(photo.LoadFromStream("TPngImage", stream));
    // The input keeps pointers to fixture members, so the fixture must outlive every render that
    // uses it.
    input.photo = &photo;
    input.layoutText = layout;
    input.controls = &controls;
    input.icons = &icons.Images();
    input.screen = {1280, 720};
    input.day = 13;
    input.month = 12;
    input.year = 2026;
  }
  // Keeps only the calendar day hits, in the order the render reported them. Control and web hits
  // are dropped.
  static std::vector<TXHitArea> Days(const TXHitAreas& hits) {
    std::vector<TXHitArea> days;
    for (const TXHitArea& h : hits)
      if (h.command == "calendar_day") days.push_back(h);
    return days;
  }

  TXQtCanvasFactory canvases;
  std::string layout;
  TXImagesBox icons;
  TXHitCollection controls;
  TXImageObject photo;
  TXDesktopPreviewInput input;
};

TEST_F(DesktopPreview, DrawsTheMonthBesideThePictureWithItsDays) {
  TXBitmap out;
  TXHitAreas hits;
  ASSERT_TRUE(RenderDesktopPreview(input, canvases, out, hits));
  EXPECT_EQ(out.Width(), 1280);
  EXPECT_EQ(out.Height(), 720);
  const auto days = Days(hits);
  // December has 31 days, so there are 31 day hits. Their args are eight digits (year, month,
  // day), which the first and last ones show.
  ASSERT_EQ(days.size(), 31u);
  EXPECT_EQ(days[0].args, "20261201");
  EXPECT_EQ(days[30].args, "20261231");
  // The calendar column stands at the right edge, one row a day.
  EXPECT_GT(days[0].rect.left, 1100);
  EXPECT_LE(days[0].rect.right, 1280);
  EXPECT_LT(days[30].rect.bottom, 720);
  // (300, 400) lies left of the calendar column, which starts beyond x 1100, so the picture shows
  // there unmixed.
  EXPECT_EQ(out.ColorAt(300, 400), 0x30A050);  // the picture
  EXPECT_NE(out.ColorAt(days[5].rect.left, days[5].rect.top), 0x30A050);  // the calendar's ground over it
  // Three controls 36 pixels apart.
  int controlsSeen = 0;
  // Every command hit is counted, so this also checks that the render adds no command hits beyond
  // the controls.
  for (const TXHitArea& h : hits) controlsSeen += h.kind == xhtCommand;
  EXPECT_EQ(controlsSeen, controls.Count());
}

// A record carrying one "Desktop4" billboard with one picture advert. The render must report that
// advert as a web hit whose command is its link.
TEST_F(DesktopPreview, TheBillboardsChooseTheirAdverts) {
  TXFotoItem record;
  TXFotoDisplayObject& display = record.CreateDisplay();
  TXBitmap logo(pf32bit);
  ASSERT_TRUE(logo.SetSize(24, 12));
  logo.Fill(0x0000FF);
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePng(logo, false, png));
  TXMemoryStream stream(png);
  TXImageObject picture;
  ASSERT_TRUE(picture.LoadFromStream("TPngImage", stream));
  TXBillboardItem* board = display.AdvData().AddBillboard("Desktop4", false);
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(AddPictureAdvert(*board, "logo", picture, "https://example.org/", "The author"));
  input.record = &record;
  TXBitmap out;
  TXHitAreas hits;
  ASSERT_TRUE(RenderDesktopPreview(input, canvases, out, hits));
  bool found = false;
  for (const TXHitArea& h : hits) found = found || (h.kind == xhtWeb && h.command == "https://example.org/");
  EXPECT_TRUE(found);
}

// MakePreviewRecord fills the same record twice. With plBasic the "Desktop3" billboard shows the
// one advert from the program's own defaults. With plPlus the template's empty billboard stays,
// with no adverts.
TEST_F(DesktopPreview, BasicRecordShowsTheProgramsOwnThirdBillboard) {
  TXFotoItem templ, picture, record;
  templ.CreateDisplay().AdvData().AddBillboard("Desktop3", false)->SetName("Desktop3");
  TXAdvData defaults;
  TXBillboardItem* own = defaults.AddBillboard("Desktop3", false);
  TXImageObject image;
  TXBitmap pixels(pf32bit);
  ASSERT_TRUE(pixels.SetSize(4, 4));
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePng(pixels, false, png));
  TXMemoryStream stream(png);
  ASSERT_TRUE(image.LoadFromStream("TPngImage", stream));
  ASSERT_TRUE(AddPictureAdvert(*own, "program", image, "https://kelo.example/", "Kelo"));
  MakePreviewRecord(plBasic, picture, templ, defaults, record);
  ASSERT_NE(record.Display(), nullptr);
  const TXBillboardItem* shown = record.Display()->AdvData().FindBillboard("Desktop3");
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->Ads().Count(), 1);
  MakePreviewRecord(plPlus, picture, templ, defaults, record);
  EXPECT_EQ(record.Display()->AdvData().FindBillboard("Desktop3")->Ads().Count(), 0);
}

TEST_F(DesktopPreview, AFailedRenderLeavesNothingToShow) {
  // Both outputs start non-empty, so the checks show that a failed render clears them rather than
  // leaving them untouched.
  TXBitmap out(pf32bit);
  ASSERT_TRUE(out.SetSize(10, 10));
  TXHitAreas hits(1);
  input.screen = {100000, 100000};  // beyond the picture limits
  EXPECT_FALSE(RenderDesktopPreview(input, canvases, out, hits));
  EXPECT_TRUE(out.Empty());
  EXPECT_TRUE(hits.empty());
  // A successful render in between refills out. The next failure, caused by layout text that
  // cannot be parsed, must empty it again.
  input.screen = {320, 200};
  ASSERT_TRUE(RenderDesktopPreview(input, canvases, out, hits));
  input.layoutText = "this is no layout";
  EXPECT_FALSE(RenderDesktopPreview(input, canvases, out, hits));
  EXPECT_TRUE(out.Empty());
}

TEST_F(DesktopPreview, WritesPngAndJpegThroughATemporaryFile) {
  TXBitmap out;
  TXHitAreas hits;
  input.screen = {320, 200};
  ASSERT_TRUE(RenderDesktopPreview(input, canvases, out, hits));
  const test_support::TXTempFolder temp("kelo_preview");
  const std::filesystem::path& dir = temp.Path();
  // The format follows the extension. Each file is read back and keeps the 320-pixel width.
  for (const char* name : {"a.png", "b.jpg"}) {
    const std::string path = (dir / name).string();
    ASSERT_TRUE(WriteDesktopPicture(out, path)) << name;
    TXImageObject back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.Width(), 320);
  }
  // An unsupported extension fails, and nothing is left at that path.
  EXPECT_FALSE(WriteDesktopPicture(out, (dir / "c.bmp").string()));
  EXPECT_FALSE(std::filesystem::exists(dir / "c.bmp"));
}

// ParseIsoDate accepts only a real date written as four, two and two digits with dashes. It
// rejects a non-leap 29 February, month 13, a one-digit month, a date without dashes, day 0 and
// letters.
TEST(PreviewInputs, DatesAndLooks) {
  int y = 0, m = 0, d = 0;
  EXPECT_TRUE(ParseIsoDate("2024-02-29", y, m, d));
  // Packing the year, month and day into one number compares all three in a single check.
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
  for (const char* bad : {"2023-02-29", "2024-13-01", "2024-1-01", "20240101", "2024-01-00", "abcd-01-01"})
    EXPECT_FALSE(ParseIsoDate(bad, y, m, d)) << bad;
  TXPreviewLook look = plBasic;
  EXPECT_TRUE(ParsePreviewLook("plus", look));
  EXPECT_EQ(look, plPlus);
  EXPECT_FALSE(ParsePreviewLook("Premium", look));
}

}  // namespace
}  // namespace kelo
