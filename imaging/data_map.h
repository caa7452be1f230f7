#pragma once

// Two-dimensional cell arrays used by the resampler.
//
// TXDataMap<Cell> holds columns x rows cells stored row by row. Resizing to the
// same size keeps the cells; any other size reallocates (contents zero). Clear
// makes it 0 x 0 ("empty"); copying copies size and cells.
//
// TXPixWeightMap is the weight table of one-dimensional resampling from S source
// pixels to D destination pixels: D columns, column i listing in rows
// 0 .. Count(i) - 1 the source pixels that contribute to destination pixel i and
// their weights. Its taps are kept column by column (each destination pixel's taps
// side by side with a fixed stride), which is the order the passes read them in.

#include <cstdint>
#include <new>
#include <span>
#include <vector>

namespace kelo {

template <typename Cell>
class TXDataMap {
 public:
  int Columns() const { return m_columns; }
  int Rows() const { return m_rows; }
  bool Empty() const { return m_columns == 0 && m_rows == 0; }

  // False (map left empty) when the memory cannot be had.
  bool SetSize(int columns, int rows) {
    if (columns <= 0 || rows <= 0) columns = rows = 0;
    if (columns == m_columns && rows == m_rows) return true;
    Clear();
    try {
      m_cells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), Cell{});
    } catch (const std::bad_alloc&) {
      return false;
    }
    m_columns = columns;
    m_rows = rows;
    return true;
  }
  void Clear() {
    m_cells = {};
    m_columns = m_rows = 0;
  }

  Cell* Row(int y) { return m_cells.data() + static_cast<size_t>(y) * static_cast<size_t>(m_columns); }
  const Cell* Row(int y) const { return m_cells.data() + static_cast<size_t>(y) * static_cast<size_t>(m_columns); }
  Cell& At(int x, int y) { return Row(y)[x]; }
  const Cell& At(int x, int y) const { return Row(y)[x]; }

 private:
  int m_columns = 0;
  int m_rows = 0;
  std::vector<Cell> m_cells;
};

struct TXRGB {
  uint8_t b, g, r;
};
struct TXRGBA {
  uint8_t b, g, r, a;
};
static_assert(sizeof(TXRGB) == 3 && sizeof(TXRGBA) == 4);

using TXByteMap = TXDataMap<uint8_t>;
using TXRGBMap = TXDataMap<TXRGB>;
using TXRGBAMap = TXDataMap<TXRGBA>;

// One contribution of a source pixel to a destination pixel.
struct TXPixWeight {
  int32_t src;
  float weight;
};

class TXPixWeightMap {
 public:
  // Columns = destination pixels; Rows = the tap stride (the most taps any column has room for).
  int Columns() const { return m_columns; }
  int Rows() const { return m_rows; }
  bool Empty() const { return m_columns == 0; }

  void Reset(int columns, int rows) {
    m_columns = columns;
    m_rows = rows;
    m_taps.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), TXPixWeight{0, 0.0f});
    m_counts.assign(static_cast<size_t>(columns), 0);
    m_last.assign(static_cast<size_t>(columns), -1);
  }

  int Count(int column) const { return m_counts[static_cast<size_t>(column)]; }
  // The source index of the column's last tap (-1 for a column without taps).
  int32_t LastSource(int column) const { return m_last[static_cast<size_t>(column)]; }
  std::span<const TXPixWeight> Taps(int column) const {
    return {m_taps.data() + static_cast<size_t>(column) * static_cast<size_t>(m_rows),
            static_cast<size_t>(Count(column))};
  }
  std::span<TXPixWeight> Taps(int column) {
    return {m_taps.data() + static_cast<size_t>(column) * static_cast<size_t>(m_rows),
            static_cast<size_t>(Count(column))};
  }
  // The taps of a column as a plain pointer (for the passes' inner loops).
  const TXPixWeight* TapData(int column) const {
    return m_taps.data() + static_cast<size_t>(column) * static_cast<size_t>(m_rows);
  }
  // Appends a tap to a column that has room for it.
  void Add(int column, int32_t src, float weight) {
    int& n = m_counts[static_cast<size_t>(column)];
    m_taps[static_cast<size_t>(column) * static_cast<size_t>(m_rows) + static_cast<size_t>(n)] = {src, weight};
    ++n;
    m_last[static_cast<size_t>(column)] = src;
  }

 private:
  int m_columns = 0;
  int m_rows = 0;
  std::vector<TXPixWeight> m_taps;
  std::vector<int32_t> m_counts;
  std::vector<int32_t> m_last;
};

}  // namespace kelo
