/*
 * Implements the zlib compression and decompression streams over TXZDeflater and TXZInflater.
 * Writes and copies are fed to the deflater in pieces of at most kZChunkSize, while reads pull
 * from the inflater and keep to a byte limit. Neither stream can move: Seek only answers a query
 * of the current position. That position is the count of bytes taken in when compressing and given
 * out when decompressing.
 */
#include "streams/zlib_streams.h"

#include <algorithm>
#include <vector>

#include "persist/container_block.h"

namespace kelo {

namespace {

// The zlib streams only move forward: a seek may only ask where they are.
int64_t positionQuery(int64_t position, int64_t offset, SeekOrigin origin) {
  // With position 5: Seek(0, Current), Seek(0, End) and Seek(5, Begin) give 5; Seek(0, Begin)
  // gives -1 unless the position is 0; any other call gives -1.
  const bool query = offset == 0 ? origin != SeekOrigin::Begin || position == 0
                                 : origin == SeekOrigin::Begin && offset == position;
  return query ? position : -1;
}

}  // namespace

// --- TXZCompressionStream ---

TXZCompressionStream::TXZCompressionStream(TXStream& target, TXZCompressionLevel level)
    : m_deflater(target, ZlibLevel(level)) {}

// Completes the zlib stream even when Finish was never called, though its result is then lost.
TXZCompressionStream::~TXZCompressionStream() { Finish(); }

size_t TXZCompressionStream::Write(const void* buffer, size_t count, TXProgress* progress) {
  if (m_finished || m_failed) return 0;
  TXPercentProgress percent(progress, count);
  auto p = static_cast<const uint8_t*>(buffer);
  for (size_t done = 0; done < count;) {
    const size_t n = std::min(count - done, kZChunkSize);
    if (!m_deflater.Write(p + done, n)) {
      m_failed = true;
      // Gives the count of bytes accepted before the piece that failed.
      return done;
    }
    done += n;
    percent.Report(done);
  }
  return count;
}

int64_t TXZCompressionStream::CopyFrom(TXStream& source, int64_t count, TXProgress* progress) {
  if (count == 0) {
    // A count of 0 rewinds the source; a source that cannot go back gives 0.
    if (!source.SetPosition(0)) return 0;
    count = source.Size();
  }
  if (count <= 0 || m_finished || m_failed) return 0;
  TXPercentProgress percent(progress, static_cast<uint64_t>(count));
  // The buffer is no larger than the count, so a small copy does not allocate a whole chunk.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, kZChunkSize)));
  int64_t done = 0;
  while (done < count) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(count - done, static_cast<int64_t>(buffer.size())));
    const size_t got = source.Read(buffer.data(), want);
    // A source that runs dry ends the copy early, and the smaller count is returned.
    if (got == 0) break;
    if (!m_deflater.Write(buffer.data(), got)) {
      m_failed = true;
      break;
    }
    done += static_cast<int64_t>(got);
    percent.Report(static_cast<uint64_t>(done));
  }
  return done;
}

bool TXZCompressionStream::Finish() {
  // A second call only repeats the first result, which lets the destructor call Finish again.
  if (m_finished) return !m_failed;
  m_finished = true;
  if (!m_failed && !m_deflater.Finish()) m_failed = true;
  return !m_failed;
}

int64_t TXZCompressionStream::Seek(int64_t offset, SeekOrigin origin) {
  return positionQuery(static_cast<int64_t>(m_deflater.BytesIn()), offset, origin);
}

// --- TXZDecompressionStream ---

TXZDecompressionStream::TXZDecompressionStream(TXStream& source, uint64_t limit)
    : m_inflater(source), m_limit(limit) {}

size_t TXZDecompressionStream::Read(void* buffer, size_t count, TXProgress* progress) {
  if (m_tooLarge) return 0;
  // Never inflate past the limit: one byte beyond it tells that there was more.
  const uint64_t room = m_limit - std::min(m_limit, m_inflater.BytesOut());
  const size_t want = static_cast<size_t>(std::min<uint64_t>(count, room + 1));
  TXPercentProgress percent(progress, count);
  auto p = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < want) {
    const size_t n = m_inflater.Read(p + done, std::min(want - done, kZChunkSize));
    if (n == 0) break;
    done += n;
    percent.Report(done);
  }
  // When the extra byte came out, the whole read is dropped, and every later read returns 0.
  if (m_inflater.BytesOut() > m_limit) {
    m_tooLarge = true;
    return 0;
  }
  return done;
}

int64_t TXZDecompressionStream::CopyTo(TXStream& target, int64_t total, TXProgress* progress) {
  // With an unknown total, progress is measured against 0.
  TXPercentProgress percent(progress, total > 0 ? static_cast<uint64_t>(total) : 0);
  std::vector<uint8_t> buffer(kZChunkSize);
  int64_t done = 0;
  for (;;) {
    const size_t n = Read(buffer.data(), buffer.size(), nullptr);
    // A target that cannot take the whole chunk ends the copy, and that chunk is not counted.
    if (n == 0 || !target.WriteExact(buffer.data(), n)) break;
    done += static_cast<int64_t>(n);
    percent.Report(static_cast<uint64_t>(done));
  }
  return done;
}

std::string TXZDecompressionStream::FailureText() const {
  return m_tooLarge ? "the decompressed data is too large" : m_inflater.FailureText();
}

int64_t TXZDecompressionStream::Seek(int64_t offset, SeekOrigin origin) {
  return positionQuery(static_cast<int64_t>(m_inflater.BytesOut()), offset, origin);
}

}  // namespace kelo
