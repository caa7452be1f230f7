#pragma once

// The screenshot run: with a project, shows the main window's start panel,
// the image list, the information dialog, the colours dialog and a build in
// turn and saves each as a PNG (main.png, image-list.png, information.png,
// colours.png, build.png) into a folder,
// then closes the window. The screenshot script runs the program this way
// under a virtual X server.

#include <string>

namespace kelo {

class TXAppSession;
class TXPrsKeloWizardFr;

// The environment variable naming the folder of a screenshot run.
inline constexpr const char* kScreenshotsVariable = "KELO_SCREENSHOTS";

// Starts the run on the window's event loop.
void StartScreenshots(TXPrsKeloWizardFr& window, TXAppSession& session, const std::string& folder,
                      const std::string& project);

}  // namespace kelo
