/*
 * Maps the install script's prefixed, backslash-separated paths and the shell's special-folder
 * numbers onto the current user's folders. ForThisUser fills TXSetupFolders from the environment.
 * MapScriptPath, MapGroupPath and MapLinkPath build real paths through JoinBelow, which keeps each
 * result below its base folder, and report refusals through Refuse. ExpandScriptText only
 * substitutes text and checks nothing.
 */
#include "setup/setup_paths.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/macros.h"
#include "core/text.h"

namespace kelo {
namespace {

// Joins the steps of `rest` below `base`: separators "\" and "/", "." and empty
// steps dropped, ".." refused. A trailing separator stays.
bool JoinBelow(const std::string& base, std::string_view rest, std::string& out) {
  std::string path = base;
  size_t start = 0;
  // The loop runs while start <= size, so the step after the last separator is seen too. For
  // example, base "/a/" with rest "x\.\y\" yields the steps "x", ".", "y" and "" and builds
  // "/a/x/y".
  while (start <= rest.size()) {
    size_t end = rest.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view step = rest.substr(start, end - start);
    // Any ".." refuses the whole path and leaves `out` untouched, even when a later step would
    // come back down.
    if (step == "..") return false;
    if (!step.empty() && step != ".") {
      if (!path.empty() && path.back() != '/') path += '/';
      path += step;
    }
    start = end + 1;
  }
  // Restores the trailing separator that the empty last step dropped: "/a/x/y" becomes "/a/x/y/",
  // and an empty base gives "/".
  if (!rest.empty() && (rest.back() == '\\' || rest.back() == '/')) path = path.empty() ? "/" : WithSlash(std::move(path));
  out = std::move(path);
  return true;
}

bool Refuse(std::string_view what) {
  return Fail(ecGeneral, 0, "the path \"" + std::string(what) + "\" lies outside the folders of the installation");
}

// Pairs a prefix with a pointer to its member of TXSetupFolders, so one table serves both mapping
// and expansion.
struct Prefix {
  std::string_view name;
  const std::string TXSetupFolders::*folder;
};
constexpr Prefix kPrefixes[] = {
    {"<install>", &TXSetupFolders::install},
    {"<ui>", &TXSetupFolders::ui},
    {"<appdata>", &TXSetupFolders::appdata},
    {"<wpf>", &TXSetupFolders::wpf},
};

}  // namespace

TXSetupFolders TXSetupFolders::ForThisUser() {
  TXAPSystem system;
  system.Initialize();
  TXSetupFolders f;
  f.appdata = system.Value("<appdata>");
  f.wpf = f.appdata;
  f.install = f.appdata + "Norvane/Kelo/";
  f.ui = f.appdata + "Norvane/UI/";
  f.group = "Norvane";
  f.desktop = system.Value("<desk>");
  f.programs = f.appdata + "applications/";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Uses $XDG_CONFIG_HOME when it is set and non-empty, otherwise the home folder's ".config";
  // "autostart/" goes below either.
  f.startup = WithSlash(config && *config ? std::string(config) : system.Value("<home>") + ".config") + "autostart/";
  f.documents = system.Value("<mydoc>");
  f.pictures = system.Value("<mypictures>");
  f.music = system.Value("<mymusic>");
  return f;
}

std::string TypedFolderPath(std::string_view typed) {
  if (typed == "~" || typed.starts_with("~/")) {
    const char* home = std::getenv("HOME");
    // The substr skips "~/": "~" leaves "" (the home folder itself) and "~/docs" leaves "docs".
    // Without $HOME, the text falls through and counts as relative to the current folder.
    if (home && *home) return FolderPath(WithSlash(home) + std::string(typed.substr(std::min<size_t>(2, typed.size()))));
  }
  return FolderPath(typed);
}

std::string FolderPath(std::string_view path) {
  std::string p(path);
  if (!p.empty() && p[0] != '/') {
    std::vector<char> cwd(4096);
    // If getcwd fails (for instance, a current folder longer than 4096 bytes), the path stays
    // relative.
    if (::getcwd(cwd.data(), cwd.size())) p = WithSlash(cwd.data()) + p;
  }
  while (p.size() > 1 && p.ends_with("//")) p.pop_back();
  return p.empty() ? "/" : WithSlash(std::move(p));
}

bool MapScriptPath(const TXSetupFolders& folders, std::string_view scriptPath, std::string& path) {
  for (const Prefix& prefix : kPrefixes) {
    // The first prefix that matches decides. If its folder is empty or a step is "..", the path is
    // refused rather than tried against other prefixes. For example, "<install>Pictures\" with
    // install "/h/K/" maps to "/h/K/Pictures/".
    if (!scriptPath.starts_with(prefix.name)) continue;
    const std::string& folder = folders.*prefix.folder;
    if (folder.empty() || !JoinBelow(folder, scriptPath.substr(prefix.name.size()), path)) return Refuse(scriptPath);
    return true;
  }
  return Refuse(scriptPath);
}

std::string ExpandScriptText(const TXSetupFolders& folders, std::string_view text) {
  std::string out(text);
  if (out.find('<') == std::string::npos) return out;
  // Folders are inserted verbatim, with no separator translation and no ".." check, so this suits
  // values and parameters, not paths.
  for (const Prefix& prefix : kPrefixes) out = ReplaceAll(std::move(out), prefix.name, folders.*prefix.folder);
  return ReplaceAll(std::move(out), "<group>", folders.group);
}

bool SpecialFolder(const TXSetupFolders& folders, int32_t folderID, std::string& path) {
  // The shell's numbers for its special folders.
  switch (folderID) {
    case 0:   // desktop
    case 16:  // desktop directory
      path = folders.desktop;
      break;
    case 2:   // programs
    case 11:  // start menu
      path = folders.programs;
      break;
    case 5:
      path = folders.documents;
      break;
    case 7:
      path = folders.startup;
      break;
    case 13:
      path = folders.music;
      break;
    case 26:
      path = folders.appdata;
      break;
    case 39:
      path = folders.pictures;
      break;
    default:
      path.clear();
  }
  // A known number whose folder is empty fails just like an unknown number; the number becomes the
  // error code.
  if (path.empty())
    return Fail(ecGeneral, folderID, "the special folder " + std::to_string(folderID) + " has no counterpart here");
  return true;
}

bool MapGroupPath(const TXSetupFolders& folders, int32_t folderID, std::string_view groupName, std::string& path) {
  std::string base;
  if (!SpecialFolder(folders, folderID, base)) return false;
  if (!JoinBelow(base, groupName, path)) return Refuse(groupName);
  // A group is a folder, so its path always ends with "/".
  path = WithSlash(std::move(path));
  return true;
}

bool MapLinkPath(const TXSetupFolders& folders, int32_t folderID, std::string_view linkName, std::string& path) {
  std::string base;
  if (!SpecialFolder(folders, folderID, base)) return false;
  // The name must add at least one step and must not end in a separator, so "", "." and "\" are
  // refused instead of naming the special folder itself.
  if (!JoinBelow(base, linkName, path) || path.size() <= base.size() || path.back() == '/') return Refuse(linkName);
  // "Norvane\Kelo Calendar.lnk" becomes ".../Norvane/Kelo Calendar.desktop", and "Readme" becomes
  // "Readme.desktop".
  if (path.size() > 4 && SameText(std::string_view(path).substr(path.size() - 4), ".lnk")) path.resize(path.size() - 4);
  path += ".desktop";
  return true;
}

}  // namespace kelo
