/*
 * Runs the project commands of kelopub end to end through cli::Run in a temporary home, on small
 * JPEG pictures written by the fixture. One case follows a project from new through add, remove,
 * move, set and show to Basic and Premium installers, and checks what inspect lists inside them.
 * NothingLostFixture adds helpers that build a project or flip a byte inside one stored picture;
 * its cases check that licence files are read or refused, that damaged and cut projects fail every
 * load while salvage copies what can be read, and that a lock keeps concurrent changes whole. The
 * remaining cases check that build never writes over the project itself or over other files
 * without --force, and that every command answers --help.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/cli/cli.h"
#include "app/cli/tests/cli_fixture.h"
#include "core/file_lock.h"
#include "core/stream.h"
#include "imaging/bitmap.h"
#include "imaging/codec_jpeg.h"
#include "persist/container_stream.h"

namespace kelo::cli {
namespace {
namespace fs = std::filesystem;

// Runs the project commands in a home of their own, on pictures made here.
struct CliProjectFixture : CliFixture {
  CliProjectFixture() : CliFixture("kelo_cli_project") {}
  void SetUp() override {
    CliFixture::SetUp();
    // Fourteen pictures, pic0.jpg to pic13.jpg, each one pixel wider than the last starting at 64
    // x 48 and each a different colour, so they can be told apart.
    for (int i = 0; i < 14; ++i) writePicture(i, 64 + i, 48, 0x203040 + i * 0x0A0A0A, 90);
  }
};

TEST_F(CliProjectFixture, ProjectFromNewToInstaller) {
  const std::string project = path("cal.prskelo");
  ASSERT_EQ(run({"new", project, "--title", "Summer 2014", "--author", "Ann: Photos"}), 0) << err;
  // A second new on an existing path fails with exit code 1 and leaves the first project as it
  // was.
  EXPECT_EQ(run({"new", project, "--title", "X", "--author", "Y"}), 1);  // never overwritten
  std::vector<std::string> add{"add", project, "--resize", "none"};
  for (int i = 0; i < 13; ++i) add.push_back(path("pic" + std::to_string(i) + ".jpg"));
  ASSERT_EQ(run(add), 0) << err;
  ASSERT_EQ(run({"remove", project, "13"}), 0) << err;
  // Removing picture 13 and adding pic13 again with --fit cover puts it last at 1920 x 1280; move
  // then brings it to position 1.
  ASSERT_EQ(run({"add", project, path("pic13.jpg"), "--fit", "cover"}), 0) << err;
  EXPECT_NE(out.find("1920 x 1280 TJPEGImage"), std::string::npos) << out;
  ASSERT_EQ(run({"move", project, "13", "1"}), 0) << err;
  ASSERT_EQ(run({"set", project, "--picture", "1", "--author", "Bob"}), 0) << err;
  ASSERT_EQ(run({"show", project}), 0) << err;
  EXPECT_NE(out.find("pictures: 13"), std::string::npos) << out;
  EXPECT_NE(out.find("1. pic13  1920 x 1280"), std::string::npos) << out;  // the settings' default size
  EXPECT_NE(out.find("own information: Bob"), std::string::npos) << out;

  ASSERT_EQ(run({"build", project, "--edition", "basic", "-o", path("basic.exe")}), 0) << err;
  // Thirteen pictures exceed what the Basic edition takes, so build warns and keeps the first 12.
  EXPECT_NE(out.find("Only the first 12 will be included"), std::string::npos) << out;
  EXPECT_NE(out.find("Calendar installer successfully created!"), std::string::npos) << out;
  ASSERT_EQ(run({"build", project, "--edition", "premium", "-o", path("premium.exe")}), 0) << err;
  EXPECT_EQ(out.find("Only the first 12"), std::string::npos) << out;
  // The package inside: Basic keeps the first 12 pictures, Premium all 13.
  ASSERT_EQ(run({"inspect", path("basic.exe")}), 0) << err;
  // The packaged entry names end with the picture index, so index 11 appears in the Basic
  // installer but index 12 appears only in the Premium one.
  EXPECT_NE(out.find("Summer 2014_Ann: Photos!11<"), std::string::npos);
  EXPECT_EQ(out.find("Summer 2014_Ann: Photos!12<"), std::string::npos);
  EXPECT_NE(out.find("Kelo Calendar: Summer 2014"), std::string::npos);  // the installer's title
  ASSERT_EQ(run({"inspect", path("premium.exe")}), 0) << err;
  EXPECT_NE(out.find("Summer 2014_Ann: Photos!12<"), std::string::npos);
}

TEST_F(CliProjectFixture, UsageAndFailures) {
  const std::string project = path("p.prskelo");
  // Exit codes: 2 for a missing option, an unknown edition, an unknown --fit value or a picture
  // number that does not exist; 1 for a missing project or picture file.
  EXPECT_EQ(run({"new", project, "--title", "T"}), 2);
  EXPECT_EQ(run({"add", path("missing.prskelo"), path("pic0.jpg")}), 1);
  ASSERT_EQ(run({"new", project, "--title", "T", "--author", "A"}), 0);
  EXPECT_EQ(run({"build", project, "--edition", "gold", "-o", path("x.exe")}), 2);
  // A known edition with no pictures fails with exit code 1 and the user's message, and writes no
  // installer.
  EXPECT_EQ(run({"build", project, "--edition", "plus", "-o", path("x.exe")}), 1);
  EXPECT_NE(err.find("Please load at least one image!"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(path("x.exe")));
  EXPECT_EQ(run({"add", project, path("no-such.jpg")}), 1);
  EXPECT_EQ(run({"add", project, path("pic0.jpg"), "--fit", "crop"}), 2);
  EXPECT_EQ(run({"remove", project, "1"}), 2);  // no pictures yet
  EXPECT_EQ(run({"new", path("q.prskelo"), "--title", "T", "--author", "A", "--logo", path("pic0.jpg")}), 0) << err;
}

// --- nothing lost

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadFile(path, bytes));
  return bytes;
}

// Counts the newline characters in the text, which is how the tests count printed lines.
size_t lineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

struct NothingLostFixture : CliProjectFixture {
  const std::string project = path("cal.prskelo");

  // Creates the project and adds pic0 up to pic(pictures-1) in that order, unresized.
  void makeProject(int pictures) {
    ASSERT_EQ(run({"new", project, "--title", "Sea", "--author", "Ann"}), 0) << err;
    std::vector<std::string> add{"add", project, "--resize", "none"};
    for (int i = 0; i < pictures; ++i) add.push_back(path("pic" + std::to_string(i) + ".jpg"));
    ASSERT_EQ(run(add), 0) << err;
  }
  // Flips a byte in the middle of the stored items of picture n (from 1).
  void damagePicture(int n) {
    std::vector<uint8_t> bytes = fileBytes(project);
    TXSpanStream probe(bytes);
    TXQStream c;
    ASSERT_TRUE(c.OpenStream(ofReadable, probe));
    const TXRHeaderObject& table = c.FindGroup("Images")->tables.at(static_cast<size_t>(n - 1));
    const int64_t from = table.ItemOffset(0), to = table.ItemOffset(table.Count());
    bytes.at(static_cast<size_t>(from + (to - from) / 2)) ^= 0x10;
    ASSERT_TRUE(WriteFileAtomic(project, bytes));
  }
};

TEST_F(NothingLostFixture, LicenceFilesAreReadAsTextOrRefusedWithoutHarm) {
  makeProject(3);
  // Starts with the FF FE byte order mark, then writes each UTF-16 unit low byte first.
  std::vector<uint8_t> utf16 = {0xFF, 0xFE};
  for (char16_t c : std::u16string(u"Lizenz f\u00FCr Bilder\r\nzweite Zeile")) {
    utf16.push_back(static_cast<uint8_t>(c & 0xFF));
    utf16.push_back(static_cast<uint8_t>(c >> 8));
  }
  ASSERT_TRUE(WriteFileAtomic(path("utf16.txt"), utf16));
  ASSERT_EQ(run({"set", project, "--license-file", path("utf16.txt")}), 0) << err;
  ASSERT_EQ(run({"show", project}), 0) << err;
  // Show prints the licence's first line only, turned into UTF-8, so ü appears as C3 BC.
  EXPECT_NE(out.find("licence:    Lizenz f\xC3\xBCr Bilder\n"), std::string::npos) << out;
  EXPECT_NE(out.find("pictures: 3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("author:     Ann\n"), std::string::npos) << out;

  const std::vector<uint8_t> before = fileBytes(project);
  ASSERT_TRUE(WriteFileAtomic(path("nul.txt"), std::vector<uint8_t>{'a', 'b', 0, 'c'}));
  // A file with a NUL byte and a JPEG are both refused with a message naming NUL, and the project
  // keeps its exact bytes.
  for (const std::string& bad : {path("nul.txt"), path("pic0.jpg")}) {
    EXPECT_EQ(run({"set", project, "--license-file", bad}), 1) << bad;
    EXPECT_NE(err.find("NUL"), std::string::npos) << err;
    EXPECT_EQ(fileBytes(project), before);
  }
  // The refused set leaves the project usable: another add still works and raises the count to 4.
  ASSERT_EQ(run({"add", project, path("pic3.jpg")}), 0) << err;
  ASSERT_EQ(run({"show", project}), 0) << err;
  EXPECT_NE(out.find("pictures: 4\n"), std::string::npos) << out;
}

TEST_F(NothingLostFixture, ADamagedPictureFailsEveryLoadAndSalvageKeepsTheOthers) {
  makeProject(12);
  damagePicture(3);
  const std::vector<uint8_t> damaged = fileBytes(project);
  const std::vector<std::vector<std::string>> commands = {
      {"show", project},
      {"set", project, "--title", "Other"},
      {"add", project, path("pic12.jpg")},
      {"remove", project, "1"},
      {"build", project, "--edition", "premium", "-o", path("x.exe")},
  };
  for (const auto& command : commands) {
    // Each command that loads the project fails with exit code 1 and a single error line naming
    // picture 3, names no .tmp file, and leaves the project's bytes unchanged.
    EXPECT_EQ(run(command), 1) << command[0];
    EXPECT_NE(err.find("picture 3: "), std::string::npos) << command[0] << ": " << err;
    EXPECT_EQ(lineCount(err), 1u) << command[0] << ": " << err;  // said once
    EXPECT_EQ(err.find(".tmp"), std::string::npos) << err;
    EXPECT_EQ(fileBytes(project), damaged) << command[0];
  }
  EXPECT_FALSE(fs::exists(path("x.exe")));

  const std::string saved = path("saved.prskelo");
  ASSERT_EQ(run({"salvage", project, saved}), 0) << err;
  EXPECT_NE(out.find("lost: picture 3: "), std::string::npos) << out;
  EXPECT_NE(out.find("11 picture(s) salvaged"), std::string::npos) << out;
  EXPECT_EQ(fileBytes(project), damaged);
  // salvage writes only to a new path; a second run with the same target fails with exit code 1.
  EXPECT_EQ(run({"salvage", project, saved}), 1);  // never over an existing file
  ASSERT_EQ(run({"show", saved}), 0) << err;
  EXPECT_NE(out.find("pictures: 11\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  2. pic1 "), std::string::npos) << out;
  // pic2, the damaged third picture, is missing, so pic3 moves up to position 3 and pic11 ends at
  // 11.
  EXPECT_NE(out.find("  3. pic3 "), std::string::npos) << out;
  EXPECT_NE(out.find("  11. pic11 "), std::string::npos) << out;
  EXPECT_NE(out.find("title:      Sea\n"), std::string::npos) << out;

  // inspect lists all it can and says the file is damaged.
  EXPECT_EQ(run({"inspect", project}), 1);
  EXPECT_NE(out.find("group \"Images\""), std::string::npos);
  EXPECT_NE(out.find("cannot be read"), std::string::npos);
  EXPECT_EQ(run({"inspect", saved}), 0) << err;
}

TEST_F(NothingLostFixture, ACutProjectNeverOpensAndSalvageKeepsWhatCameBeforeTheCut) {
  makeProject(12);
  std::vector<uint8_t> bytes = fileBytes(project);
  // Cutting the file to three quarters of its length loses the records after the cut, so show
  // fails and salvage keeps only the pictures stored before it.
  bytes.resize(bytes.size() * 3 / 4);
  ASSERT_TRUE(WriteFileAtomic(project, bytes));
  EXPECT_EQ(run({"show", project}), 1);
  EXPECT_NE(err.find("the file is cut short or damaged"), std::string::npos) << err;
  const std::string saved = path("saved.prskelo");
  ASSERT_EQ(run({"salvage", project, saved}), 0) << err;
  EXPECT_NE(out.find("lost: the records from byte "), std::string::npos) << out;
  EXPECT_NE(out.find(" to 13 of the 13 the header counts are not in the file"), std::string::npos) << out;
  EXPECT_EQ(fileBytes(project), bytes);
  ASSERT_EQ(run({"show", saved}), 0) << err;
  EXPECT_NE(out.find("  1. pic0 "), std::string::npos) << out;
  // With the tail gone, pic11 is not listed as picture 12 of the salvaged project.
  EXPECT_EQ(out.find("  12. pic11 "), std::string::npos) << out;
}

// Two commands that change one project at once: the second waits for the first
// and then works on its result, or (after waiting a few seconds) refuses cleanly.
TEST_F(NothingLostFixture, ConcurrentAddsKeepEveryPictureOrRefuseOne) {
  makeProject(1);
  auto add = [&](int first) {
    const pid_t child = ::fork();
    if (child == 0) {
      const int rc = run({"add", project, "--resize", "none", path("pic" + std::to_string(first) + ".jpg"),
                          path("pic" + std::to_string(first + 1) + ".jpg")});
      ::_exit(rc == 0 ? 0 : err.find("the project is in use by another program") != std::string::npos ? 3 : 1);
    }
    return child;
  };
  const pid_t a = add(1), b = add(3);
  int statusA = 0, statusB = 0;
  ASSERT_EQ(::waitpid(a, &statusA, 0), a);
  ASSERT_EQ(::waitpid(b, &statusB, 0), b);
  const int rcA = WEXITSTATUS(statusA), rcB = WEXITSTATUS(statusB);
  ASSERT_EQ(run({"show", project}), 0) << err;
  // Both adds succeeding means 1 + 2 + 2 = 5 pictures; otherwise exactly one was refused because
  // of the lock and only its two pictures are missing, leaving 3.
  if (rcA == 0 && rcB == 0) {
    EXPECT_NE(out.find("pictures: 5\n"), std::string::npos) << out;
  } else {
    EXPECT_TRUE((rcA == 0 && rcB == 3) || (rcA == 3 && rcB == 0)) << rcA << " " << rcB;
    EXPECT_NE(out.find("pictures: 3\n"), std::string::npos) << out;
  }

  // A program that holds the project for longer than the wait: a clean refusal.
  const std::vector<uint8_t> before = fileBytes(project);
  TXFileLock holder;
  // While the project stays locked here, an add waits, then fails with exit code 1 and the in-use
  // message, and the bytes stay the same.
  ASSERT_TRUE(holder.Lock(project, true, std::chrono::seconds(0)));
  EXPECT_EQ(run({"add", project, path("pic5.jpg")}), 1);
  EXPECT_NE(err.find("the project is in use by another program"), std::string::npos) << err;
  EXPECT_EQ(fileBytes(project), before);
}

TEST_F(NothingLostFixture, BuildWritesOverNeitherTheProjectNorOtherFiles) {
  makeProject(1);
  const std::vector<uint8_t> before = fileBytes(project);
  EXPECT_EQ(run({"build", project, "--edition", "basic", "-o", project}), 1);
  EXPECT_NE(err.find("the project itself"), std::string::npos) << err;
  EXPECT_EQ(fileBytes(project), before);
  // Even --force never lets build write its installer over the project file.
  EXPECT_EQ(run({"build", project, "--edition", "basic", "-o", project, "--force"}), 1);
  EXPECT_EQ(fileBytes(project), before);

  const std::string notes = path("notes.txt");
  ASSERT_TRUE(WriteFileAtomic(notes, std::vector<uint8_t>{'h', 'i'}));
  EXPECT_EQ(run({"build", project, "--edition", "basic", "-o", notes}), 1);
  // An existing file that is not an installer is kept unless --force is given; after a forced
  // build notes.txt holds an installer, which the next build replaces without --force.
  EXPECT_NE(err.find("--force"), std::string::npos) << err;
  EXPECT_EQ(fileBytes(notes), (std::vector<uint8_t>{'h', 'i'}));
  EXPECT_EQ(run({"build", project, "--edition", "basic", "-o", notes, "--force"}), 0) << err;
  // An installer is replaced by the next build without a word.
  EXPECT_EQ(run({"build", project, "--edition", "plus", "-o", notes}), 0) << err;
}

TEST_F(NothingLostFixture, EveryCommandAnswersHelpAndShowPrintsEveryField) {
  for (const char* command : {"new", "add", "remove", "move", "set", "show", "build", "salvage", "inspect", "resize",
                              "thumbnail"}) {
    EXPECT_EQ(run({command, "--help"}), 0) << command;
    // Every command answers --help with exit code 0 and a usage line that starts with its own
    // name.
    EXPECT_EQ(out.rfind("usage: kelopub " + std::string(command), 0), 0u) << out;
  }
  // --logo-link without --logo is a usage error, and the refused new leaves no project file
  // behind.
  EXPECT_EQ(run({"new", project, "--title", "T", "--author", "A", "--logo-link", "http://x"}), 2);
  EXPECT_FALSE(fs::exists(project));
  ASSERT_TRUE(WriteFileAtomic(path("licence.txt"), std::vector<uint8_t>{'O', 'n', 'e', '\n', 'T', 'w', 'o'}));
  ASSERT_EQ(run({"new", project, "--title", "T", "--author", "A", "--web", "http://a.example", "--copyright", "(c) A",
                 "--license-file", path("licence.txt"), "--logo", path("pic0.jpg"), "--logo-link", "http://l.example",
                 "--logo-hint", "Visit"}),
            0)
      << err;
  ASSERT_EQ(run({"add", project, path("pic1.jpg")}), 0) << err;
  // set rejects --logo-hint as a usage error, even though this project has a logo.
  EXPECT_EQ(run({"set", project, "--logo-hint", "x"}), 2);
  ASSERT_EQ(run({"set", project, "--picture", "1", "--author", "Bob", "--web", "http://b.example", "--image-name",
                 "Dunes", "--print-link", "http://p.example", "--copyright", "(c) Bob"}),
            0)
      << err;
  ASSERT_EQ(run({"show", project}), 0) << err;
  // Only the licence file's first line, One, is shown; the per-picture fields follow indented
  // under the picture.
  for (const char* line :
       {"title:      T\n", "author:     A\n", "web:        http://a.example\n", "copyright:  (c) A\n",
        "licence:    One\n", "logo:       64 x 48 pixels, link \"http://l.example\", hint \"Visit\"\n",
        "(own information: Bob)\n", "       web:        http://b.example\n", "       image name: Dunes\n",
        "       print link: http://p.example\n", "       copyright:  (c) Bob\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

}  // namespace
}  // namespace kelo::cli
