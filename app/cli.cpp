/*
 * Handles the command line without windows: no argument or a help switch prints the usage text,
 * --version prints the version, and any other first argument is refused as an unknown command with
 * exit code 2. Only the first argument is examined; anything after it is ignored.
 */
#include "app/cli.h"

#include "app/version.h"

namespace kelo::cli {
namespace {

void PrintHelp(std::ostream& out) {
  out << "Kelo Calendar Publisher " << kProgramVersion << "\n"
         "Collects photos into a desktop calendar project and builds a calendar installer.\n"
         "\n"
         "Usage:\n"
         "  kelopub                 start the desktop program\n"
         "  kelopub COMMAND [ARGS]  run a command without windows\n"
         "\n"
         "Options:\n"
         "  --help                  show this text\n"
         "  --version               show the program's version\n"
         "\n"
         "Exit codes: 0 done, 1 failed, 2 usage error.\n";
}

}  // namespace

int Run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(out);
    return exitOk;
  }
  if (args[0] == "--version") {
    out << "kelopub " << kProgramVersion << "\n";
    return exitOk;
  }
  err << "kelopub: unknown command \"" << args[0] << "\"; see kelopub --help\n";
  return exitUsage;
}

}  // namespace kelo::cli
