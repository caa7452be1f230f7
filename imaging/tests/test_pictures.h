#pragma once

// Helpers shared by the imaging tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/stream.h"

namespace kelo::test {

// The bytes of a file in tests/data.
inline std::vector<uint8_t> Fixture(const std::string& name) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadFile(std::string(KELO_TEST_DATA_DIR) + "/" + name, bytes)) << name;
  return bytes;
}

// The first entry of a JPEG's first quantisation table, which tells the quality
// the codec used: 2 at 95, 6 at 80, 8 at its default 75.
inline int FirstQuantizer(const std::vector<uint8_t>& jpeg) {
  for (size_t i = 2; i + 5 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB) return jpeg[i + 5];
  }
  return -1;
}

}  // namespace kelo::test
