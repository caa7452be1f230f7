// The "Create Mosaic Illustration" window under the offscreen platform, with
// file names given by the test: thumbnails and main picture, the background
// selector following "Drop Shadow", the file each choice writes, cancelling,
// and a project without pictures.

#include "app/gui/mosaic_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "app/commands/mosaic_command.h"
#include "app/commands/project_commands.h"
#include "canvas_qt/qt_canvas.h"
#include "core/stream.h"
#include "imaging/codec_jpeg.h"
#include "imaging/graphic.h"
#include "testing/pictures.h"
#include "testing/scratch_home.h"

namespace kelo {
namespace {
namespace fs = std::filesystem;

// Records each message text and answers with the first button's result, so a test can count
// messages with no user present.
class TellingPrompt : public TXUserPrompt {
 public:
  int Ask(TXMessageIcon, const std::string& text, const std::vector<TXPromptButton>& buttons) override {
    texts.push_back(text);
    return buttons.front().result;
  }
  std::vector<std::string> texts;
};

// Each test gets its own scratch home; `asked` and `filters` grow by one entry per save question
// the dialog asks.
struct MosaicDialogFixture : ::testing::Test {
  test_support::TXScratchHome home{"kelo_mosaic_dialog"};
  const fs::path& dir = home.Path();
  std::vector<bool> asked;  // png or not, per question
  std::vector<std::string> filters;
  std::string answer;
  TXGuiServices services;

  // The offscreen platform must be set before the QApplication exists. `argc` and `argv` are
  // static because QApplication keeps referring to them for as long as it lives.
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "mosaic_dialog_test";
    static char* argv[] = {name, nullptr};
    // Only one QApplication may exist per process, so a later suite reuses the first one.
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  // Points the XDG data and config folders into the scratch directory, so the session's settings
  // stay out of the real home.
  void SetUp() override {
    home.Set("XDG_DATA_HOME", (dir / "home/share").string());
    home.Set("XDG_CONFIG_HOME", (dir / "home/config").string());
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // Each picture is 120 x 80 with its own colour, 0x101010 apart; for example, i = 2 gives
  // 0x2060A0. A resize of 0 x 0 keeps that size.
  void newProject(TXAppSession& s, int n) {
    ASSERT_TRUE(NewProject(s, "Summer", {.author = "Ann"}));
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
      files.push_back(path("pic" + std::to_string(i) + ".jpg"));
      ASSERT_TRUE(test_support::WritePlainPicture(files.back(), 120, 80, 0x204080 + i * 0x101010));
    }
    TXImportOptions keep;
    keep.resize = {0, 0};
    // With no pictures, nothing is added and the project stays empty.
    if (n > 0) {
      ASSERT_TRUE(AddPictures(s, files, keep));
    }
  }
  // The save questions, answered with `answer`.
  const TXGuiServices& names() {
    // An empty `answer` returns no file name, which the dialog takes as a cancelled question.
    // `asked` records whether the default extension was png.
    services.chooseFiles = [this](const TXFileQuestion& q) {
      EXPECT_TRUE(q.save);
      asked.push_back(q.defaultExt == "png");
      filters.push_back(q.filter);
      return answer.empty() ? std::vector<std::string>{} : std::vector<std::string>{answer};
    };
    return services;
  }
  // An unreadable or undecodable file gives an empty size, so a size comparison fails instead of
  // crashing.
  static TXSize written(const std::string& file, const char* kind) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(file, bytes)) return {};
    TXPicture p;
    if (!p.LoadFromBytes(kind, bytes)) return {};
    return p.Graphic()->Pixels().Size();
  }
};

TEST_F(MosaicDialogFixture, ThumbnailsMainPictureAndTheBackgroundSelector) {
  TXAppSession s;
  newProject(s, 4);
  TXQtCanvasFactory canvases;
  TXMosaicDialog dialog(s, canvases, names());
  EXPECT_EQ(dialog.windowTitle(), "Create Mosaic Illustration");
  EXPECT_EQ(dialog.CreateButton()->text(), "Create && Save");
  // Only the first four thumbnails have a pixmap, one per picture in the project.
  for (int i = 0; i < TXMosaicDialog::kThumbnails; ++i) {
    EXPECT_EQ(dialog.Thumbnail(i)->size(), QSize(90, 60));
    EXPECT_EQ(!dialog.Thumbnail(i)->pixmap().isNull(), i < 4) << i;
  }
  EXPECT_TRUE(dialog.MainButton(0)->isChecked());
  EXPECT_EQ(dialog.MainRecord(), 0);
  dialog.show();
  QTest::mouseClick(dialog.Thumbnail(2), Qt::LeftButton);
  EXPECT_EQ(dialog.MainRecord(), 2);
  // A thumbnail with no picture can still be chosen as the main picture.
  QTest::mouseClick(dialog.Thumbnail(9), Qt::LeftButton);  // an empty one
  EXPECT_EQ(dialog.MainRecord(), 9);

  EXPECT_TRUE(dialog.StyleButton(1)->isChecked());  // vertical
  EXPECT_TRUE(dialog.DropShadow()->isChecked());
  EXPECT_TRUE(dialog.PngButton()->isChecked());
  EXPECT_TRUE(dialog.PngButton()->isEnabled());
  // With the shadow off, both format buttons are disabled, and checking it again enables them.
  dialog.DropShadow()->setChecked(false);
  EXPECT_FALSE(dialog.PngButton()->isEnabled());
  EXPECT_FALSE(dialog.JpgButton()->isEnabled());
  dialog.DropShadow()->setChecked(true);
  EXPECT_TRUE(dialog.JpgButton()->isEnabled());
}

TEST_F(MosaicDialogFixture, CreateAndSaveWritesWhatTheChoicesSay) {
  TXAppSession s;
  TellingPrompt prompt;
  s.SetPrompt(&prompt);
  newProject(s, 4);
  TXQtCanvasFactory canvases;
  TXMosaicDialog dialog(s, canvases, names());

  // Mosaic only with shadow on a transparent ground: a 930 x 428 PNG.
  dialog.StyleButton(2)->setChecked(true);
  answer = path("framed.png");
  QTest::mouseClick(dialog.CreateButton(), Qt::LeftButton);
  // One question so far, offering png as the default extension.
  ASSERT_EQ(asked, std::vector<bool>{true});
  EXPECT_EQ(filters.back(), "Portable Network Graphics (*.png)|*.png");
  EXPECT_EQ(written(answer, "TPngImage"), (TXSize{930, 428}));

  // Without the shadow always a JPEG, whatever the background says.
  dialog.DropShadow()->setChecked(false);
  dialog.StyleButton(0)->setChecked(true);
  answer = path("plain.jpg");
  EXPECT_TRUE(dialog.CreateAndSave());
  // Without the shadow, the question offers jpg even though the PNG button was left checked.
  EXPECT_FALSE(asked.back());
  EXPECT_EQ(filters.back(), "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg");
  EXPECT_EQ(written(answer, "TJPEGImage"), (TXSize{1470, 507}));

  // Cancelling the file name does nothing.
  answer.clear();
  EXPECT_FALSE(dialog.CreateAndSave());
  // A cancelled question still counts as asked: this is the third. No message follows it.
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_TRUE(prompt.texts.empty());

  // A file that cannot be written is told.
  answer = path("missing/promo.jpg");
  EXPECT_FALSE(dialog.CreateAndSave());
  ASSERT_EQ(prompt.texts.size(), 1u);
  EXPECT_FALSE(fs::exists(answer));
}

TEST_F(MosaicDialogFixture, NoPicturesTellTheUserAndAskNothing) {
  TXAppSession s;
  TellingPrompt prompt;
  s.SetPrompt(&prompt);
  newProject(s, 0);
  TXQtCanvasFactory canvases;
  TXMosaicDialog dialog(s, canvases, names());
  answer = path("never.jpg");
  // Without pictures, the dialog shows a message and returns before any save question is asked.
  EXPECT_FALSE(dialog.CreateAndSave());
  EXPECT_TRUE(asked.empty());
  ASSERT_EQ(prompt.texts.size(), 1u);
  EXPECT_EQ(prompt.texts[0], kMosaicNoPicturesText);
  EXPECT_FALSE(fs::exists(answer));
}

}  // namespace
}  // namespace kelo
