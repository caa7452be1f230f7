#pragma once

// TXInstallMachine: what an install script needs from the machine it is
// carried out on.
//
// An install script (install_script.h) is a list of items: folders, files,
// texts, registry keys and values, program groups, shortcuts, settings and ini
// entries, programs to run, window messages. Each item's Execute(machine, undo)
// turns its fields into calls on this interface; the model decides what the
// fields mean, the machine does the work on this computer. The setup program
// implements the interface; tests implement it over a temporary folder.
//
// DIVISION OF WORK
//
// The model (the items) decides:
//   - whether an item runs: its Condition holds cdAlways or shares an element
//     with Modes();
//   - the file options: optfFailIfExists keeps an existing file (the item
//     succeeds without writing), optfIfNewer replaces an existing file only
//     when the item's data is newer (by version, else by time stamp),
//     optfConfirmOverwrite / optfConfirmIfOlder ask through Confirm,
//     optfRename moves the existing file aside first; optxFailIfExists and
//     optrFailIfExists keep an existing settings or registry value alike;
//   - the conversion of registry value texts to typed values;
//   - what a failure does (ErrorOptions): nothing, a message through
//     ShowFailure, or an abort of the installation;
//   - the undo counterpart of an item, which is handed to RecordUndo.
//
// The script runner of the model carries out one item thus: skip it unless
// its Condition meets Modes(); call item.Execute(machine, undo), which never
// throws; on success hand `undo` (set when the item's SaveUndo is) to
// RecordUndo; on failure apply ErrorOptions: eoIgnore goes on, eoShow calls
// ShowFailure(aborting false) and goes on, eoAbort calls ShowFailure(aborting
// true) and stops the script, after which the setup program rolls back with
// its undo log.
// The machine decides everything specific to this computer:
//   - where the script's prefixes point, and refusing paths outside them;
//   - how files, folders, registry values, groups, shortcuts, settings files
//     and messages are made here;
//   - which modes hold, what a question answers in a silent installation, and
//     where the undo log is kept.
//
// PATHS
//
// Script paths carry the setup program's prefixes and Windows separators:
// "<install>Pictures\", "<appdata>Norvane\Desktop\kelo.ini". Items pass every
// file-system path through MapPath before use and every other text that may
// hold a prefix (registry value texts, parameters, descriptions, link and
// group names) through ExpandText. Paths handed to the other operations are
// therefore paths of this machine. Link and group names stay relative to the
// special folder given with them (FolderID: 0 the desktop, 2 the programs
// menu), as expanded texts: "Norvane\Kelo Calendar.lnk".
//
// RESULTS AND ERRORS
//
// Operations return false on failure and record the reason in the calling
// thread's error record (core/errors.h, kelo::Fail) with the code of their kind:
// ecSystem (4) with errno as detail for a failed system call, ecFileNotFound
// (31) for a missing source, ecGeneral (3) otherwise; the text names the path
// or key. Operations that remove something succeed when it is already gone.
// No operation throws.
//
// THREADING AND LIFETIME
//
// Used from one thread, for the duration of one installation or uninstallation.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/registry_file.h"
#include "package/install_types.h"

namespace kelo {

class TXUICustomItem;
struct TXErrorData;

// What the machine knows of a file that exists.
struct TXInstalledFile {
  std::string version;    // the version it was installed with; empty when unknown
  double timeStamp = 0;   // modification time as a date-time value (core/clock.h)
};

// A file's identity as an item writes it.
struct TXFileStamp {
  std::string version;    // may be empty
  double timeStamp = 0;   // 0: none
};

struct TXShortcut {
  int32_t folderID = kFolderPrograms;
  std::string linkName;       // relative to the special folder, expanded: "Norvane\Kelo Calendar.lnk"
  std::string target;         // mapped path of the program
  std::string parameters;     // expanded
  std::string workingFolder;  // mapped path; empty: none
  std::string description;    // expanded
  int32_t iconIndex = 0;
  bool isDesktop = false;     // the shortcut is the desktop choice the installer offers
};

struct TXWindowMessage {
  std::string wndClass;  // empty: any class
  std::string wndTitle;  // empty: any title
  std::string msgName;   // a registered message name; empty: wndMsg
  uint32_t wndMsg = 0;
  uint32_t timeout = 0;  // milliseconds, for optmSendTimeout
  uint32_t wParam = 0;
  int32_t lParam = 0;
  TXUIMessageOptions options = optmPost;
  bool broadcast = false;  // to all top-level windows
};

class TXInstallMachine {
 public:
  virtual ~TXInstallMachine() = default;

  // --- installation state

  // The modes (bit n = TXUICondition n) that hold for this installation, such
  // as cdDemo, cdReinstall or cdNotReinstall, cdOld or cdNotOld, cdSingleUser.
  // An item whose Condition holds cdAlways runs in every installation; any
  // other item runs when one of its conditions is among these modes.
  virtual TXUIConditions Modes() const = 0;
  // Version searches establish modes (cdOld, cdReinstall) through this.
  virtual void SetModes(TXUIConditions modes) = 0;

  // --- paths

  // Turns a script path into a path of this machine: the prefix expanded,
  // "\" turned into "/", a trailing separator kept. A path without a known
  // prefix, or one that would leave its prefix's folder (".."), is refused:
  // false with ecGeneral and the script path recorded.
  virtual bool MapPath(const std::string& scriptPath, std::string& path) = 0;
  // Expands prefixes and macros in a text that is not a file-system path;
  // "<group>" gives the chosen group name. Unknown placeholders stay as they are.
  virtual std::string ExpandText(const std::string& text) = 0;

  // --- folders

  virtual bool FolderExists(const std::string& path) = 0;
  // Creates the folder with all missing parents; an existing folder succeeds.
  virtual bool CreateFolder(const std::string& path) = 0;
  // Removes the folder when it is empty. A folder that still holds something
  // stays and the call fails; a missing folder succeeds.
  virtual bool RemoveFolder(const std::string& path) = 0;

  // --- files

  // Nothing when no file of that name exists.
  virtual std::optional<TXInstalledFile> FileInfo(const std::string& path) = 0;
  // Writes the whole file, replacing one that exists, so that it is never left
  // half-written; creates missing parent folders. A time stamp that is not 0
  // becomes the file's modification time, and the version is remembered for
  // FileInfo, so that a later optfIfNewer compares like with like.
  virtual bool WriteFile(const std::string& path, std::span<const uint8_t> bytes, const TXFileStamp& stamp) = 0;
  // Copies or renames a file onto a target, replacing it; missing source: ecFileNotFound.
  virtual bool CopyFile(const std::string& source, const std::string& target) = 0;
  virtual bool RenameFile(const std::string& source, const std::string& target) = 0;
  virtual bool DeleteFile(const std::string& path) = 0;
  // The files below a folder as paths relative to it, "/"-separated, sorted;
  // with subFolders also those in its sub-folders. Nothing when the folder
  // cannot be read (a missing folder gives an empty list).
  virtual std::optional<std::vector<std::string>> ListFiles(const std::string& folder, bool subFolders) = 0;

  // --- registry (below a root such as kHKeyCurrentUser; key paths like
  // "Software\Norvane\Kelo", without a trailing "\")

  virtual bool RegKeyExists(uint32_t root, const std::string& key) = 0;
  virtual bool RegCreateKey(uint32_t root, const std::string& key) = 0;
  // Deletes the key with its values and sub-keys.
  virtual bool RegDeleteKey(uint32_t root, const std::string& key) = 0;
  virtual std::optional<TXRegValue> RegReadValue(uint32_t root, const std::string& key, const std::string& name) = 0;
  // Creates the key when missing.
  virtual bool RegWriteValue(uint32_t root, const std::string& key, const std::string& name,
                             const TXRegValue& value) = 0;
  virtual bool RegDeleteValue(uint32_t root, const std::string& key, const std::string& name) = 0;

  // --- program groups and shortcuts

  virtual bool CreateGroup(int32_t folderID, const std::string& groupName) = 0;
  // Removes the group folder when it exists.
  virtual bool RemoveGroup(int32_t folderID, const std::string& groupName) = 0;
  virtual bool CreateShortcut(const TXShortcut& shortcut) = 0;
  virtual bool DeleteShortcut(int32_t folderID, const std::string& linkName) = 0;

  // --- settings files (the object-text settings files: a property `valueName`
  // of the object `objectName` of class `objectClass`, values as text)

  virtual std::optional<std::string> ReadSettingsValue(const std::string& file, const std::string& objectName,
                                                       const std::string& objectClass,
                                                       const std::string& valueName) = 0;
  virtual bool WriteSettingsValue(const std::string& file, const std::string& objectName,
                                  const std::string& objectClass, const std::string& valueName,
                                  const std::string& value) = 0;
  virtual bool DeleteSettingsValue(const std::string& file, const std::string& objectName,
                                   const std::string& objectClass, const std::string& valueName) = 0;
  // An ini section (`key` empty, `value` the section's lines) or string. `file`
  // is a mapped path for the private types and empty for the others, which
  // address the system's own profile.
  virtual bool WriteProfile(TXUISysProfileType type, const std::string& file, const std::string& section,
                            const std::string& key, const std::string& value) = 0;

  // --- programs, messages, system parameters

  virtual bool RunProgram(const std::string& path, const std::string& parameters, const std::string& workingFolder,
                          bool minimized) = 0;
  virtual bool SendWindowMessage(const TXWindowMessage& message) = 0;
  virtual bool SystemParameters(uint32_t action, uint32_t uiParam, TXUISysParametersOptions options) = 0;

  // --- the person installing

  // A yes/no question (an existing file to overwrite). A silent installation answers yes.
  virtual bool Confirm(const std::string& question) = 0;
  // An item failed with ErrorOptions eoShow (aborting false) or eoAbort
  // (aborting true); `error` is the failure recorded.
  virtual void ShowFailure(const TXUICustomItem& item, const TXErrorData& error, bool aborting) = 0;

  // --- the undo log

  // Takes the undo counterpart of an item that succeeded with SaveUndo set.
  // Uninstalling carries the log out in reverse order.
  virtual void RecordUndo(std::unique_ptr<TXUICustomItem> undo) = 0;
};

}  // namespace kelo
