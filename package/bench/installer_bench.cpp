// Building an installer for a package of 50 pictures of about 500 KB each,
// beside gzip -9 and pigz -9 -z compressing the same payload bytes (the setup
// program, the carried files and the package file) in the same run.
//
// The pictures are real JPEGs made with the program's encoder from noise, so
// deflate finds as little in them as in photographs. The carried programs
// have the sizes of the real ones; their bytes are cut from this benchmark's
// own executable, so they compress like programs do.
//
// Counters: the payload and installer sizes, the payload's MB/s, the peer
// tools' processor time per run ("tool_cpu_s"; the build's is its CPU
// column), and the peak
// resident memory during the build above the memory held before it
// ("peak_extra_MB", from VmHWM after resetting it through clear_refs) beside
// the whole process's peak ("peak_MB").
//
// Run: build-xxx/package/kelo_package_bench --benchmark_filter=Installer

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/stream.h"
#include "imaging/bitmap.h"
#include "imaging/codec_jpeg.h"
#include "imaging/image_classes.h"
#include "imaging/image_items.h"
#include "package/foto_pack.h"
#include "package/foto_pack_filer.h"
#include "package/installer_builder.h"
#include "package/package_classes.h"
#include "streams/stream_classes.h"
#include "streams/stream_items.h"
#include "persist/persist_classes.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 50;

struct TXCarriedSize {
  const char* name;
  size_t size;
};
constexpr TXCarriedSize kCarried[] = {
    {"setup.exe", 1168384},   {"nvui4.exe", 1080488},   {"kelo.exe", 6483640},        {"mykelo.exe", 2996584},
    {"photorec.exe", 4585952}, {"enlicense.rtf", 8097},  {"kelo_tv.adv", 744},         {"tv.toc", 886},
    {"tv_trivanto.toc", 13754}, {"endefault.xqnote", 3740}, {"kelo.ini", 853}};

// Kilobytes of a "Vm..." line of /proc/self/status.
double StatusMB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::strtod(line.c_str() + std::strlen(field), nullptr) / 1024.0;
  return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A JPEG of noise at quality 80, about 500 KB.
std::vector<uint8_t> NoiseJpeg(uint32_t seed) {
  TXBitmap bitmap(pf24bit);
  bitmap.SetSize(1024, 740);
  uint32_t x = seed * 2654435761u + 1;
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int i = 0; i < bitmap.Width() * 3; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      row[i] = static_cast<uint8_t>(x);
    }
  }
  std::vector<uint8_t> bytes;
  EncodeJpeg(bitmap, 80, bytes);
  return bytes;
}

struct TXInputs {
  TXStreamCollection streams;
  TXImagesBox images;
  TXFotoSaverPack pack;
  std::vector<uint8_t> payload;  // what the installer carries, uncompressed
  fs::path folder;
};

TXInputs& Inputs() {
  static TXInputs* inputs = [] {
    TXClassRegistry& r = ClassRegistry();
    RegisterPersistClasses(r);
    RegisterStreamClasses(r);
    RegisterImageClasses(r);
    RegisterPackageClasses(r);
    auto* in = new TXInputs;
    in->folder = fs::temp_directory_path() / ("kelo_installer_bench_" + std::to_string(::getpid()));
    fs::create_directories(in->folder);

    std::vector<uint8_t> program;
    ReadFile("/proc/self/exe", program);
    for (const TXCarriedSize& c : kCarried) {
      TXStreamItem& item = *in->streams.Add();
      item.SetName(c.name);
      std::vector<uint8_t>& bytes = item.Data().DataStream().Bytes();
      for (size_t at = 0; bytes.size() < c.size; at = (at + 4096) % program.size())
        bytes.insert(bytes.end(), program.begin() + static_cast<ptrdiff_t>(at),
                     program.begin() + static_cast<ptrdiff_t>(std::min(program.size(), at + 4096)));
      bytes.resize(c.size);
      item.Data().SetSize(static_cast<int64_t>(c.size));
      item.Data().SetVersion("6.1.0.640");
      in->payload.insert(in->payload.end(), bytes.begin(), bytes.end());
    }
    TXImageItem& top = *in->images.Images().Add();
    top.SetName("top");
    TXMemoryStream banner(NoiseJpeg(0));
    top.Data().LoadFromStream("TJPEGImage", banner);

    in->pack.Header().Title().Set(9, "Fifty pictures");
    for (int i = 0; i < kPictures; ++i) {
      TXMemoryStream jpeg(NoiseJpeg(static_cast<uint32_t>(i + 1)));
      in->pack.Fotos().Add()->Data().LoadFromStream("TJPEGImage", jpeg);
    }
    TXMemoryStream packageFile;
    TXFiler::SaveObjectToStream(packageFile, FilerClass<TXFotoPackFiler>(), in->pack);
    in->payload.insert(in->payload.end(), packageFile.Bytes().begin(), packageFile.Bytes().end());
    std::ofstream(in->folder / "payload.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(in->payload.data()), static_cast<std::streamsize>(in->payload.size()));
    return in;
  }();
  return *inputs;
}

void Report(benchmark::State& state, double payloadBytes) {
  state.counters["payload_MB"] = payloadBytes / 1e6;
  state.counters["MB/s"] =
      benchmark::Counter(payloadBytes * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_BuildInstaller(benchmark::State& state) {
  TXInputs& in = Inputs();
  const std::string output = (in.folder / "installer.exe").string();
  double peakExtra = 0;
  for (auto _ : state) {
    const double before = StatusMB("VmRSS:");
    ResetPeak();
    if (!BuildInstaller(output, "Fifty pictures", in.pack, true, in.streams, in.images)) {
      state.SkipWithError("the build failed");
      break;
    }
    peakExtra = std::max(peakExtra, StatusMB("VmHWM:") - before);
  }
  Report(state, static_cast<double>(in.payload.size()));
  state.counters["installer_MB"] = static_cast<double>(fs::file_size(output)) / 1e6;
  state.counters["peak_extra_MB"] = peakExtra;
  state.counters["peak_MB"] = StatusMB("VmHWM:");
}

// A peer tool on the same payload bytes, as a command of its own.
void RunTool(benchmark::State& state, const std::string& command) {
  TXInputs& in = Inputs();
  const fs::path payload = in.folder / "payload.bin";
  const fs::path out = in.folder / "payload.z";
  const std::string line = command + " -c '" + payload.string() + "' > '" + out.string() + "'";
  const double cpuBefore = ChildrenCpuSeconds();
  for (auto _ : state) {
    if (std::system(line.c_str()) != 0) {
      state.SkipWithError(("cannot run: " + command).c_str());
      break;
    }
  }
  Report(state, static_cast<double>(in.payload.size()));
  // The tool's own processor time (user + system, all its threads) per run.
  state.counters["tool_cpu_s"] = (ChildrenCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
  if (fs::exists(out)) state.counters["output_MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
}

void BM_Gzip9(benchmark::State& state) { RunTool(state, "gzip -9"); }
void BM_Pigz9Zlib(benchmark::State& state) { RunTool(state, "pigz -9 -z"); }

BENCHMARK(BM_BuildInstaller)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Gzip9)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Pigz9Zlib)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace kelo
