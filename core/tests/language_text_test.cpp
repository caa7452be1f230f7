#include <gtest/gtest.h>

#include <vector>

#include "core/clock.h"
#include "core/language.h"
#include "core/text.h"

namespace kelo {
namespace {

// The index of the first id equal to lg in ids, or -1.
int findIn(const std::vector<uint32_t>& ids, uint32_t lg) {
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == lg) return static_cast<int>(i);
  return -1;
}

int best(const std::vector<uint32_t>& ids, uint32_t lg, bool english, uint32_t def) {
  return FindBestLanguage(lg, english, def, [&](uint32_t x) { return findIn(ids, x); });
}

TEST(Language, FallbackOrder) {
  EXPECT_EQ(best({0}, 0x0407, true, 9), 0);        // a neutral item answers every language
  EXPECT_EQ(best({9}, 0x0409, true, 0), 0);        // 1033 finds 9 through the primary language
  EXPECT_EQ(best({0x0409}, 9, false, 0), -1);      // 9 does not find 1033 ...
  EXPECT_EQ(best({0x0409}, 9, false, 0x0409), 0);  // ... unless 1033 is the default
  EXPECT_EQ(best({7, 0, 0x0409}, 0x0407, true, 0x0409), 0);
  EXPECT_EQ(best({0x0C07, 0x0409}, 0x0407, false, 0x0409), 1);  // default before neutral
  EXPECT_EQ(best({5, 9}, 0x0407, true, 0), 1);     // English last, when allowed
  EXPECT_EQ(best({5, 9}, 0x0407, false, 0), -1);
  EXPECT_EQ(best({5, 9}, 0x0407, true, 9), 1);     // found as the default
  EXPECT_EQ(LangIdText(0x0409), "0409");
  EXPECT_EQ(PrimaryLanguage(0x0C07), 7);
}

TEST(Text, AnsiRoundTripAndCaseFolding) {
  EXPECT_EQ(AnsiToUtf8("\x80 caf\xE9"), "€ café");
  EXPECT_EQ(Utf8ToAnsi("€ café 日"), "\x80 caf\xE9 ?");
  EXPECT_EQ(UpperCase("straße ü"), "STRAßE Ü");
  EXPECT_TRUE(SameText("Desktop1", "DESKTOP1"));
  EXPECT_LT(CompareText("apple", "Banana"), 0);
  EXPECT_EQ(DecodeUtf8("a\xFF" "b").size(), 3u);
  EXPECT_EQ(Trim("  x \r\n"), "x");
}

TEST(Clock, DateTimeValuesCountDaysFromTheEndOf1899) {
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime(1970, 1, 1), 25569.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime(2026, 12, 12, 18), 46368.75);
  int y, m, d, h, mi, s;
  DecodeDateTime(46368.75, y, m, d, h, mi, s);
  EXPECT_EQ((std::vector<int>{y, m, d, h, mi, s}), (std::vector<int>{2026, 12, 12, 18, 0, 0}));
}

}  // namespace
}  // namespace kelo
