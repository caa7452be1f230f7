#pragma once

// The main window: the start panel (no project) or the image list (a project
// open), the four menus with every command and its enabling rule, and the
// status bar with the build status, the project's file name and the build's
// progress. Each command is a thin slot over app/commands.

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "app/commands/enabling.h"
#include "app/commands/project_commands.h"
#include "app/commands/session.h"
#include "app/gui/gui_services.h"
#include "core/observable.h"

class QAction;
class QLabel;
class QProgressBar;
class QStackedWidget;

namespace kelo {

class TXFotoPubImagesFrm;

class TXPrsKeloWizardFr : public QMainWindow {
 public:
  // The session and the services must outlive the window.
  TXPrsKeloWizardFr(TXAppSession& session, TXGuiServices& services, QWidget* parent = nullptr);
  ~TXPrsKeloWizardFr() override;

  QAction* Action(TXAction action) const { return m_actions[static_cast<size_t>(action)]; }
  // Runs a command as its menu item does.
  void Run(TXAction action);
  // The option commands' ticks from the settings.
  void SyncOptions();
  // Whether the start panel (no project) or the image list shows.
  bool ShowsImageList() const;
  TXFotoPubImagesFrm& ImageList() const { return *m_images; }
  QLabel* StatusLabel() const { return m_status; }
  QLabel* FileNameLabel() const { return m_fileName; }
  QProgressBar* Progress() const { return m_progress; }

  // Heard while an installer is being built, with the status shown.
  std::function<void()> onBuilding;

  // The commands.
  bool NewProjectCommand();
  bool OpenProjectCommand(const std::string& file = {});
  void EditTitleCommand();
  void EditInformationCommand();
  // Builds the edition; with an `output` the installer goes there without the save dialog.
  bool BuildCommand(TXEdition edition, const std::string& output = {});
  void ShowTwelveImageNotice();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void Refresh();
  void Tell(const TXCommandResult& r);
  void OnClosed(TXNotification&);
  void OnLoaded(TXNotification&);
  void OnFileNameChanged(TXNotification&);
  void RunOption(TXImportOption option);
  // "Create Mosaic Illustration" for the open project.
  void ShowMosaic();
  void ShowAbout();
  // The help or the terms of use in a viewer window.
  void ShowText(const std::string& caption, const TXStreamBox& text);

  TXAppSession& m_session;
  TXGuiServices& m_services;
  TXServiceFileNames m_fileNames;
  std::array<QAction*, kActionCount> m_actions{};
  QStackedWidget* m_stack;
  TXFotoPubImagesFrm* m_images;
  QLabel* m_status;
  QLabel* m_fileName;
  QProgressBar* m_progress;
  std::string m_lastTitle;
  std::string m_lastInstaller;
};

inline constexpr const char* kEnterTitleCaption = "Enter Calendar Title";
inline constexpr const char* kInstallerFilter = "Install Files (*.exe)|*.exe";

}  // namespace kelo
