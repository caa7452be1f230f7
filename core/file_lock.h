#pragma once

// An advisory lock (flock) on a file, so that one program at a time writes a
// file while others that only read it may share it.
//
// The lock sits on the file itself, not on a lock file beside it. Files are
// replaced by renaming a new file over them, so the lock follows the file's
// current contents: Lock checks, once it holds the lock, that the name still
// leads to the file it locked and starts again on the new file when it does
// not; and a writer that replaces the file locks the new file (LockNew) before
// the rename, so the lock never leaves the name unguarded.
//
// Failures return false and record ecSystem (4) with errno in the detail;
// EWOULDBLOCK when another program held the lock for the whole wait.

#include <chrono>
#include <string>

namespace kelo {

class TXFileLock {
 public:
  TXFileLock() = default;
  ~TXFileLock();
  TXFileLock(const TXFileLock&) = delete;
  TXFileLock& operator=(const TXFileLock&) = delete;

  // Locks the file at `path`, shared or exclusive, waiting up to `wait` while
  // another program holds a lock that conflicts. A lock held before is let go.
  bool Lock(const std::string& path, bool exclusive, std::chrono::milliseconds wait);
  // Takes the exclusive lock of a file nobody else knows yet (the new file that
  // is about to replace another by rename); fails at once when it is taken.
  bool LockNew(const std::string& path);
  void Unlock();
  bool Locked() const { return m_fd >= 0; }
  bool Exclusive() const { return m_exclusive; }
  void Swap(TXFileLock& other) noexcept;

 private:
  int m_fd = -1;
  bool m_exclusive = false;
};

}  // namespace kelo
