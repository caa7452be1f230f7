/*
 * Tests the startup helpers inside a temporary folder. They cover how the data folder is chosen
 * from card.ini, the demo switch, the registry file and folder permissions. They also cover
 * probing for a free name, refusing a second running copy, and when the update reminder is due and
 * how it is remembered.
 */
#include "app/app_startup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/user_prompt.h"
#include "core/clock.h"
#include "core/file_names.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {
namespace fs = std::filesystem;

struct StartupFixture : ::testing::Test {
  test_support::TXTempFolder temp{"kelo_startup"};
  // temp is declared first, so its path exists when this reference and registry are initialized.
  const fs::path& root = temp.Path();
  std::string program, base;
  TXRegistryFile registry{(root / "registry.reg").string()};
  void SetUp() override {
    // Both folders end in "/" because the resolved folders compared below carry that separator.
    program = (root / "program").string() + "/";
    base = (root / "appdata/Norvane/Desktop").string() + "/";
    fs::create_directories(program);
  }
  void TearDown() override {
    // A test may lock this folder; the temporary folder removes the rest.
    std::error_code ec;
    // Gives the owner its rights back so the locked folder can be removed. ec absorbs the error
    // where no test made that folder.
    fs::permissions(root / "locked", fs::perms::owner_all, fs::perm_options::add, ec);
  }
  TXDataFolderOptions options(std::vector<std::string> args = {}) {
    TXDataFolderOptions o;
    o.programFolder = program;
    o.baseDataFolder = base;
    o.arguments = std::move(args);
    return o;
  }
};

TEST_F(StartupFixture, CardModeUsesTheProgramFolderOnlyForAPositiveNumber) {
  struct Case {
    const char* cardIni;
    bool card;
  };
  // Spaces around the value and a value of 2 still count. 0, a word and a missing key do not, and
  // those cases use the base folder.
  for (Case c : {Case{"CardMode=1\n", true}, Case{"CardMode = 2 \n", true}, Case{"CardMode=0\n", false},
                 Case{"CardMode=yes\n", false}, Case{"Other=1\n", false}}) {
    std::ofstream(program + "card.ini") << c.cardIni;
    TXDataFolder f = ResolveDataFolder(options(), registry);
    EXPECT_EQ(f.cardMode, c.card) << c.cardIni;
    EXPECT_EQ(f.folder, c.card ? program : base) << c.cardIni;
  }
}

TEST_F(StartupFixture, DemoSwitchInAnyCaseUsesTheDemoFolder) {
  // The switch may start with a slash or a double dash, in any letter case. The demo folder must
  // exist afterwards.
  for (const char* arg : {"/DEMO", "/demo", "--Demo"}) {
    TXDataFolder f = ResolveDataFolder(options({arg}), registry);
    EXPECT_TRUE(f.demo);
    EXPECT_EQ(f.folder, base + "demo/");
    EXPECT_TRUE(fs::is_directory(f.folder));
  }
}

TEST_F(StartupFixture, RegistryFolderIsReadAndTheDefaultWrittenBack) {
  TXDataFolderOptions o = options();
  o.regKey = "Norvane\\Kelo";
  // With nothing stored under Software plus regKey, the base folder is chosen and written there. A
  // stored folder without a trailing slash comes back with one.
  TXDataFolder f = ResolveDataFolder(o, registry);
  EXPECT_EQ(f.folder, base);
  EXPECT_EQ(registry.ReadString("Software\\Norvane\\Kelo", "DataFolder"), base);

  std::string elsewhere = (root / "elsewhere").string();
  registry.Write("Software\\Norvane\\Kelo", "DataFolder", TXRegValue::String(elsewhere));
  EXPECT_EQ(ResolveDataFolder(o, registry).folder, elsewhere + "/");
}

TEST_F(StartupFixture, UnwritableFolderFailsUnlessReadOnlyUseIsAllowed) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  std::string locked = (root / "locked").string();
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  TXDataFolderOptions o = options();
  o.baseDataFolder = locked;
  // Without allowReadOnly, an unwritable folder gives an empty name. With it, the same folder is
  // used and marked read-only.
  EXPECT_EQ(ResolveDataFolder(o, registry).folder, "");
  o.allowReadOnly = true;
  TXDataFolder f = ResolveDataFolder(o, registry);
  EXPECT_TRUE(f.readOnly);
  EXPECT_EQ(f.folder, locked + "/");
}

TEST_F(StartupFixture, ProbeTakesTheFirstFreeNameAndLeavesNothing) {
  fs::create_directories(base);
  std::ofstream(base + "tmp.tmp") << "x";
  // tmp.tmp is taken, so 1 goes before the extension. The probe must keep the existing file and
  // leave none of its own behind.
  EXPECT_EQ(FirstFreeName(base + "tmp.tmp"), base + "tmp1.tmp");
  EXPECT_TRUE(ProbeFolder(base));
  EXPECT_TRUE(fs::exists(base + "tmp.tmp"));
  EXPECT_FALSE(fs::exists(base + "tmp1.tmp"));
}

TEST_F(StartupFixture, SecondCopyIsRefusedUntilTheFirstEnds) {
  auto first = std::make_unique<TXSingleInstance>("Test Title", root.string());
  ASSERT_TRUE(first->Acquired());
  // Another process (the lock is per open file, so a fork tests what a second
  // program would see).
  pid_t child = ::fork();
  // The child exits 0 when refused. _exit skips the exit handlers and buffered output inherited
  // from the test program.
  if (child == 0) {
    TXSingleInstance second("Test Title", root.string());
    ::_exit(second.Acquired() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  first.reset();
  TXSingleInstance third("Test Title", root.string());
  EXPECT_TRUE(third.Acquired());
}

TEST(UpdateReminder, ShownAtMostOnceIn30Days) {
  const double today = EncodeDateTime(2026, 12, 12, 15);
  // 0 means never shown, so the reminder is due. A day 29 days back is not due at any hour, while
  // 30 days back is due even at 23:00, less than 30 full days earlier.
  EXPECT_TRUE(UpdateReminderDue(today, 0));
  EXPECT_FALSE(UpdateReminderDue(today, EncodeDateTime(2026, 11, 13)));  // 29 days ago
  EXPECT_FALSE(UpdateReminderDue(today, EncodeDateTime(2026, 11, 13, 23)));
  EXPECT_TRUE(UpdateReminderDue(today, EncodeDateTime(2026, 11, 12, 23)));
  EXPECT_FALSE(UpdateReminderDue(EncodeDateTime(2014, 5, 31), 0));
  EXPECT_EQ(UpdateReminderText("1.0.0.0"),
            "You are using Presento - Kelo Calendar Publisher version 1.0.0.0\r\n"
            "This product is frequently updated. Would you like to check for updates now?");
}

struct CountingPrompt : TXUserPrompt {
  int asked = 0;
  int answer = kNoThanks;
  int Ask(TXMessageIcon, const std::string&, const std::vector<TXPromptButton>&) override {
    ++asked;
    return answer;
  }
};

TEST_F(StartupFixture, ReminderIsRememberedWhateverTheAnswer) {
  CountingPrompt prompt;
  SetClock([] { return EncodeDateTime(2026, 12, 12, 10); });
  // A no-thanks answer returns false, yet the showing is stored in the fixture's registry file, so
  // the same day asks nothing.
  EXPECT_FALSE(RunUpdateReminder(registry, prompt, "1.0.0.0"));
  EXPECT_EQ(prompt.asked, 1);
  EXPECT_FALSE(RunUpdateReminder(registry, prompt, "1.0.0.0"));  // remembered: not again
  EXPECT_EQ(prompt.asked, 1);
  SetClock([] { return EncodeDateTime(2027, 1, 11, 10); });  // 30 days later
  prompt.answer = kCheckNow;
  EXPECT_TRUE(RunUpdateReminder(registry, prompt, "1.0.0.0"));
  EXPECT_EQ(prompt.asked, 2);
  SetClock(nullptr);
}

}  // namespace
}  // namespace kelo
