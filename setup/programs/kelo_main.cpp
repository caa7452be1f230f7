// kelo.exe: the Kelo desktop calendar as every installer carries it. This
// program stands in for the calendar: it reports what is installed beside it.
//
//   kelo.exe --info      the calendars in the Pictures folder beside the program
//   kelo.exe --version

#include <cstring>
#include <filesystem>
#include <iostream>

#include "imaging/image_classes.h"
#include "package/package_classes.h"
#include "persist/persist_classes.h"
#include "setup/calendar_info.h"

int main(int argc, char** argv) {
  const char* usage = "Usage: kelo.exe [--info | --version | --help]\n";
  if (argc > 2) {
    std::cerr << usage;
    return 2;
  }
  const char* option = argc == 2 ? argv[1] : "";
  if (std::strcmp(option, "--help") == 0) {
    std::cout << usage << "  --info     the calendars installed beside this program: title, author, pictures\n";
    return 0;
  }
  if (*option == '\0' || std::strcmp(option, "--version") == 0) {
    std::cout << "kelo.exe " << KELO_CARRIED_VERSION << "\nKelo Calendar, the desktop calendar of Norvane.\n";
    return 0;
  }
  if (std::strcmp(option, "--info") != 0) {
    std::cerr << "kelo.exe: unknown option \"" << option << "\"\n" << usage;
    return 2;
  }
  kelo::RegisterPersistClasses(kelo::ClassRegistry());
  kelo::RegisterImageClasses(kelo::ClassRegistry());
  kelo::RegisterPackageClasses(kelo::ClassRegistry());
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv[0]);
  return kelo::PrintCalendarInfo((self.parent_path() / "Pictures").string(), std::cout, std::cerr);
}
