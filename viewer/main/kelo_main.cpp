// kelo.exe: the Kelo desktop calendar as every installer carries it. It shows
// the pictures of the calendars installed beside it, one a day, each as a full
// desktop with its month calendar.
//
//   kelo.exe                 today's desktop full screen (Esc closes)
//   kelo.exe --render OUT.png [--size WxH] [--date YYYY-MM-DD] [--picture N] [--hits]
//   kelo.exe --wallpaper     today's desktop as the desktop background
//   kelo.exe --info          the calendars in the Pictures folder beside the program
//   kelo.exe --version

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas_qt/locale_format.h"
#include "canvas_qt/qt_canvas.h"
#include "core/clock.h"
#include "core/errors.h"
#include "imaging/image_classes.h"
#include "package/package_classes.h"
#include "page/page_classes.h"
#include "persist/persist_classes.h"
#include "package/calendar_files.h"
#include "viewer/calendar_info.h"
#include "viewer/installed_calendar.h"
#include "viewer/main/viewer_window.h"

namespace {

// Printed after each usage error and at the top of --help.
constexpr const char* kUsage =
    "Usage: kelo.exe [--render OUT.png [--size WxH] [--date YYYY-MM-DD] [--picture N] [--hits]]\n"
    "       kelo.exe --wallpaper | --info | --version | --help\n";

// Exit code 2 marks a command-line error, kept apart from 1 for a run that failed.
int UsageError(const std::string& message) {
  std::cerr << "kelo.exe: " << message << "\n" << kUsage;
  return 2;
}

// /proc/self/exe names the running binary even when it was started through a symlink or a PATH
// lookup. argv0, made absolute against the current directory, is used only when that link cannot
// be read.
std::filesystem::path InstallFolder(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0);
  return self.parent_path();
}

// A whole decimal number; false for anything else, out-of-range numbers included.
bool ParseNumber(std::string_view text, int& value) {
  // Requiring stop to equal end rejects trailing text such as "12a". from_chars sets ec for values
  // that do not fit an int, which rejects them too.
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && stop == end && !text.empty();
}

// Splits at the first 'x'. "1920x1080" gives 1920 and 1080. "1920X1080" has no 'x', and "9x20x30"
// fails because "20x30" is not a number. Each side must be 1 to 20000.
bool ParseSize(const std::string& text, int& w, int& h) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  int width = 0, height = 0;
  if (!ParseNumber(std::string_view(text).substr(0, x), width) ||
      !ParseNumber(std::string_view(text).substr(x + 1), height))
    return false;
  if (width < 1 || height < 1 || width > 20000 || height > 20000) return false;
  w = width;
  h = height;
  return true;
}

void Today(int& y, int& m, int& d) {
  int hour = 0, minute = 0, second = 0;
  kelo::DecodeDateTime(kelo::Now(), y, m, d, hour, minute, second);
}

QImage ToImage(const kelo::TXBitmap& bitmap) {
  // Our 32-bit pixels are blue, green, red, alpha: Qt's ARGB32 on this machine.
  QImage view(bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), static_cast<qsizetype>(bitmap.Stride()),
              QImage::Format_ARGB32);
  // The view only borrows the bitmap's pixels, so copy gives the window an image that owns its
  // own.
  return view.copy();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::string> render, size, date, picture;
  bool hits = false, wallpaper = false, info = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves i past it. Gives false when the
    // option is the last argument.
    auto value = [&](std::optional<std::string>& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    if (a == "--help") {
      std::cout << kUsage
                << "  (no option)  today's desktop full screen; click a day to see its date, Esc closes\n"
                   "  --render     write the desktop of a day to a PNG or JPEG picture\n"
                   "  --wallpaper  make today's desktop the desktop background\n"
                   "  --info       the calendars installed beside this program: title, author, pictures\n";
      return 0;
    }
    if (a == "--version") {
      std::cout << "kelo.exe " << KELO_CARRIED_VERSION << "\nKelo Calendar, the desktop calendar of Norvane.\n";
      return 0;
    }
    if (a == "--render" || a == "--size" || a == "--date" || a == "--picture") {
      // into binds to one of the four optionals, so a repeated option overwrites the earlier
      // value.
      auto& into = a == "--render" ? render : a == "--size" ? size : a == "--date" ? date : picture;
      if (!value(into)) return UsageError(a + " needs a value");
    } else if (a == "--hits") {
      hits = true;
    } else if (a == "--wallpaper") {
      wallpaper = true;
    } else if (a == "--info") {
      info = true;
    } else {
      return UsageError("unknown option \"" + a + "\"");
    }
  }
  // At most one mode may be given. With none of them, the full-screen window is shown.
  if (int(info) + int(wallpaper) + int(render.has_value()) > 1)
    return UsageError("--render, --wallpaper and --info go alone");
  if (!render && (size || date || picture || hits)) return UsageError("--size, --date, --picture and --hits go with --render");

  // The classes are registered before the first PrintCalendarInfo or Load call reads any file.
  kelo::RegisterPersistClasses(kelo::ClassRegistry());
  kelo::RegisterImageClasses(kelo::ClassRegistry());
  kelo::RegisterPackageClasses(kelo::ClassRegistry());
  kelo::RegisterPageClasses(kelo::ClassRegistry());
  kelo::RegisterCalendarFileClasses(kelo::ClassRegistry());
  const std::filesystem::path folder = InstallFolder(argv[0]);
  const std::string pictures = (folder / "Pictures").string();
  // --info returns before the date, size, display or calendar are looked at.
  if (info) return kelo::PrintCalendarInfo(pictures, std::cout, std::cerr);

  int year = 0, month = 0, day = 0;
  Today(year, month, day);
  // Today's date is the default, and --date replaces it only with a valid date. An invalid one
  // ends the run.
  if (date && !kelo::ParseIsoDate(*date, year, month, day))
    return UsageError("--date must be a real date YYYY-MM-DD, not \"" + *date + "\"");
  // This size is replaced by the primary screen's size unless --size was given.
  kelo::TXSize screen{1920, 1080};
  bool sized = false;
  if (size) {
    if (!ParseSize(*size, screen.width, screen.height)) return UsageError("--size must be WIDTHxHEIGHT, not \"" + *size + "\"");
    sized = true;
  }
  if (render) {
    // Only the extension picks the output format, and it is compared case-sensitively, so OUT.PNG
    // is refused.
    const std::string ext = std::filesystem::path(*render).extension().string();
    if (ext != ".png" && ext != ".jpg" && ext != ".jpeg") return UsageError("OUT must end in .png, .jpg or .jpeg");
  }

  kelo::TXInstalledCalendar calendar;
  std::string error;
  if (!calendar.Load(pictures, kelo::CalendarSettingsFile(), error)) {
    std::cerr << "kelo.exe: " << error << "\n";
    return 1;
  }
  // The day's picture is the default. --picture N counts from 1, and a non-number becomes 0 so
  // that it fails the same range check.
  int index = calendar.PictureOfDay(year, month, day);
  if (picture) {
    int n = 0;
    if (!ParseNumber(*picture, n)) n = 0;
    if (n < 1 || n > calendar.PictureCount())
      return UsageError("--picture must be 1 to " + std::to_string(calendar.PictureCount()) + ", not \"" + *picture + "\"");
    index = n - 1;
  }

  // The window and a wallpaper want the real screen; a rendering without a
  // screen runs on the offscreen platform.
  const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
  // Showing the window needs a display, but --render and --wallpaper can go on without one.
  if (!render && !wallpaper && !display) {
    std::cerr << "kelo.exe: there is no display to show the calendar on (use --render to write it to a file)\n";
    return 1;
  }
  // Without a display a wallpaper is drawn at 1920 x 1080.
  if ((render || !display) && !std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QGuiApplication keeps a reference to argc, so qtArgc lives in main as long as app does. Only
  // the program name is passed, and Qt sees none of the options parsed above.
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  kelo::TXQtCanvasFactory canvases;
  kelo::TXRect work;
  // PrimaryScreenSize also fills the work area. With --size, work keeps its default value.
  if (!sized) screen = kelo::PrimaryScreenSize(&work);

  kelo::TXBitmap bitmap;
  kelo::TXHitAreas areas;
  // Cleared so that LastText after a failed Render reports this failure only.
  kelo::errors::Clear();
  if (!calendar.Render(index, screen, work, year, month, day, canvases, bitmap, areas)) {
    std::cerr << "kelo.exe: the desktop cannot be drawn: " << kelo::errors::LastText() << "; nothing was "
              << (render ? "written" : "shown") << "\n";
    return 1;
  }
  if (render) {
    if (!kelo::WriteDesktopPicture(bitmap, *render)) {
      std::cerr << "kelo.exe: cannot write \"" << *render << "\": " << kelo::errors::LastText() << "\n";
      return 1;
    }
    // --hits prints one line per hit area in place of the summary line.
    if (hits)
      for (const kelo::TXHitArea& hit : areas) std::cout << kelo::HitLine(hit) << "\n";
    else
      std::cout << *render << ": " << calendar.PictureName(index) << ", " << bitmap.Width() << " x "
                << bitmap.Height() << "\n";
    return 0;
  }
  if (wallpaper) {
    // The wallpaper file goes in the same folder as the settings file and is overwritten on each
    // run. A folder that cannot be made shows up as a write failure.
    const std::filesystem::path data = std::filesystem::path(kelo::CalendarSettingsFile()).parent_path();
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    const std::string file = (data / "wallpaper.png").string();
    if (!kelo::WriteDesktopPicture(bitmap, file)) {
      std::cerr << "kelo.exe: cannot write \"" << file << "\": " << kelo::errors::LastText() << "\n";
      return 1;
    }
    std::string message;
    const bool set = kelo::SetDesktopWallpaper(file, message);
    (set ? std::cout : std::cerr) << "kelo.exe: " << message << "\n";
    return set ? 0 : 1;
  }
  // Esc closes the window, and app.exec then returns main's exit code.
  kelo::TXViewerWindow window(ToImage(bitmap), areas);
  window.resize(screen.width, screen.height);
  window.showFullScreen();
  return app.exec();
}
