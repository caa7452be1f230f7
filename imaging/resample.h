#pragma once

// The two-pass resampler.
//
// Resampling a 32-bit bitmap to W x H:
//  1. When a side of the source or of the target is 3 pixels or less, the source
//     is plainly stretched (nearest pixel) and nothing else happens.
//  2. Horizontal pass: every source row is filtered to W columns with the weight
//     table (W, source width) into an intermediate 8-bit map of W x source height.
//  3. Vertical pass: every column of the intermediate map is filtered to H rows
//     with the table (H, source height) into the target.
// Each output channel is the float sum of weight x channel over the column's taps
// (in table order, negative lobes included), rounded to nearest with ties to even
// and clamped to 0..255; so rounding also happens between the passes.
//
// The fourth byte: on the opaque path it is not filtered but taken from the last
// source pixel a tap read for that output pixel; on the alpha path (pictures with
// straight, not premultiplied, alpha) it is filtered like a colour channel,
// independently of the colours.
//
// Both passes split their rows over the processor's cores. The weight tables come
// from the cache once per resampling, before any worker starts.

#include <cstdint>
#include <functional>
#include <span>

#include "imaging/bitmap.h"
#include "imaging/data_map.h"
#include "imaging/filter_kernel.h"
#include "imaging/weight_table.h"

namespace kelo {

enum class TXFourthByte {
  LastTap,   // opaque path: copied from the last source pixel read
  Filtered,  // alpha path: filtered like a colour
};

// Resamples src (either pixel format) into dst, which becomes width x height,
// 32 bits per pixel. Width or height 0 or less gives a 0 x 0 dst. Fails (error
// recorded, dst empty) only when a size is beyond the picture limits.
bool Resample(const TXBitmap& src, int width, int height, const TXFilterKernel& kernel, TXFourthByte fourth,
              TXBitmap& dst, TXWeightTableCache& cache = TXWeightTableCache::Global());

inline bool ResampleOpaque(const TXBitmap& src, int width, int height, const TXFilterKernel& kernel, TXBitmap& dst) {
  return Resample(src, width, height, kernel, TXFourthByte::LastTap, dst);
}
inline bool ResampleAlpha(const TXBitmap& src, int width, int height, const TXFilterKernel& kernel, TXBitmap& dst) {
  return Resample(src, width, height, kernel, TXFourthByte::Filtered, dst);
}

// Where the streaming resample takes its source rows: fills rows[0 .. count)
// (each source width x 4 bytes) with the next rows from the top. False stops the
// resampling (the source records why).
using TXRowSource = std::function<bool(uint8_t* const* rows, int count)>;

// Resample of a 32-bit source that arrives row by row: the same bytes as
// Resample, keeping only the source rows of one band and the intermediate rows
// the vertical pass still needs (a few dozen), so the whole source and the
// whole intermediate map are never held. The target rows are made as soon as
// their rows are in.
// made, when given, is called on the calling thread with each run of target
// rows [first, end) of the bitmap being made as soon as they are final, top to
// bottom (an encoder can take them while the rest is still being made); false
// stops the resampling (made records why).
using TXRowSink = std::function<bool(const TXBitmap& target, int first, int end)>;
bool ResampleStream(int srcWidth, int srcHeight, const TXRowSource& source, int width, int height,
                    const TXFilterKernel& kernel, TXFourthByte fourth, TXBitmap& dst,
                    TXWeightTableCache& cache = TXWeightTableCache::Global(), const TXRowSink& made = {});

// The two passes on their own (the benchmark drives them directly).
//
// HorizontalPass filters source rows [rowBegin, rowEnd) of a 32-bit bitmap into
// the same rows of `out` (table.Columns() x src.Height()). scratch holds at least
// HorizontalScratch(src.Width(), table.Columns()) floats.
size_t HorizontalScratch(int srcWidth, int dstWidth);
void HorizontalPass(const TXBitmap& src, const TXPixWeightMap& table, TXRGBAMap& out, int rowBegin, int rowEnd,
                    TXFourthByte fourth, std::span<float> scratch);
// VerticalPass filters `in` into target rows [rowBegin, rowEnd) of a 32-bit dst
// (in.Columns() x table.Columns()).
void VerticalPass(const TXRGBAMap& in, const TXPixWeightMap& table, TXBitmap& dst, int rowBegin, int rowEnd,
                  TXFourthByte fourth);

// The passes run on the widest vector unit the processor has (AVX-512, AVX2)
// and as plain x86-64 code elsewhere; all give the same bytes.
enum class TXVectorUnit { None, Avx2, Avx512 };
TXVectorUnit BestVectorUnit();
// Keeps the passes to `most` or a narrower unit (tests compare them, the
// benchmark times them); returns the limit before.
TXVectorUnit AllowVectorUnit(TXVectorUnit most);

}  // namespace kelo
