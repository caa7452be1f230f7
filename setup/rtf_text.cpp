#include "setup/rtf_text.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/text.h"

namespace kelo {
namespace {

// Destinations whose text is not part of the document.
bool SkippedDestination(std::string_view word) {
  static constexpr std::string_view kSkipped[] = {"fonttbl",   "colortbl",     "stylesheet", "info",      "pict",
                                                  "header",    "footer",       "footnote",   "listtable", "object",
                                                  "themedata", "latentstyles", "generator"};
  for (std::string_view s : kSkipped)
    if (word == s) return true;
  return false;
}

// Control words that stand for one character.
const char* WordCharacter(std::string_view word) {
  struct Entry {
    std::string_view word;
    const char* text;
  };
  static constexpr Entry kWords[] = {
      {"par", "\n"},           {"line", "\n"},       {"tab", "\t"},        {"endash", "\u2013"},
      {"emdash", "\u2014"},    {"lquote", "\u2018"}, {"rquote", "\u2019"}, {"ldblquote", "\u201C"},
      {"rdblquote", "\u201D"}, {"bullet", "\u2022"}, {"emspace", " "},     {"enspace", " "},
  };
  for (const Entry& e : kWords)
    if (e.word == word) return e.text;
  return nullptr;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

struct Group {
  bool skip = false;
  int unicodeSkip = 1;  // characters that follow a \u character as its fallback
};

}  // namespace

std::string RtfToText(std::string_view rtf) {
  if (!rtf.starts_with("{\\rtf")) return std::string(rtf);
  std::string out;
  std::string ansi;  // Windows-1252 bytes waiting to be converted
  auto flush = [&] {
    if (!ansi.empty()) out += AnsiToUtf8(ansi);
    ansi.clear();
  };
  std::vector<Group> stack{Group{}};
  int pendingSkip = 0;  // fallback characters still to drop after \u
  auto emit = [&](char c) {
    if (pendingSkip > 0) {
      --pendingSkip;
      return;
    }
    if (!stack.back().skip) ansi += c;
  };

  size_t i = 0;
  while (i < rtf.size()) {
    char c = rtf[i];
    if (c == '{') {
      stack.push_back(stack.back());
      ++i;
    } else if (c == '}') {
      // The bottom group is never popped, so an extra '}' cannot leave back() without a group.
      if (stack.size() > 1) stack.pop_back();
      ++i;
    } else if (c == '\r' || c == '\n') {
      ++i;
    } else if (c != '\\') {
      emit(c);
      ++i;
    } else if (i + 1 >= rtf.size()) {
      // A backslash that is the last character ends the text.
      break;
    } else if (std::isalpha(static_cast<unsigned char>(rtf[i + 1]))) {
      size_t start = ++i;
      while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i]))) ++i;
      std::string_view word = rtf.substr(start, i - start);
      bool hasNumber = false;
      long number = 0;
      size_t numStart = i;
      if (i < rtf.size() && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i])))) {
        ++i;
        while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i]))) ++i;
        number = std::strtol(std::string(rtf.substr(numStart, i - numStart)).c_str(), nullptr, 10);
        hasNumber = true;
      }
      // Only one space is consumed here; any further spaces are read as text.
      if (i < rtf.size() && rtf[i] == ' ') ++i;  // the delimiter belongs to the word
      Group& g = stack.back();
      // The flag is set on the current group, the copy made at its '{', so skipping ends at the
      // matching '}'.
      if (SkippedDestination(word)) {
        g.skip = true;
      } else if (word == "uc" && hasNumber) {
        g.unicodeSkip = static_cast<int>(number);
      } else if (word == "u" && hasNumber) {
        if (!g.skip) {
          flush();
          AppendUtf8(out, static_cast<char32_t>(number < 0 ? number + 65536 : number));
        }
        pendingSkip = g.unicodeSkip;
      } else if (const char* text = WordCharacter(word)) {
        // A word character met while fallback characters are pending is dropped without counting
        // one down.
        if (!g.skip && pendingSkip == 0) {
          flush();
          out += text;
        }
      }
    } else {
      char symbol = rtf[i + 1];
      i += 2;
      if (symbol == '\'') {
        // For \'e9, hi is 14 and lo is 9, so byte 233 goes to the Windows-1252 buffer. Without two
        // hex digits nothing is emitted, and the following characters are read as text.
        int hi = i < rtf.size() ? HexValue(rtf[i]) : -1;
        int lo = i + 1 < rtf.size() ? HexValue(rtf[i + 1]) : -1;
        if (hi >= 0 && lo >= 0) {
          emit(static_cast<char>(hi * 16 + lo));
          i += 2;
        }
      } else if (symbol == '*') {
        stack.back().skip = true;  // an optional destination this reader does not know
      } else if (symbol == '~') {
        emit('\xA0');
      } else if (symbol == '\\' || symbol == '{' || symbol == '}') {
        emit(symbol);
      } else if (symbol == '\r' || symbol == '\n') {
        if (!stack.back().skip) {
          flush();
          out += '\n';
        }
      }
      // "\-" (optional hyphen), "\_" and other symbols add nothing.
    }
  }
  flush();
  return out;
}

}  // namespace kelo
