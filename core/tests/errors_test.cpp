/*
 * Exercises the process-wide error record: when Check raises under the raise mask, the first-error
 * rule, Raise with no code set, and which threads share the record. The record and the mask are
 * global, so the fixture clears both before and after each test to keep tests from seeing each
 * other's state.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include <thread>

namespace kelo {
namespace {

struct ErrorsFixture : ::testing::Test {
  void SetUp() override {
    errors::Clear();
    errors::SetRaiseMask(0);
  }
  void TearDown() override { SetUp(); }
};

TEST_F(ErrorsFixture, RaisePolicyOfCheck) {
  struct Case {
    int32_t code;
    uint64_t mask;
    bool raises;
    uint64_t occurredBit;
  };
  // Occurred reports the code's bit whether or not Check raises. For example, code 70 under mask
  // bit 6 does not raise but still sets bit 3. When it does raise, the exception's text is the
  // code in decimal.
  const Case cases[] = {
      {5, 0, false, 1ull << 5},
      {5, 1ull << 5, true, 1ull << 5},
      {5, 1, true, 1ull << 5},             // bit 0: raise on every code
      {70, 1ull << 3, true, 1ull << 3},    // 64 and above count as code 3
      {70, 1ull << 6, false, 1ull << 3},
      {63, 1ull << 63, true, 1ull << 63},
  };
  for (const Case& c : cases) {
    errors::Clear();
    errors::SetRaiseMask(c.mask);
    errors::SetError(c.code, 0, "x");
    bool raised = false;
    try {
      errors::Check();
    } catch (const EXError& e) {
      raised = true;
      EXPECT_EQ(std::string(e.what()), std::to_string(c.code));
    }
    EXPECT_EQ(raised, c.raises) << c.code;
    EXPECT_EQ(errors::Occurred(), c.occurredBit) << c.code;
  }
}

TEST_F(ErrorsFixture, FirstErrorStaysAndClearResets) {
  // The second SetFirstError is ignored because a code is already held. SetOrClear(true, ...)
  // returns true and clears the code, Fail records and returns false, and a true fourth argument
  // to SetError throws even with a mask of 0.
  errors::SetFirstError(41, 7, "checksum");
  errors::SetFirstError(46, 0, "damaged");
  EXPECT_EQ(errors::LastCode(), 41);
  EXPECT_EQ(errors::LastDetail(), 7);
  EXPECT_EQ(errors::LastText(), "checksum");
  EXPECT_TRUE(errors::SetOrClear(true, 44));
  EXPECT_EQ(errors::LastCode(), 0);
  EXPECT_FALSE(Fail(44, 3, "load failed"));
  EXPECT_EQ(errors::LastCode(), 44);
  EXPECT_THROW(errors::SetError(45, 0, "", true), EXError);
}

TEST_F(ErrorsFixture, RaiseTurnsCodeZeroIntoThree) {
  try {
    errors::Raise();
    FAIL();
  } catch (const EXError& e) {
    EXPECT_EQ(e.code(), 3);
  }
}

// An unregistered thread reads the main record and sees 44. A registered thread starts from an
// empty record, and its 45 never reaches the main one.
TEST_F(ErrorsFixture, UnregisteredThreadsShareTheMainRecordRegisteredOnesHaveTheirOwn) {
  errors::SetError(44);
  int32_t seenByUnregistered = -1, seenByRegistered = -1;
  std::thread([&] { seenByUnregistered = errors::LastCode(); }).join();
  std::thread([&] {
    errors::RegisterThread(errors::CurrentThreadId());
    seenByRegistered = errors::LastCode();
    errors::SetError(45);
    errors::UnregisterThread(errors::CurrentThreadId());
  }).join();
  EXPECT_EQ(seenByUnregistered, 44);
  EXPECT_EQ(seenByRegistered, 0);
  EXPECT_EQ(errors::LastCode(), 44);
}

}  // namespace
}  // namespace kelo
