#pragma once

// Start-up pieces that need no window: the single-instance guard, the data
// folder resolution with its write test, and the update reminder rule.

#include <string>
#include <vector>

#include "core/registry_file.h"

namespace kelo {

inline constexpr const char* kAppTitle = "Norvanix Presento: Kelo Calendar Publisher";
// The registry key of the update reminder and its value.
inline constexpr const char* kReminderKey = "Software\\Norvane\\Norvanix Presento - Kelo\\";
inline constexpr const char* kReminderValue = "CheckUpdates630";

// One running copy per user and session: an exclusive advisory lock on a file
// named after the title in $XDG_RUNTIME_DIR (else the temporary folder). The
// lock is released when the guard dies or the process ends, also by a crash.
class TXSingleInstance {
 public:
  explicit TXSingleInstance(const std::string& title = kAppTitle, const std::string& folder = {});
  ~TXSingleInstance();
  TXSingleInstance(const TXSingleInstance&) = delete;
  TXSingleInstance& operator=(const TXSingleInstance&) = delete;

  // False when another copy holds the lock (or the lock file cannot be made).
  bool Acquired() const { return m_fd >= 0; }
  const std::string& LockPath() const { return m_path; }

 private:
  std::string m_path;
  int m_fd = -1;
};

// The data-folder choices of the application wizard.
struct TXDataFolderOptions {
  std::string programFolder;   // with a trailing "/"
  std::string baseDataFolder;  // "<appdata>Norvane/Desktop/"
  std::vector<std::string> arguments;
  std::string regKey;          // below "Software\"; empty: the registry is not used
  std::string dataExt;         // sub-folder appended to the chosen base
  bool allowReadOnly = false;
};

struct TXDataFolder {
  std::string folder;  // with a trailing "/"; empty when the start must fail
  bool demo = false;
  bool cardMode = false;
  bool readOnly = false;
};

// Card mode ("card.ini" next to the program with CardMode > 0), else "/demo" or
// "--demo" (any case), else the registry value "DataFolder" (when regKey is set),
// else the base folder; then creates the folder and tests that a probe file can
// be written in it.
TXDataFolder ResolveDataFolder(const TXDataFolderOptions& options, TXRegistryFile& registry);

// Creates the folder with its parents and writes, closes and deletes a probe
// file "tmp.tmp" (or the first free "tmpN.tmp"). True when the folder is writable.
bool ProbeFolder(const std::string& folder);


// The update reminder: due when today is on or after 1 June 2014 and no date is
// stored or the stored date is at least 30 days ago.
bool UpdateReminderDue(double today, double stored);
std::string UpdateReminderText(const std::string& fourPartVersion);

class TXUserPrompt;
inline constexpr int kCheckNow = 6;  // the answers of the reminder's two buttons
inline constexpr int kNoThanks = 7;
// The reminder run 100 ms after the main window shows: when due, asks "Check
// Now" / "No Thanks" and, whatever the answer, remembers today in the registry
// file. Answers whether the user chose Check Now.
bool RunUpdateReminder(TXRegistryFile& registry, TXUserPrompt& prompt, const std::string& fourPartVersion);

}  // namespace kelo
