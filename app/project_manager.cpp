#include "app/project_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/app_startup.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/macros.h"
#include "core/stream.h"

namespace kelo {
namespace fs = std::filesystem;

namespace {

// Runs one step of an action; false when it ended by an exception. EXError is how a
// step ends a failing or cancelled action (SetErrorState, a filer's raise): its
// failure is on record already. Any other std::exception (a library's, out of
// memory) is recorded with its cause, so that the message names it; anything else
// is a fault and is not caught here.
template <class Work>
bool Guarded(Work&& work) {
  try {
    work();
    return true;
  } catch (const EXError&) {
    return false;
  } catch (const std::exception& e) {
    errors::SetError(ecGeneral, 0, std::string("unexpected failure: ") + e.what());
    return false;
  }
}

}  // namespace

TXProjectManager::TXProjectManager() = default;

std::string TXProjectManager::BackupName(const std::string& fileName, bool firstFree) {
  const std::string name = InsertBeforeExtension(fileName, "~bkp~");
  return firstFree ? FirstFreeName(name) : name;
}

void TXProjectManager::SetErrorState(int state) {
  m_errorState = state;
  if (!m_busy) return;
  switch (state) {
    case psFailed: errors::Raise();
    case psCancelled: throw EXError(ecSkipped);
    case psFailedQuietly: throw EXError(ecAborted);
    default: break;
  }
}

void TXProjectManager::SetModified(bool modified) {
  if (modified == m_modified) return;
  m_modified = modified;
  Dispatch(MakeNotification<TXProjectStatusChangedAspect>(nullptr, this));
}

void TXProjectManager::SetFileName(const std::string& name) {
  m_fileName = name;
  Dispatch(MakeNotification<TXProjectFileNameChangedAspect>(nullptr, this));
}

void TXProjectManager::NotifySaving() { Dispatch(MakeNotification<TXProjectSavingAspect>(nullptr, this)); }
void TXProjectManager::NotifyClosed() { Dispatch(MakeNotification<TXProjectClosedAspect>(nullptr, this)); }

bool TXProjectManager::AskToSave() {
  if (!m_modified) return true;
  switch (Messages().AskToSave(m_fileName)) {
    case mrCancel: return false;
    case mrYes: return Save();
    case mrNo: SetModified(false); return true;
    default: return true;
  }
}

void TXProjectManager::CloseNow() {
  m_lock.Unlock();
  m_lockedName.clear();
  DoClose();
  if (OnCloseProject) OnCloseProject(*this);
  NotifyClosed();
  SetModified(false);
}

bool TXProjectManager::Close() {
  bool closed = false;
  Guarded([&] {
    if (m_modified) {
      if (!AskToSave()) return;
      SetModified(false);
    }
    CloseNow();
    closed = true;
  });
  return closed;
}

bool TXProjectManager::New() {
  if (m_inNew) return true;
  m_errorState = psNone;
  m_inNew = true;
  if (!Close()) {
    m_inNew = false;
    return false;
  }
  m_busy = true;
  const bool done = Guarded([&] {
    SetModified(false);
    SetFileName({});
    DoClear();
    if (OnInitProject) OnInitProject(*this);
    DoNew();
    if (OnNewProject) OnNewProject(*this);
    Dispatch(MakeNotification<TXProjectLoadedAspect>(nullptr, this));
  });
  if (!done && m_errorState == psNone) m_errorState = psFailed;
  m_busy = false;
  SetModified(false);
  if (m_errorState == psFailed) Messages().NewFailed();
  m_inNew = false;
  return m_errorState == psNone;
}

bool TXProjectManager::Open(const std::string& fileName) {
  m_errorState = psNone;
  // Keeping the current project (Cancel in the save question) is not a failure.
  if (!Close()) return true;
  m_busy = true;
  std::string name = fileName;
  const bool done = Guarded([&] {
    if (name.empty()) name = FileNames().OpenFileName();
    if (name.empty()) SetErrorState(psCancelled);
    SetModified(false);
    SetFileName({});
    DoClear();
    if (OnInitProject) OnInitProject(*this);
    if (!LockForOpen(name)) SetErrorState(psFailed);
    TXFileStream file;
    if (!file.Open(name, FileMode::Read)) SetErrorState(psFailed);
    DoLoad(file);
    if (OnLoadProject) OnLoadProject(*this, file);
    file.Close();
    SetFileName(name);
    Dispatch(MakeNotification<TXProjectLoadedAspect>(nullptr, this));
  });
  if (!done && m_errorState == psNone) m_errorState = psFailed;
  m_busy = false;
  SetModified(false);
  if (m_errorState != psNone) {
    m_lock.Unlock();
    m_lockedName.clear();
  }
  if (m_errorState == psFailed) Messages().LoadingFailed(name);
  if (m_errorState == psFailed || m_errorState == psFailedQuietly)
    Dispatch(MakeNotification<TXProjectLoadingErrorAspect>(nullptr, this));
  return m_errorState == psNone;
}

bool TXProjectManager::LockForOpen(const std::string& name) {
  if (m_locking == TXProjectLocking::plNone) return true;
  if (!LockFile(m_lock, name, m_locking == TXProjectLocking::plExclusive)) return false;
  m_lockedName = name;
  return true;
}

bool TXProjectManager::LockFile(TXFileLock& lock, const std::string& name, bool exclusive) {
  if (lock.Lock(name, exclusive, m_lockWait)) return true;
  if (errors::LastDetail() == EWOULDBLOCK) Fail(ecSystem, EWOULDBLOCK, std::string(kProjectInUseText));
  return false;
}

void TXProjectManager::ReplaceProjectFile(const std::string& tmp) {
  // The project file is replaced by one rename, so that a crash at any moment
  // leaves either the old or the new project file in place, never neither. A
  // backup is a copy of the old file made before the rename.
  if (m_backupType != TXProjectBackup::pbNone && PathExists(m_fileName)) {
    std::string backup = BackupName(m_fileName, m_backupType == TXProjectBackup::pbMultiple);
    std::error_code ec;
    if (PathExists(backup)) {
      fs::permissions(backup, fs::perms::owner_write, fs::perm_options::add, ec);
      fs::remove(backup, ec);
    }
    if (!fs::copy_file(m_fileName, backup, fs::copy_options::overwrite_existing, ec)) {
      Fail(ecWrite, ec.value(), "cannot back up \"" + m_fileName + "\": " + ec.message());
      SetErrorState(psFailed);
    }
  }
  // The new file is locked before it takes the project's name, so that no other
  // program can lock the project between the rename and this one's next step.
  // A file of that name that this manager did not open may be another
  // program's project: it is replaced only while no one else holds it.
  TXFileLock target;
  if (m_locking != TXProjectLocking::plNone && m_lockedName != m_fileName && PathExists(m_fileName) &&
      !LockFile(target, m_fileName, true))
    SetErrorState(psFailed);
  TXFileLock newLock;
  if (m_locking != TXProjectLocking::plNone && !newLock.LockNew(tmp)) SetErrorState(psFailed);
  const int renamed = m_newFileOnly ? ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, m_fileName.c_str(), RENAME_NOREPLACE)
                                    : ::rename(tmp.c_str(), m_fileName.c_str());
  if (renamed != 0) {
    int e = errno;
    Fail(ecWrite, e,
         e == EEXIST ? "\"" + m_fileName + "\" already exists"
                     : "cannot replace \"" + m_fileName + "\": " + std::strerror(e));
    SetErrorState(psFailed);
  }
  if (newLock.Locked()) {
    m_lock.Swap(newLock);
    m_lockedName = m_fileName;
  }
}

bool TXProjectManager::Save() {
  m_errorState = psNone;
  m_busy = true;
  std::string tmp;
  const bool done = Guarded([&] {
    NotifySaving();
    std::string name = m_fileName;
    if (name.empty()) {
      name = FileNames().SaveFileName();
      m_fileName = name;
    }
    if (name.empty()) SetErrorState(psCancelled);
    SetFileName(name);
    // What an earlier save of this file that was killed half way left behind.
    RemoveStaleTemporaries(name);
    tmp = FreeTemporaryName(name);
    DoSave(tmp);
    if (OnSaveProject) OnSaveProject(*this, tmp);
    if (!PathExists(tmp)) {
      Fail(ecWrite, 0, "the project was not written");
      SetErrorState(psFailed);
    }
    ReplaceProjectFile(tmp);
    SetModified(false);
  });
  if (!done && m_errorState == psNone) m_errorState = psFailed;
  // A failed save leaves no temporary file behind; the old project file is untouched.
  if (m_errorState != psNone && !tmp.empty() && PathExists(tmp)) ::unlink(tmp.c_str());
  // The user knows the project by its name, not by the temporary file's.
  if (m_errorState != psNone && !tmp.empty()) {
    const TXErrorData e = errors::Current();
    if (e.text.find(tmp) != std::string::npos) errors::SetError(e.code, e.detail, ReplaceAll(e.text, tmp, m_fileName));
  }
  m_busy = false;
  if (m_errorState == psFailed) Messages().SavingFailed(m_fileName);
  return m_errorState == psNone;
}

bool TXProjectManager::SaveAs() {
  std::string name;
  if (!Guarded([&] { name = FileNames().SaveFileName(); })) name.clear();
  if (name.empty()) return true;
  m_fileName = name;
  return Save();
}

}  // namespace kelo
