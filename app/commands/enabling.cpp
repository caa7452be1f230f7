/*
 * Maps each main-window command to its text name and decides whether it is enabled. Commands that
 * work on the project are enabled only while a project is open; all others are always enabled. The
 * session overload reads the open state from the session and passes it to the boolean overload.
 */
#include "app/commands/enabling.h"

#include <array>

namespace kelo {

namespace {

// Indexed by the enum's underlying value, so the entries must stay in TXAction's declaration
// order.
constexpr std::array<std::string_view, kActionCount> kNames = {
    "actNewProject",           "actOpenProject",       "actSaveProject",
    "actSaveAsProject",        "actExit",              "actResizeNone",
    "actResize1920x1280",      "actResize1920x1440",   "actUncompressed",
    "actOptimizedCompression", "actEditCalendarTitle", "actEditCalendarInformation",
    "actBuildBasicInstaller",  "actBuildPlusDialog",   "actBuildPremiumDialog",
    "actCreateMosaic",         "actHelp",              "actTermsOfUse",
    "actCheckForUpdates",      "actAbout",
};

}  // namespace

std::string_view ActionName(TXAction action) { return kNames[static_cast<size_t>(action)]; }

bool NeedsProject(TXAction action) {
  switch (action) {
    case TXAction::actSaveProject:
    case TXAction::actSaveAsProject:
    case TXAction::actEditCalendarTitle:
    case TXAction::actEditCalendarInformation:
    case TXAction::actBuildBasicInstaller:
    case TXAction::actBuildPlusDialog:
    case TXAction::actBuildPremiumDialog:
    case TXAction::actCreateMosaic:
      return true;
    default:
      return false;
  }
}

// For example, actHelp with no project open is enabled because it does not need a project, while
// actSaveProject with no project open is disabled.
bool ActionEnabled(TXAction action, bool projectOpen) { return projectOpen || !NeedsProject(action); }

bool ActionEnabled(const TXAppSession& session, TXAction action) {
  return ActionEnabled(action, session.ProjectOpen());
}

}  // namespace kelo
