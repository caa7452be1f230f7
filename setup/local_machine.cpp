/*
 * Carries out install-script actions on this machine: files, folders, a registry kept in a file,
 * launchers, settings and profile files, and requests to running programs. Every change to a file,
 * a folder or the registry file is first written with fsync as an intent line to a disk journal
 * (Intend), and is then added to the in-memory journal (Journal) once it is made. Rollback undoes
 * the in-memory journal newest first, Commit drops the journal and the kept copies, and the
 * destructor rolls back a run that was never committed. FinishInterruptedRun undoes the lines of a
 * killed run. TakeRunUndo turns the journal into uninstall items.
 */
#include "setup/local_machine.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/clock.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/stream.h"
#include "core/text.h"
#include "package/install_script.h"
#include "setup/desktop_entry.h"
#include "setup/local_programs.h"
#include "setup/settings_edit.h"

namespace kelo {

namespace {

// The extended attribute that stores a file's version on the file itself: Store writes it and
// FileInfo reads it back.
constexpr const char* kVersionAttribute = "user.norvane.version";

// Records the failure with the text of the error number. A missing path gets ecFileNotFound and
// anything else ecSystem. `error` defaults to errno at the call, so callers that make other calls
// first must pass the value they saved.
bool SystemFailure(const std::string& what, const std::string& path, int error = errno) {
  return Fail(error == ENOENT ? ecFileNotFound : ecSystem, error, what + " \"" + path + "\": " + std::strerror(error));
}

// lstat does not follow links, so a link counts as present even when its target is missing.
bool Exists(const std::string& path, struct stat& st) { return ::lstat(path.c_str(), &st) == 0; }

// stat follows links, so a link to a folder counts as a folder here.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The mask can be read only by setting it, so the old mask is put back at once.
mode_t CurrentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Programs need their execute bits: ELF images and scripts.
unsigned ModeFor(std::span<const uint8_t> bytes) {
  // An ELF image or a "#!" script gets 0777 and anything else 0666. Store then removes the umask
  // bits, so a umask of 022 gives 0755 or 0644.
  bool program = (bytes.size() >= 4 && std::memcmp(bytes.data(),
                                                   "\x7f"
                                                   "ELF",
                                                   4) == 0) ||
                 (bytes.size() >= 2 && bytes[0] == '#' && bytes[1] == '!');
  return program ? 0777 : 0666;
}

// The time is converted through local time, matching FromDateTime.
double ToDateTime(time_t t) {
  struct tm tm {};
  localtime_r(&t, &tm);
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

time_t FromDateTime(double value) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  DecodeDateTime(value, y, mo, d, h, mi, s);
  struct tm tm {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // -1 lets mktime decide whether daylight saving was in force on that date, so a stamp from
  // ToDateTime converts back to the same second.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// The span points into `text`, which must stay alive while the span is used.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

// One change of the run with what it replaced.
struct TXLocalMachine::Entry {
  // Kinds are written to the disk journal as numbers, so the order of the enumerators is part of
  // that file's format. ParseJournalLine accepts only one- or two-digit kinds, and only those for
  // which OnDisk is true.
  enum Kind {
    FolderCreated,
    FolderRemoved,
    FileWritten,  // path; kept: the file it replaced (empty: none)
    FileRemoved,  // path; kept: the removed file
    FileMoved,    // source -> path; kept: the file it replaced at path
    KeyCreated,
    KeyDeleted,      // snapshot: the key and its sub-keys with their values
    ValueSet,        // old: the value it replaced
    ValueDeleted,    // old: the deleted value
    GroupCreated,    // folderID, name: a group made by this run (its folder is journaled too)
    ShortcutCreated,  // folderID, name; created: no launcher of that name was there
    RegistryFile      // path: the registry file; kept: it as it was (empty: none); folders: made for it
  };
  // The values of one key as read before RegDeleteKey, so that undoing the deletion can write them
  // back.
  struct KeyValues {
    std::string key;
    std::vector<std::pair<std::string, TXRegValue>> values;
  };
  Kind kind = FolderCreated;
  std::string path{};
  std::string source{};
  // The name under which the replaced or removed file, or the registry file, was kept; empty when
  // there was none.
  std::string kept{};
  uint32_t root = 0;
  std::string key{};
  std::string valueName{};
  // For ValueSet, empty means the value did not exist, so undoing the change deletes the value.
  std::optional<TXRegValue> old{};
  std::vector<KeyValues> snapshot{};
  int32_t folderID = 0;
  std::string name{};
  bool created = false;
  // The folders made for a new registry file, outermost first, as BeforeRegistryChange inserts
  // each one in front.
  std::vector<std::string> folders{};
};

namespace {

// --- the journal on disk: one line an entry, fields separated by tabs

using Entry = TXLocalMachine::Entry;

// Keeps a field free of tabs and newlines, which separate fields and lines. Backslashes are
// doubled so Unescape can reverse it: a<tab>b becomes a\tb.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// Reverses Escape. A lone backslash at the end is kept, and a backslash before any other character
// stands for that character.
std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
  }
  return out;
}

// The kinds that change files and folders; registry values are restored with
// the whole registry file.
bool OnDisk(Entry::Kind kind) {
  // Only these kinds reach the disk journal (Intend checks this) and only these are parsed back
  // from it.
  return kind == Entry::FolderCreated || kind == Entry::FolderRemoved || kind == Entry::FileWritten ||
         kind == Entry::FileRemoved || kind == Entry::FileMoved || kind == Entry::RegistryFile;
}

// Writes five fields: the kind number, path, source, kept name and the folders joined by newlines.
// Escaping turns those newlines into \n, so each entry stays on one line.
std::string JournalLine(const Entry& e) {
  std::string folders;
  for (const std::string& f : e.folders) folders += (folders.empty() ? "" : "\n") + f;
  return std::to_string(static_cast<int>(e.kind)) + "\t" + Escape(e.path) + "\t" + Escape(e.source) + "\t" +
         Escape(e.kept) + "\t" + Escape(folders) + "\n";
}

// Rejects any line that does not have exactly five fields, whose kind is not one or two digits or
// not an on-disk kind, or whose path is not absolute. A line cut before its last tab is therefore
// dropped.
bool ParseJournalLine(const std::string& line, Entry& e) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(Unescape(std::string_view(line).substr(start, tab - start)));
  fields.push_back(Unescape(std::string_view(line).substr(start)));
  if (fields.size() != 5 || fields[0].empty() || fields[0].size() > 2 ||
      fields[0].find_first_not_of("0123456789") != std::string::npos)
    return false;
  // The entry is reset so that nothing from an earlier parse carries over.
  e = {};
  e.kind = static_cast<Entry::Kind>(std::stoi(fields[0]));
  if (!OnDisk(e.kind) || fields[1].empty() || fields[1][0] != '/') return false;
  e.path = fields[1];
  e.source = fields[2];
  e.kept = fields[3];
  // Splits on newlines; an empty field gives no folders. The `from <= size` test keeps an empty
  // last piece, so "a\nb" gives a and b, and "a\n" gives a and an empty name.
  for (size_t from = 0; !fields[4].empty() && from <= fields[4].size();) {
    size_t end = fields[4].find('\n', from);
    if (end == std::string::npos) end = fields[4].size();
    e.folders.push_back(fields[4].substr(from, end - from));
    from = end + 1;
  }
  return true;
}

// Whether the registry file holds no key (only its header, or nothing).
bool RegistryFileIsEmpty(const std::string& path) {
  // Key lines begin with '['. A file that cannot be opened also counts as empty.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] == '[') return false;
  return true;
}

// Removes a registry file the run created, its lock file and the folders made
// for it (innermost first) when they are empty.
bool RemoveCreatedRegistryFile(const Entry& e) {
  // ENOENT counts as done, because the file may never have been made. The second unlink runs even
  // when the first one failed.
  bool ok = (::unlink(e.path.c_str()) == 0 || errno == ENOENT);
  ok = (::unlink((e.path + ".lock").c_str()) == 0 || errno == ENOENT) && ok;
  // The list is outermost first, so it is walked backwards. A folder that is not empty stays
  // without counting as a failure.
  for (auto it = e.folders.rbegin(); it != e.folders.rend(); ++it)
    if (::rmdir(it->c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST) ok = false;
  return ok;
}

// Undoes a change listed in the disk journal of a run that was killed: the
// change may have been made or not yet, so each step checks what is there.
bool UndoListed(const Entry& e) {
  // Succeeds when nothing was kept, or when the kept file is already gone because it was put back
  // already or never made. Otherwise the kept file is renamed back over the path.
  auto restore = [&] { return e.kept.empty() || !PathExists(e.kept) || ::rename(e.kept.c_str(), e.path.c_str()) == 0; };
  switch (e.kind) {
    case Entry::FolderCreated: return ::rmdir(e.path.c_str()) == 0 || errno == ENOENT;
    case Entry::FolderRemoved: return ::mkdir(e.path.c_str(), 0777) == 0 || errno == EEXIST;
    case Entry::FileWritten:
      if (e.kept.empty()) return ::unlink(e.path.c_str()) == 0 || errno == ENOENT;
      return restore();
    case Entry::FileRemoved: return restore();
    case Entry::FileMoved:
      // The move is undone only when it evidently happened (source gone, target present); then the
      // file it replaced is put back.
      if (!PathExists(e.source) && PathExists(e.path) && ::rename(e.path.c_str(), e.source.c_str()) != 0) return false;
      return restore();
    case Entry::RegistryFile:
      if (!e.kept.empty()) return restore();
      // No copy was kept, so the file was created by the run: it is removed together with its lock
      // file and the folders made for it.
      return RemoveCreatedRegistryFile(e);
    default: return true;
  }
}

}  // namespace

TXLocalMachine::TXLocalMachine(TXSetupFolders folders, TXSetupConsole& console, bool silent)
    : m_folders(std::move(folders)),
      m_console(console),
      m_silent(silent),
      m_modes(static_cast<TXUIConditions>(kCondAlways | CondBit(cdNotReinstall) | CondBit(cdNotOld) |
                                          CondBit(cdNotCardMode) | CondBit(cdSingleUser))) {}

// A run never committed is undone. A committed or empty one only closes and removes its journal
// file.
TXLocalMachine::~TXLocalMachine() {
  if (!m_journal.empty())
    Rollback();
  else
    CloseJournalFile(true);
}

// Without journaling nothing is recorded, so such changes cannot be rolled back and yield no undo
// items.
void TXLocalMachine::Journal(Entry entry) {
  if (m_journaling) m_journal.push_back(std::move(entry));
}

// --- the run

bool TXLocalMachine::UndoEntry(const Entry& e) {
  // Unlike the restore in UndoListed, the kept file must still be there: a failed rename fails the
  // undo.
  auto restore = [](const std::string& kept, const std::string& path) {
    return kept.empty() || ::rename(kept.c_str(), path.c_str()) == 0;
  };
  // A folder swapped for a link since the change is not followed.
  if (OnDisk(e.kind) && e.kind != Entry::RegistryFile && !CheckRealFolder(e.path)) {
    errno = ELOOP;
    return false;
  }
  switch (e.kind) {
    case Entry::RegistryFile:
      // This entry precedes every registry change and is therefore undone last. By then the
      // registry entries have been undone through m_registry, so the kept copy is only dropped.
      if (!e.kept.empty()) return ::unlink(e.kept.c_str()) == 0 || errno == ENOENT;
      // Created by the run: gone again, unless someone else has written to it since.
      return !RegistryFileIsEmpty(e.path) || RemoveCreatedRegistryFile(e);
    case Entry::FolderCreated:
      return ::rmdir(e.path.c_str()) == 0 || errno == ENOENT;
    case Entry::FolderRemoved:
      return ::mkdir(e.path.c_str(), 0777) == 0 || errno == EEXIST;
    case Entry::FileWritten:
      if (e.kept.empty()) return ::unlink(e.path.c_str()) == 0 || errno == ENOENT;
      return restore(e.kept, e.path);
    case Entry::FileRemoved:
      return restore(e.kept, e.path);
    case Entry::FileMoved:
      // The moved file goes back to its source first; then the file it replaced at the target is
      // restored.
      return ::rename(e.path.c_str(), e.source.c_str()) == 0 && restore(e.kept, e.path);
    case Entry::KeyCreated:
      return m_registry.DeleteKey(e.key, e.root);
    case Entry::KeyDeleted: {
      bool ok = true;
      for (const Entry::KeyValues& k : e.snapshot) {
        // Each key is recreated and its values written back. Failures are collected while the rest
        // is still attempted.
        ok = m_registry.CreateKey(k.key, e.root) && ok;
        for (const auto& [name, value] : k.values) ok = m_registry.Write(k.key, name, value, e.root) && ok;
      }
      return ok;
    }
    case Entry::ValueSet:
      return e.old ? m_registry.Write(e.key, e.valueName, *e.old, e.root)
                   : m_registry.DeleteValue(e.key, e.valueName, e.root);
    case Entry::ValueDeleted:
      return m_registry.Write(e.key, e.valueName, *e.old, e.root);
    case Entry::GroupCreated:
    case Entry::ShortcutCreated:
      return true;  // their folder and file entries undo them
  }
  return true;
}

// Undoes newest first, so a file goes before the folder made for it. A failed undo is reported and
// the rest still run. Afterwards the run's state is cleared and the disk journal removed.
bool TXLocalMachine::Rollback() {
  bool ok = true;
  for (auto it = m_journal.rbegin(); it != m_journal.rend(); ++it) {
    if (!UndoEntry(*it)) {
      ok = false;
      // Files and folders fail with errno, the registry file with the error record.
      std::string reason = it->path.empty() ? errors::LastText() : std::strerror(errno);
      m_console.Warn("Could not undo the change of \"" + (it->path.empty() ? it->key : it->path) + "\": " + reason);
    }
  }
  m_journal.clear();
  m_recorded.clear();
  m_registryKept = false;
  CloseJournalFile(true);
  return ok;
}

void TXLocalMachine::Commit() {
  // The journal goes first: from here on the run stands, also when the
  // program is killed before the kept files are gone.
  CloseJournalFile(true);
  // The kept copies are the replaced and removed files and the registry file as it was. Errors
  // from unlinking them are ignored, because the run already stands.
  for (const Entry& e : m_journal)
    if (!e.kept.empty()) ::unlink(e.kept.c_str());
  m_journal.clear();
  m_registryKept = false;
}

// Writes only on-disk kinds, and only while journaling with a journal path. The file is opened on
// first use, after its folder is created; O_NOFOLLOW refuses a link at that path. Each line is
// synced before returning, so a killed run leaves a record of the change it was about to make. A
// short write counts as a failure.
bool TXLocalMachine::Intend(const Entry& entry) {
  if (!m_journaling || m_journalPath.empty() || !OnDisk(entry.kind)) return true;
  if (m_journalFd < 0) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(m_journalPath).parent_path(), ec);
    m_journalFd = ::open(m_journalPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_journalFd < 0) return SystemFailure("cannot write the journal", m_journalPath);
  }
  const std::string line = JournalLine(entry);
  if (::write(m_journalFd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || ::fsync(m_journalFd) != 0)
    return SystemFailure("cannot write the journal", m_journalPath);
  return true;
}

void TXLocalMachine::CloseJournalFile(bool remove) {
  if (m_journalFd >= 0) ::close(m_journalFd);
  m_journalFd = -1;
  if (remove && !m_journalPath.empty()) ::unlink(m_journalPath.c_str());
}

// No journal file means there is nothing to finish. Lines are undone newest first with UndoListed,
// which checks each step against what is on disk.
bool TXLocalMachine::FinishInterruptedRun(const std::string& journalPath, TXSetupConsole& console) {
  std::ifstream in(journalPath);
  if (!in) return true;
  std::vector<Entry> entries;
  std::string line;
  // A line cut by the kill is the change that was about to begin: it has not.
  while (std::getline(in, line)) {
    Entry e;
    if (ParseJournalLine(line, e)) entries.push_back(std::move(e));
  }
  in.close();
  bool ok = true;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (!UndoListed(*it)) {
      ok = false;
      console.Warn("Could not undo the change of \"" + it->path + "\": " + std::strerror(errno));
    }
  }
  // What could not be undone keeps its journal and its kept files, for the next run.
  if (!ok) {
    console.Warn("An earlier run of the setup program was interrupted; not all it changed could be undone.");
    return false;
  }
  ::unlink(journalPath.c_str());
  if (!entries.empty())
    console.Warn("An earlier run of the setup program was interrupted; what it changed has been undone.");
  return true;
}

// Runs once per run, before the first registry change. An existing file is kept under the first
// free name of path.setup-backup, path.setup-backup1 and so on. For a missing file, the folders
// that do not exist yet are listed so that undoing can remove them.
bool TXLocalMachine::BeforeRegistryChange() {
  if (!m_journaling || m_registryKept) return true;
  const std::string& path = m_registry.Path();
  Entry entry{.kind = Entry::RegistryFile, .path = path};
  if (PathExists(path)) {
    entry.kept = path + ".setup-backup";
    for (int n = 1; PathExists(entry.kept); ++n) entry.kept = path + ".setup-backup" + std::to_string(n);
  } else {
    for (std::string p = ParentFolder(path); !p.empty() && p != "/" && !IsFolder(p); p = ParentFolder(p))
      entry.folders.insert(entry.folders.begin(), p);
  }
  // The intent line is written before the copy exists, so a killed run still finds it.
  if (!Intend(entry)) return false;
  // The registry file is replaced whole on every change, so a second name for
  // it keeps it as it was.
  if (!entry.kept.empty() && ::link(path.c_str(), entry.kept.c_str()) != 0) {
    std::vector<uint8_t> bytes;
    // Hard links are not available here, so the file is copied instead.
    if (!ReadFile(path, bytes) || !WriteFileAtomic(entry.kept, bytes)) return false;
  }
  m_registryKept = true;
  Journal(std::move(entry));
  return true;
}

// Finds the most specific root folder the path lies strictly below; a path below no root is
// accepted. The path's parent, with links resolved, must stay within the resolved root. Example:
// if data inside /home/u/app is a link to /etc, then /home/u/app/data/x resolves to /etc and is
// refused.
bool TXLocalMachine::CheckRealFolder(const std::string& path) const {
  const std::string* roots[] = {&m_folders.install,  &m_folders.ui,        &m_folders.appdata, &m_folders.desktop,
                                &m_folders.programs, &m_folders.startup,   &m_folders.documents,
                                &m_folders.pictures, &m_folders.music};
  // The most specific folder the path lies below (a root itself lies below
  // the next one out).
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::string* root = nullptr;
  for (const std::string* r : roots) {
    if (r->empty()) continue;
    const std::string f = FolderPath(*r);
    // The longest matching root wins, so a root nested inside another is itself checked against
    // the outer one.
    if (p.size() > f.size() && p.starts_with(f) && (!root || f.size() > FolderPath(*root).size())) root = r;
  }
  if (!root) return true;
  // The real location of a folder: its nearest existing ancestor with links
  // resolved, and the part that does not exist yet (which holds no link).
  auto real = [](std::string folder) {
    std::string tail;
    while (folder.size() > 1) {
      char resolved[PATH_MAX];
      if (::realpath(folder.c_str(), resolved)) return FolderPath(std::string(resolved) + "/" + tail);
      std::string name = BaseName(folder);
      tail = name + "/" + tail;
      folder = ParentFolder(folder);
    }
    return FolderPath("/" + tail);
  };
  const std::string realRoot = real(*root);
  const std::string realParent = real(ParentFolder(path));
  if (realParent.starts_with(realRoot)) return true;
  return Fail(ecGeneral, ELOOP,
              "\"" + path + "\" is refused: a link inside " + FolderPath(*root) + " leads to " + realParent);
}

// Turns an absolute path back into the script's form. The folders end in '/': with install
// "/opt/p/", "/opt/p/bin" gives "<install>bin", and "/opt/p" matches through path + "/" and gives
// "<install>".
std::optional<std::string> TXLocalMachine::ScriptPathOf(const std::string& path) const {
  struct Prefix {
    const char* name;
    const std::string* folder;
  };
  const Prefix prefixes[] = {
      {"<install>", &m_folders.install}, {"<ui>", &m_folders.ui}, {"<appdata>", &m_folders.appdata}};
  // The most specific folder wins: the installation folder lies below <appdata>.
  const Prefix* best = nullptr;
  for (const Prefix& p : prefixes) {
    const std::string& f = *p.folder;
    bool below = !f.empty() && (path.starts_with(f) || path + "/" == f);
    if (below && (!best || f.size() > best->folder->size())) best = &p;
  }
  if (!best) return std::nullopt;
  return std::string(best->name) + (path.size() > best->folder->size() ? path.substr(best->folder->size()) : "");
}

// Returns the uninstall counterpart of a change the run created, or null. Paths with no script
// form get no item. Deletions are not undone by uninstalling.
std::unique_ptr<TXUICustomItem> TXLocalMachine::CreatedUndoItem(const Entry& e) const {
  TXUIUndoOrigin origin;
  std::unique_ptr<TXUICustomItem> item;
  switch (e.kind) {
    case Entry::FolderCreated:
      origin.section = isFolder;
      if (auto script = ScriptPathOf(e.path)) item = TXInstall::NewDelFolderItem(eoIgnore, origin, *script);
      break;
    case Entry::FileWritten:
    case Entry::FileMoved:
      origin.section = isFile;
      // A file that replaced one that was there before is not the run's to remove.
      if (auto script = ScriptPathOf(e.path); script && e.kept.empty())
        item = TXInstall::NewDelFileItem(eoIgnore, origin, *script);
      break;
    case Entry::KeyCreated:
      origin.section = isReg;
      item = TXInstall::NewDelRegKeyItem(eoIgnore, origin, e.key, optrNone, e.root);
      break;
    case Entry::ValueSet:
      origin.section = isReg;
      // Only a value that did not exist before the run is removed on uninstall.
      if (!e.old) item = TXInstall::NewDelRegValItem(eoIgnore, origin, e.root, e.valueName, e.key, optrNone);
      break;
    case Entry::GroupCreated:
      origin.section = isGroup;
      item = TXInstall::NewDelGroupItem(eoIgnore, origin, e.name, e.folderID);
      break;
    case Entry::ShortcutCreated:
      origin.section = isIcon;
      // A launcher that replaced one of the same name is not removed on uninstall.
      if (e.created) item = TXInstall::NewDelIconItem(eoIgnore, origin, e.folderID, e.name);
      break;
    default:
      break;  // what the run deleted is not brought back by uninstalling
  }
  return item;
}

std::vector<std::unique_ptr<TXUICustomItem>> TXLocalMachine::CreatedUndoItems() const {
  std::vector<std::unique_ptr<TXUICustomItem>> items;
  for (const Entry& e : m_journal)
    if (auto item = CreatedUndoItem(e)) items.push_back(std::move(item));
  return items;
}

// Folders the run created that lie outside the three script folders: they have no script form, so
// CreatedUndoItem makes no item for them.
std::vector<std::string> TXLocalMachine::CreatedOuterFolders() const {
  std::vector<std::string> folders;
  for (const Entry& e : m_journal)
    if (e.kind == Entry::FolderCreated && !ScriptPathOf(e.path)) folders.push_back(e.path);
  return folders;
}

// Merges the items recorded with RecordUndo with those made from the journal, in the order of the
// run. An item recorded when the journal held 3 entries goes after the items of entries 0..2 and
// before that of entry 3.
std::vector<std::unique_ptr<TXUICustomItem>> TXLocalMachine::TakeRunUndo() {
  std::set<std::string> createdFolders;
  for (const Entry& e : m_journal)
    if (e.kind == Entry::FolderCreated) createdFolders.insert(FolderPath(e.path));
  // A folder that was there before the run is not the installation's to
  // remove, whatever the script recorded for it.
  auto keep = [&](const TXUICustomItem& undo) {
    // Items other than folder items are kept, as are folder items whose path cannot be mapped. A
    // folder item is dropped when its folder was not created by this run.
    auto* folder = dynamic_cast<const TXUIDelFolderItem*>(&undo);
    std::string path;
    return !folder || !MapPath(folder->m_folderName, path) || createdFolders.count(FolderPath(path)) > 0;
  };
  std::vector<std::unique_ptr<TXUICustomItem>> items;
  auto recorded = m_recorded.begin();
  auto takeRecorded = [&](size_t upTo) {
    // A counterpart is recorded after the changes of its item.
    for (; recorded != m_recorded.end() && recorded->first <= upTo; ++recorded)
      if (keep(*recorded->second)) items.push_back(std::move(recorded->second));
  };
  for (size_t i = 0; i < m_journal.size(); ++i) {
    takeRecorded(i);
    if (auto item = CreatedUndoItem(m_journal[i])) items.push_back(std::move(item));
  }
  // Items recorded after the last change are taken here.
  takeRecorded(m_journal.size());
  // The recorded items have been moved out, so the list is emptied.
  m_recorded.clear();
  return items;
}

// --- paths

bool TXLocalMachine::MapPath(const std::string& scriptPath, std::string& path) {
  return MapScriptPath(m_folders, scriptPath, path);
}

std::string TXLocalMachine::ExpandText(const std::string& text) { return ExpandScriptText(m_folders, text); }

// --- folders

bool TXLocalMachine::FolderExists(const std::string& path) { return IsFolder(path); }

// Creates each missing folder outermost first; each one is checked and its intent written before
// mkdir and journaled after it. With /a present, /a/b/c gives /a/b, then /a/b/c. m_folderFailure
// keeps the reason for ShowFailure.
bool TXLocalMachine::CreateFolder(const std::string& path) {
  m_folderFailure.clear();
  if (path.empty()) return Fail(ecGeneral, 0, "no folder given");
  if (IsFolder(path)) return true;
  // The missing folders, outermost first.
  std::vector<std::string> missing;
  for (std::string p = path; !p.empty() && p != "/" && !IsFolder(p); p = ParentFolder(p)) missing.push_back(p);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!CheckRealFolder(*it) || !Intend({.kind = Entry::FolderCreated, .path = *it})) {
      m_folderFailure = errors::LastText();
      return false;
    }
    // EEXIST is accepted only when a folder is there now; a file of that name gives ENOTDIR.
    int error = ::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST ? errno : IsFolder(*it) ? 0 : ENOTDIR;
    if (error != 0) {
      SystemFailure("cannot create the folder", *it, error);
      // A folder item reports only its own name; ShowFailure adds the reason.
      m_folderFailure = errors::LastText();
      return false;
    }
    Journal({.kind = Entry::FolderCreated, .path = *it});
  }
  return true;
}

// Only an empty folder is removed. A folder that is already missing counts as removed.
bool TXLocalMachine::RemoveFolder(const std::string& path) {
  if (!IsFolder(path)) return true;
  if (!CheckRealFolder(path) || !Intend({.kind = Entry::FolderRemoved, .path = path})) return false;
  if (::rmdir(path.c_str()) != 0) {
    // Systems report a non-empty folder as either ENOTEMPTY or EEXIST.
    if (errno == ENOTEMPTY || errno == EEXIST)
      return Fail(ecGeneral, errno, "the folder \"" + path + "\" still holds files and stays");
    return SystemFailure("cannot remove the folder", path);
  }
  Journal({.kind = Entry::FolderRemoved, .path = path});
  return true;
}

// --- files

std::optional<TXInstalledFile> TXLocalMachine::FileInfo(const std::string& path) {
  struct stat st {};
  // stat follows links, and a folder is no file, so it yields no info.
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  TXInstalledFile info;
  info.timeStamp = ToDateTime(st.st_mtime);
  char version[256];
  // A missing attribute, or a version longer than 256 bytes, makes getxattr fail, and the version
  // stays empty.
  ssize_t n = ::getxattr(path.c_str(), kVersionAttribute, version, sizeof version);
  if (n > 0) info.version.assign(version, static_cast<size_t>(n));
  return info;
}

// Keeps the file at `path` before it is replaced or removed, and records the intent. A missing
// file needs only the intent. An existing one is kept in the same folder as .name.setup-backup,
// with a number added until the name is free. The intent names the backup before it is made, and a
// hard link is tried before a copy.
bool TXLocalMachine::KeepAside(const std::string& path, std::string& kept, Entry intent) {
  kept.clear();
  struct stat st {};
  if (!CheckRealFolder(path)) return false;
  // Without journaling nothing is kept, and `kept` stays empty.
  if (!m_journaling) return true;
  if (!Exists(path, st)) return Intend(intent);
  if (S_ISDIR(st.st_mode)) return SystemFailure("cannot replace", path, EISDIR);
  std::string base = ParentFolder(path) + "." + BaseName(path) + ".setup-backup";
  std::string candidate = base;
  for (int n = 1; Exists(candidate, st); ++n) candidate = base + std::to_string(n);
  intent.kept = candidate;
  if (!Intend(intent)) return false;
  if (::link(path.c_str(), candidate.c_str()) != 0) {
    // No hard links here: keep a copy.
    std::vector<uint8_t> bytes;
    struct stat original {};
    // The copy gets the original's permission bits, as a hard link would have them.
    if (::stat(path.c_str(), &original) != 0 || !ReadFile(path, bytes) || !WriteFileAtomic(candidate, bytes))
      return false;
    ::chmod(candidate.c_str(), original.st_mode & 07777);
  }
  kept = candidate;
  return true;
}

bool TXLocalMachine::Store(const std::string& path, std::span<const uint8_t> bytes, unsigned mode, double timeStamp,
                           const std::string& version) {
  std::string kept;
  // The parent folder is made first, so its creation is journaled before the file's.
  if (!CreateFolder(ParentFolder(path)) || !KeepAside(path, kept, {.kind = Entry::FileWritten, .path = path}))
    return false;
  if (!WriteFileAtomic(path, bytes)) {
    // The old file is unchanged, so its backup is not needed.
    if (!kept.empty()) ::unlink(kept.c_str());
    return false;
  }
  Journal({.kind = Entry::FileWritten, .path = path, .kept = kept});
  // Mode 0 takes the bits from the content; the umask then applies, so 0777 with umask 022 gives
  // 0755.
  if (mode == 0) mode = ModeFor(bytes);
  ::chmod(path.c_str(), mode & ~CurrentUmask());
  // A stamp of 0 leaves the time of the write. Otherwise access and modification times both get
  // the stamp, in whole seconds.
  if (timeStamp != 0) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = FromDateTime(timeStamp);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  // Remembered for optfIfNewer; a file system without extended attributes
  // leaves the comparison to the time stamps.
  if (!version.empty()) ::setxattr(path.c_str(), kVersionAttribute, version.data(), version.size(), 0);
  return true;
}

bool TXLocalMachine::WriteFile(const std::string& path, std::span<const uint8_t> bytes, const TXFileStamp& stamp) {
  return Store(path, bytes, 0, stamp.timeStamp, stamp.version);
}

bool TXLocalMachine::CopyFile(const std::string& source, const std::string& target) {
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return SystemFailure("cannot copy", source);
  std::vector<uint8_t> bytes;
  if (!ReadFile(source, bytes)) return false;
  std::optional<TXInstalledFile> info = FileInfo(source);
  // The copy keeps the source's permission bits, time stamp and version. The whole file is held in
  // memory.
  return Store(target, bytes, st.st_mode & 07777, info ? info->timeStamp : 0, info ? info->version : "");
}

bool TXLocalMachine::RenameFile(const std::string& source, const std::string& target) {
  struct stat st {};
  // lstat is used, so a link is renamed as the link itself.
  if (!Exists(source, st)) return SystemFailure("cannot rename", source);
  std::string kept;
  if (!CheckRealFolder(source) || !CreateFolder(ParentFolder(target)) ||
      !KeepAside(target, kept, {.kind = Entry::FileMoved, .path = target, .source = source}))
    return false;
  if (::rename(source.c_str(), target.c_str()) != 0) {
    // errno is saved because the unlink that follows may change it.
    int error = errno;
    if (!kept.empty()) ::unlink(kept.c_str());
    return SystemFailure("cannot rename \"" + source + "\" to", target, error);
  }
  Journal({.kind = Entry::FileMoved, .path = target, .source = source, .kept = kept});
  return true;
}

// A missing file counts as deleted. With journaling the file is first kept aside, so its content
// survives under the backup name until Commit.
bool TXLocalMachine::DeleteFile(const std::string& path) {
  struct stat st {};
  if (!Exists(path, st)) return true;
  if (S_ISDIR(st.st_mode)) return SystemFailure("cannot delete", path, EISDIR);
  if (!CheckRealFolder(path)) return false;
  if (!m_journaling) return ::unlink(path.c_str()) == 0 || errno == ENOENT || SystemFailure("cannot delete", path);
  std::string kept;
  if (!KeepAside(path, kept, {.kind = Entry::FileRemoved, .path = path})) return false;
  if (::unlink(path.c_str()) != 0) {
    int error = errno;
    ::unlink(kept.c_str());
    return SystemFailure("cannot delete", path, error);
  }
  Journal({.kind = Entry::FileRemoved, .path = path, .kept = kept});
  return true;
}

// A missing folder gives an empty list, not a failure. The "." makes CheckRealFolder, which
// resolves the parent of its argument, check the folder itself. Only regular files are listed, as
// sorted relative paths with '/' separators.
std::optional<std::vector<std::string>> TXLocalMachine::ListFiles(const std::string& folder, bool subFolders) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  if (!fs::exists(folder, ec)) return files;
  if (!CheckRealFolder(FolderPath(folder) + ".")) return std::nullopt;
  const fs::path base(folder);
  auto add = [&](const fs::directory_entry& entry) {
    if (entry.is_regular_file(ec)) files.push_back(fs::relative(entry.path(), base, ec).generic_string());
  };
  if (subFolders) {
    for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) add(*it);
  } else {
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) add(*it);
  }
  // An error at any point discards the partial listing.
  if (ec) {
    SystemFailure("cannot read the folder", folder, ec.value());
    return std::nullopt;
  }
  std::sort(files.begin(), files.end());
  return files;
}

// --- registry

bool TXLocalMachine::RegKeyExists(uint32_t root, const std::string& key) { return m_registry.KeyExists(key, root); }

bool TXLocalMachine::RegCreateKey(uint32_t root, const std::string& key) {
  // An existing key is left unchanged and gets no journal entry, so uninstalling will not delete
  // it.
  if (m_registry.KeyExists(key, root)) return true;
  if (!BeforeRegistryChange() || !m_registry.CreateKey(key, root)) return false;
  Journal({.kind = Entry::KeyCreated, .root = root, .key = key});
  return true;
}

bool TXLocalMachine::RegDeleteKey(uint32_t root, const std::string& key) {
  if (!m_registry.KeyExists(key, root)) return true;
  Entry entry{.kind = Entry::KeyDeleted, .root = root, .key = key};
  // The key's own values come first, then each sub-key with its values. A sub-key that cannot be
  // read gets an empty list.
  if (auto values = m_registry.ReadValues(key, root)) entry.snapshot.push_back({key, std::move(*values)});
  for (const std::string& sub : m_registry.SubKeys(key, root))
    entry.snapshot.push_back({sub, m_registry.ReadValues(sub, root).value_or(decltype(Entry::KeyValues::values){})});
  if (!BeforeRegistryChange() || !m_registry.DeleteKey(key, root)) return false;
  Journal(std::move(entry));
  return true;
}

std::optional<TXRegValue> TXLocalMachine::RegReadValue(uint32_t root, const std::string& key, const std::string& name) {
  return m_registry.Read(key, name, root);
}

bool TXLocalMachine::RegWriteValue(uint32_t root, const std::string& key, const std::string& name,
                                   const TXRegValue& value) {
  // A missing key is made through RegCreateKey, so its creation is journaled as well.
  if (!m_registry.KeyExists(key, root) && !RegCreateKey(root, key)) return false;
  // The old value is read before the write; when it is empty, undoing the change deletes the
  // value.
  std::optional<TXRegValue> old = m_registry.Read(key, name, root);
  if (!BeforeRegistryChange() || !m_registry.Write(key, name, value, root)) return false;
  Journal({.kind = Entry::ValueSet, .root = root, .key = key, .valueName = name, .old = std::move(old)});
  return true;
}

bool TXLocalMachine::RegDeleteValue(uint32_t root, const std::string& key, const std::string& name) {
  std::optional<TXRegValue> old = m_registry.Read(key, name, root);
  // A value that is not there counts as deleted.
  if (!old) return true;
  if (!BeforeRegistryChange() || !m_registry.DeleteValue(key, name, root)) return false;
  Journal({.kind = Entry::ValueDeleted, .root = root, .key = key, .valueName = name, .old = std::move(old)});
  return true;
}

// --- program groups and shortcuts

bool TXLocalMachine::CreateGroup(int32_t folderID, const std::string& groupName) {
  std::string path;
  if (!MapGroupPath(m_folders, folderID, groupName, path)) return false;
  // A group that already exists gets no entry, so uninstalling will not remove it.
  if (IsFolder(path)) return true;
  if (!CreateFolder(path)) return false;
  // CreateFolder has already journaled the folders; this entry yields only the group's uninstall
  // item.
  Journal({.kind = Entry::GroupCreated, .folderID = folderID, .name = groupName});
  return true;
}

bool TXLocalMachine::RemoveGroup(int32_t folderID, const std::string& groupName) {
  std::string path;
  return MapGroupPath(m_folders, folderID, groupName, path) && RemoveFolder(path);
}

bool TXLocalMachine::CreateShortcut(const TXShortcut& shortcut) {
  std::string path;
  if (!MapLinkPath(m_folders, shortcut.folderID, shortcut.linkName, path)) return false;
  std::string name = BaseName(path);
  // The shown name is the file's base name with its last eight characters (the length of
  // ".desktop") cut off.
  name.resize(name.size() - std::strlen(".desktop"));
  struct stat st {};
  // This is decided before Store writes the file, so replacing an existing launcher is recorded as
  // such.
  bool created = !Exists(path, st);
  // Launchers on the desktop must be executable to be trusted.
  if (!Store(path, Bytes(DesktopEntryText(name, shortcut)), 0777, 0, "")) return false;
  Journal(
      {.kind = Entry::ShortcutCreated, .folderID = shortcut.folderID, .name = shortcut.linkName, .created = created});
  return true;
}

bool TXLocalMachine::DeleteShortcut(int32_t folderID, const std::string& linkName) {
  std::string path;
  return MapLinkPath(m_folders, folderID, linkName, path) && DeleteFile(path);
}

// --- settings files and profiles

std::optional<std::string> TXLocalMachine::ReadSettingsValue(const std::string& file, const std::string& objectName,
                                                             const std::string& objectClass,
                                                             const std::string& valueName) {
  std::vector<uint8_t> bytes;
  // A missing file, or a folder at that path, gives no value.
  if (!FileInfo(file) || !ReadFile(file, bytes)) return std::nullopt;
  return ReadSettingsText(bytes, objectName, objectClass, valueName);
}

bool TXLocalMachine::ChangeSettings(const std::string& file, const std::string& objectName,
                                    const std::string& objectClass, const std::string& valueName,
                                    const std::optional<std::string>& value) {
  std::vector<uint8_t> bytes;
  // A missing file with a value to write starts from empty text and is created. A missing file
  // with nothing to remove needs no change.
  if (FileInfo(file)) {
    if (!ReadFile(file, bytes)) return false;
  } else if (!value) {
    return true;  // nothing to remove
  }
  if (!EditSettingsText(bytes, objectName, objectClass, valueName, value)) {
    // The editor's error text is prefixed with the file's name.
    errors::SetError(errors::LastCode(), 0, "\"" + file + "\": " + errors::LastText());
    return false;
  }
  return Store(file, bytes, 0, 0, "");
}

bool TXLocalMachine::WriteSettingsValue(const std::string& file, const std::string& objectName,
                                        const std::string& objectClass, const std::string& valueName,
                                        const std::string& value) {
  return ChangeSettings(file, objectName, objectClass, valueName, value);
}

bool TXLocalMachine::DeleteSettingsValue(const std::string& file, const std::string& objectName,
                                         const std::string& objectClass, const std::string& valueName) {
  return ChangeSettings(file, objectName, objectClass, valueName, std::nullopt);
}

bool TXLocalMachine::WriteProfile(TXUISysProfileType type, const std::string& file, const std::string& section,
                                  const std::string& key, const std::string& value) {
  // Private profile types use the given file; the others use the file in the registry file's
  // folder.
  bool isPrivate = type == optPrivateProfileSection || type == optPrivateProfileString;
  std::string path = isPrivate ? file : SystemProfilePath();
  if (path.empty()) return Fail(ecGeneral, 0, "no profile file given");
  std::vector<uint8_t> bytes;
  // A missing profile file starts from empty text.
  if (FileInfo(path) && !ReadFile(path, bytes)) return false;
  std::string text = EditProfileText(std::string(bytes.begin(), bytes.end()), type, section, key, value);
  return Store(path, Bytes(text), 0, 0, "");
}

// --- programs, messages, system parameters

bool TXLocalMachine::RunProgram(const std::string& path, const std::string& parameters,
                                const std::string& workingFolder, bool minimized) {
  // Programs here have no window state to start in: `minimized` has no counterpart.
  (void)minimized;
  // Parameters are split the same way as for launchers.
  return LaunchProgram(path, SplitParameters(parameters), workingFolder);
}

bool TXLocalMachine::SendWindowMessage(const TXWindowMessage& message) {
  // The one message that Norvane programs accept from other processes arrives
  // on their request socket; there are no other windows to send messages to.
  if (!SameText(message.msgName, kActivateMessage))
    return Fail(ecGeneral, 0,
                "the window message \"" + (message.msgName.empty() ? std::to_string(message.wndMsg) : message.msgName) +
                    "\" has no counterpart on this machine");
  // The request word is chosen by wParam and carries lParam: wParam 1 with lParam 5 gives "open
  // 5".
  std::string line;
  switch (message.wParam) {
    case 0:
      line = "activate " + std::to_string(message.lParam);
      break;
    case 1:
      line = "open " + std::to_string(message.lParam);
      break;
    case 2:
      line = "terminate";
      break;
    default:
      return Fail(ecGeneral, 0, "unknown request " + std::to_string(message.wParam) + " of " + kActivateMessage);
  }
  // A request goes to one program named by its title, so a broadcast or an empty title is refused.
  if (message.broadcast || message.wndTitle.empty()) return Fail(ecGeneral, 0, "a request needs a program's title");
  // A program that is not running has nothing to receive the request: the
  // message would have reached no window.
  return SendProgramRequest(message.wndTitle, line);
}

bool TXLocalMachine::SystemParameters(uint32_t action, uint32_t uiParam, TXUISysParametersOptions options) {
  (void)uiParam;
  (void)options;
  // Every action fails; the action number is recorded as the error's code.
  return Fail(ecGeneral, static_cast<int32_t>(action),
              "the system parameter action " + std::to_string(action) + " has no counterpart on this machine");
}

// --- the person installing

bool TXLocalMachine::Confirm(const std::string& question) { return m_silent || m_console.Ask(question, false); }

void TXLocalMachine::ShowFailure(const TXUICustomItem& item, const TXErrorData& error, bool aborting) {
  std::string what = item.DisplayText();
  std::string text = error.text;
  // For a folder failure, the reason that CreateFolder saved replaces the generic text.
  if (error.code == ecInstallFolder && !m_folderFailure.empty()) text = m_folderFailure;
  // An empty text, or one that only repeats the item's own text, becomes "failed".
  if (text.empty() || text == what) text = "failed";
  m_console.Warn(std::string(aborting ? "Error: " : "Warning: ") + what + ": " + text);
}

void TXLocalMachine::RecordUndo(std::unique_ptr<TXUICustomItem> undo) {
  // Each item is tagged with the current journal length, so TakeRunUndo places it after the
  // changes made so far. A null item is ignored.
  if (undo) m_recorded.emplace_back(m_journal.size(), std::move(undo));
}

std::string TXLocalMachine::SystemProfilePath() const { return ParentFolder(m_registry.Path()) + "win.ini"; }

}  // namespace kelo
