/*
 * Implements TXFileLock with flock on a descriptor the object owns. m_fd is -1 whenever no lock is
 * held. Unlock, the destructor and each Lock or LockNew call release any earlier lock by closing
 * that descriptor. Lock polls a non-blocking flock until a deadline, and each failure records
 * ecSystem through Fail.
 */
#include "core/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "core/errors.h"

namespace kelo {

namespace {

// Interval between lock attempts while another program holds a conflicting lock.
constexpr auto kPoll = std::chrono::milliseconds(20);

bool systemFailure(int e, const std::string& what) {
  return Fail(ecSystem, e, what + ": " + std::strerror(e));
}

}  // namespace

TXFileLock::~TXFileLock() { Unlock(); }

void TXFileLock::Unlock() {
  if (m_fd >= 0) ::close(m_fd);  // closing the only descriptor lets the lock go
  m_fd = -1;
  m_exclusive = false;
}

void TXFileLock::Swap(TXFileLock& other) noexcept {
  std::swap(m_fd, other.m_fd);
  std::swap(m_exclusive, other.m_exclusive);
}

bool TXFileLock::Lock(const std::string& path, bool exclusive, std::chrono::milliseconds wait) {
  Unlock();
  // The deadline is fixed once, so restarts after a replaced file share one wait. A wait of 0
  // tries each opened file once.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return systemFailure(errno, "cannot open \"" + path + "\"");
    while (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      const int e = errno;
      // EINTR is retried like a busy lock; any other errno fails at once.
      if (e != EWOULDBLOCK && e != EINTR) {
        ::close(fd);
        return systemFailure(e, "cannot lock \"" + path + "\"");
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ::close(fd);
        return Fail(ecSystem, EWOULDBLOCK, "\"" + path + "\" is in use by another program");
      }
      std::this_thread::sleep_for(kPoll);
    }
    // The holder we waited for may have replaced the file: the lock must be on
    // the file the name leads to now.
    struct stat held {}, named {};
    // If either stat fails or the device and inode differ, the descriptor is closed and the loop
    // reopens the name.
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      m_fd = fd;
      m_exclusive = exclusive;
      return true;
    }
    ::close(fd);
  }
}

bool TXFileLock::LockNew(const std::string& path) {
  Unlock();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return systemFailure(errno, "cannot open \"" + path + "\"");
  // There is no polling and no identity check, because no other program can have replaced a file
  // that is not yet published.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    return systemFailure(e, "cannot lock \"" + path + "\"");
  }
  m_fd = fd;
  m_exclusive = true;
  return true;
}

}  // namespace kelo
