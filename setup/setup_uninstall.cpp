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

namespace kelo::setup_jobs {

namespace {

// --- uninstalling

// The undo log to carry out: the one named, the one the registry file records
// for the script's application, or the one in the installation folder.
std::string FindLog(const TXInstall* script, const TXSetupOptions& options, const TXSetupFolders& folders) {
  if (!options.log.empty()) {
    std::error_code ec;
    if (std::filesystem::is_directory(options.log, ec)) return FolderPath(options.log) + kDefaultLogName;
    return options.log;
  }
  const TXUIAppItem* app = script && script->AppItems().Count() > 0 ? &script->AppItems().Item(0) : nullptr;
  std::string logName = app && !app->m_uiLog.empty() ? app->m_uiLog : std::string("<install>") + kDefaultLogName;
  TXSetupFolders f = folders;
  if (!options.target.empty()) {
    f.install = TypedFolderPath(options.target);
  } else {
    TXRegistryFile registry;
    std::vector<std::string> titles;
    if (app)
      titles.push_back(app->m_logTitle.empty() ? app->m_title : app->m_logTitle);
    else
      for (const std::string& k : registry.SubKeys(kUninstallKey))
        titles.push_back(k.substr(std::string(kUninstallKey).size()));
    // Without a script, a single recorded installation is the one meant.
    if (titles.size() == 1) {
      std::string recorded = registry.ReadString(kUninstallKey + titles[0], "UninstallLog");
      if (!recorded.empty()) return recorded;
    }
  }
  std::string path;
  return MapScriptPath(f, logName, path) ? path : std::string();
}

}  // namespace

int Uninstall(const TXInstall* script, const TXSetupOptions& options, TXSetupConsole& console) {
  TXSetupFolders folders = TXSetupFolders::ForThisUser();
  const std::string logPath = FindLog(script, options, folders);
  TXUndo log;
  if (logPath.empty() || !std::filesystem::exists(logPath)) {
    console.Warn("Error: no installation was found" + (logPath.empty() ? "" : " (there is no log " + logPath + ")") +
                 ". Name the installation's folder with --target DIR.");
    return kExitFailed;
  }
  if (!ReadUndoLog(logPath, log)) {
    console.Warn("Error: the installation's log " + logPath + " cannot be read: " + errors::LastText());
    return kExitFailed;
  }
  const TXUIAppItem* app = log.AppItems().Count() > 0 ? &log.AppItems().Item(0) : nullptr;
  folders.install = app && !app->m_folder.empty() ? FolderPath(app->m_folder) : ParentFolder(logPath);
  if (const TXUIInfoItem* group = app ? InfoItem(*app, kProgramGroup) : nullptr) folders.group = group->Text();
  const std::string title = app ? app->m_title : std::string("the installation");
  if (!options.silent && !console.Ask("Remove " + title + " from " + folders.install + "?", false)) {
    console.Warn("Nothing was removed.");
    return kExitFailed;
  }

  TXFolderLock lock;
  if (!BeginRun(folders.install, lock, console)) return kExitFailed;
  // The installation may have gone while this run waited.
  if (!std::filesystem::exists(logPath)) {
    console.Warn("Error: the installation's log " + logPath + " is gone; nothing was removed.");
    return kExitFailed;
  }
  TXLocalMachine machine(folders, console, options.silent);
  machine.SetJournaling(false);
  // Newest first. A counterpart that fails (a folder that still holds the log)
  // is tried once more after the log is gone.
  std::vector<TXUICustomItem*> failed;
  const TXUIObjectList& items = log.Items();
  for (int i = items.Count() - 1; i >= 0; --i) {
    TXUICustomItem* item = items.Item(i);
    std::unique_ptr<TXUICustomItem> unused;
    if (item && !item->Execute(machine, unused)) failed.push_back(item);
  }
  machine.DeleteFile(logPath);
  std::vector<std::string> kept;
  for (TXUICustomItem* item : failed) {
    std::unique_ptr<TXUICustomItem> unused;
    if (!item->Execute(machine, unused)) kept.push_back(errors::LastText());
  }
  machine.RemoveFolder(ParentFolder(logPath));
  // The application's clean folders lose what the installation put there (the
  // log has every file and folder it made, with or without an undo counterpart
  // of the script), never what the person or other programs keep in them.
  // The folders the installation made around its own ones, innermost first,
  // when nothing else has come to live in them.
  if (const TXUIInfoItem* outer = app ? InfoItem(*app, kCreatedFolders) : nullptr) {
    std::vector<std::string> created = SplitLines(outer->Text());
    std::sort(created.begin(), created.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : created) machine.RemoveFolder(folder);
  }
  for (const std::string& reason : kept) console.Warn("Kept: " + reason);
  if (!options.silent) console.Say(title + " has been removed.");
  return kExitDone;
}

}  // namespace kelo::setup_jobs
