/*
 * Tests a project manager whose file names and user messages come from a scripted `Script` and
 * whose content is written and read by callbacks over the fixture's `content` string. `SetUp`
 * connects the manager to the script, records each notification's aspect class name in `events`,
 * and installs the save and load callbacks. Each test then drives `New`, `Open`, `Save`, `SaveAs`
 * and `Close`, and checks the files left in a fresh temporary folder. Those checks cover replacing
 * the project through a temporary file, backups, failed or cancelled steps, locking, and saves
 * whose process is killed part way through. Forked children that send themselves `SIGKILL` show
 * what a crash leaves behind.
 */
#include "app/project_manager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/errors.h"
#include "core/stream.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {
namespace fs = std::filesystem;

// Returns the file's whole content, so tests compare exact bytes rather than lines.
std::string readAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The names in the folder.
std::set<std::string> Names(const fs::path& dir) {
  // A set makes the comparison independent of directory order, and any leftover temporary file
  // shows up as an extra name.
  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) found.insert(entry.path().filename().string());
  return found;
}

// File names and answers given in advance, and a log of what was shown.
struct Script : TXProjectFileNames, TXProjectMessages {
  // Queues used front first; an empty queue answers an empty name, which the manager treats as a
  // cancelled dialog (a `Save` with no `saveNames` ends in `psCancelled`).
  std::vector<std::string> openNames, saveNames;
  std::vector<int> answers;
  std::vector<std::string> shown;
  std::string OpenFileName() override { return pop(openNames); }
  std::string SaveFileName() override { return pop(saveNames); }
  int AskToSave(const std::string& f) override {
    shown.push_back("ask " + f);
    // With no scripted answer the question is answered Cancel, so a test that forgets to script
    // one abandons the action.
    int a = answers.empty() ? mrCancel : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return a;
  }
  void NewFailed() override { shown.push_back("new failed"); }
  void LoadingFailed(const std::string& f) override { shown.push_back("loading failed " + f); }
  void SavingFailed(const std::string& f) override { shown.push_back("saving failed " + f); }
  static std::string pop(std::vector<std::string>& v) {
    if (v.empty()) return {};
    std::string s = v.front();
    v.erase(v.begin());
    return s;
  }
};

struct Events {
  std::vector<std::string> names;
  // One entry per notification; `count` below counts these class names.
  void On(TXNotification& n) { names.emplace_back(n.Aspect().Class().name); }
};

struct ProjectFixture : ::testing::Test {
  // Declared before `dir`, which binds to its path, so the folder exists when `dir` is
  // initialised.
  test_support::TXTempFolder temp{"kelo_project"};
  const fs::path& dir = temp.Path();
  Script script;
  Events events;
  // Declared after `script` and `events`, so it is destroyed first and never outlives the objects
  // it points to or notifies.
  TXDelegatedProjectManager pm;
  std::string content = "first";  // what the content callbacks read and write

  void SetUp() override {
    pm.SetFileNames(&script);
    pm.SetMessages(&script);
    pm.Notifications().SubscribeAll(ObserverCallback::Of<&Events::On>(&events));
    // `f` is the name the manager chooses to write to, which the temporary file tests show is not
    // the project file itself.
    pm.OnSaveProject = [this](TXProjectManager&, const std::string& f) { std::ofstream(f) << content; };
    pm.OnLoadProject = [this](TXProjectManager& m, TXStream& s) {
      // Sizes the buffer from the stream so the whole file is read into `content`.
      content.assign(static_cast<size_t>(s.Size()), '\0');
      s.ReadExact(content.data(), content.size());
      // The content "broken" simulates an unreadable project: it records an `ecRead` error and
      // marks the manager failed, so `Open` returns false.
      if (content == "broken") {
        Fail(ecRead, 0, "unreadable project");
        m.SetErrorState(psFailed);
      }
    };
  }
  std::string path(const char* name) { return (dir / name).string(); }
  size_t count(const std::string& event) { return std::count(events.names.begin(), events.names.end(), event); }
};

TEST_F(ProjectFixture, SaveOfANeverSavedProjectCancelledInTheDialogShowsNothing) {
  // With `saveNames` empty, the save dialog answers no name, which cancels without any message.
  ASSERT_TRUE(pm.New());
  pm.SetModified(true);
  EXPECT_FALSE(pm.Save());
  EXPECT_TRUE(pm.Modified());
  EXPECT_EQ(pm.ErrorState(), psCancelled);
  EXPECT_TRUE(script.shown.empty());
}

TEST_F(ProjectFixture, SaveAsksForANameWritesAndClearsModified) {
  pm.New();
  pm.SetModified(true);
  script.saveNames = {path("a.prskelo")};
  EXPECT_TRUE(pm.Save());
  EXPECT_FALSE(pm.Modified());
  EXPECT_EQ(pm.FileName(), path("a.prskelo"));
  EXPECT_EQ(readAll(path("a.prskelo")), "first");
  // Exactly one saving notification is sent for one successful save.
  EXPECT_EQ(count("TXProjectSavingAspect"), 1u);
}

// The new content arrives even though the file itself is only readable, because the save replaces
// the file instead of writing into it.
TEST_F(ProjectFixture, ReadOnlyProjectFileIsSavedOver) {
  std::ofstream(path("ro.prskelo")) << "old";
  fs::permissions(path("ro.prskelo"), fs::perms::owner_read, fs::perm_options::replace);
  ASSERT_TRUE(pm.Open(path("ro.prskelo")));
  content = "new";
  EXPECT_TRUE(pm.Save());
  EXPECT_EQ(readAll(path("ro.prskelo")), "new");
}

TEST_F(ProjectFixture, AnExistingTemporaryFileIsLeftAloneAndTheNextFreeNameUsed) {
  std::ofstream(path("p.prskelo")) << "old";
  std::ofstream(path("p.prskelo.tmp")) << "someone else's";
  // This process's temporaries are named after the project plus ".tmp", the process id, "_" and a
  // counter; the bare ".tmp" file belongs to no one here.
  const std::string ours = path("p.prskelo.tmp") + std::to_string(::getpid()) + "_";
  std::ofstream(ours + "0") << "taken";
  // Counter 0 is taken, so the next free name uses counter 1.
  EXPECT_EQ(FreeTemporaryName(path("p.prskelo")), ours + "1");
  // Removed so that only the two foreign-looking files are present before the save.
  fs::remove(ours + "0");
  ASSERT_TRUE(pm.Open(path("p.prskelo")));
  content = "saved";
  EXPECT_TRUE(pm.Save());
  EXPECT_EQ(readAll(path("p.prskelo")), "saved");
  EXPECT_EQ(readAll(path("p.prskelo.tmp")), "someone else's");
  // The save's own temporary is gone after the replace, and the other file is untouched.
  EXPECT_EQ(Names(dir), (std::set<std::string>{"p.prskelo", "p.prskelo.tmp"}));
}

TEST_F(ProjectFixture, BackupsKeepTheOldFile) {
  std::ofstream(path("b.prskelo")) << "v1";
  // Multiple backups: the first save keeps v1 in "b~bkp~", the second keeps v2 in "b~bkp~1";
  // switching to a single backup then overwrites "b~bkp~" with v3.
  pm.SetBackupType(TXProjectBackup::pbMultiple);
  ASSERT_TRUE(pm.Open(path("b.prskelo")));
  content = "v2";
  ASSERT_TRUE(pm.Save());
  content = "v3";
  ASSERT_TRUE(pm.Save());
  EXPECT_EQ(readAll(path("b~bkp~.prskelo")), "v1");
  EXPECT_EQ(readAll(path("b~bkp~1.prskelo")), "v2");
  EXPECT_EQ(readAll(path("b.prskelo")), "v3");
  pm.SetBackupType(TXProjectBackup::pbSingle);
  content = "v4";
  ASSERT_TRUE(pm.Save());
  EXPECT_EQ(readAll(path("b~bkp~.prskelo")), "v3");
}

TEST_F(ProjectFixture, FailedWriteKeepsTheOldFileShowsTheMessageAndLeavesNoTemporary) {
  std::ofstream(path("f.prskelo")) << "old";
  ASSERT_TRUE(pm.Open(path("f.prskelo")));
  pm.SetModified(true);
  // Writes part of the temporary and then throws, so the manager must catch the failure, show the
  // saving message and keep the old file.
  pm.OnSaveProject = [](TXProjectManager&, const std::string& f) {
    std::ofstream(f) << "half";
    throw EXError(ecWrite);
  };
  EXPECT_FALSE(pm.Save());
  EXPECT_EQ(readAll(path("f.prskelo")), "old");
  EXPECT_TRUE(pm.Modified());
  EXPECT_EQ(script.shown, std::vector<std::string>{"saving failed " + path("f.prskelo")});
  EXPECT_FALSE(fs::exists(path("f.prskelo.tmp")));
}

TEST_F(ProjectFixture, KillingTheProgramDuringASaveLeavesAReadableProject) {
  std::ofstream(path("k.prskelo")) << "the user's project";
  // The child is killed right after writing the temporary file, before it
  // replaces the project: the old project must still be complete.
  pid_t child = ::fork();
  // The child uses its own manager with a file name already set, so `Save` needs no dialog;
  // `SIGKILL` skips all cleanup, and `_exit(0)` is reached only if the callback did not kill it.
  if (child == 0) {
    TXDelegatedProjectManager m;
    m.SetFileName(path("k.prskelo"));
    m.OnSaveProject = [](TXProjectManager&, const std::string& f) {
      std::ofstream(f) << "half-written";
      ::kill(::getpid(), SIGKILL);
    };
    m.Save();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A normal exit would mean the kill never happened, and the file check below would prove
  // nothing.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(readAll(path("k.prskelo")), "the user's project");
}

TEST_F(ProjectFixture, WhatASaveKilledHalfWayLeftIsRemovedByTheNextSave) {
  std::ofstream(path("k.prskelo")) << "the user's project";
  // A temporary of another program that still runs (this one's parent) stays.
  const std::string running = "k.prskelo.tmp" + std::to_string(::getppid()) + "_0";
  std::ofstream(path(running.c_str())) << "being written";
  // Killed while the project's temporary is written through a temporary of its
  // own (as the project filer writes it), or after it is whole, before the
  // rename: either kill leaves a file behind, which the next save removes.
  for (bool whole : {false, true}) {
    pid_t child = ::fork();
    if (child == 0) {
      TXDelegatedProjectManager m;
      m.SetFileName(path("k.prskelo"));
      m.OnSaveProject = [whole](TXProjectManager&, const std::string& f) {
        TXFileStream inner;
        std::string innerPath;
        // `_exit(2)` on a setup failure ends the child without a signal, which the `WIFSIGNALED`
        // assertion then reports.
        if (!CreateTemporaryBeside(f, inner, innerPath) || !inner.WriteBytes(std::vector<uint8_t>(64, 'h'))) ::_exit(2);
        if (whole && ::rename(innerPath.c_str(), f.c_str()) != 0) ::_exit(2);
        ::kill(::getpid(), SIGKILL);
      };
      m.Save();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "whole " << whole;
    // Three names: the project, the running program's temporary and the killed save's leftover.
    ASSERT_EQ(Names(dir).size(), 3u) << "whole " << whole;

    ASSERT_TRUE(pm.Open(path("k.prskelo")));
    content = whole ? "saved twice" : "saved once";
    ASSERT_TRUE(pm.Save());
    EXPECT_EQ(readAll(path("k.prskelo")), content);
    // The leftover of the dead process is removed; the running one's temporary stays.
    EXPECT_EQ(Names(dir), (std::set<std::string>{"k.prskelo", running})) << "whole " << whole;
    // Closes so the next round's child and `Open` start with no project held.
    pm.Close();
  }
}

TEST_F(ProjectFixture, NoToTheSaveQuestionDiscardsWithoutWriting) {
  std::ofstream(path("x.prskelo")) << "x";
  std::ofstream(path("y.prskelo")) << "y";
  ASSERT_TRUE(pm.Open(path("x.prskelo")));
  pm.SetModified(true);
  content = "changed";
  // `mrNo` discards the changes: x keeps its content and y is loaded into `content`.
  script.answers = {mrNo};
  ASSERT_TRUE(pm.Open(path("y.prskelo")));
  EXPECT_EQ(readAll(path("x.prskelo")), "x");
  EXPECT_EQ(content, "y");
  EXPECT_EQ(script.shown, std::vector<std::string>{"ask " + path("x.prskelo")});
}

TEST_F(ProjectFixture, CancelInTheSaveQuestionKeepsTheProjectOpen) {
  pm.New();
  pm.SetModified(true);
  script.answers = {mrCancel};
  EXPECT_FALSE(pm.New());
  EXPECT_TRUE(pm.Modified());
  script.answers = {mrCancel};
  // Cancel in the question abandons the open, which counts as success, and leaves the modified
  // project open.
  EXPECT_TRUE(pm.Open(path("whatever")));  // abandoned, not failed
  EXPECT_TRUE(pm.Modified());
}

TEST_F(ProjectFixture, OneStatusNotificationForManyEdits) {
  pm.New();
  events.names.clear();
  // Repeating the same value sends nothing more, so five edits give one status notification.
  for (int i = 0; i < 5; ++i) pm.SetModified(true);
  EXPECT_EQ(events.names, std::vector<std::string>{"TXProjectStatusChangedAspect"});
}

TEST_F(ProjectFixture, UnreadableProjectShowsTheMessageAndSendsTheLoadingError) {
  std::ofstream(path("bad.prskelo")) << "broken";
  // The load callback's failure yields one loading error notification, no loaded notification, the
  // message, and an empty file name.
  EXPECT_FALSE(pm.Open(path("bad.prskelo")));
  EXPECT_EQ(script.shown, std::vector<std::string>{"loading failed " + path("bad.prskelo")});
  EXPECT_EQ(count("TXProjectLoadingErrorAspect"), 1u);
  EXPECT_EQ(count("TXProjectLoadedAspect"), 0u);
  EXPECT_EQ(pm.FileName(), "");

  script.shown.clear();
  // A file that does not exist fails with the same message.
  EXPECT_FALSE(pm.Open(path("missing.prskelo")));
  EXPECT_EQ(script.shown, std::vector<std::string>{"loading failed " + path("missing.prskelo")});
}

TEST_F(ProjectFixture, CancelledOpenDialogClosesTheProjectAndShowsNothing) {
  pm.New();
  events.names.clear();
  // The open dialog answers an empty name; the current project is still closed (one closed
  // notification), but there is no message and no loading error.
  EXPECT_FALSE(pm.Open());
  EXPECT_EQ(pm.ErrorState(), psCancelled);
  EXPECT_TRUE(script.shown.empty());
  EXPECT_EQ(count("TXProjectClosedAspect"), 1u);
  EXPECT_EQ(count("TXProjectLoadingErrorAspect"), 0u);
}

TEST_F(ProjectFixture, ANewFileOnlySaveNeverReplacesAFileThatAppeared) {
  ASSERT_TRUE(pm.New());
  pm.SetFileName(path("n.prskelo"));
  // The file appears after the name was set; a new-file-only save refuses to replace it and leaves
  // no temporary file (one directory entry).
  pm.SetNewFileOnly(true);
  std::ofstream(path("n.prskelo")) << "theirs";
  EXPECT_FALSE(pm.Save());
  EXPECT_EQ(readAll(path("n.prskelo")), "theirs");
  EXPECT_NE(errors::LastText().find("already exists"), std::string::npos) << errors::LastText();
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary file left
}

// One writer at a time: a writer holds its project from the open, across its
// saves, to the close; a second writer (or a save over its file) waits, then
// fails with the in-use message and changes nothing.
TEST_F(ProjectFixture, AWriterHoldsItsProjectFromOpenAcrossSavesToClose) {
  using namespace std::chrono_literals;
  std::ofstream(path("p.prskelo")) << "first";
  // Exclusive lock with a 50 ms wait; the shared opener below waits that long and then fails with
  // the in-use text.
  pm.SetLocking(TXProjectLocking::plExclusive, 50ms);
  ASSERT_TRUE(pm.Open(path("p.prskelo")));

  TXDelegatedProjectManager other;
  other.SetLocking(TXProjectLocking::plShared, 50ms);
  auto otherOpens = [&] {
    // Cleared first so `LastText` reports only this open.
    errors::Clear();
    const bool ok = other.Open(path("p.prskelo"));
    if (!ok) {
      EXPECT_EQ(errors::LastText(), kProjectInUseText);
    }
    return ok;
  };
  EXPECT_FALSE(otherOpens());
  content = "second";
  pm.SetModified(true);
  ASSERT_TRUE(pm.Save()) << errors::LastText();
  // The lock still holds after the save replaced the file.
  EXPECT_FALSE(otherOpens());  // the saved file is still held

  // Saving over a file another program holds waits for it and fails.
  std::ofstream(path("q.prskelo")) << "theirs";
  TXDelegatedProjectManager theirs;
  theirs.SetLocking(TXProjectLocking::plExclusive, 50ms);
  ASSERT_TRUE(theirs.Open(path("q.prskelo")));
  script.saveNames = {path("q.prskelo")};
  // `q` is held exclusively by `theirs`, so `SaveAs` waits, fails, shows the saving message and
  // leaves q unchanged.
  EXPECT_FALSE(pm.SaveAs());
  EXPECT_EQ(readAll(path("q.prskelo")), "theirs");
  EXPECT_EQ(script.shown.back(), "saving failed " + path("q.prskelo"));

  // Closing releases the lock, so the shared open now succeeds and reads what was saved.
  ASSERT_TRUE(pm.Close());
  EXPECT_TRUE(otherOpens());
  EXPECT_EQ(readAll(path("p.prskelo")), "second");
}

// A library's exception in a step (here a bad allocation and a range error) fails the
// action like one of ours, with its cause on record, and leaves the old file alone.
TEST_F(ProjectFixture, AnotherExceptionFailsTheActionWithItsCause) {
  std::ofstream(path("e.prskelo")) << "old";
  ASSERT_TRUE(pm.Open(path("e.prskelo")));
  pm.SetModified(true);
  // A non-project exception is caught and recorded as "unexpected failure: std::bad_alloc".
  pm.OnSaveProject = [](TXProjectManager&, const std::string&) { throw std::bad_alloc(); };
  EXPECT_FALSE(pm.Save());
  EXPECT_EQ(readAll(path("e.prskelo")), "old");
  EXPECT_NE(errors::LastText().find("unexpected failure: std::bad_alloc"), std::string::npos) << errors::LastText();
  EXPECT_EQ(script.shown.back(), "saving failed " + path("e.prskelo"));

  // Cleared because an unanswered save question would be answered Cancel, which abandons the open
  // with success instead of letting the load fail.
  pm.SetModified(false);
  pm.OnLoadProject = [](TXProjectManager&, TXStream&) { throw std::out_of_range("record 3"); };
  EXPECT_FALSE(pm.Open(path("e.prskelo")));
  EXPECT_NE(errors::LastText().find("record 3"), std::string::npos) << errors::LastText();
  EXPECT_EQ(script.shown.back(), "loading failed " + path("e.prskelo"));
}

}  // namespace
}  // namespace kelo
