// The page command of the command line: render-page draws a desktop layout page
// with a photo at a screen size, as the desktop preview lays it out.

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "app/app_classes.h"
#include "app/cli/cli.h"
#include "app/cli/cli_support.h"
#include "canvas_qt/qt_canvas.h"
#include "core/errors.h"
#include "core/stream.h"
#include "data/carried_files.h"
#include "desktop/layout_preview.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"
#include "imaging/graphic.h"
#include "imaging/image_items.h"
#include "streams/stream_items.h"
#include "page/page_object.h"
#include "persist/object_text.h"

namespace kelo::cli {

namespace {

// Shown by UsageError with each argument fault; "-o" is rewritten to "--output" before parsing.
constexpr std::string_view kRenderPageUsage =
    "render-page [--layout PAGE.txt] --photo IMG --size WxH [--work-area L,T,R,B] -o OUT.png [--hits]";
// A layout page is a text of a few kilobytes; anything far larger is not one.
constexpr int64_t kMaxLayoutBytes = int64_t{16} << 20;

// "L,T,R,B": four whole numbers.
std::optional<TXRect> ParseRect(std::string_view text) {
  // The four numbers are read in place with std::from_chars, which skips no spaces, so
  // "0,0,1920,1040" gives {0,0,1920,1040}, while "0, 0,1920,1040" fails at the space.
  int v[4];
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    auto [next, ec] = std::from_chars(p, end, v[i]);
    if (ec != std::errc()) return std::nullopt;
    p = next;
    // A comma must follow each of the first three numbers. "0,0,1920" fails here because the text
    // ends where a fourth number is due.
    if (i < 3) {
      if (p == end || *p != ',') return std::nullopt;
      ++p;
    }
  }
  // Anything after the fourth number, such as a trailing comma, refuses the whole text.
  if (p != end) return std::nullopt;
  return TXRect{v[0], v[1], v[2], v[3]};
}

// The layout's text: the file (form text, plain or deflated) or the carried default page.
bool LayoutText(const std::optional<std::string>& path, std::string& text) {
  // Without --layout, the page text is the carried LayoutStream of the LayoutModule, copied byte
  // for byte.
  if (!path) {
    TXStreamBox box;
    if (!LoadCarriedComponent("LayoutModule", "LayoutStream", box)) return false;
    text.assign(box.Data().Bytes().begin(), box.Data().Bytes().end());
    return true;
  }
  std::vector<uint8_t> bytes;
  // The file is read only up to kMaxLayoutBytes, so a huge file is refused without being held. Its
  // bytes are then decoded to the page text.
  if (!ReadFile(*path, bytes, kMaxLayoutBytes)) return false;
  return DecodeObjectTextFile(bytes, text);
}

// Checks the arguments, loads the layout page, the photo, the control hits and the icons into a
// TXLayoutPreviewJob, and renders it. It then encodes the bitmap by the output's extension, writes
// the file, and prints either one line per clickable area or a one-line summary.
int RunRenderPage(Args args, std::ostream& out, std::ostream& err) {
  ArgParser parsed({"layout", "photo", "size", "work-area", "output"}, {"hits"});
  auto usage = [&](const std::string& message) { return UsageError(err, "render-page", kRenderPageUsage, message); };
  // "-o" is the short form of "--output".
  std::vector<std::string_view> spelled(args.begin(), args.end());
  for (std::string_view& a : spelled)
    if (a == "-o") a = "--output";
  if (!parsed.Parse(spelled)) return usage(parsed.Error());
  // The command takes no positional argument, and the first stray one is named in the message.
  if (!parsed.Positional().empty()) return usage("unexpected argument \"" + parsed.Positional()[0] + "\"");
  const auto photoPath = parsed.Value("photo");
  const auto sizeText = parsed.Value("size");
  const auto outPath = parsed.Value("output");
  if (!photoPath || !sizeText || !outPath) return usage("--photo, --size and -o are required");
  TXLayoutPreviewJob job;
  // The pixel count is multiplied in 64 bits so that two large ints cannot overflow before the
  // check.
  if (!ParseSize(*sizeText, job.screen.width, job.screen.height) ||
      int64_t{job.screen.width} * job.screen.height > kMaxPicturePixels)
    return usage("--size must be WIDTHxHEIGHT, both at least 1 (at most 250 megapixels), not \"" + *sizeText + "\"");
  if (const auto area = parsed.Value("work-area")) {
    const auto rect = ParseRect(*area);
    // The work area must be non-empty and lie inside the screen. With a 1920 x 1080 screen,
    // "0,0,1920,1040" is accepted and "0,0,1920,1100" is refused.
    if (!rect || rect->Empty() || rect->left < 0 || rect->top < 0 || rect->right > job.screen.width ||
        rect->bottom > job.screen.height)
      return usage("--work-area must be LEFT,TOP,RIGHT,BOTTOM inside the screen, not \"" + *area + "\"");
    job.workArea = *rect;
  }
  const std::string ext = FileExtension(*outPath);
  // The extension picks the encoder: ".png" gives PNG, and ".jpg" or ".jpeg" gives JPEG.
  const bool png = ext == ".png";
  if (!png && ext != ".jpg" && ext != ".jpeg") return usage("OUT must end in .png, .jpg or .jpeg");

  errors::Clear();
  // Registration runs before the stored page is loaded from its text below.
  RegisterAllClasses();
  std::string text;
  TXPageObject page;
  // Used only to name the layout in the failure message.
  const std::string layoutName = parsed.ValueOr("layout", "the default layout");
  if (!LayoutText(parsed.Value("layout"), text) || !LoadStoredPage(text, page))
    return Failure(err, "render-page", "cannot use " + layoutName);
  TXImageObject photo;
  if (!photo.LoadFromFile(*photoPath)) return Failure(err, "render-page", "cannot load \"" + *photoPath + "\"");
  TXHitCollection controls;
  FillControlHits(controls);
  TXImagesBox icons;
  if (!LoadCarriedComponent("LayoutModule", "WEImages", icons))
    return Failure(err, "render-page", "cannot read the control icons");
  // The job holds pointers to these locals, so photo, controls and icons must outlive
  // RenderLayoutPreview.
  job.photo = &photo;
  job.controls = &controls;
  job.icons = &icons.Images();

  TXQtCanvasFactory canvases;
  TXBitmap bitmap;
  TXHitAreas hits;
  if (!RenderLayoutPreview(page, job, canvases, bitmap, hits)) return Failure(err, "render-page", "cannot render");
  std::vector<uint8_t> bytes;
  // A JPEG is encoded at quality 90.
  if (!(png ? EncodePng(bitmap, false, bytes) : EncodeJpeg(bitmap, 90, bytes)))
    return Failure(err, "render-page", "cannot encode the picture");
  if (!WriteFileAtomic(*outPath, bytes)) return Failure(err, "render-page", "cannot write \"" + *outPath + "\"");
  if (parsed.Has("hits")) {
    // Each line gives the kind's name, then x,y,w,h, then the command, then its arguments when
    // there are any.
    for (const TXHitArea& hit : hits) {
      out << HitTypeEnum().Name(hit.kind) << ' ' << hit.rect.left << ',' << hit.rect.top << ',' << hit.rect.Width()
          << ',' << hit.rect.Height() << ' ' << hit.command;
      if (!hit.args.empty()) out << ' ' << hit.args;
      out << '\n';
    }
  } else {
    // The summary also names the font family the canvas factory resolved for the default font.
    out << *outPath << ": " << bitmap.Width() << " x " << bitmap.Height() << ", " << hits.size()
        << " clickable areas, fonts drawn with " << canvases.ResolvedFamily(DefaultFontName()) << "\n";
  }
  return exitOk;
}

}  // namespace

// Registers render-page with its usage text and the help text the command list shows.
std::vector<Command> PageCommands() {
  return {
      {"render-page", kRenderPageUsage,
       "draw a desktop layout page (the carried default without --layout) with the photo as a screen of WxH "
       "(the work area: the screen less the task bar), as the desktop preview lays it out; --hits prints "
       "one line per clickable area (kind, x,y,w,h, command)",
       RunRenderPage},
  };
}

}  // namespace kelo::cli
