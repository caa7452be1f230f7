#pragma once

// Helpers shared by the command-line commands: option parsing and the terminal
// progress bar.

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/cli.h"
#include "core/observable.h"

namespace kelo::cli {

// Splits a command's arguments into positional ones and "--name value" /
// "--name=value" options. Options named in `flags` take no value. Parse fails
// (with a message for the user) on an unknown option or a missing value.
class ArgParser {
 public:
  ArgParser(std::set<std::string, std::less<>> valueOptions, std::set<std::string, std::less<>> flags = {});

  bool Parse(Args args);
  const std::string& Error() const { return m_error; }

  const std::vector<std::string>& Positional() const { return m_positional; }
  bool Has(std::string_view name) const;
  std::optional<std::string> Value(std::string_view name) const;
  std::string ValueOr(std::string_view name, std::string fallback) const;
  // Every value given for a repeatable option, in order.
  std::vector<std::string> Values(std::string_view name) const;

 private:
  std::set<std::string, std::less<>> m_valueOptions;
  std::set<std::string, std::less<>> m_flags;
  std::vector<std::string> m_positional;
  std::multimap<std::string, std::string, std::less<>> m_values;
  std::string m_error;
};

// "1920x1280" -> (1920, 1280); false when not two positive numbers joined by x.
bool ParseSize(std::string_view text, int& width, int& height);
// Parses a whole decimal integer.
bool ParseInt(std::string_view text, int& value);

// Prints a usage error ("kelopub <cmd>: <message>" and the usage line) and answers exitUsage.
int UsageError(std::ostream& err, std::string_view command, std::string_view usage, const std::string& message);
// Prints a failure with the error record's text and answers exitFailed.
int Failure(std::ostream& err, std::string_view command, const std::string& message);

// Shows the progress notifications of an observable (a progress manager or a
// worker) as one terminal line: "[##########          ]  50%  Writing package".
// On a terminal the line is redrawn in place; otherwise only section changes are
// printed, one per line.
class TerminalProgress {
 public:
  TerminalProgress(TXObservable& source, std::ostream& out, bool interactive);
  ~TerminalProgress();
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  // Ends the line (call when the work is over).
  void Done();

 private:
  void On(TXNotification& n);
  void Draw();

  TXObservable& m_source;
  std::ostream& m_out;
  bool m_interactive;
  int m_position = 0;
  std::string m_section;
  bool m_drawn = false;
};

}  // namespace kelo::cli
