// The image editor's rules without a window: the frames of the picture panel
// and of the full-screen preview, the caption, and an edited picture put back.

#include "app/commands/image_editing.h"

#include <gtest/gtest.h>

#include "core/stream.h"
#include "imaging/codec_jpeg.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {

TEST(ImageEditing, PanelFrames) {
  struct Case {
    const char* name;
    TXSize picture, panel;
    TXRect shown, area4_3, area16_9;
  } cases[] = {
      {"square in the panel", {1000, 1000}, {480, 316}, {0, 0, 316, 316}, {0, 39, 316, 276}, {0, 69, 316, 247}},
      {"3:2 photo", {1920, 1280}, {480, 316}, {0, 0, 474, 316}, {26, 0, 447, 316}, {0, 24, 474, 291}},
      {"small picture, never enlarged", {200, 100}, {480, 316}, {0, 0, 200, 100}, {33, 0, 166, 100},
       {11, 0, 189, 100}},
      {"no picture", {0, 0}, {480, 316}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TXPictureFrames f = PanelFrames(c.picture, c.panel);
    EXPECT_EQ(f.picture, c.shown);
    EXPECT_EQ(f.area4_3, c.area4_3);
    EXPECT_EQ(f.area16_9, c.area16_9);
  }
  // The numbers: 316 x 316, 316 x 237 and 316 x 178.
  const TXPictureFrames f = PanelFrames({1000, 1000}, {480, 316});
  EXPECT_EQ((TXSize{f.area4_3.Width(), f.area4_3.Height()}), (TXSize{316, 237}));
  EXPECT_EQ((TXSize{f.area16_9.Width(), f.area16_9.Height()}), (TXSize{316, 178}));
}

TEST(ImageEditing, ScreenFramesCoverTheScreenAndCentreOnIt) {
  // 1920 x 1280 covers 1920 x 1080 at its own size; the 4:3 frame is 1707 x
  // 1280, centred on the screen, so it reaches beyond its top and bottom.
  TXPictureFrames f = ScreenFrames({1920, 1280}, {1920, 1080});
  EXPECT_EQ(f.picture, (TXRect{0, 0, 1920, 1280}));
  EXPECT_EQ(f.area4_3, (TXRect{106, -100, 1813, 1180}));
  EXPECT_EQ(f.area16_9, (TXRect{0, 0, 1920, 1080}));
  // A picture without a size: nothing to frame.
  f = ScreenFrames({0, 0}, {1920, 1080});
  EXPECT_TRUE(f.picture.Empty());
  EXPECT_TRUE(f.area4_3.Empty());
}

TEST(ImageEditing, CaptionAndByteSizes) {
  struct Case {
    uint64_t bytes;
    const char* text;
  } cases[] = {{0, "0 bytes"},          {1023, "1023 bytes"},          {1024, "1.00 KB"},
               {1536, "1.50 KB"},       {2621440, "2.50 MB"},          {uint64_t{1} << 30, "1.00 GB"},
               {(uint64_t{1} << 20) - 1, "1024.00 KB"}};
  for (const Case& c : cases) EXPECT_EQ(ByteSizeText(c.bytes), c.text) << c.bytes;

  TXImageObject picture;
  EXPECT_EQ(ImageCaption(picture), "Image");
  picture.TakeEncoded({"TJPEGImage", std::vector<uint8_t>(2621440, 7), 1920, 1280});
  EXPECT_EQ(ImageCaption(picture), "Image 1920x1280 pix, 2.50 MB");
}

TEST(ImageEditing, FinishingTitlesTheRecordAndMakesItsThumbnail) {
  TXBitmap b(pf24bit);
  b.SetSize(400, 100);
  b.Fill(0x2080c0);
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(EncodeJpeg(b, 90, jpeg));
  TXFotoItem record;
  record.Data().TakeEncoded({"TJPEGImage", jpeg, 400, 100});
  FinishEditedPicture(record, "Harbour at dawn");
  ASSERT_TRUE(record.Info());
  EXPECT_EQ(record.Info()->ImageName().Get(0, true), "Harbour at dawn");
  EXPECT_EQ(record.Thn().Width(), 192);
  EXPECT_EQ(record.Thn().Height(), 48);
  // A cleared picture leaves no thumbnail behind.
  record.Data().Clear();
  FinishEditedPicture(record, "");
  EXPECT_FALSE(record.Thn().HasPicture());
}

}  // namespace
}  // namespace kelo
