#pragma once

// The command-line front end: `kelopub COMMAND ...`. Every command returns an
// exit code: 0 done, 1 failed, 2 usage error.

#include <functional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

namespace kelo::cli {

enum ExitCode : int { exitOk = 0, exitFailed = 1, exitUsage = 2 };

using Args = std::span<const std::string_view>;

struct Command {
  std::string_view name;
  std::string_view usage;    // "resize IN OUT --size WxH [--mode M]"
  std::string_view summary;  // one line for --help
  // Receives the arguments after the command name.
  std::function<int(Args args, std::ostream& out, std::ostream& err)> run;
};

// Each group of commands lives in a file of its own (cli_<topic>.cpp) and is
// listed once in AllCommands() in cli.cpp.
std::vector<Command> ProjectCommands();
std::vector<Command> ImagingCommands();
std::vector<Command> InspectCommands();
std::vector<Command> PageCommands();

// Runs the command line (without the program name); writes results to out and
// messages to err.
int Run(Args args, std::ostream& out, std::ostream& err);

}  // namespace kelo::cli
