#pragma once

// The project document's life cycle: New, Open, Save, SaveAs, Close with the
// question before changes are lost, the modified flag and the project
// notifications. The manager is content-neutral: everything that touches the
// content goes through its callbacks, and everything the user sees goes through
// the file-name and message providers, which the desktop program implements with
// dialogs and the command line with its arguments.
//
// Notifications are dispatched at once (not queued) through Notifications().

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/file_lock.h"
#include "core/observable.h"
#include "core/stream.h"

namespace kelo {

class TXProjectManager;

class TXProjectAspect : public TXCustomAspect {
 public:
  KELO_ASPECT(TXProjectAspect, TXCustomAspect)
  explicit TXProjectAspect(TXProjectManager* m = nullptr) : manager(m) {}
  TXProjectManager* manager;
};
#define KELO_PROJECT_ASPECT(Name)                                                  \
  class Name : public TXProjectAspect {                                            \
   public:                                                                         \
    KELO_ASPECT(Name, TXProjectAspect)                                             \
    explicit Name(TXProjectManager* m = nullptr) : TXProjectAspect(m) {}           \
  };
KELO_PROJECT_ASPECT(TXProjectClosedAspect)
KELO_PROJECT_ASPECT(TXProjectLoadedAspect)
KELO_PROJECT_ASPECT(TXProjectLoadingErrorAspect)
KELO_PROJECT_ASPECT(TXProjectSavingAspect)
KELO_PROJECT_ASPECT(TXProjectStatusChangedAspect)
KELO_PROJECT_ASPECT(TXProjectFileNameChangedAspect)
#undef KELO_PROJECT_ASPECT

// The platform's modal results.
enum TXModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// Supplies file names; the base class has none (every operation answers "").
class TXProjectFileNames {
 public:
  virtual ~TXProjectFileNames() = default;
  virtual std::string NewFileName() { return {}; }
  virtual std::string OpenFileName() { return {}; }
  virtual std::string OpenTemplateName() { return {}; }
  virtual std::string ImportName(int /*index*/) { return {}; }
  virtual std::string ExportName(int /*index*/) { return {}; }
  virtual std::string SaveFileName() { return {}; }
};

// Tells the user; the base class is silent and answers No to the save question.
class TXProjectMessages {
 public:
  virtual ~TXProjectMessages() = default;
  virtual int AskToSave(const std::string& /*fileName*/) { return mrNo; }
  virtual bool Confirm() { return true; }
  virtual void NewFailed() {}
  virtual void LoadingFailed(const std::string& /*fileName*/) {}
  virtual void ImportFailed(const std::string& /*fileName*/) {}
  virtual void ExportFailed(const std::string& /*fileName*/) {}
  virtual void OtherFailed(const std::string& /*fileName*/) {}
  virtual void SavingFailed(const std::string& /*fileName*/) {}
};

enum class TXProjectBackup { pbNone, pbSingle, pbMultiple };

// How an open project file is locked against other programs (core/file_lock.h).
enum class TXProjectLocking { plNone, plShared, plExclusive };

// The message of an open that waited in vain for another program's lock.
inline constexpr std::string_view kProjectInUseText = "the project is in use by another program";

enum TXProjectErrorState : int { psNone = 0, psFailed = 1, psCancelled = 2, psFailedQuietly = 3 };

class TXProjectManager {
 public:
  TXProjectManager();
  virtual ~TXProjectManager() = default;
  TXProjectManager(const TXProjectManager&) = delete;
  TXProjectManager& operator=(const TXProjectManager&) = delete;

  bool New();
  // An empty name asks the file-name provider.
  bool Open(const std::string& fileName = {});
  bool Save();
  bool SaveAs();
  bool CloseQuery() { return Close(); }
  bool Close();

  bool Modified() const { return m_modified; }
  // Dispatches TXProjectStatusChangedAspect only when the flag changes.
  void SetModified(bool modified);
  const std::string& FileName() const { return m_fileName; }
  // Stores the name and always dispatches TXProjectFileNameChangedAspect.
  void SetFileName(const std::string& name);
  void NotifySaving();
  void NotifyClosed();

  // While busy, a failure state aborts the running operation: 1 raises the
  // recorded error, 2 (cancel) and 3 (quiet failure) raise their own codes.
  void SetErrorState(int state);
  int ErrorState() const { return m_errorState; }
  bool Busy() const { return m_busy; }

  // Locking (none by default): from an Open until Close the project file is
  // locked, shared for a reader, exclusive for a writer; Open waits up to
  // `wait` for another program's conflicting lock, then fails with
  // kProjectInUseText. A save locks the new file before it replaces the old
  // one, so a writer keeps the project locked across its saves; a save over a
  // file it did not open (save as, new) first waits for that file's lock.
  void SetLocking(TXProjectLocking locking, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    m_locking = locking;
    m_lockWait = wait;
  }

  // When set, a save never replaces an existing file: it fails when a file of
  // the project's name has appeared (for a project made new under a name that
  // was free when it was chosen).
  void SetNewFileOnly(bool newOnly) { m_newFileOnly = newOnly; }

  TXProjectBackup BackupType() const { return m_backupType; }
  void SetBackupType(TXProjectBackup type) { m_backupType = type; }

  // Providers are not owned; null means the silent base provider.
  void SetFileNames(TXProjectFileNames* names) { m_fileNames = names; }
  void SetMessages(TXProjectMessages* messages) { m_messages = messages; }
  TXProjectFileNames& FileNames() { return m_fileNames ? *m_fileNames : m_silentNames; }
  TXProjectMessages& Messages() { return m_messages ? *m_messages : m_silentMessages; }

  TXObservable& Notifications() { return m_notifications; }

  // The content callbacks, each optional. A callback reports failure by
  // throwing (EXError) or by calling SetErrorState.
  std::function<void(TXProjectManager&)> OnCloseProject;
  std::function<void(TXProjectManager&)> OnInitProject;
  std::function<void(TXProjectManager&)> OnNewProject;
  std::function<void(TXProjectManager&, TXStream&)> OnLoadProject;
  std::function<void(TXProjectManager&, const std::string& fileName)> OnSaveProject;

  // The backup name: "~bkp~" before the extension; for multiple backups the first
  // free of that and the same with 1, 2, ... inserted before the extension.
  static std::string BackupName(const std::string& fileName, bool firstFree);

 protected:
  // Hooks for managers that hold their content themselves; empty here.
  virtual void DoClose() {}
  virtual void DoClear() {}
  virtual void DoNew() {}
  virtual void DoLoad(TXStream&) {}
  virtual void DoSave(const std::string&) {}

 private:
  bool AskToSave();
  void CloseNow();
  void Dispatch(NotificationPtr n) { m_notifications.Dispatch(*n); }
  void ReplaceProjectFile(const std::string& tmp);
  // Locks the file about to be opened; false (error recorded) when it cannot be.
  bool LockForOpen(const std::string& name);
  // Locks `name` into `lock` with the manager's wait; kProjectInUseText when
  // another program held it throughout.
  bool LockFile(TXFileLock& lock, const std::string& name, bool exclusive);

  TXObservable m_notifications;
  int m_errorState = psNone;
  bool m_modified = false;
  bool m_busy = false;
  bool m_inNew = false;
  TXProjectBackup m_backupType = TXProjectBackup::pbNone;
  TXProjectLocking m_locking = TXProjectLocking::plNone;
  std::chrono::milliseconds m_lockWait{5000};
  bool m_newFileOnly = false;
  TXFileLock m_lock;
  std::string m_lockedName;  // the file m_lock is held on
  std::string m_fileName;
  TXProjectFileNames* m_fileNames = nullptr;
  TXProjectMessages* m_messages = nullptr;
  TXProjectFileNames m_silentNames;
  TXProjectMessages m_silentMessages;
};

// The manager that works through its callbacks only.
class TXDelegatedProjectManager : public TXProjectManager {};

}  // namespace kelo
