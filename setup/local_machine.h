#pragma once

// TXLocalMachine: the install machine of this computer, what the setup
// program carries install scripts out on.
//
// Paths: the prefixes of setup_paths.h. Files are written through a temporary
// file and a rename, so none is ever left half-written; programs (ELF images
// and scripts) become executable; the version a file was installed with is
// kept in its extended attribute "user.norvane.version" (where the file
// system has none, optfIfNewer compares the time stamps). The registry is the
// registry file of core/registry_file.h. Program groups are folders and
// shortcuts freedesktop ".desktop" launchers in the special folders.
//
// THE JOURNAL
//
// Every change of a run is journaled with what it replaced: a replaced or
// deleted file is kept aside (a hard link, or a copy, named
// ".<name>.setup-backup" in its folder) until the run ends. Rollback() undoes
// the run's changes, newest first, and brings back what they replaced; Commit()
// makes them final and drops the kept files. A run neither committed nor rolled
// back is rolled back when the machine is destroyed.
//
// The journal is also kept on disk while the run lasts (SetJournalFile): each
// change is written there, and synced, before it is made, with the name of the
// kept file. A run that is killed half way leaves that file behind, and
// FinishInterruptedRun undoes what it lists on the next run for the same
// folder. The registry file is kept aside whole before the run's first
// registry change; a registry file the run created goes again on roll-back,
// with its lock file and the folders made for it, when nothing else has been
// written to it.
//
// LINKS
//
// Below each prefix folder and special folder, the real folder of every path
// the machine changes (links resolved) must lie below the real location of
// that folder: a link inside the installation folder that leads elsewhere is
// never followed, on installing, rolling back or uninstalling.
//
// The journal also says what the run created that did not exist before.
// CreatedUndoItems() turns that into undo counterparts (script paths with
// prefixes), so that uninstalling removes what an installation created even
// where the script recorded no undo counterpart of its own, and never what
// existed before it.
//
// Used from one thread, for one installation or uninstallation.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/registry_file.h"
#include "package/install_machine.h"
#include "setup/setup_paths.h"

namespace kelo {

// The person installing: questions and messages. Tests and the terminal
// program supply their own.
class TXSetupConsole {
 public:
  virtual ~TXSetupConsole() = default;
  // A yes/no question with the answer taken on an empty reply.
  virtual bool Ask(const std::string& question, bool defaultAnswer) = 0;
  // A text question (a folder), with the answer taken on an empty reply.
  virtual std::string AskText(const std::string& question, const std::string& defaultAnswer) = 0;
  virtual void Say(const std::string& text) = 0;   // progress and results
  virtual void Warn(const std::string& text) = 0;  // problems
};

class TXLocalMachine : public TXInstallMachine {
 public:
  // `console` must outlive the machine. A silent machine asks nothing: Confirm
  // answers yes.
  TXLocalMachine(TXSetupFolders folders, TXSetupConsole& console, bool silent);
  ~TXLocalMachine() override;
  TXLocalMachine(const TXLocalMachine&) = delete;
  TXLocalMachine& operator=(const TXLocalMachine&) = delete;

  const TXSetupFolders& Folders() const { return m_folders; }
  TXRegistryFile& Registry() { return m_registry; }
  // Off while uninstalling: changes are final at once and nothing is kept aside.
  void SetJournaling(bool on) { m_journaling = on; }

  // --- the run
  bool Rollback();
  void Commit();
  // Keeps the journal on disk in `path` too (see THE JOURNAL); set before the
  // run's first change.
  void SetJournalFile(std::string path) { m_journalPath = std::move(path); }
  // Undoes the changes listed by the journal file of a run that did not end,
  // newest first, and removes the file. True when there was nothing to undo or
  // everything was undone; otherwise the console hears what could not be
  // undone, and the journal and the kept files stay for another try.
  static bool FinishInterruptedRun(const std::string& journalPath, TXSetupConsole& console);
  // Undo counterparts for what the run created (see THE JOURNAL).
  std::vector<std::unique_ptr<TXUICustomItem>> CreatedUndoItems() const;
  // The run's undo log: the counterparts the script recorded (but none that
  // removes a folder that was there before the run) and those of
  // CreatedUndoItems, in the order the changes happened; taken out of the machine.
  std::vector<std::unique_ptr<TXUICustomItem>> TakeRunUndo();
  // The folders the run created that lie outside every prefix folder (the
  // parents of a new installation folder, a missing desktop), which no undo
  // counterpart can name.
  std::vector<std::string> CreatedOuterFolders() const;
  // A script path with a prefix for a path of this machine below one of the
  // prefix folders (the most specific one); nothing for any other path.
  std::optional<std::string> ScriptPathOf(const std::string& path) const;

  // --- TXInstallMachine
  TXUIConditions Modes() const override { return m_modes; }
  void SetModes(TXUIConditions modes) override { m_modes = modes; }
  bool MapPath(const std::string& scriptPath, std::string& path) override;
  std::string ExpandText(const std::string& text) override;

  bool FolderExists(const std::string& path) override;
  bool CreateFolder(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;

  std::optional<TXInstalledFile> FileInfo(const std::string& path) override;
  bool WriteFile(const std::string& path, std::span<const uint8_t> bytes, const TXFileStamp& stamp) override;
  bool CopyFile(const std::string& source, const std::string& target) override;
  bool RenameFile(const std::string& source, const std::string& target) override;
  bool DeleteFile(const std::string& path) override;
  std::optional<std::vector<std::string>> ListFiles(const std::string& folder, bool subFolders) override;

  bool RegKeyExists(uint32_t root, const std::string& key) override;
  bool RegCreateKey(uint32_t root, const std::string& key) override;
  bool RegDeleteKey(uint32_t root, const std::string& key) override;
  std::optional<TXRegValue> RegReadValue(uint32_t root, const std::string& key, const std::string& name) override;
  bool RegWriteValue(uint32_t root, const std::string& key, const std::string& name, const TXRegValue& value) override;
  bool RegDeleteValue(uint32_t root, const std::string& key, const std::string& name) override;

  bool CreateGroup(int32_t folderID, const std::string& groupName) override;
  bool RemoveGroup(int32_t folderID, const std::string& groupName) override;
  bool CreateShortcut(const TXShortcut& shortcut) override;
  bool DeleteShortcut(int32_t folderID, const std::string& linkName) override;

  std::optional<std::string> ReadSettingsValue(const std::string& file, const std::string& objectName,
                                               const std::string& objectClass, const std::string& valueName) override;
  bool WriteSettingsValue(const std::string& file, const std::string& objectName, const std::string& objectClass,
                          const std::string& valueName, const std::string& value) override;
  bool DeleteSettingsValue(const std::string& file, const std::string& objectName, const std::string& objectClass,
                           const std::string& valueName) override;
  bool WriteProfile(TXUISysProfileType type, const std::string& file, const std::string& section,
                    const std::string& key, const std::string& value) override;

  bool RunProgram(const std::string& path, const std::string& parameters, const std::string& workingFolder,
                  bool minimized) override;
  bool SendWindowMessage(const TXWindowMessage& message) override;
  bool SystemParameters(uint32_t action, uint32_t uiParam, TXUISysParametersOptions options) override;

  bool Confirm(const std::string& question) override;
  void ShowFailure(const TXUICustomItem& item, const TXErrorData& error, bool aborting) override;
  void RecordUndo(std::unique_ptr<TXUICustomItem> undo) override;

  // The file that stands in for the system's own ini profile (win.ini):
  // norvane/win.ini beside the registry file.
  std::string SystemProfilePath() const;

 // One change of the run with what it replaced (local_machine.cpp).
  struct Entry;

 private:

  // Writes bytes as WriteFile does, journaled; `mode` 0 chooses by content.
  bool Store(const std::string& path, std::span<const uint8_t> bytes, unsigned mode, double timeStamp,
             const std::string& version);
  // Keeps the file at `path` aside for the journal; the kept file's path, or
  // empty when there is no file.
  // The journal entry `intent` (completed with the kept file) goes to the disk
  // journal before anything is kept.
  bool KeepAside(const std::string& path, std::string& kept, Entry intent);
  // Writes the entry to the disk journal (when there is one) before its change.
  bool Intend(const Entry& entry);
  // Keeps the registry file aside before the run's first registry change.
  bool BeforeRegistryChange();
  // False (ecGeneral) when the real folder of `path` leaves the real location
  // of the prefix or special folder it lies below (see LINKS).
  bool CheckRealFolder(const std::string& path) const;
  void CloseJournalFile(bool remove);
  bool ChangeSettings(const std::string& file, const std::string& objectName, const std::string& objectClass,
                      const std::string& valueName, const std::optional<std::string>& value);
  void Journal(Entry entry);
  bool UndoEntry(const Entry& entry);

  TXSetupFolders m_folders;
  TXSetupConsole& m_console;
  bool m_silent;
  bool m_journaling = true;
  TXUIConditions m_modes;
  TXRegistryFile m_registry;
  std::vector<Entry> m_journal;
  std::unique_ptr<TXUICustomItem> CreatedUndoItem(const Entry& entry) const;

  // The script's undo counterparts with the journal's length when each came.
  std::vector<std::pair<size_t, std::unique_ptr<TXUICustomItem>>> m_recorded;
  std::string m_folderFailure;  // why the last CreateFolder failed
  std::string m_journalPath;
  int m_journalFd = -1;
  bool m_registryKept = false;  // the registry file is journaled for this run
};

}  // namespace kelo
