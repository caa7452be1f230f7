#include "imaging/picture_import.h"

#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/stream.h"
#include "imaging/codec_jpeg.h"
#include "imaging/filter_kernel.h"
#include "imaging/graphic.h"
#include "imaging/orientation.h"
#include "imaging/placement.h"
#include "imaging/resample.h"

namespace kelo {

namespace {

// The picture decoded whole, turned upright and drawn at the size asked for.
bool ImportDecoded(const TXPicture& picture, const TXImportOptions& options, TXBitmap& bitmap) {
  const TXGraphic& graphic = *picture.Graphic();
  TXBitmap turned;
  const TXBitmap* upright = UprightPixels(graphic, turned);
  if (!upright) return false;
  const TXPictureRef source{*upright, graphic.Transparent()};

  TXPlaceOptions place;
  place.kernel = &ImportKernel();
  place.brush = TXBrush::Solid(clWhite);
  const TXSize size = options.Resizes() ? options.resize : source.pixels.Size();
  const TXPlacement placement =
      options.Resizes() && options.fit == TXImportFit::Cover ? TXPlacement::Cover : TXPlacement::Stretch;
  return DrawPlacedSized(bitmap, size.width, size.height, source, placement, place);
}

enum class TXStreamed { Done, Failed, NotSuitable };

// An upright JPEG resized to another size is resampled as its scan lines are
// decoded, so the whole photo is never in memory: the same bytes as drawing
// the decoded picture (an opaque picture covering the whole target is resampled
// straight into it).
TXStreamed ImportStreamed(const std::vector<uint8_t>& bytes, const TXImportOptions& options, TXBitmap& bitmap) {
  // Cropping to fill needs the whole photo's proportions before the first line.
  if (!options.Resizes() || options.fit != TXImportFit::Stretch) return TXStreamed::NotSuitable;
  if (TXGraphicRegistry::ClassForData(bytes) != kJpegClass) return TXStreamed::NotSuitable;
  if (JpegOrientation(bytes) != 1) return TXStreamed::NotSuitable;
  TXJpegLineReader reader;
  if (!reader.Open(bytes)) return TXStreamed::Failed;
  if (TXSize{reader.Width(), reader.Height()} == options.resize) return TXStreamed::NotSuitable;
  const auto source = [&](uint8_t* const* rows, int count) { return reader.ReadLines(rows, count); };
  return ResampleStream(reader.Width(), reader.Height(), source, options.resize.width, options.resize.height,
                        ImportKernel(), TXFourthByte::LastTap, bitmap)
             ? TXStreamed::Done
             : TXStreamed::Failed;
}

}  // namespace

bool ImportPictureFile(const std::string& path, const TXImportOptions& options, TXEncodedPicture& out) {
  TXPicture picture;
  TXBitmap bitmap(pf32bit);
  bool drawn = false;
  const std::string className = TXGraphicRegistry::Instance().ClassForExtension(FileExtension(path));
  if (className == kJpegClass && (options.Resizes() || options.autoCompress)) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes, kMaxEncodedPictureSize)) return false;
    switch (ImportStreamed(bytes, options, bitmap)) {
      case TXStreamed::Done: drawn = true; break;
      case TXStreamed::Failed: return false;
      case TXStreamed::NotSuitable:
        if (!picture.LoadFromBytes(className, std::move(bytes))) return false;
        break;
    }
  } else if (!picture.LoadFromFile(path)) {
    return false;
  }

  if (!drawn) {
    const TXGraphic& graphic = *picture.Graphic();
    if (!options.Resizes() && !options.autoCompress) {
      out = {std::string(graphic.ClassName()), graphic.LoadedBytes(), graphic.Width(), graphic.Height()};
      return true;
    }
    if (!ImportDecoded(picture, options, bitmap)) return false;
  }

  TXEncodedPicture result{std::string(kJpegClass), {}, bitmap.Width(), bitmap.Height()};
  const int quality = options.autoCompress ? kImportQualityCompressed : kImportQualityFull;
  // Huffman tables fitted to the picture: files 6 to 10 % smaller at quality 80
  // for a few milliseconds more, the pixels unchanged.
  if (!EncodeJpeg(bitmap, quality, result.bytes, TXJpegTables::Optimized)) return false;
  out = std::move(result);
  return true;
}

}  // namespace kelo
