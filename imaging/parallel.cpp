#include "imaging/parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace kelo {

int ParallelWidth() {
  static const int width = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  return width;
}

void ParallelRanges(int count, int64_t workPerItem, const std::function<void(int, int, int)>& fn, int grain,
                    int64_t minWork) {
  if (count <= 0) return;
  grain = std::max(grain, 1);
  const int grains = (count + grain - 1) / grain;
  const int parts = int64_t{count} * workPerItem < minWork ? 1 : std::min(ParallelWidth(), grains);
  if (parts == 1) {
    fn(0, 0, count);
    return;
  }
  // About 16 chunks a thread: small enough to even out, large enough to stay cheap.
  const int chunks = std::min(grains, parts * 16);
  auto bound = [&](int chunk) {
    return std::min(count, static_cast<int>(int64_t{grains} * chunk / chunks) * grain);
  };
  std::atomic<int> next{0};
  auto work = [&](int part) {
    for (int c = next.fetch_add(1); c < chunks; c = next.fetch_add(1)) fn(part, bound(c), bound(c + 1));
  };
  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(parts - 1));
  for (int p = 1; p < parts; ++p) {
    try {
      workers.emplace_back(work, p);
    } catch (const std::system_error&) {
      break;  // the threads already running and this one share the chunks
    }
  }
  work(0);
  for (std::thread& t : workers) t.join();
}

}  // namespace kelo
