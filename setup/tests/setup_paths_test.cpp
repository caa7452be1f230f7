/*
 * Checks how script paths and texts become real paths: prefixes such as <install>, <appdata>, <ui>
 * and <wpf> map to the folders in TXSetupFolders, backslashes turn into slashes, and any path that
 * is not anchored or uses .. is refused. Links and groups map into the desktop or programs
 * folders, with .lnk replaced by .desktop. ExpandScriptText and the desktop-entry helpers are
 * covered too. SampleFolders gives fixed folders, so every expected path is a literal.
 */
#include "setup/setup_paths.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "setup/desktop_entry.h"

namespace kelo {
namespace {

TXSetupFolders SampleFolders() {
  TXSetupFolders f;
  f.install = "/home/ann/cal/";
  f.ui = "/home/ann/.local/share/Norvane/UI/";
  f.appdata = "/home/ann/.local/share/";
  // wpf and appdata are the same folder here, so <wpf> and <appdata> map alike.
  f.wpf = f.appdata;
  f.group = "Norvane";
  f.desktop = "/home/ann/Desktop/";
  f.programs = "/home/ann/.local/share/applications/";
  return f;
}

TEST(SetupPaths, MapsPrefixesAndSeparators) {
  // A table of script paths with the path each maps to, or a refusal.
  struct Case {
    const char* script;
    const char* mapped;  // nullptr: refused
  } cases[] = {
      {"<install>", "/home/ann/cal/"},
      {"<install>Pictures\\", "/home/ann/cal/Pictures/"},
      {"<install>Pictures\\Summer by Ann.wfp", "/home/ann/cal/Pictures/Summer by Ann.wfp"},
      {"<appdata>Norvane\\Desktop\\Editions\\tv.toc", "/home/ann/.local/share/Norvane/Desktop/Editions/tv.toc"},
      {"<ui>nvui4.exe", "/home/ann/.local/share/Norvane/UI/nvui4.exe"},
      {"<wpf>Norvane\\Kelo", "/home/ann/.local/share/Norvane/Kelo"},
      {"<install>.\\a\\\\b/./c", "/home/ann/cal/a/b/c"},
      {"<install>..\\..\\etc\\passwd", nullptr},
      {"<install>Pictures\\..\\..\\x", nullptr},
      {"<install>a\\..", nullptr},
      {"/etc/passwd", nullptr},
      {"Pictures\\x", nullptr},
      {"<group>x", nullptr},
      {"<INSTALL>x", nullptr},
  };
  const TXSetupFolders folders = SampleFolders();
  for (const Case& c : cases) {
    std::string path;
    // Errors are cleared before every case, so the last error checked is the one this case set.
    errors::Clear();
    // For example, <install>.\\a\\\\b/./c becomes /home/ann/cal/a/b/c: separators are unified,
    // doubled ones collapse and dot segments drop.
    bool ok = MapScriptPath(folders, c.script, path);
    if (c.mapped) {
      EXPECT_TRUE(ok) << c.script;
      EXPECT_EQ(path, c.mapped) << c.script;
    } else {
      // Even a\\.., which would end back at the install folder, is refused, as are a missing or
      // upper-case prefix and <group>.
      EXPECT_FALSE(ok) << c.script << " gave " << path;
      EXPECT_EQ(errors::LastCode(), ecGeneral);
      // Each refusal is a general error whose text quotes the script path.
      EXPECT_NE(errors::LastText().find(c.script), std::string::npos) << errors::LastText();
    }
  }
}

TEST(SetupPaths, LinksAndGroupsLiveInTheirSpecialFolders) {
  const TXSetupFolders folders = SampleFolders();
  std::string path;
  // Folder 2 maps to the programs folder and folder 0 to the desktop, and the .lnk suffix, in any
  // case, becomes .desktop.
  ASSERT_TRUE(MapLinkPath(folders, 2, "Norvane\\Kelo Calendar.lnk", path));
  EXPECT_EQ(path, "/home/ann/.local/share/applications/Norvane/Kelo Calendar.desktop");
  ASSERT_TRUE(MapLinkPath(folders, 0, "Kelo Calendar.LNK", path));
  EXPECT_EQ(path, "/home/ann/Desktop/Kelo Calendar.desktop");
  ASSERT_TRUE(MapGroupPath(folders, 2, "Norvane", path));
  EXPECT_EQ(path, "/home/ann/.local/share/applications/Norvane/");

  // Names that climb out of their folder, empty names and unknown folder numbers are refused, the
  // last with its number in the error text.
  EXPECT_FALSE(MapLinkPath(folders, 0, "..\\..\\.bashrc", path));
  EXPECT_FALSE(MapLinkPath(folders, 0, "", path));
  EXPECT_FALSE(MapGroupPath(folders, 2, "Norvane\\..\\..", path));
  EXPECT_FALSE(MapLinkPath(folders, 36, "x.lnk", path));  // no counterpart of that special folder
  EXPECT_NE(errors::LastText().find("36"), std::string::npos);
}

TEST(SetupPaths, ExpandsPrefixesInTexts) {
  const TXSetupFolders folders = SampleFolders();
  // <group> expands to the group name alone, keeping the backslash after it.
  EXPECT_EQ(ExpandScriptText(folders, "<group>\\Kelo Calendar.lnk"), "Norvane\\Kelo Calendar.lnk");
  // Only known prefixes are replaced; <home> is left as written.
  EXPECT_EQ(ExpandScriptText(folders, "-open <install>kelo.exe <home>"), "-open /home/ann/cal/kelo.exe <home>");
}

TEST(DesktopEntry, QuotesTheCommandLine) {
  // A plain path is left unquoted; one with a space is wrapped in double quotes.
  EXPECT_EQ(QuoteExecArgument("/opt/kelo.exe"), "/opt/kelo.exe");
  EXPECT_EQ(QuoteExecArgument("/home/ann/My Cal/kelo.exe"), "\"/home/ann/My Cal/kelo.exe\"");
  // Inside the quotes the double quote, dollar and backslash are escaped with a backslash, a
  // percent sign is doubled, and an empty argument becomes two quotes.
  EXPECT_EQ(QuoteExecArgument("a\"b$c\\d"), "\"a\\\"b\\$c\\\\d\"");
  EXPECT_EQ(QuoteExecArgument("50%"), "50%%");
  EXPECT_EQ(QuoteExecArgument(""), "\"\"");
  // Quotes group words and are dropped, so d followed by an empty pair gives d.
  EXPECT_EQ(SplitParameters(" -a \"b c\"  d\"\" "), (std::vector<std::string>{"-a", "b c", "d"}));

  TXShortcut s;
  s.target = "/home/ann/My Cal/kelo.exe";
  s.parameters = "--info";
  s.workingFolder = "/home/ann/My Cal/";
  s.description = "Norvanix Kelo Calendar";
  // The entry starts with its group and type lines, then holds the name, comment, quoted command
  // and working folder.
  std::string text = DesktopEntryText("Kelo Calendar", s);
  EXPECT_EQ(text.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
  EXPECT_NE(text.find("\nName=Kelo Calendar\n"), std::string::npos);
  EXPECT_NE(text.find("\nComment=Norvanix Kelo Calendar\n"), std::string::npos);
  // The quoting backslashes are escaped once more as a string value.
  EXPECT_NE(text.find("\nExec=\"/home/ann/My Cal/kelo.exe\" --info\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nPath=/home/ann/My Cal/\n"), std::string::npos);
}

}  // namespace
}  // namespace kelo
