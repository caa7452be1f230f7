#pragma once

// TXSettlingStream: a stream whose bytes are passed on once they are final.
//
// A writer that goes back to change what it wrote (a container patches its
// records behind the data they describe) writes into it as into any stream
// and says which bytes are final with Settle; the stream keeps only the bytes
// from the settled position on, and hands the settled ones, in order, to its
// consumer (a compressor, a file). A container writing into it settles behind
// every record it completes (TXQStream), so the stream holds one record with
// its items at most, however large the whole becomes. Bytes before the
// settled position can be neither read nor written any more.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/stream.h"

namespace kelo {

class TXSettlingStream : public TXStream {
 public:
  // Takes the settled bytes in order; false stops the stream (every later
  // write and settle fails).
  using Consumer = std::function<bool(std::span<const uint8_t>)>;
  explicit TXSettlingStream(Consumer consumer) : m_consumer(std::move(consumer)) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return m_settled + static_cast<int64_t>(m_window.size() - m_front); }
  bool SetSize(int64_t size) override;

  // The bytes before `position` are final: they are passed on. Settling
  // behind the end passes on everything; settling backwards does nothing.
  bool Settle(int64_t position);
  // Everything written is final.
  bool Finish() { return Settle(Size()); }
  // The count of bytes passed on.
  int64_t Settled() const { return m_settled; }
  bool Failed() const { return m_failed; }

 private:
  Consumer m_consumer;
  // The bytes not settled yet are m_window from m_front on (settled bytes
  // before it are dropped when they are the larger part, so that settling
  // rarely moves what remains).
  int64_t m_settled = 0;  // stream offset of m_window[m_front]
  std::vector<uint8_t> m_window;
  size_t m_front = 0;
  int64_t m_position = 0;
  bool m_failed = false;
};

}  // namespace kelo
