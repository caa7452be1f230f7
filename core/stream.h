#pragma once

// Byte streams: the one stream abstraction every layer reads and writes through
// (containers, object text, codecs, carried files).
//
// A stream has a position and a size. Read and Write move the position and return
// how many bytes they moved; short counts mean end of stream or failure. No stream
// operation throws; failures are short counts or false.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kelo {

enum class SeekOrigin { Begin, Current, End };

class TXStream {
 public:
  virtual ~TXStream() = default;

  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t count) = 0;
  // Returns the new position, or -1 when the position would be negative or the
  // stream cannot seek. Seeking beyond the end is allowed; a later Write fills.
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual int64_t Size() = 0;
  // Truncates or extends; the position is limited to the new size.
  virtual bool SetSize(int64_t size) = 0;

  int64_t Position() { return Seek(0, SeekOrigin::Current); }
  bool SetPosition(int64_t pos) { return pos >= 0 && Seek(pos, SeekOrigin::Begin) == pos; }

  // All-or-nothing helpers: true only when exactly count bytes moved.
  bool ReadExact(void* buffer, size_t count) { return Read(buffer, count) == count; }
  bool WriteExact(const void* buffer, size_t count) { return Write(buffer, count) == count; }
  bool WriteBytes(std::span<const uint8_t> bytes) { return WriteExact(bytes.data(), bytes.size()); }

  // Copies count bytes from source's position (count < 0: to its end). Returns
  // the bytes copied; a short count means a failure on either side.
  int64_t CopyFrom(TXStream& source, int64_t count = -1);
};

// One complete zlib stream of a memory stream's whole content, kept beside the
// content so that storing the same bytes compressed again is a copy instead of
// a second deflate (persist/container_block.h).
struct TXPackedBytes {
  std::vector<uint8_t> zlib;  // the zlib stream
  uint32_t crc = 0;           // CRC-32 of the uncompressed bytes
  uint64_t size = 0;          // the uncompressed byte count
  int level = 0;              // the zlib level (0..9) that made the stream
  // Inflates `zlib` into `out` (replacing what it holds) and checks the size
  // and the CRC: set by the reader that made this form, so that a memory
  // stream can hold only this form and inflate it when its bytes are first
  // needed (TXMemoryStream::SetPackedContent).
  bool (*unpack)(const TXPackedBytes& packed, std::vector<uint8_t>& out) = nullptr;
};

// A growable stream in memory.
//
// It may carry the packed form of its content (TXPackedBytes). Every change of
// the content drops it: Write, SetSize, Clear, TakeBytes and the writable
// Bytes(). Copies share it (it is never changed once made).
//
// It may also hold only the packed form (SetPackedContent): the bytes are
// inflated once, when they are first read (Read, Bytes, TakeBytes) or changed.
// Size, Packed and copies do not inflate. Inflating a form that does not
// unpack (which its reader checked already) raises EXError (ecChecksum). As
// with any other first read, one such stream must not be read from two
// threads at once before its bytes are there.
class TXMemoryStream : public TXStream {
 public:
  TXMemoryStream() = default;
  explicit TXMemoryStream(std::vector<uint8_t> bytes) : m_data(std::move(bytes)) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(ContentSize()); }
  bool SetSize(int64_t size) override;

  // The size of the content, without inflating held-only packed bytes.
  uint64_t ContentSize() const { return m_unread ? m_packed->size : m_data.size(); }

  const std::vector<uint8_t>& Bytes() const {
    Unpack();
    return m_data;
  }
  // Writable bytes: the packed form is dropped, as the caller may change them.
  std::vector<uint8_t>& Bytes() {
    Unpack();
    m_packed.reset();
    return m_data;
  }
  std::vector<uint8_t> TakeBytes();
  void Clear();

  // The bytes and the packed form of `source`, with the position at 0.
  void AssignContent(const TXMemoryStream& source);

  // The packed form of the present content, or null.
  const TXPackedBytes* Packed() const { return m_packed.get(); }
  const std::shared_ptr<const TXPackedBytes>& SharedPacked() const { return m_packed; }
  // Attaches a packed form; one whose size is not the content's is refused.
  bool SetPacked(std::shared_ptr<const TXPackedBytes> packed);
  // Makes the content the bytes `packed` stands for, held only in that form
  // until they are needed; the position goes to 0. A form without an unpack
  // routine is refused.
  bool SetPackedContent(std::shared_ptr<const TXPackedBytes> packed);
  // Whether the content equals `other`'s: equal when both carry the same zlib
  // stream (the packed form always stands for the content), else compared
  // byte for byte.
  bool SameContent(const TXMemoryStream& other) const;
  // Whether the content is held only in its packed form (not inflated yet).
  bool HoldsOnlyPacked() const { return m_unread; }
  // Whether readers and writers of compressed blocks should keep the packed
  // form with this stream (pictures, which are stored again unchanged).
  bool KeepPacked() const { return m_keepPacked; }
  void SetKeepPacked(bool keep) { m_keepPacked = keep; }

 private:
  // Inflates held-only packed bytes into m_data.
  void Unpack() const {
    if (m_unread) UnpackNow();
  }
  void UnpackNow() const;

  mutable std::vector<uint8_t> m_data;
  size_t m_pos = 0;
  std::shared_ptr<const TXPackedBytes> m_packed;
  mutable bool m_unread = false;  // the content is m_packed's, not inflated yet
  bool m_keepPacked = false;
};

// A read-only stream over bytes owned by someone else; they must outlive it.
class TXSpanStream : public TXStream {
 public:
  explicit TXSpanStream(std::span<const uint8_t> bytes) : m_data(bytes) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void*, size_t) override { return 0; }
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(m_data.size()); }
  bool SetSize(int64_t) override { return false; }

 private:
  std::span<const uint8_t> m_data;
  size_t m_pos = 0;
};

enum class FileMode {
  Read,       // existing file, read only
  ReadWrite,  // existing file, read and write
  Create,     // create or truncate, read and write
  CreateNew,  // a new file only (never an existing one, never through a link), read and write
};

// A stream over a file. Open() records ecFileNotFound (31) or ecSystem (4) with
// the file name in the error record when the file cannot be opened.
class TXFileStream : public TXStream {
 public:
  TXFileStream() = default;
  ~TXFileStream() override;
  TXFileStream(const TXFileStream&) = delete;
  TXFileStream& operator=(const TXFileStream&) = delete;

  bool Open(const std::string& path, FileMode mode);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  // Flushes the file's data to the disk (fsync).
  bool Sync();
  const std::string& Path() const { return m_path; }

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override;
  bool SetSize(int64_t size) override;

 private:
  int m_fd = -1;
  std::string m_path;
};

// Whole-file helpers. ReadFile refuses files larger than maxSize (ecRead).
bool ReadFile(const std::string& path, std::vector<uint8_t>& out, int64_t maxSize = int64_t{1} << 32);
// A new temporary file beside `path` that a save writes whole before renaming
// it over `path`: "<path>.tmp<pid>_<n>" (a `path` that already ends in ".tmp"
// gets no second ".tmp"). It is created exclusively and never through a link, so
// nothing planted under a guessed name is written to. Temporaries of the same
// naming left by a process that no longer runs (a save killed half way) are
// removed first.
bool CreateTemporaryBeside(const std::string& path, TXFileStream& file, std::string& tempPath);
// The first name of that naming, counting <n> from 0, at which nothing exists yet:
// for a caller that has another writer make the file (which must then create it
// exclusively, as the name can be taken in between).
std::string FreeTemporaryName(const std::string& path);
// Removes the temporaries of CreateTemporaryBeside's naming for `path` whose
// process no longer runs, and the temporaries of those temporaries (a save
// that writes its own temporary through another); the number removed.
int RemoveStaleTemporaries(const std::string& path);
// Replaces the file atomically: the bytes go to a temporary file in the same
// folder (CreateTemporaryBeside), which is synced and renamed over the target.
// The target is never left half-written.
bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes);
// The same for content written piece by piece: `write` fills the temporary
// file; when it returns false the target stays as it was.
bool WriteFileAtomic(const std::string& path, const std::function<bool(TXStream&)>& write);

}  // namespace kelo
