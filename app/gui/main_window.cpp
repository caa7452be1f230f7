/*
 * Main window holding a stacked widget, a menu bar and a status bar. The stack shows a start page
 * with two command-link buttons or the image list, and the menus are built from a table of
 * actions. Every action runs through Run, which dispatches to commands on the session and then
 * calls Refresh. Refresh enables each action by ActionEnabled and picks the page by whether a
 * project is open. The constructor subscribes to project closed, loaded and file-name-changed
 * notifications and hands the session the file-name service. The destructor drops both. The
 * import-option ticks are re-read from the wizard after every option change.
 */
#include "app/gui/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCommandLinkButton>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>

#include "app/app_startup.h"
#include "app/gui/image_list.h"
#include "app/gui/info_dialog.h"
#include "app/gui/mosaic_dialog.h"
#include "app/gui/text_viewer.h"
#include "app/version.h"
#include "canvas_qt/qt_canvas.h"

namespace kelo {

namespace {

// Pairs an action with its menu caption. m_actions is indexed by the action's numeric value, not
// by the position in this table.
struct MenuItem {
  TXAction action;
  const char* caption;
};

// Refresh walks every index below kActionCount, so each action it enables needs an entry here to
// have a QAction.
constexpr MenuItem kCaptions[] = {
    {TXAction::actNewProject, "New Project"},
    {TXAction::actOpenProject, "Open Project..."},
    {TXAction::actSaveProject, "Save Project"},
    {TXAction::actSaveAsProject, "Save Project As..."},
    {TXAction::actExit, "Exit"},
    {TXAction::actResizeNone, "Do Not Resize"},
    {TXAction::actResize1920x1280, "1920x1280 (3:2) (recommended)"},
    {TXAction::actResize1920x1440, "1920x1440 (4:3)"},
    {TXAction::actUncompressed, "Uncompressed"},
    {TXAction::actOptimizedCompression, "Optimized (recommended)"},
    {TXAction::actEditCalendarTitle, "Calendar Title"},
    {TXAction::actEditCalendarInformation, "Calendar Information"},
    {TXAction::actBuildBasicInstaller, "Calendar Installer - Basic"},
    {TXAction::actBuildPlusDialog, "Build Plus Package"},
    {TXAction::actBuildPremiumDialog, "Build Premium Package"},
    {TXAction::actCreateMosaic, "Mosaic Illustration"},
    {TXAction::actHelp, "Help"},
    {TXAction::actTermsOfUse, "Terms of Use"},
    {TXAction::actCheckForUpdates, "Check for Updates"},
    {TXAction::actAbout, "About"},
};

// actOptimizedCompression breaks out to the shared return. Any value not listed in the switch also
// ends up ticking the optimized item.
TXAction TickedAction(TXImportOption o) {
  switch (o) {
    case TXImportOption::actResizeNone: return TXAction::actResizeNone;
    case TXImportOption::actResize1920x1280: return TXAction::actResize1920x1280;
    case TXImportOption::actResize1920x1440: return TXAction::actResize1920x1440;
    case TXImportOption::actUncompressed: return TXAction::actUncompressed;
    case TXImportOption::actOptimizedCompression: break;
  }
  return TXAction::actOptimizedCompression;
}

}  // namespace

TXPrsKeloWizardFr::TXPrsKeloWizardFr(TXAppSession& session, TXGuiServices& services, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_services(services), m_fileNames(services) {
  setWindowTitle(kAppTitle);
  setMinimumSize(810, 650);
  resize(810, 650);
  // The session keeps a pointer to m_fileNames until the destructor resets it to null.
  m_session.SetFileNames(&m_fileNames);

  m_stack = new QStackedWidget(this);
  auto* start = new QWidget;
  auto* startLayout = new QGridLayout(start);
  auto* commands = new QWidget;
  commands->setObjectName("CommandPanel");
  commands->setFixedSize(280, 117);
  auto* newButton = new QCommandLinkButton("Create New Project", commands);
  newButton->setGeometry(10, 12, 260, 44);
  auto* openButton = new QCommandLinkButton("Open Existing Project", commands);
  openButton->setGeometry(10, 62, 260, 44);
  startLayout->addWidget(commands, 0, 0, Qt::AlignCenter);
  m_images = new TXFotoPubImagesFrm(session, services);
  // Index 0 is the start page and 1 is the image list; Refresh and ShowsImageList rely on this
  // order.
  m_stack->addWidget(start);
  m_stack->addWidget(m_images);
  setCentralWidget(m_stack);
  // Loading images may show the twelve-image notice, and any change to the list refreshes the
  // actions.
  m_images->onLoad = [this] { ShowTwelveImageNotice(); };
  m_images->onChanged = [this] { Refresh(); };

  m_status = new QLabel;
  m_status->setFixedWidth(200);
  m_fileName = new QLabel;
  m_fileName->setMinimumWidth(400);
  m_progress = new QProgressBar;
  // A range of 0 to 0 makes the bar an indeterminate busy indicator. It is shown only while the
  // build reports non-empty status text.
  m_progress->setRange(0, 0);
  m_progress->setFixedWidth(100);
  m_progress->setTextVisible(false);
  m_progress->hide();
  statusBar()->addWidget(m_status);
  statusBar()->addWidget(m_progress);
  statusBar()->addWidget(m_fileName, 1);

  // The actions must exist before the menus and before the button connections below, because
  // Action() looks them up in m_actions.
  CreateActions();
  CreateMenus();
  // The start buttons trigger the same actions as the menu, so they also go through Run and
  // Refresh.
  connect(newButton, &QCommandLinkButton::clicked, Action(TXAction::actNewProject), &QAction::trigger);
  connect(openButton, &QCommandLinkButton::clicked, Action(TXAction::actOpenProject), &QAction::trigger);

  TXObservable& notes = m_session.Project().Notifications();
  notes.Subscribe(TXProjectClosedAspect::StaticClass(), ObserverCallback::Of<&TXPrsKeloWizardFr::OnClosed>(this));
  notes.Subscribe(TXProjectLoadedAspect::StaticClass(), ObserverCallback::Of<&TXPrsKeloWizardFr::OnLoaded>(this));
  notes.Subscribe(TXProjectFileNameChangedAspect::StaticClass(),
                  ObserverCallback::Of<&TXPrsKeloWizardFr::OnFileNameChanged>(this));
  SyncOptions();
  Refresh();
}

// Stops notifications to this object and takes back the file-name service before the members it
// points at are destroyed.
TXPrsKeloWizardFr::~TXPrsKeloWizardFr() {
  m_session.Project().Notifications().UnsubscribeObject(this);
  m_session.SetFileNames(nullptr);
}

void TXPrsKeloWizardFr::CreateActions() {
  for (const MenuItem& item : kCaptions) {
    auto* a = new QAction(item.caption, this);
    // The name is converted with its explicit length rather than as a terminated string.
    a->setObjectName(QString::fromUtf8(ActionName(item.action).data(),
                                       static_cast<qsizetype>(ActionName(item.action).size())));
    m_actions[static_cast<size_t>(item.action)] = a;
    connect(a, &QAction::triggered, this, [this, action = item.action] { Run(action); });
  }
  Action(TXAction::actNewProject)->setShortcut(QKeySequence::New);
  Action(TXAction::actOpenProject)->setShortcut(QKeySequence::Open);
  Action(TXAction::actSaveProject)->setShortcut(QKeySequence::Save);
  Action(TXAction::actExit)->setShortcut(QKeySequence::Quit);
  // The action groups make the resize choices, and separately the compression choices, mutually
  // exclusive.
  auto* resize = new QActionGroup(this);
  for (TXAction a : {TXAction::actResizeNone, TXAction::actResize1920x1280, TXAction::actResize1920x1440}) {
    Action(a)->setCheckable(true);
    resize->addAction(Action(a));
  }
  auto* compress = new QActionGroup(this);
  for (TXAction a : {TXAction::actUncompressed, TXAction::actOptimizedCompression}) {
    Action(a)->setCheckable(true);
    compress->addAction(Action(a));
  }
}

void TXPrsKeloWizardFr::CreateMenus() {
  QMenu* file = menuBar()->addMenu("File");
  file->addAction(Action(TXAction::actNewProject));
  file->addAction(Action(TXAction::actOpenProject));
  file->addAction(Action(TXAction::actSaveProject));
  file->addAction(Action(TXAction::actSaveAsProject));
  file->addSeparator();
  QMenu* options = file->addMenu("Image Import Options");
  QMenu* resize = options->addMenu("Auto Resize Images");
  resize->addAction(Action(TXAction::actResizeNone));
  resize->addAction(Action(TXAction::actResize1920x1280));
  resize->addAction(Action(TXAction::actResize1920x1440));
  QMenu* compress = options->addMenu("Compression");
  compress->addAction(Action(TXAction::actUncompressed));
  compress->addAction(Action(TXAction::actOptimizedCompression));
  file->addSeparator();
  file->addAction(Action(TXAction::actExit));

  QMenu* edit = menuBar()->addMenu("Edit");
  edit->addAction(Action(TXAction::actEditCalendarTitle));
  edit->addAction(Action(TXAction::actEditCalendarInformation));

  QMenu* create = menuBar()->addMenu("Create");
  create->addAction(Action(TXAction::actBuildBasicInstaller));
  create->addMenu("Calendar Installer - Plus Package")->addAction(Action(TXAction::actBuildPlusDialog));
  create->addMenu("Calendar Installer - Premium Package")->addAction(Action(TXAction::actBuildPremiumDialog));
  create->addSeparator();
  create->addAction(Action(TXAction::actCreateMosaic));

  QMenu* help = menuBar()->addMenu("Help");
  help->addAction(Action(TXAction::actHelp));
  help->addAction(Action(TXAction::actTermsOfUse));
  help->addAction(Action(TXAction::actCheckForUpdates));
  help->addSeparator();
  help->addAction(Action(TXAction::actAbout));
}

void TXPrsKeloWizardFr::Refresh() {
  for (int i = 0; i < kActionCount; ++i)
    m_actions[static_cast<size_t>(i)]->setEnabled(ActionEnabled(m_session, static_cast<TXAction>(i)));
  // Page 1, the image list, is shown only while a project is open.
  m_stack->setCurrentIndex(m_session.ProjectOpen() ? 1 : 0);
}

bool TXPrsKeloWizardFr::ShowsImageList() const { return m_stack->currentIndex() == 1; }

void TXPrsKeloWizardFr::SyncOptions() {
  const TXImportOptionTicks ticks = m_session.Wizard().OptionTicks();
  Action(TickedAction(ticks.resize))->setChecked(true);
  Action(TickedAction(ticks.compress))->setChecked(true);
}

// The ticks are read back from the wizard instead of trusting the clicked item, so the menu always
// shows the wizard's state.
void TXPrsKeloWizardFr::RunOption(TXImportOption option) {
  m_session.Wizard().RunOption(option);
  SyncOptions();
}

// Only failures that carry error text produce a message; a failure with empty text is silent.
void TXPrsKeloWizardFr::Tell(const TXCommandResult& r) {
  if (!r && !r.error.empty()) m_session.Prompt().Tell(TXMessageIcon::Error, r.error);
}

void TXPrsKeloWizardFr::Run(TXAction action) {
  switch (action) {
    case TXAction::actNewProject: NewProjectCommand(); break;
    case TXAction::actOpenProject: OpenProjectCommand(); break;
    case TXAction::actSaveProject: Tell(SaveProject(m_session)); break;
    case TXAction::actSaveAsProject: Tell(SaveProjectAs(m_session)); break;
    case TXAction::actExit: close(); break;
    case TXAction::actResizeNone: RunOption(TXImportOption::actResizeNone); break;
    case TXAction::actResize1920x1280: RunOption(TXImportOption::actResize1920x1280); break;
    case TXAction::actResize1920x1440: RunOption(TXImportOption::actResize1920x1440); break;
    case TXAction::actUncompressed: RunOption(TXImportOption::actUncompressed); break;
    case TXAction::actOptimizedCompression: RunOption(TXImportOption::actOptimizedCompression); break;
    case TXAction::actEditCalendarTitle: EditTitleCommand(); break;
    case TXAction::actEditCalendarInformation: EditInformationCommand(); break;
    case TXAction::actBuildBasicInstaller: BuildCommand(TXEdition::Basic); break;
    case TXAction::actBuildPlusDialog: BuildCommand(TXEdition::Plus); break;
    case TXAction::actBuildPremiumDialog: BuildCommand(TXEdition::Premium); break;
    case TXAction::actAbout: ShowAbout(); break;
    case TXAction::actCreateMosaic: ShowMosaic(); break;
    case TXAction::actHelp: ShowText(kHelpCaption, m_session.Modules().UniQ.HelpStream); break;
    case TXAction::actTermsOfUse: ShowText(kTermsCaption, m_session.Modules().UniQ.TermsStream); break;
    case TXAction::actCheckForUpdates: RunUpdateCheck(m_session.Prompt(), m_services.queryPackages, kProgramVersion); break;
  }
  // Every action is followed by Refresh, since commands can open or close the project or change
  // what is enabled.
  Refresh();
}

// The title prompt starts from the last title entered, and cancelling returns false. Refresh runs
// straight after NewProject so the page matches the session before any message appears. On success
// the title is set, the list reloaded and the information dialog opened.
bool TXPrsKeloWizardFr::NewProjectCommand() {
  if (!m_services.askText) return false;
  std::optional<std::string> title = m_services.askText(kEnterTitleCaption, m_lastTitle);
  if (!title) return false;
  m_lastTitle = *title;
  TXCommandResult r = NewProject(m_session, *title);
  Refresh();
  if (!r) {
    Tell(r);
    return false;
  }
  Tell(SetCalendarTitle(m_session, *title));
  m_images->Reload();
  EditInformationCommand();
  return true;
}

bool TXPrsKeloWizardFr::OpenProjectCommand(const std::string& given) {
  // The open project closes before the open dialog shows: cancelling either
  // leaves no project open.
  if (!CloseProject(m_session)) return false;
  Refresh();
  // A non-empty path given by the caller skips the open dialog.
  const std::string file = given.empty() ? m_fileNames.OpenFileName() : given;
  if (file.empty()) return false;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  TXCommandResult r = OpenProject(m_session, file);
  QGuiApplication::restoreOverrideCursor();
  if (r) {
    m_images->Reload();
    Refresh();
    return true;
  }
  Tell(r);
  // A project that failed to read is no project: nothing half-read may be
  // saved over the file.
  if (m_session.ProjectOpen()) {
    // Clearing the modified flag first keeps the close from offering to save the half-read
    // project.
    m_session.Project().SetModified(false);
    CloseProject(m_session);
  }
  Refresh();
  // Salvage is offered only when the failure carried no error text, and only if the user answers
  // Yes.
  if (!r.error.empty() ||
      m_session.Prompt().Ask(TXMessageIcon::Question,
                             "Try to salvage what can be read of \"" + file + "\" into a new project?",
                             buttons::YesNo()) != mrYes)
    return false;
  // An empty path from the save dialog cancels the salvage.
  const std::string output = m_fileNames.SaveFileName();
  if (output.empty()) return false;
  std::vector<std::string> losses;
  TXCommandResult salvaged = SalvageProject(m_session, file, output, losses);
  if (!salvaged) {
    Tell(salvaged);
    if (m_session.ProjectOpen()) {
      m_session.Project().SetModified(false);
      CloseProject(m_session);
    }
  } else {
    std::string text = "The salvaged project was saved as \"" + output + "\".";
    // Each loss reported by SalvageProject goes on a line of its own.
    for (const std::string& loss : losses) text += "\r\nLost: " + loss;
    m_session.Prompt().Tell(TXMessageIcon::Information, text);
    m_images->Reload();
  }
  Refresh();
  return static_cast<bool>(salvaged);
}

void TXPrsKeloWizardFr::EditTitleCommand() {
  if (!m_session.ProjectOpen() || !m_services.askText) return;
  // The prompt starts from the current title; cancelling changes nothing.
  std::optional<std::string> title =
      m_services.askText(kEnterTitleCaption, m_session.Pack().Header().Title().Get(0, true));
  if (title) Tell(SetCalendarTitle(m_session, *title));
}

void TXPrsKeloWizardFr::EditInformationCommand() {
  if (!m_session.ProjectOpen() || !m_services.exec) return;
  TXImageInfoDialog dialog(m_session, m_services, -1, this);
  // The dialog reopens for as long as the user presses OK and the change fails. The colours are
  // applied only after the rest of the change succeeds. The list is reloaded however the loop
  // ends.
  while (m_services.exec(dialog)) {
    TXCommandResult r = SetProjectInformation(m_session, dialog.Change());
    if (r) {
      dialog.ApplyColors();
      break;
    }
    // Nothing changed: the dialog shows again with what the user entered.
    Tell(r);
  }
  m_images->Reload();
}

void TXPrsKeloWizardFr::ShowTwelveImageNotice() {
  if (m_session.TakeTwelveImageNotice())
    m_session.Prompt().Ask(TXMessageIcon::Information, kTwelveImageText, {{"Continue", mrOk}});
}

// A non-empty output path skips the save dialog. The build is given callbacks that let it prompt,
// edit the title or information, report status and yield.
bool TXPrsKeloWizardFr::BuildCommand(TXEdition edition, const std::string& output) {
  if (!m_session.ProjectOpen()) return false;
  TXBuildServices services;
  services.prompt = &m_session.Prompt();
  services.chooseOutputFile = [this, output] {
    if (!output.empty()) return output;
    // The save dialog starts at the installer chosen last.
    const std::string file =
        m_services.ChooseFile({"Save Calendar Installer", kInstallerFilter, "exe", true, false, m_lastInstaller});
    if (!file.empty()) m_lastInstaller = file;
    return file;
  };
  services.editTitle = [this] { EditTitleCommand(); };
  services.editInformation = [this] { EditInformationCommand(); };
  // Empty status text hides the busy bar. Events are processed without user input so the window
  // repaints but cannot be used mid-build. onBuilding fires on every non-empty status.
  services.status = [this](const std::string& text) {
    m_status->setText(QString::fromStdString(text));
    m_progress->setVisible(!text.empty());
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!text.empty() && onBuilding) onBuilding();
  };
  services.yield = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  TXCommandResult r = BuildInstaller(m_session, edition, services);
  QGuiApplication::restoreOverrideCursor();
  // The bar is hidden after the build whatever its result.
  m_progress->hide();
  Tell(r);
  return static_cast<bool>(r);
}

void TXPrsKeloWizardFr::ShowMosaic() {
  // The canvas factory lives on the stack for as long as the modal mosaic dialog runs.
  TXQtCanvasFactory canvases;
  TXMosaicDialog dialog(m_session, canvases, m_services, this);
  if (m_services.exec) m_services.exec(dialog);
}

void TXPrsKeloWizardFr::ShowText(const std::string& caption, const TXStreamBox& text) {
  const auto bytes = text.Data().Bytes();
  // The viewer gets a view over the stream's bytes, read while text is still alive during the
  // call.
  TXTextViewer viewer(caption, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), this);
  if (m_services.exec) m_services.exec(viewer);
}

void TXPrsKeloWizardFr::ShowAbout() {
  m_session.Prompt().Tell(TXMessageIcon::Information,
                          std::string("Kelo Calendar Publisher ") + kProgramVersion +
                              "\r\nCollects photos into a desktop calendar and builds its installer.");
}

void TXPrsKeloWizardFr::closeEvent(QCloseEvent* event) {
  // CloseQuery decides whether the window may close; the actions are refreshed either way.
  if (m_session.Project().CloseQuery()) {
    event->accept();
  } else {
    event->ignore();
  }
  Refresh();
}

// When the project closes, the image list and the file-name label are emptied and the start page
// comes back.
void TXPrsKeloWizardFr::OnClosed(TXNotification&) {
  m_images->Clear();
  m_fileName->clear();
  Refresh();
}

void TXPrsKeloWizardFr::OnLoaded(TXNotification&) {
  m_images->Reload();
  Refresh();
}

void TXPrsKeloWizardFr::OnFileNameChanged(TXNotification&) {
  m_fileName->setText(QString::fromStdString(m_session.Project().FileName()));
}

}  // namespace kelo
