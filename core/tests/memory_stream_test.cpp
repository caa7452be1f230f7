// Writing into a memory stream anywhere: over its bytes, across its end, and
// behind it (the gap reads as zeros).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/stream.h"

namespace kelo {
namespace {

std::string TextOf(const TXMemoryStream& s) { return std::string(s.Bytes().begin(), s.Bytes().end()); }

TEST(MemoryStream, WritesReplaceAppendAndFillGapsWithZeros) {
  struct Case {
    const char* what;
    int64_t at;
    std::string bytes;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"at the end", 6, "ghi", "abcdefghi"},
      {"inside", 1, "XY", "aXYdef"},
      {"across the end", 4, "XYZW", "abcdXYZW"},
      {"over all of it", 0, "0123456789", "0123456789"},
      {"behind a gap", 8, "Z", std::string("abcdef\0\0Z", 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TXMemoryStream s;
    ASSERT_EQ(s.Write("abcdef", 6), 6u);
    ASSERT_TRUE(s.SetPosition(c.at));
    ASSERT_EQ(s.Write(c.bytes.data(), c.bytes.size()), c.bytes.size());
    EXPECT_EQ(TextOf(s), c.expected);
    EXPECT_EQ(s.Position(), c.at + static_cast<int64_t>(c.bytes.size()));
  }
}

}  // namespace
}  // namespace kelo
