#pragma once

// Small helpers shared by the codecs.

#include <cstdint>
#include <new>
#include <span>
#include <vector>

namespace kelo::codec {

// Little-endian fields; the caller checks that pos + 2 (or + 4) lies inside.
inline uint32_t ReadLE16(std::span<const uint8_t> d, size_t pos) {
  return uint32_t{d[pos]} | (uint32_t{d[pos + 1]} << 8);
}
inline uint32_t ReadLE32(std::span<const uint8_t> d, size_t pos) {
  return ReadLE16(d, pos) | (ReadLE16(d, pos + 2) << 16);
}

// Appends without throwing (called from inside the C libraries' callbacks).
inline bool AppendBytes(std::vector<uint8_t>& out, const uint8_t* data, size_t count) noexcept {
  try {
    out.insert(out.end(), data, data + count);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace kelo::codec
