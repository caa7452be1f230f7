#pragma once

// What the install script's paths mean on this machine.
//
// Script paths begin with a prefix and use Windows separators:
// "<install>Pictures\", "<appdata>Norvane\Desktop\kelo.ini". The prefixes are
//   <install>  the chosen installation folder
//   <ui>       the folder of the setup's user-interface program, <appdata>Norvane/UI/
//   <appdata>  the user's application-data folder ($XDG_DATA_HOME, ~/.local/share/)
//   <wpf>      the base of the proposed installation folder: <appdata>
//   <group>    the chosen program group: a name, not a folder
// Mapping turns "\" into "/", drops "." and empty steps and refuses ".." and
// anything without a known prefix, so no script path can reach outside the
// folder its prefix names.
//
// Shortcuts and program groups live in the shell's special folders, given by
// number: 0 the desktop, 2 the programs menu (~/.local/share/applications/,
// where the freedesktop menus read .desktop files), and a few more below.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelo {

struct TXSetupFolders {
  std::string install;
  std::string ui;
  std::string appdata;
  std::string wpf;
  std::string group;  // the program group's name

  // Special folders.
  std::string desktop;
  std::string programs;  // the menu's .desktop files
  std::string startup;   // programs started at log-in: ~/.config/autostart/
  std::string documents;
  std::string pictures;
  std::string music;

  // The folders of the user running the program, from the environment. The
  // installation folder is <appdata>Norvane/Kelo/ and the group "Norvane" until
  // chosen otherwise. Every folder ends with "/".
  static TXSetupFolders ForThisUser();
};

// A folder path with exactly one trailing "/"; a relative path is taken from
// the current folder.
std::string FolderPath(std::string_view path);

// A folder the person typed: "~" and "~/..." name the home folder ($HOME), as
// in the shell; then as FolderPath.
std::string TypedFolderPath(std::string_view typed);

// Maps a script path; false (ecGeneral, the script path in the text) for a path
// without a known prefix or one that leaves its prefix's folder.
bool MapScriptPath(const TXSetupFolders& folders, std::string_view scriptPath, std::string& path);

// Replaces the prefixes in a text that is not a path (parameters, value
// texts): the folders as they are, "<group>" by the group's name. Other
// placeholders stay.
std::string ExpandScriptText(const TXSetupFolders& folders, std::string_view text);

// The special folder with that number; false (ecGeneral) for one that has no
// counterpart here.
bool SpecialFolder(const TXSetupFolders& folders, int32_t folderID, std::string& path);

// A name inside a special folder ("Norvane\Kelo Calendar.lnk"): "\" turned into
// "/", ".." refused. Links become freedesktop entries: a ".lnk" ending is
// replaced by ".desktop" (and added when missing).
bool MapGroupPath(const TXSetupFolders& folders, int32_t folderID, std::string_view groupName, std::string& path);
bool MapLinkPath(const TXSetupFolders& folders, int32_t folderID, std::string_view linkName, std::string& path);

}  // namespace kelo
