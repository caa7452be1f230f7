#pragma once

// Helpers shared by the package tests: the class registrations, fixed clock,
// language and random choice, and real pictures made with the program's codecs.

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/image_object.h"

namespace kelo::test {

// Registers every class the package tests read, fixes the clock at 15 May 2024
// 12:00, the user's language at 1031 and the random choice at 0; restores them
// when it goes.
class TXPackageTestEnvironment {
 public:
  TXPackageTestEnvironment();
  ~TXPackageTestEnvironment();
  double Now() const { return m_now; }

 private:
  double m_now;
};

// A JPEG of the given size filled with one colour.
std::vector<uint8_t> MakeJpeg(int width, int height, uint32_t color);
// An image object holding such a JPEG.
void SetPicture(TXImageObject& image, int width, int height, uint32_t color);

}  // namespace kelo::test
