// What the script items do: each Execute turns the item's fields into calls on
// the install machine (install_machine.h) and makes its undo counterpart.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/clock.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/text.h"
#include "core/version_compare.h"
#include "package/install_items.h"
#include "package/install_machine.h"
#include "package/install_script.h"
#include "streams/stream_object.h"

namespace kelo {

namespace {

using TXUndoPtr = std::unique_ptr<TXUICustomItem>;

// Records a failure without the raise policy: Execute never throws.
bool Failed(int32_t code, const std::string& text) {
  // Returns false so that callers can write return Failed(...) in one step.
  errors::SetError(code, 0, text);
  return false;
}

// Two time stamps closer than this (two seconds, the coarsest file-system
// clock) count as the same.
constexpr double kStampTolerance = 2.0 / 86400.0;

// Whether the file to be installed is newer than the existing one: by version
// when both have one, else by time stamp when both have one; when nothing can
// be compared it counts as newer, so that the file is installed.
bool IsNewer(const TXFileStamp& ours, const TXInstalledFile& existing) {
  // Versions win over time stamps. With only stamps, ours must exceed the existing one by more
  // than the tolerance: a difference of one second, about 0.0000116 days, is below 2/86400 and so
  // counts as not newer.
  if (!ours.version.empty() && !existing.version.empty()) return CompareVersionsUpToSuffix(ours.version, existing.version) > 0;
  if (ours.timeStamp != 0 && existing.timeStamp != 0) return ours.timeStamp > existing.timeStamp + kStampTolerance;
  return true;
}

// The mirror of IsNewer, except that when nothing can be compared it answers false, so
// optfConfirmIfOlder then writes without asking.
bool IsOlder(const TXFileStamp& ours, const TXInstalledFile& existing) {
  if (!ours.version.empty() && !existing.version.empty()) return CompareVersionsUpToSuffix(ours.version, existing.version) < 0;
  if (ours.timeStamp != 0 && existing.timeStamp != 0) return ours.timeStamp + kStampTolerance < existing.timeStamp;
  return false;
}

enum class TXWrite { Write, Keep, Fail };

// Moves an existing file aside to the first free name "<path>.old", "<path>.old1", ...
bool MoveAside(TXInstallMachine& machine, const std::string& path) {
  // Tries at most 1000 names: n=0 gives "a.txt.old", n=1 gives "a.txt.old1", and so on, and the
  // file is renamed to the first one FileInfo does not find.
  for (int n = 0; n < 1000; ++n) {
    std::string backup = path + ".old" + (n ? std::to_string(n) : std::string());
    if (!machine.FileInfo(backup)) return machine.RenameFile(path, backup);
  }
  // All 1000 backup names are taken.
  return Failed(ecGeneral, "no free backup name for " + path);
}

// What to do about the target of a file item, by its options.
TXWrite DecideWrite(TXInstallMachine& machine, const std::string& path, TXUIFileOptions options,
                    const TXFileStamp& ours) {
  // With no existing target the file is written whatever the options are, so optfRename makes no
  // backup then.
  std::optional<TXInstalledFile> existing = machine.FileInfo(path);
  if (!existing) return TXWrite::Write;
  switch (options) {
    case optfNone:
      return TXWrite::Write;
    // Keep is not a failure: callers go on as if the item succeeded and still record their undo.
    case optfFailIfExists:
      return TXWrite::Keep;
    case optfConfirmOverwrite:
      return machine.Confirm("The file \"" + path + "\" already exists. Replace it?") ? TXWrite::Write
                                                                                       : TXWrite::Keep;
    case optfIfNewer:
      // Without a comparable version or stamp IsNewer answers true, so the file is written.
      return IsNewer(ours, *existing) ? TXWrite::Write : TXWrite::Keep;
    case optfConfirmIfOlder:
      if (!IsOlder(ours, *existing)) return TXWrite::Write;
      return machine.Confirm("The file \"" + path + "\" is newer than the one being installed. Replace it?")
                 ? TXWrite::Write
                 : TXWrite::Keep;
    case optfRename:
      // The existing file is moved aside first; only a failed move makes the item fail.
      return MoveAside(machine, path) ? TXWrite::Write : TXWrite::Fail;
  }
  // An option value outside the listed cases writes.
  return TXWrite::Write;
}

// A mapped folder and a relative name joined with "/".
std::string JoinPath(const std::string& folder, const std::string& name) {
  // "C:/App" and "x.txt" give "C:/App/x.txt"; a folder that already ends in "/" gets no second
  // slash; an empty folder gives the name alone.
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Keeps the trailing slash so a name can be appended directly: "a/b/c.txt" gives "a/b/"; a path
// without "/" gives "".
std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A registry key of the script ("Software\Norvane\Kelo\") as the machine takes it.
std::string RegKey(TXInstallMachine& machine, const std::string& keyName) {
  // Trailing backslashes are dropped after expansion, so "Software\A\B\" becomes "Software\A\B".
  std::string key = machine.ExpandText(keyName);
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return key;
}

// Maps an optional path: empty stays empty.
bool MapOptional(TXInstallMachine& machine, const std::string& scriptPath, std::string& path) {
  // The output is cleared first, so an empty script path yields an empty path and true without
  // calling MapPath.
  path.clear();
  return scriptPath.empty() || machine.MapPath(scriptPath, path);
}

bool WholeNumber(std::string_view text, int64_t& value) {
  // A leading "+" is removed because from_chars does not take it; the whole trimmed text must be
  // consumed, so "+12" gives 12 while "12x", "" and a lone "+" fail.
  text = TrimView(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool RealNumber(std::string_view text, double& value) {
  text = TrimView(text);
  // A partial parse, an out-of-range value or a non-finite result such as "inf" is rejected; no
  // leading "+" is accepted here.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty() && std::isfinite(value);
}

// "YYYY-MM-DD", "HH:MM[:SS]" or both, separated by a blank or "T"; false for
// anything else or a field out of range.
bool ParseDateTime(const std::string& text, bool wantDate, bool wantTime, double& value) {
  // All fields start at zero, so a text holding only a time leaves y at 0, and that zero selects
  // the fraction-of-a-day result below.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  std::string t = Trim(text);
  const char* p = t.c_str();
  if (wantDate) {
    // %n stores how many characters the date took, so parsing goes on right after it; the year
    // must be at least 1, which keeps y non-zero for every parsed date.
    if (std::sscanf(p, "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3) return false;
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31) return false;
    p += used;
    // After the date a "T" or a blank leads to the time part, and the end of the text ends
    // parsing; any other character rejects the text.
    if (*p == 'T' || *p == ' ') ++p;
    else if (*p == '\0') wantTime = false;  // a date alone is midnight
    else return false;
  }
  if (wantTime) {
    used = 0;
    // %n stores the position after the minutes and again after the seconds when they are present:
    // "08:30" gives n=2 and used=5, "08:30:15" gives n=3 and used=8, with s left at 0 in the first
    // case.
    int n = std::sscanf(p, "%2d:%2d%n:%2d%n", &h, &mi, &used, &s, &used);
    if (n < 2 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
    p += used;
  }
  // Anything left after the fields rejects the text.
  if (*p != '\0') return false;
  // For example 06:00:00 gives 21600/86400 = 0.25.
  double time = (h * 3600.0 + mi * 60.0 + s) / 86400.0;
  // A parsed date gives a full date-time value; a time alone gives only the day fraction.
  value = y ? EncodeDateTime(y, mo, d, h, mi, s) : time;
  return true;
}

}  // namespace

// --- shared helpers

namespace {

// '?' matches any one character and '*' any run. On a mismatch after a star, the star takes one
// more character and matching resumes after it; "photo.txt" against "*.txt" succeeds this way. The
// comparison is case-sensitive, so callers lower both sides.
bool WildcardMatch(std::string_view name, std::string_view pattern) {
  size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// One part (name or extension) of a rename pattern applied to the old part.
std::string RenamePart(const std::string& old, const std::string& pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '*') {
      if (i < old.size()) out += old.substr(i);
      for (char rest : pattern.substr(i + 1))
        if (rest != '*' && rest != '?') out += rest;
      break;
    }
    if (c == '?') {
      if (i < old.size()) out += old[i];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// Patterns are split at ';', trimmed and lowered, so "*.jpg; *.PNG" matches "A.png". Blank
// segments are skipped, and the loop condition also visits the segment after a trailing ';'.
bool MatchesFileFilter(const std::string& name, const std::string& filter) {
  std::string lowerName = LowerCase(name);
  bool any = false;
  size_t start = 0;
  while (start <= filter.size()) {
    size_t end = filter.find(';', start);
    if (end == std::string::npos) end = filter.size();
    std::string pattern = LowerCase(Trim(std::string_view(filter).substr(start, end - start)));
    if (!pattern.empty()) {
      any = true;
      // "*.*" means every file, also one without an extension.
      if (pattern == "*.*" || WildcardMatch(lowerName, pattern)) return true;
    }
    start = end + 1;
  }
  // True when the filter held no pattern at all, so an empty filter selects every file.
  return !any;
}

// Name and pattern split at their last dot. The extension is built only when the pattern has a
// dot: "img01.jpeg" with "*.jpg" gives "img01.jpg", while "new_*" gives "new_1" with no extension.
std::string RenameByPattern(const std::string& name, const std::string& pattern) {
  auto split = [](const std::string& s) {
    size_t dot = s.find_last_of('.');
    return dot == std::string::npos ? std::pair{s, std::string()} : std::pair{s.substr(0, dot), s.substr(dot + 1)};
  };
  auto [oldBase, oldExt] = split(name);
  auto [patBase, patExt] = split(pattern);
  std::string result = RenamePart(oldBase, patBase);
  if (pattern.find('.') != std::string::npos) {
    std::string ext = RenamePart(oldExt, patExt);
    if (!ext.empty()) result += "." + ext;
  }
  return result;
}

// Booleans accept True or False in any case, or any whole number (non-zero becomes 1). Integers
// from the int32 minimum to the uint32 maximum become a DWord, so -1 is stored as 4294967295;
// larger ones such as 5000000000 become a QWord. Date and time types accept a plain number as it
// is before trying the text formats.
std::optional<TXRegValue> RegValueFromText(TXUIRegValues type, const std::string& text) {
  int64_t whole = 0;
  double real = 0;
  switch (type) {
    case optrBoolean:
      if (SameText(Trim(text), "True")) return TXRegValue::DWord(1);
      if (SameText(Trim(text), "False")) return TXRegValue::DWord(0);
      if (WholeNumber(text, whole)) return TXRegValue::DWord(whole != 0 ? 1 : 0);
      return std::nullopt;
    case optrString:
      return TXRegValue::String(text);
    case optrFloat:
      if (RealNumber(text, real)) return TXRegValue::Double(real);
      return std::nullopt;
    case optrInteger:
      if (!WholeNumber(text, whole)) return std::nullopt;
      if (whole >= std::numeric_limits<int32_t>::min() && whole <= std::numeric_limits<uint32_t>::max())
        return TXRegValue::DWord(static_cast<uint32_t>(whole));
      return TXRegValue::QWord(whole);
    case optrDate:
    case optrTime:
    case optrDateTime:
      if (RealNumber(text, real) ||
          ParseDateTime(text, type != optrTime, type != optrDate, real))
        return TXRegValue::Double(real);
      return std::nullopt;
  }
  return std::nullopt;
}

// --- folders

bool TXUIFolderItem::Execute(TXInstallMachine& machine, TXUndoPtr& undo) {
  // A mapping failure and a creation failure are both reported as ecInstallFolder with the
  // script's folder name.
  std::string path;
  if (!machine.MapPath(m_folderName, path) || !machine.CreateFolder(path))
    return Failed(ecInstallFolder, m_folderName);
  // The undo keeps the unmapped script name and maps it again when it runs.
  if (m_saveUndo) undo = TXInstall::NewDelFolderItem(eoIgnore, TXUIUndoOrigin::Of(*this), m_folderName);
  return true;
}

// Delete items create no undo and leave the undo pointer untouched.
bool TXUIDelFolderItem::Execute(TXInstallMachine& machine, TXUndoPtr&) {
  std::string path;
  return machine.MapPath(m_folderName, path) && machine.RemoveFolder(path);
}

// --- files

bool TXUIFileItem::Execute(TXInstallMachine& machine, TXUndoPtr& undo) {
  std::string path;
  if (!machine.MapPath(m_fileName, path)) return false;
  // The data's version and time stamp are used both to decide and as the stamp of the written
  // file.
  TXFileStamp stamp{m_data->Version(), m_data->TimeStamp()};
  switch (DecideWrite(machine, path, m_options, stamp)) {
    case TXWrite::Fail:
      return false;
    case TXWrite::Keep:
      break;
    case TXWrite::Write:
      if (!machine.WriteFile(path, m_data->DataStream().Bytes(), stamp)) return false;
      break;
  }
  // Recorded also when an existing file was kept.
  if (m_saveUndo) undo = TXInstall::NewDelFileItem(eoIgnore, TXUIUndoOrigin::Of(*this), m_fileName);
  return true;
}

bool TXUITextFileItem::Execute(TXInstallMachine& machine, TXUndoPtr& undo) {
  std::string path;
  if (!machine.MapPath(m_fileName, path)) return false;
  // An empty stamp gives nothing to compare, so optfIfNewer always writes and optfConfirmIfOlder
  // never asks.
  switch (DecideWrite(machine, path, m_options, {})) {
    case TXWrite::Fail:
      return false;
    case TXWrite::Keep:
      break;
    case TXWrite::Write: {
      // The text is converted from UTF-8 to ANSI; the span views this local string, so the write
      // must happen inside this block.
      std::string ansi = Utf8ToAnsi(m_text);
      std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(ansi.data()), ansi.size());
      if (!machine.WriteFile(path, bytes, {})) return false;
      break;
    }
  }
  if (m_saveUndo) undo = TXInstall::NewDelFileItem(eoIgnore, TXUIUndoOrigin::Of(*this), m_fileName);
  return true;
}

namespace {

// Copies or renames one file onto a target, deciding by the options.
bool Transfer(TXInstallMachine& machine, const std::string& source, const std::string& target,
              TXUIFileOptions options, bool rename) {
  // The source's own version and stamp are compared with the target's; a missing source fails with
  // ecFileNotFound.
  std::optional<TXInstalledFile> info = machine.FileInfo(source);
  if (!info) return Failed(ecFileNotFound, source);
  switch (DecideWrite(machine, target, options, TXFileStamp{info->version, info->timeStamp})) {
    case TXWrite::Fail:
      return false;
    case TXWrite::Keep:
      // Keep returns success without touching the source, so a rename that keeps the target leaves
      // the source in place.
      return true;
    case TXWrite::Write:
      break;
  }
  return rename ? machine.RenameFile(source, target) : machine.CopyFile(source, target);
}

}  // namespace

bool TXUICopyFileItem::Execute(TXInstallMachine& machine, TXUndoPtr& undo) {
  std::string source, target;
  // Both names are mapped before anything is moved.
  if (!machine.MapPath(m_sourceName, source) || !machine.MapPath(m_fileName, target)) return false;
  if (!Transfer(machine, source, target, m_options, false)) return false;
  if (m_saveUndo) undo = TXInstall::NewDelFileItem(eoIgnore, TXUIUndoOrigin::Of(*this), m_fileName);
  return true;
}

bool TXUIDelFileItem::Execute(TXInstallMachine& machine, TXUndoPtr&) {
  std::string path;
  return machine.MapPath(m_fileName, path) && machine.DeleteFile(path);
}

bool TXUIRenameFileItem::Execute(TXInstallMachine& machine, TXUndoPtr&) {
  std::string source, target;
  if (!machine.MapPath(m_sourceName, source) || !machine.MapPath(m_fileName, target)) return false;
  return Transfer(machine, source, target, m_options, true);
}

// --- files of a folder

bool TXUICopyFilesItem::Execute(TXInstallMachine& machine, TXUndoPtr& undo) {
  std::string sourceFolder, targetFolder;
  if (!machine.MapPath(m_sourceFolder, sourceFolder) || !machine.MapPath(m_folderName, targetFolder)) return false;
  // ListFiles gives names relative to the folder; the filter is tested against the base name only.
  auto files = machine.ListFiles(sourceFolder, m_includeSubFolders);
  if (!files) return false;
  bool ok = true;
  for (const std::string& rel : *files) {
    if (!MatchesFileFilter(BaseName(rel), m_filter)) continue;
    std::string target = JoinPath(targetFolder, rel);
    // Files of sub-folders need their folder first; a failed file does not stop the others.
    bool done = machine.CreateFolder(ParentOf(target)) &&
                Transfer(machine, JoinPath(sourceFolder, rel), target, m_options, false);
    // done is computed before the &&, so every file is still tried after a failure.
    ok = ok && done;
  }
  // One failed file fails the whole item and records no undo, although the other files were
  // copied; the undo otherwise deletes with the same filter and sub-folder flag.
  if (!ok) return false;
  if (m_saveUndo)
    undo = TXInstall::NewDelFilesItem(eoIgnore, TXUIUndoOrigin::Of(*this), m_includeSubFolders, m_folderName,
                                      m_filter);
  return true;
}

bool TXUIDelFilesItem::Execute(TXInstallMachine& machine, TXUndoPtr&) {
  std::string folder;
  if (!machine.MapPath(m_folderName, folder)) return false;
  auto files = machine.ListFiles(folder, m_includeSubFolders);
  if (!files) return false;
  bool ok = true;
  for (const std::string& rel : *files)
    if (MatchesFileFilter(BaseName(rel), m_filter)) ok = machine.DeleteFile(JoinPath(folder, rel)) && ok;
  return ok;
}

bool TXUIRenameFilesItem::Execute(TXInstallMachine& machine, TXUndoPtr&) {
  std::string folder;
  if (!machine.MapPath(m_folderName, folder)) return false;
  auto files = machine.ListFiles(folder, m_includeSubFolders);
  if (!files) return false;
  bool ok = true;
  for (const std::string& rel : *files) {
    std::string base = BaseName(rel);
    if (!MatchesFileFilter(base, m_sourceFilter)) continue;
    std::string renamed = RenameByPattern(base, m_filter);
    // Names the pattern empties or leaves unchanged are skipped, which also avoids renaming a file
    // onto itself.
    if (renamed.empty() || renamed == base) continue;
    std::string source = JoinPath(folder, rel);
    // The new name stays in the source's own folder; the call comes before && ok for the same
    // reason as in the delete loop.
    ok = Transfer(machine, source, ParentOf(source) + renamed, m_options, true) && ok;
  }
  return ok;
}

// --- program groups and shortcuts

bool TXUIGroupItem::Execute(TXInstallMachine& machine, TXUndoPtr& undo) {
  // The name is expanded now; the undo keeps the unexpanded name and expands it when it runs.
  if (!machine.CreateGroup(m_folderID, machine.ExpandText(m_groupName))) return false;
  if (m_saveUndo) undo = TXInstall::NewDelGroupItem(eoIgnore, TXUIUndoOrigin::Of(*this), m_groupName, m_folderID);
  return true;
}

bool TXUIDelGroupItem::Execute(TXInstallMachine& machine, TXUndoPtr&) {
  return machine.RemoveGroup(m_folderID, machine.ExpandText(m_groupName));
}

bool TXUIIconItem::Execute(TXInstallMachine& machine, TXUndoPtr& undo) {
  TXShortcut link;
  // The target must map; an empty working folder is allowed and stays empty.
  if (!machine.MapPath(m_fileName, link.target) || !MapOptional(machine, m_workingFolder, link.workingFolder))
    return false;
  link.folderID = m_folderID;
  link.linkName = machine.ExpandText(m_linkName);
  link.parameters = machine.ExpandText(m_parameters);
  link.description = machine.ExpandText(m_description);
  link.iconIndex = m_iconIndex;
  link.isDesktop = m_isDesktop;
  if (!machine.CreateShortcut(link)) return false;
  if (m_saveUndo) undo = TXInstall::NewDelIconItem(eoIgnore, TXUIUndoOrigin::Of(*this), m_folderID, m_linkName);
  return true;
}

bool TXUIDelIconItem::Execute(TXInstallMachine& machine, TXUndoPtr&) {
  return machine.DeleteShortcut(m_folderID, machine.ExpandText(m_linkName));
}

// --- settings files

bool TXUIXIniItem::Execute(TXInstallMachine& machine, TXUndoPtr& undo) {
  std::string file;
  if (!machine.MapPath(m_fileName, file)) return false;
  // With optxFailIfExists a value that is already present is kept and counts as success; otherwise
  // the expanded value is written.
  bool keep = m_options == optxFailIfExists &&
              machine.ReadSettingsValue(file, m_objectName, m_objectClass, m_valueName).has_value();
  if (!keep &&
      !machine.WriteSettingsValue(file, m_objectName, m_objectClass, m_valueName, machine.ExpandText(m_value)))
    return false;
  if (m_saveUndo)
    undo = TXInstall::NewDelXIniItem(eoIgnore, TXUIUndoOrigin::Of(*this), m_fileName, m_objectName, m_objectClass,
                                     m_valueName);
  return true;
}

bool TXUIDelXIniItem::Execute(TXInstallMachine& machine, TXUndoPtr&) {
  std::string file;
  return machine.MapPath(m_fileName, file) &&
         machine.DeleteSettingsValue(file, m_objectName, m_objectClass, m_valueName);
}

// --- registry

bool TXUIRegKeyItem::Execute(TXInstallMachine& machine, TXUndoPtr& undo) {
  std::string key = RegKey(machine, m_keyName);
  // Same rule for keys: an existing key is kept under optrFailIfExists, and the undo is recorded
  // in both cases.
  bool keep = m_options == optrFailIfExists && machine.RegKeyExists(m_rootID, key);
  if (!keep && !machine.RegCreateKey(m_rootID, key)) return false;
  if (m_saveUndo)
    undo = TXInstall::NewDelRegKeyItem(eoIgnore, TXUIUndoOrigin::Of(*this), m_keyName, m_options, m_rootID);
  return true;
}

bool TXUIDelRegKeyItem::Execute(TXInstallMachine& machine, TXUndoPtr&) {
  return machine.RegDeleteKey(m_rootID, RegKey(machine, m_keyName));
}

bool TXUIRegValItem::Execute(TXInstallMachine& machine, TXUndoPtr& undo) {
  std::string key = RegKey(machine, m_keyName);
  // The text is expanded before conversion, while the error message shows the unexpanded script
  // text and the type's table name.
  std::optional<TXRegValue> value = RegValueFromText(m_valueType, machine.ExpandText(m_value));
  if (!value)
    return Failed(ecGeneral, "\"" + m_value + "\" is not a value of type " +
                                 std::string(RegValuesEnum().Name(m_valueType)) + " for " + DisplayText());
  // An existing value is kept under optrFailIfExists, and conversion has already been checked even
  // then.
  bool keep = m_options == optrFailIfExists && machine.RegReadValue(m_rootID, key, m_valueName).has_value();
  if (!keep && !machine.RegWriteValue(m_rootID, key, m_valueName, *value)) return false;
  if (m_saveUndo)
    undo = TXInstall::NewDelRegValItem(eoIgnore, TXUIUndoOrigin::Of(*this), m_rootID, m_valueName, m_keyName,
                                       m_options);
  return true;
}

bool TXUIDelRegValItem::Execute(TXInstallMachine& machine, TXUndoPtr&) {
  return machine.RegDeleteValue(m_rootID, RegKey(machine, m_keyName), m_valueName);
}

// --- programs, system parameters, ini profiles, messages

bool TXUIExecuteItem::Execute(TXInstallMachine& machine, TXUndoPtr&) {
  std::string path, folder;
  // Short-circuits: the program runs only when both paths map, and its result is the item's
  // result.
  return machine.MapPath(m_fileName, path) && MapOptional(machine, m_workingFolder, folder) &&
         machine.RunProgram(path, machine.ExpandText(m_parameters), folder, m_runMinimized);
}

bool TXUISysParametersItem::Execute(TXInstallMachine& machine, TXUndoPtr&) {
  return machine.SystemParameters(m_action, m_uiParam, m_options);
}

bool TXUISysProfilesItem::Execute(TXInstallMachine& machine, TXUndoPtr&) {
  std::string file;
  // Only the private profile types map a file; the others pass an empty file name.
  bool isPrivate = m_profileType == optPrivateProfileSection || m_profileType == optPrivateProfileString;
  if (isPrivate && !machine.MapPath(m_fileName, file)) return false;
  return machine.WriteProfile(m_profileType, file, machine.ExpandText(m_sectionName), machine.ExpandText(m_keyName),
                              machine.ExpandText(m_value));
}

bool TXUIMessageItem::Execute(TXInstallMachine& machine, TXUndoPtr&) {
  // m_wParam is cast to 32 bits for the message.
  TXWindowMessage message{m_wndClass, m_wndTitle, m_msgName, m_wndMsg, m_timeout,
                          static_cast<uint32_t>(m_wParam), m_lParam, m_options, m_broadcast};
  return machine.SendWindowMessage(message);
}

// --- version searches

void TXUICustomSearchVersionItem::Found(TXInstallMachine& machine, const std::string& version) const {
  // parts is 3 only when optcVersion is set without optcBuild, otherwise 0, and it is passed to
  // both range comparisons.
  int parts = (m_options & (1u << optcBuild)) ? 0 : (m_options & (1u << optcVersion)) ? 3 : 0;
  if (version.empty()) {
    // An installed copy of unknown version lies only within an open range.
    if (!m_fromVersion.empty() || !m_toVersion.empty()) return;
  } else {
    // Both bounds are inclusive: a version comparing equal to a bound is accepted.
    if (!m_fromVersion.empty() && CompareVersionsUpToSuffix(version, m_fromVersion, parts) < 0) return;
    if (!m_toVersion.empty() && CompareVersionsUpToSuffix(version, m_toVersion, parts) > 0) return;
  }
  TXUIConditions modes = machine.Modes();
  // Each flag sets its mode and clears the opposite one, so cdOld and cdNotOld are never set
  // together.
  if (m_find & (1u << optfOld)) modes = static_cast<TXUIConditions>((modes | CondBit(cdOld)) & ~CondBit(cdNotOld));
  if (m_find & (1u << optfReinstall))
    modes = static_cast<TXUIConditions>((modes | CondBit(cdReinstall)) & ~CondBit(cdNotReinstall));
  machine.SetModes(modes);
}

bool TXUIFolderSearchVersionItem::Execute(TXInstallMachine& machine, TXUndoPtr&) {
  std::string path;
  if (!machine.MapPath(m_fileName, path)) return false;
  // A missing file is success with the modes unchanged; an empty version is in range only when
  // both bounds are empty.
  if (std::optional<TXInstalledFile> info = machine.FileInfo(path)) Found(machine, info->version);
  return true;
}

bool TXUIRegSearchVersionItem::Execute(TXInstallMachine& machine, TXUndoPtr&) {
  std::optional<TXRegValue> value = machine.RegReadValue(m_rootID, RegKey(machine, m_keyName), m_valueName);
  // A missing value is success, not failure.
  if (!value) return true;
  // String values are used as text and any other value by its number, so a DWord 5 becomes "5"; an
  // empty string changes nothing.
  std::string version = value->type == TXRegValue::Type::String ? value->text : std::to_string(value->number);
  if (!version.empty()) Found(machine, version);
  return true;
}

}  // namespace kelo
