/*
 * Turns raw file bytes into UTF-8 text. DecodeTextFile picks the encoding from the start of the
 * data: a UTF-16 byte order mark in either order selects Utf16ToUtf8. Otherwise a UTF-8 mark is
 * dropped, and the bytes are kept as they are when IsUtf8 accepts them, or else read as
 * Windows-1252 through AnsiToUtf8. The decoded text is then refused if it holds NUL or control
 * characters other than tab, line feed, form feed and carriage return. ReadTextFile loads the file
 * and puts the path in front of any decoding error.
 */
#include "core/text_file.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/errors.h"
#include "core/stream.h"
#include "core/text.h"

namespace kelo {

namespace {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing beyond U+10FFFF).
bool IsUtf8(std::span<const uint8_t> s) {
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t extra = 0;
    char32_t c = 0, min = 0;
    if ((b & 0xE0) == 0xC0) {
      extra = 1, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, c = b & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // Fewer bytes are left than the lead byte needs.
    if (s.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (s[i + k] & 0x3F);
    }
    // Rejects overlong forms such as C0 80, which decodes to 0, below the minimum 0x80. Also
    // rejects surrogates and code points beyond U+10FFFF.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// UTF-16 code units (after the mark) into UTF-8; false on an odd length or a
// lone surrogate.
bool Utf16ToUtf8(std::span<const uint8_t> s, bool bigEndian, std::string& out) {
  if (s.size() % 2 != 0) return false;
  auto unit = [&](size_t i) -> char32_t {
    return bigEndian ? char32_t(s[i] << 8 | s[i + 1]) : char32_t(s[i + 1] << 8 | s[i]);
  };
  for (size_t i = 0; i < s.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate in the last unit has no partner.
      if (i + 2 >= s.size()) return false;
      const char32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // For example, D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(out, c);
  }
  return true;
}

bool StartsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> mark) {
  return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

}  // namespace

bool DecodeTextFile(std::span<const uint8_t> bytes, std::string& text) {
  std::string out;
  if (StartsWith(bytes, {0xFF, 0xFE}) || StartsWith(bytes, {0xFE, 0xFF})) {
    // A first byte of 0xFE means big endian; the mark itself is skipped.
    if (!Utf16ToUtf8(bytes.subspan(2), bytes[0] == 0xFE, out))
      return Fail(ecRead, 0, "the file is marked as UTF-16 text but does not decode as such");
  } else {
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) bytes = bytes.subspan(3);
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Bytes that are not valid UTF-8 are read as Windows-1252, so any byte sequence decodes here
    // and only the checks below can refuse it.
    out = IsUtf8(bytes) ? std::string(raw) : AnsiToUtf8(raw);
  }
  // The offset passed to Fail is a position in the decoded UTF-8 text, not in the file; for
  // "ab\0cd" the NUL is reported at 2.
  for (size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == 0)
      return Fail(ecRead, static_cast<int32_t>(i),
                  "the file holds NUL characters: it is not a text file (or UTF-16 text without its byte order "
                  "mark)");
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r')
      return Fail(ecRead, static_cast<int32_t>(i), "the file holds control characters: it is not a text file");
  }
  // text is assigned only here, so on any failure the caller's string keeps its value.
  text = std::move(out);
  return true;
}

bool ReadTextFile(const std::string& path, std::string& text, int64_t maxSize) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(path, bytes, maxSize)) return false;
  if (DecodeTextFile(bytes, text)) return true;
  const TXErrorData e = errors::Current();
  // Keeps the code and detail of the decoding error and only adds the quoted path to its text.
  return Fail(e.code, e.detail, "\"" + path + "\": " + e.text);
}

}  // namespace kelo
