/*
 * Tests the command-line helpers. ArgParser is checked on positional words, options written
 * spaced, joined by '=' or repeated, flags, and the inputs it rejects. ParseSize is checked on its
 * WxH form. TerminalProgress is checked drawing a bar in place on a terminal but printing plain
 * section lines otherwise.
 */
#include "app/cli/cli_support.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/worker.h"

namespace kelo::cli {
namespace {

TEST(ArgParser, PositionalValuesAndFlags) {
  std::vector<std::string_view> args{"in.jpg", "--size", "10x20", "out.png", "--mode=fit", "--silent", "--logo", "a", "--logo", "b"};
  ArgParser p({"size", "mode", "logo"}, {"silent"});
  ASSERT_TRUE(p.Parse(args));
  EXPECT_EQ(p.Positional(), (std::vector<std::string>{"in.jpg", "out.png"}));
  EXPECT_EQ(p.Value("size"), "10x20");
  EXPECT_EQ(p.Value("mode"), "fit");
  EXPECT_TRUE(p.Has("silent"));
  EXPECT_EQ(p.Values("logo"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(p.ValueOr("quality", "80"), "80");

  // Each input must fail with a message: an unknown option, a valued option with no word after it,
  // and a flag given a value.
  for (std::vector<std::string_view> bad : {std::vector<std::string_view>{"--nope"}, {"--size"}, {"--silent=1"}}) {
    ArgParser q({"size"}, {"silent"});
    EXPECT_FALSE(q.Parse(bad));
    EXPECT_FALSE(q.Error().empty());
  }
  int w = 0, h = 0;
  EXPECT_TRUE(ParseSize("1920x1280", w, h));
  // Packs both sides into one number to compare them at once: 1920 * 10000 + 1280 = 19201280.
  EXPECT_EQ(w * 10000 + h, 19201280);
  EXPECT_FALSE(ParseSize("1920x", w, h));
  EXPECT_FALSE(ParseSize("0x5", w, h));
}

TEST(TerminalProgress, DrawsTheBarInPlaceOrPrintsSections) {
  TXProgressManager manager;
  std::ostringstream tty, log;
  {
    // Both bars watch the same manager, so one Begin and one SetSection reach the terminal bar and
    // the plain log alike; the inner scope ends both bars before the streams are read.
    TerminalProgress bar(manager, tty, true);
    TerminalProgress plain(manager, log, false);
    manager.Begin("Writing package")->SetPosition(500);
    manager.SetSection("Done");
  }
  // Position 500 is expected to show as 50%, with 15 of the 30 cells filled and the section name
  // after the bar.
  EXPECT_NE(tty.str().find("\r[###############               ]  50%  Writing package"), std::string::npos);
  EXPECT_EQ(log.str(), "Writing package\nDone\n");
}

}  // namespace
}  // namespace kelo::cli
