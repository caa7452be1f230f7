/*
 * Sets up the shared state that package tests depend on, and makes JPEG pictures for them. The
 * environment's constructor registers the package classes, fixes the clock at one captured time,
 * sets the user language and an empty running app, and makes random choices return 0. The
 * destructor clears the clock and random choice and sets the language to 0x0409. SetPicture fails
 * the test when the generated JPEG does not load.
 */
#include "package_test_support.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/language.h"
#include "imaging/bitmap.h"
#include "imaging/codec_jpeg.h"
#include "package/adv_data.h"
#include "package/adv_item.h"
#include "package/package_classes.h"
#include "testing/pictures.h"

namespace kelo::test {

TXPackageTestEnvironment::TXPackageTestEnvironment() : m_now(EncodeDateTime(2024, 5, 15, 12, 0, 0)) {
  RegisterPackageClassesWithLowerLayers(ClassRegistry());
  // Copied into a local so that the clock lambda captures the value itself, not this.
  const double now = m_now;
  SetClock([now] { return now; });
  SetUserLanguage(1031);
  SetRunningApp({});
  SetRandomChoice([](int) { return 0; });
}

TXPackageTestEnvironment::~TXPackageTestEnvironment() {
  SetClock({});
  SetUserLanguage(0x0409);
  SetRandomChoice({});
}

std::vector<uint8_t> MakeJpeg(int width, int height, uint32_t color) {
  return test_support::PlainPicture(width, height, color, test_support::TXPictureFormat::Jpeg, 80);
}

void SetPicture(TXImageObject& image, int width, int height, uint32_t color) {
  TXMemoryStream stream(MakeJpeg(width, height, color));
  ASSERT_TRUE(image.LoadFromStream("TJPEGImage", stream));
}

}  // namespace kelo::test
