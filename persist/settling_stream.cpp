#include "persist/settling_stream.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace kelo {

size_t TXSettlingStream::Read(void* buffer, size_t count) {
  if (m_failed || m_position < m_settled || m_position >= Size()) return 0;
  const size_t at = static_cast<size_t>(m_position - m_settled);
  const size_t n = std::min(count, m_window.size() - at);
  std::memcpy(buffer, m_window.data() + at, n);
  m_position += static_cast<int64_t>(n);
  return n;
}

size_t TXSettlingStream::Write(const void* buffer, size_t count) {
  if (m_failed || m_position < m_settled) return 0;
  const size_t at = static_cast<size_t>(m_position - m_settled);
  try {
    if (m_window.size() < at + count) m_window.resize(at + count);  // a gap is filled with zeros
  } catch (const std::exception&) {
    return 0;  // out of memory: a short write
  }
  if (count) std::memcpy(m_window.data() + at, buffer, count);
  m_position += static_cast<int64_t>(count);
  return count;
}

int64_t TXSettlingStream::Seek(int64_t offset, SeekOrigin origin) {
  const int64_t from = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? m_position : Size();
  const int64_t target = from + offset;
  if (target < 0) return -1;
  m_position = target;
  return m_position;
}

bool TXSettlingStream::SetSize(int64_t size) {
  if (m_failed || size < m_settled) return false;
  try {
    m_window.resize(static_cast<size_t>(size - m_settled));
  } catch (const std::exception&) {
    return false;
  }
  m_position = std::min(m_position, size);
  return true;
}

bool TXSettlingStream::Settle(int64_t position) {
  if (m_failed) return false;
  const int64_t end = std::min(position, Size());
  if (end <= m_settled) return true;
  const size_t n = static_cast<size_t>(end - m_settled);
  if (!m_consumer(std::span<const uint8_t>(m_window.data(), n))) {
    m_failed = true;
    return false;
  }
  m_window.erase(m_window.begin(), m_window.begin() + static_cast<std::ptrdiff_t>(n));
  m_settled = end;
  return true;
}

}  // namespace kelo
