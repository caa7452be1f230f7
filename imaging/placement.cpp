/*
 * Computes fitted sizes with exact integer rounding and draws pictures into rectangles. DrawPlaced
 * fills the rectangle with the brush and derives a target rectangle per mode from FitInside,
 * BestFit, Cover and Centred. It passes that rectangle to DrawPicture with the outer rectangle as
 * clip, so oversized results are cropped. DrawPicture chooses a plain stretch, a resample straight
 * into the target, or a resample into a temporary bitmap that is then copied or blended.
 */
#include "imaging/placement.h"

#include <algorithm>

#include "core/errors.h"
#include "imaging/codec_ico.h"
#include "imaging/resample.h"

namespace kelo {

namespace {

// num / den (den > 0) rounded to nearest, ties to even, in exact integers.
int RoundDiv(int64_t num, int64_t den) {
  // Example -7 / 2: C++ gives q = -3, rem = -1, adjusted to q = -4, rem = 1, and the tie keeps the
  // even -4. For 7 / 2, q = 3, rem = 1, and the odd quotient rounds up to 4.
  int64_t q = num / den, rem = num % den;
  if (rem < 0) {  // make the remainder non-negative: num = q den + rem, 0 <= rem < den
    --q;
    rem += den;
  }
  if (2 * rem > den || (2 * rem == den && (q & 1))) ++q;
  return static_cast<int>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

TXRect Centred(const TXRect& r, TXSize size) {
  // Integer division rounds toward zero, so a size larger than r gives a negative offset: width
  // 120 in a 100-wide r starts 10 pixels left of r.left.
  const int x = r.left + (r.Width() - size.width) / 2;
  const int y = r.top + (r.Height() - size.height) / 2;
  return TXRect::FromSize(x, y, size.width, size.height);
}

void DrawFrame(TXBitmap& target, const TXRect& picture, TXColor topLeft, TXColor bottomRight, const TXRect& clip) {
  const TXRect f{picture.left - 1, picture.top - 1, picture.right + 1, picture.bottom + 1};
  auto fill = [&](const TXRect& r, TXColor c) { target.FillRect(r.Intersect(clip), c); };
  fill({f.left, f.top, f.right - 1, f.top + 1}, topLeft);                // top, up to the top-right corner
  fill({f.left, f.top, f.left + 1, f.bottom - 1}, topLeft);              // left, down to the bottom-left corner
  fill({f.right - 1, f.top, f.right, f.bottom}, bottomRight);            // right, with both corners
  fill({f.left, f.bottom - 1, f.right, f.bottom}, bottomRight);          // bottom
}

// One strip as wide as the visible part of r and one tile high is filled with
// tiles, then drawn at each tile row: a few draws however small the tiles.
bool DrawTiles(TXBitmap& target, const TXRect& r, TXPictureRef picture, TXSize tileSize) {
  const TXBitmap* tile = &picture.pixels;
  TXBitmap stretched(pf32bit);
  if (tileSize.width > 0 && tileSize.height > 0 && tileSize != picture.pixels.Size()) {
    if (!stretched.SetSize(tileSize.width, tileSize.height)) return false;
    StretchDrawBitmap(stretched, stretched.Bounds(), picture.pixels, TXDrawMode::Copy, stretched.Bounds());
    tile = &stretched;
  }
  const TXRect visible = r.Intersect(target.Bounds());
  if (visible.Empty()) return true;
  const int tw = tile->Width(), th = tile->Height();
  TXBitmap strip(pf32bit);
  if (!strip.SetSize(visible.Width(), std::min(th, r.Height()))) return false;
  // Tiles keep their phase from r's top-left corner.
  const int firstX = r.left + (visible.left - r.left) / tw * tw;
  for (int x = firstX; x < visible.right; x += tw) {
    DrawBitmap(strip, x - visible.left, 0, *tile, TXDrawMode::Copy, strip.Bounds());
  }
  // The strip was filled in copy mode, so the tiles' alpha survives until the strip is blended
  // onto the target.
  const TXDrawMode mode = picture.transparent ? TXDrawMode::Blend : TXDrawMode::Copy;
  const int firstY = r.top + (visible.top - r.top) / th * th;
  for (int y = firstY; y < visible.bottom; y += th) DrawBitmap(target, visible.left, y, strip, mode, visible);
  return true;
}

}  // namespace

TXSize FitInside(int w, int h, int boxW, int boxH) {
  // Example 4000 x 3000 into 1600 x 1600: width 1600 gives height 1200, which fits. A 3000 x 4000
  // picture gives height 2133, too tall, so it becomes 1200 x 1600.
  if (w <= 0 || h <= 0 || (w <= boxW && h <= boxH)) return {w, h};
  TXSize s{boxW, RoundDiv(int64_t{boxW} * h, w)};
  if (s.height > boxH) s = {RoundDiv(int64_t{w} * boxH, h), boxH};
  return s;
}

TXSize BestFit(int w, int h, int boxW, int boxH) {
  // The w > 0 test keeps the division defined; a 400 x 600 picture in a 1600 x 1000 box is
  // enlarged to 1600 x 2400, then FitInside brings it to 667 x 1000.
  if (w > 0 && w < boxW && h < boxH) {
    h = RoundDiv(int64_t{boxW} * h, w);
    w = boxW;
  }
  return FitInside(w, h, boxW, boxH);
}

TXSize Cover(int w, int h, int boxW, int boxH) {
  if (w <= 0 || h <= 0 || boxW <= 0 || boxH <= 0) return {0, 0};
  // Compares the box's proportion with the picture's by cross-multiplying in 64 bits; 4000 x 3000
  // into 1600 x 1600 takes the second branch and gives 2133 x 1600.
  if (int64_t{boxW} * h >= int64_t{w} * boxH) return {boxW, RoundDiv(int64_t{h} * boxW, w)};
  return {RoundDiv(int64_t{w} * boxH, h), boxH};
}

bool DrawPicture(TXBitmap& target, const TXRect& rIn, TXPictureRef picture, const TXFilterKernel* kernel,
                 const TXRect& clip) {
  // A negative width or height becomes an empty rectangle rather than a reversed one.
  const TXRect r{rIn.left, rIn.top, rIn.left + std::max(rIn.Width(), 0), rIn.top + std::max(rIn.Height(), 0)};
  if (picture.pixels.Empty() || r.Empty()) return true;
  const TXDrawMode mode = picture.transparent ? TXDrawMode::Blend : TXDrawMode::Copy;
  if (!kernel || (r.Width() == picture.pixels.Width() && r.Height() == picture.pixels.Height())) {
    StretchDrawBitmap(target, r, picture.pixels, mode, clip);
    return true;
  }
  // An opaque picture that covers the whole 32-bit target replaces its pixels:
  // resample straight into it instead of through a copy.
  if (!picture.transparent && target.Format() == pf32bit && r == target.Bounds() && clip.Intersect(r) == r) {
    return Resample(picture.pixels, r.Width(), r.Height(), *kernel, TXFourthByte::LastTap, target);
  }
  TXBitmap resampled;
  // Transparent pictures resample their fourth byte as alpha and are blended; opaque ones take it
  // from the last tap and are copied.
  const TXFourthByte fourth = picture.transparent ? TXFourthByte::Filtered : TXFourthByte::LastTap;
  if (!Resample(picture.pixels, r.Width(), r.Height(), *kernel, fourth, resampled)) return false;
  DrawBitmap(target, r.left, r.top, resampled, mode, clip);
  return true;
}

bool DrawPlaced(TXBitmap& target, const TXRect& rIn, TXPictureRef picture, TXPlacement mode,
                const TXPlaceOptions& options) {
  const TXRect r{rIn.left, rIn.top, rIn.left + std::max(rIn.Width(), 0), rIn.top + std::max(rIn.Height(), 0)};
  // The brush fills r even when the picture has no pixels.
  if (!options.brush.clear) target.FillRect(r, options.brush.color);
  const int w = picture.pixels.Width(), h = picture.pixels.Height();
  if (r.Empty() || w == 0 || h == 0) return true;
  const TXFilterKernel* kernel = options.kernel;
  switch (mode) {
    case TXPlacement::Stretch:
      // Every mode clips to r, so sizes larger than r, as Cover gives, are cropped around the
      // centre.
      return DrawPicture(target, r, picture, kernel, r);
    case TXPlacement::BestFit:
      return DrawPicture(target, Centred(r, BestFit(w, h, r.Width(), r.Height())), picture, kernel, r);
    case TXPlacement::FitInside:
      return DrawPicture(target, Centred(r, FitInside(w, h, r.Width(), r.Height())), picture, kernel, r);
    case TXPlacement::FitWidth:
      return DrawPicture(target, Centred(r, {r.Width(), RoundDiv(int64_t{r.Width()} * h, w)}), picture, kernel, r);
    case TXPlacement::FitHeight:
      return DrawPicture(target, Centred(r, {RoundDiv(int64_t{r.Height()} * w, h), r.Height()}), picture, kernel, r);
    case TXPlacement::Cover:
      return DrawPicture(target, Centred(r, Cover(w, h, r.Width(), r.Height())), picture, kernel, r);
    case TXPlacement::Tile:
      return DrawTiles(target, r, picture, options.tileSize);
    case TXPlacement::FramedThumbnail: {
      // The 1-pixel margin leaves room for the frame drawn just outside the fitted picture.
      const TXRect inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      if (inner.Empty()) return true;
      const TXRect place = Centred(inner, FitInside(w, h, inner.Width(), inner.Height()));
      DrawFrame(target, place, options.frameTopLeft, options.frameBottomRight, r);
      return DrawPicture(target, place, picture, kernel, r);
    }
  }
  return true;
}

bool DrawIcon(TXBitmap& target, const TXRect& r, std::span<const uint8_t> icoBytes, const TXRect& clip) {
  const int wantW = std::max(r.Width(), 0), wantH = std::max(r.Height(), 0);
  TXBitmap image;
  if (!DecodeIco(icoBytes, wantW, wantH, image)) return false;
  const TXSize size = wantW == 0 && wantH == 0 ? TXSize{kStandardIconSize, kStandardIconSize} : TXSize{wantW, wantH};
  TXBitmap scaled(pf32bit);
  if (!scaled.SetSize(size.width, size.height)) return Fail(ecGeneral, 0, "Out Of Resources");
  // The decoded image is first scaled in copy mode, keeping its alpha, then blended into r.
  StretchDrawBitmap(scaled, scaled.Bounds(), image, TXDrawMode::Copy, scaled.Bounds());
  StretchDrawBitmap(target, r, scaled, TXDrawMode::Blend, clip);
  return true;
}

bool DrawPlacedSized(TXBitmap& target, int width, int height, TXPictureRef picture, TXPlacement mode,
                     const TXPlaceOptions& options) {
  if (!target.SetSize(width, height)) return false;
  return DrawPlaced(target, target.Bounds(), picture, mode, options);
}

}  // namespace kelo
