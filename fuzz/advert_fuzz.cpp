// Advert files, and the part data of each advert format on its own (the first
// byte of the input chooses the format).

#include <cstdint>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "package/adv_data.h"
#include "package/adv_filer.h"
#include "package/adv_part_data.h"

KELO_FUZZ_CONTAINER_MUTATOR

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelo;
  fuzz::RegisterAllClasses();
  TXMemoryStream in(std::vector<uint8_t>(data, data + size));
  TXAdvData adv;
  if (LoadAdvData(adv, in)) {
    TXMemoryStream out;
    SaveAdvData(adv, out);
  }
  if (size > 0) {
    const uint32_t format = data[0] % 6;
    if (std::unique_ptr<TXPersistent> part = CreateAdPartData(format)) {
      TXMemoryStream partIn(std::vector<uint8_t>(data + 1, data + size));
      LoadAdPartData(*part, format, partIn);
    }
  }
  return 0;
}
