#include "imaging/weight_table.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/errors.h"

namespace kelo {

namespace {

// A table this large (taps, 8 bytes each) means a reduction from an absurd picture
// size; refusing it keeps a bad file from taking gigabytes of memory.
constexpr int64_t kMaxTableTaps = int64_t{1} << 25;

int64_t SteadyTicks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

}  // namespace

int32_t MirrorIndex(int64_t j, int32_t size) {
  if (j >= 0 && j < size) return static_cast<int32_t>(j);
  if (size <= 1) return 0;
  // Reflection below 0 does not repeat pixel 0, reflection at the top repeats
  // pixel S - 1, so the pattern repeats every 2S - 1 positions.
  const int64_t period = 2 * int64_t{size} - 1;
  int64_t m = j % period;
  if (m < 0) m += period;
  return static_cast<int32_t>(m < size ? m : period - m);
}

bool BuildWeightTable(int dst, int src, const TXFilterKernel& kernel, TXPixWeightMap& table) {
  table = TXPixWeightMap();
  if (dst < 2 || src < 2) return true;
  const float s = static_cast<float>(dst - 1) / static_cast<float>(src - 1);
  const float d = 1.0f / s;
  const bool enlarge = s >= 1.0f;
  float r = enlarge ? kernel.Radius() : kernel.Radius() * d;
  if (!(r > 0.0f)) r = 0.0f;  // a radius of 0 or less (or none) has a support of one position
  const int64_t stride = static_cast<int64_t>(2.0f * r + 1.0f);
  // floor(c - r) .. ceil(c + r) can hold up to two positions more than the stride
  // when rounding lands exactly on the support's edge; those weigh 0 for any
  // kernel that is 0 at its radius, but the room is there for any kernel.
  const int64_t room = stride + 2;
  if (room * dst > kMaxTableTaps) {
    return Fail(ecRead, 0, "cannot resample " + std::to_string(src) + " pixels to " + std::to_string(dst) +
                               ": the weight table would be too large");
  }

  table.Reset(dst, static_cast<int>(room));
  int maxCount = 0;
  for (int i = 0; i < dst; ++i) {
    const float c = static_cast<float>(i) * d;
    const int64_t lo = static_cast<int64_t>(std::floor(c - r));
    const int64_t hi = static_cast<int64_t>(std::ceil(c + r));
    for (int64_t j = lo; j <= hi && table.Count(i) < room; ++j) {
      const float x = c - static_cast<float>(j);
      const float w = enlarge ? kernel.Weight(x) : s * kernel.Weight(s * x);
      if (w == 0.0f) continue;
      table.Add(i, MirrorIndex(j, src), w);
    }
    std::span<TXPixWeight> taps = table.Taps(i);
    if (taps.empty()) {
      // No kernel weight reached this pixel (a degenerate radius): take the nearest source pixel.
      table.Add(i, MirrorIndex(static_cast<int64_t>(std::nearbyint(c)), src), 1.0f);
      taps = table.Taps(i);
    }
    float sum = 0.0f;
    for (const TXPixWeight& t : taps) sum += t.weight;
    if (sum != 0.0f && sum != 1.0f) {
      const float f = 1.0f / sum;
      for (TXPixWeight& t : taps) t.weight *= f;
    }
    maxCount = std::max(maxCount, static_cast<int>(taps.size()));
  }
  // Keep the table's stride at 2r + 1 unless a column needed the extra room.
  const int rows = static_cast<int>(std::max<int64_t>(stride, maxCount));
  if (rows < room) {
    TXPixWeightMap compact;
    compact.Reset(dst, rows);
    for (int i = 0; i < dst; ++i) {
      for (const TXPixWeight& t : table.Taps(i)) compact.Add(i, t.src, t.weight);
    }
    table = std::move(compact);
  }
  return true;
}

TXWeightTableCache::TXWeightTableCache(int capacity) : m_capacity(capacity), m_clock(SteadyTicks) {}

TXWeightTableCache::Table TXWeightTableCache::Get(int dst, int src, const TXFilterKernel& kernel) {
  std::lock_guard lock(m_mutex);
  const std::string_view kernelClass = kernel.ClassName();
  const float radius = kernel.Radius();
  for (Entry& e : m_entries) {
    if (e.dst == dst && e.src == src && e.kernelClass == kernelClass && e.radius == radius) {
      ++e.hits;
      e.lastUse = m_clock();
      return e.table;
    }
  }

  const int64_t start = m_clock();
  auto table = std::make_shared<TXPixWeightMap>();
  if (!BuildWeightTable(dst, src, kernel, *table)) return nullptr;
  const int64_t now = m_clock();

  Entry entry{dst, src, std::string(kernelClass), radius, table, 0, now, now - start};
  if (m_capacity <= 0 || static_cast<int>(m_entries.size()) < m_capacity) {
    m_entries.push_back(std::move(entry));
  } else {
    SortByCostLocked();
    if (entry.cost >= m_entries.back().cost) {
      m_entries.back() = std::move(entry);
    }
  }
  return table;
}

int TXWeightTableCache::Capacity() const {
  std::lock_guard lock(m_mutex);
  return m_capacity;
}

void TXWeightTableCache::SetCapacity(int capacity) {
  std::lock_guard lock(m_mutex);
  m_capacity = capacity;
  if (capacity > 0 && static_cast<int>(m_entries.size()) > capacity) {
    SortByCostLocked();
    m_entries.resize(static_cast<size_t>(capacity));
  }
}

int TXWeightTableCache::Count() const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(m_entries.size());
}

void TXWeightTableCache::Clear() {
  std::lock_guard lock(m_mutex);
  m_entries.clear();
}

std::vector<TXWeightTableCache::Entry> TXWeightTableCache::Entries() const {
  std::lock_guard lock(m_mutex);
  return m_entries;
}

void TXWeightTableCache::SetClock(Clock clock) {
  std::lock_guard lock(m_mutex);
  m_clock = clock ? std::move(clock) : Clock(SteadyTicks);
}

void TXWeightTableCache::SortByCostLocked() {
  // Most expensive first, so the cheapest entry is the last one.
  std::stable_sort(m_entries.begin(), m_entries.end(),
                   [](const Entry& a, const Entry& b) { return a.cost > b.cost; });
}

TXWeightTableCache& TXWeightTableCache::Global() {
  static TXWeightTableCache cache;
  return cache;
}

}  // namespace kelo
