// A small program carried in every installer beside the calendar program. It
// stands in for a companion program of the calendar and reports what it is:
// its file name, its version (the version of this project) and its role.
//
// Built once per carried name; KELO_PROGRAM_NAME and KELO_PROGRAM_ROLE say which.

#include <cstdio>
#include <cstring>

#ifndef KELO_PROGRAM_NAME
#error "KELO_PROGRAM_NAME names the carried program"
#endif

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("Usage: %s [--version]\n%s\n", KELO_PROGRAM_NAME, KELO_PROGRAM_ROLE);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") != 0) {
      std::fprintf(stderr, "%s: unknown option \"%s\" (try --help)\n", KELO_PROGRAM_NAME, argv[i]);
      return 2;
    }
  }
  std::printf("%s %s\n%s\n", KELO_PROGRAM_NAME, KELO_CARRIED_VERSION, KELO_PROGRAM_ROLE);
  return 0;
}
