// Container throughput beside plain zlib: 100 items of one megabyte of
// incompressible bytes (what JPEG pictures look like to deflate), compressed at
// the container's default level. The container's own work (records, CRC-32s,
// streaming through 64 KB chunks) should cost little beside zlib's.

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "persist/container_format.h"
#include "persist/container_stream.h"
#include "persist/zlib_codec.h"

namespace kelo {
namespace {

// 100 items of 1,048,576 bytes each, so every iteration moves 104,857,600 bytes.
constexpr size_t kItems = 100;
constexpr size_t kItemSize = 1 << 20;

// Built once on first call, from a fixed seed, so every run and every benchmark sees the same
// bytes.
const std::vector<std::vector<uint8_t>>& items() {
  static const std::vector<std::vector<uint8_t>> all = [] {
    std::vector<std::vector<uint8_t>> out(kItems, std::vector<uint8_t>(kItemSize));
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (auto& item : out) {
      for (auto& b : item) {
        // Shift-and-xor steps on a 64-bit state; each byte is taken from bits 32 to 39.
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<uint8_t>(x >> 32);
      }
    }
    return out;
  }();
  return all;
}

void report(benchmark::State& state) {
  // Total bytes over all iterations, counted in decimal megabytes; kIsRate divides by elapsed
  // seconds. For example, 10 iterations give 1048.576 MB.
  const double bytes = static_cast<double>(kItems * kItemSize) * static_cast<double>(state.iterations());
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}

// Writes into `out`, reusing its memory as zlib below reuses its output buffer.
void writeContainer(TXMemoryStream& out) {
  out.SetSize(0);
  // 1024 spare bytes per item are reserved up front, so growing the stream does not reallocate
  // inside the timed loop.
  out.Bytes().reserve(kItems * (kItemSize + 1024));
  TXQStream c;
  c.OpenStream(ofCreate | ofWritable, out);
  c.AddGroup("Images");
  for (const auto& item : items()) {
    // Each item goes into its own item table in the "Images" group.
    c.BeginItemTable("Images", 1000, 1);
    c.WriteItem(-2, item);
    c.EndItemTable();
  }
  c.Close();
}

void BM_ContainerWrite(benchmark::State& state) {
  // Builds the items before timing starts, so their generation is not measured.
  items();
  TXMemoryStream out;
  for (auto _ : state) {
    writeContainer(out);
    benchmark::DoNotOptimize(out.Size());
  }
  report(state);
}

void BM_ZlibDeflate(benchmark::State& state) {
  items();
  // One output buffer is sized by compressBound for a single item and reused for every item.
  std::vector<uint8_t> out(compressBound(kItemSize));
  for (auto _ : state) {
    for (const auto& item : items()) {
      uLongf n = out.size();
      // Same level as the container uses, so the two benchmarks compress alike.
      compress2(out.data(), &n, item.data(), item.size(), ZlibLevel(zcDefault));
      benchmark::DoNotOptimize(n);
    }
  }
  report(state);
}

void BM_ContainerRead(benchmark::State& state) {
  TXMemoryStream file;
  // Written once, outside the timing; each iteration reopens it and reads all 100 items by index.
  writeContainer(file);
  TXMemoryStream item;  // reused, as zlib below reuses its output buffer
  for (auto _ : state) {
    TXQStream c;
    c.OpenStream(ofReadable, file);
    for (size_t i = 0; i < kItems; ++i) {
      item.SetSize(0);
      if (!c.ReadItem("Images", i, 0, item)) state.SkipWithError("item not read");
      benchmark::DoNotOptimize(item.Size());
    }
  }
  report(state);
}

void BM_ZlibInflate(benchmark::State& state) {
  // Items are compressed before timing and trimmed to their compressed size, so only inflation is
  // timed.
  std::vector<std::vector<uint8_t>> packed;
  for (const auto& item : items()) {
    std::vector<uint8_t> out(compressBound(kItemSize));
    uLongf n = out.size();
    compress2(out.data(), &n, item.data(), item.size(), ZlibLevel(zcDefault));
    out.resize(n);
    packed.push_back(std::move(out));
  }
  std::vector<uint8_t> back(kItemSize);
  for (auto _ : state) {
    for (const auto& p : packed) {
      uLongf n = back.size();
      // `back` holds exactly one item; a larger inflated result would not return Z_OK.
      if (uncompress(back.data(), &n, p.data(), p.size()) != Z_OK) state.SkipWithError("inflate failed");
      benchmark::DoNotOptimize(n);
    }
  }
  report(state);
}

// The whole round trip: what a user waits for when a package is written and read back.
void BM_ContainerWriteRead(benchmark::State& state) {
  items();
  TXMemoryStream file, item;
  for (auto _ : state) {
    writeContainer(file);
    TXQStream c;
    c.OpenStream(ofReadable, file);
    for (size_t i = 0; i < kItems; ++i) {
      item.SetSize(0);
      if (!c.ReadItem("Images", i, 0, item)) state.SkipWithError("item not read");
    }
  }
  report(state);
}

void BM_ZlibDeflateInflate(benchmark::State& state) {
  items();
  std::vector<std::vector<uint8_t>> packed(kItems, std::vector<uint8_t>(compressBound(kItemSize)));
  std::vector<uint8_t> back(kItemSize);
  for (auto _ : state) {
    for (size_t i = 0; i < kItems; ++i) {
      // Reset on every pass, because compress2 overwrites `n` with the bytes it used.
      uLongf n = packed[i].size();
      compress2(packed[i].data(), &n, items()[i].data(), kItemSize, ZlibLevel(zcDefault));
      uLongf m = back.size();
      if (uncompress(back.data(), &m, packed[i].data(), n) != Z_OK) state.SkipWithError("inflate failed");
    }
  }
  report(state);
}

// The CRC-32 every stored item is checked with: ours beside libdeflate's and zlib's.
template <uint32_t (*crc)(const std::vector<uint8_t>&)>
void BM_Crc32(benchmark::State& state) {
  uint32_t sum = 0;
  for (auto _ : state)
    for (const auto& item : items()) sum += crc(item);
  benchmark::DoNotOptimize(sum);
  report(state);
}
uint32_t ours(const std::vector<uint8_t>& b) { return container::Crc32(b); }
uint32_t libdeflates(const std::vector<uint8_t>& b) { return libdeflate_crc32(0, b.data(), b.size()); }
// zlib takes a uInt length; 1,048,576 fits.
uint32_t zlibs(const std::vector<uint8_t>& b) { return static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size()))); }
BENCHMARK(BM_Crc32<ours>)->Name("BM_Crc32Ours")->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_Crc32<libdeflates>)->Name("BM_Crc32Libdeflate")->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_Crc32<zlibs>)->Name("BM_Crc32Zlib")->Unit(benchmark::kMillisecond)->MinTime(1);

// The check of a stored picture stream at load: inflated whole and its CRC compared.
void BM_CheckStream(benchmark::State& state) {
  // Compression and the reference CRCs are done before timing, so each timed pass only checks the
  // streams.
  std::vector<std::vector<uint8_t>> packed(kItems);
  std::vector<uint32_t> crcs(kItems);
  for (size_t i = 0; i < kItems; ++i) {
    ZDeflate(items()[i], ZlibLevel(zcDefault), packed[i]);
    crcs[i] = container::Crc32(items()[i]);
  }
  for (auto _ : state) {
    for (size_t i = 0; i < kItems; ++i) {
      uint64_t size = 0;
      if (!ZCheckStream(packed[i], crcs[i], UINT64_MAX, size)) state.SkipWithError("check failed");
    }
  }
  report(state);
}
BENCHMARK(BM_CheckStream)->Unit(benchmark::kMillisecond)->MinTime(1);

// Slower whole-package runs get a 2-second minimum time; the CRC and check benchmarks get 1
// second.
BENCHMARK(BM_ContainerWriteRead)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ZlibDeflateInflate)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ContainerWrite)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ContainerRead)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace kelo
