/*
 * Checks DecodeTextFile over byte arrays. Each encoding it accepts must give the same UTF-8 text.
 * Each input it refuses must return false with code ecRead and a message naming the reason,
 * leaving the output string as it was.
 */
#include "core/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"

namespace kelo {
namespace {

std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// "Grüße €" with a line break, as UTF-16 code units in either byte order.
std::vector<uint8_t> utf16(bool bigEndian, bool mark) {
  // The last character lies beyond U+FFFF, so the u16string holds it as a surrogate pair and the
  // UTF-16 cases also cover pair decoding.
  const std::u16string text = u"Gr\u00FC\u00DFe \u20AC\r\n\U0001F600";
  std::vector<uint8_t> out;
  auto put = [&](char16_t c) {
    // Each code unit is split into its high and low byte, high byte first for big endian.
    out.push_back(static_cast<uint8_t>(bigEndian ? c >> 8 : c & 0xFF));
    out.push_back(static_cast<uint8_t>(bigEndian ? c & 0xFF : c >> 8));
  };
  if (mark) put(0xFEFF);
  for (char16_t c : text) put(c);
  return out;
}

TEST(TextFile, EncodingsDecodeToTheSameText) {
  const std::string expected = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\r\n\xF0\x9F\x98\x80";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string text;
  };
  const Case cases[] = {
      {"UTF-8", bytesOf(expected), expected},
      {"UTF-8 with mark", bytesOf("\xEF\xBB\xBF" + expected), expected},
      {"UTF-16 LE", utf16(false, true), expected},
      {"UTF-16 BE", utf16(true, true), expected},
      {"Windows-1252", bytesOf("Gr\xFC\xDF" "e \x80\r\n"), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\r\n"},
      {"tab and form feed", bytesOf("a\tb\fc"), "a\tb\fc"},
      {"empty", {}, ""},
  };
  for (const Case& c : cases) {
    // Seeded with other text so the check proves that success replaces it, even in the empty case.
    std::string text = "unchanged";
    EXPECT_TRUE(DecodeTextFile(c.bytes, text)) << c.what << ": " << errors::LastText();
    EXPECT_EQ(text, c.text) << c.what;
  }
}

TEST(TextFile, WhatIsNotTextIsRefusedAndChangesNothing) {
  const std::vector<uint8_t> lone = {0xFF, 0xFE, 0x00, 0xD8, 0x41, 0x00};  // a high surrogate without its pair
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // Without a mark, UTF-16 of ASCII text has zero high bytes, so it passes as UTF-8 and is refused
  // for its NUL characters. The odd case has one byte after the mark.
  const Case cases[] = {
      {"NUL in UTF-8", bytesOf(std::string("ab\0cd", 5)), "NUL"},
      {"UTF-16 without a mark", std::vector<uint8_t>(utf16(false, false)), "NUL"},
      {"a JPEG's start", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00}, "NUL"},
      {"control characters", bytesOf("ab\x01\x02"), "control characters"},
      {"broken UTF-16", lone, "UTF-16"},
      {"odd UTF-16", {0xFE, 0xFF, 0x00}, "UTF-16"},
  };
  for (const Case& c : cases) {
    // Cleared so that LastCode and LastText report only this case.
    errors::Clear();
    std::string text = "unchanged";
    EXPECT_FALSE(DecodeTextFile(c.bytes, text)) << c.what;
    EXPECT_EQ(text, "unchanged") << c.what;
    EXPECT_EQ(errors::LastCode(), ecRead) << c.what;
    EXPECT_NE(errors::LastText().find(c.message), std::string::npos) << c.what << ": " << errors::LastText();
  }
}

}  // namespace
}  // namespace kelo
