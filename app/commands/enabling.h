#pragma once

// Which main-window commands are available in which project state. The
// windows bind their actions' enabled state to these rules; the rules know
// nothing of windows.

#include <string_view>

#include "app/commands/session.h"

namespace kelo {

// The main window's commands.
enum class TXAction {
  actNewProject,
  actOpenProject,
  actSaveProject,
  actSaveAsProject,
  actExit,
  actResizeNone,
  actResize1920x1280,
  actResize1920x1440,
  actUncompressed,
  actOptimizedCompression,
  actEditCalendarTitle,
  actEditCalendarInformation,
  actBuildBasicInstaller,
  actBuildPlusDialog,
  actBuildPremiumDialog,
  actCreateMosaic,
  actHelp,
  actTermsOfUse,
  actCheckForUpdates,
  actAbout,
};
inline constexpr int kActionCount = static_cast<int>(TXAction::actAbout) + 1;

// The command's name ("actSaveProject").
std::string_view ActionName(TXAction action);
// Whether the command works on the open project (and is off while none is open).
bool NeedsProject(TXAction action);
bool ActionEnabled(TXAction action, bool projectOpen);
bool ActionEnabled(const TXAppSession& session, TXAction action);

}  // namespace kelo
