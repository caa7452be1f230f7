// The stream filer: a stored album (a descriptor group and a group of items
// with their extras) loaded from the input.

#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "persist/persist_classes.h"
#include "persist/tests/stream_filer_fixture.h"

KELO_FUZZ_CONTAINER_MUTATOR

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelo;
  static const bool registered = [] {
    fuzz::RegisterAllClasses();
    fixtures::RegisterAlbumClasses(ClassRegistry());
    return true;
  }();
  (void)registered;
  TXMemoryStream in(std::vector<uint8_t>(data, data + size));
  fixtures::TXAlbum album;
  fixtures::TXAlbumFiler filer;
  filer.Setup(&album, size % 2 ? 1 : 0, {});
  filer.LoadFromStream(in);
  return 0;
}
