#include "core/rtf_text.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/text.h"

namespace kelo {
namespace {

struct CharFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int halfPoints = 24;  // \fs: font size in half points; RTF's default is 12 points
  int color = 0;        // \cf: index into the colour table; 0 is the text's own colour

  bool operator==(const CharFormat&) const = default;
};

struct ParaFormat {
  int leftIndent = 0;  // all in twips (1/20 point)
  int firstIndent = 0;
  int spaceBefore = 0;
  int spaceAfter = 0;
  char align = 'l';  // l, c, r or j
};

struct Group {
  CharFormat chars;
  ParaFormat para;  // RTF keeps paragraph formats in the group state too
  bool skip = false;
  bool colorTable = false;
  int unicodeSkip = 1;  // characters that follow a \u character as its fallback
};

// What the reader hands on: runs of text in one character format and breaks.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Text(const std::string& utf8, const CharFormat& format) = 0;
  // A paragraph end (\par) or a line break inside the paragraph (\line).
  virtual void Break(bool paragraph, const ParaFormat& format) = 0;
  virtual void Tab(const CharFormat& format) = 0;
  virtual void Color(uint32_t rgb) = 0;  // the next entry of the colour table
};

// Destinations whose text is not part of the document.
bool SkippedDestination(std::string_view word) {
  static constexpr std::string_view kSkipped[] = {"fonttbl",   "stylesheet",   "info",      "pict",
                                                  "header",    "footer",       "footnote",  "listtable",
                                                  "object",    "themedata",    "latentstyles", "generator",
                                                  "listoverridetable", "filetbl", "revtbl", "xmlnstbl"};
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
      {"endash", "\u2013"},    {"emdash", "\u2014"}, {"lquote", "\u2018"},  {"rquote", "\u2019"},
      {"ldblquote", "\u201C"}, {"rdblquote", "\u201D"}, {"bullet", "\u2022"}, {"emspace", " "},
      {"enspace", " "},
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

bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// One pass over the document. Text is gathered in the Windows-1252 code page
// and handed on in UTF-8 whenever the format may change.
class Reader {
 public:
  explicit Reader(Sink& sink) : m_sink(sink) {}

  void Read(std::string_view rtf) {
    m_rtf = rtf;
    m_stack.assign(1, Group{});
    size_t i = 0;
    while (i < m_rtf.size()) {
      const char c = m_rtf[i];
      if (c == '{') {
        Flush();
        m_stack.push_back(m_stack.back());
        ++i;
      } else if (c == '}') {
        Flush();
        if (m_stack.size() > 1) m_stack.pop_back();
        ++i;
      } else if (c == '\r' || c == '\n') {
        ++i;  // line ends in the source are not text
      } else if (c != '\\') {
        Emit(c);
        ++i;
      } else if (i + 1 >= m_rtf.size()) {
        break;
      } else if (IsAlpha(m_rtf[i + 1])) {
        i = ControlWord(i + 1);
      } else {
        i = ControlSymbol(i + 1);
      }
    }
    Flush();
  }

 private:
  Group& Top() { return m_stack.back(); }

  void Emit(char c) {
    if (m_pendingSkip > 0) {
      --m_pendingSkip;
      return;
    }
    if (Top().colorTable) {
      if (c == ';') {
        m_sink.Color(m_rgb);
        m_rgb = 0;
      }
      return;
    }
    if (!Top().skip) m_ansi += c;
  }

  void EmitUtf8(const std::string& text) {
    if (Top().skip || Top().colorTable) return;
    m_text += AnsiToUtf8(m_ansi);
    m_ansi.clear();
    m_text += text;
  }

  void Flush() {
    m_text += AnsiToUtf8(m_ansi);
    m_ansi.clear();
    if (!m_text.empty()) m_sink.Text(m_text, Top().chars);
    m_text.clear();
  }

  // `i` is at the word's first letter; answers the index behind the word.
  size_t ControlWord(size_t i) {
    const size_t start = i;
    while (i < m_rtf.size() && IsAlpha(m_rtf[i])) ++i;
    const std::string_view word = m_rtf.substr(start, i - start);
    bool hasNumber = false;
    long number = 0;
    if (i < m_rtf.size() && (m_rtf[i] == '-' || IsDigit(m_rtf[i]))) {
      const bool negative = m_rtf[i] == '-';
      if (negative) ++i;
      // At most 9 digits count, so the number cannot overflow.
      for (int digits = 0; i < m_rtf.size() && IsDigit(m_rtf[i]); ++i, ++digits)
        if (digits < 9) number = number * 10 + (m_rtf[i] - '0');
      if (negative) number = -number;
      hasNumber = true;
    }
    if (i < m_rtf.size() && m_rtf[i] == ' ') ++i;  // the delimiter belongs to the word
    Apply(word, hasNumber, number);
    return i;
  }

  void Apply(std::string_view word, bool hasNumber, long number) {
    Group& g = Top();
    const int value = static_cast<int>(number);
    const bool on = !hasNumber || number != 0;
    if (const char* text = WordCharacter(word)) {
      if (m_pendingSkip == 0) EmitUtf8(text);
      return;
    }
    if (word == "u" && hasNumber) {
      EmitUtf8(Utf8Of(static_cast<char32_t>(number < 0 ? number + 65536 : number)));
      m_pendingSkip = g.unicodeSkip;
      return;
    }
    // Everything else may change the format: the text so far is handed on first.
    Flush();
    if (SkippedDestination(word)) {
      g.skip = true;
    } else if (word == "colortbl") {
      g.colorTable = true;
      m_rgb = 0;
    } else if (word == "red" || word == "green" || word == "blue") {
      const int shift = word == "red" ? 16 : word == "green" ? 8 : 0;
      m_rgb = (m_rgb & ~(0xFFu << shift)) | (static_cast<uint32_t>(value & 0xFF) << shift);
    } else if (word == "uc" && hasNumber) {
      g.unicodeSkip = value;
    } else if (word == "par" || word == "line") {
      if (!g.skip && !g.colorTable) m_sink.Break(word == "par", g.para);
    } else if (word == "tab") {
      if (!g.skip && !g.colorTable) m_sink.Tab(g.chars);
    } else if (word == "pard") {
      g.para = ParaFormat{};
    } else if (word == "plain") {
      g.chars = CharFormat{};
    } else if (word == "b") {
      g.chars.bold = on;
    } else if (word == "i") {
      g.chars.italic = on;
    } else if (word == "ul") {
      g.chars.underline = on;
    } else if (word == "ulnone") {
      g.chars.underline = false;
    } else if (word == "fs" && hasNumber && number > 0 && number < 1000) {
      g.chars.halfPoints = value;
    } else if (word == "cf" && hasNumber && number >= 0) {
      g.chars.color = value;
    } else if (word == "li" && hasNumber) {
      g.para.leftIndent = value;
    } else if (word == "fi" && hasNumber) {
      g.para.firstIndent = value;
    } else if (word == "sa" && hasNumber) {
      g.para.spaceAfter = value;
    } else if (word == "sb" && hasNumber) {
      g.para.spaceBefore = value;
    } else if (word == "ql" || word == "qc" || word == "qr" || word == "qj") {
      g.para.align = word[1];
    }
  }

  // `i` is at the symbol behind the backslash; answers the index behind it.
  size_t ControlSymbol(size_t i) {
    const char symbol = m_rtf[i++];
    if (symbol == '\'') {
      const int hi = i < m_rtf.size() ? HexValue(m_rtf[i]) : -1;
      const int lo = i + 1 < m_rtf.size() ? HexValue(m_rtf[i + 1]) : -1;
      if (hi >= 0 && lo >= 0) {
        Emit(static_cast<char>(hi * 16 + lo));
        i += 2;
      }
    } else if (symbol == '*') {
      Top().skip = true;  // an optional destination this reader does not know
    } else if (symbol == '~') {
      Emit('\xA0');
    } else if (symbol == '\\' || symbol == '{' || symbol == '}') {
      Emit(symbol);
    } else if (symbol == '\r' || symbol == '\n') {
      Flush();
      if (!Top().skip && !Top().colorTable) m_sink.Break(true, Top().para);
    }
    // "\-" (optional hyphen), "\_" and other symbols add nothing.
    return i;
  }

  static std::string Utf8Of(char32_t c) {
    std::string s;
    AppendUtf8(s, c);
    return s;
  }

  Sink& m_sink;
  std::string_view m_rtf;
  std::vector<Group> m_stack;
  std::string m_ansi;  // Windows-1252 bytes not yet converted
  std::string m_text;  // UTF-8 text not yet handed on
  int m_pendingSkip = 0;  // fallback characters still to drop after \u
  uint32_t m_rgb = 0;
};

class TextSink : public Sink {
 public:
  void Text(const std::string& utf8, const CharFormat&) override { out += utf8; }
  void Break(bool, const ParaFormat&) override { out += '\n'; }
  void Tab(const CharFormat&) override { out += '\t'; }
  void Color(uint32_t) override {}
  std::string out;
};

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

// Twips as whole pixels at 96 dots per inch (15 twips a pixel).
int Pixels(int twips) { return twips / 15; }

class HtmlSink : public Sink {
 public:
  void Text(const std::string& utf8, const CharFormat& format) override {
    m_paragraph += "<span style=\"" + Style(format) + "\">";
    AppendEscaped(m_paragraph, utf8);
    m_paragraph += "</span>";
  }
  void Break(bool paragraph, const ParaFormat& format) override {
    if (!paragraph) {
      m_paragraph += "<br/>";
      return;
    }
    EndParagraph(format);
  }
  void Tab(const CharFormat& format) override { Text("\t", format); }
  void Color(uint32_t rgb) override { m_colors.push_back(rgb); }

  std::string Page(const ParaFormat& last) {
    if (!m_paragraph.empty()) EndParagraph(last);
    return "<html><body>" + m_body + "</body></html>";
  }

 private:
  std::string Style(const CharFormat& f) const {
    std::string s = "font-size:" + std::to_string(f.halfPoints / 2) + (f.halfPoints % 2 ? ".5pt" : "pt");
    if (f.bold) s += ";font-weight:bold";
    if (f.italic) s += ";font-style:italic";
    if (f.underline) s += ";text-decoration:underline";
    // Colour 0 and colours past the table are the text's own colour.
    if (f.color > 0 && static_cast<size_t>(f.color) < m_colors.size()) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "#%06x", static_cast<unsigned>(m_colors[static_cast<size_t>(f.color)] & 0xFFFFFF));
      s += ";color:";
      s += hex;
    }
    return s;
  }

  void EndParagraph(const ParaFormat& f) {
    std::string style = "margin-top:" + std::to_string(Pixels(f.spaceBefore)) +
                        "px;margin-bottom:" + std::to_string(Pixels(f.spaceAfter)) +
                        "px;margin-left:" + std::to_string(Pixels(f.leftIndent)) +
                        "px;text-indent:" + std::to_string(Pixels(f.firstIndent)) + "px";
    if (f.align == 'c') style += ";text-align:center";
    if (f.align == 'r') style += ";text-align:right";
    if (f.align == 'j') style += ";text-align:justify";
    // An empty paragraph keeps its line.
    m_body += "<p style=\"" + style + "\">" + (m_paragraph.empty() ? std::string("&nbsp;") : m_paragraph) + "</p>\n";
    m_paragraph.clear();
  }

  std::vector<uint32_t> m_colors;
  std::string m_paragraph;
  std::string m_body;
};

bool IsRtf(std::string_view text) { return text.starts_with("{\\rtf"); }

}  // namespace

std::string RtfToText(std::string_view rtf) {
  if (!IsRtf(rtf)) return std::string(rtf);
  TextSink sink;
  Reader(sink).Read(rtf);
  return sink.out;
}

std::string RtfToHtml(std::string_view rtf) {
  HtmlSink sink;
  if (!IsRtf(rtf)) {
    // Plain text: one paragraph per line.
    size_t start = 0;
    while (start <= rtf.size()) {
      size_t end = rtf.find('\n', start);
      if (end == std::string_view::npos) end = rtf.size();
      std::string_view line = rtf.substr(start, end - start);
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (!line.empty()) sink.Text(std::string(line), CharFormat{});
      if (end == rtf.size()) break;
      sink.Break(true, ParaFormat{});
      start = end + 1;
    }
    return sink.Page(ParaFormat{});
  }
  Reader(sink).Read(rtf);
  return sink.Page(ParaFormat{});
}

}  // namespace kelo
