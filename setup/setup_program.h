#pragma once

// The setup program: what a calendar installer does when it is run.
//
//   setup [--target DIR] [--silent]   install
//   setup --list                      print the install script and exit
//   setup --uninstall [LOG]           remove an installation (its undo log)
//   setup --help
//
// Installing: the script comes from the install container behind the
// program's own image. Without --silent the program shows the licence, asks
// for the folder and the desktop shortcut, and shows progress. An item that
// fails with "abort" stops the installation and everything it changed is
// undone. What was done is recorded in the application's undo log (its UILog,
// "<install>kelo.xui"), merged with the log of an earlier installation in the
// same place, and the registry file names the log under
// "Software\Norvane\Uninstall\<log title>".
//
// Uninstalling carries the log out in reverse order, then removes the log and
// the folders that are left empty. The log names everything the installation
// made, also where the script recorded no undo counterpart, so the
// application's clean folders lose what the installation put there. What was
// there before the installation stays: folders it did not make, and files it
// neither made nor was told to remove (a file the script installs with an undo
// counterpart goes, also when it replaced one); so do files the calendar or the
// person added later (notes, settings).
//
// One setup program at a time works on an installation folder: each run holds
// a lock named after the folder, and a second one waits a few seconds for it,
// then refuses. Before it changes anything, a run finishes the roll-back of an
// earlier run on the same folder that was killed half way (its journal).
//
// Exit codes: 0 done, 1 failed or cancelled (nothing half-installed), 2 usage.

#include <iosfwd>
#include <string>
#include <vector>

#include "setup/local_machine.h"

namespace kelo {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct TXSetupOptions {
  std::string target;  // --target DIR
  bool silent = false;
  bool list = false;
  bool uninstall = false;
  bool help = false;
  std::string log;  // --uninstall LOG: the undo log (or the folder holding it)
};

// The console of a terminal: questions and progress on the output, problems
// on the error output, answers read line by line (an empty line or the end of
// the input takes the default).
class TXTerminalConsole : public TXSetupConsole {
 public:
  TXTerminalConsole(std::istream& in, std::ostream& out, std::ostream& err) : m_in(in), m_out(out), m_err(err) {}
  bool Ask(const std::string& question, bool defaultAnswer) override;
  std::string AskText(const std::string& question, const std::string& defaultAnswer) override;
  void Say(const std::string& text) override;
  void Warn(const std::string& text) override;

 private:
  std::istream& m_in;
  std::ostream& m_out;
  std::ostream& m_err;
};

// The setup program's own file for an installation folder, named after the
// folder's real path: "setup/<hash><extension>" (".lock", ".journal") in the
// folder of the registry file (~/.config/norvane/).
std::string SetupStateFile(const std::string& installFolder, const std::string& extension);
// How long a second setup program waits for the lock of a folder.
inline constexpr int kSetupLockWaitMs = 5000;

// The command line without the program's name; false with the reason in
// `error` on a usage error.
bool ParseSetupOptions(const std::vector<std::string>& args, TXSetupOptions& options, std::string& error);
std::string SetupUsage();

// An interruption (the terminal's Ctrl+C, a termination request): the program
// stops between two items and undoes what the installation changed. Safe to
// call from a signal handler.
void RequestSetupStop();
bool SetupStopRequested();

// Runs the setup program for the installer file `installer` (the running
// program's own file). The person installing is `console`.
int RunSetup(const TXSetupOptions& options, const std::string& installer, TXSetupConsole& console);

}  // namespace kelo
