#include "imaging/parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "core/errors.h"

namespace kelo {

namespace {

// The pool the calling thread works for inside ParallelTasks (null: none).
// Its cores are shared among the workers that still have tasks: once a worker
// finds no task left, the others' next row splits may use its core too.
struct TXTaskPool {
  int cores = 1;
  std::atomic<int> busy{0};
};
thread_local const TXTaskPool* t_pool = nullptr;

// Starts threads 1 .. parts - 1 running work(part) and runs work(0) here; a
// thread that cannot be started leaves its share to the others.
template <typename Work>
void RunParts(int parts, const Work& work) {
  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(parts - 1));
  for (int p = 1; p < parts; ++p) {
    try {
      workers.emplace_back(work, p);
    } catch (const std::system_error&) {
      break;  // the threads already running and this one share the work
    }
  }
  work(0);
  for (std::thread& t : workers) t.join();
}

}  // namespace

int ProcessorCount() {
  static const int count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  return count;
}

int ParallelWidth() {
  if (t_pool == nullptr) return ProcessorCount();
  return std::max(1, t_pool->cores / std::max(1, t_pool->busy.load(std::memory_order_relaxed)));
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
  RunParts(parts, [&](int part) {
    for (int c = next.fetch_add(1); c < chunks; c = next.fetch_add(1)) fn(part, bound(c), bound(c + 1));
  });
}

void ParallelTasks(int count, int workers, const std::function<void(int task)>& fn) {
  if (count <= 0) return;
  const int cores = ParallelWidth();
  if (workers <= 0) workers = cores;
  workers = std::clamp(workers, 1, count);
  if (workers == 1) {
    for (int task = 0; task < count; ++task) fn(task);
    return;
  }
  // Each worker's share is the pool's cores over the workers still busy: while
  // all run, two tasks on two cores filter on one thread each instead of four
  // threads fighting for two cores; a worker leaves the count only when no task
  // is left for it, so a core is never asked for twice.
  TXTaskPool pool;
  pool.cores = cores;
  pool.busy.store(workers);
  // Task 0 is the calling thread's own (its memory is warm); the others take
  // the rest in turn.
  std::atomic<int> next{1};
  RunParts(workers, [&](int part) {
    const TXTaskPool* const saved = t_pool;
    t_pool = &pool;
    const uint32_t id = errors::CurrentThreadId();
    if (part > 0) errors::RegisterThread(id);
    for (int task = part == 0 ? 0 : next.fetch_add(1); task < count; task = next.fetch_add(1)) fn(task);
    pool.busy.fetch_sub(1);
    if (part > 0) errors::UnregisterThread(id);
    t_pool = saved;
  });
}

}  // namespace kelo
