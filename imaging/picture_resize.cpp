/*
 * Loads a picture file, turns it upright by its camera orientation and picks the target size and
 * placement from the request's mode. It then draws the picture with the import kernel into a fresh
 * 32-bit bitmap and encodes that bitmap as PNG or JPEG. Each failing step sets failure to a short
 * phrase and returns false.
 */
#include "imaging/picture_resize.h"

#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"
#include "imaging/filter_kernel.h"
#include "imaging/graphic.h"
#include "imaging/orientation.h"

namespace kelo {

bool ResizePictureFile(const std::string& path, const TXResizeRequest& request, TXResizedPicture& result,
                       std::string& failure) {
  // Cleared first, so a failed call never leaves an earlier picture's size or bytes in result.
  result = {};
  TXPicture picture;
  if (!picture.LoadFromFile(path)) {
    failure = "cannot load \"" + path + "\"";
    return false;
  }
  const TXGraphic& graphic = *picture.Graphic();
  // Resize the upright picture, as importing does.
  TXBitmap turned;
  const TXBitmap* upright = UprightPixels(graphic, turned);
  if (!upright) {
    failure = "cannot turn the picture upright";
    return false;
  }
  const TXPictureRef source{*upright, graphic.Transparent()};

  const int w = source.pixels.Width(), h = source.pixels.Height();
  TXSize size = request.size;
  TXPlacement placement = TXPlacement::Stretch;
  // Fit and BestFit compute a new size and then stretch to it exactly, while Cover keeps the
  // requested size and lets the placement crop. For example, a 4000 x 3000 picture with Fit into
  // 1600 x 1600 becomes 1600 x 1200.
  switch (request.mode) {
    case TXResizeMode::Stretch: break;
    case TXResizeMode::Fit: size = FitInside(w, h, size.width, size.height); break;
    case TXResizeMode::BestFit: size = BestFit(w, h, size.width, size.height); break;
    case TXResizeMode::Cover: placement = TXPlacement::Cover; break;
  }

  // A PNG keeps the picture's transparency; a JPEG shows white through it.
  const bool keepAlpha = request.png && source.transparent;
  TXPlaceOptions place;
  place.kernel = &ImportKernel();
  place.brush = keepAlpha ? TXBrush::None() : TXBrush::Solid(clWhite);
  TXBitmap pixels(pf32bit);
  if (!DrawPlacedSized(pixels, size.width, size.height, source, placement, place)) {
    failure = "cannot resize the picture";
    return false;
  }
  const bool encoded =
      request.png ? EncodePng(pixels, keepAlpha, result.bytes) : EncodeJpeg(pixels, request.quality, result.bytes);
  if (!encoded) {
    failure = "cannot encode the picture";
    result.bytes.clear();
    return false;
  }
  result.width = pixels.Width();
  result.height = pixels.Height();
  return true;
}

}  // namespace kelo
