/*
 * Loads the settings file and every package in the pictures folder into one flat list of showable
 * pictures, picks a picture for a day, and draws a chosen picture as a full desktop using the
 * carried layout text and generated control icons. Load must run first. PictureOfDay, PictureName
 * and Render index m_pictures, and each entry points into m_packages by package position and
 * picture position. Render draws the icons on its first successful call and reuses them.
 * CalendarSettingsFile and SetDesktopWallpaper stand apart from the class: one derives the
 * settings path from the environment, the other hands a finished picture to the desktop's own
 * setting tool through child processes.
 */
#include "viewer/installed_calendar.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "canvas_qt/locale_format.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/stream.h"
#include "core/text.h"
#include "data/gen/control_icons.h"
#include "package/foto_pack_filer.h"
#include "page/month_painter.h"
#include "viewer/default_layout_text.h"

namespace kelo {

std::string_view CarriedLayoutText() { return kDefaultLayoutText; }

// Adds one item per generated icon name, naming both the item and its image. Each icon's PNG bytes
// are drawn in memory and decoded as "TPngImage". The first icon that fails to draw or decode ends
// the call with false, and the items added before it stay in the collection.
bool LoadCarriedIcons(TXImageCollection& icons) {
  for (std::string_view name : gen::ControlIconNames()) {
    std::vector<uint8_t> png;
    if (!gen::DrawControlIcon(name, png)) return false;
    TXImageItem* item = static_cast<TXImageItem*>(icons.Add());
    item->SetName(std::string(name));
    TXMemoryStream source(png);
    if (!item->Data().LoadFromStream("TPngImage", source)) return false;
    item->Data().SetName(std::string(name));
  }
  return true;
}

TXInstalledCalendar::TXInstalledCalendar() : m_settings(std::make_unique<TXKeloIni>()) {}
TXInstalledCalendar::~TXInstalledCalendar() = default;

bool TXInstalledCalendar::Load(const std::string& picturesFolder, const std::string& settingsFile,
                               std::string& error) {
  namespace fs = std::filesystem;
  // Clears all three stores first, so a failed Load leaves no pictures from an earlier Load.
  m_packages.clear();
  m_pictures.clear();
  m_settings->Clear();
  std::error_code ec;
  // A missing settings file is not an error, and the defaults left by Clear stay. When existence
  // cannot be determined, exists answers false, so the defaults are used then too.
  if (fs::exists(settingsFile, ec)) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(settingsFile, bytes, int64_t{1} << 20) || !ReadKeloIniFile(bytes, *m_settings)) {
      error = "the calendar settings " + settingsFile + " cannot be read: " + errors::LastText();
      // Clears again so a partly parsed file cannot leave a mix of read and default values. The
      // test checks that the defaults survive a damaged file.
      m_settings->Clear();
      return false;
    }
  }
  // Takes only regular files whose extension matches .wfp without regard to case. A folder that
  // cannot be listed yields no files, which is reported as no calendar installed.
  std::vector<fs::path> files;
  for (fs::directory_iterator it(picturesFolder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && SameText(it->path().extension().string(), ".wfp")) files.push_back(it->path());
  // Sorting by path keeps picture numbers, and so the picture of each day, the same across runs
  // whatever order the directory lists.
  std::sort(files.begin(), files.end());
  std::string failures;
  for (const fs::path& file : files) {
    auto pack = std::make_unique<TXFotoSaverPack>();
    // Clearing before each load means LastCode reflects only this package. A load that returns
    // true but leaves an error other than ecNone or ecSkipped also counts as failed.
    errors::Clear();
    if (!TXFiler::LoadObjectFromFile(file.string(), FilerClass<TXFotoPackFiler>(), *pack) ||
        (errors::LastCode() != ecNone && errors::LastCode() != ecSkipped)) {
      // Failures are collected but do not stop the loop. They appear in the error only when no
      // picture at all remains.
      failures += "\n  " + file.string() + ": " + errors::LastText();
      continue;
    }
    // p is the position the package will take when it is pushed at the end of this iteration, so
    // refs are recorded before the move. Items without a picture are skipped. Example: packages
    // with pictures at 0,1,2 and at 0,1 give refs (0,0),(0,1),(0,2),(1,0),(1,1), numbered 0 to 4.
    const int p = static_cast<int>(m_packages.size());
    for (int i = 0; i < pack->Fotos().Count(); ++i)
      if (pack->Fotos().Item(i).Data().HasPicture()) m_pictures.push_back({p, i});
    m_packages.push_back(std::move(pack));
  }
  // Packages that load but hold no picture also leave nothing to show. When files exist, the
  // message lists each collected failure.
  if (m_pictures.empty()) {
    error = files.empty() ? "no calendar is installed in " + picturesFolder
                          : "no picture of the calendars in " + picturesFolder + " can be shown" + failures;
    return false;
  }
  return true;
}

int TXInstalledCalendar::PictureOfDay(int year, int month, int day) const {
  if (m_pictures.empty()) return -1;
  // Turns the date into a whole count and reduces it modulo the picture count, so consecutive
  // dates step through the pictures in turn and wrap. The ((d % n) + n) % n form keeps the result
  // in 0..n-1 when the count is negative, where C++ % gives a negative remainder: -7 with n = 5
  // gives -2, then 3.
  const int64_t days = static_cast<int64_t>(EncodeDateTime(year, month, day));
  const int64_t n = static_cast<int64_t>(m_pictures.size());
  return static_cast<int>(((days % n) + n) % n);
}

std::string TXInstalledCalendar::PictureName(int picture) const {
  // Out-of-range numbers give an empty name. When the item has no Info or its image name is empty,
  // the item's Name is used instead.
  if (picture < 0 || picture >= PictureCount()) return {};
  const TXPictureRef& ref = m_pictures[static_cast<size_t>(picture)];
  const TXFotoItem& foto = m_packages[static_cast<size_t>(ref.package)]->Fotos().Item(ref.index);
  std::string name = foto.Info() ? foto.Info()->ImageName().Get(0, true) : std::string();
  return name.empty() ? foto.Name() : name;
}

bool TXInstalledCalendar::Render(int picture, TXSize screen, const TXRect& workArea, int year, int month, int day,
                                 IXCanvasFactory& canvases, TXBitmap& out, TXHitAreas& hits) {
  // Even on a bad number, out is reset to an empty 32-bit bitmap and hits are cleared, so the
  // caller does not keep an earlier drawing. The reason goes through Fail, which main reads with
  // errors::LastText.
  if (picture < 0 || picture >= PictureCount()) {
    out = TXBitmap(pf32bit);
    hits.clear();
    return Fail(ecRead, 0, "no picture number " + std::to_string(picture + 1));
  }
  // If drawing the icons fails, the flag stays false and the next Render tries again.
  if (!m_iconsLoaded) {
    if (!LoadCarriedIcons(m_icons)) return Fail(ecRead, 0, "the control icons cannot be drawn");
    m_iconsLoaded = true;
  }
  const TXPictureRef& ref = m_pictures[static_cast<size_t>(picture)];
  const TXFotoSaverPack& pack = *m_packages[static_cast<size_t>(ref.package)];
  const TXFotoItem& foto = pack.Fotos().Item(ref.index);
  TXHitCollection controls;
  FillControlHits(controls);
  TXDDefaultFormat format;
  // Starts from the user's locale format. A first weekday from the settings replaces it only when
  // it lies in 1..7, and any other stored value keeps the locale's.
  UserFormat(format);
  if (m_settings->m_firstDayOfWeek >= 1 && m_settings->m_firstDayOfWeek <= 7)
    format.m_firstDayOfWeek = m_settings->m_firstDayOfWeek;
  // input holds only pointers into foto, pack, format, controls and m_icons. All of these outlive
  // the RenderDesktopPreview call, since controls and format are locals of this call.
  TXDesktopPreviewInput input;
  input.record = &foto;
  input.photo = &foto.Data();
  input.packAdverts = &pack.Display().AdvData();
  input.packColors = &pack.Display().Colors();
  input.layoutText = CarriedLayoutText();
  // m_icons is passed either way. Only the control hit list is withheld when the settings hide the
  // icons.
  input.controls = m_settings->m_showIcons ? &controls : nullptr;
  input.icons = &m_icons;
  input.screen = screen;
  input.workArea = workArea;
  input.year = year;
  input.month = month;
  input.day = day;
  input.format = &format;
  input.showCalendar = m_settings->m_showCalendar;
  return RenderDesktopPreview(input, canvases, out, hits);
}

std::string CalendarSettingsFile() {
  // Follows the XDG base directory order: XDG_DATA_HOME when set and non-empty, else
  // $HOME/.local/share, else the current directory.
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data && *data) base = data;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.local/share";
  else base = ".";
  // base is never empty at this point, so back() is valid. A slash is added only when missing, so
  // "/d/" and "/d" give the same file.
  if (base.back() != '/') base += '/';
  return base + "Norvane/Desktop/kelo.ini";
}

namespace {

// Runs a program with its arguments (no shell); true when it exits with 0.
bool RunProgram(const std::vector<std::string>& argv) {
  // The char pointers stay valid because argv outlives both fork and exec. execvp looks argv[0] up
  // on PATH. A child that cannot start exits with 127, which the parent reads as failure.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  // Retries waitpid when a signal interrupts it. A child killed by a signal, or any non-zero exit,
  // gives false.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Checks each colon-separated PATH entry, or /usr/bin:/bin when PATH is unset, for an entry where
// name is executable by this process. With "/a:/b", at goes 0 then 3, testing "/a/name" and
// "/b/name", then reaches 6 and stops.
bool HasProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  // Percent-encodes every byte of the absolute path except letters, digits and / - _ . ~, using
  // two uppercase hex digits. A space (0x20) becomes %20.
  for (unsigned char c : std::filesystem::absolute(path).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') uri += static_cast<char>(c);
    else {
      static const char* hex = "0123456789ABCDEF";
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

}  // namespace

bool SetDesktopWallpaper(const std::string& picture, std::string& message) {
  const char* env = std::getenv("XDG_CURRENT_DESKTOP");
  const std::string desktops = env ? env : "";
  // XDG_CURRENT_DESKTOP may list several colon-separated names. Each is compared without regard to
  // case, so "ubuntu:GNOME" matches GNOME. KDE is tried first, then Xfce, then the table in order.
  // The first match decides, and a missing or failing tool ends the call without trying later
  // desktops.
  auto is = [&](std::string_view name) {
    size_t at = 0;
    while (at <= desktops.size()) {
      size_t end = desktops.find(':', at);
      if (end == std::string::npos) end = desktops.size();
      if (SameText(desktops.substr(at, end - at), name)) return true;
      at = end + 1;
    }
    return false;
  };
  const std::string absolute = std::filesystem::absolute(picture).string();
  const std::string uri = FileUri(picture);
  if (is("KDE")) {
    if (!HasProgram("plasma-apply-wallpaperimage")) {
      message = "KDE Plasma was found, but not plasma-apply-wallpaperimage";
      return false;
    }
    if (!RunProgram({"plasma-apply-wallpaperimage", absolute})) {
      message = "plasma-apply-wallpaperimage could not set the wallpaper";
      return false;
    }
    message = "the KDE Plasma wallpaper is now " + absolute;
    return true;
  }
  if (is("XFCE")) {
    if (!HasProgram("xfconf-query")) {
      message = "Xfce was found, but not xfconf-query";
      return false;
    }
    // Every monitor's and workspace's "last-image" of the desktop channel.
    std::vector<std::string> properties;
    {
      // Lists the channel's properties through a pipe to collect every existing key ending in
      // /last-image. The child points its stdout at the write end. The parent closes its own copy
      // of that end so read sees end of file when the child exits. If pipe or fork fails, or
      // nothing matches, only the default key is set.
      int fds[2];
      if (::pipe(fds) == 0) {
        const pid_t pid = ::fork();
        if (pid == 0) {
          ::dup2(fds[1], 1);
          ::close(fds[0]);
          ::close(fds[1]);
          ::execlp("xfconf-query", "xfconf-query", "-c", "xfce4-desktop", "-l", static_cast<char*>(nullptr));
          ::_exit(127);
        }
        ::close(fds[1]);
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
        ::close(fds[0]);
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
        for (const std::string& line : TextLines(text))
          if (line.size() > 11 && line.compare(line.size() - 11, 11, "/last-image") == 0) properties.push_back(line);
      }
    }
    if (properties.empty()) properties.push_back("/backdrop/screen0/monitor0/workspace0/last-image");
    // --create makes a property that does not yet exist. The first key that fails stops the loop,
    // and keys set before it keep the new picture.
    for (const std::string& p : properties)
      if (!RunProgram({"xfconf-query", "-c", "xfce4-desktop", "-p", p, "--create", "-t", "string", "-s", absolute})) {
        message = "xfconf-query could not set " + p;
        return false;
      }
    message = "the Xfce desktop background is now " + absolute;
    return true;
  }
  struct Gnome {
    const char* desktop;
    const char* schema;
    const char* key;
    bool uri;
  } gnomes[] = {{"GNOME", "org.gnome.desktop.background", "picture-uri", true},
                {"Unity", "org.gnome.desktop.background", "picture-uri", true},
                {"Budgie", "org.gnome.desktop.background", "picture-uri", true},
                {"Pantheon", "org.gnome.desktop.background", "picture-uri", true},
                {"X-Cinnamon", "org.cinnamon.desktop.background", "picture-uri", true},
                {"Cinnamon", "org.cinnamon.desktop.background", "picture-uri", true},
                {"MATE", "org.mate.background", "picture-filename", false}};
  for (const Gnome& g : gnomes) {
    if (!is(g.desktop)) continue;
    if (!HasProgram("gsettings")) {
      message = std::string(g.desktop) + " was found, but not gsettings";
      return false;
    }
    const std::string value = g.uri ? uri : absolute;
    if (!RunProgram({"gsettings", "set", g.schema, g.key, value})) {
      message = std::string("gsettings could not set ") + g.schema + " " + g.key;
      return false;
    }
    // GNOME's dark style has a picture of its own; older versions lack the key.
    if (std::string_view(g.schema) == "org.gnome.desktop.background")
      RunProgram({"gsettings", "set", g.schema, "picture-uri-dark", value});
    message = std::string("the ") + g.desktop + " desktop background is now " + absolute;
    return true;
  }
  // An unmatched desktop still reports the absolute path of the written picture. The message
  // quotes the raw variable.
  message = desktops.empty() ? "no desktop environment was found (XDG_CURRENT_DESKTOP is not set); the picture is " +
                                   absolute
                             : "the desktop \"" + desktops + "\" has no wallpaper setting this calendar knows; the "
                               "picture is " + absolute;
  return false;
}

}  // namespace kelo
