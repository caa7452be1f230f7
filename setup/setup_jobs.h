#pragma once

// The jobs of the setup program (setup/setup_program.h), one file each:
// setup_listing.cpp prints the script, setup_undo_log.cpp keeps the undo log
// and the registry entry that finds it, setup_lock.cpp holds an installation
// folder for one run, setup_install.cpp and setup_uninstall.cpp install and
// remove, setup_console.cpp is the terminal and the command line.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "package/install_script.h"
#include "setup/setup_program.h"

namespace kelo::setup_jobs {

inline constexpr const char* kUninstallKey = "Software\\Norvane\\Uninstall\\";
inline constexpr const char* kDefaultLogName = "kelo.xui";
inline constexpr const char* kLicenseTextName = "license";
// The uninstall information of the log's application entry: where it was
// installed, its program group, and the folders it created outside the
// folders of the script's prefixes (one a line).
inline constexpr const char* kInstallLocation = "InstallLocation";
inline constexpr const char* kProgramGroup = "ProgramGroup";
inline constexpr const char* kCreatedFolders = "CreatedFolders";

inline std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// --- the script as a list
void ListScript(const TXInstall& script, TXSetupConsole& console);

// --- undo logs
// What an undo counterpart removes, so that two counterparts of the same thing
// (the script's and the machine's, or this run's and an earlier one's) count once.
std::string UndoKey(const TXUICustomItem& item, TXLocalMachine& machine);
const TXUIInfoItem* InfoItem(const TXUIAppItem& app, std::string_view name);
void SetInfo(TXUIAppItem& app, std::string_view name, const std::string& value);
std::vector<std::string> SplitLines(const std::string& text);
std::string JoinLines(const std::vector<std::string>& lines);
// Writes the undo log of an installation and the registry entry that finds it
// again, both as changes of the run (so that a failure rolls them back too).
bool RecordInstallation(const TXUIAppItem& app, const std::string& logPath, TXUndo* earlier, TXLocalMachine& machine);

// --- one run per installation folder
// The lock of an installation folder, held while the object lives. The lock
// file and the folders made for it go again when the run ends, so nothing of
// the setup program stays in the home folder.
class TXFolderLock {
 public:
  TXFolderLock() = default;
  ~TXFolderLock() {
    if (m_fd < 0) return;
    // Removed while still held: a run waiting for this file notices that it
    // is gone once it gets it, and takes a new one.
    ::unlink(m_path.c_str());
    ::close(m_fd);
    for (auto it = m_createdFolders.rbegin(); it != m_createdFolders.rend(); ++it) ::rmdir(it->c_str());
  }
  TXFolderLock(const TXFolderLock&) = delete;
  TXFolderLock& operator=(const TXFolderLock&) = delete;

  // Waits up to kSetupLockWaitMs for the folder; false (with the reason told)
  // when another run keeps it.
  bool Acquire(const std::string& folder, TXSetupConsole& console) {
    m_path = SetupStateFile(folder, ".lock");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSetupLockWaitMs);
    bool told = false;
    for (;;) {
      MakeFolders();
      int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) {
        console.Warn("Error: cannot take the lock " + m_path + " of the folder " + folder + ": " + std::strerror(errno));
        return false;
      }
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(m_path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
          m_fd = fd;
          return true;
        }
        ::close(fd);  // its holder removed it when done: take the new one
        continue;
      }
      ::close(fd);
      if (std::chrono::steady_clock::now() >= deadline || SetupStopRequested()) {
        console.Warn("Error: another setup program is working on " + folder +
                     ". Run this one again when it has finished.");
        return false;
      }
      if (!told) console.Say("Another setup program is working on " + folder + "; waiting for it...");
      told = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

 private:
  void MakeFolders() {
    std::vector<std::string> missing;
    std::error_code ec;
    for (auto p = std::filesystem::path(m_path).parent_path(); !p.empty() && p != p.root_path() &&
                                                               !std::filesystem::exists(p, ec);
         p = p.parent_path())
      missing.push_back(p.string());
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
      if (::mkdir(it->c_str(), 0700) == 0) m_createdFolders.push_back(*it);
  }

  int m_fd = -1;
  std::string m_path;
  std::vector<std::string> m_createdFolders;  // outermost first
};

// Takes the folder's lock, then finishes an interrupted run on it.
bool BeginRun(const std::string& folder, TXFolderLock& lock, TXSetupConsole& console);

// --- the jobs
int Install(const TXInstall& script, const TXSetupOptions& options, TXSetupConsole& console);
int Uninstall(const TXInstall* script, const TXSetupOptions& options, TXSetupConsole& console);

}  // namespace kelo::setup_jobs
