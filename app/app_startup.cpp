/*
 * Decides whether the program may start and where it keeps its data. A per-user lock file keeps a
 * second copy from running. ResolveDataFolder picks card mode, demo, the registry value or the
 * base folder, and ProbeFolder must then prove that folder writable; an existing folder is
 * accepted read-only only when the options allow it. The update reminder works in whole days:
 * RunUpdateReminder truncates Now() to a day number, asks only when UpdateReminderDue agrees, and
 * stores that day whatever the answer.
 */
#include "app/app_startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>

#include "app/user_prompt.h"
#include "core/clock.h"
#include "core/file_names.h"
#include "core/text.h"

namespace kelo {
namespace fs = std::filesystem;

namespace {

// The CardMode value of "card.ini": lines of name=value; a missing file, value or
// a value that is not a number count as 0.
int cardMode(const std::string& programFolder) {
  // A file that cannot be opened never enters the loop and yields 0.
  std::ifstream in(programFolder + "card.ini");
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l = TrimView(line);
    size_t eq = l.find('=');
    // Lines without '=' are skipped; the name before it is trimmed and compared by SameText, so "
    // CardMode = 2 " counts.
    if (eq == std::string_view::npos || !SameText(TrimView(l.substr(0, eq)), "CardMode")) continue;
    std::string_view v = TrimView(l.substr(eq + 1));
    int n = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    // Only the first CardMode line counts, and its whole value must parse: "3" gives 3, while "3x"
    // or "" gives 0 even if a later line holds a number.
    return r.ec == std::errc() && r.ptr == v.data() + v.size() ? n : 0;
  }
  return 0;
}

bool isDemoSwitch(const std::string& arg) { return SameText(arg, "/demo") || SameText(arg, "--demo"); }

std::string sanitizeFileName(const std::string& title) {
  std::string out;
  // Slashes, spaces and colons become '_' so the title stays one file name: "A: B/C" gives
  // "A__B_C".
  for (char c : title) out += (c == '/' || c == ' ' || c == ':') ? '_' : c;
  return out;
}

}  // namespace

TXSingleInstance::TXSingleInstance(const std::string& title, const std::string& folder) {
  std::string dir = folder;
  if (dir.empty()) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A given folder always wins; an unset or empty XDG_RUNTIME_DIR falls back to the temporary
    // folder.
    dir = runtime && *runtime ? runtime : fs::temp_directory_path().string();
  }
  // The user id in the name keeps users apart: title "Kelo App" with uid 1000 gives
  // "Kelo_App-1000.lock" in that folder.
  m_path = WithSlash(dir) + sanitizeFileName(title) + "-" + std::to_string(::getuid()) + ".lock";
  // The file is opened without O_EXCL, so a file left by an ended run is reused; only the lock
  // decides.
  int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // LOCK_NB makes a held lock fail at once instead of waiting; closing the descriptor leaves m_fd
  // at -1, so Acquired() answers false.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  // The open descriptor holds the lock until the destructor closes it.
  m_fd = fd;
}

TXSingleInstance::~TXSingleInstance() {
  if (m_fd >= 0) ::close(m_fd);
}

bool ProbeFolder(const std::string& folder) {
  std::error_code ec;
  // Creation errors are ignored here; the open below fails when the folder is missing or not
  // writable.
  fs::create_directories(folder, ec);
  std::string probe = FirstFreeName(WithSlash(folder) + "tmp.tmp");
  // O_EXCL makes the open fail rather than reuse an existing file, so the probe never overwrites
  // one.
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  // The folder passes only when the probe can also be deleted again.
  return ::unlink(probe.c_str()) == 0;
}

TXDataFolder ResolveDataFolder(const TXDataFolderOptions& o, TXRegistryFile& registry) {
  TXDataFolder result;
  // An empty regKey leaves this empty too, and every registry read and write below is then
  // skipped.
  const std::string regKey = o.regKey.empty() ? std::string() : "Software\\" + o.regKey;
  // Card mode comes first and keeps data next to the program, ignoring the demo switch and the
  // registry.
  if (cardMode(o.programFolder) > 0) {
    result.cardMode = true;
    result.folder = WithSlash(WithSlash(o.programFolder) + o.dataExt);
  } else if (std::any_of(o.arguments.begin(), o.arguments.end(), isDemoSwitch)) {
    result.demo = true;
    result.folder = WithSlash(WithSlash(o.baseDataFolder) + "demo/" + o.dataExt);
  } else {
    // A stored value is used as given; only a missing or empty one makes the base folder the
    // choice and writes it back, so later starts read it from the registry.
    if (!regKey.empty()) result.folder = registry.ReadString(regKey, "DataFolder");
    if (result.folder.empty()) {
      result.folder = WithSlash(WithSlash(o.baseDataFolder) + o.dataExt);
      if (!regKey.empty()) registry.Write(regKey, "DataFolder", TXRegValue::String(result.folder));
    }
    result.folder = WithSlash(result.folder);
  }
  // Every branch must pass the write test; failing it, an existing folder is accepted read-only
  // only when allowReadOnly is set.
  if (ProbeFolder(result.folder)) return result;
  if (o.allowReadOnly && fs::is_directory(result.folder)) {
    result.readOnly = true;
    return result;
  }
  // An empty folder tells the caller that the start must fail.
  result.folder.clear();
  return result;
}

bool UpdateReminderDue(double today, double stored) {
  const double firstDay = EncodeDateTime(2014, 6, 1);
  // Days are compared by their integer parts, so the time of day never matters.
  if (static_cast<long long>(today) < static_cast<long long>(firstDay)) return false;
  // Zero means no date is stored yet; a stored day 100 makes the reminder due from day 130 on.
  return stored == 0 || static_cast<long long>(stored) + 30 <= static_cast<long long>(today);
}

std::string UpdateReminderText(const std::string& fourPartVersion) {
  return "You are using Presento - Kelo Calendar Publisher version " + fourPartVersion +
         "\r\nThis product is frequently updated. Would you like to check for updates now?";
}

bool RunUpdateReminder(TXRegistryFile& registry, TXUserPrompt& prompt, const std::string& fourPartVersion) {
  // Truncating makes the stored value a whole day, matching the comparison in UpdateReminderDue.
  const double today = static_cast<double>(static_cast<long long>(Now()));
  if (!UpdateReminderDue(today, registry.ReadDouble(kReminderKey, kReminderValue))) return false;
  const int answer = prompt.Ask(TXMessageIcon::Question, UpdateReminderText(fourPartVersion),
                                {{"Check Now", kCheckNow}, {"No Thanks", kNoThanks}});
  // Written after the prompt whatever the answer, so No Thanks also silences the reminder for 30
  // days.
  registry.Write(kReminderKey, kReminderValue, TXRegValue::Double(today));
  return answer == kCheckNow;
}

}  // namespace kelo
