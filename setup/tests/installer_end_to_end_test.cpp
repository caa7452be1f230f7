// Installers built with the program's own builder from its carried files, run
// as a person would run them: the real setup program, under a temporary home.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/clock.h"
#include "core/errors.h"
#include "data/carried_files.h"
#include "imaging/codec_jpeg.h"
#include "imaging/image_classes.h"
#include "imaging/image_items.h"
#include "package/foto_pack.h"
#include "package/foto_pack_filer.h"
#include "package/installer_builder.h"
#include "package/package_classes.h"
#include "streams/stream_items.h"
#include "persist/persist_classes.h"
#include "package/calendar_files.h"
#include "setup/setup_paths.h"
#include "setup/setup_program.h"
#include "setup/tests/setup_test_support.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::RunCommand;
using test::TXTempHome;

// kTitle is the title the installed calendar must print; kPackageName also names the installed
// .wfp file.
constexpr const char* kTitle = "Summer by the Sea";
constexpr const char* kPackageName = "Summer by the Sea by Ann Lake";

// Wraps a shell word in single quotes, which keeps spaces in paths together.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A photograph-like picture: a sky, a sea and a sun, different for each n.
std::vector<uint8_t> Picture(int n) {
  TXBitmap bitmap(pf32bit);
  bitmap.SetSize(640, 427);
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      uint8_t* p = bitmap.Pixel(x, y);
      // The horizon moves down 10 pixels and the sun right 120 pixels per n: for n = 2 the sea
      // starts below y 270 and the sun is centred at (440, 120) with radius 50.
      bool sea = y > 250 + 10 * n;
      int dx = x - 200 - 120 * n, dy = y - 120;
      bool sun = dx * dx + dy * dy < 50 * 50;
      // Channels are written in the order the trailing comments give: blue, green, red, then an
      // opaque alpha.
      p[0] = static_cast<uint8_t>(sea ? 150 + y % 40 : sun ? 60 : 255 - y / 3);  // blue
      p[1] = static_cast<uint8_t>(sea ? 90 + x % 30 : sun ? 220 : 200 - y / 4);  // green
      p[2] = static_cast<uint8_t>(sea ? 30 : sun ? 255 : 120 + n * 30);          // red
      p[3] = 255;
    }
  }
  std::vector<uint8_t> jpeg;
  // An encoding failure fails the test but still returns whatever buffer there is.
  EXPECT_TRUE(EncodeJpeg(bitmap, 85, jpeg));
  return jpeg;
}

class InstallerEndToEnd : public ::testing::Test {
 protected:
  // Builds a Basic installer (28 items, no settings file) and a Plus one (29).
  static void SetUpTestSuite() {
    // The classes are registered once for the suite, before any carried component is loaded or
    // pack built.
    RegisterPersistClasses(ClassRegistry());
    RegisterImageClasses(ClassRegistry());
    RegisterPackageClasses(ClassRegistry());
    // The pid in the folder name keeps concurrent runs of the suite from sharing installers.
    s_dir = fs::temp_directory_path() / ("kelo_installers_" + std::to_string(::getpid()));
    fs::create_directories(s_dir);
    // The setup box loaded here is also where Carried reads the expected bytes of every installed
    // file.
    ASSERT_TRUE(LoadCarriedComponent("SetupModule", "SetupBox", s_setup)) << errors::LastText();
    ASSERT_TRUE(LoadCarriedComponent("SetupModule", "Images", s_images)) << errors::LastText();

    TXFotoSaverPack pack;
    // The builder takes the title in the collection's default language.
    pack.Header().Title().Set(pack.Header().Title().DefaultLgID(), kTitle);
    const char* names[] = {"Morning", "Noon", "Evening"};
    for (int i = 0; i < 3; ++i) {
      TXFotoItem* foto = pack.Fotos().Add();
      foto->SetName(std::to_string(i));
      TXMemoryStream jpeg(Picture(i));
      ASSERT_TRUE(foto->Data().LoadFromStream("TJPEGImage", jpeg));
      foto->SetUseInfo(true);
      TXFotoInfoObject* info = foto->CreateInfo();
      ASSERT_NE(info, nullptr);
      info->ImageName().Set(0, names[i]);
      info->Author().Set(0, "Ann Lake");
    }
    // Both installers come from the same pack; only the plus flag differs.
    for (bool plus : {false, true}) {
      std::string& out = plus ? s_plus : s_basic;
      out = (s_dir / (plus ? "plus.exe" : "basic.exe")).string();
      ASSERT_TRUE(BuildInstaller(out, kPackageName, pack, plus, s_setup.Streams(), s_images)) << errors::LastText();
    }
  }
  static void TearDownTestSuite() {
    // Setting KEEP in the environment leaves the built installers on disk.
    if (!std::getenv("KEEP")) fs::remove_all(s_dir);
  }

  // Runs an installer (or the bare setup program) for `home`; its exit code,
  // with everything it printed in `out`.
  static int Run(const TXTempHome& home, const std::string& program, const std::string& args,
                 std::string* out = nullptr, const std::string& input = "") {
    // EnvPrefix runs the program against the temporary home; stderr is merged into the captured
    // output.
    std::string command = home.EnvPrefix() + Quote(program) + " " + args + " 2>&1";
    // The answers reach the program through printf, so the tests write each newline as backslash
    // and n for printf to turn into a real one.
    if (!input.empty()) command = "printf " + Quote(input) + " | " + command;
    return RunCommand(command, out);
  }

  static std::span<const uint8_t> Carried(const char* name) {
    // Finds a carried stream by name in the setup box and returns its bytes.
    return FindStream(s_setup.Streams(), name)->Data().Bytes();
  }

  static std::string s_basic, s_plus;
  static fs::path s_dir;
  static TXStreamsBox s_setup;
  static TXImagesBox s_images;
};

// Static members shared by every test of the suite.
std::string InstallerEndToEnd::s_basic, InstallerEndToEnd::s_plus;
fs::path InstallerEndToEnd::s_dir;
TXStreamsBox InstallerEndToEnd::s_setup;
TXImagesBox InstallerEndToEnd::s_images;

::testing::AssertionResult SameBytes(const fs::path& file, std::span<const uint8_t> bytes) {
  // The file is compared by length first, then byte for byte.
  const std::string text = ReadText(file);
  if (text.size() == bytes.size() && std::memcmp(text.data(), bytes.data(), bytes.size()) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << file << " differs from the " << bytes.size() << " bytes carried";
}

TEST_F(InstallerEndToEnd, InstallsEverythingAndUninstallsWithoutATrace) {
  TXTempHome home("e2e_plus");
  // The home tree and registry file before anything runs; uninstalling must restore both exactly.
  const auto treeBefore = test::SnapshotTree(home.Path());
  const auto keysBefore = test::SnapshotRegistry(TXRegistryFile());
  const fs::path target = home.Path() / "Calendars" / "Summer";
  std::string out;
  ASSERT_EQ(Run(home, s_plus, "--silent --target " + Quote(target.string()), &out), 0) << out;
  EXPECT_TRUE(out.empty()) << out;  // silent: nothing to say when all went well

  // The installation folder.
  for (const char* program : {"kelo.exe", "mykelo.exe", "ephotorec.exe"}) {
    struct stat st {};
    ASSERT_EQ(::stat((target / program).c_str(), &st), 0) << program;
    // Each program must be executable by its owner.
    EXPECT_TRUE(st.st_mode & S_IXUSR) << program;
  }
  // Some files are installed under names other than the ones they are carried under, for example
  // photorec.exe as ephotorec.exe and kelo_tv.adv as clients.tmp.
  EXPECT_TRUE(SameBytes(target / "kelo.exe", Carried("kelo.exe")));
  EXPECT_TRUE(SameBytes(target / "ephotorec.exe", Carried("photorec.exe")));
  EXPECT_TRUE(SameBytes(target / "prslicense.rtf", Carried("enlicense.rtf")));
  EXPECT_TRUE(SameBytes(target / "clients.tmp", Carried("kelo_tv.adv")));
  TXFotoSaverPack installed;
  ASSERT_TRUE(TXFiler::LoadObjectFromFile((target / "Pictures" / (std::string(kPackageName) + ".wfp")).string(),
                                          FilerClass<TXFotoPackFiler>(), installed));
  ASSERT_EQ(installed.Fotos().Count(), 3);
  // Each picture keeps the 640-pixel width that Picture gave it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(installed.Fotos().Item(i).Data().Width(), 640);

  // The calendar's data and the user-interface program below the data folder.
  const fs::path data = home.Path() / ".local/share/Norvane";
  EXPECT_TRUE(SameBytes(data / "UI/nvui4.exe", Carried("nvui4.exe")));
  EXPECT_TRUE(SameBytes(data / "Desktop/Editions/tv.toc", Carried("tv.toc")));
  EXPECT_TRUE(SameBytes(data / "Desktop/Editions/tv_trivanto.toc", Carried("tv_trivanto.toc")));
  EXPECT_TRUE(SameBytes(data / "Desktop/Calendars/Default/QNotes/default.xqnote", Carried("endefault.xqnote")));
  EXPECT_TRUE(SameBytes(data / "Desktop/kelo.ini", Carried("kelo.ini")));

  // The registry file and the shortcuts.
  TXRegistryFile registry;
  EXPECT_EQ(registry.Read("Software\\Norvane\\Kelo", "LgID"), TXRegValue::DWord(9));
  // InstallLocation holds the folder with a trailing slash.
  EXPECT_EQ(registry.ReadString("Software\\Norvane\\Uninstall\\Trivanto Kelo", "InstallLocation"),
            target.string() + "/");
  for (const fs::path& link : {home.Path() / "Desktop/Kelo Calendar.desktop",
                               home.Path() / ".local/share/applications/Norvane/Kelo Calendar.desktop"}) {
    std::string entry = ReadText(link);
    // Exec and Name are matched as whole lines between newlines, so a longer value would not pass.
    EXPECT_NE(entry.find("\nExec=" + (target / "kelo.exe").string() + "\n"), std::string::npos) << link << entry;
    EXPECT_NE(entry.find("\nName=Kelo Calendar\n"), std::string::npos) << entry;
  }

  // The installed calendar reads its package.
  ASSERT_EQ(RunCommand(Quote((target / "kelo.exe").string()) + " --info", &out), 0) << out;
  EXPECT_NE(out.find(std::string("Title: ") + kTitle), std::string::npos) << out;
  EXPECT_NE(out.find("Author: Ann Lake"), std::string::npos) << out;
  EXPECT_NE(out.find("Pictures: 3"), std::string::npos) << out;
  // The third picture is named Evening; the text checks its number, name and width, and leaves the
  // rest of the line open.
  EXPECT_NE(out.find("3. Evening (640 x 427"), std::string::npos) << out;

  // Uninstalling (the installation found through the registry file) leaves the
  // home as it was.
  ASSERT_EQ(Run(home, s_plus, "--uninstall --silent", &out), 0) << out;
  EXPECT_EQ(test::SnapshotTree(home.Path()), treeBefore);
  EXPECT_EQ(test::SnapshotRegistry(TXRegistryFile()), keysBefore);
}

TEST_F(InstallerEndToEnd, ASecondRunKeepsNewerProgramsAndExistingData) {
  TXTempHome home("e2e_again");
  const auto treeBefore = test::SnapshotTree(home.Path());
  const fs::path target = home.Path() / "Kelo";
  std::string out;
  ASSERT_EQ(Run(home, s_basic, "--silent --target " + Quote(target.string()), &out), 0) << out;
  const fs::path data = home.Path() / ".local/share/Norvane/Desktop";
  EXPECT_FALSE(fs::exists(data / "kelo.ini"));  // Basic carries no settings file

  // The person's own table of contents; a newer calendar and an older companion.
  auto replace = [](const fs::path& file, const std::string& text, int year, const std::string& version) {
    test::WriteText(file, text);
    struct timespec times[2];
    // EncodeDateTime gives a day count; the fixed offset shifts it to the Unix epoch and 86400
    // turns days into seconds.
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>((EncodeDateTime(year, 1, 1) - 25569.0) * 86400);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    ::setxattr(file.c_str(), "user.norvane.version", version.data(), version.size(), 0);
  };
  // The person's own table sits where the installer would put tv.toc.
  test::WriteText(data / "Editions/tv.toc", "my own table");
  replace(target / "kelo.exe", "a newer calendar", 2099, "99.0.0.0");
  replace(target / "mykelo.exe", "an older companion", 2001, "0.0.0.1");

  ASSERT_EQ(Run(home, s_basic, "--silent --target " + Quote(target.string()), &out), 0) << out;
  EXPECT_EQ(ReadText(data / "Editions/tv.toc"), "my own table");         // optfFailIfExists
  EXPECT_EQ(ReadText(target / "kelo.exe"), "a newer calendar");          // optfIfNewer: kept
  EXPECT_TRUE(SameBytes(target / "mykelo.exe", Carried("mykelo.exe")));  // optfIfNewer: replaced

  // Both runs are in the log: uninstalling removes what either installed.
  ASSERT_EQ(Run(home, s_basic, "--uninstall --silent --target " + Quote(target.string()), &out), 0) << out;
  // Only the home tree is compared here, not the registry file.
  EXPECT_EQ(test::SnapshotTree(home.Path()), treeBefore);
}

TEST_F(InstallerEndToEnd, AnUnwritableTargetFailsAndUndoesEverything) {
  TXTempHome home("e2e_blocked");
  // A plain file named blocked makes any folder below it impossible to create.
  test::WriteText(home.Path() / "blocked", "a file, not a folder");
  const auto treeBefore = test::SnapshotTree(home.Path());
  const auto keysBefore = test::SnapshotRegistry(TXRegistryFile());
  std::string out;
  // Exit code 1 means the installation failed.
  EXPECT_EQ(Run(home, s_plus, "--silent --target " + Quote((home.Path() / "blocked/Kelo").string()), &out), 1);
  EXPECT_NE(out.find("Error: <install>: cannot create the folder"), std::string::npos) << out;
  EXPECT_NE(out.find("Not a directory"), std::string::npos) << out;
  EXPECT_NE(out.find("everything it changed has been undone"), std::string::npos) << out;
  EXPECT_EQ(test::SnapshotTree(home.Path()), treeBefore);  // the user-interface program is gone again
  EXPECT_EQ(test::SnapshotRegistry(TXRegistryFile()), keysBefore);

  // Root is not held back by permission bits, so the read-only case runs only for other users.
  if (::geteuid() != 0) {
    fs::create_directories(home.Path() / "readonly");
    fs::permissions(home.Path() / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Run(home, s_plus, "--silent --target " + Quote((home.Path() / "readonly/Kelo").string()), &out), 1);
    EXPECT_NE(out.find("Permission denied"), std::string::npos) << out;
    // Write permission is given back so the temporary home can be removed.
    fs::permissions(home.Path() / "readonly", fs::perms::owner_all);
  }
}

TEST_F(InstallerEndToEnd, ListsTheScript) {
  TXTempHome home("e2e_list");
  for (bool plus : {false, true}) {
    std::string out;
    ASSERT_EQ(Run(home, plus ? s_plus : s_basic, "--list", &out), 0) << out;
    EXPECT_NE(out.find(std::string("Kelo Calendar: ") + kTitle + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find(plus ? "\n29 items:\n" : "\n28 items:\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  1  TXUIFolderItem        <ui>  [eoShow, cdAlways]"), std::string::npos) << out;
    EXPECT_NE(out.find("TXUIFileItem          <install>kelo.exe  [eoAbort, undo, cdAlways, optfIfNewer, version "),
              std::string::npos)
        << out;
    // Only the Plus script lists the settings file.
    EXPECT_EQ(out.find("Desktop\\kelo.ini") != std::string::npos, plus) << out;
  }
  EXPECT_TRUE(test::SnapshotTree(home.Path()).size() <= 1);  // listing changes nothing
}

TEST_F(InstallerEndToEnd, AsksOnTheTerminalAndShowsProgress) {
  TXTempHome home("e2e_terminal");
  const fs::path target = home.Path() / "Cal";
  std::string out;
  // Accept the licence, type a folder below the home folder, no desktop
  // shortcut, install.
  ASSERT_EQ(Run(home, s_basic, "", &out, "y\\n~/Cal\\nn\\ny\\n"), 0) << out;
  EXPECT_NE(out.find("Licence Agreement"), std::string::npos) << out;
  EXPECT_NE(out.find("Do you accept the licence agreement? [y/N]"), std::string::npos);
  // Progress lines count the items: kelo.exe is the 10th of the Basic script's 28.
  EXPECT_NE(out.find("[10/28] File      " + (target / "kelo.exe").string()), std::string::npos) << out;
  EXPECT_NE(out.find("is installed in " + target.string() + "/"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(home.Path() / ".local/share/applications/Norvane/Kelo Calendar.desktop"));
  EXPECT_FALSE(fs::exists(home.Path() / "Desktop/Kelo Calendar.desktop"));

  // Refusing the licence changes nothing; saying no to the removal keeps it.
  const auto installed = test::SnapshotTree(home.Path());
  // A single n refuses the licence before any folder is made.
  EXPECT_EQ(Run(home, s_basic, "--target " + Quote((home.Path() / "Other").string()), &out, "n\\n"), 1);
  EXPECT_NE(out.find("cancelled"), std::string::npos) << out;
  // Declining the removal question exits with 1 and removes nothing.
  EXPECT_EQ(Run(home, s_basic, "--uninstall", &out, "n\\n"), 1);
  EXPECT_EQ(test::SnapshotTree(home.Path()), installed);

  // The bare setup program removes an installation given its log.
  const std::string bare = std::string(KELO_CARRIED_PROGRAMS_DIR) + "/setup.exe";
  // The bare program is given the log, kelo.xui in the installation folder, directly.
  ASSERT_EQ(Run(home, bare, "--uninstall " + Quote((target / "kelo.xui").string()), &out, "y\\n"), 0) << out;
  EXPECT_NE(out.find("Kelo Calendar has been removed."), std::string::npos) << out;
  // Removing the log also removes the folder that held it, so the target is gone.
  EXPECT_FALSE(fs::exists(target));
}

// Two installers into one folder: the second waits for the first (or refuses
// when it waits too long); either way uninstalling leaves nothing behind.
TEST_F(InstallerEndToEnd, OneSetupProgramAtATimeWorksOnAFolder) {
  TXTempHome home("e2e_two");
  const auto treeBefore = test::SnapshotTree(home.Path());
  const fs::path target = home.Path() / "Cal";
  const std::string install = home.EnvPrefix() + Quote(s_plus) + " --silent --target " + Quote(target.string());
  std::string out;
  // Two installs start at once, one in a background subshell and one in the foreground, each
  // writing its output and exit code to files; wait joins them, and only the shell's own status is
  // asserted here.
  ASSERT_EQ(RunCommand("(" + install + " >" + Quote((home.Path() / "out1").string()) + " 2>&1; echo $? >" +
                       Quote((home.Path() / "rc1").string()) + ") & " + install + " >" +
                       Quote((home.Path() / "out2").string()) + " 2>&1; echo $? >" +
                       Quote((home.Path() / "rc2").string()) + "; wait"),
            0);
  for (const char* n : {"1", "2"}) {
    const std::string rc = ReadText(home.Path() / (std::string("rc") + n));
    const std::string said = ReadText(home.Path() / (std::string("out") + n));
    // Each run either succeeded or gave up waiting with the lock message.
    EXPECT_TRUE(rc == "0\n" || (rc == "1\n" && said.find("another setup program is working on") != std::string::npos))
        << rc << said;
    // The result files are removed so the tree comparison sees only what the installers left.
    fs::remove(home.Path() / (std::string("rc") + n));
    fs::remove(home.Path() / (std::string("out") + n));
  }
  ASSERT_EQ(Run(home, s_plus, "--uninstall --silent --target " + Quote(target.string()), &out), 0) << out;
  EXPECT_EQ(test::SnapshotTree(home.Path()), treeBefore);

  // A folder whose lock another run holds is refused after a few seconds, and
  // nothing changes.
  const std::string lockPath = SetupStateFile(FolderPath(target.string()), ".lock");
  fs::create_directories(fs::path(lockPath).parent_path());
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // Holding the exclusive flock here makes this test process the other setup program.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const auto held = test::SnapshotTree(home.Path());
  EXPECT_EQ(Run(home, s_plus, "--silent --target " + Quote(target.string()), &out), 1);
  EXPECT_NE(out.find("another setup program is working on " + target.string() + "/"), std::string::npos) << out;
  // The refused run changes nothing in the home.
  EXPECT_EQ(test::SnapshotTree(home.Path()), held);
  ::close(fd);
}

TEST_F(InstallerEndToEnd, UsageAndMissingInstallations) {
  TXTempHome home("e2e_usage");
  const std::string bare = std::string(KELO_CARRIED_PROGRAMS_DIR) + "/setup.exe";
  std::string out;
  // Usage errors exit with 2, apart from the 1 of a failed run.
  EXPECT_EQ(Run(home, s_basic, "--bogus", &out), 2);
  EXPECT_NE(out.find("unknown option \"--bogus\""), std::string::npos) << out;
  EXPECT_EQ(Run(home, s_basic, "--target", &out), 2);
  EXPECT_EQ(Run(home, s_basic, "--help", &out), 0);
  EXPECT_NE(out.find("--uninstall"), std::string::npos);
  // The bare setup program carries no installation to install.
  EXPECT_EQ(Run(home, bare, "--silent", &out), 1);
  EXPECT_NE(out.find("carries no installation"), std::string::npos) << out;
  // A fresh home has no registry entry or log to find.
  EXPECT_EQ(Run(home, s_basic, "--uninstall --silent", &out), 1);
  EXPECT_NE(out.find("no installation was found"), std::string::npos) << out;
}

}  // namespace
}  // namespace kelo
