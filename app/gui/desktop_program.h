#pragma once

// The desktop program: the start sequence, the main window and the requests
// of later starts.

#include <string>
#include <string_view>
#include <vector>

class QApplication;

namespace kelo {

class TXAppSession;
class TXPrsKeloWizardFr;
class TXUserPrompt;

// Whether the arguments start the desktop program rather than a command: none,
// "--demo"/"/demo", or a project file (an argument containing "/" or ending in
// ".prskelo" or ".wfp").
bool StartsDesktop(const std::vector<std::string_view>& args);
// Whether an argument names a file rather than a command.
bool IsFileArgument(std::string_view arg);

// The dark Fusion style with its smoky palette and the program's icon.
void ApplyStyle(QApplication& app);

// The update reminder shown after the window: when due, asks "Check Now" /
// "No Thanks"; Check Now runs the window's "Check for Updates". Answers whether
// the check ran.
bool RemindOfUpdates(TXAppSession& session, TXUserPrompt& prompt, TXPrsKeloWizardFr& window);

// Runs the desktop program: one copy per user and session (a later start hands
// its project file to the running copy and ends), the data folder and
// settings, the main window, the update reminder. Answers the exit code.
int RunDesktop(int argc, char** argv);

}  // namespace kelo
