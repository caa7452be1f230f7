#pragma once

// Maximum-level zlib streams made on every core.
//
// The input is cut into pieces of kZPieceSize bytes. Each piece is compressed
// by libdeflate at level 9 as a raw deflate stream of its own, on a small pool
// of worker threads, and the pieces are joined in order into ONE zlib stream:
// every piece but the last has the final bit of its last block cleared and is
// brought to a byte boundary by an empty stored block (the 00 00 FF FF of a
// sync flush). The header is the one libdeflate writes at level 9 (78 DA); the
// Adler-32 behind the data is combined over the pieces. Any zlib reader
// inflates the result.
//
// An input of at most one piece is compressed in one libdeflate call: exactly
// the bytes ZDeflateMax makes. Larger inputs give the same bytes whatever the
// number of workers. At most a few pieces per worker are in flight at once, so
// memory does not grow with the input.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/stream.h"

namespace kelo {

inline constexpr size_t kZPieceSize = size_t{1} << 20;

// Compresses what is written to it into `target`, from the target's position,
// as one zlib stream at the maximum level. All writing to the target happens on
// the thread that calls Write and Finish. Nothing is recorded in the error
// record: on failure Write/Finish return false and FailureText() says why.
class TXZParallelDeflater {
 public:
  // `workers` 0: one per core (at most 16). `written`, when given, is called
  // on the calling thread with the count of input bytes whose compressed form
  // is in the target so far.
  explicit TXZParallelDeflater(TXStream& target, unsigned workers = 0,
                               std::function<void(uint64_t)> written = nullptr);
  // Stops and joins the workers (what was not finished is dropped).
  ~TXZParallelDeflater();
  TXZParallelDeflater(const TXZParallelDeflater&) = delete;
  TXZParallelDeflater& operator=(const TXZParallelDeflater&) = delete;

  bool Write(const void* data, size_t count);
  // Ends the zlib stream; further writes fail.
  bool Finish();

  uint64_t BytesIn() const { return m_in; }
  uint64_t BytesOut() const { return m_out; }
  // CRC-32 of the input (complete after Finish).
  uint32_t Crc() const { return m_crc; }
  const std::string& FailureText() const { return m_failure; }

 private:
  struct Piece;

  bool Submit(bool last);
  void Work();
  // Writes the finished pieces at the front, in order; with `wait` it waits
  // for the front piece first.
  bool Drain(bool wait);
  bool Failed(const std::string& text);
  // Buffers of pieces done are used again: fresh ones cost page faults.
  std::vector<uint8_t> Spare();
  void Recycle(std::vector<uint8_t> buffer);
  void Stop();

  TXStream& m_target;
  unsigned m_workerCount;
  std::function<void(uint64_t)> m_written;
  std::vector<uint8_t> m_current;  // the piece being filled
  uint64_t m_in = 0;
  uint64_t m_out = 0;
  uint64_t m_inWritten = 0;
  uint32_t m_crc = 0;
  uint32_t m_adler = 1;
  bool m_joined = false;  // pieces were submitted (the header is written)
  bool m_open = true;
  std::string m_failure;

  std::mutex m_mutex;
  std::condition_variable m_ready;  // a piece was submitted, or stop
  std::condition_variable m_done;   // a piece was finished
  std::deque<std::shared_ptr<Piece>> m_flight;  // submitted, in order
  size_t m_taken = 0;                           // pieces of m_flight taken by workers
  bool m_stop = false;
  std::vector<std::vector<uint8_t>> m_spare;
  std::vector<std::jthread> m_threads;
};

// Appends the zlib stream of `input` made as TXZParallelDeflater makes it.
// Records ecWrite on failure.
bool ZDeflateMaxParallel(std::span<const uint8_t> input, std::vector<uint8_t>& out, unsigned workers = 0);

}  // namespace kelo
