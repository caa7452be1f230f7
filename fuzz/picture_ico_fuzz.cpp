// The icon reader: the directory, every image in it, and the choice of the best.

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/codec_ico.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelo;
  std::span<const uint8_t> bytes(data, size);
  std::vector<TXIconEntry> entries;
  if (!ReadIconDirectory(bytes, entries)) return 0;
  TXBitmap out;
  for (size_t i = 0; i < entries.size() && i < 8; ++i) DecodeIconImage(bytes, entries[i], out);
  DecodeIco(bytes, 32, 32, out);
  return 0;
}
