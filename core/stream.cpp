/*
 * Byte streams over owned memory, borrowed spans and file descriptors, plus helpers that read or
 * replace whole files. TXMemoryStream can hold its content as a shared TXPackedBytes with an
 * unpack function and turns it into bytes only when a read, write or resize needs them; any change
 * to the bytes drops the packed form. WriteFileAtomic writes into a temporary created exclusively
 * beside the target, syncs it and renames it over the target, unlinking the temporary on any
 * failure. Temporaries are named "<name>.tmp<pid>_<counter>", and ones left by processes that no
 * longer exist are removed before each new one is made.
 */
#include "core/stream.h"

#include <fcntl.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/errors.h"
#include "core/file_names.h"

namespace kelo {
namespace {

// Answers the absolute target, or -1 when it would be negative or pass INT64_MAX. A target past
// the end is allowed. Example: Current with pos 10 and offset -20 gives -10, so -1.
int64_t seekTarget(int64_t offset, SeekOrigin origin, int64_t pos, int64_t size) {
  int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? pos : size;
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return -1;
  return base + offset;
}

bool systemFailure(const std::string& what, const std::string& path) {
  // errno is taken first because building the message can change it; ENOENT is reported as
  // ecFileNotFound, everything else as ecSystem.
  int e = errno;
  return Fail(e == ENOENT ? ecFileNotFound : ecSystem, e, what + " \"" + path + "\": " + std::strerror(e));
}

}  // namespace

int64_t TXStream::CopyFrom(TXStream& source, int64_t count) {
  // A negative count means everything from the source's position to its end.
  if (count < 0) {
    int64_t pos = source.Position();
    int64_t size = source.Size();
    if (pos < 0 || size < 0) return 0;
    count = std::max<int64_t>(0, size - pos);
  }
  // The buffer is at most 1 MiB (1 << 20), so 3 MiB is copied in three chunks. A count of 0 makes
  // an empty buffer and copies nothing. The result is the bytes copied; a short read or short
  // write ends the copy early.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 1 << 20)));
  int64_t done = 0;
  while (done < count) {
    size_t chunk = static_cast<size_t>(std::min<int64_t>(count - done, static_cast<int64_t>(buffer.size())));
    size_t got = source.Read(buffer.data(), chunk);
    if (got == 0) break;
    if (Write(buffer.data(), got) != got) break;
    done += static_cast<int64_t>(got);
  }
  return done;
}

// --- TXMemoryStream ---

void TXMemoryStream::UnpackNow() const {
  std::vector<uint8_t> bytes;
  // An unpacked size other than the recorded one counts as damage too.
  if (!m_packed->unpack(*m_packed, bytes) || bytes.size() != m_packed->size) {
    Fail(ecChecksum, 0, "damaged compressed data");
    errors::Raise();
  }
  m_data = std::move(bytes);
  m_unread = false;
}

size_t TXMemoryStream::Read(void* buffer, size_t count) {
  // ContentSize is checked before Unpack so a read at or past the end does not unpack.
  if (count == 0 || m_pos >= ContentSize()) return 0;
  Unpack();
  size_t n = std::min(count, m_data.size() - m_pos);
  std::memcpy(buffer, m_data.data() + m_pos, n);
  m_pos += n;
  return n;
}

size_t TXMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  Unpack();
  // After any write the packed form no longer matches the bytes.
  m_packed.reset();
  // Bytes over the present ones replace them; the rest is appended without
  // being zero-filled first (only a gap behind the end is).
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  // Example: 4 bytes, position 6, writing 3 bytes: resize to 6 (two zeros), over is 0, three bytes
  // appended, size 9.
  if (m_pos > m_data.size()) m_data.resize(m_pos);
  const size_t over = std::min(count, m_data.size() - m_pos);
  if (over) std::memcpy(m_data.data() + m_pos, bytes, over);
  m_data.insert(m_data.end(), bytes + over, bytes + count);
  m_pos += count;
  return count;
}

int64_t TXMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t t = seekTarget(offset, origin, static_cast<int64_t>(m_pos), Size());
  if (t < 0) return -1;
  m_pos = static_cast<size_t>(t);
  return t;
}

bool TXMemoryStream::SetSize(int64_t size) {
  if (size < 0) return false;
  // Content still held only packed with the same size needs no unpacking.
  if (m_unread && static_cast<uint64_t>(size) == m_packed->size) return true;
  Unpack();
  // The packed form is kept only while the size stays the same.
  if (static_cast<uint64_t>(size) != m_data.size()) m_packed.reset();
  m_data.resize(static_cast<size_t>(size));
  // Keeps the position inside the shortened content.
  m_pos = std::min(m_pos, m_data.size());
  return true;
}

// Hands the bytes over and leaves the stream empty at position 0.
std::vector<uint8_t> TXMemoryStream::TakeBytes() {
  Unpack();
  m_pos = 0;
  m_packed.reset();
  return std::exchange(m_data, {});
}

void TXMemoryStream::Clear() {
  m_data.clear();
  m_pos = 0;
  m_packed.reset();
  m_unread = false;
}

void TXMemoryStream::AssignContent(const TXMemoryStream& source) {
  if (&source == this) return;
  m_data = source.m_data;
  m_pos = 0;
  // The packed form is shared by pointer, not copied, and is read only (const).
  m_packed = source.m_packed;
  m_unread = source.m_unread;
}

bool TXMemoryStream::SetPacked(std::shared_ptr<const TXPackedBytes> packed) {
  // The packed form must describe the present content, so its size must match; a null pointer just
  // drops it.
  if (packed && packed->size != ContentSize()) return false;
  // When the content exists only as a different packed form, it is unpacked first so replacing
  // that form does not lose it.
  if (m_unread && packed != m_packed) Unpack();
  m_packed = std::move(packed);
  return true;
}

bool TXMemoryStream::SameContent(const TXMemoryStream& other) const {
  if (ContentSize() != other.ContentSize()) return false;
  // The same packed object, or equal compressed bytes, proves equal content without unpacking.
  if (m_packed && other.m_packed && (m_packed == other.m_packed || m_packed->zlib == other.m_packed->zlib))
    return true;
  return Bytes() == other.Bytes();
}

bool TXMemoryStream::SetPackedContent(std::shared_ptr<const TXPackedBytes> packed) {
  // Replaces the content lazily; without an unpack function it could never be read, so it is
  // refused.
  if (!packed || !packed->unpack) return false;
  m_data = {};
  m_pos = 0;
  m_packed = std::move(packed);
  m_unread = true;
  return true;
}

// --- TXSpanStream ---

size_t TXSpanStream::Read(void* buffer, size_t count) {
  // Reads from the borrowed bytes; nothing here writes to them.
  if (count == 0 || m_pos >= m_data.size()) return 0;
  size_t n = std::min(count, m_data.size() - m_pos);
  std::memcpy(buffer, m_data.data() + m_pos, n);
  m_pos += n;
  return n;
}

int64_t TXSpanStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t t = seekTarget(offset, origin, static_cast<int64_t>(m_pos), Size());
  if (t < 0) return -1;
  m_pos = static_cast<size_t>(t);
  return t;
}

// --- TXFileStream ---

TXFileStream::~TXFileStream() { Close(); }

bool TXFileStream::Open(const std::string& path, FileMode mode) {
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case FileMode::Read: flags |= O_RDONLY; break;
    case FileMode::ReadWrite: flags |= O_RDWR; break;
    case FileMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    // CreateNew fails on any existing file and on a symbolic link at the path, which is what
    // temporaries rely on.
    case FileMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  m_fd = ::open(path.c_str(), flags, 0644);
  if (m_fd < 0) return systemFailure("cannot open", path);
  m_path = path;
  return true;
}

void TXFileStream::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool TXFileStream::Sync() { return m_fd >= 0 && ::fsync(m_fd) == 0; }

size_t TXFileStream::Read(void* buffer, size_t count) {
  size_t done = 0;
  // Loops over partial reads and retries EINTR; a result below count means end of file or an
  // error.
  while (m_fd >= 0 && done < count) {
    ssize_t n = ::read(m_fd, static_cast<uint8_t*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t TXFileStream::Write(const void* buffer, size_t count) {
  size_t done = 0;
  while (m_fd >= 0 && done < count) {
    ssize_t n = ::write(m_fd, static_cast<const uint8_t*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

int64_t TXFileStream::Seek(int64_t offset, SeekOrigin origin) {
  if (m_fd < 0) return -1;
  int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(m_fd, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t TXFileStream::Size() {
  struct stat st {};
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool TXFileStream::SetSize(int64_t size) {
  if (m_fd < 0 || size < 0 || ::ftruncate(m_fd, static_cast<off_t>(size)) != 0) return false;
  // Truncating below the position moves the position back to the new end.
  if (Position() > size) Seek(size, SeekOrigin::Begin);
  return true;
}

// --- whole files ---

bool ReadFile(const std::string& path, std::vector<uint8_t>& out, int64_t maxSize) {
  out.clear();
  TXFileStream f;
  if (!f.Open(path, FileMode::Read)) return false;
  int64_t size = f.Size();
  if (size < 0) return systemFailure("cannot read", path);
  // The limit is checked before anything is allocated.
  if (size > maxSize) return Fail(ecRead, 0, "file \"" + path + "\" is too large");
  out.resize(static_cast<size_t>(size));
  // On failure `out` is left empty rather than partly filled.
  if (!f.ReadExact(out.data(), out.size())) {
    out.clear();
    return Fail(ecRead, 0, "cannot read \"" + path + "\"");
  }
  return true;
}

bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes) {
  // The span overload writes the bytes in one call through the stream overload.
  return WriteFileAtomic(path, [bytes](TXStream& out) { return out.WriteBytes(bytes); });
}

namespace {

std::atomic<unsigned> g_temporaryCounter{0};

// "<folder>/" and the name of `path`.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  // The folder keeps its slash: "/a/b.reg" gives "/a/" and "b.reg"; no slash gives "" and the
  // whole path.
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The name a temporary for `name` starts with, before the pid.
std::string TemporaryStem(const std::string& name) {
  // "x.reg" becomes "x.reg.tmp"; "x.tmp" stays; a name of just ".tmp" gets the suffix again.
  const std::string suffix = ".tmp";
  bool hasSuffix = name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  return hasSuffix ? name : name + suffix;
}

// The pid in "<digits>[_<digits>]" at the start of `rest`, or 0 when it does
// not start so; `rest` is left at what follows.
pid_t TakeTemporaryPid(std::string_view& rest) {
  size_t i = 0;
  int64_t pid = 0;
  // Digits stop counting once the pid reaches 2^31, which then fails the range check.
  while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && pid < (int64_t{1} << 31))
    pid = pid * 10 + (rest[i++] - '0');
  // Example: "123_4.tmp" answers 123 and leaves ".tmp"; "0_1" and "_4" answer 0.
  if (i == 0 || pid <= 0 || pid >= (int64_t{1} << 31)) return 0;
  if (i < rest.size() && rest[i] == '_') {
    const size_t digits = ++i;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i;
    if (i == digits) return 0;
  }
  rest.remove_prefix(i);
  return static_cast<pid_t>(pid);
}

// The pid in "<digits>[_<digits>]", or 0 when `rest` is not of that form. A
// temporary of a temporary, "<digits>[_<digits>].tmp<digits>[_<digits>]" (a
// save that writes a whole file under a temporary name of its own, through
// another temporary), counts too when both name the same process.
pid_t TemporaryPid(std::string_view rest) {
  const pid_t pid = TakeTemporaryPid(rest);
  if (pid == 0 || rest.empty()) return pid;
  constexpr std::string_view kNested = ".tmp";
  if (rest.substr(0, kNested.size()) != kNested) return 0;
  rest.remove_prefix(kNested.size());
  // Example: "77_3.tmp77_5" answers 77; "77_3.tmp78_1" answers 0.
  return TakeTemporaryPid(rest) == pid && rest.empty() ? pid : 0;
}

}  // namespace

int RemoveStaleTemporaries(const std::string& path) {
  auto [folder, name] = SplitPath(path);
  // The stems of this naming and of the doubled ".tmp.tmp" that older saves left.
  const std::string stems[] = {TemporaryStem(name), name + ".tmp"};
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view entryName(entry->d_name);
    for (const std::string& stem : stems) {
      if (entryName.size() <= stem.size() || entryName.substr(0, stem.size()) != stem) continue;
      // Only names that continue with a valid pid form are candidates.
      pid_t pid = TemporaryPid(entryName.substr(stem.size()));
      // A process that still runs may be writing it.
      if (pid == 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
      // Only plain files of this user: never a link or anything someone else owns.
      struct stat st {};
      if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
          st.st_uid != ::getuid())
        continue;
      // Unlinking relative to the directory descriptor removes the entry that was just checked, by
      // its name in that directory.
      if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
      // One stem match is enough; a name matching both stems is not handled twice.
      break;
    }
  }
  ::closedir(dir);
  // Answers the count removed; an unreadable folder counts as none removed.
  return removed;
}

bool CreateTemporaryBeside(const std::string& path, TXFileStream& file, std::string& tempPath) {
  RemoveStaleTemporaries(path);
  // Names are "<path>.tmp<pid>_<n>"; the atomic counter keeps threads of one process apart.
  const std::string stem = TemporaryStem(path) + std::to_string(::getpid()) + "_";
  // At most 100 names are tried; only EEXIST or ELOOP moves on to the next number.
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = stem + std::to_string(g_temporaryCounter++);
    if (file.Open(tempPath, FileMode::CreateNew)) return true;
    // Taken (by a file or a planted link): the next number.
    if (errors::LastDetail() != EEXIST && errors::LastDetail() != ELOOP) break;
  }
  tempPath.clear();
  // The reason names the file being saved, not the temporary.
  const int error = errors::LastDetail();
  return Fail(ecSystem, error, "cannot write \"" + path + "\": " + std::strerror(error));
}

std::string FreeTemporaryName(const std::string& path) {
  // Only finds a name; nothing is created, so the name can be taken before it is used.
  const std::string stem = TemporaryStem(path) + std::to_string(::getpid()) + "_";
  std::string name = stem + "0";
  for (int i = 1; PathExists(name); ++i) name = stem + std::to_string(i);
  return name;
}

bool WriteFileAtomic(const std::string& path, const std::function<bool(TXStream&)>& write) {
  std::string tmp;
  TXFileStream f;
  if (!CreateTemporaryBeside(path, f, tmp)) return false;
  // Syncing before the rename means the replaced file is never one whose data is not yet on disk.
  bool ok = write(f) && f.Sync();
  f.Close();
  if (!ok) {
    ::unlink(tmp.c_str());
    return Fail(ecWrite, errno, "cannot write \"" + path + "\"");
  }
  // The temporary lies in the same folder as the target, so rename replaces the target in one
  // step.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return Fail(ecWrite, e, "cannot replace \"" + path + "\": " + std::strerror(e));
  }
  return true;
}

}  // namespace kelo
