// The installed calendar: the settings file, the picture of the day, and the
// wallpaper set through the desktop's own setting (gsettings on a scratch
// keyfile backend, so the machine's own settings stay untouched).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/stream.h"
#include "imaging/image_classes.h"
#include "package/package_classes.h"
#include "page/page_classes.h"
#include "persist/persist_classes.h"
#include "viewer/installed_calendar.h"
#include "testing/scratch_home.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder containing an empty Pictures subfolder.
class Viewer : public ::testing::Test {
 protected:
  // Runs once per suite, before any test reads a package or settings file.
  static void SetUpTestSuite() {
    RegisterPersistClasses(ClassRegistry());
    RegisterImageClasses(ClassRegistry());
    RegisterPackageClasses(ClassRegistry());
    RegisterPageClasses(ClassRegistry());
    RegisterCalendarFileClasses(ClassRegistry());
  }
  void SetUp() override { fs::create_directories(dir / "Pictures"); }
  // Returns a shell command's whole standard output. The result is empty when popen fails, which
  // the tests treat as a missing tool.
  static std::string Capture(const std::string& command) {
    std::string text;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
      ::pclose(p);
    }
    return text;
  }
  test_support::TXTempFolder temp{"kelo_viewer"};
  const fs::path& dir = temp.Path();
};

// Uses one calendar object through three Loads: an empty folder, then a folder with an unreadable
// package, then a damaged settings file. Each must fail with a message naming its cause.
TEST_F(Viewer, NoCalendarOrADamagedSettingsFileIsReported) {
  TXInstalledCalendar calendar;
  std::string error;
  EXPECT_FALSE(calendar.Load((dir / "Pictures").string(), (dir / "none.ini").string(), error));
  EXPECT_NE(error.find("no calendar is installed"), std::string::npos);
  std::ofstream((dir / "Pictures" / "broken.wfp").string()) << "not a package";
  EXPECT_FALSE(calendar.Load((dir / "Pictures").string(), (dir / "none.ini").string(), error));
  EXPECT_NE(error.find("broken.wfp"), std::string::npos);
  std::ofstream((dir / "kelo.ini").string()) << "garbage";
  EXPECT_FALSE(calendar.Load((dir / "Pictures").string(), (dir / "kelo.ini").string(), error));
  EXPECT_NE(error.find("kelo.ini"), std::string::npos);
  EXPECT_TRUE(calendar.Settings().m_showCalendar);  // the defaults stay
}

// Checks that the carried layout has a ControlSpacer and that all 16 control icons decode, with
// the menu icon 32 pixels wide.
TEST_F(Viewer, CarriedLayoutAndIconsAreThePublishers) {
  EXPECT_NE(CarriedLayoutText().find("ControlSpacer"), std::string_view::npos);
  TXImageCollection icons;
  ASSERT_TRUE(LoadCarriedIcons(icons));
  EXPECT_EQ(icons.Count(), 16);
  ASSERT_NE(icons.FindByName("menu"), nullptr);
  EXPECT_EQ(icons.FindByName("menu")->Data().Width(), 32);
}

TEST_F(Viewer, WallpaperThroughGsettingsOnAScratchBackend) {
  // Skipped unless both gsettings and the GNOME background schema are present.
  if (Capture("command -v gsettings").empty()) GTEST_SKIP() << "gsettings is not installed";
  if (Capture("gsettings list-schemas 2>/dev/null").find("org.gnome.desktop.background") == std::string::npos)
    GTEST_SKIP() << "the GNOME desktop schemas are not installed";
  const std::string config = (dir / "config").string();
  // The variables go back to what they were however the test ends.
  test_support::TXScratchHome home("kelo_wallpaper");
  // GSETTINGS_BACKEND and XDG_CONFIG_HOME send the write to a keyfile under the test folder. That
  // file's existence is checked at the end.
  home.Set("GSETTINGS_BACKEND", "keyfile");
  home.Set("XDG_CONFIG_HOME", config);
  home.Set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
  // The space in the file name tests FileUri's percent-encoding, which turns it into %20.
  const std::string picture = (dir / "my wallpaper.png").string();
  std::ofstream(picture) << "png";
  std::string message;
  ASSERT_TRUE(SetDesktopWallpaper(picture, message)) << message;
  EXPECT_NE(message.find("GNOME"), std::string::npos);
  const std::string uri = Capture("gsettings get org.gnome.desktop.background picture-uri");
  EXPECT_NE(uri.find("file://" + dir.string() + "/my%20wallpaper.png"), std::string::npos) << uri;
  EXPECT_TRUE(fs::exists(fs::path(config) / "glib-2.0" / "settings" / "keyfile"));  // the scratch store took it

  // An unknown desktop and then an unset variable must both fail, each with its own message.
  home.Set("XDG_CURRENT_DESKTOP", "SomethingElse");
  EXPECT_FALSE(SetDesktopWallpaper(picture, message));
  EXPECT_NE(message.find("SomethingElse"), std::string::npos);
  home.Set("XDG_CURRENT_DESKTOP", std::nullopt);
  EXPECT_FALSE(SetDesktopWallpaper(picture, message));
  EXPECT_NE(message.find("no desktop environment"), std::string::npos);
}

}  // namespace
}  // namespace kelo
