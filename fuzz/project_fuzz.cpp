// The whole project load through the project filers: the current format, and
// the first format when the current reader refuses the file, as the program
// opens a project.

#include <cstdint>

#include "app/kelo_project.h"
#include "fuzz/fuzz_support.h"
#include "persist/filer.h"

KELO_FUZZ_CONTAINER_MUTATOR

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelo;
  fuzz::RegisterAllClasses();
  TXFilerParams params;
  params.selector = kProjectSelector;
  params.options = MakeOptions({0, 10});
  TXMemoryStream in(std::vector<uint8_t>(data, data + size));
  TXPrjFotoPack pack;
  if (TXFiler::LoadObjectFromStream(in, FilerClass<TXPrsPrjFotoPackFiler>(), pack, params)) return 0;
  in.SetPosition(0);
  TXPrjFotoPack first;
  TXFiler::LoadObjectFromStream(in, FilerClass<TXPrsPrjFotoPackFiler1>(), first, params);
  return 0;
}
