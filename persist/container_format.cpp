#include "persist/container_format.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/text.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelo::container {
namespace {

#if defined(__x86_64__)
// CRC-32 by carry-less multiplication: four 128-bit lanes are folded over the
// data 64 bytes at a time, folded into one lane, and reduced to 32 bits with a
// Barrett reduction (the method of Intel's "Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ"). The constants are powers of x modulo the
// bit-reflected polynomial: x^(4*128+32), x^(4*128-32) for the 64-byte fold,
// x^(128+32), x^(128-32) for the 16-byte fold, x^64 for the 64-bit step, and
// the polynomial P' and floor(x^64 / P') for the reduction. `state` is the
// inverted CRC register as zlib keeps it; n is a multiple of 16, at least 64.
// About four times the speed of zlib's table-driven CRC, which would otherwise
// cost more than inflating incompressible items.
#define KELO_CLMUL __attribute__((target("pclmul,sse4.1")))

KELO_CLMUL inline __m128i load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// x.hi * k.hi ^ x.lo * k.lo ^ next
KELO_CLMUL inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}

KELO_CLMUL uint32_t crcFold(const uint8_t* p, size_t n, uint32_t state) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; p += 64, n -= 64) {
    x1 = fold(x1, k1k2, load(p));
    x2 = fold(x2, k1k2, load(p + 16));
    x3 = fold(x3, k1k2, load(p + 32));
    x4 = fold(x4, k1k2, load(p + 48));
  }
  x1 = fold(fold(fold(x1, k3k4, x2), k3k4, x3), k3k4, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = fold(x1, k3k4, load(p));

  // 128 -> 64 bits, then 64 -> 32 bits.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00));
  // Barrett reduction.
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

#undef KELO_CLMUL

bool crcFoldAvailable() {
  static const bool available = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return available;
}
#endif

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc) {
#if defined(__x86_64__)
  if (bytes.size() >= 64 && crcFoldAvailable()) {
    const size_t n = bytes.size() & ~size_t{15};
    crc = ~crcFold(bytes.data(), n, ~crc);
    bytes = bytes.subspan(n);
  }
#endif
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
