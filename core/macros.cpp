/*
 * Runs placeholder substitution in two stages. Registered (function, instance) expanders run in
 * order, each on the previous one's output, and then the built-in text macros run. TXAPSystem and
 * TXAPApp each register a trampoline that casts the instance back and calls Apply; they unregister
 * in their destructors. TXAPSystem fills its folder values from the environment, the passwd entry
 * and the XDG user-dirs file.
 */
#include "core/macros.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/file_names.h"
#include "core/text.h"

namespace kelo {
namespace {

struct Registry {
  std::mutex lock;
  std::vector<std::pair<ExpanderFn, void*>> expanders;
};

Registry& registry() {
  static Registry r;
  return r;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// When $HOME is empty, the passwd entry of the current user supplies the folder.
std::string homeFolder() {
  std::string home = env("HOME");
  if (home.empty()) {
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  return home;
}

// One XDG user folder from user-dirs.dirs ("XDG_DESKTOP_DIR="$HOME/Desktop"").
std::string xdgUserDir(const std::string& key, const std::string& fallback) {
  // Reads lines of the form KEY="value" and strips the quotes. A leading $HOME is replaced, and
  // only an absolute value is accepted. With HOME=/home/u, the line
  // XDG_DESKTOP_DIR="$HOME/Desktop" gives "/home/u/Desktop/". A missing file or key gives home
  // plus fallback.
  std::string home = homeFolder();
  std::string config = env("XDG_CONFIG_HOME");
  if (config.empty()) config = home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l = TrimView(line);
    if (l.empty() || l[0] == '#') continue;
    auto eq = l.find('=');
    if (eq == std::string_view::npos || l.substr(0, eq) != key) continue;
    std::string_view v = l.substr(eq + 1);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    std::string value(v);
    if (value.starts_with("$HOME")) value = home + value.substr(5);
    if (!value.empty() && value[0] == '/') return WithSlash(value);
  }
  return WithSlash(home + "/" + fallback);
}

std::string hostName() {
  char buf[256] = {};
  // The zeroed buffer and the size - 1 keep the name terminated. A failure gives an empty name.
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

std::string userName() {
  if (const passwd* pw = getpwuid(getuid())) return pw->pw_name;
  return env("USER");
}

// "<now>": days, ".", fraction of the day times 10000, both truncated.
std::string nowText() {
  // Example: 45000.75 gives "45000.7500". For -1.25, days is -1 and the fraction is -2500, printed
  // as "-1.2500".
  double now = Now();
  double days = std::trunc(now);
  long long frac = static_cast<long long>(std::trunc((now - days) * 10000.0));
  return std::to_string(static_cast<long long>(days)) + "." + std::to_string(std::llabs(frac));
}

// Applies f to the part of each line after the first marker and drops the marker;
// lines are joined with "\n" and the result trimmed.
template <typename F>
std::string perLine(const std::string& text, std::string_view marker, F f) {
  std::string out;
  size_t start = 0;
  bool first = true;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first marker on a line is acted on; any later marker is part of the text passed to
    // f. Text before the marker is kept, and lines without a marker pass unchanged. Trailing "\r"
    // is dropped, so CRLF input comes out joined with "\n".
    if (size_t at = line.find(marker); at != std::string::npos)
      line = line.substr(0, at) + f(line.substr(at + marker.size()));
    if (!first) out += '\n';
    out += line;
    first = false;
    if (end == text.size()) break;
    start = end + 1;
  }
  return std::string(TrimView(out));
}

// The short name of a path: no short names here, so the path itself when it
// exists and nothing when it does not.
std::string shortPath(const std::string& path) {
  struct stat st {};
  // Unlike PathExists, stat follows links, so a dangling link gives an empty result.
  return ::stat(path.c_str(), &st) == 0 ? path : std::string();
}

bool keptByReg(char32_t c) {
  return c == ' ' || c == '!' || c == '#' || c == '*' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
         c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
}

std::string regName(const std::string& part) {
  std::string out;
  // The part is trimmed, and each decoded character outside the kept set becomes one "_": "My
  // Val/ü" becomes "My Val__".
  for (char32_t c : DecodeUtf8(std::string(TrimView(part)))) out += keptByReg(c) ? static_cast<char>(c) : '_';
  return out;
}

}  // namespace

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // The search continues after the inserted text, so a `to` that contains `from` cannot loop:
    // ("aa", "a", "aa") gives "aaaa".
    pos += to.size();
  }
  return text;
}

std::string ExpandTextMacros(const std::string& input) {
  std::string text = input;
  if (text.find('<') == std::string::npos) return text;
  if (text.find("<now>") != std::string::npos) text = ReplaceAll(text, "<now>", nowText());
  // The whole text changes case, not only the part after the marker. When both "<low>" and "<up>"
  // are present, upper case wins because it runs later.
  if (text.find("<low>") != std::string::npos) text = LowerCase(ReplaceAll(text, "<low>", ""));
  if (text.find("<up>") != std::string::npos) text = UpperCase(ReplaceAll(text, "<up>", ""));
  if (text.find("<short>") != std::string::npos) text = perLine(text, "<short>", shortPath);
  if (text.find("<reg>") != std::string::npos) text = perLine(text, "<reg>", regName);
  return text;
}

std::string Expand(const std::string& input) {
  // The list is copied under the lock and run without it, so an expander may call Expand,
  // RegisterExpander or UnregisterExpander without blocking on the non-recursive mutex.
  std::vector<std::pair<ExpanderFn, void*>> expanders;
  {
    std::lock_guard guard(registry().lock);
    expanders = registry().expanders;
  }
  std::string text = input;
  for (auto& [fn, instance] : expanders) text = fn(instance, text);
  return ExpandTextMacros(text);
}

void RegisterExpander(ExpanderFn fn, void* instance) {
  std::lock_guard guard(registry().lock);
  registry().expanders.emplace_back(fn, instance);
}

void UnregisterExpander(ExpanderFn fn, void* instance) {
  std::lock_guard guard(registry().lock);
  auto& list = registry().expanders;
  // Only the first matching pair is removed. A pair registered twice stays registered once.
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->first == fn && it->second == instance) {
      list.erase(it);
      return;
    }
  }
}

// --- system object ---

namespace {
std::string systemExpander(void* i, const std::string& t) { return static_cast<TXAPSystem*>(i)->Apply(t); }
std::string appExpander(void* i, const std::string& t) { return static_cast<TXAPApp*>(i)->Apply(t); }
}  // namespace

TXAPSystem::~TXAPSystem() {
  if (m_registered) UnregisterExpander(systemExpander, this);
}

void TXAPSystem::Initialize() {
  std::string home = homeFolder();
  std::string tmp = env("TMPDIR");
  std::string data = env("XDG_DATA_HOME");
  // The placeholders point to string literals, so the string_views stay valid for the object's
  // lifetime.
  m_values = {
      {"<win>", "/"},
      {"<sys>", "/usr/bin/"},
      {"<tmp>", WithSlash(tmp.empty() ? "/tmp" : tmp)},
      {"<pf>", "/opt/"},
      {"<wpf>", ""},
      {"<home>", WithSlash(home)},
      {"<desk>", xdgUserDir("XDG_DESKTOP_DIR", "Desktop")},
      {"<appdata>", WithSlash(data.empty() ? home + "/.local/share" : data)},
      {"<mydoc>", xdgUserDir("XDG_DOCUMENTS_DIR", "Documents")},
      {"<mymusic>", xdgUserDir("XDG_MUSIC_DIR", "Music")},
      {"<mypictures>", xdgUserDir("XDG_PICTURES_DIR", "Pictures")},
      {"<com>", hostName()},
      {"<user>", userName()},
  };
  // m_registered keeps a repeated Initialize from registering the same instance twice; values are
  // recomputed each time.
  if (!m_registered) RegisterExpander(systemExpander, this);
  m_registered = true;
}

std::string TXAPSystem::Apply(const std::string& text) const {
  if (text.find('<') == std::string::npos) return text;
  std::string out = text;
  // Placeholders are replaced in table order over the whole text, so a value inserted earlier is
  // also searched for later placeholders.
  for (const Entry& e : m_values) out = ReplaceAll(std::move(out), e.placeholder, e.value);
  return out;
}

std::string TXAPSystem::Value(std::string_view placeholder) const {
  for (const Entry& e : m_values)
    if (e.placeholder == placeholder) return e.value;
  // Unknown placeholders, and every placeholder before Initialize, give an empty string.
  return {};
}

// --- application object ---

TXAPApp::~TXAPApp() {
  if (m_registered) UnregisterExpander(appExpander, this);
}

void TXAPApp::Initialize() {
  char buf[4096];
  // readlink does not terminate the buffer, so n gives the length. A failure leaves the program
  // path and folder unchanged.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) SetExePath(std::string(buf, static_cast<size_t>(n)));
  if (!m_registered) RegisterExpander(appExpander, this);
  m_registered = true;
}

void TXAPApp::SetExePath(const std::string& path) {
  m_exen = path;
  // Example: "/opt/kelo/bin/kelo" gives the folder "/opt/kelo/bin/".
  m_exe = ParentFolder(path);
}

std::string TXAPApp::Apply(const std::string& text) const {
  if (text.find('<') == std::string::npos) return text;
  // "<exe>" never matches inside "<exen>": the bracket closes it.
  std::string out = ReplaceAll(text, "<exe>", m_exe);
  out = ReplaceAll(std::move(out), "<exen>", m_exen);
  // "<data>" becomes an empty string until SetDataFolder has been called.
  return ReplaceAll(std::move(out), "<data>", m_data);
}

}  // namespace kelo
