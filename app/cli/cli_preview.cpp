// The preview command of the command line: a picture of a project as a full
// desktop with its month calendar, as the image editor previews and exports it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_classes.h"
#include "app/cli/cli.h"
#include "app/cli/cli_support.h"
#include "app/data_modules.h"
#include "canvas_qt/locale_format.h"
#include "canvas_qt/qt_canvas.h"
#include "core/errors.h"
#include "core/macros.h"
#include "app/commands/preview_command.h"
#include "desktop/desktop_preview.h"

namespace kelo::cli {

namespace {

// Shown by UsageError with each argument fault; "-o" is rewritten to "--output" before parsing.
constexpr std::string_view kPreviewUsage =
    "preview PROJECT --picture N [--look basic|plus|premium] [--size WxH] [--work-area L,T,R,B] "
    "[--date YYYY-MM-DD] -o OUT.png|OUT.jpg [--hits]";

// Only a failed load is reported, on err with the last error text when there is one. Failures to
// create or save a project print nothing.
class QuietMessages : public TXProjectMessages {
 public:
  explicit QuietMessages(std::ostream& err) : m_err(err) {}
  void NewFailed() override {}
  void LoadingFailed(const std::string& f) override {
    m_err << "kelopub preview: cannot open the project \"" << f << "\"";
    if (!errors::LastText().empty()) m_err << ": " << errors::LastText();
    m_err << "\n";
  }
  void SavingFailed(const std::string&) override {}

 private:
  std::ostream& m_err;
};

// "L,T,R,B": four whole numbers.
std::optional<TXRect> ParseWorkArea(const std::string& text) {
  // Splits on commas found with find. The fourth field runs to the end of the text, and each field
  // is left to ParseInt: "0,0,1920,1040" gives the fields "0", "0", "1920" and "1040". With fewer
  // than three commas, find returns npos and the text is refused.
  int v[4];
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t comma = i < 3 ? text.find(',', at) : text.size();
    if (comma == std::string::npos || !ParseInt(std::string_view(text).substr(at, comma - at), v[i])) return std::nullopt;
    at = comma + 1;
  }
  return TXRect{v[0], v[1], v[2], v[3]};
}

// Checks the arguments into a TXPreviewRequest, opens the project with shared locking, and picks
// picture N. A TXPreviewJob then prepares and renders the desktop, the bitmap is written to OUT,
// and either the clickable areas or a summary are printed.
int RunPreview(Args args, std::ostream& out, std::ostream& err) {
  ArgParser a({"picture", "look", "size", "work-area", "date", "output"}, {"hits"});
  auto usage = [&](const std::string& m) { return UsageError(err, "preview", kPreviewUsage, m); };
  std::vector<std::string_view> spelled(args.begin(), args.end());
  for (std::string_view& s : spelled)
    if (s == "-o") s = "--output";
  if (!a.Parse(spelled)) return usage(a.Error());
  if (a.Positional().size() != 1) return usage("expected one PROJECT file");
  const auto outPath = a.Value("output");
  const auto pictureText = a.Value("picture");
  if (!outPath || !pictureText) return usage("--picture and -o are required");
  // Without --look the premium look is used.
  TXPreviewLook look = plPremium;
  if (!ParsePreviewLook(a.ValueOr("look", "premium"), look)) return usage("--look must be basic, plus or premium");
  TXPreviewRequest input;
  input.look = look;
  TXQtCanvasFactory canvases;  // the screen query needs the GUI application
  TXRect work;
  // The primary screen is always queried first, which fills in both its size and its work area.
  input.screen = PrimaryScreenSize(&work);
  if (const auto size = a.Value("size")) {
    if (!ParseSize(*size, input.screen.width, input.screen.height) ||
        int64_t{input.screen.width} * input.screen.height > kMaxPicturePixels)
      return usage("--size must be WIDTHxHEIGHT, both at least 1 (at most 250 megapixels), not \"" + *size + "\"");
    // A given --size replaces the queried screen, so the queried work area no longer fits it and
    // is emptied.
    work = {};
  }
  input.workArea = work;
  // An explicit --work-area replaces either work area, and it must be non-empty and lie inside the
  // screen as finally chosen.
  if (const auto area = a.Value("work-area")) {
    const auto rect = ParseWorkArea(*area);
    if (!rect || rect->Empty() || rect->left < 0 || rect->top < 0 || rect->right > input.screen.width ||
        rect->bottom > input.screen.height)
      return usage("--work-area must be LEFT,TOP,RIGHT,BOTTOM inside the screen, not \"" + *area + "\"");
    input.workArea = *rect;
  }
  if (const auto date = a.Value("date"))
    if (!ParseIsoDate(*date, input.year, input.month, input.day))
      return usage("--date must be a real date YYYY-MM-DD, not \"" + *date + "\"");
  // The comparison is exact, so ".PNG" is refused.
  const std::string ext = std::filesystem::path(*outPath).extension().string();
  if (ext != ".png" && ext != ".jpg" && ext != ".jpeg") return usage("OUT must end in .png, .jpg or .jpeg");

  const std::string path = a.Positional()[0];
  if (!std::filesystem::exists(path)) return Failure(err, "preview", "no project \"" + path + "\"");
  TXAPSystem system;
  system.Initialize();
  TXDataModules modules;
  if (!modules.Loaded()) return Failure(err, "preview", "the program's carried files cannot be read");
  QuietMessages messages(err);
  // The messages object and shared locking are set before Open, so a failed open prints through
  // QuietMessages before exitFailed is returned.
  modules.PrjModule.Project.SetMessages(&messages);
  modules.PrjModule.Project.SetLocking(TXProjectLocking::plShared);
  errors::Clear();
  if (!modules.PrjModule.Project.Open(path)) return exitFailed;
  TXPrjFotoPack& pack = modules.PrjModule.ProjectPack;
  TXFotoCollection& fotos = pack.Fotos();
  int count = fotos.Count();
  // A last picture with empty data is not counted. With 5 items and an empty fifth, count is 4, so
  // --picture 5 is refused.
  if (count > 0 && fotos.Item(count - 1).Data().IsEmpty()) --count;
  int n = 0;
  // N is 1-based: --picture 1 selects item 0.
  if (!ParseInt(*pictureText, n) || n < 1 || n > count) return usage("no picture number " + *pictureText);
  const TXFotoItem& picture = fotos.Item(n - 1);

  // input.format points at this local, which stays alive through Prepare and Render.
  TXDDefaultFormat format;
  UserFormat(format);
  input.format = &format;
  TXPreviewJob job;
  // Prepare must succeed before Render is called, and its error text is passed on as it stands.
  if (const TXCommandResult r = job.Prepare(modules, picture, input); !r) return Failure(err, "preview", r.error);
  TXBitmap bitmap;
  TXHitAreas hits;
  if (!job.Render(canvases, bitmap, hits)) return Failure(err, "preview", "cannot render the desktop; nothing was written");
  if (!WriteDesktopPicture(bitmap, *outPath)) return Failure(err, "preview", "cannot write \"" + *outPath + "\"");
  if (a.Has("hits")) {
    for (const TXHitArea& hit : hits) out << HitLine(hit) << "\n";
  } else {
    out << *outPath << ": " << bitmap.Width() << " x " << bitmap.Height() << ", " << hits.size()
        << " clickable areas\n";
  }
  return exitOk;
}

}  // namespace

// Registers the preview command with its usage text and the help text the command list shows.
std::vector<Command> PreviewCommands() {
  return {
      {"preview", kPreviewUsage,
       "draw picture N of the project as the desktop the installed calendar shows (the Basic, Plus or Premium "
       "look; default premium, the primary screen's size, today) into a PNG or a JPEG of quality 90; --hits "
       "prints one line per clickable area (kind, x,y,w,h, command and data: for days the date yyyymmdd)",
       RunPreview},
  };
}

}  // namespace kelo::cli
