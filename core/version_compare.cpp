/*
 * Compares dotted version texts by two rules. One splits at every dot and reads each piece whole.
 * The other reads only the leading run of dot-separated numbers and stops at the first non-digit.
 * Both walk the two texts in step, treat a number missing on one side as 0 and return -1 or 1 at
 * the first differing number, else 0.
 */
#include "core/version_compare.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

namespace kelo {

int CompareVersionsPieceByPiece(std::string_view a, std::string_view b) {
  // Takes the piece from i up to the next dot or the end and moves i past that dot. An empty
  // piece, one with trailing non-digits, or one too large for long long makes from_chars fail or
  // stop early, so it yields 0.
  auto next = [](std::string_view s, size_t& i) {
    size_t dot = s.find('.', i);
    std::string_view piece = s.substr(i, dot == std::string_view::npos ? std::string_view::npos : dot - i);
    i = dot == std::string_view::npos ? s.size() : dot + 1;
    long long v = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    return ec == std::errc() && end == piece.data() + piece.size() ? v : 0;
  };
  size_t ia = 0, ib = 0;
  while (ia < a.size() || ib < b.size()) {
    long long va = ia < a.size() ? next(a, ia) : 0;
    long long vb = ib < b.size() ? next(b, ib) : 0;
    if (va != vb) return va < vb ? -1 : 1;
  }
  return 0;
}

int CompareVersionsUpToSuffix(std::string_view a, std::string_view b, int parts) {
  auto numbers = [](std::string_view v) {
    std::vector<uint64_t> out;
    size_t pos = 0;
    while (pos < v.size()) {
      uint64_t n = 0;
      size_t start = pos;
      while (pos < v.size() && v[pos] >= '0' && v[pos] <= '9') {
        // Saturates at the uint64 maximum instead of wrapping, so an overlong number compares as
        // the largest value.
        n = n > (std::numeric_limits<uint64_t>::max() - 9) / 10 ? std::numeric_limits<uint64_t>::max()
                                                                : n * 10 + static_cast<uint64_t>(v[pos] - '0');
        ++pos;
      }
      if (pos == start) break;  // a suffix such as " beta" ends the number list
      out.push_back(n);
      // Any character other than a dot after the digits ends the list. After a dot the loop goes
      // on, and a dot followed by a non-digit ends it through the empty-number check.
      if (pos < v.size() && v[pos] != '.') break;
      ++pos;
    }
    return out;
  };
  std::vector<uint64_t> x = numbers(a), y = numbers(b);
  size_t count = std::max(x.size(), y.size());
  // With parts 0 or negative, all numbers count. For example, "6.1.2" against "6.1.3" with parts 2
  // compares only 6 and 1 and returns 0.
  if (parts > 0) count = std::min(count, static_cast<size_t>(parts));
  for (size_t i = 0; i < count; ++i) {
    uint64_t p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

}  // namespace kelo
