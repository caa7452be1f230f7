/*
 * Checks that WriteFileAtomic never writes through links planted under its temporary names, clears
 * temporaries left by dead processes on the next save, and names its temporary without a doubled
 * ".tmp". The fixture holds two folders: the writes go into one, and the other holds a file that
 * planted links point at. Because that file's text is known, any write through a link shows up as
 * changed content. Names lists what the write folder holds, so a test can see which temporaries
 * are left or removed.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "core/stream.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

struct AtomicWrite : ::testing::Test {
  test_support::TXTempFolder temp{"kelo_atomic_write_test"};
  test_support::TXTempFolder outsideTemp{"kelo_atomic_write_outside"};
  const fs::path& dir = temp.Path();
  fs::path outside = outsideTemp.Path() / "own.txt";
  void SetUp() override { std::ofstream(outside) << "the user's own file"; }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  static std::string Text(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }
  // The id of a process that has ended.
  static pid_t EndedPid() {
    // The child leaves at once through _exit, which skips the test framework's exit work. Waiting
    // on it reaps it, so the returned id no longer belongs to any process, not even a zombie.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }
};

// Views the string's bytes without copying them. A temporary string passed in lives until the end
// of the full expression, which covers the WriteFileAtomic call.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST_F(AtomicWrite, LinksPlantedUnderTheTemporaryNamesAreNeverWrittenThrough) {
  const std::string pid = std::to_string(::getpid());
  // The old naming and the first names of this process's counter.
  fs::create_symlink(outside, Path("kelo.exe.tmp" + pid));
  // Links take both the name without a counter and counters 0 to 9. The save can only succeed by
  // moving on to a later name, because its create refuses an existing name and never follows a
  // link.
  for (int n = 0; n < 10; ++n) fs::create_symlink(outside, Path("kelo.exe.tmp" + pid + "_" + std::to_string(n)));

  ASSERT_TRUE(WriteFileAtomic(Path("kelo.exe"), Bytes("the program")));
  EXPECT_EQ(Text(outside), "the user's own file");
  EXPECT_FALSE(fs::is_symlink(Path("kelo.exe")));
  EXPECT_EQ(Text(Path("kelo.exe")), "the program");
}

TEST_F(AtomicWrite, StaleTemporariesOfTheSameFileGoOnTheNextSave) {
  const std::string dead = std::to_string(EndedPid());
  // The parent of the test process runs for the whole test, so its id stands for a save that may
  // still be in progress.
  const std::string alive = std::to_string(::getppid());
  for (const std::string& name : {"proj.prskelo.tmp" + dead + "_0", "proj.prskelo.tmp.tmp" + dead + "_3",
                                 "proj.prskelo.tmp" + dead, "proj.prskelo.tmp" + alive + "_0",
                                 "other.prskelo.tmp" + dead + "_0", "proj.prskelo.tmp" + dead + "_x",
                                 "proj.prskelo.tmp" + dead + "_0.tmp" + dead + "_1",
                                 "proj.prskelo.tmp" + dead + ".tmp" + alive + "_1",
                                 "proj.prskelo.tmp" + dead + "_0.tmp" + dead + "_1.tmp" + dead + "_2"})
    std::ofstream(Path(name)) << "left over";
  fs::create_symlink(outside, Path("proj.prskelo.tmp" + dead + "_1"));

  // The save should remove these names: the dead id with a counter, the doubled ".tmp" one, the
  // one without a counter, and the one-level temporary of a temporary that names the dead id
  // twice.
  ASSERT_TRUE(WriteFileAtomic(Path("proj.prskelo.tmp"), Bytes("saved")));
  // Another process's save that may still run, other files, names of another
  // form (a temporary of a temporary only when both name one process, and no
  // deeper) and links stay.
  EXPECT_EQ(Names(), (std::set<std::string>{"proj.prskelo.tmp", "proj.prskelo.tmp" + alive + "_0",
                                            "other.prskelo.tmp" + dead + "_0", "proj.prskelo.tmp" + dead + "_x",
                                            "proj.prskelo.tmp" + dead + "_1",
                                            "proj.prskelo.tmp" + dead + ".tmp" + alive + "_1",
                                            "proj.prskelo.tmp" + dead + "_0.tmp" + dead + "_1.tmp" + dead + "_2"}));
  EXPECT_EQ(Text(outside), "the user's own file");
}

TEST_F(AtomicWrite, ANameEndingInTmpGetsNoSecondTmpAndAFailedWriteLeavesNothing) {
  std::set<std::string> during;
  ASSERT_TRUE(WriteFileAtomic(Path("proj.prskelo.tmp"), [&](TXStream& out) {
    during = Names();
    return out.WriteBytes(Bytes("x"));
  }));
  ASSERT_EQ(during.size(), 1u);
  // rfind with a start of 0 is a prefix test. The only entry must be the path followed directly by
  // the pid and "_".
  EXPECT_EQ(during.begin()->rfind("proj.prskelo.tmp" + std::to_string(::getpid()) + "_", 0), 0u) << *during.begin();

  // The callback fails, so the call returns false and its temporary is removed. No "proj.prskelo"
  // is created, and only the earlier save remains.
  EXPECT_FALSE(WriteFileAtomic(Path("proj.prskelo"), [](TXStream&) { return false; }));
  EXPECT_EQ(Names(), std::set<std::string>{"proj.prskelo.tmp"});
}

}  // namespace
}  // namespace kelo
