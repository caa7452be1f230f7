/*
 * Keeps the unsettled tail of a stream in one buffer, m_window from m_front on, where stream
 * offset p sits at window index m_front + (p - m_settled). Read, Write and SetSize work only at or
 * after m_settled. Settle hands the bytes before a position to the consumer, then advances m_front
 * and m_settled together so that mapping stays true.
 */
#include "persist/settling_stream.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace kelo {

size_t TXSettlingStream::Read(void* buffer, size_t count) {
  if (m_failed || m_position < m_settled || m_position >= Size()) return 0;
  // Example: with m_settled 100 and m_front 40, position 130 maps to window index 70.
  const size_t at = m_front + static_cast<size_t>(m_position - m_settled);
  const size_t n = std::min(count, m_window.size() - at);
  std::memcpy(buffer, m_window.data() + at, n);
  m_position += static_cast<int64_t>(n);
  return n;
}

size_t TXSettlingStream::Write(const void* buffer, size_t count) {
  if (m_failed || m_position < m_settled) return 0;
  const size_t at = m_front + static_cast<size_t>(m_position - m_settled);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  try {
    if (at > m_window.size()) m_window.resize(at);  // a gap is filled with zeros
    // What lies over written bytes replaces them; the rest is appended
    // (without filling it first).
    const size_t over = std::min(count, m_window.size() - at);
    if (over) std::memcpy(m_window.data() + at, bytes, over);
    m_window.insert(m_window.end(), bytes + over, bytes + count);
  } catch (const std::exception&) {
    return 0;  // out of memory: a short write
  }
  m_position += static_cast<int64_t>(count);
  return count;
}

int64_t TXSettlingStream::Seek(int64_t offset, SeekOrigin origin) {
  // Any non-negative target is kept, even one before m_settled or past Size; Read then returns 0
  // there, and Write returns 0 before m_settled.
  const int64_t from = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? m_position : Size();
  const int64_t target = from + offset;
  if (target < 0) return -1;
  m_position = target;
  return m_position;
}

bool TXSettlingStream::SetSize(int64_t size) {
  if (m_failed || size < m_settled) return false;
  try {
    m_window.resize(m_front + static_cast<size_t>(size - m_settled));
  } catch (const std::exception&) {
    return false;
  }
  m_position = std::min(m_position, size);
  return true;
}

bool TXSettlingStream::Settle(int64_t position) {
  if (m_failed) return false;
  // Clamped to Size, so a position past the end settles everything written.
  const int64_t end = std::min(position, Size());
  if (end <= m_settled) return true;
  const size_t n = static_cast<size_t>(end - m_settled);
  if (!m_consumer(std::span<const uint8_t>(m_window.data() + m_front, n))) {
    m_failed = true;
    return false;
  }
  m_front += n;
  m_settled = end;
  if (m_front == m_window.size()) {
    m_window.clear();  // the capacity stays for what comes next
    m_front = 0;
  } else if (m_front >= m_window.size() - m_front) {
    m_window.erase(m_window.begin(), m_window.begin() + static_cast<std::ptrdiff_t>(m_front));
    m_front = 0;
  }
  return true;
}

}  // namespace kelo
