/*
 * Dispatches the command line to the commands gathered from every group. The first argument picks
 * a command by exact name; a --help or -h anywhere after it prints that command's usage instead of
 * running it, and otherwise the rest goes to the command's run function, whose result is the exit
 * code. Help and version switches count only as the first argument.
 */
#include "app/cli/cli.h"

#include "app/version.h"

namespace kelo::cli {

std::vector<Command> PreviewCommands();  // app/cli_preview.cpp
std::vector<Command> MosaicCommands();   // app/cli_mosaic.cpp

namespace {

std::vector<Command> AllCommands() {
  std::vector<Command> all;
  // Group order sets the order of the help listing and, since dispatch takes the first match,
  // which command wins when two share a name.
  for (auto group : {&ProjectCommands, &ImagingCommands, &PageCommands, &PreviewCommands, &MosaicCommands, &InspectCommands}) {
    for (Command& c : group()) all.push_back(std::move(c));
  }
  return all;
}

void PrintHelp(const std::vector<Command>& commands, std::ostream& out) {
  out << "Kelo Calendar Publisher " << kProgramVersion << "\n"
         "Collects photos into a desktop calendar project and builds a calendar installer.\n"
         "\n"
         "Usage:\n"
         "  kelopub [PROJECT]       start the desktop program (with --demo: on demo settings)\n"
         "  kelopub COMMAND [ARGS]  run a command without windows\n"
         "  kelopub --help          show this text\n"
         "  kelopub --version       show the program's version\n";
  if (!commands.empty()) {
    out << "\nCommands:\n";
    for (const Command& c : commands) out << "  " << c.usage << "\n      " << c.summary << "\n";
  }
  out << "\nExit codes: 0 done, 1 failed, 2 usage error.\n";
}

}  // namespace

int Run(Args args, std::ostream& out, std::ostream& err) {
  const std::vector<Command> commands = AllCommands();
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(commands, out);
    return exitOk;
  }
  if (args[0] == "--version") {
    out << "kelopub " << kProgramVersion << "\n";
    return exitOk;
  }
  for (const Command& c : commands) {
    if (c.name != args[0]) continue;
    // A help switch after the name wins over everything else: "resize a b --help" prints the
    // usage.
    for (std::string_view a : args.subspan(1)) {
      if (a == "--help" || a == "-h") {
        out << "usage: kelopub " << c.usage << "\n" << c.summary << "\n";
        return exitOk;
      }
    }
    return c.run(args.subspan(1), out, err);
  }
  err << "kelopub: unknown command \"" << args[0] << "\"; see kelopub --help\n";
  return exitUsage;
}

}  // namespace kelo::cli
