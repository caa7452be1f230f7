/*
 * Implements the helpers behind the command-line commands. ArgParser sorts arguments into
 * positional words and named options kept in a multimap, so repeated options keep every value and
 * Value answers the last one. ParseInt and ParseSize accept only whole positive-or-signed numbers
 * of the expected form. UsageError and Failure print "kelopub <command>: ..." lines and return the
 * exit code. TerminalProgress subscribes to progress notifications when built, unsubscribes when
 * destroyed, and either redraws a bar or prints section names.
 */
#include "app/cli/cli_support.h"

#include <charconv>

#include "core/errors.h"

namespace kelo::cli {

ArgParser::ArgParser(std::set<std::string, std::less<>> valueOptions, std::set<std::string, std::less<>> flags)
    : m_valueOptions(std::move(valueOptions)), m_flags(std::move(flags)) {}

// A bare "--", and any word not starting with "--" such as "-o", is positional. A value option
// takes the next argument even when that argument starts with "--". Parse stops at the first
// error, keeping what it collected, and never clears earlier results.
bool ArgParser::Parse(Args args) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (!a.starts_with("--") || a == "--") {
      m_positional.emplace_back(a);
      continue;
    }
    std::string_view name = a.substr(2);
    std::optional<std::string_view> inlineValue;
    if (size_t eq = name.find('='); eq != std::string_view::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (m_flags.count(name)) {
      if (inlineValue) {
        m_error = "option --" + std::string(name) + " takes no value";
        return false;
      }
      // A flag is stored with an empty value so that Has finds it.
      m_values.emplace(std::string(name), std::string());
    } else if (m_valueOptions.count(name)) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) {
          m_error = "option --" + std::string(name) + " needs a value";
          return false;
        }
        inlineValue = args[++i];
      }
      m_values.emplace(std::string(name), std::string(*inlineValue));
    } else {
      m_error = "unknown option --" + std::string(name);
      return false;
    }
  }
  return true;
}

bool ArgParser::Has(std::string_view name) const { return m_values.find(name) != m_values.end(); }

std::optional<std::string> ArgParser::Value(std::string_view name) const {
  auto range = m_values.equal_range(name);
  if (range.first == range.second) return std::nullopt;
  // A multimap keeps equal keys in insertion order, so the element before the range's end is the
  // last given.
  return std::prev(range.second)->second;  // the last one given wins
}

std::string ArgParser::ValueOr(std::string_view name, std::string fallback) const {
  auto v = Value(name);
  return v ? *v : std::move(fallback);
}

std::vector<std::string> ArgParser::Values(std::string_view name) const {
  std::vector<std::string> out;
  auto range = m_values.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
  return out;
}

bool ParseInt(std::string_view text, int& value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed and be non-empty. Example: "12" gives 12, while "12a", " 12"
  // and out-of-range numbers fail.
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty();
}

bool ParseSize(std::string_view text, int& width, int& height) {
  // The split is at the first x or X: "160x160" gives 160 and 160. "0x10" and "100" fail, though
  // width may already have been written.
  size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  return ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) && width > 0 && height > 0;
}

int UsageError(std::ostream& err, std::string_view command, std::string_view usage, const std::string& message) {
  err << "kelopub " << command << ": " << message << "\nusage: kelopub " << usage << "\n";
  return exitUsage;
}

int Failure(std::ostream& err, std::string_view command, const std::string& message) {
  err << "kelopub " << command << ": " << message;
  std::string detail = errors::LastText();
  // The detail is appended only when the message does not already contain it, so it is never
  // printed twice.
  if (!detail.empty() && message.find(detail) == std::string::npos) err << ": " << detail;
  err << "\n";
  return exitFailed;
}

TerminalProgress::TerminalProgress(TXObservable& source, std::ostream& out, bool interactive)
    : m_source(source), m_out(out), m_interactive(interactive) {
  // The source must outlive this object; the destructor unsubscribes.
  m_source.Subscribe(TXProgressAspect::StaticClass(), ObserverCallback::Of<&TerminalProgress::On>(this));
}

TerminalProgress::~TerminalProgress() {
  m_source.UnsubscribeObject(this);
  // Ends a drawn line even when the caller never called Done.
  Done();
}

void TerminalProgress::On(TXNotification& n) {
  if (auto* p = n.As<TXProgressChangedAspect>()) {
    m_position = p->position;
    if (m_interactive) Draw();
  } else if (auto* s = n.As<TXProgressSectionChangedAspect>()) {
    // When not interactive, position changes print nothing and only non-empty section names are
    // printed, one per line.
    m_section = s->sectionText;
    if (m_interactive)
      Draw();
    else if (!m_section.empty())
      m_out << m_section << "\n";
  }
}

void TerminalProgress::Draw() {
  constexpr int kWidth = 30;
  // Position runs on a 0 to 1000 scale. Example: 500 fills 15 of 30 cells and prints " 50%",
  // padded to three digits. "\x1b[K" clears whatever a longer earlier line left behind.
  int filled = m_position * kWidth / 1000;
  m_out << "\r[" << std::string(static_cast<size_t>(filled), '#') << std::string(static_cast<size_t>(kWidth - filled), ' ')
        << "] " << (m_position / 10 < 10 ? "  " : m_position / 10 < 100 ? " " : "") << m_position / 10 << "%  "
        << m_section << "\x1b[K" << std::flush;
  m_drawn = true;
}

void TerminalProgress::Done() {
  // The newline is printed once; the reset keeps a later call, such as the destructor's, silent.
  if (m_drawn) m_out << "\n" << std::flush;
  m_drawn = false;
}

}  // namespace kelo::cli
