#include "imaging/parallel.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace kelo {

int ParallelWidth() {
  static const int width = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  return width;
}

void ParallelRanges(int count, int64_t workPerItem, const std::function<void(int, int, int)>& fn, int64_t minWork) {
  if (count <= 0) return;
  int parts = std::min(ParallelWidth(), count);
  if (int64_t{count} * workPerItem < minWork) parts = 1;
  if (parts == 1) {
    fn(0, 0, count);
    return;
  }
  auto bound = [&](int part) { return static_cast<int>(int64_t{count} * part / parts); };
  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(parts - 1));
  for (int p = 1; p < parts; ++p) {
    try {
      workers.emplace_back(fn, p, bound(p), bound(p + 1));
    } catch (const std::system_error&) {
      fn(p, bound(p), bound(p + 1));
    }
  }
  fn(0, 0, bound(1));
  for (std::thread& t : workers) t.join();
}

}  // namespace kelo
