#pragma once

// The command line run in a home of its own (a scratch home per test, removed
// however the test ends), with JPEG pictures made here to import.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/cli.h"
#include "testing/pictures.h"
#include "testing/scratch_home.h"

namespace kelo::cli {

struct CliFixture : ::testing::Test {
  explicit CliFixture(const std::string& name) : home(name) {}

  test_support::TXScratchHome home;
  const std::filesystem::path& dir = home.Path();
  std::string out, err;

  void SetUp() override {
    home.Set("XDG_DATA_HOME", (dir / "home/share").string());
    home.Set("XDG_CONFIG_HOME", (dir / "home/config").string());
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // Writes "pic<index>.jpg": a plain picture of one colour.
  void writePicture(int index, int width, int height, uint32_t color, int quality) {
    ASSERT_TRUE(test_support::WritePlainPicture(path("pic" + std::to_string(index) + ".jpg"), width, height, color,
                                                test_support::TXPictureFormat::Jpeg, quality));
  }
  int run(std::vector<std::string> args) {
    std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream o, e;
    int rc = kelo::cli::Run(views, o, e);
    out = o.str();
    err = e.str();
    return rc;
  }
};

}  // namespace kelo::cli
