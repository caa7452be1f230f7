/*
 * A window onto part of another stream. Position and size are kept relative to m_offset. Each read
 * and write first moves the wrapped stream to offset plus position, so other users moving the
 * wrapped stream's position do not disturb the window.
 */
#include "streams/sub_stream.h"

#include <algorithm>

namespace kelo {

TXCustomSubStream::TXCustomSubStream(TXStream& stream, int64_t offset, int64_t size)
    : TXStreamWrapper(stream), m_offset(std::max<int64_t>(offset, 0)) {
  // The size is clamped against the wrapped stream's size as it is at construction.
  SetSize(size);
}

TXCustomSubStream::TXCustomSubStream(std::unique_ptr<TXStream> stream, int64_t offset, int64_t size)
    : TXStreamWrapper(std::move(stream)), m_offset(std::max<int64_t>(offset, 0)) {
  SetSize(size);
}

size_t TXCustomSubStream::Room(size_t count) const {
  // With size 100 and position 90, a count of 50 gives 10. A position at or past the end gives 0.
  return m_pos >= m_size ? 0 : static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), m_size - m_pos));
}

size_t TXCustomSubStream::Read(void* buffer, size_t count) {
  const size_t n = Room(count);
  // When the wrapped stream cannot be positioned, nothing is read and the position stays.
  if (n == 0 || !Wrapped().SetPosition(m_offset + m_pos)) return 0;
  const size_t got = Wrapped().Read(buffer, n);
  m_pos += static_cast<int64_t>(got);
  return got;
}

size_t TXCustomSubStream::Write(const void* buffer, size_t count) {
  const size_t n = Room(count);
  if (n == 0 || !Wrapped().SetPosition(m_offset + m_pos)) return 0;
  const size_t put = Wrapped().Write(buffer, n);
  m_pos += static_cast<int64_t>(put);
  return put;
}

int64_t TXCustomSubStream::Seek(int64_t offset, SeekOrigin origin) {
  const int64_t from = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? m_pos : m_size;
  // Seeking past the end is allowed, and reads there return 0. A negative or overflowing target
  // returns -1 and leaves the position unchanged.
  if ((offset > 0 && from > INT64_MAX - offset) || from + offset < 0) return -1;
  m_pos = from + offset;
  return m_pos;
}

bool TXCustomSubStream::SetSize(int64_t size) {
  // The window never grows the wrapped stream: with a 1000-byte stream and offset 900, a size of
  // 500 becomes 100.
  const int64_t available = std::max<int64_t>(0, Wrapped().Size() - m_offset);
  m_size = std::clamp<int64_t>(size, 0, available);
  return true;
}

}  // namespace kelo
