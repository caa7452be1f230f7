// The mosaic command of the command line: the promotional picture of a project
// made of its pictures, with a desktop preview and a drop-shadow frame.

#include <filesystem>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/cli_support.h"
#include "app/commands/mosaic_command.h"
#include "canvas_qt/locale_format.h"
#include "canvas_qt/qt_canvas.h"
#include "core/errors.h"
#include "desktop/desktop_preview.h"

namespace kelo::cli {

namespace {

// Shown by UsageError with each argument fault; RunMosaic rewrites -o to --output before parsing,
// so both spellings set the same value.
constexpr std::string_view kMosaicUsage =
    "mosaic PROJECT --style horizontal|vertical|mosaic [--shadow none|png|jpg] [--main N] [--size WxH] "
    "[--date YYYY-MM-DD] -o OUT";

// Reports a project that fails to open on err, adding the last recorded error text when there is
// one; every other message keeps the handling it inherits from TXProjectMessages.
class MosaicMessages : public TXProjectMessages {
 public:
  explicit MosaicMessages(std::ostream& err) : m_err(err) {}
  void LoadingFailed(const std::string& f) override {
    m_err << "kelopub mosaic: cannot open the project \"" << f << "\"";
    if (!errors::LastText().empty()) m_err << ": " << errors::LastText();
    m_err << "\n";
  }

 private:
  std::ostream& m_err;
};

// Checks the arguments into a TXMosaicRequest, opens the project in a shared session, checks
// --main against the picture count, and passes the request to CreateMosaic. On success it prints
// the output path, its size and its format, and returns exitOk. Argument faults return through
// UsageError, and other faults through Failure or exitFailed.
int RunMosaic(Args args, std::ostream& out, std::ostream& err) {
  ArgParser a({"style", "shadow", "main", "size", "date", "output"}, {});
  auto usage = [&](const std::string& m) { return UsageError(err, "mosaic", kMosaicUsage, m); };
  // Each "-o" becomes "--output" so the parser, which is given only the long name, takes its
  // value.
  std::vector<std::string_view> spelled(args.begin(), args.end());
  for (std::string_view& s : spelled)
    if (s == "-o") s = "--output";
  if (!a.Parse(spelled)) return usage(a.Error());
  if (a.Positional().size() != 1) return usage("expected one PROJECT file");
  TXMosaicRequest request;
  const auto outPath = a.Value("output");
  const auto style = a.Value("style");
  if (!outPath || !style) return usage("--style and -o are required");
  request.output = *outPath;
  if (!ParseMosaicStyle(*style, request.style)) return usage("--style must be horizontal, vertical or mosaic");
  if (!ParseMosaicShadow(a.ValueOr("shadow", "none"), request.shadow))
    return usage("--shadow must be none, png or jpg");
  // Picture numbers start at 1. Values below 1 are refused here, and the upper bound is checked
  // only after the project is open and its pictures are counted.
  int mainNumber = 1;
  if (const auto main = a.Value("main"); main && (!ParseInt(*main, mainNumber) || mainNumber < 1))
    return usage("--main must be a picture number from 1, not \"" + *main + "\"");
  TXQtCanvasFactory canvases;  // the screen query needs the GUI application
  if (const auto size = a.Value("size")) {
    // The product is taken in 64 bits so that two large ints cannot overflow before the comparison
    // with kMaxPicturePixels.
    if (!ParseSize(*size, request.preview.screen.width, request.preview.screen.height) ||
        int64_t{request.preview.screen.width} * request.preview.screen.height > kMaxPicturePixels)
      return usage("--size must be WIDTHxHEIGHT, both at least 1 (at most 250 megapixels), not \"" + *size + "\"");
  } else if (MosaicNeedsPreview(request.style)) {
    // Without --size, the primary screen is queried only when the style needs a preview, and its
    // work area is filled in as well. Given --size, the work area is left as the request holds it.
    request.preview.screen = PrimaryScreenSize(&request.preview.workArea);
  }
  if (const auto date = a.Value("date"))
    if (!ParseIsoDate(*date, request.preview.year, request.preview.month, request.preview.day))
      return usage("--date must be a real date YYYY-MM-DD, not \"" + *date + "\"");

  const std::string path = a.Positional()[0];
  // A missing file gets its own message before any session is built.
  if (!std::filesystem::exists(path)) return Failure(err, "mosaic", "no project \"" + path + "\"");
  TXAppSession session(TXProjectLocking::plShared);
  MosaicMessages messages(err);
  session.SetMessages(&messages);
  if (!session.Loaded()) return Failure(err, "mosaic", "the program's carried files cannot be read");
  // A failed open returns exitFailed without a further message from here.
  if (!OpenProject(session, path)) return exitFailed;
  const int count = PictureCount(session.Pack().Fotos());
  // With pictures, a number past the count is refused: with 2 pictures, --main 3 fails. With no
  // pictures, any number passes.
  if (mainNumber > count && count > 0) return usage("no picture number " + std::to_string(mainNumber));
  // The request wants a 0-based index, so --main 2 becomes request.main 1.
  request.main = mainNumber - 1;
  // request.preview.format points at this local, so it has to stay alive until CreateMosaic
  // returns.
  TXDDefaultFormat format;
  UserFormat(format);
  request.preview.format = &format;
  TXSize size;
  // CreateMosaic fills in size with the written picture's width and height, which are printed
  // below.
  const TXCommandResult result = CreateMosaic(session, canvases, request, &size);
  if (!result) return Failure(err, "mosaic", result.error + "; nothing was written");
  out << request.output << ": " << size.width << " x " << size.height << (MosaicIsPng(request.shadow) ? " PNG" : " JPEG")
      << "\n";
  return exitOk;
}

}  // namespace

// Registers the mosaic command with its usage text and the help text the command list shows.
std::vector<Command> MosaicCommands() {
  return {
      {"mosaic", kMosaicUsage,
       "make the project's promotional picture: its pictures in 300 x 200 tiles three a row (at most four rows), "
       "beside (horizontal) or under (vertical) the desktop preview of picture N (default 1) or alone (mosaic); "
       "--shadow none (default) writes a JPEG without a frame, png a drop-shadow frame on a transparent PNG, "
       "jpg that frame on white as a JPEG",
       RunMosaic},
  };
}

}  // namespace kelo::cli
