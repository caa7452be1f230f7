/*
 * Tests the update check at three levels: reading `apt-cache policy` output and stripping epoch
 * and revision from versions, the whole check driven by canned query lambdas whose single message
 * is caught by KeptPrompt, and AskPackageSystem run against shell scripts written into a temporary
 * folder that answer, fail or hang. Only the script tests start real processes.
 */
#include "app/commands/update_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "testing/temp_folder.h"

namespace kelo {
namespace {

using namespace std::chrono_literals;

// `apt-cache policy kelopub` as the package system prints it.
constexpr const char* kPolicy =
    "kelopub:\n"
    "  Installed: 1.0.0\n"
    "  Candidate: 1:1.2.0-3\n"
    "  Version table:\n"
    "     1:1.2.0-3 500\n"
    "        500 file:/srv/repo ./ Packages\n"
    " *** 1.0.0 100\n"
    "        100 /var/lib/dpkg/status\n";

// Records every icon and text handed to Ask, so a case can check that exactly one message was
// shown and what it said.
class KeptPrompt : public TXUserPrompt {
 public:
  int Ask(TXMessageIcon icon, const std::string& text, const std::vector<TXPromptButton>&) override {
    icons.push_back(icon);
    texts.push_back(text);
    return 1;  // OK
  }
  std::vector<TXMessageIcon> icons;
  std::vector<std::string> texts;
};

TEST(UpdateCheck, ReadsThePackageSystemsAnswer) {
  const TXUpdateOffer offer = ParseAptPolicy(kPolicy);
  EXPECT_EQ(offer.installed, "1.0.0");
  EXPECT_EQ(offer.candidate, "1:1.2.0-3");
  // Not installed, offered nowhere, unknown.
  const TXUpdateOffer none = ParseAptPolicy("kelopub:\n  Installed: (none)\n  Candidate: (none)\n  Version table:\n");
  EXPECT_TRUE(none.installed.empty());
  EXPECT_TRUE(none.candidate.empty());
  // Empty output never enters the parse loop, so both fields stay empty.
  EXPECT_TRUE(ParseAptPolicy("").candidate.empty());
  // Epoch and Debian revision are not part of the program's version.
  EXPECT_EQ(UpstreamVersion("1:1.2.0-3"), "1.2.0");
  // The last dash is cut: "1.2.0-1+deb12u1" has one dash, after "1.2.0", so the rest goes.
  EXPECT_EQ(UpstreamVersion("1.2.0-1+deb12u1"), "1.2.0");
  // With no colon and no dash the version comes back unchanged.
  EXPECT_EQ(UpstreamVersion("1.10"), "1.10");
}

TEST(UpdateCheck, TellsWhatThePackageSourcesOffer) {
  // Each case's output is what the query lambda answers; `newer` is the expected return of
  // RunUpdateCheck.
  struct Case {
    const char* output;  // nullptr: the package system cannot be asked
    bool newer;
    TXMessageIcon icon;
    const char* text;
  } cases[] = {
      {kPolicy, true, TXMessageIcon::Information,
       "Version 1.2.0 of Kelo Calendar Publisher is available (you are using version 1.0.0).\r\n"
       "Install it with your system's software updater, or with: sudo apt install kelopub"},
      {"kelopub:\n  Installed: 1.0.0\n  Candidate: 1.0.0\n", false, TXMessageIcon::Information,
       "You are using the latest version of Kelo Calendar Publisher (1.0.0)."},
      // An older version offered is no update.
      {"  Candidate: 0.9.9-1\n", false, TXMessageIcon::Information,
       "You are using the latest version of Kelo Calendar Publisher (1.0.0)."},
      {"", false, TXMessageIcon::Information,
       "Your package sources offer no Kelo Calendar Publisher package. You are using version 1.0.0."},
      {nullptr, false, TXMessageIcon::Warning,
       "The update check could not ask the package system: \"apt-cache\" cannot be started."},
  };
  // Example, third case: candidate "0.9.9-1" gives "0.9.9", not newer than "1.0.0", so the "latest
  // version" text follows even though the output has no Installed line, because the text uses the
  // version argument.
  for (const Case& c : cases) {
    KeptPrompt prompt;
    // A null output plays the missing program: the error is set the way AskPackageSystem words it,
    // and the check appends it after a colon.
    const TXPackageQuery query = [&c](std::string& error) -> std::optional<std::string> {
      if (!c.output) {
        error = "\"apt-cache\" cannot be started";
        return std::nullopt;
      }
      return c.output;
    };
    // The streamed output names the failing case.
    EXPECT_EQ(RunUpdateCheck(prompt, query, "1.0.0"), c.newer) << (c.output ? c.output : "(none)");
    // ASSERT stops the case before icons[0] or texts[0] is read when nothing was shown.
    ASSERT_EQ(prompt.texts.size(), 1u);
    EXPECT_EQ(prompt.icons[0], c.icon);
    EXPECT_EQ(prompt.texts[0], c.text);
  }
  // Versions compare number by number: 1.10 is newer than 1.9.
  KeptPrompt prompt;
  // "1.10" has neither colon nor dash, so it is compared as is with "1.9.0"; a plain string
  // comparison would put it lower.
  EXPECT_TRUE(RunUpdateCheck(prompt, [](std::string&) { return std::optional<std::string>("  Candidate: 1.10\n"); },
                             "1.9.0"));
}

// A stand-in for apt-cache: a shell script that prints, fails or hangs.
class PackageSystemStandIn : public ::testing::Test {
 protected:
  // Writes `body` as a /bin/sh script and makes it executable (0755) so the process can be started
  // directly by its path.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = m_temp / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }
  test_support::TXTempFolder m_temp{"kelo_update_check"};
};

TEST_F(PackageSystemStandIn, AsksTheProgramWithThePackageName) {
  std::string error;
  // The stand-in answers only for "policy kelopub".
  const std::string apt = Script("apt", "[ \"$1 $2\" = \"policy kelopub\" ] || exit 3\nprintf '  Candidate: 2.0.0-1\\n'");
  const std::optional<std::string> answer = AskPackageSystem(apt, 5s, error);
  ASSERT_TRUE(answer) << error;
  EXPECT_EQ(ParseAptPolicy(*answer).candidate, "2.0.0-1");
}

TEST_F(PackageSystemStandIn, AFailingMissingOrHangingProgramGivesNothing) {
  std::string error;
  // Exit code 100 with a line on standard error: the error carries that line after "failed: ".
  EXPECT_FALSE(AskPackageSystem(Script("fails", "echo 'E: no lists' >&2; exit 100"), 5s, error));
  EXPECT_EQ(error, "\"" + (m_temp / "fails") + "\" failed: E: no lists");
  // A path with no file behind it never starts.
  EXPECT_FALSE(AskPackageSystem(m_temp / "missing", 5s, error));
  EXPECT_EQ(error, "\"" + (m_temp / "missing") + "\" cannot be started");
  const auto start = std::chrono::steady_clock::now();
  // `exec` replaces the shell with sleep, so the process killed on timeout is the sleeping one.
  EXPECT_FALSE(AskPackageSystem(Script("hangs", "exec sleep 30"), 300ms, error));
  EXPECT_EQ(error, "\"" + (m_temp / "hangs") + "\" did not answer in time");
  // Far below the 30-second sleep, which shows the timeout and kill ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

}  // namespace
}  // namespace kelo
