/*
 * Text helpers over UTF-8 strings: conversion between UTF-8 and code points, trimming, case
 * mapping and case-insensitive comparison limited to ASCII and the Latin-1 letters, and
 * Windows-1252 conversion. Case mapping and the non-ASCII comparison decode to code points, map
 * each one, then re-encode or compare. The Windows-1252 functions use the 32-entry table for bytes
 * 0x80 to 0x9F and pass every other byte through as the code point of the same value.
 */
#include "core/text.h"

#include <algorithm>

namespace kelo {
namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// NUL counts as space, so trimming also removes zero bytes at either end; bytes of 0x80 and above
// never count.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0; }

char32_t lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // Latin-1 capitals 0xC0 to 0xDE sit 32 below their small letters; 0xD7 is skipped as the one
  // non-letter in that range.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

char32_t upper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

template <typename F>
std::string mapCase(std::string_view s, F f) {
  std::string out;
  out.reserve(s.size());
  // Invalid UTF-8 comes out as the encoded U+FFFD.
  for (char32_t c : DecodeUtf8(s)) AppendUtf8(out, f(c));
  return out;
}

}  // namespace

// The result points into s, so it is only valid while s's text is. Empty or all-space input gives
// an empty view.
std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

// The byte count follows the code point's range. For example, U+00E9 (233) gives 0xC0|3 = 0xC3,
// then 0x80|41 = 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += b;
      ++i;
      continue;
    }
    // The lead byte's top bits give the continuation count: 110xxxxx one, 1110xxxx two, 11110xxx
    // three. A stray continuation byte or a higher lead gets 0 and so fails.
    size_t extra = (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : 0;
    char32_t c = extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // All continuation bytes must lie inside s: a lone 0xC3 at the end has i + 1 equal to the size
    // and decodes as U+FFFD.
    bool ok = extra > 0 && i + extra < s.size();
    for (size_t k = 1; ok && k <= extra; ++k) {
      unsigned char cb = static_cast<unsigned char>(s[i + k]);
      ok = (cb & 0xC0) == 0x80;
      c = (c << 6) | (cb & 0x3F);
    }
    if (!ok) {
      out += U'\uFFFD';  // one replacement per invalid lead byte
      // Only the lead byte is skipped, so each following continuation byte then yields its own
      // U+FFFD.
      ++i;
      continue;
    }
    out += c;
    i += extra + 1;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) AppendUtf8(out, c);
  return out;
}

std::string LowerCase(std::string_view s) { return mapCase(s, lower); }
std::string UpperCase(std::string_view s) { return mapCase(s, upper); }

namespace {
bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
}  // namespace

bool SameText(std::string_view a, std::string_view b) {
  // When both are ASCII, equal length and byte-wise folding decide without decoding; otherwise the
  // full comparison decides.
  if (isAscii(a) && isAscii(b)) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
  }
  return CompareText(a, b) == 0;
}

int CompareText(std::string_view a, std::string_view b) {
  if (isAscii(a) && isAscii(b)) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      char p = asciiLower(a[i]), q = asciiLower(b[i]);
      if (p != q) return static_cast<unsigned char>(p) < static_cast<unsigned char>(q) ? -1 : 1;
    }
    // With an equal common prefix the shorter text sorts first, so "ab" < "ABC".
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
  }
  // Compares code points after lower(), so "É" and "é" are equal and both sort after "z".
  std::u32string x = DecodeUtf8(a), y = DecodeUtf8(b);
  size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    char32_t p = lower(x[i]), q = lower(y[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char ch : ansi) {
    unsigned char b = static_cast<unsigned char>(ch);
    char32_t c = b;
    // Unassigned table entries become '?'. Other bytes keep their value: 0xFC stays U+00FC and is
    // appended as 0xC3 0xBC.
    if (b >= 0x80 && b <= 0x9F) c = kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : U'?';
    AppendUtf8(out, c);
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char32_t c : DecodeUtf8(utf8)) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    auto it = std::find(std::begin(kCp1252High), std::end(kCp1252High), static_cast<char16_t>(c));
    // A code point above 0xFFFF was cut down by the char16_t cast and might have matched, so it is
    // refused here. A real match at index k becomes byte 0x80 + k; anything else becomes '?'.
    out += (c <= 0xFFFF && it != std::end(kCp1252High) && *it != 0) ? static_cast<char>(0x80 + (it - kCp1252High)) : '?';
  }
  return out;
}

}  // namespace kelo
