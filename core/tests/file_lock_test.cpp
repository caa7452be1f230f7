#include "core/file_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/errors.h"
#include "core/stream.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct FileLockFixture : ::testing::Test {
  test_support::TXTempFolder temp{"kelo_file_lock"};
  const fs::path& dir = temp.Path();
  std::string file = temp / "project";
  void SetUp() override { ASSERT_TRUE(WriteFileAtomic(file, std::vector<uint8_t>{1, 2, 3})); }
};

// Locks on separate descriptors conflict also within one process, as they do
// between programs.
TEST_F(FileLockFixture, WritersExcludeEachOtherAndReaders) {
  struct Case {
    bool first, second, conflict;
  };
  for (const Case c : {Case{true, true, true}, Case{true, false, true}, Case{false, true, true},
                       Case{false, false, false}}) {
    TXFileLock a, b;
    ASSERT_TRUE(a.Lock(file, c.first, 0ms));
    errors::Clear();
    EXPECT_EQ(b.Lock(file, c.second, 60ms), !c.conflict) << c.first << c.second;
    if (c.conflict) {
      EXPECT_EQ(errors::LastDetail(), EWOULDBLOCK);
      EXPECT_NE(errors::LastText().find("in use by another program"), std::string::npos);
    }
  }
}

TEST_F(FileLockFixture, AWaiterGetsTheLockWhenTheHolderLetsGo) {
  TXFileLock holder;
  ASSERT_TRUE(holder.Lock(file, true, 0ms));
  std::thread release([&] {
    std::this_thread::sleep_for(100ms);
    holder.Unlock();
  });
  TXFileLock waiter;
  EXPECT_TRUE(waiter.Lock(file, true, 5s));
  release.join();
}

// A holder that replaces the file locks the new one first: a waiter on the old
// file ends up waiting for, and then holding, the new file.
TEST_F(FileLockFixture, TheLockFollowsAFileReplacedByRename) {
  TXFileLock holder;
  ASSERT_TRUE(holder.Lock(file, true, 0ms));
  const std::string fresh = file + ".new";
  ASSERT_TRUE(WriteFileAtomic(fresh, std::vector<uint8_t>{4, 5}));
  TXFileLock next;
  ASSERT_TRUE(next.LockNew(fresh));
  ASSERT_EQ(std::rename(fresh.c_str(), file.c_str()), 0);
  holder.Swap(next);
  next.Unlock();  // the old file's lock goes; the name's file stays locked

  TXFileLock other;
  EXPECT_FALSE(other.Lock(file, false, 60ms));
  holder.Unlock();
  EXPECT_TRUE(other.Lock(file, false, 0ms));
}

}  // namespace
}  // namespace kelo
