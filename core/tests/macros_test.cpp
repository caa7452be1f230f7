/*
 * Tests text macro expansion: the built-in placeholders under a fixed clock, expanders that
 * callers register, and folder placeholders taken from the environment. Each placeholder result is
 * checked as a complete expected string.
 */
#include "core/macros.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/clock.h"
#include "testing/scratch_home.h"

namespace kelo {
namespace {

TEST(TextMacros, BuiltInMacros) {
  // A fixed clock keeps the <now> output the same on every run.
  SetClock([] { return 46000.75; });
  struct Case {
    std::string in, out;
  };
  // In these cases <up> and <low> change the case of the text that follows. <reg> trims the text
  // and turns "/" into "_". An unknown placeholder stays as written, and <short> of a missing path
  // gives an empty value while keeping the rest of the line.
  const Case cases[] = {
      {"no placeholders at all", "no placeholders at all"},
      {"<up>abc<up>", "ABC"},
      {"Tmp<low>ÄBC", "tmpäbc"},
      {"Software\\Norvane\\<reg>  My Key/2013  ", "Software\\Norvane\\My Key_2013"},
      {"x<reg>a€b", "xa_b"},  // a character above 255 is one "_"
      {"<DATA>kelopub.ini", "<DATA>kelopub.ini"},
      {"id <now>", "id 46000.7500"},
      {"first\nkey=<short>/no/such/path\nlast", "first\nkey=\nlast"},
      {"<short>/", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandTextMacros(c.in), c.out) << c.in;
  SetClock([] { return 45000.0123; });
  EXPECT_EQ(ExpandTextMacros("<now>"), "45000.123");
  // Drops the fixed clock set in this test.
  SetClock(nullptr);
}

std::string upperExpander(void*, const std::string& t) { return ReplaceAll(t, "<x>", "X"); }
std::string countExpander(void* i, const std::string& t) {
  ++*static_cast<int*>(i);
  return t;
}

// Expanders run in the order they were registered, so a pair of the same entries counts two calls.
// UnregisterExpander removes only the first match, which is why one more call still follows. Once
// all are removed, "<x>" is left as it is.
TEST(TextMacros, RegisteredExpandersRunInOrderAndUnregisterTheFirstMatch) {
  int calls = 0;
  RegisterExpander(upperExpander, nullptr);
  RegisterExpander(countExpander, &calls);
  RegisterExpander(countExpander, &calls);
  EXPECT_EQ(Expand("a<x>b<x>"), "aXbX");
  EXPECT_EQ(calls, 2);
  UnregisterExpander(countExpander, &calls);
  Expand("a");
  EXPECT_EQ(calls, 3);
  UnregisterExpander(countExpander, &calls);
  UnregisterExpander(upperExpander, nullptr);
  EXPECT_EQ(Expand("a<x>"), "a<x>");
}

TEST(FolderPlaceholders, FollowTheEnvironmentAndEndWithASlash) {
  namespace fs = std::filesystem;
  test_support::TXScratchHome scratch("kelo_macros_home");
  const fs::path& home = scratch.Path();
  fs::create_directories(home / ".config");
  {
    FILE* f = std::fopen((home / ".config/user-dirs.dirs").c_str(), "w");
    // The file sets only the desktop folder, written with $HOME. That is why <mydoc> expects the
    // Documents default under the home folder.
    std::fputs("# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", f);
    std::fclose(f);
  }
  scratch.Set("XDG_DATA_HOME", "/data/share");
  scratch.Set("TMPDIR", "/scratch");

  TXAPSystem system;
  system.Initialize();
  EXPECT_EQ(Expand("<desk>"), home.string() + "/Schreibtisch/");
  EXPECT_EQ(Expand("<mydoc>a.txt"), home.string() + "/Documents/a.txt");
  EXPECT_EQ(Expand("<appdata>Norvane/"), "/data/share/Norvane/");
  // <tmp> follows TMPDIR and gains a trailing slash, while <wpf> expands to nothing.
  EXPECT_EQ(Expand("<tmp>|<pf>|<win>|<sys>|<wpf>|<home>"), "/scratch/|/opt/|/|/usr/bin/||" + home.string() + "/");
  EXPECT_FALSE(system.Value("<user>").empty());

  TXAPApp app;
  app.Initialize();
  // <exe> gives the executable's folder with a slash, and <exen> gives its full path.
  app.SetExePath("/usr/lib/kelo/kelopub");
  app.SetDataFolder("/home/ann/.local/share/Norvane/Kelo/");
  EXPECT_EQ(Expand("<exe>|<exen>|<data>kelopub.ini"),
            "/usr/lib/kelo/|/usr/lib/kelo/kelopub|/home/ann/.local/share/Norvane/Kelo/kelopub.ini");

}

}  // namespace
}  // namespace kelo
