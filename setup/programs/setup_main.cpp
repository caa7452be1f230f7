// The setup program carried at the front of every calendar installer.

#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "setup/setup_program.h"

namespace {

void OnStop(int) { kelo::RequestSetupStop(); }

}  // namespace

int main(int argc, char** argv) {
  // Ctrl+C or a termination request stops the installation between two items,
  // and what it changed is undone, instead of leaving it half done.
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);

  std::vector<std::string> args(argv + 1, argv + argc);
  kelo::TXSetupOptions options;
  std::string error;
  if (!kelo::ParseSetupOptions(args, options, error)) {
    std::cerr << "setup: " << error << "\n\n" << kelo::SetupUsage();
    return kelo::kExitUsage;
  }
  kelo::TXTerminalConsole console(std::cin, std::cout, std::cerr);
  // The installer is this program's own file, whatever name it was started by.
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return kelo::RunSetup(options, ec ? std::string("/proc/self/exe") : self.string(), console);
}
