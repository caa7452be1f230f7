// The container reader: open, read every item, copy the container and open the
// copy.

#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "persist/container_stream.h"

KELO_FUZZ_CONTAINER_MUTATOR

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelo;
  TXMemoryStream in(std::vector<uint8_t>(data, data + size));
  TXQStream c;
  if (!c.OpenStream(ofReadable, in)) return 0;
  for (size_t g = 0; g < c.Groups().Count(); ++g) {
    const TXRGroupObject& group = c.Groups()[g];
    for (size_t t = 0; t < group.tables.size(); ++t) {
      for (size_t e = 0; e < group.tables[t].Count(); ++e) {
        TXMemoryStream item;
        c.ReadItem(group.name, t, e, item);
      }
    }
  }
  TXMemoryStream copy;
  if (c.CopyTo(copy)) {
    TXQStream again;
    if (!again.OpenStream(ofReadable, copy)) __builtin_trap();  // a copy must always open
  }
  return 0;
}
