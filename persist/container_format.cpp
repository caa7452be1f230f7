#include "persist/container_format.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/text.h"

namespace kelo::container {

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc) {
  // zlib's crc32 takes a 32-bit length; feed larger ranges in slices.
  while (!bytes.empty()) {
    const size_t n = std::min<size_t>(bytes.size(), uint32_t{1} << 30);
    crc = static_cast<uint32_t>(::crc32(crc, bytes.data(), static_cast<uInt>(n)));
    bytes = bytes.subspan(n);
  }
  return crc;
}

void PutShortString(uint8_t* p, std::string_view text) {
  std::memset(p, 0, kShortStringSize);
  std::string ansi = Utf8ToAnsi(text);
  const size_t n = std::min(ansi.size(), kShortStringMax);
  p[0] = static_cast<uint8_t>(n);
  std::memcpy(p + 1, ansi.data(), n);
}

std::string GetShortString(const uint8_t* p) {
  const size_t n = std::min<size_t>(p[0], kShortStringMax);
  return AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), n));
}

std::string CutShortString(std::string_view text) {
  uint8_t buffer[kShortStringSize];
  PutShortString(buffer, text);
  return GetShortString(buffer);
}

void SealRecord(std::span<uint8_t> record, uint32_t magic) {
  PutU32(record.data(), magic);
  PutU32(record.data() + 4, Crc32(record.subspan(kMagicCrcSize)));
}

bool RecordIsSound(std::span<const uint8_t> record, uint32_t magic) {
  return record.size() >= kMagicCrcSize && GetU32(record.data()) == magic &&
         GetU32(record.data() + 4) == Crc32(record.subspan(kMagicCrcSize));
}

}  // namespace kelo::container
