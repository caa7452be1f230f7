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

// The passes are compiled twice, for plain x86-64 and for AVX2, and the
// processor picks one at load time. Both use separate multiplies and adds, so
// they give the same bytes.
#if defined(__x86_64__) && defined(__GNUC__)
#define KELO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KELO_VECTOR_CLONES
#endif
#define KELO_INLINE inline __attribute__((always_inline))

// Blue, green, red and the fourth byte of a pixel are accumulated side by side,
// each lane in table order; a Float8 (one AVX2 register) holds the same pixel of
// two rows.
using Float8 = float __attribute__((vector_size(32)));

// acc += w x p[0..7]. (Vectors wider than the base ABI's stay out of signatures.)
KELO_INLINE void MulAdd8(Float8& acc, float w, const float* p) {
  Float8 v;
  std::memcpy(&v, p, sizeof v);
  acc += w * v;
}

// Rounding to nearest with ties to even, then clamping to 0..255 (clamping first
// gives the same bytes). Adding 1.5 x 2^23 rounds v to an integer in the
// default nearest-even mode and leaves that integer in the low bits of the sum,
// which vectorises where a call to nearbyint would not.
constexpr float kRoundMagic = 12582912.0f;

KELO_INLINE uint8_t ToByte(float v) {
  v = v > 0.0f ? v : 0.0f;
  v = v < 255.0f ? v : 255.0f;
  v += kRoundMagic;
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return static_cast<uint8_t>(bits);
}

using Int8 = int32_t __attribute__((vector_size(32)));

// Rounds a row of sums into bytes: eight at a time with lane-wise selects into
// whole numbers, then a plain narrowing loop that the vectoriser packs.
KELO_INLINE void RoundRow(uint8_t* out, const float* sums, int count) {
  constexpr int kChunk = 64;
  const Float8 zero = {}, top = zero + 255.0f;
  int32_t whole[kChunk];
  for (int base = 0; base < count; base += kChunk) {
    const int n = std::min(kChunk, count - base);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
      Float8 v;
      std::memcpy(&v, sums + base + i, sizeof v);
      v = v > zero ? v : zero;
      v = v < top ? v : top;
      v = (v + kRoundMagic) - kRoundMagic;
      const Int8 w = __builtin_convertvector(v, Int8);
      std::memcpy(whole + i, &w, sizeof w);
    }
    for (; i < n; ++i) whole[i] = ToByte(sums[base + i]);
    for (i = 0; i < n; ++i) out[base + i] = static_cast<uint8_t>(whole[i]);
  }
}

// The opaque path's fourth bytes: each output pixel takes the fourth byte of the
// last source pixel its taps read.
KELO_INLINE void CopyFourthBytes(uint8_t* out, const uint8_t* srcRow, const TXPixWeightMap& table, int outWidth) {
  for (int x = 0; x < outWidth; ++x) {
    const int32_t last = table.LastSource(x);
    out[x * 4 + 3] = last >= 0 ? srcRow[static_cast<size_t>(last) * 4 + 3] : 255;
  }
}

// Rows are filtered in blocks of kBlock: the rows of a block share the taps, so
// their sums run side by side and hide each other's addition latency, while each
// sum still adds its taps in table order.
constexpr int kBlock = 4;

// srcRow(y) gives source row y, outRow(y) the intermediate row y.
template <bool kFilterFourth, typename SrcRow, typename OutRow>
KELO_INLINE void HorizontalRows(const SrcRow& srcRow, int srcWidth, const TXPixWeightMap& table, const OutRow& outRow,
                                int rowBegin, int rowEnd, float* scratch) {
  static_assert(kBlock == 4, "two Float8 accumulators hold a block");
  const int outWidth = table.Columns();
  const int outValues = outWidth * 4;
  float* rowf = scratch;                                               // the block's source pixels
  float* sums = scratch + static_cast<size_t>(srcWidth) * kBlock * 4;  // the block's sums, row by row
  for (int y0 = rowBegin; y0 < rowEnd; y0 += kBlock) {
    const int rows = std::min(kBlock, rowEnd - y0);
    // Widen the block to floats once, pixel by pixel with the block's rows side by
    // side (one cache line per source pixel); every source pixel is read by about
    // 2r outputs. A short last block repeats its last row.
    const uint8_t* s[kBlock];
    for (int r = 0; r < kBlock; ++r) s[r] = srcRow(y0 + std::min(r, rows - 1));
    for (int x = 0; x < srcWidth; ++x) {
      float* f = rowf + static_cast<size_t>(x) * (kBlock * 4);
      for (int r = 0; r < kBlock; ++r) {
        for (int c = 0; c < 4; ++c) f[r * 4 + c] = s[r][x * 4 + c];
      }
    }
    for (int x = 0; x < outWidth; ++x) {
      const TXPixWeight* tap = table.TapData(x);
      const int n = table.Count(x);
      Float8 acc01 = {}, acc23 = {};
      for (int k = 0; k < n; ++k) {
        const float* p = rowf + static_cast<size_t>(tap[k].src) * (kBlock * 4);
        const float w = tap[k].weight;
        MulAdd8(acc01, w, p);
        MulAdd8(acc23, w, p + 8);
      }
      float lanes[kBlock * 4];
      std::memcpy(lanes, &acc01, sizeof acc01);
      std::memcpy(lanes + 8, &acc23, sizeof acc23);
      for (int r = 0; r < kBlock; ++r) std::memcpy(sums + r * outValues + x * 4, lanes + r * 4, 4 * sizeof(float));
    }
    // Round whole rows (a short block's repeated rows are not written).
    for (int r = 0; r < rows; ++r) {
      uint8_t* o = outRow(y0 + r);
      const float* f = sums + r * outValues;
      RoundRow(o, f, outValues);
      if constexpr (!kFilterFourth) CopyFourthBytes(o, s[r], table, outWidth);
    }
  }
}

// inRow(j) gives intermediate row j, each `columns` pixels.
template <bool kFilterFourth, typename InRow>
KELO_INLINE void VerticalRows(const InRow& inRow, int columns, const TXPixWeightMap& table, TXBitmap& dst,
                              int rowBegin, int rowEnd, float* acc) {
  const int values = columns * 4;
  for (int y = rowBegin; y < rowEnd; ++y) {
    const TXPixWeight* tap = table.TapData(y);
    const int n = table.Count(y);
    uint8_t* d = dst.ScanLine(y);
    if (n == 0) {
      std::memset(d, 0, static_cast<size_t>(values));
      continue;
    }
    {
      const uint8_t* row = inRow(tap[0].src);
      const float w = tap[0].weight;
      for (int i = 0; i < values; ++i) acc[i] = w * row[i];
    }
    for (int k = 1; k < n; ++k) {
      const uint8_t* row = inRow(tap[k].src);
      const float w = tap[k].weight;
      for (int i = 0; i < values; ++i) acc[i] += w * row[i];
    }
    RoundRow(d, acc, values);
    if constexpr (!kFilterFourth) {
      const uint8_t* last = inRow(tap[n - 1].src);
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

size_t HorizontalScratch(int srcWidth, int dstWidth) {
  return (static_cast<size_t>(srcWidth) + static_cast<size_t>(dstWidth)) * kBlock * 4;
}

KELO_VECTOR_CLONES
void HorizontalPass(const TXBitmap& src, const TXPixWeightMap& table, TXRGBAMap& out, int rowBegin, int rowEnd,
                    TXFourthByte fourth, std::span<float> scratch) {
  const auto srcRow = [&](int y) { return src.ScanLine(y); };
  const auto outRow = [&](int y) { return reinterpret_cast<uint8_t*>(out.Row(y)); };
  if (fourth == TXFourthByte::Filtered) {
    HorizontalRows<true>(srcRow, src.Width(), table, outRow, rowBegin, rowEnd, scratch.data());
  } else {
    HorizontalRows<false>(srcRow, src.Width(), table, outRow, rowBegin, rowEnd, scratch.data());
  }
}

KELO_VECTOR_CLONES
void VerticalPass(const TXRGBAMap& in, const TXPixWeightMap& table, TXBitmap& dst, int rowBegin, int rowEnd,
                  TXFourthByte fourth, std::span<float> scratch) {
  const auto inRow = [&](int j) { return reinterpret_cast<const uint8_t*>(in.Row(j)); };
  if (fourth == TXFourthByte::Filtered) {
    VerticalRows<true>(inRow, in.Columns(), table, dst, rowBegin, rowEnd, scratch.data());
  } else {
    VerticalRows<false>(inRow, in.Columns(), table, dst, rowBegin, rowEnd, scratch.data());
  }
}

namespace {

// The streaming passes: `count` source rows given by pointers into as many
// intermediate rows; and target rows [rowBegin, rowEnd) from intermediate rows
// kept in a ring, row j in ring[j % ringSize].
KELO_VECTOR_CLONES
void HorizontalPassRows(const uint8_t* const* srcRows, int srcWidth, const TXPixWeightMap& table,
                        uint8_t* const* outRows, int count, TXFourthByte fourth, float* scratch) {
  const auto srcRow = [&](int y) { return srcRows[y]; };
  const auto outRow = [&](int y) { return outRows[y]; };
  if (fourth == TXFourthByte::Filtered) {
    HorizontalRows<true>(srcRow, srcWidth, table, outRow, 0, count, scratch);
  } else {
    HorizontalRows<false>(srcRow, srcWidth, table, outRow, 0, count, scratch);
  }
}

KELO_VECTOR_CLONES
void VerticalPassRing(const uint8_t* const* ring, int ringSize, int columns, const TXPixWeightMap& table,
                      TXBitmap& dst, int rowBegin, int rowEnd, TXFourthByte fourth, float* scratch) {
  const auto inRow = [&](int j) { return ring[j % ringSize]; };
  if (fourth == TXFourthByte::Filtered) {
    VerticalRows<true>(inRow, columns, table, dst, rowBegin, rowEnd, scratch);
  } else {
    VerticalRows<false>(inRow, columns, table, dst, rowBegin, rowEnd, scratch);
  }
}

}  // namespace

bool Resample(const TXBitmap& srcIn, int width, int height, const TXFilterKernel& kernel, TXFourthByte fourth,
              TXBitmap& dst, TXWeightTableCache& cache) {
  // The passes read 32-bit rows; a 24-bit source (or one that is also the
  // target) is worked on as a copy.
  TXBitmap converted;
  const TXBitmap* srcp = &srcIn;
  if (srcIn.Format() != pf32bit || &srcIn == &dst) {
    converted = srcIn;
    converted.SetFormat(pf32bit);
    srcp = &converted;
  }
  const TXBitmap& src = *srcp;
  dst = TXBitmap(pf32bit);
  if (width <= 0 || height <= 0 || src.Empty()) return true;
  if (src.Format() != pf32bit) return Fail(ecRead, 0, "not enough memory to resample the picture");
  if (!CheckPictureSize(width, height, "resampled picture")) return false;
  if (src.Width() <= 3 || src.Height() <= 3 || width <= 3 || height <= 3) {
    return StretchFallback(src, width, height, dst);
  }
  if (!CheckPictureSize(width, src.Height(), "intermediate picture")) return false;

  const auto hTable = cache.Get(width, src.Width(), kernel);
  const auto vTable = cache.Get(height, src.Height(), kernel);
  if (!hTable || !vTable) return false;

  const int parts = ParallelWidth();
  TXRGBAMap inter;
  TXBitmap out(pf32bit);
  std::vector<float> scratch;
  const size_t scratchPer = std::max(HorizontalScratch(src.Width(), width), static_cast<size_t>(width) * 4);
  try {
    scratch.resize(scratchPer * static_cast<size_t>(parts));
  } catch (const std::bad_alloc&) {
    return Fail(ecRead, 0, "not enough memory to resample the picture");
  }
  if (!inter.SetSize(width, src.Height()) || !out.SetSize(width, height)) {
    return Fail(ecRead, 0, "not enough memory to resample the picture");
  }

  // Each part gets its own slice of the scratch floats.
  auto slice = [&](int part) {
    return std::span<float>(scratch.data() + scratchPer * static_cast<size_t>(part), scratchPer);
  };
  ParallelRanges(
      src.Height(), int64_t{width} * hTable->Rows(),
      [&](int part, int begin, int end) { HorizontalPass(src, *hTable, inter, begin, end, fourth, slice(part)); },
      kBlock);
  ParallelRanges(height, int64_t{width} * vTable->Rows(), [&](int part, int begin, int end) {
    VerticalPass(inter, *vTable, out, begin, end, fourth, slice(part));
  });
  dst = std::move(out);
  return true;
}

bool ResampleStream(int srcWidth, int srcHeight, const TXRowSource& source, int width, int height,
                    const TXFilterKernel& kernel, TXFourthByte fourth, TXBitmap& dst, TXWeightTableCache& cache) {
  dst = TXBitmap(pf32bit);
  if (srcWidth <= 0 || srcHeight <= 0) return true;
  if (!CheckPictureSize(srcWidth, srcHeight, "source picture")) return false;
  if (width <= 0 || height <= 0) return true;
  if (!CheckPictureSize(width, height, "resampled picture")) return false;
  if (srcWidth <= 3 || srcHeight <= 3 || width <= 3 || height <= 3) {
    // The plain stretch of tiny pictures reads the whole source.
    TXBitmap src(pf32bit);
    if (!src.SetSize(srcWidth, srcHeight)) return false;
    std::vector<uint8_t*> rows(static_cast<size_t>(srcHeight));
    for (int y = 0; y < srcHeight; ++y) rows[static_cast<size_t>(y)] = src.ScanLine(y);
    if (!source(rows.data(), srcHeight)) return false;
    return StretchFallback(src, width, height, dst);
  }

  const auto hTable = cache.Get(width, srcWidth, kernel);
  const auto vTable = cache.Get(height, srcHeight, kernel);
  if (!hTable || !vTable) return false;

  // Which intermediate rows each target row y needs: its taps lie within
  // [lo[y], hi[y]], where lo never falls and hi never falls as y grows (lo is
  // the least tap of y and every later row, hi the greatest of y and every
  // earlier one). Rows below lo[y] are never read again once y is due.
  std::vector<int> lo(static_cast<size_t>(height)), hi(static_cast<size_t>(height));
  int span = 1;
  {
    int least = srcHeight;
    for (int y = height - 1; y >= 0; --y) {
      const TXPixWeight* tap = vTable->TapData(y);
      for (int k = 0; k < vTable->Count(y); ++k) least = std::min(least, static_cast<int>(tap[k].src));
      lo[static_cast<size_t>(y)] = least;
    }
    int greatest = -1;
    for (int y = 0; y < height; ++y) {
      const TXPixWeight* tap = vTable->TapData(y);
      for (int k = 0; k < vTable->Count(y); ++k) greatest = std::max(greatest, static_cast<int>(tap[k].src));
      hi[static_cast<size_t>(y)] = greatest;
      span = std::max(span, greatest - lo[static_cast<size_t>(y)] + 1);
    }
  }

  // Source rows come in bands: a few blocks for one thread, more when the band's
  // rows are split over several (fewer thread starts). A target row is made as
  // soon as the rows it needs are in, and a band of new rows can only replace
  // rows that no target row still to come reads, so the ring holds the widest
  // need plus one band.
  const int parts = ParallelWidth();
  const int band = std::min(srcHeight, parts > 1 ? kBlock * 16 : kBlock * 4);
  const int ringSize = std::min(srcHeight, span + band);
  TXBitmap bandRows(pf32bit);
  TXRGBAMap ring;
  TXBitmap out(pf32bit);
  std::vector<float> scratch;
  const size_t scratchPer = std::max(HorizontalScratch(srcWidth, width), static_cast<size_t>(width) * 4);
  std::vector<uint8_t*> srcRows(static_cast<size_t>(band)), ringRows(static_cast<size_t>(ringSize));
  try {
    scratch.resize(scratchPer * static_cast<size_t>(parts));
  } catch (const std::bad_alloc&) {
    return Fail(ecRead, 0, "not enough memory to resample the picture");
  }
  if (!bandRows.SetSize(srcWidth, band) || !ring.SetSize(width, ringSize) || !out.SetSize(width, height)) {
    return Fail(ecRead, 0, "not enough memory to resample the picture");
  }
  for (int i = 0; i < band; ++i) srcRows[static_cast<size_t>(i)] = bandRows.ScanLine(i);
  for (int i = 0; i < ringSize; ++i) ringRows[static_cast<size_t>(i)] = reinterpret_cast<uint8_t*>(ring.Row(i));
  auto slice = [&](int part) { return scratch.data() + scratchPer * static_cast<size_t>(part); };

  int made = 0;  // target rows made
  auto makeReady = [&](int produced) {
    int ready = made;
    while (ready < height && hi[static_cast<size_t>(ready)] < produced) ++ready;
    const int first = made;
    ParallelRanges(ready - first, int64_t{width} * vTable->Rows(), [&](int part, int begin, int end) {
      VerticalPassRing(ringRows.data(), ringSize, width, *vTable, out, first + begin, first + end, fourth,
                       slice(part));
    });
    made = ready;
  };
  makeReady(0);  // target rows without taps
  std::vector<uint8_t*> outRows(static_cast<size_t>(band));
  for (int produced = 0; produced < srcHeight;) {
    const int n = std::min(band, srcHeight - produced);
    if (!source(srcRows.data(), n)) return false;
    for (int i = 0; i < n; ++i)
      outRows[static_cast<size_t>(i)] = ringRows[static_cast<size_t>((produced + i) % ringSize)];
    ParallelRanges(
        n, int64_t{width} * hTable->Rows(),
        [&](int part, int begin, int end) {
          HorizontalPassRows(srcRows.data() + begin, srcWidth, *hTable, outRows.data() + begin, end - begin, fourth,
                             slice(part));
        },
        kBlock);
    produced += n;
    makeReady(produced);
  }
  dst = std::move(out);
  return true;
}

}  // namespace kelo
