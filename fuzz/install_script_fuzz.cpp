// The install container as the setup program reads it: found behind a program
// image (or at the start), then the install data with its script.

#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "package/install_script.h"
#include "setup/install_files.h"
#include "setup/installer_image.h"

KELO_FUZZ_CONTAINER_MUTATOR

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelo;
  fuzz::RegisterAllClasses();
  TXMemoryStream file(std::vector<uint8_t>(data, data + size));
  const int64_t base = FindInstallContainer(file);
  if (base < 0) return 0;
  TXInstallData install;
  ReadInstallData(file, base, install);
  return 0;
}
