/*
 * End-to-end tests of the command-line front end. The run helper passes arguments to cli::Run,
 * keeps its stdout and stderr for the checks, and returns its exit code. The expected codes are 0
 * on success, 1 on failure, and 2 on wrong usage. The fixture gives each run a private home
 * through the XDG variables below a per-process temporary folder. It also writes 14 small JPEGs
 * there, each of a different width.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/cli.h"
#include "core/stream.h"
#include "imaging/bitmap.h"
#include "imaging/codec_jpeg.h"

namespace kelo::cli {
namespace {
namespace fs = std::filesystem;

// Runs the project commands in a home of their own, on pictures made here.
struct CliProjectFixture : ::testing::Test {
  // The process id in the name keeps parallel test processes out of each other's folders.
  fs::path dir = fs::temp_directory_path() / ("kelo_cli_project_" + std::to_string(::getpid()));
  std::string out, err;

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    // The last argument of 1 overwrites any existing value, and TearDown unsets both variables
    // again.
    setenv("XDG_DATA_HOME", (dir / "home/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "home/config").c_str(), 1);
    for (int i = 0; i < 14; ++i) {
      TXBitmap b(pf24bit);
      // Widths of 64 + i make every picture different in size as well as in colour.
      b.SetSize(64 + i, 48);
      b.Fill(0x203040 + i * 0x0A0A0A);
      std::vector<uint8_t> jpeg;
      ASSERT_TRUE(EncodeJpeg(b, 90, jpeg));
      ASSERT_TRUE(WriteFileAtomic(path("pic" + std::to_string(i) + ".jpg"), jpeg));
    }
  }
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir);
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  int run(std::vector<std::string> args) {
    // The views point into args, which lives until Run returns.
    std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream o, e;
    int rc = kelo::cli::Run(views, o, e);
    out = o.str();
    err = e.str();
    return rc;
  }
};

TEST_F(CliProjectFixture, ProjectFromNewToInstaller) {
  const std::string project = path("cal.prskelo");
  ASSERT_EQ(run({"new", project, "--title", "Summer 2014", "--author", "Ann: Photos"}), 0) << err;
  // An existing project file is never overwritten: a second new on the same path fails with 1.
  EXPECT_EQ(run({"new", project, "--title", "X", "--author", "Y"}), 1);  // never overwritten
  std::vector<std::string> add{"add", project, "--resize", "none"};
  for (int i = 0; i < 13; ++i) add.push_back(path("pic" + std::to_string(i) + ".jpg"));
  ASSERT_EQ(run(add), 0) << err;
  // Indices are counted from 1. After the 13 adds the pictures are pic0 to pic12; removing 13
  // drops pic12, adding pic13 makes 13 again, and moving 13 to 1 puts pic13 first.
  ASSERT_EQ(run({"remove", project, "13"}), 0) << err;
  ASSERT_EQ(run({"add", project, path("pic13.jpg")}), 0) << err;
  ASSERT_EQ(run({"move", project, "13", "1"}), 0) << err;
  ASSERT_EQ(run({"set", project, "--picture", "1", "--author", "Bob"}), 0) << err;
  ASSERT_EQ(run({"show", project}), 0) << err;
  EXPECT_NE(out.find("pictures: 13"), std::string::npos) << out;
  // The first add used --resize none, but this add passed no --resize, so pic13 takes the
  // settings' default size.
  EXPECT_NE(out.find("1. pic13  1920 x 1280"), std::string::npos) << out;  // the settings' default size
  EXPECT_NE(out.find("own information: Bob"), std::string::npos) << out;

  ASSERT_EQ(run({"build", project, "--edition", "basic", "-o", path("basic.exe")}), 0) << err;
  EXPECT_NE(out.find("Only the first 12 will be included"), std::string::npos) << out;
  EXPECT_NE(out.find("Calendar installer successfully created!"), std::string::npos) << out;
  ASSERT_EQ(run({"build", project, "--edition", "premium", "-o", path("premium.exe")}), 0) << err;
  EXPECT_EQ(out.find("Only the first 12"), std::string::npos) << out;
  // The package inside: Basic keeps the first 12 pictures, Premium all 13.
  ASSERT_EQ(run({"inspect", path("basic.exe")}), 0) << err;
  // Entries in the inspected package end in !index<. Basic has index 11 but not 12, so it kept 12
  // pictures; Premium has index 12, so it kept all 13.
  EXPECT_NE(out.find("Summer 2014_Ann: Photos!11<"), std::string::npos);
  EXPECT_EQ(out.find("Summer 2014_Ann: Photos!12<"), std::string::npos);
  EXPECT_NE(out.find("Kelo Calendar: Summer 2014"), std::string::npos);  // the installer's title
  ASSERT_EQ(run({"inspect", path("premium.exe")}), 0) << err;
  EXPECT_NE(out.find("Summer 2014_Ann: Photos!12<"), std::string::npos);
}

TEST_F(CliProjectFixture, UsageAndFailures) {
  const std::string project = path("p.prskelo");
  // A new without --author is a usage error and returns 2.
  EXPECT_EQ(run({"new", project, "--title", "T"}), 2);
  EXPECT_EQ(run({"add", path("missing.prskelo"), path("pic0.jpg")}), 1);
  ASSERT_EQ(run({"new", project, "--title", "T", "--author", "A"}), 0);
  // An unknown edition is a usage error (2), while a valid edition on a project with no pictures
  // fails with 1 and writes no file.
  EXPECT_EQ(run({"build", project, "--edition", "gold", "-o", path("x.exe")}), 2);
  EXPECT_EQ(run({"build", project, "--edition", "plus", "-o", path("x.exe")}), 1);
  EXPECT_NE(err.find("Please load at least one image!"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(path("x.exe")));
  EXPECT_EQ(run({"add", project, path("no-such.jpg")}), 1);
  // Removing from a project with no pictures is rejected as usage (2), not as a failure.
  EXPECT_EQ(run({"remove", project, "1"}), 2);  // no pictures yet
  EXPECT_EQ(run({"new", path("q.prskelo"), "--title", "T", "--author", "A", "--logo", path("pic0.jpg")}), 0) << err;
}

}  // namespace
}  // namespace kelo::cli
