#include <iostream>
#include <string_view>
#include <vector>

#include "app/cli/cli.h"
#include "app/gui/desktop_program.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // No arguments, "--demo" or a project file start the desktop program.
  if (kelo::StartsDesktop(args)) return kelo::RunDesktop(argc, argv);
  return kelo::cli::Run(args, std::cout, std::cerr);
}
