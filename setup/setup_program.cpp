/*
 * Runs the setup program: answers --help, reads the install data from the container inside the
 * installer file, then hands off to uninstalling, listing or installing. Help is answered before
 * anything is read. Uninstalling works with or without install data, while listing and installing
 * need it. The stop flag here is set by a signal handler and polled by the jobs.
 */
#include "setup/setup_program.h"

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
#include "setup/setup_jobs.h"

namespace kelo {

namespace {

// A volatile sig_atomic_t is the kind of object a signal handler may write portably; only
// RequestSetupStop sets it, and nothing shown clears it.
volatile std::sig_atomic_t g_stopRequested = 0;

}  // namespace

void RequestSetupStop() { g_stopRequested = 1; }

bool SetupStopRequested() { return g_stopRequested != 0; }

int RunSetup(const TXSetupOptions& options, const std::string& installer, TXSetupConsole& console) {
  if (options.help) {
    console.Say(SetupUsage());
    return kExitDone;
  }
  // The package classes are registered before the install data is read.
  RegisterPackageClasses(ClassRegistry());

  TXFileStream file;
  int64_t base = -1;
  // base stays -1 when the file cannot be opened or holds no container; that leaves data null,
  // which only uninstalling accepts. A container that is found but unreadable counts as damage.
  if (file.Open(installer, FileMode::Read)) base = FindInstallContainer(file);
  std::unique_ptr<TXInstallData> data;
  if (base >= 0) {
    data = std::make_unique<TXInstallData>();
    if (!ReadInstallData(file, base, *data)) {
      console.Warn("Error: the installer " + installer + " is damaged: " + errors::LastText());
      return kExitFailed;
    }
  }
  file.Close();

  // The script is passed when the installer carries one, and null otherwise.
  if (options.uninstall) return setup_jobs::Uninstall(data ? &data->Install() : nullptr, options, console);
  if (!data) {
    console.Warn("Error: " + installer +
                 " carries no installation. Run a calendar installer made with Kelo Calendar Publisher, or use "
                 "--uninstall to remove an installed calendar.");
    return kExitFailed;
  }
  if (options.list) {
    setup_jobs::ListScript(data->Install(), console);
    return kExitDone;
  }
  return setup_jobs::Install(data->Install(), options, console);
}

}  // namespace kelo
