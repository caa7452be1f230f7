#pragma once

// Weight tables for one-dimensional resampling, and the cache that keeps them.
//
// A table for D destination and S source pixels (both at least 2) is corner
// aligned: scale s = (D - 1) / (S - 1), so the first and last destination pixels
// sit on the first and last source pixels. Destination pixel i is centred at
// c = i / s; the support is r = a when enlarging and a / s when reducing. Each
// source position j in floor(c - r) .. ceil(c + r) weighs K(c - j) (enlarging) or
// s K(s (c - j)) (reducing); zero weights are not stored, and indices outside the
// picture are mirrored: -j below 0, 2S - 1 - j from S on (a support wider than the
// picture keeps reflecting with period 2S - 1). A column whose weights do not sum
// to 0 or 1 is scaled by 1 / sum. Everything is 32-bit float arithmetic.
//
// The cache is process-wide and keyed by (D, S, kernel class, radius). It holds
// up to 6 tables; when full, a new table replaces the cheapest one (by the time it
// took to build) only if it was at least as expensive to build, otherwise it is
// returned without being cached. It has its own lock, but a resampling fetches its
// tables once before it starts and its worker threads never touch the cache.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "imaging/data_map.h"
#include "imaging/filter_kernel.h"

namespace kelo {

// The source index that position j reads in a picture of S pixels.
int32_t MirrorIndex(int64_t j, int32_t size);

// Builds the table into `table` (left empty when D or S is below 2). Fails
// (ecRead) when the table would be unreasonably large.
bool BuildWeightTable(int dst, int src, const TXFilterKernel& kernel, TXPixWeightMap& table);

class TXWeightTableCache {
 public:
  using Table = std::shared_ptr<const TXPixWeightMap>;
  // Returns the current time of the build-cost clock in ticks.
  using Clock = std::function<int64_t()>;

  struct Entry {
    int dst = 0;
    int src = 0;
    std::string kernelClass;
    float radius = 0.0f;
    Table table;
    uint64_t hits = 0;
    int64_t lastUse = 0;
    int64_t cost = 0;
  };

  explicit TXWeightTableCache(int capacity = 6);

  // The table for (dst, src, kernel): cached, or built and offered to the cache.
  // Null (error recorded) only when the table cannot be built.
  Table Get(int dst, int src, const TXFilterKernel& kernel);

  int Capacity() const;
  // A capacity of 0 or less caches every table; lowering it below the number of
  // entries drops the cheapest ones.
  void SetCapacity(int capacity);
  int Count() const;
  void Clear();
  // A copy of the entries (for inspection and tests).
  std::vector<Entry> Entries() const;
  // Replaces the high-resolution counter that measures build costs (tests).
  void SetClock(Clock clock);

  static TXWeightTableCache& Global();

 private:
  void SortByCostLocked();

  mutable std::mutex m_mutex;
  int m_capacity;
  std::vector<Entry> m_entries;
  Clock m_clock;
};

}  // namespace kelo
