#pragma once

// Streams that compress into, or decompress from, another stream as zlib
// streams (zlib header, window 15). Progress, when given, is reported on the
// section in whole percent of the bytes handled (0..100).

#include <cstdint>
#include <string>

#include "core/progress.h"
#include "core/stream.h"
#include "persist/container_format.h"
#include "persist/zlib_codec.h"

namespace kelo {

// Compresses what is written to it into `target` (which must outlive it). The
// zlib stream is completed by Finish or by the destructor.
class TXZCompressionStream : public TXStream {
 public:
  // Levels: zcNone (stored blocks), zcFastest, zcDefault (zlib's 6), zcMax (9).
  explicit TXZCompressionStream(TXStream& target, TXZCompressionLevel level = zcDefault);
  ~TXZCompressionStream() override;

  size_t Write(const void* buffer, size_t count) override { return Write(buffer, count, nullptr); }
  size_t Write(const void* buffer, size_t count, TXProgress* progress);
  // Compresses `count` bytes of `source` from its position; a count of 0 means
  // the whole source from its first byte. Returns the bytes taken from source.
  int64_t CopyFrom(TXStream& source, int64_t count, TXProgress* progress);
  // Completes the zlib stream; later writes fail.
  bool Finish();
  bool Failed() const { return m_failed; }
  uint64_t BytesOut() const { return m_deflater.BytesOut(); }

  // Not readable; the position and size are the bytes written so far.
  size_t Read(void*, size_t) override { return 0; }
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(m_deflater.BytesIn()); }
  bool SetSize(int64_t) override { return false; }

 private:
  TXZDeflater m_deflater;
  bool m_finished = false;
  bool m_failed = false;
};

// Decompresses one zlib stream read from `source` (from its position; the
// source must outlive it). Reading stops with a failure when the data is
// damaged or when more than `limit` bytes would come out.
class TXZDecompressionStream : public TXStream {
 public:
  explicit TXZDecompressionStream(TXStream& source, uint64_t limit = container::kMaxInflatedSize);

  size_t Read(void* buffer, size_t count) override { return Read(buffer, count, nullptr); }
  size_t Read(void* buffer, size_t count, TXProgress* progress);
  // Reads chunks of 65,536 bytes until a read yields nothing and writes them to
  // `target`; returns the bytes written. `total` (the expected count, 0 when
  // unknown) is what progress is measured against.
  int64_t CopyTo(TXStream& target, int64_t total, TXProgress* progress);
  // True when the zlib stream ended properly; false after a failure or while
  // more is to come.
  bool Finished() const { return m_inflater.Finished(); }
  bool Failed() const { return m_inflater.Failed() || m_tooLarge; }
  std::string FailureText() const;

  // Not writable; the position and size are the bytes read so far.
  size_t Write(const void*, size_t) override { return 0; }
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(m_inflater.BytesOut()); }
  bool SetSize(int64_t) override { return false; }

 private:
  TXZInflater m_inflater;
  uint64_t m_limit;
  bool m_tooLarge = false;
};

}  // namespace kelo
