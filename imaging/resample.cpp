#include "imaging/resample.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/errors.h"
#include "imaging/parallel.h"

// The inner loops below are written for the compiler's vectoriser: fixed-length
// channel loops over float accumulators, whole rows as contiguous arrays, and no
// calls or branches inside. The build compiles this file with -O3 and without
// floating-point contraction, so every machine computes the same bytes.

namespace kelo {

namespace {

// Four floats in one vector register: blue, green, red and the fourth byte of a
// pixel are accumulated side by side, each lane in table order.
using Float4 = float __attribute__((vector_size(16)));

inline Float4 Load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Rounding to nearest with ties to even, then clamping to 0..255 (clamping first
// gives the same bytes). Adding 1.5 x 2^23 rounds v to an integer in the
// default nearest-even mode and leaves that integer in the low bits of the sum,
// which vectorises where a call to nearbyint would not.
constexpr float kRoundMagic = 12582912.0f;

inline uint8_t ToByte(float v) {
  v = std::min(std::max(v, 0.0f), 255.0f) + kRoundMagic;
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return static_cast<uint8_t>(bits);
}

using Int4 = int32_t __attribute__((vector_size(16)));
using Byte4 = uint8_t __attribute__((vector_size(4)));

// ToByte on four lanes, stored to d[0..3].
inline void Store4(uint8_t* d, Float4 v) {
  const Float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
  const Float4 top = {255.0f, 255.0f, 255.0f, 255.0f};
  v = v < zero ? zero : v;
  v = v > top ? top : v;
  v += kRoundMagic;
  Int4 bits;
  std::memcpy(&bits, &v, sizeof bits);
  const Byte4 bytes = __builtin_convertvector(bits & 0xFF, Byte4);
  std::memcpy(d, &bytes, sizeof bytes);
}

// Rows are filtered in blocks of kBlock: the rows of a block share the taps, so
// their sums run side by side and hide each other's addition latency, while each
// sum still adds its taps in table order.
constexpr int kBlock = 4;

template <bool kFilterFourth>
void HorizontalRows(const TXBitmap& src, const TXPixWeightMap& table, TXRGBAMap& out, int rowBegin, int rowEnd,
                    float* rowf) {
  const int srcWidth = src.Width();
  const int outWidth = table.Columns();
  for (int y0 = rowBegin; y0 < rowEnd; y0 += kBlock) {
    const int rows = std::min(kBlock, rowEnd - y0);
    // Widen the block to floats once, pixel by pixel with the block's rows side by
    // side (one cache line per source pixel); every source pixel is read by about
    // 2r outputs. A short last block repeats its last row.
    const uint8_t* s[kBlock];
    for (int r = 0; r < kBlock; ++r) s[r] = src.ScanLine(y0 + std::min(r, rows - 1));
    for (int x = 0; x < srcWidth; ++x) {
      float* f = rowf + static_cast<size_t>(x) * (kBlock * 4);
      for (int r = 0; r < kBlock; ++r) {
        for (int c = 0; c < 4; ++c) f[r * 4 + c] = s[r][x * 4 + c];
      }
    }
    uint8_t* o[kBlock];
    for (int r = 0; r < kBlock; ++r) o[r] = reinterpret_cast<uint8_t*>(out.Row(y0 + std::min(r, rows - 1)));
    for (int x = 0; x < outWidth; ++x) {
      const TXPixWeight* tap = table.TapData(x);
      const int n = table.Count(x);
      Float4 acc[kBlock] = {};
      for (int k = 0; k < n; ++k) {
        const float* p = rowf + static_cast<size_t>(tap[k].src) * (kBlock * 4);
        const float w = tap[k].weight;
        for (int r = 0; r < kBlock; ++r) acc[r] += w * Load4(p + r * 4);
      }
      // A short block's repeated rows write the same bytes again.
      for (int r = 0; r < kBlock; ++r) {
        uint8_t* d = o[r] + static_cast<size_t>(x) * 4;
        Store4(d, acc[r]);
        if constexpr (!kFilterFourth) d[3] = n > 0 ? s[r][static_cast<size_t>(tap[n - 1].src) * 4 + 3] : 255;
      }
    }
  }
}

template <bool kFilterFourth>
void VerticalRows(const TXRGBAMap& in, const TXPixWeightMap& table, TXBitmap& dst, int rowBegin, int rowEnd,
                  float* acc) {
  const int values = in.Columns() * 4;
  for (int y = rowBegin; y < rowEnd; ++y) {
    const TXPixWeight* tap = table.TapData(y);
    const int n = table.Count(y);
    uint8_t* d = dst.ScanLine(y);
    if (n == 0) {
      std::memset(d, 0, static_cast<size_t>(values));
      continue;
    }
    {
      const uint8_t* row = reinterpret_cast<const uint8_t*>(in.Row(tap[0].src));
      const float w = tap[0].weight;
      for (int i = 0; i < values; ++i) acc[i] = w * row[i];
    }
    for (int k = 1; k < n; ++k) {
      const uint8_t* row = reinterpret_cast<const uint8_t*>(in.Row(tap[k].src));
      const float w = tap[k].weight;
      for (int i = 0; i < values; ++i) acc[i] += w * row[i];
    }
    for (int i = 0; i < values; ++i) d[i] = ToByte(acc[i]);
    if constexpr (!kFilterFourth) {
      const uint8_t* last = reinterpret_cast<const uint8_t*>(in.Row(tap[n - 1].src));
      for (int i = 3; i < values; i += 4) d[i] = last[i];
    }
  }
}

// The plain stretch for tiny pictures.
bool StretchFallback(const TXBitmap& src, int width, int height, TXBitmap& dst) {
  dst = TXBitmap(pf32bit);
  if (!dst.SetSize(width, height)) return false;
  StretchDrawBitmap(dst, dst.Bounds(), src, TXDrawMode::Copy, dst.Bounds());
  return true;
}

}  // namespace

size_t HorizontalScratch(int srcWidth) { return static_cast<size_t>(srcWidth) * kBlock * 4; }

void HorizontalPass(const TXBitmap& src, const TXPixWeightMap& table, TXRGBAMap& out, int rowBegin, int rowEnd,
                    TXFourthByte fourth, std::span<float> scratch) {
  if (fourth == TXFourthByte::Filtered) {
    HorizontalRows<true>(src, table, out, rowBegin, rowEnd, scratch.data());
  } else {
    HorizontalRows<false>(src, table, out, rowBegin, rowEnd, scratch.data());
  }
}

void VerticalPass(const TXRGBAMap& in, const TXPixWeightMap& table, TXBitmap& dst, int rowBegin, int rowEnd,
                  TXFourthByte fourth, std::span<float> scratch) {
  if (fourth == TXFourthByte::Filtered) {
    VerticalRows<true>(in, table, dst, rowBegin, rowEnd, scratch.data());
  } else {
    VerticalRows<false>(in, table, dst, rowBegin, rowEnd, scratch.data());
  }
}

bool Resample(const TXBitmap& srcIn, int width, int height, const TXFilterKernel& kernel, TXFourthByte fourth,
              TXBitmap& dst, TXWeightTableCache& cache) {
  if (width <= 0 || height <= 0 || srcIn.Empty()) {
    dst = TXBitmap(pf32bit);
    return true;
  }
  if (!CheckPictureSize(width, height, "resampled picture")) {
    dst = TXBitmap(pf32bit);
    return false;
  }
  // The passes read 32-bit rows; a 24-bit source (or one that is also the
  // target) is worked on as a copy.
  TXBitmap converted;
  const TXBitmap* srcp = &srcIn;
  if (srcIn.Format() != pf32bit || &srcIn == &dst) {
    converted = srcIn;
    converted.SetFormat(pf32bit);
    if (converted.Format() != pf32bit) return Fail(ecRead, 0, "not enough memory to resample the picture");
    srcp = &converted;
  }
  const TXBitmap& src = *srcp;
  if (src.Width() <= 3 || src.Height() <= 3 || width <= 3 || height <= 3) {
    return StretchFallback(src, width, height, dst);
  }

  const auto hTable = cache.Get(width, src.Width(), kernel);
  const auto vTable = cache.Get(height, src.Height(), kernel);
  if (!hTable || !vTable) {
    dst = TXBitmap(pf32bit);
    return false;
  }
  if (!CheckPictureSize(width, src.Height(), "intermediate picture")) {
    dst = TXBitmap(pf32bit);
    return false;
  }

  const int parts = ParallelWidth();
  TXRGBAMap inter;
  TXBitmap out(pf32bit);
  std::vector<float> scratch;
  const size_t scratchPer = std::max(HorizontalScratch(src.Width()), static_cast<size_t>(width) * 4);
  try {
    scratch.resize(scratchPer * static_cast<size_t>(parts));
  } catch (const std::bad_alloc&) {
    return Fail(ecRead, 0, "not enough memory to resample the picture");
  }
  if (!inter.SetSize(width, src.Height()) || !out.SetSize(width, height)) {
    dst = TXBitmap(pf32bit);
    return Fail(ecRead, 0, "not enough memory to resample the picture");
  }

  // Each part gets its own slice of the scratch floats.
  auto slice = [&](int part) {
    return std::span<float>(scratch.data() + scratchPer * static_cast<size_t>(part), scratchPer);
  };
  ParallelRanges(src.Height(), int64_t{width} * hTable->Rows(), [&](int part, int begin, int end) {
    HorizontalPass(src, *hTable, inter, begin, end, fourth, slice(part));
  });
  ParallelRanges(height, int64_t{width} * vTable->Rows(), [&](int part, int begin, int end) {
    VerticalPass(inter, *vTable, out, begin, end, fourth, slice(part));
  });
  dst = std::move(out);
  return true;
}

}  // namespace kelo
