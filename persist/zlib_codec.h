#pragma once

// zlib streams (with the zlib header) in one call. Every inflate stops with a
// failure when the output would exceed `limit`, so a small hostile input cannot
// exhaust memory.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelo {

inline constexpr int kZDefaultLevel = -1;  // zlib's default (6)
inline constexpr int kZMaxLevel = 9;
inline constexpr size_t kZDefaultInflateLimit = size_t{1} << 31;

// Appends the zlib stream of `input` to `out`. Level -1 is zlib's default, 0..9
// as zlib. Records ecWrite on failure.
bool ZDeflate(std::span<const uint8_t> input, int level, std::vector<uint8_t>& out);
// Appends the inflated bytes of one complete zlib stream to `out`. Fails (ecRead)
// on a damaged or truncated stream, or when the output would pass `limit`.
// Bytes after the end of the stream are ignored.
bool ZInflate(std::span<const uint8_t> input, std::vector<uint8_t>& out, size_t limit = kZDefaultInflateLimit);
// True when the two bytes begin a zlib header (method 8, valid check bits).
bool LooksLikeZlib(std::span<const uint8_t> bytes);

}  // namespace kelo
