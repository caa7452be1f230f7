#pragma once

// An encoded picture as image objects store it: the file bytes, the DataClass
// name of the kind that decodes them, and the picture's pixel size.

#include <cstdint>
#include <string>
#include <vector>

namespace kelo {

struct TXEncodedPicture {
  std::string dataClass;
  std::vector<uint8_t> bytes;
  int width = 0;
  int height = 0;

  bool HasPicture() const { return !dataClass.empty() && !bytes.empty(); }
  void Clear() { *this = TXEncodedPicture(); }
};

}  // namespace kelo
