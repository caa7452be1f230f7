#pragma once

// zlib streams (with the zlib header, window 15): one-call helpers over byte
// ranges, and streaming deflate/inflate over TXStreams for data that should not
// be held twice in memory. Every inflate stops with a failure when the output
// would exceed a limit, so a small hostile input cannot exhaust memory.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/stream.h"

namespace kelo {

inline constexpr int kZDefaultLevel = -1;  // zlib's default (6)
inline constexpr int kZMaxLevel = 9;
inline constexpr size_t kZDefaultInflateLimit = size_t{1} << 31;
// Chunk size of streaming inflate and deflate.
inline constexpr size_t kZChunkSize = 65536;

// The compression levels the program offers: none, fastest, default, maximum.
enum TXZCompressionLevel : uint8_t { zcNone = 0, zcFastest = 1, zcDefault = 2, zcMax = 3 };
// zlib's level for each: 0, 1, 6, 9.
constexpr int ZlibLevel(TXZCompressionLevel level) {
  return level == zcNone ? 0 : level == zcFastest ? 1 : level == zcMax ? 9 : 6;
}

// The level 0..9 that zlib writes for `level` (-1, its default, is 6).
constexpr int NormalZlibLevel(int level) { return level < 0 || level > 9 ? 6 : level; }
// The level that made a zlib stream of this program, read from its header: 6
// for a stream whose header says "default" (the one level zlib marks so), -1
// when the header cannot tell the level apart (the other levels share their
// marks) or is no zlib header.
int ZlibStreamLevel(std::span<const uint8_t> stream);

// Appends the zlib stream of `input` to `out`. Level -1 is zlib's default, 0..9
// as zlib. Records ecWrite on failure.
bool ZDeflate(std::span<const uint8_t> input, int level, std::vector<uint8_t>& out);
// Appends the zlib stream of `input` at the maximum level (9) made with
// libdeflate (its output differs from zlib's level 9; any zlib reader inflates
// it). Records ecWrite on failure.
bool ZDeflateMax(std::span<const uint8_t> input, std::vector<uint8_t>& out);
// Appends the inflated bytes of one complete zlib stream to `out`. Fails (ecRead)
// on a damaged or truncated stream, or when the output would pass `limit`.
// Bytes after the end of the stream are ignored.
bool ZInflate(std::span<const uint8_t> input, std::vector<uint8_t>& out, size_t limit = kZDefaultInflateLimit);
// Replaces `out` with the inflated bytes of one complete zlib stream that must
// inflate to exactly `size` bytes (libdeflate, in one call). Fails (ecRead) on a
// damaged or truncated stream or any other size.
bool ZInflateExact(std::span<const uint8_t> input, size_t size, std::vector<uint8_t>& out);
// As ZInflateExact, recording nothing: false (and `out` empty) for anything
// but one sound stream of exactly `size` bytes, also when there is no memory.
bool ZTryInflateExact(std::span<const uint8_t> input, size_t size, std::vector<uint8_t>& out);
// True when `input` is one complete zlib stream that inflates to at most
// `limit` bytes whose CRC-32 is `crc`; `size` is then their count. The bytes
// are inflated into a buffer of this thread that is reused, and not kept. A
// stream that inflates to much more than itself may be refused even when
// sound (the buffer grows with the input, not without bound): a caller that
// needs to know inflates it another way.
bool ZCheckStream(std::span<const uint8_t> input, uint32_t crc, uint64_t limit, uint64_t& size);
// True when the two bytes begin a zlib header (method 8, valid check bits).
bool LooksLikeZlib(std::span<const uint8_t> bytes);

// Deflates what is written to it into `target`, from the target's position. The
// target must outlive the deflater. Nothing is recorded in the error record: on
// failure Write/Finish return false and FailureText() says why.
class TXZDeflater {
 public:
  TXZDeflater(TXStream& target, int level);
  ~TXZDeflater();
  TXZDeflater(const TXZDeflater&) = delete;
  TXZDeflater& operator=(const TXZDeflater&) = delete;

  bool Write(const void* data, size_t count);
  // Ends the zlib stream; further writes fail.
  bool Finish();
  uint64_t BytesIn() const { return m_in; }
  uint64_t BytesOut() const { return m_out; }
  const std::string& FailureText() const { return m_failure; }

 private:
  bool Run(int flush);
  bool Failed(const char* text);

  z_stream m_z{};
  TXStream& m_target;
  std::vector<uint8_t> m_buffer;
  uint64_t m_in = 0;
  uint64_t m_out = 0;
  bool m_open = false;
  std::string m_failure;
};

// Inflates one zlib stream read from `source` (from its position, at most
// `inputLimit` bytes of it). The source must outlive the inflater. Read returns
// what it inflated; 0 means the end of the stream or a failure, and Failed()
// tells them apart (a failing read may return the bytes inflated before it).
// Nothing is recorded in the error record.
class TXZInflater {
 public:
  explicit TXZInflater(TXStream& source, uint64_t inputLimit = UINT64_MAX);
  // Inflates from bytes in memory, which must outlive the inflater.
  explicit TXZInflater(std::span<const uint8_t> input);
  ~TXZInflater();
  TXZInflater(const TXZInflater&) = delete;
  TXZInflater& operator=(const TXZInflater&) = delete;

  size_t Read(void* buffer, size_t count);
  bool Finished() const { return m_finished; }
  bool Failed() const { return !m_failure.empty(); }
  const std::string& FailureText() const { return m_failure; }
  uint64_t BytesIn() const { return m_in; }
  uint64_t BytesOut() const { return m_out; }

 private:
  size_t Fail(const char* text);

  z_stream m_z{};
  TXStream* m_source = nullptr;      // null: the input is m_input
  std::span<const uint8_t> m_input;  // what is left of in-memory input
  uint64_t m_inputLeft = 0;
  std::vector<uint8_t> m_buffer;
  uint64_t m_in = 0;
  uint64_t m_out = 0;
  bool m_open = false;
  bool m_finished = false;
  std::string m_failure;
};

}  // namespace kelo
