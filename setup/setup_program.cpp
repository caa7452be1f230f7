#include "setup/setup_program.h"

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
#include "setup/rtf_text.h"

namespace kelo {

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

constexpr const char* kUninstallKey = "Software\\Norvane\\Uninstall\\";
constexpr const char* kDefaultLogName = "kelo.xui";
constexpr const char* kLicenseTextName = "license";
// The uninstall information of the log's application entry: where it was
// installed, its program group, and the folders it created outside the
// folders of the script's prefixes (one a line).
constexpr const char* kInstallLocation = "InstallLocation";
constexpr const char* kProgramGroup = "ProgramGroup";
constexpr const char* kCreatedFolders = "CreatedFolders";

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// --- the script as a list

std::string ConditionText(TXUIConditions condition) {
  std::string text;
  for (size_t i = 0; i < ConditionEnum().names.size(); ++i)
    if (condition & (1u << i)) text += (text.empty() ? "" : "+") + ConditionEnum().names[i];
  return text.empty() ? "never" : text;
}

std::string Details(const TXUICustomItem& item) {
  std::vector<std::string> parts{std::string(ErrorOptionsEnum().Name(item.m_errorOptions))};
  if (item.m_saveUndo) parts.push_back("undo");
  parts.push_back(ConditionText(item.m_condition));
  if (item.LgID() != 0) parts.push_back("language " + std::to_string(item.LgID()));
  if (auto* f = dynamic_cast<const TXUIFileItem*>(&item)) {
    parts.push_back(std::string(FileOptionsEnum().Name(f->m_options)));
    if (!f->Data().Version().empty()) parts.push_back("version " + f->Data().Version());
    parts.push_back(std::to_string(f->Data().DataStream().Size()) + " bytes");
  } else if (auto* t = dynamic_cast<const TXUITextFileItem*>(&item)) {
    parts.push_back(std::string(FileOptionsEnum().Name(t->m_options)));
    parts.push_back("text " + Quoted(t->m_textName));
  } else if (auto* v = dynamic_cast<const TXUIRegValItem*>(&item)) {
    parts.push_back(std::string(RegOptionsEnum().Name(v->m_options)));
    parts.push_back(std::string(RegValuesEnum().Name(v->m_valueType)) + " " + Quoted(v->m_value));
  } else if (auto* r = dynamic_cast<const TXUICustomRegItem*>(&item)) {
    parts.push_back(std::string(RegOptionsEnum().Name(r->m_options)));
  } else if (auto* i = dynamic_cast<const TXUIIconItem*>(&item)) {
    parts.push_back("folder " + std::to_string(i->m_folderID) + (i->m_isDesktop ? ", desktop" : ""));
    parts.push_back("runs " + Quoted(i->m_fileName));
  } else if (auto* g = dynamic_cast<const TXUICustomGroupItem*>(&item)) {
    parts.push_back("folder " + std::to_string(g->m_folderID));
  }
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : ", ") + p;
  return text;
}

void ListScript(const TXInstall& script, TXSetupConsole& console) {
  console.Say(script.m_title);
  for (int a = 0; a < script.AppItems().Count(); ++a) {
    const TXUIAppItem& app = script.AppItems().Item(a);
    console.Say("Application: " + app.m_title + " " + app.m_version + ", folder " + app.m_folder + ", log " +
                app.m_uiLog);
  }
  const TXUIObjectList& items = script.Items();
  console.Say(std::to_string(items.Count()) + " items:");
  for (int i = 0; i < items.Count(); ++i) {
    const TXUICustomItem* item = items.Item(i);
    char number[16];
    std::snprintf(number, sizeof number, "%3d  ", i + 1);
    if (!item) {
      console.Say(std::string(number) + items.TXObjectList::Item(i).ClassName() + " (not a script item)");
      continue;
    }
    std::string cls = item->ClassName();
    cls.resize(std::max<size_t>(cls.size(), 20), ' ');
    console.Say(std::string(number) + cls + "  " + item->DisplayText() + "  [" + Details(*item) + "]");
  }
}

// --- undo logs

// What an undo counterpart removes, so that two counterparts of the same thing
// (the script's and the machine's, or this run's and an earlier one's) count once.
std::string UndoKey(const TXUICustomItem& item, TXLocalMachine& machine) {
  std::string key = item.ClassName() + "|";
  std::string path;
  auto mapped = [&](const std::string& scriptPath, bool folder) {
    if (!machine.MapPath(scriptPath, path)) return scriptPath;
    return folder ? FolderPath(path) : path;  // "X" and "X/" are one folder
  };
  auto regKey = [](std::string k) {
    while (!k.empty() && k.back() == '\\') k.pop_back();
    return LowerCase(k);
  };
  if (auto* f = dynamic_cast<const TXUIFolderItem*>(&item)) return key + mapped(f->m_folderName, true);
  if (auto* f = dynamic_cast<const TXUICustomFileItem*>(&item)) return key + mapped(f->m_fileName, false);
  if (auto* g = dynamic_cast<const TXUIGroupItem*>(&item))
    return key + std::to_string(g->m_folderID) + "|" + LowerCase(machine.ExpandText(g->m_groupName));
  if (auto* d = dynamic_cast<const TXUIDelIconItem*>(&item))
    return key + std::to_string(d->m_folderID) + "|" + LowerCase(machine.ExpandText(d->m_linkName));
  if (auto* v = dynamic_cast<const TXUICustomRegValItem*>(&item))
    return key + std::to_string(v->m_rootID) + "|" + regKey(v->m_keyName) + "|" + LowerCase(v->m_valueName);
  if (auto* r = dynamic_cast<const TXUICustomRegItem*>(&item))
    return key + std::to_string(r->m_rootID) + "|" + regKey(r->m_keyName);
  return key + item.DisplayText();
}

const TXUIInfoItem* InfoItem(const TXUIAppItem& app, std::string_view name) {
  for (int i = 0; i < app.m_uiInfo->Count(); ++i)
    if (SameText(app.m_uiInfo->Item(i).Name(), name)) return &app.m_uiInfo->Item(i);
  return nullptr;
}

void SetInfo(TXUIAppItem& app, std::string_view name, const std::string& value) {
  for (int i = 0; i < app.m_uiInfo->Count(); ++i) {
    if (SameText(app.m_uiInfo->Item(i).Name(), name)) {
      app.m_uiInfo->Item(i).SetText(value);
      return;
    }
  }
  TXUIInfoItem* item = app.m_uiInfo->Add();
  item->SetName(name);
  item->SetText(value);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// --- one run per installation folder

// The lock of an installation folder, held while the object lives. The lock
// file and the folders made for it go again when the run ends, so nothing of
// the setup program stays in the home folder.
class TXFolderLock {
 public:
  TXFolderLock() = default;
  ~TXFolderLock() {
    if (m_fd < 0) return;
    // Removed while still held: a run waiting for this file notices that it
    // is gone once it gets it, and takes a new one.
    ::unlink(m_path.c_str());
    ::close(m_fd);
    for (auto it = m_createdFolders.rbegin(); it != m_createdFolders.rend(); ++it) ::rmdir(it->c_str());
  }
  TXFolderLock(const TXFolderLock&) = delete;
  TXFolderLock& operator=(const TXFolderLock&) = delete;

  // Waits up to kSetupLockWaitMs for the folder; false (with the reason told)
  // when another run keeps it.
  bool Acquire(const std::string& folder, TXSetupConsole& console) {
    m_path = SetupStateFile(folder, ".lock");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSetupLockWaitMs);
    bool told = false;
    for (;;) {
      MakeFolders();
      int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) {
        console.Warn("Error: cannot take the lock " + m_path + " of the folder " + folder + ": " + std::strerror(errno));
        return false;
      }
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(m_path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
          m_fd = fd;
          return true;
        }
        ::close(fd);  // its holder removed it when done: take the new one
        continue;
      }
      ::close(fd);
      if (std::chrono::steady_clock::now() >= deadline || SetupStopRequested()) {
        console.Warn("Error: another setup program is working on " + folder +
                     ". Run this one again when it has finished.");
        return false;
      }
      if (!told) console.Say("Another setup program is working on " + folder + "; waiting for it...");
      told = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

 private:
  void MakeFolders() {
    std::vector<std::string> missing;
    std::error_code ec;
    for (auto p = std::filesystem::path(m_path).parent_path(); !p.empty() && p != p.root_path() &&
                                                               !std::filesystem::exists(p, ec);
         p = p.parent_path())
      missing.push_back(p.string());
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
      if (::mkdir(it->c_str(), 0700) == 0) m_createdFolders.push_back(*it);
  }

  int m_fd = -1;
  std::string m_path;
  std::vector<std::string> m_createdFolders;  // outermost first
};

// Takes the folder's lock, then finishes an interrupted run on it.
bool BeginRun(const std::string& folder, TXFolderLock& lock, TXSetupConsole& console) {
  if (!lock.Acquire(folder, console)) return false;
  const std::string journal = SetupStateFile(folder, ".journal");
  if (TXLocalMachine::FinishInterruptedRun(journal, console)) return true;
  console.Warn("Error: nothing more is changed in " + folder + " until the changes listed in " + journal +
               " can be undone.");
  return false;
}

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
  action.resize(10, ' ');
  std::string text = item.DisplayText(), path;
  if (!text.empty() && text[0] == '<' && machine.MapPath(text, path)) return action + path;
  return action + machine.ExpandText(text);
}

// The undo log after this run: the earlier log's counterparts, then this run's,
// each thing once.
void ComposeLog(TXUndo& log, TXUndo* earlier, TXLocalMachine& machine) {
  std::set<std::string> seen;
  auto add = [&](std::unique_ptr<TXPersistent> item) {
    auto* undo = dynamic_cast<TXUICustomItem*>(item.get());
    if (undo && seen.insert(UndoKey(*undo, machine)).second) log.Items().Add(std::move(item));
  };
  if (earlier)
    while (earlier->Items().Count() > 0) add(earlier->Items().Extract(0));
  for (auto& item : machine.TakeRunUndo()) add(std::move(item));
}

// Writes the undo log of an installation and the registry entry that finds it
// again, both as changes of the run (so that a failure rolls them back too).
bool RecordInstallation(const TXUIAppItem& app, const std::string& logPath, TXUndo* earlier, TXLocalMachine& machine) {
  const TXSetupFolders& folders = machine.Folders();
  const std::string key = kUninstallKey + (app.m_logTitle.empty() ? app.m_title : app.m_logTitle);
  const TXUIInfoItem* publisher = InfoItem(app, "Publisher");
  auto entry = [&](const char* name, const std::string& value) {
    return machine.RegWriteValue(kHKeyCurrentUser, key, name, TXRegValue::String(value));
  };
  if (!entry("DisplayName", app.m_title) || !entry("DisplayVersion", app.m_version) ||
      !entry("Publisher", publisher ? publisher->Text() : "") || !entry(kInstallLocation, folders.install) ||
      !entry("UninstallLog", logPath))
    return false;

  TXUndo log;
  log.SetName(app.m_logTitle);
  TXUIAppItem& logApp = log.AppItems().Add();
  logApp.Assign(app);
  logApp.m_folder = folders.install;
  SetInfo(logApp, kInstallLocation, folders.install);
  SetInfo(logApp, kProgramGroup, folders.group);
  std::vector<std::string> outer;
  if (const TXUIInfoItem* before =
          earlier && earlier->AppItems().Count() > 0 ? InfoItem(earlier->AppItems().Item(0), kCreatedFolders) : nullptr)
    outer = SplitLines(before->Text());
  for (std::string& folder : machine.CreatedOuterFolders()) outer.push_back(std::move(folder));
  if (!outer.empty()) SetInfo(logApp, kCreatedFolders, JoinLines(outer));
  ComposeLog(log, earlier, machine);
  std::vector<uint8_t> bytes;
  return WriteUndoLog(log, bytes) && machine.WriteFile(logPath, bytes, {});
}

int Install(const TXInstall& script, const TXSetupOptions& options, TXSetupConsole& console) {
  const TXUIAppItem* app = script.AppItems().Count() > 0 ? &script.AppItems().Item(0) : nullptr;
  TXInstallChoices choices{TXSetupFolders::ForThisUser()};
  TXSetupFolders& folders = choices.folders;
  if (!script.m_defaultGroupName.empty()) folders.group = ExpandScriptText(folders, script.m_defaultGroupName);
  std::string proposed;
  if (!script.m_defaultFolderName.empty() && MapScriptPath(folders, script.m_defaultFolderName + "\\", proposed))
    folders.install = proposed;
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
  if (app && app->m_optSaveLog && !app->m_uiLog.empty() && machine.MapPath(app->m_uiLog, logPath) &&
      machine.FileInfo(logPath)) {
    earlier = std::make_unique<TXUndo>();
    if (!ReadUndoLog(logPath, *earlier)) {
      console.Warn("The log of the earlier installation, " + logPath + ", cannot be read: " + errors::LastText() +
                   ". It will be replaced.");
      earlier.reset();
    }
    machine.SetModes(static_cast<TXUIConditions>((machine.Modes() | CondBit(cdReinstall)) & ~CondBit(cdNotReinstall)));
  }

  const TXUIObjectList& items = script.Items();
  for (int i = 0; i < items.Count(); ++i) {
    TXUICustomItem* item = items.Item(i);
    if (!item) continue;
    auto* icon = dynamic_cast<TXUIIconItem*>(item);
    if (icon && icon->m_isDesktop && !choices.desktopShortcut) continue;
    if (!options.silent && item->Applies(machine.Modes()) && item->m_section != isText) {
      char step[24];
      std::snprintf(step, sizeof step, "[%2d/%d] ", i + 1, items.Count());
      console.Say(step + ShownText(*item, machine));
    }
    if (SetupStopRequested() || RunScriptItem(*item, machine) == TXUIItemOutcome::ioAborted) {
      machine.Rollback();
      console.Warn(
          std::string(SetupStopRequested() ? "The installation was interrupted" : "The installation was stopped") +
          " and everything it changed has been undone.");
      return kExitFailed;
    }
  }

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

}  // namespace

std::string SetupStateFile(const std::string& installFolder, const std::string& extension) {
  std::error_code ec;
  std::string real = std::filesystem::weakly_canonical(std::filesystem::path(installFolder), ec).string();
  if (ec || real.empty()) real = installFolder;
  real = FolderPath(real);
  // FNV-1a of the real path: a short name that only this folder gets.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : real) hash = (hash ^ c) * 0x100000001b3ull;
  char name[24];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  // Beside the registry file: the machine's own state, which an installation
  // neither creates nor removes.
  return FolderPath(std::filesystem::path(TXRegistryFile::DefaultPath()).parent_path().string()) + "setup/" + name +
         extension;
}

void RequestSetupStop() { g_stopRequested = 1; }

bool SetupStopRequested() { return g_stopRequested != 0; }

bool TXTerminalConsole::Ask(const std::string& question, bool defaultAnswer) {
  for (;;) {
    m_out << question << (defaultAnswer ? " [Y/n] " : " [y/N] ") << std::flush;
    std::string line;
    if (!std::getline(m_in, line)) {
      m_out << "\n";
      return defaultAnswer;
    }
    std::string answer = LowerCase(Trim(line));
    if (answer.empty()) return defaultAnswer;
    if (answer == "y" || answer == "yes") return true;
    if (answer == "n" || answer == "no") return false;
  }
}

std::string TXTerminalConsole::AskText(const std::string& question, const std::string& defaultAnswer) {
  m_out << question << " [" << defaultAnswer << "]: " << std::flush;
  std::string line;
  if (!std::getline(m_in, line)) {
    m_out << "\n";
    return defaultAnswer;
  }
  line = Trim(line);
  return line.empty() ? defaultAnswer : line;
}

void TXTerminalConsole::Say(const std::string& text) {
  m_out << text << (text.ends_with('\n') ? "" : "\n") << std::flush;
}

void TXTerminalConsole::Warn(const std::string& text) { m_err << text << "\n" << std::flush; }

bool ParseSetupOptions(const std::vector<std::string>& args, TXSetupOptions& options, std::string& error) {
  options = {};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      options.help = true;
    } else if (a == "--silent") {
      options.silent = true;
    } else if (a == "--list") {
      options.list = true;
    } else if (a == "--uninstall") {
      options.uninstall = true;
      if (i + 1 < args.size() && !args[i + 1].starts_with("-")) options.log = args[++i];
    } else if (a == "--target" || a.starts_with("--target=")) {
      if (a == "--target") {
        if (i + 1 >= args.size()) {
          error = "--target needs a folder";
          return false;
        }
        options.target = args[++i];
      } else {
        options.target = a.substr(std::string("--target=").size());
      }
      if (options.target.empty()) {
        error = "--target needs a folder";
        return false;
      }
    } else {
      error = "unknown option \"" + a + "\"";
      return false;
    }
  }
  if (options.list && options.uninstall) {
    error = "--list and --uninstall exclude each other";
    return false;
  }
  return true;
}

std::string SetupUsage() {
  return "Usage: setup [--target DIR] [--silent]   install the calendar\n"
         "       setup --list                      print what the installer does, item by item\n"
         "       setup --uninstall [LOG]           remove an installed calendar\n"
         "       setup --help\n"
         "\n"
         "  --target DIR  install into DIR (default: ~/.local/share/Norvane/Kelo/)\n"
         "  --silent      ask nothing and show only problems\n"
         "  LOG           the installation's log or its folder; without it the installation\n"
         "                is found in the registry file, or in DIR given with --target\n"
         "\n"
         "Exit codes: 0 done, 1 failed or cancelled (nothing is left half-installed), 2 usage.\n";
}

int RunSetup(const TXSetupOptions& options, const std::string& installer, TXSetupConsole& console) {
  if (options.help) {
    console.Say(SetupUsage());
    return kExitDone;
  }
  RegisterPackageClasses(ClassRegistry());

  TXFileStream file;
  int64_t base = -1;
  if (file.Open(installer, FileMode::Read)) base = FindInstallContainer(file);
  std::unique_ptr<TXInstallData> data;
  if (base >= 0) {
    data = std::make_unique<TXInstallData>();
    if (!ReadInstallData(file, base, *data)) {
      console.Warn("Error: the installer " + installer + " is damaged: " + errors::LastText());
      return kExitFailed;
    }
  }
  file.Close();

  if (options.uninstall) return Uninstall(data ? &data->Install() : nullptr, options, console);
  if (!data) {
    console.Warn("Error: " + installer +
                 " carries no installation. Run a calendar installer made with Kelo Calendar Publisher, or use "
                 "--uninstall to remove an installed calendar.");
    return kExitFailed;
  }
  if (options.list) {
    ListScript(data->Install(), console);
    return kExitDone;
  }
  return Install(data->Install(), options, console);
}

}  // namespace kelo
