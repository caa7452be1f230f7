// The resampler's two passes on the import job: a 4000 x 3000 photo to
// 1920 x 1280 with the Lanczos radius-3 kernel. The passes run single-threaded
// here; BM_Resample is the whole resampling with its rows split over the cores.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/codec_jpeg.h"
#include "imaging/filter_kernel.h"
#include "imaging/resample.h"
#include "imaging/weight_table.h"

namespace {

using namespace kelo;

constexpr int kSrcW = 4000, kSrcH = 3000, kDstW = 1920, kDstH = 1280;

// A photo-like picture: smooth gradients with a fine deterministic texture.
const TXBitmap& Photo() {
  static const TXBitmap photo = [] {
    TXBitmap b(pf32bit);
    b.SetSize(kSrcW, kSrcH);
    uint32_t seed = 12345;
    for (int y = 0; y < kSrcH; ++y) {
      uint8_t* p = b.ScanLine(y);
      for (int x = 0; x < kSrcW; ++x, p += 4) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>(seed >> 28) - 8;
        p[0] = static_cast<uint8_t>(std::clamp(x * 255 / kSrcW + noise, 0, 255));
        p[1] = static_cast<uint8_t>(std::clamp(y * 255 / kSrcH + noise, 0, 255));
        p[2] = static_cast<uint8_t>(std::clamp((x + y) * 255 / (kSrcW + kSrcH) - noise, 0, 255));
        p[3] = 255;
      }
    }
    return b;
  }();
  return photo;
}

void BM_HorizontalPass(benchmark::State& state) {
  const TXBitmap& src = Photo();
  TXPixWeightMap table;
  BuildWeightTable(kDstW, kSrcW, ImportKernel(), table);
  TXRGBAMap out;
  out.SetSize(kDstW, kSrcH);
  std::vector<float> scratch(HorizontalScratch(kSrcW, kDstW));
  const TXVectorUnit was = AllowVectorUnit(static_cast<TXVectorUnit>(state.range(0)));
  for (auto _ : state) {
    HorizontalPass(src, table, out, 0, kSrcH, TXFourthByte::LastTap, scratch);
    benchmark::ClobberMemory();
  }
  AllowVectorUnit(was);
  state.SetItemsProcessed(state.iterations() * int64_t{kSrcW} * kSrcH);
}
// Argument: the widest vector unit allowed (2 AVX-512, 1 AVX2, 0 the plain code).
BENCHMARK(BM_HorizontalPass)->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_VerticalPass(benchmark::State& state) {
  TXRGBAMap in;
  in.SetSize(kDstW, kSrcH);
  for (int y = 0; y < kSrcH; ++y) {
    for (int x = 0; x < kDstW; ++x) in.At(x, y) = {uint8_t(x), uint8_t(y), uint8_t(x + y), 255};
  }
  TXPixWeightMap table;
  BuildWeightTable(kDstH, kSrcH, ImportKernel(), table);
  TXBitmap dst(pf32bit);
  dst.SetSize(kDstW, kDstH);
  const TXVectorUnit was = AllowVectorUnit(static_cast<TXVectorUnit>(state.range(0)));
  for (auto _ : state) {
    VerticalPass(in, table, dst, 0, kDstH, TXFourthByte::LastTap);
    benchmark::ClobberMemory();
  }
  AllowVectorUnit(was);
  state.SetItemsProcessed(state.iterations() * int64_t{kDstW} * kDstH);
}
BENCHMARK(BM_VerticalPass)->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Resample(benchmark::State& state) {
  const TXBitmap& src = Photo();
  TXBitmap dst;
  for (auto _ : state) {
    ResampleOpaque(src, kDstW, kDstH, ImportKernel(), dst);
    benchmark::DoNotOptimize(dst.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kSrcW} * kSrcH);
}
BENCHMARK(BM_Resample)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WeightTable(benchmark::State& state) {
  for (auto _ : state) {
    TXPixWeightMap table;
    BuildWeightTable(kDstW, kSrcW, ImportKernel(), table);
    benchmark::DoNotOptimize(table.TapData(0));
  }
}
BENCHMARK(BM_WeightTable)->Unit(benchmark::kMicrosecond);

// The photo as a camera JPEG.
const std::vector<uint8_t>& PhotoJpeg() {
  static const std::vector<uint8_t> jpeg = [] {
    std::vector<uint8_t> bytes;
    EncodeJpeg(Photo(), 92, bytes);
    return bytes;
  }();
  return jpeg;
}

// The codec's share of the import job, for comparison with the passes.
void BM_DecodeJpeg(benchmark::State& state) {
  TXBitmap out;
  for (auto _ : state) {
    DecodeJpeg(PhotoJpeg(), out);
    benchmark::DoNotOptimize(out.ScanLine(0));
  }
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);

// The import's encode with the standard Huffman tables (0) and with tables
// fitted to the picture (1); "bytes" is the file's size.
void BM_EncodeJpeg(benchmark::State& state) {
  TXBitmap small;
  ResampleOpaque(Photo(), kDstW, kDstH, ImportKernel(), small);
  const TXJpegTables tables = state.range(0) ? TXJpegTables::Optimized : TXJpegTables::Standard;
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    EncodeJpeg(small, 80, bytes, tables);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_EncodeJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The import's decode and resample: the whole photo decoded, then resampled,
// against its scan lines decoded straight into the passes. Every round takes
// fresh memory, as every import does.
void BM_DecodeThenResample(benchmark::State& state) {
  for (auto _ : state) {
    TXBitmap whole, dst;
    DecodeJpeg(PhotoJpeg(), whole);
    ResampleOpaque(whole, kDstW, kDstH, ImportKernel(), dst);
    benchmark::DoNotOptimize(dst.ScanLine(0));
  }
}
BENCHMARK(BM_DecodeThenResample)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeIntoResample(benchmark::State& state) {
  for (auto _ : state) {
    TXBitmap dst;
    TXJpegLineReader reader;
    reader.Open(PhotoJpeg());
    ResampleStream(
        reader.Width(), reader.Height(), [&](uint8_t* const* rows, int count) { return reader.ReadLines(rows, count); },
        kDstW, kDstH, ImportKernel(), TXFourthByte::LastTap, dst);
    benchmark::DoNotOptimize(dst.ScanLine(0));
  }
}
BENCHMARK(BM_DecodeIntoResample)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
