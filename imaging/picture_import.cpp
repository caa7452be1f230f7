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

// The quality an import is encoded with. Huffman tables fitted to the picture:
// files 6 to 10 % smaller at quality 80 for a few milliseconds more, the pixels
// unchanged.
int ImportQuality(const TXImportOptions& options) {
  return options.autoCompress ? kImportQualityCompressed : kImportQualityFull;
}
constexpr TXJpegTables kImportTables = TXJpegTables::Optimized;

// An upright JPEG resized to another size is resampled as its scan lines are
// decoded, so the whole photo is never in memory, and each target row is encoded
// as soon as it is made: the same bytes as drawing the decoded picture (an
// opaque picture covering the whole target is resampled straight into it) and
// encoding the result.
TXStreamed ImportStreamed(const std::vector<uint8_t>& bytes, const TXImportOptions& options,
                          TXEncodedPicture& encoded) {
  // Cropping to fill needs the whole photo's proportions before the first line.
  if (!options.Resizes() || options.fit != TXImportFit::Stretch) return TXStreamed::NotSuitable;
  if (TXGraphicRegistry::ClassForData(bytes) != kJpegClass) return TXStreamed::NotSuitable;
  if (JpegOrientation(bytes) != 1) return TXStreamed::NotSuitable;
  TXJpegLineReader reader;
  if (!reader.Open(bytes)) return TXStreamed::Failed;
  if (TXSize{reader.Width(), reader.Height()} == options.resize) return TXStreamed::NotSuitable;
  const int width = options.resize.width, height = options.resize.height;
  TXEncodedPicture result{std::string(kJpegClass), {}, width, height};
  TXJpegLineWriter writer;
  if (!writer.Start(width, height, pf32bit, ImportQuality(options), result.bytes, kImportTables)) {
    return TXStreamed::Failed;
  }
  std::vector<const uint8_t*> rows;
  const auto source = [&](uint8_t* const* lines, int count) { return reader.ReadLines(lines, count); };
  const auto made = [&](const TXBitmap& target, int first, int end) {
    rows.clear();
    for (int y = first; y < end; ++y) rows.push_back(target.ScanLine(y));
    return writer.WriteLines(rows.data(), end - first);
  };
  TXBitmap bitmap(pf32bit);
  if (!ResampleStream(reader.Width(), reader.Height(), source, width, height, ImportKernel(),
                      TXFourthByte::LastTap, bitmap, TXWeightTableCache::Global(), made) ||
      !writer.Finish()) {
    return TXStreamed::Failed;
  }
  encoded = std::move(result);
  return TXStreamed::Done;
}

}  // namespace

bool ImportPictureFile(const std::string& path, const TXImportOptions& options, TXEncodedPicture& out) {
  TXPicture picture;
  const std::string className = TXGraphicRegistry::Instance().ClassForExtension(FileExtension(path));
  if (className == kJpegClass && (options.Resizes() || options.autoCompress)) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes, kMaxEncodedPictureSize)) return false;
    switch (ImportStreamed(bytes, options, out)) {
      case TXStreamed::Done: return true;
      case TXStreamed::Failed: return false;
      case TXStreamed::NotSuitable:
        if (!picture.LoadFromBytes(className, std::move(bytes))) return false;
        break;
    }
  } else if (!picture.LoadFromFile(path)) {
    return false;
  }

  const TXGraphic& graphic = *picture.Graphic();
  if (!options.Resizes() && !options.autoCompress) {
    out = {std::string(graphic.ClassName()), graphic.LoadedBytes(), graphic.Width(), graphic.Height()};
    return true;
  }
  TXBitmap bitmap(pf32bit);
  if (!ImportDecoded(picture, options, bitmap)) return false;

  TXEncodedPicture result{std::string(kJpegClass), {}, bitmap.Width(), bitmap.Height()};
  if (!EncodeJpeg(bitmap, ImportQuality(options), result.bytes, kImportTables)) return false;
  out = std::move(result);
  return true;
}

}  // namespace kelo
