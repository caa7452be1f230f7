/*
 * Builds the undo log an installation leaves behind and the registry entry that finds it.
 * RecordInstallation first writes the uninstall registry values. It then copies the application
 * item into a fresh log, with the install folder, the program group and the list of outer folders
 * created so far. ComposeLog fills the log from the earlier log's counterparts and then this
 * run's, dropping any whose UndoKey is already taken. UndoKey reduces a counterpart to its class
 * name plus a mapped path, a registry key or a folder and name, so that copies of one thing
 * compare equal. The small helpers look up or set named info entries and split or join CRLF line
 * lists.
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

namespace kelo::setup_jobs {

// --- undo logs

// What an undo counterpart removes, so that two counterparts of the same thing
// (the script's and the machine's, or this run's and an earlier one's) count once.
std::string UndoKey(const TXUICustomItem& item, TXLocalMachine& machine) {
  // The class name leads the key, so a folder and a file at the same path stay distinct.
  std::string key = item.ClassName() + "|";
  std::string path;
  auto mapped = [&](const std::string& scriptPath, bool folder) {
    // A script path the machine cannot map is kept as written, so it still matches another
    // unmapped copy of the same text.
    if (!machine.MapPath(scriptPath, path)) return scriptPath;
    return folder ? FolderPath(path) : path;  // "X" and "X/" are one folder
  };
  // Registry keys compare without trailing backslashes and without case, so "Software\A\" and
  // "software\a" give one key.
  auto regKey = [](std::string k) {
    while (!k.empty() && k.back() == '\\') k.pop_back();
    return LowerCase(k);
  };
  if (auto* f = dynamic_cast<const TXUIFolderItem*>(&item)) return key + mapped(f->m_folderName, true);
  if (auto* f = dynamic_cast<const TXUICustomFileItem*>(&item)) return key + mapped(f->m_fileName, false);
  // Group and icon counterparts are keyed by folder ID and their expanded, lowercased name.
  if (auto* g = dynamic_cast<const TXUIGroupItem*>(&item))
    return key + std::to_string(g->m_folderID) + "|" + LowerCase(machine.ExpandText(g->m_groupName));
  if (auto* d = dynamic_cast<const TXUIDelIconItem*>(&item))
    return key + std::to_string(d->m_folderID) + "|" + LowerCase(machine.ExpandText(d->m_linkName));
  if (auto* v = dynamic_cast<const TXUICustomRegValItem*>(&item))
    return key + std::to_string(v->m_rootID) + "|" + regKey(v->m_keyName) + "|" + LowerCase(v->m_valueName);
  if (auto* r = dynamic_cast<const TXUICustomRegItem*>(&item))
    return key + std::to_string(r->m_rootID) + "|" + regKey(r->m_keyName);
  // Any other class falls back to its display text.
  return key + item.DisplayText();
}

// Linear, case-insensitive search by name; the first match wins and nullptr means no such entry.
const TXUIInfoItem* InfoItem(const TXUIAppItem& app, std::string_view name) {
  for (int i = 0; i < app.m_uiInfo->Count(); ++i)
    if (SameText(app.m_uiInfo->Item(i).Name(), name)) return &app.m_uiInfo->Item(i);
  return nullptr;
}

// Overwrites the first entry whose name matches, or appends one when none does.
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

// Splits on LF, strips one trailing CR and skips empty lines: "a\r\n\r\nb" gives {"a", "b"}.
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

// Every line, the last included, ends with CRLF; SplitLines of the result gives the vector back
// when no element is empty or holds a newline.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The undo log after this run: the earlier log's counterparts, then this run's,
// each thing once.
void ComposeLog(TXUndo& log, TXUndo* earlier, TXLocalMachine& machine) {
  // Keys of the counterparts already added; the first item with a key wins, so an earlier log's
  // entry is kept over this run's.
  std::set<std::string> seen;
  auto add = [&](std::unique_ptr<TXPersistent> item) {
    // An item that is not a TXUICustomItem is dropped, like a duplicate, and destroyed with its
    // unique_ptr.
    auto* undo = dynamic_cast<TXUICustomItem*>(item.get());
    if (undo && seen.insert(UndoKey(*undo, machine)).second) log.Items().Add(std::move(item));
  };
  // Extract(0) empties the earlier log as it goes, moving each item's ownership into the new log.
  if (earlier)
    while (earlier->Items().Count() > 0) add(earlier->Items().Extract(0));
  for (auto& item : machine.TakeRunUndo()) add(std::move(item));
}

// Writes the undo log of an installation and the registry entry that finds it
// again, both as changes of the run (so that a failure rolls them back too).
bool RecordInstallation(const TXUIAppItem& app, const std::string& logPath, TXUndo* earlier, TXLocalMachine& machine) {
  const TXSetupFolders& folders = machine.Folders();
  // The registry key uses the log title when one is set, otherwise the application title.
  const std::string key = kUninstallKey + (app.m_logTitle.empty() ? app.m_title : app.m_logTitle);
  const TXUIInfoItem* publisher = InfoItem(app, "Publisher");
  auto entry = [&](const char* name, const std::string& value) {
    return machine.RegWriteValue(kHKeyCurrentUser, key, name, TXRegValue::String(value));
  };
  // The registry values are written before the log; the first failing write ends with false.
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
  // Outer folders accumulate across runs: the earlier log's list first, then the ones this run
  // created.
  std::vector<std::string> outer;
  if (const TXUIInfoItem* before =
          earlier && earlier->AppItems().Count() > 0 ? InfoItem(earlier->AppItems().Item(0), kCreatedFolders) : nullptr)
    outer = SplitLines(before->Text());
  for (std::string& folder : machine.CreatedOuterFolders()) outer.push_back(std::move(folder));
  if (!outer.empty()) SetInfo(logApp, kCreatedFolders, JoinLines(outer));
  ComposeLog(log, earlier, machine);
  // The serialized log reaches disk through the machine's WriteFile, not by a direct file write.
  std::vector<uint8_t> bytes;
  return WriteUndoLog(log, bytes) && machine.WriteFile(logPath, bytes, {});
}

}  // namespace kelo::setup_jobs
