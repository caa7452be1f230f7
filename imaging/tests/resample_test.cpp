// The resampler: kernels, weight tables, their cache and the two passes.
//
// The expected grids come from data/resample_reference.py, an independent float32
// model of the algorithm. Grids print one byte per pixel in hex, so a mismatch
// shows both pictures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/errors.h"
#include "imaging/bitmap.h"
#include "imaging/filter_kernel.h"
#include "imaging/resample.h"
#include "imaging/weight_table.h"

namespace kelo {
namespace {

using PixelFn = std::function<int(int x, int y)>;

// A 32-bit picture whose blue and red are f(x, y), green 0x80 and fourth byte 255.
TXBitmap Picture(int w, int h, const PixelFn& f) {
  TXBitmap b(pf32bit);
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.Pixel(x, y);
      p[0] = p[2] = static_cast<uint8_t>(f(x, y));
      p[1] = 0x80;
      p[3] = 255;
    }
  }
  return b;
}

std::string Grid(const TXBitmap& b, int channel) {
  std::string s;
  char hex[4];
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      std::snprintf(hex, sizeof hex, "%02X", b.Pixel(x, y)[channel]);
      s += hex;
      s += x + 1 < b.Width() ? " " : "\n";
    }
  }
  return s;
}

int Pattern(int x, int y) { return (x * 37 + y * 23 + x * y * 5) % 256; }

TEST(FilterKernel, RadiusRules) {
  TXLanczosKernel k;
  EXPECT_EQ(k.Radius(), 3.0f);
  struct Case {
    float set, expect;
  } cases[] = {{10.0f, 4.0f}, {4.0f, 4.0f}, {0.0f, 1.0f}, {2.5f, 2.5f}, {0.25f, 0.25f}};
  for (const Case& c : cases) {
    k.SetRadius(c.set);
    EXPECT_EQ(k.Radius(), c.expect) << "set " << c.set;
  }
  k.Reset();
  EXPECT_EQ(k.Radius(), 3.0f);

  TXFilterKernel fixed;
  fixed.SetRadius(3.0f);
  EXPECT_EQ(fixed.Radius(), 1.0f);
  TXLanczosKernel copy;
  copy.SetRadius(2.0f);
  k.Assign(copy);
  EXPECT_EQ(k.Radius(), 2.0f);
}

TEST(FilterKernel, LanczosWeights) {
  const TXLanczosKernel k(3.0f);
  EXPECT_EQ(k.Weight(0.0f), 1.0f);
  EXPECT_EQ(k.Weight(3.0f), 0.0f);
  EXPECT_EQ(k.Weight(-3.5f), 0.0f);
  for (float x : {0.5f, 1.25f, -2.0f, 2.9f}) {
    const double t = 3.141592653589793 * std::fabs(x);
    const double expect = 3.0 * std::sin(t) * std::sin(t / 3.0) / (t * t);
    EXPECT_NEAR(k.Weight(x), expect, 1e-6) << x;
  }
}

TEST(WeightTable, MirroredIndices) {
  const int S = 10;
  EXPECT_EQ(MirrorIndex(-2, S), 2);
  EXPECT_EQ(MirrorIndex(-1, S), 1);
  EXPECT_EQ(MirrorIndex(S, S), S - 1);
  EXPECT_EQ(MirrorIndex(S + 1, S), S - 2);
  // A support wider than the picture keeps reflecting and never leaves it.
  for (int64_t j = -40; j <= 40; ++j) {
    const int32_t m = MirrorIndex(j, 4);
    EXPECT_TRUE(m >= 0 && m < 4) << j;
  }
  EXPECT_EQ(MirrorIndex(-4, 4), 3);
}

TEST(WeightTable, LayoutAndNormalisation) {
  const TXLanczosKernel k(3.0f);
  TXPixWeightMap t;
  ASSERT_TRUE(BuildWeightTable(1, 8, k, t));
  EXPECT_TRUE(t.Empty());
  ASSERT_TRUE(BuildWeightTable(8, 1, k, t));
  EXPECT_TRUE(t.Empty());

  struct Case {
    int dst, src, rows;
  } cases[] = {
      {16, 8, 7},    // enlarging: r = a = 3
      {5, 8, 11},    // reducing: r = a (S - 1) / (D - 1) = 5.25
      {1920, 4000, 13},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(BuildWeightTable(c.dst, c.src, k, t));
    EXPECT_EQ(t.Columns(), c.dst);
    EXPECT_EQ(t.Rows(), c.rows) << c.dst << " from " << c.src;
    for (int i = 0; i < c.dst; ++i) {
      float sum = 0.0f;
      for (const TXPixWeight& tap : t.Taps(i)) {
        EXPECT_NE(tap.weight, 0.0f);
        EXPECT_TRUE(tap.src >= 0 && tap.src < c.src);
        sum += tap.weight;
      }
      EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
    // Corner aligned: the end pixels sit on the end source pixels.
    auto heaviest = [&](int i) {
      TXPixWeight best{0, -1.0f};
      for (const TXPixWeight& tap : t.Taps(i)) {
        if (tap.weight > best.weight) best = tap;
      }
      return best.src;
    };
    EXPECT_EQ(heaviest(0), 0);
    EXPECT_EQ(heaviest(c.dst - 1), c.src - 1);
  }

  // Pixel 0 enlarged: position -2 reads source pixel 2, and the two entries for
  // pixel 2 (from -2 and 2) are kept apart.
  ASSERT_TRUE(BuildWeightTable(16, 8, k, t));
  int reads2 = 0;
  for (const TXPixWeight& tap : t.Taps(0)) reads2 += tap.src == 2;
  EXPECT_EQ(reads2, 2);
}

TEST(WeightTable, AbsurdReductionIsRefused) {
  TXPixWeightMap t;
  EXPECT_FALSE(BuildWeightTable(4, 200'000'000, TXLanczosKernel(3.0f), t));
  EXPECT_NE(errors::LastText().find("too large"), std::string::npos);
}

// A cache whose builds cost what the test says.
struct ScriptedCache {
  TXWeightTableCache cache;
  int64_t now = 0;
  int64_t nextCost = 0;
  bool building = false;

  ScriptedCache() {
    // The clock is read before and after each build; the second reading adds the cost.
    cache.SetClock([this] {
      building = !building;
      if (!building) now += nextCost;
      return now;
    });
  }
  TXWeightTableCache::Table Get(int dst, int cost, const TXFilterKernel& k) {
    nextCost = cost;
    return cache.Get(dst, 50, k);
  }
  bool Holds(int dst) const {
    for (const auto& e : cache.Entries()) {
      if (e.dst == dst) return true;
    }
    return false;
  }
};

TEST(WeightTableCache, EvictsByBuildCost) {
  const TXLanczosKernel k(3.0f);
  ScriptedCache c;
  for (int i = 1; i <= 6; ++i) ASSERT_TRUE(c.Get(10 + i, 10 * i, k));
  EXPECT_EQ(c.cache.Count(), 6);

  // Cheaper than every cached table: returned, not cached.
  const auto cheap = c.Get(30, 5, k);
  ASSERT_TRUE(cheap);
  EXPECT_EQ(cheap->Columns(), 30);
  EXPECT_EQ(c.cache.Count(), 6);
  EXPECT_FALSE(c.Holds(30));

  // As expensive as the cheapest: replaces it.
  ASSERT_TRUE(c.Get(31, 10, k));
  EXPECT_TRUE(c.Holds(31));
  EXPECT_FALSE(c.Holds(11));

  // A hit returns the cached table and counts it.
  const auto again = c.Get(16, 1000, k);
  for (const auto& e : c.cache.Entries()) {
    if (e.dst == 16) {
      EXPECT_EQ(e.hits, 1u);
      EXPECT_EQ(e.table, again);
    }
  }

  // Another kernel never shares a table.
  const auto other = c.Get(16, 1000, TXLanczosKernel(2.0f));
  EXPECT_NE(other, again);

  c.cache.SetCapacity(3);
  EXPECT_EQ(c.cache.Count(), 3);
  for (int dst : {16, 15, 14}) EXPECT_TRUE(c.Holds(dst)) << dst;  // the three most expensive
}

TEST(Resample, MatchesReferenceGrids) {
  struct Case {
    const char* name;
    TXBitmap src;
    int w, h;
    float radius;
    const char* grid;
  } cases[] = {
      {"pattern reduced", Picture(8, 8, Pattern), 5, 4, 3.0f,
       "14 45 B3 B5 0E\n"
       "3B 92 9F 4D 94\n"
       "8B A8 3F A3 8B\n"
       "DC 5E 8D 53 6C\n"},
      {"pattern enlarged", Picture(8, 8, Pattern), 11, 9, 3.0f,
       "00 16 36 4D 68 82 99 B1 ED A9 03\n"
       "13 2C 4F 6A 88 99 C9 F8 79 13 34\n"
       "29 44 6D 88 9A EA E5 56 1A 3E 6B\n"
       "3D 5C 7F AC F2 B9 42 1E 49 82 94\n"
       "51 6E A6 B7 8D 2F 13 5E 81 A9 EB\n"
       "64 7B E0 E1 1B 06 6A 80 C5 D7 A7\n"
       "78 9D D1 B5 50 41 89 BD D9 90 18\n"
       "8D D2 86 00 3C 7F B0 D2 50 14 6C\n"
       "A1 E6 A8 29 59 C0 A5 15 1A 71 99\n"},
      // The overshoot next to the edge clamps at 00 and FF instead of wrapping.
      {"step enlarged", Picture(8, 8, [](int x, int) { return x < 4 ? 0x00 : 0xFF; }), 16, 4, 3.0f,
       "00 00 00 04 05 00 00 3A C5 FF FF FA FB FF FF FF\n"
       "00 00 00 04 05 00 00 3A C5 FF FF FA FB FF FF FF\n"
       "00 00 00 04 05 00 00 3A C5 FF FF FA FB FF FF FF\n"
       "00 00 00 04 05 00 00 3A C5 FF FF FA FB FF FF FF\n"},
      {"spot, page kernel", Picture(8, 8, [](int x, int y) { return x == 3 && y == 4 ? 0xFF : 0x20; }), 6, 6, 2.0f,
       "20 20 20 20 20 20\n"
       "20 20 1F 20 20 20\n"
       "20 1F 2C 21 20 20\n"
       "20 19 87 2C 1F 20\n"
       "20 20 19 1F 20 20\n"
       "20 20 20 20 20 20\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXBitmap out;
    ASSERT_TRUE(ResampleOpaque(c.src, c.w, c.h, TXLanczosKernel(c.radius), out));
    ASSERT_EQ(out.Size(), (TXSize{c.w, c.h}));
    EXPECT_EQ(Grid(out, 0), c.grid);
    EXPECT_EQ(Grid(out, 2), c.grid);
    // A constant channel stays constant.
    EXPECT_EQ(Grid(out, 1), Grid(Picture(c.w, c.h, [](int, int) { return 0x80; }), 1));
  }
}

TEST(Resample, FourthByteOnEachPath) {
  // The fourth byte is a column ramp; colours are constant.
  TXBitmap src = Picture(8, 8, [](int, int) { return 0x40; });
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) src.Pixel(x, y)[3] = static_cast<uint8_t>(x * 30);
  }
  const TXLanczosKernel k(3.0f);
  TXPixWeightMap h, v;
  ASSERT_TRUE(BuildWeightTable(5, 8, k, h));
  ASSERT_TRUE(BuildWeightTable(6, 8, k, v));

  // Opaque path: not filtered but copied from the last source pixel read.
  TXBitmap opaque;
  ASSERT_TRUE(ResampleOpaque(src, 5, 6, k, opaque));
  for (int x = 0; x < 5; ++x) {
    const auto taps = h.Taps(x);
    EXPECT_EQ(opaque.Pixel(x, 3)[3], taps.back().src * 30) << x;
  }

  // Alpha path: filtered like a colour, and the colours (not premultiplied) stay put.
  TXBitmap alpha;
  ASSERT_TRUE(ResampleAlpha(src, 5, 6, k, alpha));
  const uint8_t row[5] = {0x08, 0x33, 0x69, 0x9E, 0xD1};  // the reference's "ramp" grid
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(alpha.Pixel(x, 2)[3], row[x]) << x;
    EXPECT_EQ(alpha.Pixel(x, 2)[0], 0x40) << x;
  }
}

TEST(Resample, TinySizesAreStretchedPlainly) {
  // 3 x 3 to 100 x 100: each output pixel is the source pixel under its centre.
  TXBitmap src = Picture(3, 3, [](int x, int y) { return 10 + x + 3 * y; });
  TXBitmap out;
  ASSERT_TRUE(ResampleOpaque(src, 100, 100, ImportKernel(), out));
  auto nearest = [](int i) { return (2 * i + 1) * 3 / 200; };
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) ASSERT_EQ(out.Pixel(x, y)[0], 10 + nearest(x) + 3 * nearest(y)) << x << "," << y;
  }
  EXPECT_EQ(nearest(32), 0);
  EXPECT_EQ(nearest(33), 1);
  // And down to a side of 3 or less.
  ASSERT_TRUE(ResampleOpaque(Picture(100, 50, Pattern), 3, 40, ImportKernel(), out));
  EXPECT_EQ(out.Size(), (TXSize{3, 40}));
  EXPECT_EQ(out.Pixel(1, 0)[0], Pattern(50, 0));
}

TEST(Resample, SplitWorkEqualsOnePiece) {
  // Large enough that both passes split their rows over the cores.
  const TXBitmap src = Picture(900, 700, [](int x, int y) { return (x * 7 + y * 13 + (x ^ y)) & 0xFF; });
  TXBitmap split;
  ASSERT_TRUE(ResampleOpaque(src, 400, 333, ImportKernel(), split));

  TXPixWeightMap h, v;
  ASSERT_TRUE(BuildWeightTable(400, 900, ImportKernel(), h));
  ASSERT_TRUE(BuildWeightTable(333, 700, ImportKernel(), v));
  TXRGBAMap mid;
  mid.SetSize(400, 700);
  std::vector<float> scratch(std::max(HorizontalScratch(900, 400), size_t{400} * 4));
  HorizontalPass(src, h, mid, 0, 700, TXFourthByte::LastTap, scratch);
  TXBitmap whole(pf32bit);
  whole.SetSize(400, 333);
  VerticalPass(mid, v, whole, 0, 333, TXFourthByte::LastTap);
  for (int y = 0; y < 333; ++y) ASSERT_EQ(std::memcmp(split.ScanLine(y), whole.ScanLine(y), 400 * 4), 0) << y;
}

TEST(Resample, StreamedRowsGiveTheSameBytes) {
  // Reductions and enlargements, tall and short, with supports wider than the
  // picture, on both fourth-byte paths, and a tiny side that stretches plainly.
  struct Case {
    int sw, sh, w, h;
  } cases[] = {{900, 700, 400, 333}, {64, 300, 50, 17},  {40, 30, 333, 410}, {500, 8, 37, 120},
               {7, 9, 300, 200},     {200, 150, 2, 90},  {120, 1000, 90, 1000}, {5, 400, 6, 6}};
  for (const Case& c : cases) {
    for (const TXFourthByte fourth : {TXFourthByte::LastTap, TXFourthByte::Filtered}) {
      SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.w) + "x" +
                   std::to_string(c.h) + (fourth == TXFourthByte::Filtered ? " alpha" : " opaque"));
      TXBitmap src = Picture(c.sw, c.sh, [](int x, int y) { return (x * 7 + y * 13 + (x ^ y)) & 0xFF; });
      for (int y = 0; y < c.sh; ++y)
        for (int x = 0; x < c.sw; ++x) src.Pixel(x, y)[3] = static_cast<uint8_t>(x * 31 + y * 5);
      TXBitmap whole, streamed;
      ASSERT_TRUE(Resample(src, c.w, c.h, ImportKernel(), fourth, whole));
      int next = 0, calls = 0;
      const auto source = [&](uint8_t* const* rows, int count) {
        ++calls;
        for (int i = 0; i < count; ++i) std::memcpy(rows[i], src.ScanLine(next + i), static_cast<size_t>(c.sw) * 4);
        next += count;
        return true;
      };
      // The rows handed on as they are made come in order, once each, already final.
      int handed = 0;
      TXBitmap copy(pf32bit);
      ASSERT_TRUE(copy.SetSize(c.w, c.h));
      const auto made = [&](const TXBitmap& target, int first, int end) {
        EXPECT_EQ(first, handed);
        for (int y = first; y < end; ++y)
          std::memcpy(copy.ScanLine(y), target.ScanLine(y), static_cast<size_t>(c.w) * 4);
        handed = end;
        return true;
      };
      ASSERT_TRUE(ResampleStream(c.sw, c.sh, source, c.w, c.h, ImportKernel(), fourth, streamed,
                                 TXWeightTableCache::Global(), made));
      EXPECT_EQ(next, c.sh);
      EXPECT_EQ(handed, c.h);
      for (int y = 0; y < c.h; ++y)
        ASSERT_EQ(std::memcmp(copy.ScanLine(y), whole.ScanLine(y), static_cast<size_t>(c.w) * 4), 0) << y;
      ASSERT_EQ(streamed.Size(), whole.Size());
      for (int y = 0; y < c.h; ++y)
        ASSERT_EQ(std::memcmp(streamed.ScanLine(y), whole.ScanLine(y), static_cast<size_t>(c.w) * 4), 0) << y;
    }
  }
  // A source that fails stops the resampling with nothing made, and its error
  // record reaches the caller also when the read ran on another core while the
  // band before it was filtered (which thread reads is up to the pool; with a
  // wide band to filter it is mostly the other one).
  for (int attempt = 0; attempt < 8; ++attempt) {
    TXBitmap out;
    int given = 0;
    const auto failing = [&](uint8_t* const*, int count) {
      given += count;
      if (given < 100) return true;
      return Fail(ecRead, given, "the photo ends early");
    };
    errors::Clear();
    EXPECT_FALSE(ResampleStream(4000, 400, failing, 1000, 100, ImportKernel(), TXFourthByte::LastTap, out));
    EXPECT_TRUE(out.Empty());
    EXPECT_LT(given, 400);
    const TXErrorData error = errors::Current();
    EXPECT_EQ(error.code, ecRead);
    EXPECT_EQ(error.detail, given);
    EXPECT_EQ(error.text, "the photo ends early");
  }
  // A taker of rows that fails stops it too.
  {
    TXBitmap src = Picture(600, 500, [](int x, int y) { return (x + y) & 0xFF; }), out;
    int next = 0;
    const auto source = [&](uint8_t* const* rows, int count) {
      for (int i = 0; i < count; ++i) std::memcpy(rows[i], src.ScanLine(next + i), 600 * 4);
      next += count;
      return true;
    };
    const auto refusing = [&](const TXBitmap&, int, int end) { return end < 50 || Fail(ecWrite, 0, "disk full"); };
    errors::Clear();
    EXPECT_FALSE(ResampleStream(600, 500, source, 300, 250, ImportKernel(), TXFourthByte::LastTap, out,
                                TXWeightTableCache::Global(), refusing));
    EXPECT_TRUE(out.Empty());
    EXPECT_LT(next, 500);
    EXPECT_EQ(errors::LastText(), "disk full");
  }
  errors::Clear();
}

TEST(Resample, EveryVectorUnitGivesThePlainBytes) {
  if (BestVectorUnit() == TXVectorUnit::None) GTEST_SKIP() << "no vector unit on this processor";
  // Widths that leave every remainder of the four-pixel groups and the 32- and
  // 8-value chunks, short last blocks of rows, reductions and enlargements.
  struct Case {
    int sw, sh, w, h;
  } cases[] = {{900, 700, 401, 333}, {64, 301, 50, 17}, {40, 30, 333, 410}, {501, 9, 37, 122},
               {7, 9, 301, 203},     {250, 150, 6, 95}, {33, 1000, 5, 998}, {123, 45, 123, 46}};
  // Fourth bytes: varying; all 255 (a photo); 255 but for one pixel.
  const std::function<int(int, int)> fourths[] = {
      [](int x, int y) { return (x * 31 + y * 5) & 0xFF; }, [](int, int) { return 255; },
      [](int x, int y) { return x == 5 && y == 6 ? 17 : 255; }};
  const auto colour = [](int x, int y) { return (x * 7 + y * 13 + (x ^ y) + x * y) & 0xFF; };
  for (const Case& c : cases) {
    for (size_t f = 0; f < std::size(fourths); ++f) {
      TXBitmap src = Picture(c.sw, c.sh, colour);
      for (int y = 0; y < c.sh; ++y) {
        for (int x = 0; x < c.sw; ++x) {
          src.Pixel(x, y)[1] = static_cast<uint8_t>(255 - colour(y, x));
          src.Pixel(x, y)[3] = static_cast<uint8_t>(fourths[f](x, y));
        }
      }
      TXPixWeightMap h, v;
      ASSERT_TRUE(BuildWeightTable(c.w, c.sw, ImportKernel(), h));
      ASSERT_TRUE(BuildWeightTable(c.h, c.sh, ImportKernel(), v));
      for (const TXFourthByte fourth : {TXFourthByte::LastTap, TXFourthByte::Filtered}) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.w) + "x" +
                     std::to_string(c.h) + " fourth bytes " + std::to_string(f) +
                     (fourth == TXFourthByte::Filtered ? " alpha" : " opaque"));
        TXBitmap plain;
        const TXVectorUnit was = AllowVectorUnit(TXVectorUnit::None);
        ASSERT_TRUE(Resample(src, c.w, c.h, ImportKernel(), fourth, plain));
        for (const TXVectorUnit unit : {TXVectorUnit::Avx2, TXVectorUnit::Avx512}) {
          if (unit > BestVectorUnit()) continue;
          SCOPED_TRACE(unit == TXVectorUnit::Avx2 ? "AVX2" : "AVX-512");
          AllowVectorUnit(unit);
          TXBitmap vector;
          ASSERT_TRUE(Resample(src, c.w, c.h, ImportKernel(), fourth, vector));
          ASSERT_EQ(vector.Size(), plain.Size());
          for (int y = 0; y < c.h; ++y)
            ASSERT_EQ(std::memcmp(vector.ScanLine(y), plain.ScanLine(y), static_cast<size_t>(c.w) * 4), 0) << y;
        }
        AllowVectorUnit(was);
        // The opaque path's fourth byte is the source's under the last taps.
        for (int y = 0; y < c.h && fourth == TXFourthByte::LastTap; ++y) {
          for (int x = 0; x < c.w; ++x)
            ASSERT_EQ(plain.Pixel(x, y)[3], src.Pixel(h.LastSource(x), v.LastSource(y))[3]) << x << "," << y;
        }
      }
    }
  }
}

TEST(Resample, RefusesSizesBeyondTheLimits) {
  TXBitmap out;
  EXPECT_FALSE(ResampleOpaque(Picture(8, 8, Pattern), 100000, 100000, ImportKernel(), out));
  EXPECT_TRUE(out.Empty());
  EXPECT_NE(errors::LastText().find("too large"), std::string::npos);
  ASSERT_TRUE(ResampleOpaque(Picture(8, 8, Pattern), 0, 5, ImportKernel(), out));
  EXPECT_TRUE(out.Empty());
}

}  // namespace
}  // namespace kelo
