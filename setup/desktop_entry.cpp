/*
 * Builds the text of a freedesktop launcher for a shortcut. DesktopEntryText splits the parameter
 * text into arguments with SplitParameters and quotes the target and each argument with
 * QuoteExecArgument. It then escapes the finished Exec line once more with EntryValue, as it does
 * every other string value. The order matters: Exec quoting comes first and value escaping second,
 * so a backslash added by the quoting is doubled again on the line.
 */
#include "setup/desktop_entry.h"

#include <vector>

namespace kelo {
namespace {

// A string value of a desktop entry: one line, backslashes escaped.
std::string EntryValue(std::string_view text) {
  // Each of these four characters becomes a two-character escape, so the value stays on one line.
  // Every other byte, including the bytes of UTF-8 text, is copied as it stands.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string QuoteExecArgument(std::string_view argument) {
  // An argument such as "a b" holds a space and becomes "\"a b\"". An empty argument always takes
  // the quoted form "", so it still counts as an argument.
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`=";
  std::string out;
  if (!argument.empty() && argument.find_first_of(kReserved) == std::string_view::npos) {
    out = argument;
  } else {
    out = "\"";
    for (char c : argument) {
      // Inside double quotes only these four characters keep a meaning, so only they get a
      // backslash: C:\x holds a reserved backslash and becomes "C:\\x".
      if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  // A literal percent sign is doubled: single ones introduce field codes.
  std::string doubled;
  // The doubling runs after the quoting, so it covers both the bare and the quoted form; 50%
  // becomes 50%%.
  for (char c : out) {
    doubled += c;
    if (c == '%') doubled += '%';
  }
  return doubled;
}

// A quote toggles the quoted state and is dropped, but it marks an argument as begun, so `a "b c"
// ""` gives a, "b c" and an empty argument. Quotes inside a word join its parts: x"y z" gives "xy
// z". An unclosed quote runs to the end of the text.
std::vector<std::string> SplitParameters(std::string_view parameters) {
  std::vector<std::string> args;
  std::string current;
  bool inArg = false, quoted = false;
  for (char c : parameters) {
    if (c == '"') {
      quoted = !quoted;
      inArg = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArg) args.push_back(std::move(current));
      current.clear();
      inArg = false;
    } else {
      current += c;
      inArg = true;
    }
  }
  // The last argument has no blank after it, so it is taken here.
  if (inArg) args.push_back(std::move(current));
  return args;
}

std::string DesktopEntryText(std::string_view name, const TXShortcut& shortcut) {
  std::string exec = QuoteExecArgument(shortcut.target);
  for (const std::string& arg : SplitParameters(shortcut.parameters)) exec += " " + QuoteExecArgument(arg);

  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + EntryValue(name) + "\n";
  if (!shortcut.description.empty()) text += "Comment=" + EntryValue(shortcut.description) + "\n";
  // The Exec line is escaped after quoting: the argument a\b quotes to "a\\b" and appears on the
  // line as "a\\\\b".
  text += "Exec=" + EntryValue(exec) + "\n";
  if (!shortcut.workingFolder.empty()) text += "Path=" + EntryValue(shortcut.workingFolder) + "\n";
  text += "Icon=x-office-calendar\nTerminal=false\nCategories=Utility;Calendar;\n";
  return text;
}

}  // namespace kelo
