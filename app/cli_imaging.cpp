// The picture commands of the command line: resize and thumbnail. Both run the
// program's own decoders, resampler, placement and thumbnail code, so what they
// write is what the desktop program stores.

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "app/cli.h"
#include "core/errors.h"
#include "core/stream.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"
#include "imaging/filter_kernel.h"
#include "imaging/graphic.h"
#include "imaging/orientation.h"
#include "imaging/picture_import.h"
#include "imaging/placement.h"
#include "imaging/thumbnail.h"

namespace kelo::cli {

namespace {

// Usage lines that UsageError prints after each command-line mistake; ImagingCommands also lists
// them with the command names.
constexpr std::string_view kResizeUsage =
    "resize IN OUT --size WxH [--mode stretch|fit|bestfit|cover] [--quality Q]";
constexpr std::string_view kThumbnailUsage = "thumbnail IN OUT [--box WxH] [--background RRGGBB]";

// A failed command line: the message and the command's usage.
int UsageError(std::ostream& err, std::string_view command, std::string_view usage, const std::string& message) {
  err << "kelopub " << command << ": " << message << "\nusage: kelopub " << usage << "\n";
  return exitUsage;
}

// Reports a failure that happens after the command line was accepted. It appends the last error
// text recorded by the library when there is one; each command clears that text before its first
// library call, so an older error is not shown.
int Failed(std::ostream& err, std::string_view command, const std::string& message) {
  const std::string reason = errors::LastText();
  err << "kelopub " << command << ": " << message;
  if (!reason.empty()) err << ": " << reason;
  err << "\n";
  return exitFailed;
}

// Accepts only a whole decimal number that fills all of text. An empty string, a '+' sign, spaces,
// trailing letters such as "12px", or a value out of range for int all fail.
bool ParseInt(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// "WxH" with both sides at least 1 and within the picture limits.
std::optional<TXSize> ParseSize(std::string_view text) {
  // Splits at the first 'x' or 'X', so "1920x1280" gives 1920 by 1280. The area is multiplied in
  // 64 bits so that large sides cannot overflow int before being compared with kMaxPicturePixels.
  const size_t x = text.find_first_of("xX");
  TXSize size;
  if (x == std::string_view::npos || !ParseInt(text.substr(0, x), size.width) ||
      !ParseInt(text.substr(x + 1), size.height) || size.width < 1 || size.height < 1 ||
      int64_t{size.width} * size.height > kMaxPicturePixels) {
    return std::nullopt;
  }
  return size;
}

// "RRGGBB" (a leading "#" allowed) as our colour value.
std::optional<TXColor> ParseColor(std::string_view text) {
  // from_chars in base 16 takes no "0x" prefix and no sign, and the size check rejects short or
  // long input. "#3A7F10" becomes 0x3A7F10, which is split into red 0x3A, green 0x7F and blue 0x10
  // by shifting 16, 8 and 0 bits.
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
  if (text.size() != 6 || ec != std::errc() || ptr != end) return std::nullopt;
  return RGBColor(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value));
}

// Splits the arguments into positional ones and "--name value" options.
struct ParsedArgs {
  // Non-option words in their order; for the commands here, IN and then OUT.
  std::vector<std::string_view> positional;
  // Each option paired with the word after it, in command-line order; a repeated option keeps
  // every pair.
  std::vector<std::pair<std::string_view, std::string_view>> options;
  // Empty unless parsing stopped at an unknown option or a missing value.
  std::string error;
};

// A word longer than two characters that starts with "--" must be one of known, and it takes the
// next word as its value even when that word starts with "--". A joined form such as
// "--size=10x20" is not in known and is reported as unknown, while "--" and "-" alone count as
// positional.
ParsedArgs SplitArgs(Args args, std::initializer_list<std::string_view> known) {
  ParsedArgs parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a.size() > 2 && a.substr(0, 2) == "--") {
      if (std::find(known.begin(), known.end(), a) == known.end()) {
        parsed.error = "unknown option " + std::string(a);
        return parsed;
      }
      if (i + 1 >= args.size()) {
        parsed.error = std::string(a) + " needs a value";
        return parsed;
      }
      parsed.options.emplace_back(a, args[++i]);
    } else {
      parsed.positional.push_back(a);
    }
  }
  return parsed;
}

// Scans every pair so that the last occurrence wins: "--mode fit --mode cover" yields cover. The
// result is empty when the option was not given.
std::optional<std::string_view> Option(const ParsedArgs& parsed, std::string_view name) {
  std::optional<std::string_view> value;
  for (const auto& [n, v] : parsed.options) {
    if (n == name) value = v;
  }
  return value;
}

bool IsJpegName(const std::string& path) {
  const std::string ext = FileExtension(path);
  return ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jfif";
}

// Every option is checked before the input is loaded, so a usage error never touches the files.
// After that the picture is loaded, turned upright, drawn at the chosen size and encoded to OUT.
int RunResize(Args args, std::ostream& out, std::ostream& err) {
  const ParsedArgs parsed = SplitArgs(args, {"--size", "--mode", "--quality"});
  auto usage = [&](const std::string& message) { return UsageError(err, "resize", kResizeUsage, message); };
  if (!parsed.error.empty()) return usage(parsed.error);
  if (parsed.positional.size() != 2) return usage("expected IN and OUT");
  const std::string in(parsed.positional[0]), outPath(parsed.positional[1]);

  const auto sizeText = Option(parsed, "--size");
  if (!sizeText) return usage("--size WxH is required");
  const auto box = ParseSize(*sizeText);
  if (!box) return usage("--size must be WIDTHxHEIGHT, both at least 1 (at most 250 megapixels), not \"" +
                         std::string(*sizeText) + "\"");

  const std::string_view mode = Option(parsed, "--mode").value_or("stretch");
  if (mode != "stretch" && mode != "fit" && mode != "bestfit" && mode != "cover") {
    return usage("--mode must be stretch, fit, bestfit or cover, not \"" + std::string(mode) + "\"");
  }

  // The output format follows OUT's extension alone; any name other than .png or a JPEG extension
  // is refused.
  const bool png = FileExtension(outPath) == ".png";
  if (!png && !IsJpegName(outPath)) return usage("OUT must end in .jpg, .jpeg or .png");
  // --quality is refused for PNG output rather than ignored, and it must lie from 1 to 100.
  int quality = kImportQualityCompressed;
  if (const auto q = Option(parsed, "--quality")) {
    if (png) return usage("--quality applies to JPEG output only");
    if (!ParseInt(*q, quality) || quality < 1 || quality > 100) {
      return usage("--quality must be a whole number from 1 to 100, not \"" + std::string(*q) + "\"");
    }
  }

  errors::Clear();
  TXPicture picture;
  if (!picture.LoadFromFile(in)) return Failed(err, "resize", "cannot load \"" + in + "\"");
  const TXGraphic& graphic = *picture.Graphic();
  // Resize the upright picture, as importing does.
  TXBitmap upright;
  // Only a JPEG carries an orientation here. A value of 1 means the picture is already upright, so
  // the copy and the turn are skipped and the decoded pixels are used directly.
  const int orientation = graphic.ClassName() == kJpegClass ? JpegOrientation(graphic.LoadedBytes()) : 1;
  if (orientation != 1) {
    upright = graphic.Pixels();
    if (!ApplyOrientation(upright, orientation)) return Failed(err, "resize", "cannot turn the picture upright");
  }
  const TXPictureRef source{orientation != 1 ? upright : graphic.Pixels(), graphic.Transparent()};

  // stretch keeps the box exactly; fit and bestfit replace it with a size that keeps the source's
  // proportions; cover keeps the box and leaves the placement to crop whatever overflows it.
  const int w = source.pixels.Width(), h = source.pixels.Height();
  TXSize size = *box;
  TXPlacement placement = TXPlacement::Stretch;
  if (mode == "fit") {
    size = FitInside(w, h, box->width, box->height);
  } else if (mode == "bestfit") {
    size = BestFit(w, h, box->width, box->height);
  } else if (mode == "cover") {
    placement = TXPlacement::Cover;
  }

  // A PNG keeps the picture's transparency; a JPEG shows white through it.
  const bool keepAlpha = png && source.transparent;
  TXPlaceOptions place;
  place.kernel = &ImportKernel();
  place.brush = keepAlpha ? TXBrush::None() : TXBrush::Solid(clWhite);
  TXBitmap result(pf32bit);
  if (!DrawPlacedSized(result, size.width, size.height, source, placement, place)) {
    return Failed(err, "resize", "cannot resize the picture");
  }
  std::vector<uint8_t> bytes;
  // PNG output keeps an alpha channel only when the source is transparent; JPEG output uses the
  // parsed or default quality.
  const bool encoded = png ? EncodePng(result, keepAlpha, bytes) : EncodeJpeg(result, quality, bytes);
  if (!encoded) return Failed(err, "resize", "cannot encode the picture");
  // OUT is written only after encoding has succeeded, so every earlier failure returns before OUT
  // is touched.
  if (!WriteFileAtomic(outPath, bytes)) return Failed(err, "resize", "cannot write \"" + outPath + "\"");
  out << outPath << ": " << result.Width() << " x " << result.Height() << (png ? " PNG" : " JPEG") << ", "
      << bytes.size() << " bytes\n";
  return exitOk;
}

// OUT's extension, --box and --background are all checked before loading. MakeThumbnail then does
// the fitting and the JPEG encoding with the program's thumbnail code, and its bytes are written
// as they come.
int RunThumbnail(Args args, std::ostream& out, std::ostream& err) {
  const ParsedArgs parsed = SplitArgs(args, {"--box", "--background"});
  auto usage = [&](const std::string& message) { return UsageError(err, "thumbnail", kThumbnailUsage, message); };
  if (!parsed.error.empty()) return usage(parsed.error);
  if (parsed.positional.size() != 2) return usage("expected IN and OUT");
  const std::string in(parsed.positional[0]), outPath(parsed.positional[1]);
  if (!IsJpegName(outPath)) return usage("a thumbnail is a JPEG picture: OUT must end in .jpg or .jpeg");

  // Without options, the box and background are the same constants that the project's add command
  // uses for picture thumbnails.
  TXSize box{kThumbnailBox, kThumbnailBox};
  if (const auto text = Option(parsed, "--box")) {
    const auto parsedBox = ParseSize(*text);
    if (!parsedBox) return usage("--box must be WIDTHxHEIGHT, both at least 1, not \"" + std::string(*text) + "\"");
    box = *parsedBox;
  }
  TXColor background = kThumbnailBackground;
  if (const auto text = Option(parsed, "--background")) {
    const auto color = ParseColor(*text);
    if (!color) return usage("--background must be six hex digits RRGGBB, not \"" + std::string(*text) + "\"");
    background = *color;
  }

  errors::Clear();
  TXPicture picture;
  if (!picture.LoadFromFile(in)) return Failed(err, "thumbnail", "cannot load \"" + in + "\"");
  TXEncodedPicture thumbnail;
  if (!MakeThumbnail(*picture.Graphic(), background, box.width, box.height, thumbnail)) {
    return Failed(err, "thumbnail", "cannot make a thumbnail of \"" + in + "\"");
  }
  if (!WriteFileAtomic(outPath, thumbnail.bytes)) return Failed(err, "thumbnail", "cannot write \"" + outPath + "\"");
  out << outPath << ": " << thumbnail.width << " x " << thumbnail.height << " JPEG, " << thumbnail.bytes.size()
      << " bytes\n";
  return exitOk;
}

}  // namespace

// Each entry pairs a command name with its usage line, a one-line description and the function
// that runs it; these runners return exitOk, exitUsage or exitFailed.
std::vector<Command> ImagingCommands() {
  return {
      {"resize", kResizeUsage,
       "resize a picture with the program's Lanczos resampler (fit, bestfit: the fitted size; stretch, "
       "cover: exactly WxH, cover cropping the overflow); JPEG quality Q (default 80), or a lossless PNG "
       "keeping transparency when OUT ends in .png",
       RunResize},
      {"thumbnail", kThumbnailUsage,
       "make the program's JPEG thumbnail of a picture: fitted inside the box (default 192x192, never "
       "enlarged) over the background colour (default 444444)",
       RunThumbnail},
  };
}

}  // namespace kelo::cli
