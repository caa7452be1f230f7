/*
 * Starts a run on an installation folder: first the folder's lock, then the roll-back of an
 * earlier run on it that was killed half way. The order matters, because the journal may only be
 * read and replayed while no other run can write to it.
 */
#include "setup/setup_jobs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <thread>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/text.h"
#include "package/install_run.h"
#include "package/install_script.h"
#include "package/package_classes.h"
#include "streams/stream_object.h"
#include "setup/install_files.h"
#include "setup/installer_image.h"
#include "core/rtf_text.h"

namespace kelo::setup_jobs {

// Takes the folder's lock, then finishes an interrupted run on it.
bool BeginRun(const std::string& folder, TXFolderLock& lock, TXSetupConsole& console) {
  if (!lock.Acquire(folder, console)) return false;
  const std::string journal = SetupStateFile(folder, ".journal");
  // A false result means the earlier changes could not be undone; the run stops, and the lock
  // stays held until the caller's TXFolderLock goes.
  if (TXLocalMachine::FinishInterruptedRun(journal, console)) return true;
  console.Warn("Error: nothing more is changed in " + folder + " until the changes listed in " + journal +
               " can be undone.");
  return false;
}

}  // namespace kelo::setup_jobs
