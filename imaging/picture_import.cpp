#include "imaging/picture_import.h"

#include "core/errors.h"
#include "imaging/codec_jpeg.h"
#include "imaging/filter_kernel.h"
#include "imaging/graphic.h"
#include "imaging/orientation.h"
#include "imaging/placement.h"

namespace kelo {

bool ImportPictureFile(const std::string& path, const TXImportOptions& options, TXEncodedPicture& out) {
  TXPicture picture;
  if (!picture.LoadFromFile(path)) return false;
  const TXGraphic& graphic = *picture.Graphic();

  if (!options.Resizes() && !options.autoCompress) {
    out = {std::string(graphic.ClassName()), graphic.LoadedBytes(), graphic.Width(), graphic.Height()};
    return true;
  }

  // Turn the picture upright first.
  TXBitmap turned;
  const TXBitmap* upright = UprightPixels(graphic, turned);
  if (!upright) return false;
  const TXPictureRef source{*upright, graphic.Transparent()};

  TXBitmap bitmap(pf32bit);
  TXPlaceOptions place;
  place.kernel = &ImportKernel();
  place.brush = TXBrush::Solid(clWhite);
  const TXSize size = options.Resizes() ? options.resize : source.pixels.Size();
  const TXPlacement placement =
      options.Resizes() && options.fit == TXImportFit::Cover ? TXPlacement::Cover : TXPlacement::Stretch;
  if (!DrawPlacedSized(bitmap, size.width, size.height, source, placement, place)) return false;

  TXEncodedPicture result{std::string(kJpegClass), {}, bitmap.Width(), bitmap.Height()};
  const int quality = options.autoCompress ? kImportQualityCompressed : kImportQualityFull;
  if (!EncodeJpeg(bitmap, quality, result.bytes)) return false;
  out = std::move(result);
  return true;
}

}  // namespace kelo
