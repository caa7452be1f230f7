#pragma once

// The command line run in a home of its own (a temporary folder per process,
// removed after each test), with JPEG pictures made here to import.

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
#include "core/stream.h"
#include "imaging/bitmap.h"
#include "imaging/codec_jpeg.h"

namespace kelo::cli {

struct CliFixture : ::testing::Test {
  explicit CliFixture(const std::string& name)
      : dir(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {}

  std::filesystem::path dir;
  std::string out, err;

  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "home");
    setenv("XDG_DATA_HOME", (dir / "home/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "home/config").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(dir);
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // Writes "pic<index>.jpg": a plain picture of one colour.
  void writePicture(int index, int width, int height, uint32_t color, int quality) {
    TXBitmap b(pf24bit);
    b.SetSize(width, height);
    b.Fill(color);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(EncodeJpeg(b, quality, jpeg));
    ASSERT_TRUE(WriteFileAtomic(path("pic" + std::to_string(index) + ".jpg"), jpeg));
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
