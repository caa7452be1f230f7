#pragma once

// The installed calendar's model: the packages installed in <install>Pictures/,
// the calendar settings (kelo.ini; its defaults when a Basic calendar has
// none), the picture a day shows, and the desktop of a picture drawn with the
// carried default page and the same renderer as the publisher's preview.

#include <memory>
#include <string>
#include <vector>

#include "desktop/desktop_preview.h"
#include "package/foto_pack.h"
#include "package/calendar_files.h"

namespace kelo {

// The desktop layout page and the control icons the calendar carries (the
// same the publisher carries).
std::string_view CarriedLayoutText();
bool LoadCarriedIcons(TXImageCollection& icons);

class TXInstalledCalendar {
 public:
  TXInstalledCalendar();
  ~TXInstalledCalendar();

  // Reads every package ("*.wfp", by file name) of `picturesFolder` and the
  // settings file (a missing file leaves the defaults). False with the reason
  // in `error` when no package can be read, or a settings file is damaged.
  bool Load(const std::string& picturesFolder, const std::string& settingsFile, std::string& error);

  const TXKeloIni& Settings() const { return *m_settings; }
  int PictureCount() const { return static_cast<int>(m_pictures.size()); }
  // The picture a day shows: one a day in turn across the packages.
  int PictureOfDay(int year, int month, int day) const;
  // A picture's name (its image name, else its file name).
  std::string PictureName(int picture) const;

  // Draws picture `picture` (0-based) as the desktop of the date on a screen.
  bool Render(int picture, TXSize screen, const TXRect& workArea, int year, int month, int day,
              IXCanvasFactory& canvases, TXBitmap& out, TXHitAreas& hits);

 private:
  struct TXPictureRef {
    int package = 0;
    int index = 0;
  };
  std::vector<std::unique_ptr<TXFotoSaverPack>> m_packages;
  std::vector<TXPictureRef> m_pictures;
  std::unique_ptr<TXKeloIni> m_settings;
  TXImageCollection m_icons;
  bool m_iconsLoaded = false;
};

// The settings file of the installed calendar: <appdata>Norvane/Desktop/kelo.ini.
std::string CalendarSettingsFile();

// Makes `picture` the desktop background through the desktop environment's own
// setting (GNOME and its family through gsettings, Xfce through xfconf-query,
// KDE Plasma through plasma-apply-wallpaperimage). Answers what was done, or
// false with the reason in `message` when no known desktop was found or the
// setting failed.
bool SetDesktopWallpaper(const std::string& picture, std::string& message);

}  // namespace kelo
