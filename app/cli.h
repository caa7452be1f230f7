#pragma once

// The command-line front end: `kelopub COMMAND ...`. Every command returns an
// exit code: 0 done, 1 failed, 2 usage error.

#include <ostream>
#include <span>
#include <string_view>

namespace kelo::cli {

enum ExitCode : int { exitOk = 0, exitFailed = 1, exitUsage = 2 };

// Runs the command line (without the program name); writes results to out and
// messages to err.
int Run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace kelo::cli
