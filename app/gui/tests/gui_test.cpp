// The desktop windows under the offscreen platform, with every question
// answered by script.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdlib>
#include <deque>
#include <filesystem>

#include "app/app_startup.h"
#include "app/commands/enabling.h"
#include "app/gui/colors_dialog.h"
#include "app/gui/desktop_program.h"
#include "app/gui/image_list.h"
#include "app/gui/info_dialog.h"
#include "app/gui/main_window.h"
#include "app/gui/text_viewer.h"
#include "core/stream.h"
#include "core/text_file.h"
#include "imaging/bitmap.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"
#include "package/adv_data.h"
#include "testing/pictures.h"
#include "testing/scratch_home.h"

namespace kelo {
namespace {
namespace fs = std::filesystem;

// Creates one QApplication per process on the first call. The offscreen platform is set before it
// is created, and argc and argv are static because QApplication keeps references to them.
QApplication& App() {
  static int argc = 1;
  static char name[] = "kelopub-gui-test";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// Answers the questions in order from a script (first button when the script
// is used up) and keeps their texts.
class ScriptPrompt : public TXUserPrompt {
 public:
  int Ask(TXMessageIcon, const std::string& text, const std::vector<TXPromptButton>& buttons) override {
    texts.push_back(text);
    // When the script is used up, the answer is the first button's result, or mrOk when the
    // question has no buttons.
    if (answers.empty()) return buttons.empty() ? mrOk : buttons.front().result;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  std::deque<int> answers;
  std::vector<std::string> texts;
};

// Each test gets a scratch home folder, a scripted prompt, and services whose file, text and
// dialog answers are taken from the deques in order.
struct GuiFixture : ::testing::Test {
  test_support::TXScratchHome home{"kelo_gui"};
  const fs::path& dir = home.Path();
  ScriptPrompt prompt;
  TXGuiServices services;
  // Each entry answers one file dialog; an empty vector, or an empty deque, acts as a cancel.
  std::deque<std::vector<std::string>> files;      // answers of the file dialogs
  std::deque<std::optional<std::string>> texts;    // answers of the text questions
  std::deque<bool> dialogs;                        // accept or cancel each dialog
  std::vector<std::string> fileCaptions;
  // The messages object holds a reference to the prompt, so it is declared after it.
  TXCommonProjectMessages messages{prompt};
  std::unique_ptr<TXAppSession> session;
  std::unique_ptr<TXPrsKeloWizardFr> window;

  void SetUp() override {
    App();
    // The XDG folders point inside the scratch folder, so the settings the program writes stay
    // within the test.
    home.Set("XDG_DATA_HOME", (dir / "home/share").string());
    home.Set("XDG_CONFIG_HOME", (dir / "home/config").string());
    services.prompt = &prompt;
    services.chooseFiles = [this](const TXFileQuestion& q) {
      fileCaptions.push_back(q.caption);
      if (files.empty()) return std::vector<std::string>{};
      auto f = files.front();
      files.pop_front();
      return f;
    };
    services.askText = [this](const std::string&, const std::string&) -> std::optional<std::string> {
      if (texts.empty()) return std::nullopt;
      auto t = texts.front();
      texts.pop_front();
      return t;
    };
    services.exec = [this](QDialog&) {
      if (dialogs.empty()) return false;
      const bool d = dialogs.front();
      dialogs.pop_front();
      return d;
    };
    Start();
  }
  // Start can run again in the middle of a test to act as a restart. The old window is destroyed
  // before the session it refers to.
  void Start() {
    window.reset();
    session = std::make_unique<TXAppSession>();
    // Inside this void helper, a failed ASSERT only returns from Start, not from the test.
    ASSERT_TRUE(session->LoadSettings());
    session->SetPrompt(&prompt);
    session->SetMessages(&messages);
    window = std::make_unique<TXPrsKeloWizardFr>(*session, services);
    // The closed notification is sent after the window exists, so the new window starts in the
    // no-project state.
    session->Project().NotifyClosed();
  }
  // The window goes before the session, and the session drops its messages pointer before the
  // fixture's messages member is destroyed.
  void TearDown() override {
    window.reset();
    if (session) session->SetMessages(nullptr);
    session.reset();
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  std::string picture(const std::string& name, int w, int h, bool png = false) {
    using test_support::TXPictureFormat;
    // The colour depends on the width, so pictures p0, p1 and p2 (widths 40, 41, 42) get different
    // file contents.
    test_support::WritePlainPicture(path(name), w, h, 0x406080 + w, png ? TXPictureFormat::Png : TXPictureFormat::Jpeg);
    return path(name);
  }
  // A new project titled "Summer" with `n` pictures, saved as cal.prskelo.
  void NewWithPictures(int n) {
    // The title question gets "Summer", and the information dialog is cancelled.
    texts.push_back("Summer");
    dialogs.push_back(false);  // the information dialog
    ASSERT_TRUE(window->NewProjectCommand());
    std::vector<std::string> list;
    for (int i = 0; i < n; ++i) list.push_back(picture("p" + std::to_string(i) + ".jpg", 40 + i, 30));
    if (n > 0) {
      files.push_back(list);
      // Editing the last slot, which is the empty one, takes the queued list of n paths from the
      // file dialog.
      window->ImageList().Edit(window->ImageList().SlotCount() - 1);
    }
    // This answers the save-as dialog that the save command opens for a new project.
    files.push_back({path("cal.prskelo")});
    window->Run(TXAction::actSaveProject);
    ASSERT_FALSE(session->Project().Modified());
  }
  std::vector<std::string> Names() {
    std::vector<std::string> r;
    // PictureCount is used as the bound rather than Count.
    for (int i = 0; i < PictureCount(session->Pack().Fotos()); ++i)
      r.push_back(session->Pack().Fotos().Item(i).DisplayName());
    return r;
  }
  bool Enabled(TXAction a) { return window->Action(a)->isEnabled(); }
};

TEST_F(GuiFixture, ProjectCommandsFollowTheProjectState) {
  const auto projectCommands = {TXAction::actSaveProject,        TXAction::actSaveAsProject,
                                TXAction::actEditCalendarTitle,  TXAction::actEditCalendarInformation,
                                TXAction::actBuildBasicInstaller, TXAction::actBuildPlusDialog,
                                TXAction::actBuildPremiumDialog};
  EXPECT_FALSE(window->ShowsImageList());
  for (TXAction a : projectCommands) EXPECT_FALSE(Enabled(a)) << ActionName(a);
  EXPECT_TRUE(Enabled(TXAction::actNewProject));
  EXPECT_TRUE(Enabled(TXAction::actOpenProject));

  NewWithPictures(2);
  EXPECT_TRUE(window->ShowsImageList());
  for (TXAction a : projectCommands) EXPECT_TRUE(Enabled(a)) << ActionName(a);
  // The slot count is the n pictures plus one empty slot, here 2 + 1 = 3.
  EXPECT_EQ(window->ImageList().SlotCount(), 3);  // two pictures and the empty slot
  EXPECT_EQ(window->FileNameLabel()->text().toStdString(), path("cal.prskelo"));
  EXPECT_EQ(session->Pack().Header().Title().Get(0, true), "Summer");

  // Cancelling the open dialog leaves no project open.
  files.push_back({});
  // Even with the open dialog cancelled, the saved project is no longer shown and the list has no
  // slots.
  window->Run(TXAction::actOpenProject);
  EXPECT_FALSE(window->ShowsImageList());
  for (TXAction a : projectCommands) EXPECT_FALSE(Enabled(a)) << ActionName(a);
  EXPECT_EQ(window->ImageList().SlotCount(), 0);

  // Opening it again shows its pictures.
  files.push_back({path("cal.prskelo")});
  window->Run(TXAction::actOpenProject);
  EXPECT_TRUE(window->ShowsImageList());
  EXPECT_EQ(window->ImageList().SlotCount(), 3);
}

TEST_F(GuiFixture, CancelPathsOfNewKeepTheOpenProject) {
  NewWithPictures(1);
  session->Project().SetModified(true);
  // Cancelling the title question changes nothing.
  window->Run(TXAction::actNewProject);
  EXPECT_EQ(session->Pack().Header().Title().Get(0, true), "Summer");
  // Cancel to the save question: the project stays, and no information dialog shows.
  texts.push_back("Winter");
  // mrCancel answers the save-changes question that comes after the title "Winter".
  prompt.answers = {mrCancel};
  dialogs.push_back(true);
  window->Run(TXAction::actNewProject);
  EXPECT_EQ(session->Pack().Header().Title().Get(0, true), "Summer");
  // The queued dialog answer is still unused, which shows the information dialog never ran.
  EXPECT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(Names().size(), 1u);
  EXPECT_TRUE(session->Project().Modified());
}

TEST_F(GuiFixture, ClosingAsksToSaveAndCancelKeepsTheWindow) {
  NewWithPictures(1);
  window->show();
  session->Project().SetModified(true);
  prompt.answers = {mrCancel};
  // close() returns false when closeEvent ignores the event.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(session->ProjectOpen());
  // mrYes saves to cal.prskelo, the project's file, and then lets the window close.
  prompt.answers = {mrYes};  // saves, then closes
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(session->Project().Modified());
  // Each of the two close attempts asked one question.
  EXPECT_EQ(prompt.texts.size(), 2u);
}

TEST_F(GuiFixture, AFailedOpenLeavesNoProjectAndNothingToSaveOverTheFile) {
  const std::string bad = path("bad.prskelo");
  // These ten bytes are not a project file.
  ASSERT_TRUE(WriteFileAtomic(bad, std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'o', 'j'}));
  files.push_back({bad});
  prompt.answers = {mrOk, mrNo};  // the loading message, then no salvage
  window->Run(TXAction::actOpenProject);
  EXPECT_FALSE(session->ProjectOpen());
  EXPECT_FALSE(window->ShowsImageList());
  EXPECT_FALSE(Enabled(TXAction::actSaveAsProject));
  ASSERT_GE(prompt.texts.size(), 2u);
  EXPECT_NE(prompt.texts[0].find("could not be opened"), std::string::npos);
  EXPECT_NE(prompt.texts[1].find("salvage"), std::string::npos);
  // The file is still ten bytes long, so nothing was written over it.
  EXPECT_EQ(fs::file_size(bad), 10u);
}

TEST_F(GuiFixture, OptionClicksWriteTheSettingsFileAtOnce) {
  const std::string ini = session->Wizard().SettingsFileName();
  struct Case {
    TXAction action;
    const char* expected;  // a text the settings file then holds
  };
  // The cases run in this order, each reading the settings file right after its own click.
  for (const Case& c : {Case{TXAction::actResizeNone, "<p name=\"Width\">0</p>"},
                        Case{TXAction::actResize1920x1440, "<p name=\"Height\">1440</p>"},
                        Case{TXAction::actUncompressed, "<p name=\"AutoCompress\">False</p>"},
                        Case{TXAction::actOptimizedCompression, "<p name=\"AutoCompress\">True</p>"},
                        Case{TXAction::actResize1920x1280, "<p name=\"Height\">1280</p>"}}) {
    window->Action(c.action)->trigger();
    std::string text;
    ASSERT_TRUE(ReadTextFile(ini, text)) << ActionName(c.action);
    EXPECT_NE(text.find(c.expected), std::string::npos) << ActionName(c.action) << "\n" << text;
    EXPECT_TRUE(window->Action(c.action)->isChecked());
  }
  window->Action(TXAction::actResizeNone)->trigger();
  // The rebuilt session reads the settings file, whose last write was the ResizeNone choice.
  Start();  // a restart ticks what the file holds
  EXPECT_TRUE(window->Action(TXAction::actResizeNone)->isChecked());
  EXPECT_FALSE(window->Action(TXAction::actResize1920x1280)->isChecked());
}

TEST_F(GuiFixture, SlotMovesAtTheEndsDoNothingAndDeleteNeedsYes) {
  NewWithPictures(3);
  TXFotoPubImagesFrm& list = window->ImageList();
  const std::vector<std::string> start = Names();
  ASSERT_EQ(start.size(), 3u);
  EXPECT_FALSE(list.Slot(0)->LeftButton()->isEnabled());
  EXPECT_FALSE(list.Slot(2)->RightButton()->isEnabled());
  // Slot 3 is the empty slot, so it has nothing to delete.
  EXPECT_FALSE(list.Slot(3)->DeleteButton()->isEnabled());
  // The moves past either end and the moves of the empty slot must change neither the order nor
  // the modified flag.
  for (auto move : {+[](TXFotoPubImagesFrm& l) { l.MoveLeft(0); }, +[](TXFotoPubImagesFrm& l) { l.MoveRight(2); },
                    +[](TXFotoPubImagesFrm& l) { l.MoveLeft(3); }, +[](TXFotoPubImagesFrm& l) { l.MoveRight(3); }}) {
    move(list);
    EXPECT_EQ(Names(), start);
    EXPECT_FALSE(session->Project().Modified());
  }
  // Moving slot 0 right swaps the first two pictures.
  list.MoveRight(0);
  EXPECT_EQ(Names(), (std::vector<std::string>{start[1], start[0], start[2]}));
  EXPECT_TRUE(session->Project().Modified());

  // Closing the question (Cancel) or No keeps the picture; Yes deletes it.
  for (int answer : {mrCancel, mrNo}) {
    prompt.answers = {answer};
    list.Delete(1);
    EXPECT_EQ(Names().size(), 3u);
  }
  prompt.answers = {mrYes};
  list.Delete(1);
  EXPECT_EQ(Names(), (std::vector<std::string>{start[1], start[2]}));
  // After the delete the list has two pictures plus the empty slot.
  EXPECT_EQ(list.SlotCount(), 3);
}

TEST_F(GuiFixture, TheTwelveImageNoticeShowsOncePerProject) {
  NewWithPictures(12);
  auto notices = [this] {
    return std::count(prompt.texts.begin(), prompt.texts.end(), std::string(kTwelveImageText));
  };
  // Two information dialogs are cancelled, and the notice is counted by its exact text.
  dialogs = {false, false};
  window->ImageList().Edit(0);
  window->ImageList().Edit(1);
  // The notice showed once even though two edits ran.
  EXPECT_EQ(notices(), 1);
  files.push_back({path("cal.prskelo")});
  // Reopening the project resets the once-per-project rule, so editing slot 3 shows the notice
  // again.
  window->Run(TXAction::actOpenProject);
  dialogs = {false};
  window->ImageList().Edit(3);
  EXPECT_EQ(notices(), 2);
}

TEST_F(GuiFixture, LogoLimitsAndAFailedLogoKeepsTheOldOne) {
  NewWithPictures(0);
  TXImageInfoDialog dialog(*session, services, -1);
  // A 300 by 150 logo fits, while 301 wide or 151 high is refused, so the limit includes 300 by
  // 150.
  EXPECT_TRUE(dialog.LoadLogoFile(picture("fits.png", 300, 150, true)));
  for (auto [w, h] : {std::pair{301, 150}, std::pair{300, 151}}) {
    prompt.texts.clear();
    EXPECT_FALSE(dialog.LoadLogoFile(picture("big.png", w, h, true)));
    ASSERT_EQ(prompt.texts.size(), 1u);
    EXPECT_EQ(prompt.texts[0], kLogoTooLargeText);
    EXPECT_EQ(dialog.Logo().Width(), 300);  // the loaded logo stays
  }
  dialogs.push_back(true);
  ASSERT_TRUE(SetProjectInformation(*session, dialog.Change()));
  const TXBillboardItem* board = TemplateDisplay(session->Pack()).AdvData().FindBillboard(kLogoBillboard);
  ASSERT_TRUE(board);
  EXPECT_FALSE(board->IsEmpty());

  // The logo file is read once, at Load: one that went away by OK is still stored.
  TXImageInfoDialog again(*session, services, -1);
  ASSERT_TRUE(again.LoadLogoFile(picture("gone.png", 100, 50, true)));
  // The file is removed after loading, and Change still carries the bytes read at load time.
  fs::remove(path("gone.png"));
  ASSERT_TRUE(SetProjectInformation(*session, again.Change()));
  TXImageObject stored;
  std::string link, hint;
  ASSERT_TRUE(FindLogo(TemplateDisplay(session->Pack()).AdvData(), stored, link, hint));
  EXPECT_EQ(stored.Width(), 100);
  // A file that cannot be read is refused with the message, and the loaded logo stays.
  prompt.texts.clear();
  EXPECT_FALSE(again.LoadLogoFile(path("gone.png")));
  ASSERT_EQ(prompt.texts.size(), 1u);
  EXPECT_EQ(prompt.texts[0], kErrorLoadingFileText + path("gone.png"));
  EXPECT_EQ(again.Logo().Width(), 100);

  // A cleared logo leaves no advert behind.
  TXImageInfoDialog clear(*session, services, -1);
  clear.ClearLogoPicture();
  ASSERT_TRUE(SetProjectInformation(*session, clear.Change()));
  const TXBillboardItem* cleared = TemplateDisplay(session->Pack()).AdvData().FindBillboard(kLogoBillboard);
  // A cleared logo leaves either no logo billboard at all or an empty one.
  EXPECT_TRUE(!cleared || cleared->IsEmpty());
}

TEST_F(GuiFixture, LoadDefaultValuesThenCancelChangesNothing) {
  NewWithPictures(1);
  ASSERT_TRUE(SetPictureInformation(*session, 0, {.author = "Bob"}));
  session->Project().SetModified(false);
  // This answer is used by the Edit(0) call below, whose information dialog is cancelled.
  dialogs.push_back(false);
  {
    TXImageInfoDialog dialog(*session, services, 0);
    EXPECT_EQ(dialog.AuthorEdit()->text().toStdString(), "Bob");
    // The default values replace the author shown in this dialog only; nothing is stored without
    // Change.
    dialog.LoadDefaultValues();
    EXPECT_NE(dialog.AuthorEdit()->text().toStdString(), "Bob");
  }
  window->ImageList().Edit(0);  // the dialog, cancelled
  EXPECT_EQ(session->Pack().Fotos().Item(0).Info()->Author().Get(0, true), "Bob");
  EXPECT_FALSE(session->Project().Modified());
}

// Builds from the premium dialog and checks that the progress bar shows during the build, is
// hidden afterwards, the installer exists and the success text is told.
TEST_F(GuiFixture, BuildShowsItsStatusAndTheResult) {
  NewWithPictures(2);
  ASSERT_TRUE(SetProjectInformation(*session, {.author = "Ann"}));
  bool sawProgress = false;
  // isVisibleTo checks visibility relative to the window, which works although the window is never
  // shown.
  window->onBuilding = [&] { sawProgress = window->Progress()->isVisibleTo(window.get()); };
  files.push_back({path("out.exe")});
  window->Run(TXAction::actBuildPremiumDialog);
  EXPECT_TRUE(sawProgress);
  EXPECT_FALSE(window->Progress()->isVisibleTo(window.get()));
  EXPECT_TRUE(fs::exists(path("out.exe")));
  EXPECT_EQ(prompt.texts.back(), kBuiltText);
  // Cancelling the save dialog builds nothing; the dialog starts at the last installer.
  std::vector<std::string> starts;
  // The replaced file answer records each dialog's starting path and cancels it.
  services.chooseFiles = [&starts](const TXFileQuestion& q) {
    starts.push_back(q.initial);
    return std::vector<std::string>{};
  };
  prompt.texts.clear();
  window->Run(TXAction::actBuildPremiumDialog);
  EXPECT_TRUE(prompt.texts.empty());
  // The dialog started at the installer built by the first run.
  EXPECT_EQ(starts, std::vector<std::string>{path("out.exe")});
}

TEST_F(GuiFixture, EachColourRowReachesItsOwnColour) {
  TXCalendarColorsDialog dialog(services, false, true);
  TXCalendarColors start;
  start.SetDefaults();
  dialog.Setup(start, start, false);
  for (int i = 0; i < TXCalendarColors::kCount; ++i) {
    // Each row is selected, its starting colour is checked, and then a colour unique to that row
    // is picked.
    dialog.SelectRow(i);
    EXPECT_EQ(dialog.SelectedRow(), i);
    EXPECT_EQ(TXCalendarColorsDialog::FromQColor(dialog.PickerColor()), start.Color(i)) << i;
    dialog.PickColor(QColor(10 + i, 20 + i, 30 + i));
  }
  for (int i = 0; i < TXCalendarColors::kCount; ++i)
    EXPECT_EQ(dialog.Colors().Color(i), TXCalendarColorsDialog::FromQColor(QColor(10 + i, 20 + i, 30 + i))) << i;
  // 0x26'1C'12 holds blue 38, green 28 and red 18, the colour picked at i = 8.
  EXPECT_EQ(dialog.Colors().Color(TXCalendarColors::ciToday), 0x26'1C'12);  // red in the low byte

  // Save and open again: the same eleven values; a file of another kind changes nothing.
  files.push_back({path("mine")});
  // The file was named "mine", and the saved file gets the .dcl extension.
  ASSERT_TRUE(dialog.SaveFile());
  ASSERT_TRUE(fs::exists(path("mine.dcl")));
  TXCalendarColorsDialog other(services, false, true);
  other.Setup(start, start, false);
  files.push_back({path("mine.dcl")});
  ASSERT_TRUE(other.OpenFile());
  EXPECT_TRUE(other.Colors() == dialog.Colors());
  // A JPEG named with .dcl is refused, and the loaded colours stay.
  files.push_back({picture("not-colours.dcl", 8, 8)});
  EXPECT_FALSE(other.OpenFile());
  EXPECT_TRUE(other.Colors() == dialog.Colors());
}

TEST_F(GuiFixture, ColoursChosenInTheInformationDialogFollowItsOk) {
  NewWithPictures(1);
  TXCalendarColors before;
  before.AssignFrom(TemplateDisplay(session->Pack()).Colors());
  for (bool ok : {false, true}) {
    TXImageInfoDialog dialog(*session, services, -1);
    dialogs.push_back(true);  // the colours dialog
    // The scripted exec picks (1, 2, 3) only when the colours dialog runs, then takes the next
    // queued answer.
    services.exec = [this, &dialog](QDialog& d) {
      if (&d == &dialog.ColorsDialog()) dialog.ColorsDialog().PickColor(QColor(1, 2, 3));
      const bool answer = dialogs.front();
      dialogs.pop_front();
      return answer;
    };
    dialog.EditColors();
    if (ok) dialog.ApplyColors();  // what OK does after the rest succeeded
    // The colour reaches the project only through ApplyColors. QColor(1, 2, 3) is stored as
    // 0x030201, with red in the low byte.
    EXPECT_EQ(TemplateDisplay(session->Pack()).Colors().Color(TXCalendarColors::ciBg),
              ok ? 0x03'02'01 : before.Color(TXCalendarColors::ciBg));
  }
}

TEST_F(GuiFixture, TheStoredLogoShowsAndLoadDefaultValuesBringsTheCalendarsLogo) {
  NewWithPictures(1);
  const std::string file = picture("logo.png", 120, 60, true);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFile(file, bytes));
  {
    TXImageInfoDialog dialog(*session, services, -1);
    EXPECT_EQ(dialog.LogoLinkEdit()->text().toStdString(), "http://");  // no logo yet
    ASSERT_TRUE(dialog.LoadLogoFile(file));
    dialog.LogoLinkEdit()->setText("https://ann.example/");
    dialog.LogoHintEdit()->setText("Ann's site");
    ASSERT_TRUE(SetProjectInformation(*session, dialog.Change()));
  }
  auto storedLogo = [](const TXFotoDisplayObject& display, std::string& link, std::string& hint) {
    TXImageObject logo;
    EXPECT_TRUE(FindLogo(display.AdvData(), logo, link, hint));
    auto b = logo.Bytes();
    return std::vector<uint8_t>(b.begin(), b.end());
  };
  std::string link, hint;
  // The stored logo equals the file's bytes exactly.
  EXPECT_EQ(storedLogo(TemplateDisplay(session->Pack()), link, hint), bytes);  // the file exactly
  EXPECT_EQ(link, "https://ann.example/");
  EXPECT_EQ(hint, "Ann's site");

  // Reopened, the dialog shows the stored logo with its link and hint; a new
  // hint alone keeps the picture.
  {
    TXImageInfoDialog dialog(*session, services, -1);
    // The stored logo shows at its own 120 by 60 size.
    EXPECT_EQ(dialog.LogoPicture()->pixmap().size(), QSize(120, 60));
    EXPECT_EQ(dialog.LogoLinkEdit()->text().toStdString(), "https://ann.example/");
    EXPECT_EQ(dialog.LogoHintEdit()->text().toStdString(), "Ann's site");
    dialog.LogoHintEdit()->setText("Visit Ann");
    ASSERT_TRUE(SetProjectInformation(*session, dialog.Change()));
  }
  EXPECT_EQ(storedLogo(TemplateDisplay(session->Pack()), link, hint), bytes);
  EXPECT_EQ(hint, "Visit Ann");

  // The picture's own dialog: its logo cleared, then "Load Default Values"
  // brings back the calendar's logo, which OK stores for the picture.
  {
    TXImageInfoDialog dialog(*session, services, 0);
    dialog.ClearLogoPicture();
    dialog.LogoHintEdit()->clear();
    EXPECT_FALSE(dialog.Logo().HasPicture());
    dialog.LoadDefaultValues();
    EXPECT_TRUE(dialog.Logo().HasPicture());
    // The default values also bring back the calendar's hint, which was changed earlier.
    EXPECT_EQ(dialog.LogoHintEdit()->text().toStdString(), "Visit Ann");
    ASSERT_TRUE(SetPictureInformation(*session, 0, dialog.Change()));
  }
  const TXFotoItem& foto = session->Pack().Fotos().Item(0);
  ASSERT_TRUE(foto.Display());
  EXPECT_EQ(storedLogo(*foto.Display(), link, hint), bytes);
  // After OK the picture's m_useDefaultImageData is false.
  EXPECT_FALSE(foto.Prj().m_useDefaultImageData);
}

TEST_F(GuiFixture, InformationDialogsKeepTheCopyrightOptionLinksAndLicence) {
  NewWithPictures(1);
  {
    TXImageInfoDialog dialog(*session, services, -1);
    ASSERT_TRUE(dialog.ForceCopyrightCheck());
    EXPECT_EQ(dialog.CommercialLinkEdit(), nullptr);  // the picture's links are not the calendar's
    EXPECT_EQ(dialog.PrintsLinkEdit(), nullptr);
    EXPECT_FALSE(dialog.ForceCopyrightCheck()->isChecked());
    dialog.ForceCopyrightCheck()->setChecked(true);
    dialog.LicenseEdit()->setPlainText("Use freely.\nKeep the names.");
    ASSERT_TRUE(SetProjectInformation(*session, dialog.Change()));
  }
  EXPECT_TRUE(session->Pack().Header().m_forceCopyright);
  // Line breaks typed into the editor are stored as "\n".
  EXPECT_EQ(TemplateInfo(session->Pack()).License().Get(0, true), "Use freely.\nKeep the names.");
  {
    TXImageInfoDialog dialog(*session, services, -1);
    EXPECT_TRUE(dialog.ForceCopyrightCheck()->isChecked());
  }

  const std::string license = "Mine only.\r\nKeep the names.";
  ASSERT_TRUE(WriteFileAtomic(path("license.txt"), std::vector<uint8_t>(license.begin(), license.end())));
  {
    TXImageInfoDialog dialog(*session, services, 0);
    EXPECT_EQ(dialog.ForceCopyrightCheck(), nullptr);
    EXPECT_EQ(dialog.LicenseEdit()->toPlainText().toStdString(), "Use freely.\nKeep the names.");
    dialog.CommercialLinkEdit()->setText("https://ann.example/licensing");
    // A licence file that cannot be read keeps the text, with the message.
    EXPECT_FALSE(dialog.LoadLicenseFile(path("none.txt")));
    EXPECT_EQ(prompt.texts.back(), kErrorLoadingFileText + path("none.txt"));
    EXPECT_EQ(dialog.LicenseEdit()->toPlainText().toStdString(), "Use freely.\nKeep the names.");
    EXPECT_TRUE(dialog.LoadLicenseFile(path("license.txt")));
    ASSERT_TRUE(SetPictureInformation(*session, 0, dialog.Change()));
  }
  const TXFotoInfoObject& info = *session->Pack().Fotos().Item(0).Info();
  EXPECT_EQ(info.CommercialLink().Get(0, true), "https://ann.example/licensing");
  EXPECT_FALSE(info.m_commercialEmpty);
  EXPECT_TRUE(info.m_printEmpty);
  EXPECT_EQ(info.License().Get(0, true), "Mine only.\r\nKeep the names.");  // line ends as in the file
  // Giving the picture its own licence leaves the calendar's licence unchanged.
  EXPECT_EQ(TemplateInfo(session->Pack()).License().Get(0, true), "Use freely.\nKeep the names.");

  // Reopened, the picture's dialog shows its own values; Clear empties the licence.
  TXImageInfoDialog again(*session, services, 0);
  EXPECT_EQ(again.CommercialLinkEdit()->text().toStdString(), "https://ann.example/licensing");
  again.ClearLicense();
  ASSERT_TRUE(SetPictureInformation(*session, 0, again.Change()));
  // After ClearLicense the picture's stored licence is the empty string.
  EXPECT_EQ(session->Pack().Fotos().Item(0).Info()->License().Get(0, true), "");
}

TEST_F(GuiFixture, TheHelpMenuShowsTheCarriedTextsAndChecksForUpdates) {
  QMenu* help = nullptr;
  for (QAction* a : window->menuBar()->actions())
    if (a->text() == "Help") help = a->menu();
  ASSERT_TRUE(help);
  std::vector<std::string> items;
  for (QAction* a : help->actions()) items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  // A separator, recorded here as "-", sits between Check for Updates and About.
  EXPECT_EQ(items, (std::vector<std::string>{"Help", "Terms of Use", "Check for Updates", "-", "About"}));

  // Help and terms: the carried texts read as formatted text, no RTF left in them.
  for (auto [action, caption, heading, line] :
       {std::tuple{TXAction::actHelp, "Help", "Kelo Calendar Publisher \u2013 Help", "Click here to load image"},
        std::tuple{TXAction::actTermsOfUse, "Terms of Use", "Kelo Calendar Publisher \u2013 Terms of Use",
                   "Copyright \u00a9 Norvane Marketing & Publishing."}}) {
    bool shown = false;
    // The scripted exec checks the viewer in place and returns false, so the dialog never blocks.
    services.exec = [&](QDialog& d) {
      auto* viewer = dynamic_cast<TXTextViewer*>(&d);
      EXPECT_TRUE(viewer);
      if (!viewer) return false;
      shown = true;
      EXPECT_EQ(viewer->windowTitle().toStdString(), caption);
      const QTextDocument* doc = viewer->Browser()->document();
      const QString text = doc->toPlainText();
      EXPECT_TRUE(text.startsWith(QString::fromUtf8(heading))) << text.left(80).toStdString();
      EXPECT_TRUE(text.contains(QString::fromUtf8(line)));
      // Neither a backslash nor a brace is left, so no RTF control words or groups remain in the
      // shown text.
      EXPECT_FALSE(text.contains('\\'));
      EXPECT_FALSE(text.contains('{'));
      // The heading is bold and in the text colour of the colour table.
      const QTextCursor title = doc->find(QString::fromUtf8(heading));
      EXPECT_EQ(title.charFormat().fontWeight(), QFont::Bold);
      EXPECT_EQ(title.charFormat().foreground().color(), QColor(41, 92, 163));
      EXPECT_TRUE(viewer->Browser()->isReadOnly());
      return false;
    };
    window->Run(action);
    EXPECT_TRUE(shown) << caption;
  }

  // Check for Updates asks the package system (scripted here) and tells the answer.
  services.queryPackages = [](std::string&) {
    // The scripted package query reports a candidate version 99.1.0, which the check tells as
    // available.
    return std::optional<std::string>("kelopub:\n  Installed: (none)\n  Candidate: 99.1.0-1\n");
  };
  prompt.texts.clear();
  window->Run(TXAction::actCheckForUpdates);
  ASSERT_EQ(prompt.texts.size(), 1u);
  // rfind with position 0 returns 0 only when the text starts with the phrase.
  EXPECT_EQ(prompt.texts[0].rfind("Version 99.1.0 of Kelo Calendar Publisher is available", 0), 0u) << prompt.texts[0];

  // The update reminder's "Check Now" runs the same check; within 30 days the
  // reminder does not ask again.
  int asked = 0;
  services.queryPackages = [&asked](std::string&) {
    ++asked;
    return std::optional<std::string>("  Candidate: 0.1.0\n");
  };
  prompt.texts.clear();
  // kCheckNow answers the reminder, which then runs the same check as the menu command.
  prompt.answers = {kCheckNow};
  EXPECT_TRUE(RemindOfUpdates(*session, prompt, *window));
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(prompt.texts.size(), 2u);  // the reminder, then the check's answer
  EXPECT_NE(prompt.texts[0].find("Would you like to check for updates now?"), std::string::npos);
  EXPECT_EQ(prompt.texts[1].rfind("You are using the latest version", 0), 0u) << prompt.texts[1];
  // A second reminder within 30 days returns false without asking or querying again.
  EXPECT_FALSE(RemindOfUpdates(*session, prompt, *window));
  EXPECT_EQ(prompt.texts.size(), 2u);
  EXPECT_EQ(asked, 1);
}

TEST(DesktopStart, ArgumentsThatStartTheDesktopProgram) {
  using V = std::vector<std::string_view>;
  // No arguments, the demo flags, project files and anything naming a path start the desktop
  // program; a bare command word or --help does not.
  EXPECT_TRUE(StartsDesktop(V{}));
  EXPECT_TRUE(StartsDesktop(V{"--demo"}));
  EXPECT_TRUE(StartsDesktop(V{"/DEMO"}));
  EXPECT_TRUE(StartsDesktop(V{"Summer.prskelo"}));
  EXPECT_TRUE(StartsDesktop(V{"old.WFP"}));
  EXPECT_TRUE(StartsDesktop(V{"./build"}));  // a path, even one named like a command
  EXPECT_FALSE(StartsDesktop(V{"build"}));
  EXPECT_FALSE(StartsDesktop(V{"--help"}));
  EXPECT_FALSE(StartsDesktop(V{"show", "a.prskelo"}));
}

TEST(Glyphs, DrawnTwelveByTwelveAndDistinct) {
  App();
  const QImage del = DrawGlyph(TXGlyph::Delete, Qt::white);
  const QImage left = DrawGlyph(TXGlyph::Left, Qt::white);
  const QImage right = DrawGlyph(TXGlyph::Right, Qt::white);
  EXPECT_EQ(del.size(), QSize(12, 12));
  EXPECT_NE(del, left);
  EXPECT_NE(left, right);
  // The cross is opaque at its centre (6, 6) and clear at (6, 1), near the top edge.
  EXPECT_GT(qAlpha(del.pixel(6, 6)), 200);   // the cross meets in the middle
  EXPECT_EQ(qAlpha(del.pixel(6, 1)), 0);
  // The left arrow is opaque at (4, 6) and clear at both ends of row 6; the right arrow mirrors
  // this.
  EXPECT_GT(qAlpha(left.pixel(4, 6)), 200);  // the arrow's point is on the left
  EXPECT_EQ(qAlpha(left.pixel(0, 6)), 0);
  EXPECT_EQ(qAlpha(left.pixel(10, 6)), 0);
  EXPECT_GT(qAlpha(right.pixel(7, 6)), 200);  // and that of the other on the right
  EXPECT_EQ(qAlpha(right.pixel(11, 6)), 0);
  EXPECT_EQ(qAlpha(right.pixel(1, 6)), 0);
}

}  // namespace
}  // namespace kelo
