/*
 * Runs the desktop program. RunDesktop takes the last file argument, sets up the application and
 * its dark style, and lets only the first copy go on. A later copy sends its file and an activate
 * request to the running copy and exits with 0. The first copy starts the session and wires Qt
 * dialogs and a prompt into the services and the session. It listens for later copies' requests
 * through TXRequests and the instance server, shows the window, queues either the screenshot run
 * or the update reminder plus the file open, then runs the event loop.
 */
#include "app/gui/desktop_program.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPalette>
#include <QStyleFactory>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "app/app_startup.h"
#include "app/commands/session.h"
#include "app/gui/gui_services.h"
#include "app/gui/main_window.h"
#include "app/gui/screenshots.h"
#include "app/instance_server.h"
#include "app/version.h"
#include "core/aspects.h"
#include "core/text.h"

namespace kelo {

namespace {

bool endsWith(std::string_view s, std::string_view end) {
  // A suffix test through SameText; an ending longer than the string never matches.
  return s.size() >= end.size() && SameText(s.substr(s.size() - end.size()), end);
}

bool isDemo(std::string_view a) { return SameText(a, "--demo") || SameText(a, "/demo"); }

// The program's version as four numbers.
std::string fourPartVersion() {
  std::string v = kProgramVersion;
  for (int dots = static_cast<int>(std::count(v.begin(), v.end(), '.')); dots < 3; ++dots) v += ".0";
  return v;
}

QIcon programIcon() {
  // A theme icon wins. Otherwise each size adds the first PNG found, looking beside the installed
  // program before the build folder. A size with no file is skipped, so the icon can end up empty.
  QIcon icon = QIcon::fromTheme("kelopub");
  if (!icon.isNull()) return icon;
  const QString exe = QCoreApplication::applicationDirPath();
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QString n = QString::number(size);
    for (const QString& path : {exe + "/../share/icons/hicolor/" + n + "x" + n + "/apps/kelopub.png",
                                QString(KELO_BUILD_ICON_DIR) + "/" + n + "x" + n + "/kelopub.png"}) {
      if (QFileInfo::exists(path)) {
        icon.addFile(path, QSize(size, size));
        break;
      }
    }
  }
  return icon;
}

// The window's side of the requests of later starts.
class TXRequests {
 public:
  TXRequests(TXPrsKeloWizardFr& window) : m_window(window) {
    // Both aspects are subscribed on this object's own observable, which the instance server is
    // given. The destructor unsubscribes before m_target is destroyed.
    m_target.Subscribe(TXAppCustomActivateAspect::StaticClass(), ObserverCallback::Of<&TXRequests::Activate>(this));
    m_target.Subscribe(TXAppTerminateAspect::StaticClass(), ObserverCallback::Of<&TXRequests::Terminate>(this));
  }
  ~TXRequests() { m_target.UnsubscribeObject(this); }
  TXObservable& Target() { return m_target; }
  void Activate(TXNotification&) {
    // Clears the minimized flag and adds WindowActive, so a minimized window is restored before it
    // is raised and activated.
    m_window.setWindowState((m_window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
  }
  void Terminate(TXNotification&) { m_window.close(); }

 private:
  TXPrsKeloWizardFr& m_window;
  TXObservable m_target;
};

}  // namespace

bool IsFileArgument(std::string_view arg) {
  // Any slash counts, so a relative path such as "dir/x" is a file; the suffixes are compared
  // through SameText.
  return arg.find('/') != std::string_view::npos || endsWith(arg, ".prskelo") || endsWith(arg, ".wfp");
}

bool StartsDesktop(const std::vector<std::string_view>& args) {
  // An empty list starts the desktop; a single argument that is neither the demo switch nor a file
  // means a command.
  for (std::string_view a : args) {
    if (!isDemo(a) && !IsFileArgument(a)) return false;
  }
  // "/demo" holds a "/" too: it is the demo switch, not a file.
  return true;
}

void ApplyStyle(QApplication& app) {
  app.setStyle(QStyleFactory::create("Fusion"));
  QPalette p;
  const QColor window(0x3a, 0x3b, 0x3e);
  const QColor base(0x2a, 0x2b, 0x2e);
  const QColor text(0xe6, 0xe6, 0xe6);
  const QColor smoke(0x8f, 0xa3, 0xb5);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, QColor(0x4a, 0x4c, 0x50));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x46, 0x48, 0x4c));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, QColor(0xff, 0x80, 0x60));
  p.setColor(QPalette::Link, smoke);
  p.setColor(QPalette::Highlight, QColor(0x5d, 0x70, 0x84));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Light, QColor(0x5a, 0x5c, 0x60));
  p.setColor(QPalette::Midlight, QColor(0x4c, 0x4e, 0x52));
  p.setColor(QPalette::Mid, QColor(0x30, 0x31, 0x34));
  p.setColor(QPalette::Dark, QColor(0x22, 0x23, 0x25));
  p.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, QColor(0x7a, 0x7a, 0x7a));
  app.setPalette(p);
  app.setWindowIcon(programIcon());
}

bool RemindOfUpdates(TXAppSession& session, TXUserPrompt& prompt, TXPrsKeloWizardFr& window) {
  // When the reminder answers false, the check is not run and false is returned.
  if (!RunUpdateReminder(session.Wizard().Registry(), prompt, fourPartVersion())) return false;
  window.Run(TXAction::actCheckForUpdates);
  return true;
}

int RunDesktop(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string project;
  for (const std::string& a : arguments) {
    // Each file argument overwrites project, so the last one wins. It is made absolute so that it
    // still names the same file when sent to a running copy that has another working folder.
    if (!isDemo(a) && IsFileArgument(a)) project = std::filesystem::absolute(a).lexically_normal().string();
  }

  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName("com.norvane.kelopub");
  QApplication::setApplicationDisplayName(kAppTitle);
  QApplication::setApplicationVersion(kProgramVersion);
  ApplyStyle(app);

  // One copy per user and session: a later start hands its request over and ends.
  TXSingleInstance guard;
  if (!guard.Acquired()) {
    // The file request is sent before the activate request, so the running copy gets the file and
    // then comes to the front.
    if (!project.empty()) TXInstanceServer::SendRequest(kAppTitle, "file " + project);
    TXInstanceServer::SendRequest(kAppTitle, "activate 0");
    return 0;
  }

  TXAppSession session;
  if (!session.Wizard().Start(arguments)) return 1;  // the data folder cannot be used
  TXGuiServices services;
  TXPrsKeloWizardFr window(session, services);
  UseDialogs(services, &window);
  // A screenshot run asks nothing: every question takes its first answer.
  const QByteArray screenshots = qgetenv(kScreenshotsVariable);
  TXMessageBoxPrompt boxes(&window);
  TXFirstButtonPrompt silent;
  // A non-empty screenshot variable selects the silent prompt. The same prompt then serves the
  // services, the session and the project messages.
  TXUserPrompt& windowPrompt = screenshots.isEmpty() ? static_cast<TXUserPrompt&>(boxes) : silent;
  services.prompt = &windowPrompt;
  session.SetPrompt(&windowPrompt);
  TXCommonProjectMessages windowMessages(windowPrompt);
  session.SetMessages(&windowMessages);
  if (!session.Loaded())
    windowPrompt.Tell(TXMessageIcon::Error, "The program's carried files cannot be read; projects cannot be made.");

  TXRequests requests(window);
  TXInstanceServer server(kAppTitle, requests.Target());
  server.onOpenFile = [&window](const std::string& path) {
    // Posted with a zero timer, so the open runs from the event loop rather than inside the
    // server's callback.
    QTimer::singleShot(0, &window, [&window, path] { window.OpenProjectCommand(path); });
  };

  session.Project().NotifyClosed();
  window.show();
  if (!screenshots.isEmpty()) {
    StartScreenshots(window, session, screenshots.toStdString(), project);
  } else {
    // The reminder shows 100 ms after the window.
    QTimer::singleShot(100, &window,
                       [&session, &windowPrompt, &window] { RemindOfUpdates(session, windowPrompt, window); });
    // Also queued, so the file opens only after the window is shown and the event loop runs.
    if (!project.empty()) QTimer::singleShot(0, &window, [&window, project] { window.OpenProjectCommand(project); });
  }
  const int code = app.exec();
  // The prompt and the messages live on this stack frame, so the session drops its pointers to
  // them before they are destroyed.
  session.SetMessages(nullptr);
  session.SetPrompt(nullptr);
  return code;
}

}  // namespace kelo
