// The setup program's check of the installed calendar's shared libraries.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/stream.h"
#include "setup/shared_libraries.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {

// Reads the carried calendar program, up to 1 GiB. A failed read is recorded as a test failure,
// and whatever bytes were read are still returned.
std::vector<uint8_t> CalendarProgram() {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadFile(std::string(KELO_CARRIED_PROGRAMS_DIR) + "/kelo.exe", bytes, int64_t{1} << 30));
  return bytes;
}

TEST(SharedLibraries, TheCalendarAsksForQtGui) {
  const std::vector<uint8_t> elf = CalendarProgram();
  std::vector<std::string> names;
  // `names` is filled with each library the program's dynamic section asks for.
  ASSERT_TRUE(NeededLibraries(elf, names));
  EXPECT_NE(std::find(names.begin(), names.end(), "libQt6Gui.so.6"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "libc.so.6"), names.end());
  // This machine builds it, so it has them all.
  EXPECT_TRUE(MissingLibraries(names, LibraryFolders()).empty());
}

TEST(SharedLibraries, DamagedOrForeignProgramsAreNoPrograms) {
  std::vector<uint8_t> elf = CalendarProgram();
  std::vector<std::string> names;
  // The cuts run from no bytes to half the file. Results are ignored: these calls only have to
  // stay within the bytes they are given.
  for (size_t cut : {size_t{0}, size_t{10}, size_t{64}, size_t{200}, elf.size() / 2}) {
    const std::vector<uint8_t> part(elf.begin(), elf.begin() + static_cast<std::ptrdiff_t>(cut));
    NeededLibraries(part, names);  // must not read past the bytes
  }
  // These four bytes do not start an ELF file. `names` may still hold entries from the cut calls
  // above, so the empty check proves that a rejected input clears it.
  const std::vector<uint8_t> text = {'M', 'Z', 0x90, 0};
  EXPECT_FALSE(NeededLibraries(text, names));
  EXPECT_TRUE(names.empty());
  // A dynamic section that points its string table outside the file.
  std::vector<uint8_t> bad = elf;
  // Scrambles bytes 64 up to 4096 by XOR. The result is ignored, and the call only has to return
  // without reading outside the buffer.
  for (size_t i = 64; i + 8 < bad.size() && i < 4096; ++i) bad[i] ^= 0x5A;
  NeededLibraries(bad, names);
}

TEST(SharedLibraries, MissingOnesAreNamedWithTheirPackages) {
  const test_support::TXTempFolder temp("kelo_libs");
  const std::filesystem::path& dir = temp.Path();
  std::ofstream((dir / "libz.so.1").string()) << "x";
  // Only libz.so.1 exists in the folder, so the other two are reported, in the order they were
  // given.
  const auto missing = MissingLibraries({"libz.so.1", "libQt6Gui.so.6", "libunknown.so.3"}, {dir.string()});
  ASSERT_EQ(missing, (std::vector<std::string>{"libQt6Gui.so.6", "libunknown.so.3"}));
  const std::string message = MissingLibrariesMessage(missing);
  // A known library is named with its package, an unknown one stands alone on an indented line,
  // and the install command lists only known packages.
  EXPECT_NE(message.find("libQt6Gui.so.6 (Debian package libqt6gui6)"), std::string::npos) << message;
  EXPECT_NE(message.find("  libunknown.so.3\n"), std::string::npos);
  EXPECT_NE(message.find("sudo apt-get install libqt6gui6"), std::string::npos);
  EXPECT_NE(message.find("Nothing was installed."), std::string::npos);
}

}  // namespace
}  // namespace kelo
