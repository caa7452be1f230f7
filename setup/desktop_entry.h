#pragma once

// Shortcuts on this machine are freedesktop launchers: ".desktop" files in
// the menu folder (~/.local/share/applications) or on the desktop.

#include <string>
#include <string_view>
#include <vector>

#include "package/install_machine.h"

namespace kelo {

// The launcher text for a shortcut shown under `name`: the program with its
// parameters on the Exec line, quoted as the desktop-entry format requires,
// the working folder as Path and the description as Comment.
std::string DesktopEntryText(std::string_view name, const TXShortcut& shortcut);

// The Exec line's form of one argument: as it is when it holds no reserved
// character, else in double quotes with ", `, $ and \ escaped.
std::string QuoteExecArgument(std::string_view argument);

// Splits a parameter text the way the programs of the script's platform read
// their command line: blanks separate, double quotes group.
std::vector<std::string> SplitParameters(std::string_view parameters);

}  // namespace kelo
