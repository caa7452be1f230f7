// "Image Settings" and the full-screen preview under the offscreen platform,
// with every question answered by the test: the edit path from the image list,
// loading with the import options (and a failed load that keeps the picture),
// the panel's frames and caption, the preview window and its hints, Export JPG
// against `kelopub preview`, and a failed render that shows and writes nothing.

#include "app/gui/image_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLocale>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/cli/cli.h"
#include "app/gui/image_list.h"
#include "app/gui/image_preview.h"
#include "app/gui/info_dialog.h"
#include "core/stream.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"
#include "imaging/graphic.h"
#include "testing/scratch_home.h"

namespace kelo {
namespace {
namespace fs = std::filesystem;

class ScriptPrompt : public TXUserPrompt {
 public:
  int Ask(TXMessageIcon icon, const std::string& text, const std::vector<TXPromptButton>& buttons) override {
    icons.push_back(icon);
    texts.push_back(text);
    return buttons.front().result;
  }
  std::vector<TXMessageIcon> icons;
  std::vector<std::string> texts;
};

struct EditorFixture : ::testing::Test {
  test_support::TXScratchHome home{"kelo_image_editor"};
  const fs::path dir = home.Path();
  ScriptPrompt prompt;
  TXGuiServices services;
  std::function<bool(QDialog&)> onExec;  // what the user does in a modal window
  std::vector<std::string> saveNames;    // answers of the file questions
  std::unique_ptr<TXAppSession> session;

  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "image_editor_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void SetUp() override {
    services.prompt = &prompt;
    services.exec = [this](QDialog& d) { return onExec ? onExec(d) : false; };
    services.chooseFiles = [this](const TXFileQuestion&) {
      std::vector<std::string> r;
      if (!saveNames.empty()) {
        r.push_back(saveNames.front());
        saveNames.erase(saveNames.begin());
      }
      return r;
    };
  }
  void TearDown() override {
    if (session) session->Project().Close();
    session.reset();
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  std::string picture(const std::string& name, int w, int h, bool png = false) {
    TXBitmap b(pf24bit);
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = b.Pixel(x, y);
        p[0] = static_cast<uint8_t>(x * 255 / w);
        p[1] = static_cast<uint8_t>(y * 255 / h);
        p[2] = 120;
      }
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(png ? EncodePng(b, false, bytes) : EncodeJpeg(b, 90, bytes));
    EXPECT_TRUE(WriteFileAtomic(path(name), bytes));
    return path(name);
  }
  int cli(std::vector<std::string> args, std::string* out = nullptr) {
    std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream o, e;
    const int rc = cli::Run(views, o, e);
    if (out) *out = o.str();
    EXPECT_EQ(rc, 0) << e.str();
    return rc;
  }
  // A project file with `n` pictures of 640 x 480 made by the command line,
  // then opened in the session.
  void project(int n) {
    ASSERT_EQ(cli({"new", path("cal.prskelo"), "--title", "Summer", "--author", "Ann"}), 0);
    std::vector<std::string> add{"add", path("cal.prskelo"), "--resize", "none"};
    for (int i = 0; i < n; ++i) add.push_back(picture("p" + std::to_string(i) + ".jpg", 640, 480));
    if (n > 0) {
      ASSERT_EQ(cli(add), 0);
    }
    openSession();
  }
  void openSession() {
    session = std::make_unique<TXAppSession>();
    ASSERT_TRUE(session->LoadSettings());
    session->SetPrompt(&prompt);
    ASSERT_TRUE(OpenProject(*session, path("cal.prskelo")));
  }
  static std::vector<uint8_t> bytesOf(const TXImageObject& o) { return {o.Bytes().begin(), o.Bytes().end()}; }
  static std::vector<uint8_t> fileBytes(const std::string& file) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadFile(file, bytes)) << file;
    return bytes;
  }
};

TEST_F(EditorFixture, TheImageListEditsAPictureInTheEditorAndTakesTheResult) {
  project(2);
  TXFotoPubImagesFrm list(*session, services);
  list.Reload();
  const std::vector<uint8_t> before = bytesOf(session->Pack().Fotos().Item(0).Data());

  // Cancelled: nothing changes, even after a load.
  const std::string big = picture("big.png", 1000, 1000, true);
  onExec = [&](QDialog& d) {
    auto& editor = dynamic_cast<TXEditImageFr&>(d);
    EXPECT_EQ(editor.windowTitle().toStdString(), "Image Settings");
    editor.LoadFile(big);
    editor.WaitIdle();
    return false;
  };
  list.Edit(0);
  EXPECT_EQ(bytesOf(session->Pack().Fotos().Item(0).Data()), before);
  EXPECT_FALSE(session->Project().Modified());

  // OK: the loaded picture, the title and a new thumbnail come back.
  onExec = [&](QDialog& d) {
    auto& editor = dynamic_cast<TXEditImageFr&>(d);
    EXPECT_EQ(editor.TitleEdit()->text().toStdString(), "");  // the command line names no picture
    editor.TitleEdit()->setText("Harbour");
    editor.LoadFile(big);
    editor.WaitIdle();
    return true;
  };
  list.Edit(0);
  const TXFotoItem& f = session->Pack().Fotos().Item(0);
  EXPECT_EQ(f.Info()->ImageName().Get(0, true), "Harbour");
  EXPECT_EQ((TXSize{f.Data().Width(), f.Data().Height()}), (TXSize{1920, 1280}));  // the settings' default
  EXPECT_EQ((TXSize{f.Thn().Width(), f.Thn().Height()}), (TXSize{192, 128}));
  EXPECT_TRUE(session->Project().Modified());
  EXPECT_EQ(PictureCount(session->Pack().Fotos()), 2);  // editing a picture adds no slot
  EXPECT_EQ(session->Pack().Fotos().Count(), 3);
}

TEST_F(EditorFixture, AboutThisImageReachesTheProjectOnlyWithTheEditorsOk) {
  project(1);
  TXFotoPubImagesFrm list(*session, services);
  list.Reload();
  auto author = [this] { return session->Pack().Fotos().Item(0).Info()->Author().Get(0, true); };
  ASSERT_EQ(author(), "Ann");
  bool ok = false;
  onExec = [&](QDialog& d) {
    if (auto* info = dynamic_cast<TXImageInfoDialog*>(&d)) {
      EXPECT_EQ(info->windowTitle().toStdString(), "About This Image");
      EXPECT_EQ(info->AuthorEdit()->text().toStdString(), "Ann");
      info->AuthorEdit()->setText("Bob");
      return true;
    }
    auto& editor = dynamic_cast<TXEditImageFr&>(d);
    editor.WaitIdle();  // the panel's picture
    EXPECT_TRUE(editor.AboutButton()->isEnabled());
    editor.AboutThisImage();
    EXPECT_EQ(editor.Record().Info()->Author().Get(0, true), "Bob");
    EXPECT_EQ(author(), "Ann");  // the project's picture waits for OK
    EXPECT_FALSE(session->Project().Modified());
    return ok;
  };
  list.Edit(0);  // cancelled
  EXPECT_EQ(author(), "Ann");
  EXPECT_FALSE(session->Project().Modified());
  ok = true;
  list.Edit(0);
  EXPECT_EQ(author(), "Bob");
  EXPECT_FALSE(session->Pack().Fotos().Item(0).Prj().m_useDefaultImageData);
  EXPECT_TRUE(session->Project().Modified());
}

TEST_F(EditorFixture, LoadingFollowsTheOptionsAndAFailedLoadKeepsThePicture) {
  project(1);
  TXEditImageFr editor(*session, services);
  editor.Setup(0);
  editor.WaitIdle();
  EXPECT_EQ(editor.ImageGroup()->title().toStdString(),
            "Image 640x480 pix, " + ByteSizeText(editor.Record().Data().Bytes().size()));

  // No resize, no compression: the file's own bytes, as "TPngImage"; the
  // panel frames of a 1000 x 1000 picture.
  session->Settings().Project().AutoResize().SetSize(0, 0);
  session->Settings().Project().SetAutoCompress(false);
  const std::string square = picture("square.png", 1000, 1000, true);
  editor.LoadFile(square);
  EXPECT_TRUE(editor.Busy());
  ASSERT_TRUE(QGuiApplication::overrideCursor());
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_FALSE(editor.OkButton()->isEnabled());
  editor.WaitIdle();
  EXPECT_FALSE(QGuiApplication::overrideCursor());
  EXPECT_TRUE(editor.OkButton()->isEnabled());
  EXPECT_EQ(editor.Record().Data().DataClass(), kPngClass);
  EXPECT_EQ(bytesOf(editor.Record().Data()), fileBytes(square));
  const TXPictureFrames frames = editor.Panel()->Frames();
  EXPECT_EQ((TXSize{frames.picture.Width(), frames.picture.Height()}), (TXSize{316, 316}));
  EXPECT_EQ((TXSize{frames.area4_3.Width(), frames.area4_3.Height()}), (TXSize{316, 237}));
  EXPECT_EQ((TXSize{frames.area16_9.Width(), frames.area16_9.Height()}), (TXSize{316, 178}));
  EXPECT_EQ(editor.ImageGroup()->title().toStdString(),
            "Image 1000x1000 pix, " + ByteSizeText(fileBytes(square).size()));

  // The panel shows the picture inside its rectangle with the lime and fuchsia frames.
  const QImage shot = editor.Panel()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(frames.area4_3.left + 100, frames.area4_3.top), QColor(0, 255, 0));
  EXPECT_EQ(shot.pixelColor(frames.area16_9.left + 100, frames.area16_9.top), QColor(255, 0, 255));
  EXPECT_NE(shot.pixelColor(400, 150), shot.pixelColor(150, 150));  // beyond the picture: the panel

  // A file that decodes but cannot be re-encoded (no JPEG is 70000 wide), and
  // one that is not there: the message, and the picture stays.
  session->Settings().Project().SetAutoCompress(true);
  const std::string wide = picture("wide.png", 70000, 1, true);
  for (const std::string& file : {wide, path("missing.jpg")}) {
    prompt.texts.clear();
    editor.LoadFile(file);
    editor.WaitIdle();
    ASSERT_EQ(prompt.texts.size(), 1u);
    EXPECT_EQ(prompt.texts[0], "Error loading file " + file);
    EXPECT_EQ(prompt.icons[0], TXMessageIcon::Warning);
    EXPECT_EQ(bytesOf(editor.Record().Data()), fileBytes(square));
  }

  // Keep proportions: written to the settings at once, and a portrait photo
  // fills 1920 x 1280 instead of being stretched.
  editor.KeepProportionsCheck()->setChecked(true);
  EXPECT_TRUE(session->Settings().Project().KeepProportions());
  session->Settings().Project().AutoResize().SetSize(1920, 1280);
  editor.LoadFile(picture("portrait.jpg", 300, 900));
  editor.WaitIdle();
  EXPECT_EQ((TXSize{editor.Record().Data().Width(), editor.Record().Data().Height()}), (TXSize{1920, 1280}));
  TXPicture decoded;
  ASSERT_TRUE(decoded.LoadFromBytes(kJpegClass, editor.Record().Data().Bytes()));
  // Green grows from the top of the portrait to its bottom: covering keeps its
  // middle third, so neither the top rows' nor the bottom rows' green is left.
  const TXBitmap& pixels = decoded.Graphic()->Pixels();
  EXPECT_GT(pixels.Pixel(960, 2)[1], 70);
  EXPECT_LT(pixels.Pixel(960, 1277)[1], 185);

  editor.ClearPicture();
  EXPECT_FALSE(editor.Record().Data().HasPicture());
  EXPECT_FALSE(editor.Record().Thn().HasPicture());
  EXPECT_EQ(editor.ImageGroup()->title().toStdString(), "Image");
}

TEST_F(EditorFixture, ExportJpgEqualsTheCommandLinePreview) {
  project(1);
  // The command line first: the session below holds the project file.
  session.reset();
  for (const char* look : {"basic", "premium"})
    ASSERT_EQ(cli({"preview", path("cal.prskelo"), "--picture", "1", "--look", look, "--date", "2027-03-01", "-o",
                   path(std::string("cli-") + look + ".jpg")}),
              0);
  openSession();
  TXEditImageFr editor(*session, services);
  editor.Setup(0);
  editor.SetPreviewDate(2027, 3, 1);
  EXPECT_EQ(editor.LookSelector()->currentText().toStdString(), "Show Basic");
  for (auto [look, name] : {std::pair{plBasic, "basic"}, std::pair{plPremium, "premium"}}) {
    editor.SetLook(look);
    const std::string file = path(std::string("export-") + name + ".jpg");
    saveNames = {file};
    editor.ChooseAndExport();
    editor.WaitIdle();
    const std::vector<uint8_t> exported = fileBytes(file);
    EXPECT_EQ(exported, fileBytes(path(std::string("cli-") + name + ".jpg"))) << name;
    TXPicture jpeg;
    ASSERT_TRUE(jpeg.LoadFromBytes(kJpegClass, exported));
    EXPECT_EQ(jpeg.Graphic()->Pixels().Size(), (TXSize{1920, 1080}));
    EXPECT_EQ(editor.PreviewBitmap().Size(), (TXSize{1920, 1080}));
    for (size_t i = 0; i + 5 < exported.size(); ++i) {
      if (exported[i] == 0xFF && exported[i + 1] == 0xDB) {
        EXPECT_EQ(exported[i + 5], 3);  // the first quantiser of quality 90
        break;
      }
    }
  }
  EXPECT_TRUE(prompt.texts.empty());
  EXPECT_FALSE(fs::exists(path("export-basic.jpg.tmp")));
}

TEST_F(EditorFixture, TheFullScreenPreviewShowsHintsAndClosesOnAClickOrEsc) {
  project(1);
  TXEditImageFr editor(*session, services);
  editor.screen = [](TXRect* work) {
    *work = {0, 0, 1600, 860};  // a panel at the bottom
    return TXSize{1600, 900};
  };
  editor.Setup(0);
  editor.SetLook(plPremium);
  editor.ShowFullScreen();
  editor.WaitIdle();
  TXFotoPubImagePreviewFrm& preview = editor.PreviewWindow();
  ASSERT_TRUE(preview.isVisible());
  EXPECT_EQ(preview.Desktop().size(), QSize(1600, 900));
  EXPECT_EQ(preview.size(), QSize(1600, 860));
  // 640 x 480 covers 1600 x 900 as 1600 x 1200; the 16:9 frame fills the screen.
  EXPECT_EQ(preview.Frames().area16_9, (TXRect{0, 0, 1600, 900}));
  EXPECT_EQ(preview.Frames().area4_3, (TXRect{0, -150, 1600, 1050}));

  // Hover hints: a day of the month calendar and a control.
  TXHitAreas hits;
  TXBitmap desktop;
  {
    TXPreviewJob job;
    TXPreviewRequest request;
    request.screen = {1600, 900};
    request.workArea = {0, 0, 1600, 860};
    ASSERT_TRUE(job.Prepare(session->Modules(), editor.Record(), request));
    TXQtCanvasFactory canvases;
    ASSERT_TRUE(job.Render(canvases, desktop, hits));
  }
  int days = 0, controls = 0;
  for (const TXHitArea& hit : hits) {
    const QPoint centre(hit.rect.left + hit.rect.Width() / 2, hit.rect.top + hit.rect.Height() / 2);
    const QString hint = preview.HintAt(centre);
    if (hit.command == kCalendarDayCommand) {
      EXPECT_EQ(hint, QLocale::system().toString(QDate::fromString(QString::fromStdString(hit.args), "yyyyMMdd"),
                                                 QLocale::LongFormat));
      ++days;
    } else if (hit.kind == xhtCommand) {
      EXPECT_EQ(hint.toStdString(), ControlHint(hit.command));
      EXPECT_FALSE(hint.isEmpty()) << hit.command;
      ++controls;
    }
  }
  EXPECT_GE(days, 28);
  EXPECT_EQ(controls, 10);
  EXPECT_TRUE(preview.HintAt(QPoint(5, 5)).isEmpty());

  // The key that pressed the button does not close it; Esc and a click do.
  QTest::keyRelease(&preview, Qt::Key_Space);
  EXPECT_TRUE(preview.isVisible());
  QTest::keyRelease(&preview, Qt::Key_Escape);
  EXPECT_FALSE(preview.isVisible());
  editor.ShowFullScreen();
  editor.WaitIdle();
  ASSERT_TRUE(preview.isVisible());
  QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(800, 400));
  EXPECT_FALSE(preview.isVisible());
}

TEST_F(EditorFixture, AFailedRenderShowsAndWritesNothingAndSaysSo) {
  project(1);
  TXEditImageFr editor(*session, services);
  editor.Setup(0);
  const std::string file = path("desktop.jpg");
  editor.ExportJpg(file);
  editor.WaitIdle();
  ASSERT_EQ(editor.PreviewBitmap().Size(), (TXSize{1920, 1080}));
  const std::vector<uint8_t> good = fileBytes(file);

  // A screen beyond the picture limits cannot be rendered.
  editor.screen = [](TXRect* work) {
    *work = {};
    return TXSize{30000, 20000};
  };
  editor.ExportJpg(file);
  editor.WaitIdle();
  EXPECT_TRUE(editor.PreviewBitmap().Empty());
  EXPECT_EQ(fileBytes(file), good);
  ASSERT_EQ(prompt.texts.size(), 1u);
  EXPECT_EQ(prompt.texts[0].rfind(kPreviewFailedText, 0), 0u) << prompt.texts[0];
  EXPECT_NE(prompt.texts[0].find("nothing was written"), std::string::npos) << prompt.texts[0];

  editor.ShowFullScreen();
  editor.WaitIdle();
  EXPECT_FALSE(editor.PreviewWindow().isVisible());
  ASSERT_EQ(prompt.texts.size(), 2u);
  EXPECT_NE(prompt.texts[1].find("nothing is shown"), std::string::npos) << prompt.texts[1];
}

}  // namespace
}  // namespace kelo
