/*
 * Runs an installation from a parsed script. It checks that the shared libraries of the carried
 * calendar program exist, settles the target and group folders, and asks the user unless the run
 * is silent. It then locks the folder and runs each script item on a journaled TXLocalMachine. A
 * stop request, an aborted item or a log that cannot be written rolls back every change, and the
 * run is committed only when all items and the log succeed.
 */
#include "setup/setup_jobs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <thread>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/text.h"
#include "package/install_run.h"
#include "package/install_script.h"
#include "package/package_classes.h"
#include "streams/stream_object.h"
#include "setup/install_files.h"
#include "setup/installer_image.h"
#include "core/rtf_text.h"
#include "setup/shared_libraries.h"

namespace kelo::setup_jobs {

namespace {

// --- installing

struct TXInstallChoices {
  TXSetupFolders folders;
  bool desktopShortcut = true;
};

bool AskChoices(const TXInstall& script, TXInstallChoices& choices, TXSetupConsole& console) {
  console.Say(script.m_title);
  const std::string licence = RtfToText(script.LicenseText(0, kLicenseTextName));
  if (!licence.empty()) {
    console.Say(licence);
    // Declining, or taking the default at end of input, cancels before anything is changed; a stop
    // request is checked after each prompt.
    if (!console.Ask("Do you accept the licence agreement?", false) || SetupStopRequested()) return false;
  }
  std::string folder = Trim(console.AskText("Install into the folder", choices.folders.install));
  if (folder.empty() || SetupStopRequested()) return false;
  choices.folders.install = TypedFolderPath(folder);
  if (script.m_optShowCreateDesktopShortcut)
    choices.desktopShortcut = console.Ask("Put a shortcut on the desktop?", true);
  return console.Ask("Install into " + choices.folders.install + " now?", true) && !SetupStopRequested();
}

// The line shown for an item while it runs: what it does, and its path as it
// lands here.
std::string ShownText(const TXUICustomItem& item, TXLocalMachine& machine) {
  std::string action = item.ClassName().starts_with("TXUIDel") ? "Removing"
                       : item.m_section == isFolder            ? "Folder"
                       : item.m_section == isFile              ? "File"
                       : item.m_section == isReg               ? "Registry"
                       : item.m_section == isGroup             ? "Menu"
                       : item.m_section == isIcon              ? "Shortcut"
                                                               : "Item";
  // The action is padded to ten characters so that paths line up: "File" becomes "File" followed
  // by six spaces.
  action.resize(10, ' ');
  std::string text = item.DisplayText(), path;
  // Text starting with '<' is tried as a mapped path; otherwise, or when mapping fails, the text
  // is expanded for this machine.
  if (!text.empty() && text[0] == '<' && machine.MapPath(text, path)) return action + path;
  return action + machine.ExpandText(text);
}

// The installed calendar must be able to start on this machine: the shared
// libraries its program asks for are checked before anything is installed.
bool CalendarCanStart(const TXInstall& script, TXSetupConsole& console) {
  const TXUIObjectList& items = script.Items();
  for (int i = 0; i < items.Count(); ++i) {
    const auto* file = dynamic_cast<const TXUIFileItem*>(items.Item(i));
    if (!file) continue;
    // Only files named kelo.exe, compared without regard to case, are checked.
    if (!SameText(BaseName(file->m_fileName), "kelo.exe")) continue;
    std::vector<std::string> needed;
    if (!NeededLibraries(file->Data().Bytes(), needed)) continue;  // no program of this machine's kind
    const std::vector<std::string> missing = MissingLibraries(needed, LibraryFolders());
    if (!missing.empty()) {
      console.Warn(MissingLibrariesMessage(missing));
      return false;
    }
  }
  return true;
}

}  // namespace

int Install(const TXInstall& script, const TXSetupOptions& options, TXSetupConsole& console) {
  if (!CalendarCanStart(script, console)) return kExitFailed;
  // The first application item, if there is one, supplies the log and the title shown at the end.
  const TXUIAppItem* app = script.AppItems().Count() > 0 ? &script.AppItems().Item(0) : nullptr;
  TXInstallChoices choices{TXSetupFolders::ForThisUser()};
  TXSetupFolders& folders = choices.folders;
  if (!script.m_defaultGroupName.empty()) folders.group = ExpandScriptText(folders, script.m_defaultGroupName);
  std::string proposed;
  if (!script.m_defaultFolderName.empty() && MapScriptPath(folders, script.m_defaultFolderName + "\\", proposed))
    folders.install = proposed;
  // Later steps override earlier ones: first the per-user default, then the script's default
  // folder, then --target, then the user's answer in AskChoices.
  if (!options.target.empty()) folders.install = TypedFolderPath(options.target);
  if (!options.silent && !AskChoices(script, choices, console)) {
    console.Warn("The installation was cancelled; nothing was changed.");
    return kExitFailed;
  }

  TXFolderLock lock;
  if (!BeginRun(folders.install, lock, console)) return kExitFailed;
  TXLocalMachine machine(folders, console, options.silent);
  machine.SetJournalFile(SetupStateFile(folders.install, ".journal"));
  // An earlier installation in the same place: its log is carried on.
  std::string logPath;
  std::unique_ptr<TXUndo> earlier;
  // An earlier log is looked for only when the application saves one and its path maps to an
  // existing file.
  if (app && app->m_optSaveLog && !app->m_uiLog.empty() && machine.MapPath(app->m_uiLog, logPath) &&
      machine.FileInfo(logPath)) {
    earlier = std::make_unique<TXUndo>();
    if (!ReadUndoLog(logPath, *earlier)) {
      console.Warn("The log of the earlier installation, " + logPath + ", cannot be read: " + errors::LastText() +
                   ". It will be replaced.");
      // An unreadable log is dropped and will be replaced, but the reinstall mode below is still
      // set.
      earlier.reset();
    }
    // Reinstall mode sets the cdReinstall condition and clears cdNotReinstall; these modes are
    // what Applies tests each item against.
    machine.SetModes(static_cast<TXUIConditions>((machine.Modes() | CondBit(cdReinstall)) & ~CondBit(cdNotReinstall)));
  }

  const TXUIObjectList& items = script.Items();
  for (int i = 0; i < items.Count(); ++i) {
    TXUICustomItem* item = items.Item(i);
    if (!item) continue;
    auto* icon = dynamic_cast<TXUIIconItem*>(item);
    // Desktop shortcuts are skipped entirely when the user declined them.
    if (icon && icon->m_isDesktop && !choices.desktopShortcut) continue;
    if (!options.silent && item->Applies(machine.Modes()) && item->m_section != isText) {
      char step[24];
      // Only items that apply and are not text are shown; for example, item 3 of 12 gives "[ 3/12]
      // ".
      std::snprintf(step, sizeof step, "[%2d/%d] ", i + 1, items.Count());
      console.Say(step + ShownText(*item, machine));
    }
    // The stop request is checked before each item, so Ctrl+C ends the run between items rather
    // than within one.
    if (SetupStopRequested() || RunScriptItem(*item, machine) == TXUIItemOutcome::ioAborted) {
      machine.Rollback();
      console.Warn(
          std::string(SetupStopRequested() ? "The installation was interrupted" : "The installation was stopped") +
          " and everything it changed has been undone.");
      return kExitFailed;
    }
  }

  // The log is written before Commit, so a failure here can still undo the whole installation; the
  // earlier log, if it was read, is passed along.
  if (app && app->m_optSaveLog && !logPath.empty() && !RecordInstallation(*app, logPath, earlier.get(), machine)) {
    std::string reason = errors::LastText();
    machine.Rollback();
    console.Warn("Error: the installation's log cannot be written (" + reason +
                 "); everything the installation changed has been undone.");
    return kExitFailed;
  }
  machine.Commit();
  if (!options.silent) {
    console.Say((app ? app->m_title + " " + app->m_version : script.m_title) + " is installed in " + folders.install +
                ".");
    if (!logPath.empty()) console.Say("To remove it, run the installer with --uninstall.");
  }
  return kExitDone;
}

}  // namespace kelo::setup_jobs
