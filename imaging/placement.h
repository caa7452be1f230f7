#pragma once

// Fitting sizes and placing pictures into rectangles.
//
// Size rules (results rounded to nearest, ties to even):
//   FitInside  never enlarges: a picture that fits (or has no size) is unchanged;
//              otherwise width W, height round(W h / w), and if that is taller
//              than H: height H, width round(w H / h).
//   BestFit    a picture smaller than the box in both sides is first enlarged to
//              width W (height round(W h / w)); then FitInside.
//   Cover      the smallest size of the picture's proportions that covers the box
//              (0 x 0 when any side is 0 or less).
//
// Drawing a picture into a rectangle R with a kernel: nothing for an empty picture
// or R; with no kernel, or when R already has the picture's size, a plain stretch;
// otherwise the picture is resampled to R's size (the alpha path for transparent
// pictures, blended onto the target; the opaque path otherwise, copied) and drawn
// at R's top-left.
//
// Placement modes first fill R with the brush (a clear brush leaves the target as
// it is), then place the picture, clipped to R:
//   Stretch          fills R exactly
//   BestFit          best fit into R, centred
//   FitInside        fit inside R, centred
//   FitWidth         R's width, proportional height, centred vertically
//   FitHeight        R's height, proportional width, centred horizontally
//   Cover            FitWidth when R is at least as wide (relative to its height)
//                    as the picture, otherwise FitHeight: R is covered, centred
//   Tile             the picture at its size (or stretched to the tile size) from
//                    R's top-left, repeated right and down, the last ones cut
//   FramedThumbnail  fit inside R less a 1-pixel margin, centred, with a 1-pixel
//                    frame just outside the picture: top and left edges in one
//                    colour, right and bottom edges in the other
// Centring halves the spare space with integer division (rounding toward zero).

#include <cstdint>
#include <span>

#include "imaging/bitmap.h"
#include "imaging/filter_kernel.h"
#include "imaging/graphic.h"

namespace kelo {

TXSize FitInside(int width, int height, int boxWidth, int boxHeight);
TXSize BestFit(int width, int height, int boxWidth, int boxHeight);
TXSize Cover(int width, int height, int boxWidth, int boxHeight);

// A picture to draw: its pixels, and whether the fourth byte is a straight alpha.
struct TXPictureRef {
  const TXBitmap& pixels;
  bool transparent = false;
};
inline TXPictureRef RefOf(const TXGraphic& g) { return {g.Pixels(), g.Transparent()}; }

struct TXBrush {
  TXColor color = clWhite;
  bool clear = false;
  static TXBrush Solid(TXColor c) { return {c, false}; }
  static TXBrush None() { return {clWhite, true}; }
};

enum class TXPlacement { Stretch, BestFit, FitInside, FitWidth, FitHeight, Cover, Tile, FramedThumbnail };

struct TXPlaceOptions {
  const TXFilterKernel* kernel = nullptr;  // null: plain stretch drawing
  TXBrush brush;
  TXSize tileSize;                   // Tile: 0 x 0 keeps the picture's size
  TXColor frameTopLeft = clWhite;    // FramedThumbnail
  TXColor frameBottomRight = clBlack;
};

// Draws the picture into r (the base of every mode), limited to clip. Fails only
// when resampling cannot get its memory or a size is beyond the picture limits.
bool DrawPicture(TXBitmap& target, const TXRect& r, TXPictureRef picture, const TXFilterKernel* kernel,
                 const TXRect& clip);

bool DrawPlaced(TXBitmap& target, const TXRect& r, TXPictureRef picture, TXPlacement mode,
                const TXPlaceOptions& options);

// Draws an icon file into r straight from its bytes: the file's best image for
// r's size (the standard icon size for an empty r) is scaled to that size with the
// plain stretch and blended into r. Fails (nothing drawn) when the icon cannot be
// decoded; a missing memory is reported as "Out Of Resources".
bool DrawIcon(TXBitmap& target, const TXRect& r, std::span<const uint8_t> icoBytes, const TXRect& clip);
// The sized variant: target is set to width x height (keeping its pixel format)
// and the mode is applied to all of it.
bool DrawPlacedSized(TXBitmap& target, int width, int height, TXPictureRef picture, TXPlacement mode,
                     const TXPlaceOptions& options);

}  // namespace kelo
