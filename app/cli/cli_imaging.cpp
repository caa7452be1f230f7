// The picture commands of the command line: resize and thumbnail. Both run the
// program's own decoders, resampler, placement and thumbnail code, so what they
// write is what the desktop program stores.

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/cli_support.h"
#include "core/errors.h"
#include "core/stream.h"
#include "imaging/codec_jpeg.h"
#include "imaging/graphic.h"
#include "imaging/picture_import.h"
#include "imaging/picture_resize.h"
#include "imaging/thumbnail.h"

namespace kelo::cli {

namespace {

// Each usage text is shown both in the command table and in every usage error of its command.
constexpr std::string_view kResizeUsage =
    "resize IN OUT --size WxH [--mode stretch|fit|bestfit|cover | --fit stretch|cover] [--quality Q]";
constexpr std::string_view kThumbnailUsage = "thumbnail IN OUT [--box WxH] [--background RRGGBB]";

// "WxH" with both sides at least 1 and within the picture limits.
std::optional<TXSize> ParsePictureSize(std::string_view text) {
  // The pixel product is taken in 64 bits, so sides such as 100000x100000 meet the limit without
  // int overflow.
  TXSize size;
  if (!ParseSize(text, size.width, size.height) || int64_t{size.width} * size.height > kMaxPicturePixels)
    return std::nullopt;
  return size;
}

// "RRGGBB" (a leading "#" allowed) as our colour value.
std::optional<TXColor> ParseColor(std::string_view text) {
  // One leading '#' is dropped and exactly six hex digits must remain: "#FFA500" gives red 255,
  // green 165, blue 0, while "FFF" or "12345G" is refused.
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
  if (text.size() != 6 || ec != std::errc() || ptr != end) return std::nullopt;
  // Each shift followed by narrowing to uint8_t keeps one byte per channel.
  return RGBColor(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value));
}

bool IsJpegName(const std::string& path) {
  // A name counts as JPEG when the graphic registry maps its extension to the JPEG class, so the
  // accepted spellings follow the registry.
  return TXGraphicRegistry::Instance().ClassForExtension(FileExtension(path)) == kJpegClass;
}

int RunResize(Args args, std::ostream& out, std::ostream& err) {
  ArgParser parsed({"size", "mode", "fit", "quality"});
  auto usage = [&](const std::string& message) { return UsageError(err, "resize", kResizeUsage, message); };
  if (!parsed.Parse(args)) return usage(parsed.Error());
  if (parsed.Positional().size() != 2) return usage("expected IN and OUT");
  const std::string in(parsed.Positional()[0]), outPath(parsed.Positional()[1]);

  const auto sizeText = parsed.Value("size");
  if (!sizeText) return usage("--size WxH is required");
  const auto box = ParsePictureSize(*sizeText);
  if (!box) return usage("--size must be WIDTHxHEIGHT, both at least 1 (at most 250 megapixels), not \"" +
                         std::string(*sizeText) + "\"");

  TXResizeRequest request;
  request.size = *box;
  // --fit names the import's two ways (as `add --fit`); --mode has all four.
  if (parsed.Has("fit") && parsed.Has("mode")) return usage("give --mode or --fit, not both");
  if (const auto fit = parsed.Value("fit"); fit && *fit != "stretch" && *fit != "cover")
    return usage("--fit must be stretch or cover, not \"" + std::string(*fit) + "\"");
  // With neither option the mode is stretch.
  const std::string mode = parsed.Has("fit") ? parsed.ValueOr("fit", "stretch") : parsed.ValueOr("mode", "stretch");
  if (mode == "fit")
    request.mode = TXResizeMode::Fit;
  else if (mode == "bestfit")
    request.mode = TXResizeMode::BestFit;
  else if (mode == "cover")
    request.mode = TXResizeMode::Cover;
  else if (mode != "stretch")
    return usage("--mode must be stretch, fit, bestfit or cover, not \"" + std::string(mode) + "\"");

  // The format follows the extension alone; an OUT that is neither PNG nor a JPEG name stops the
  // command before the input is read.
  const bool png = FileExtension(outPath) == ".png";
  if (!png && !IsJpegName(outPath)) return usage("OUT must end in .jpg, .jpeg or .png");
  request.png = png;
  if (const auto q = parsed.Value("quality")) {
    // --quality with PNG output is a usage error, not ignored; without --quality the request keeps
    // its default quality.
    if (png) return usage("--quality applies to JPEG output only");
    if (!ParseInt(*q, request.quality) || request.quality < 1 || request.quality > 100) {
      return usage("--quality must be a whole number from 1 to 100, not \"" + std::string(*q) + "\"");
    }
  }

  errors::Clear();
  TXResizedPicture result;
  std::string failure;
  // Nothing is written unless the whole resize succeeded; both failures exit through Failure
  // rather than as usage errors.
  if (!ResizePictureFile(in, request, result, failure)) return Failure(err, "resize", failure);
  if (!WriteFileAtomic(outPath, result.bytes)) return Failure(err, "resize", "cannot write \"" + outPath + "\"");
  out << outPath << ": " << result.width << " x " << result.height << (png ? " PNG" : " JPEG") << ", "
      << result.bytes.size() << " bytes\n";
  return exitOk;
}

int RunThumbnail(Args args, std::ostream& out, std::ostream& err) {
  ArgParser parsed({"box", "background"});
  auto usage = [&](const std::string& message) { return UsageError(err, "thumbnail", kThumbnailUsage, message); };
  if (!parsed.Parse(args)) return usage(parsed.Error());
  if (parsed.Positional().size() != 2) return usage("expected IN and OUT");
  const std::string in(parsed.Positional()[0]), outPath(parsed.Positional()[1]);
  // OUT is checked before the input is loaded, so a wrong name fails with exit code 2 without
  // touching IN.
  if (!IsJpegName(outPath)) return usage("a thumbnail is a JPEG picture: OUT must end in .jpg or .jpeg");

  // Without --box both sides take kThumbnailBox.
  TXSize box{kThumbnailBox, kThumbnailBox};
  if (const auto text = parsed.Value("box")) {
    const auto parsedBox = ParsePictureSize(*text);
    if (!parsedBox) return usage("--box must be WIDTHxHEIGHT, both at least 1, not \"" + std::string(*text) + "\"");
    box = *parsedBox;
  }
  // Without --background the thumbnail sits on kThumbnailBackground.
  TXColor background = kThumbnailBackground;
  if (const auto text = parsed.Value("background")) {
    const auto color = ParseColor(*text);
    if (!color) return usage("--background must be six hex digits RRGGBB, not \"" + std::string(*text) + "\"");
    background = *color;
  }

  errors::Clear();
  TXPicture picture;
  if (!picture.LoadFromFile(in)) return Failure(err, "thumbnail", "cannot load \"" + in + "\"");
  TXEncodedPicture thumbnail;
  if (!MakeThumbnail(*picture.Graphic(), background, box.width, box.height, thumbnail)) {
    return Failure(err, "thumbnail", "cannot make a thumbnail of \"" + in + "\"");
  }
  if (!WriteFileAtomic(outPath, thumbnail.bytes)) return Failure(err, "thumbnail", "cannot write \"" + outPath + "\"");
  // The report gives the thumbnail's actual size, which can be smaller than the box since the
  // picture is fitted, never enlarged.
  out << outPath << ": " << thumbnail.width << " x " << thumbnail.height << " JPEG, " << thumbnail.bytes.size()
      << " bytes\n";
  return exitOk;
}

}  // namespace

// The summaries are what --help prints under each command's usage line.
std::vector<Command> ImagingCommands() {
  return {
      {"resize", kResizeUsage,
       "resize a picture with the program's Lanczos resampler (fit, bestfit: the fitted size; stretch, "
       "cover: exactly WxH, cover cropping the overflow; --fit stretch|cover as for add); JPEG quality Q "
       "(default 80), or a lossless PNG keeping transparency when OUT ends in .png",
       RunResize},
      {"thumbnail", kThumbnailUsage,
       "make the program's JPEG thumbnail of a picture: fitted inside the box (default 192x192, never "
       "enlarged) over the background colour (default 444444)",
       RunThumbnail},
  };
}

}  // namespace kelo::cli
