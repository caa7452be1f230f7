#include "imaging/resample.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/errors.h"
#include "imaging/parallel.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// The inner loops (resample_passes.inc) keep their sums in vector registers.
// The build compiles this file with -O3 and without floating-point
// contraction, so every machine computes the same bytes.

namespace kelo {

namespace {

// The passes are compiled three times, for plain x86-64, for AVX2 and for
// AVX-512, and the processor's features pick one when a pass starts. All use
// separate multiplies and adds in the same order, so they give the same bytes.
// (KELO_AVX2_PASSES: a build that has the vector bodies.)
#if defined(__x86_64__) && defined(__GNUC__)
#define KELO_AVX2_PASSES 1
#else
#define KELO_AVX2_PASSES 0
#endif
#define KELO_INLINE inline __attribute__((always_inline))

// Blue, green, red and the fourth byte of a pixel are accumulated side by side,
// each lane in table order; a Float16 (one AVX-512 register) holds the same
// pixel of a block's four rows, a Float8 (one AVX2 register) that of two rows or
// eight values of one row.
using Float8 = float __attribute__((vector_size(32)));
using Float16 = float __attribute__((vector_size(64)));
using Float4 = float __attribute__((vector_size(16)));

// (Vectors wider than the base ABI's stay out of signatures: they go by reference.)

// The horizontal pass filters rows in blocks of kBlock, pixel by pixel with the
// block's rows side by side.
constexpr int kBlock = 4;
constexpr int kBlockValues = kBlock * 4;  // floats per widened source pixel

// The horizontal pass's copy of its table's taps: every column padded to the
// same count with taps of weight 0 on its last source pixel (adding +0 after
// the last tap changes no sum), so that its inner loop never depends on a
// column's count; and each src made src x 8, so that the pass finds the
// widened pixel at rowf + 2 x src (rowf in floats) with a scaled index (8 x 250
// million still fits an int32).
struct TXBlockTaps {
  const TXPixWeightMap* table = nullptr;  // columns and last sources
  std::vector<TXPixWeight> taps;           // table->Columns() x count
  int count = 0;
  std::vector<int32_t> reach;  // per column: 1 + the greatest source pixel it or a column before it reads
};

constexpr int32_t kBlockTapScale = kBlockValues / 2;
static_assert(kMaxPicturePixels * kBlockTapScale <= INT32_MAX);

// Throws std::bad_alloc when memory is short.
TXBlockTaps BlockTaps(const TXPixWeightMap& table) {
  TXBlockTaps block;
  block.table = &table;
  for (int x = 0; x < table.Columns(); ++x) block.count = std::max(block.count, table.Count(x));
  block.taps.resize(static_cast<size_t>(table.Columns()) * static_cast<size_t>(block.count));
  block.reach.resize(static_cast<size_t>(table.Columns()));
  int32_t reach = 0;
  for (int x = 0; x < table.Columns(); ++x) {
    for (const TXPixWeight& tap : table.Taps(x)) reach = std::max(reach, tap.src + 1);
    block.reach[static_cast<size_t>(x)] = reach;
    TXPixWeight* out = block.taps.data() + static_cast<size_t>(x) * static_cast<size_t>(block.count);
    const int32_t pad = std::max(table.LastSource(x), 0) * kBlockTapScale;
    for (int k = 0; k < block.count; ++k) {
      out[k] = k < table.Count(x) ? TXPixWeight{table.TapData(x)[k].src * kBlockTapScale, table.TapData(x)[k].weight}
                                  : TXPixWeight{pad, 0.0f};
    }
  }
  return block;
}

// The two bodies of each pass.
struct TXHorizontalJob {
  const uint8_t* const* srcRows;
  int srcWidth;
  const TXBlockTaps* taps;
  uint8_t* const* outRows;
  int count;
  TXFourthByte fourth;
  float* scratch;
};

struct TXVerticalJob {
  const uint8_t* const* ring;
  int ringSize;
  int columns;
  const TXPixWeightMap* table;
  TXBitmap* dst;
  int rowBegin, rowEnd;
  TXFourthByte fourth;
  const uint8_t** rowp;
};

namespace plain {
#define KELO_PASSES_ON_AVX512 0
#define KELO_PASSES_ON_AVX2 0
#define KELO_PASSES_ON_SSE2 KELO_AVX2_PASSES
#include "imaging/resample_passes.inc"
#undef KELO_PASSES_ON_SSE2
#undef KELO_PASSES_ON_AVX2
#undef KELO_PASSES_ON_AVX512
}  // namespace plain

#if KELO_AVX2_PASSES
// The vector bodies: every function in them is compiled for the unit (GCC's
// target pragma; clang's attribute pragma does the same).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
#define KELO_PASSES_ON_AVX512 0
#define KELO_PASSES_ON_AVX2 1
#define KELO_PASSES_ON_SSE2 0
#include "imaging/resample_passes.inc"
#undef KELO_PASSES_ON_SSE2
#undef KELO_PASSES_ON_AVX2
#undef KELO_PASSES_ON_AVX512
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f"))), apply_to = function)
#else
// GCC 12 takes the deliberately undefined vector inside its AVX-512 widening
// intrinsics for an uninitialised variable.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC push_options
#pragma GCC target("avx2,avx512f")
#endif
namespace avx512 {
#define KELO_PASSES_ON_AVX512 1
#define KELO_PASSES_ON_AVX2 1
#define KELO_PASSES_ON_SSE2 0
#include "imaging/resample_passes.inc"
#undef KELO_PASSES_ON_SSE2
#undef KELO_PASSES_ON_AVX2
#undef KELO_PASSES_ON_AVX512
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#pragma GCC diagnostic pop
#endif
#endif

std::atomic<TXVectorUnit> g_vectorUnitAllowed{TXVectorUnit::Avx512};

// The unit the passes run on now.
TXVectorUnit PassUnit() { return std::min(BestVectorUnit(), g_vectorUnitAllowed.load(std::memory_order_relaxed)); }

void HorizontalRowsOf(const TXHorizontalJob& j) {
#if KELO_AVX2_PASSES
  switch (PassUnit()) {
    case TXVectorUnit::Avx512: return avx512::HorizontalRowsOf(j);
    case TXVectorUnit::Avx2: return avx2::HorizontalRowsOf(j);
    case TXVectorUnit::None: break;
  }
#endif
  plain::HorizontalRowsOf(j);
}

void VerticalRowsOf(const TXVerticalJob& j) {
#if KELO_AVX2_PASSES
  switch (PassUnit()) {
    case TXVectorUnit::Avx512: return avx512::VerticalRowsOf(j);
    case TXVectorUnit::Avx2: return avx2::VerticalRowsOf(j);
    case TXVectorUnit::None: break;
  }
#endif
  plain::VerticalRowsOf(j);
}

// The passes over rows given by pointers: `count` source rows into as many
// intermediate rows; and target rows [rowBegin, rowEnd) from intermediate rows
// kept in a ring, row j in ring[j % ringSize], with room in rowp for
// table.Rows() row pointers. Neither allocates (they run on the workers).
void HorizontalPassRows(const uint8_t* const* srcRows, int srcWidth, const TXBlockTaps& taps,
                        uint8_t* const* outRows, int count, TXFourthByte fourth, float* scratch) {
  HorizontalRowsOf({srcRows, srcWidth, &taps, outRows, count, fourth, scratch});
}

void VerticalPassRing(const uint8_t* const* ring, int ringSize, int columns, const TXPixWeightMap& table,
                      TXBitmap& dst, int rowBegin, int rowEnd, TXFourthByte fourth, const uint8_t** rowp) {
  VerticalRowsOf({ring, ringSize, columns, &table, &dst, rowBegin, rowEnd, fourth, rowp});
}

// The row pointers of a bitmap and of an intermediate map.
std::vector<const uint8_t*> RowsOf(const TXBitmap& b) {
  std::vector<const uint8_t*> rows(static_cast<size_t>(b.Height()));
  for (int y = 0; y < b.Height(); ++y) rows[static_cast<size_t>(y)] = b.ScanLine(y);
  return rows;
}
std::vector<uint8_t*> RowsOf(TXRGBAMap& m) {
  std::vector<uint8_t*> rows(static_cast<size_t>(m.Rows()));
  for (int y = 0; y < m.Rows(); ++y) rows[static_cast<size_t>(y)] = reinterpret_cast<uint8_t*>(m.Row(y));
  return rows;
}

// The plain stretch for tiny pictures.
bool StretchFallback(const TXBitmap& src, int width, int height, TXBitmap& dst) {
  dst = TXBitmap(pf32bit);
  if (!dst.SetSize(width, height)) return false;
  StretchDrawBitmap(dst, dst.Bounds(), src, TXDrawMode::Copy, dst.Bounds());
  return true;
}

}  // namespace

TXVectorUnit BestVectorUnit() {
#if KELO_AVX2_PASSES
  static const TXVectorUnit best = __builtin_cpu_supports("avx512f") ? TXVectorUnit::Avx512
                                   : __builtin_cpu_supports("avx2")  ? TXVectorUnit::Avx2
                                                                     : TXVectorUnit::None;
  return best;
#else
  return TXVectorUnit::None;
#endif
}

TXVectorUnit AllowVectorUnit(TXVectorUnit most) { return g_vectorUnitAllowed.exchange(most); }

size_t HorizontalScratch(int srcWidth, int /*dstWidth*/) {
  // The block's widened pixels, and one more to start them on a cache line.
  return (static_cast<size_t>(srcWidth) + 1) * kBlockValues;
}

void HorizontalPass(const TXBitmap& src, const TXPixWeightMap& table, TXRGBAMap& out, int rowBegin, int rowEnd,
                    TXFourthByte fourth, std::span<float> scratch) {
  if (rowEnd <= rowBegin) return;
  const std::vector<const uint8_t*> srcRows = RowsOf(src);
  const std::vector<uint8_t*> outRows = RowsOf(out);
  HorizontalPassRows(srcRows.data() + rowBegin, src.Width(), BlockTaps(table), outRows.data() + rowBegin,
                     rowEnd - rowBegin, fourth, scratch.data());
}

void VerticalPass(const TXRGBAMap& in, const TXPixWeightMap& table, TXBitmap& dst, int rowBegin, int rowEnd,
                  TXFourthByte fourth) {
  if (rowEnd <= rowBegin || in.Rows() <= 0) return;
  std::vector<const uint8_t*> rows(static_cast<size_t>(in.Rows()));
  for (int j = 0; j < in.Rows(); ++j) rows[static_cast<size_t>(j)] = reinterpret_cast<const uint8_t*>(in.Row(j));
  std::vector<const uint8_t*> rowp(static_cast<size_t>(table.Rows()));
  VerticalPassRing(rows.data(), in.Rows(), in.Columns(), table, dst, rowBegin, rowEnd, fourth, rowp.data());
}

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

  // Scratch for as many parts as the row splits can ever use: inside a pool
  // they widen once the other workers are done.
  const int parts = ProcessorCount();
  TXRGBAMap inter;
  TXBitmap out(pf32bit);
  if (!inter.SetSize(width, src.Height()) || !out.SetSize(width, height)) {
    return Fail(ecRead, 0, "not enough memory to resample the picture");
  }
  // Everything the workers use is made before they start: scratch floats and
  // tap-row pointers for each part, the taps, the row pointers.
  std::vector<float> scratch;
  std::vector<const uint8_t*> rowp, srcRows;
  std::vector<uint8_t*> interRows;
  TXBlockTaps hTaps;
  const size_t scratchPer = HorizontalScratch(src.Width(), width);
  const size_t rowpPer = static_cast<size_t>(vTable->Rows());
  try {
    scratch.resize(scratchPer * static_cast<size_t>(parts));
    rowp.resize(rowpPer * static_cast<size_t>(parts));
    hTaps = BlockTaps(*hTable);
    srcRows = RowsOf(src);
    interRows = RowsOf(inter);
  } catch (const std::bad_alloc&) {
    return Fail(ecRead, 0, "not enough memory to resample the picture");
  }

  ParallelRanges(
      src.Height(), int64_t{width} * hTable->Rows(),
      [&](int part, int begin, int end) {
        HorizontalPassRows(srcRows.data() + begin, src.Width(), hTaps, interRows.data() + begin, end - begin,
                           fourth, scratch.data() + scratchPer * static_cast<size_t>(part));
      },
      kBlock);
  ParallelRanges(height, int64_t{width} * vTable->Rows(), [&](int part, int begin, int end) {
    VerticalPassRing(interRows.data(), src.Height(), width, *vTable, out, begin, end, fourth,
                     rowp.data() + rowpPer * static_cast<size_t>(part));
  });
  dst = std::move(out);
  return true;
}

bool ResampleStream(int srcWidth, int srcHeight, const TXRowSource& source, int width, int height,
                    const TXFilterKernel& kernel, TXFourthByte fourth, TXBitmap& dst, TXWeightTableCache& cache,
                    const TXRowSink& made) {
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
    if (!StretchFallback(src, width, height, dst)) return false;
    if (made && !made(dst, 0, height)) {
      dst = TXBitmap(pf32bit);
      return false;
    }
    return true;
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
  // need plus one band. There are two band buffers: with a second core free, the
  // next band is read while this one is filtered (the same rows in the same
  // order, so the same bytes).
  const int parts = ProcessorCount();
  const int band = std::min(srcHeight, ParallelWidth() > 1 ? kBlock * 16 : kBlock * 4);
  const int ringSize = std::min(srcHeight, span + band);
  TXBitmap bandRows[2] = {TXBitmap(pf32bit), TXBitmap(pf32bit)};
  TXRGBAMap ring;
  TXBitmap out(pf32bit);
  std::vector<float> scratch;
  std::vector<const uint8_t*> rowp;
  TXBlockTaps hTaps;
  const size_t scratchPer = HorizontalScratch(srcWidth, width);
  const size_t rowpPer = static_cast<size_t>(vTable->Rows());
  std::vector<uint8_t*> srcRows[2], ringRows;
  try {
    scratch.resize(scratchPer * static_cast<size_t>(parts));
    rowp.resize(rowpPer * static_cast<size_t>(parts));
    hTaps = BlockTaps(*hTable);
    srcRows[0].resize(static_cast<size_t>(band));
    srcRows[1].resize(static_cast<size_t>(band));
    ringRows.resize(static_cast<size_t>(ringSize));
  } catch (const std::bad_alloc&) {
    return Fail(ecRead, 0, "not enough memory to resample the picture");
  }
  if (!bandRows[0].SetSize(srcWidth, band) || !ring.SetSize(width, ringSize) || !out.SetSize(width, height) ||
      (band < srcHeight && !bandRows[1].SetSize(srcWidth, band))) {
    return Fail(ecRead, 0, "not enough memory to resample the picture");
  }
  for (int b = 0; b < 2; ++b)
    if (!bandRows[b].Empty())
      for (int i = 0; i < band; ++i) srcRows[b][static_cast<size_t>(i)] = bandRows[b].ScanLine(i);
  for (int i = 0; i < ringSize; ++i) ringRows[static_cast<size_t>(i)] = reinterpret_cast<uint8_t*>(ring.Row(i));
  auto slice = [&](int part) { return scratch.data() + scratchPer * static_cast<size_t>(part); };

  int done = 0;  // target rows made
  auto makeReady = [&](int produced) {
    int ready = done;
    while (ready < height && hi[static_cast<size_t>(ready)] < produced) ++ready;
    const int first = done;
    ParallelRanges(ready - first, int64_t{width} * vTable->Rows(), [&](int part, int begin, int end) {
      VerticalPassRing(ringRows.data(), ringSize, width, *vTable, out, first + begin, first + end, fourth,
                       rowp.data() + rowpPer * static_cast<size_t>(part));
    });
    done = ready;
    return !made || ready == first || made(out, first, ready);
  };
  if (!makeReady(0)) return false;  // target rows without taps
  std::vector<uint8_t*> outRows(static_cast<size_t>(band));
  // Filters the n source rows in buffer b (rows produced .. produced + n - 1)
  // into the ring and makes the target rows that are then ready.
  auto filter = [&](int b, int produced, int n) {
    for (int i = 0; i < n; ++i)
      outRows[static_cast<size_t>(i)] = ringRows[static_cast<size_t>((produced + i) % ringSize)];
    ParallelRanges(
        n, int64_t{width} * hTable->Rows(),
        [&](int part, int begin, int end) {
          HorizontalPassRows(srcRows[b].data() + begin, srcWidth, hTaps, outRows.data() + begin, end - begin,
                             fourth, slice(part));
        },
        kBlock);
    return makeReady(produced + n);
  };
  int cur = 0;
  int n = band;
  if (!source(srcRows[cur].data(), n)) return false;
  for (int produced = 0; produced < srcHeight; produced += n, n = std::min(band, srcHeight - produced)) {
    const int following = std::min(band, srcHeight - produced - n);
    if (following > 0 && ParallelWidth() > 1) {
      // The filter runs here and the read on the pool's other thread, whose
      // error record is its own: a failed read's record is brought back.
      bool read = true, filtered = true;
      TXErrorData readError;
      ParallelTasks(2, 2, [&](int task) {
        if (task == 0) {
          filtered = filter(cur, produced, n);
        } else if (!source(srcRows[1 - cur].data(), following)) {
          read = false;
          readError = errors::Current();
        }
      });
      if (!read) {
        errors::SetError(readError.code, readError.detail, readError.text);
        return false;
      }
      if (!filtered) return false;
    } else {
      if (!filter(cur, produced, n)) return false;
      if (following > 0 && !source(srcRows[1 - cur].data(), following)) return false;
    }
    cur = 1 - cur;
  }
  dst = std::move(out);
  return true;
}

}  // namespace kelo
