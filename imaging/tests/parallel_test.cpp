// Splitting work over the cores: tasks one per thread, with the cores shared.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "imaging/parallel.h"

namespace kelo {
namespace {

TEST(ParallelTasks, EveryTaskOnceWithTheCoresShared) {
  const int cores = ProcessorCount();
  for (const int workers : {0, 1, 2, 3, 64}) {
    SCOPED_TRACE(workers);
    std::vector<std::atomic<int>> runs(37);
    std::atomic<int> widest{0}, narrowest{1000};
    const uint32_t caller = errors::CurrentThreadId();
    ParallelTasks(37, workers, [&](int task) {
      runs[static_cast<size_t>(task)].fetch_add(1);
      if (task == 0) {
        EXPECT_EQ(errors::CurrentThreadId(), caller);  // the first task is the caller's
      }
      widest = std::max(widest.load(), ParallelWidth());
      narrowest = std::min(narrowest.load(), ParallelWidth());
      // Rows split inside a task still cover every row once.
      std::vector<int> rows(500);
      ParallelRanges(500, 1'000'000, [&](int, int begin, int end) {
        for (int y = begin; y < end; ++y) ++rows[static_cast<size_t>(y)];
      });
      EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](int n) { return n == 1; }));
    });
    for (const auto& n : runs) EXPECT_EQ(n.load(), 1);
    const int pool = std::min(workers <= 0 ? cores : workers, 37);
    const int share = pool == 1 ? cores : std::max(1, cores / pool);
    // Tasks that run while every worker is busy get the even share; the last
    // ones may get more, never more than the cores.
    EXPECT_EQ(narrowest.load(), share);
    EXPECT_GE(widest.load(), share);
    EXPECT_LE(widest.load(), cores);
  }
  EXPECT_EQ(ParallelWidth(), cores);  // the caller's width is its own again
  ParallelTasks(0, 2, [](int) { ADD_FAILURE() << "no task to run"; });
}

TEST(ParallelTasks, TheLastTaskGetsTheCoresOfWorkersWithNothingLeft) {
  // Two workers, two tasks: the short one ends, its worker finds no task and
  // leaves, and from then on the long one splits its rows over every core.
  const int cores = ProcessorCount();
  std::atomic<bool> shortDone{false};
  int widthAlone = 0;
  ParallelTasks(2, 2, [&](int task) {
    if (task == 0) {
      shortDone = true;
      return;
    }
    while (!shortDone.load()) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    while (ParallelWidth() != cores && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
      std::this_thread::yield();
    widthAlone = ParallelWidth();
    std::atomic<int> highest{0};
    ParallelRanges(1000, 1'000'000, [&](int part, int, int) { highest = std::max(highest.load(), part); });
    EXPECT_LT(highest.load(), cores);
  });
  EXPECT_EQ(widthAlone, cores);
  EXPECT_EQ(ParallelWidth(), cores);
}

TEST(ParallelTasks, WorkersKeepTheirOwnErrorRecords) {
  errors::Clear();
  std::mutex lock;
  std::set<std::string> seen;
  ParallelTasks(8, 2, [&](int task) {
    errors::Clear();
    Fail(ecRead, task, "task " + std::to_string(task));
    const TXErrorData d = errors::Current();
    std::lock_guard guard(lock);
    EXPECT_EQ(d.detail, task);
    seen.insert(d.text);
  });
  EXPECT_EQ(seen.size(), 8u);
}

}  // namespace
}  // namespace kelo
