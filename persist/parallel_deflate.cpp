#include "persist/parallel_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <utility>

#include "core/errors.h"
#include "persist/container_format.h"
#include "persist/zlib_codec.h"

namespace kelo {

namespace {

// The zlib header libdeflate writes at level 9: deflate, 32 KB window, the
// "slowest" level mark.
constexpr uint8_t kMaxLevelHeader[2] = {0x78, 0xDA};
// An empty stored block's length and its complement, behind the byte boundary.
constexpr uint8_t kEmptyStoredBlock[4] = {0x00, 0x00, 0xFF, 0xFF};
// Pieces in flight (each holds a megabyte or two): one being compressed and
// one waiting per worker, and two done, at most 24 however many the workers.
size_t MaxInFlight(unsigned workers) { return std::min<size_t>(2 * size_t{workers} + 2, 24); }

struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Where the last block of a raw deflate stream begins, and how many bits of
// its last byte are unused, found by walking its blocks with zlib's inflate
// (Z_BLOCK stops behind every block, the technique of zlib's gzjoin). False
// when the bytes are not one complete raw deflate stream that ends exactly
// with them.
bool InflateToLastBlock(std::span<const uint8_t> raw, size_t& headerByte, uint8_t& headerMask, int& unusedBits) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  static thread_local std::vector<uint8_t> junk(size_t{1} << 16);
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  headerByte = 0;  // the first block's header starts the stream
  headerMask = 1;
  bool ended = false;
  for (;;) {
    z.next_out = junk.data();
    z.avail_out = static_cast<uInt>(junk.size());
    const int rc = inflate(&z, Z_BLOCK);
    if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && z.avail_out == 0)) break;
    const size_t used = static_cast<size_t>(z.next_in - raw.data());
    if ((z.data_type & 128) && !(z.data_type & 64)) {
      // Behind a block that was not the last: the next header begins here.
      const int unused = z.data_type & 7;
      if (unused != 0) {
        headerByte = used - 1;
        headerMask = static_cast<uint8_t>(0x100 >> unused);
      } else {
        headerByte = used;
        headerMask = 1;
      }
    } else if ((z.data_type & 128) && (z.data_type & 64)) {
      // Behind the last block: the stream ends in this byte.
      unusedBits = z.data_type & 7;
      ended = used == raw.size();
      break;
    }
    if (rc == Z_STREAM_END) break;
  }
  inflateEnd(&z);
  return ended && headerByte < raw.size();
}

// Reads a raw deflate stream's bits, least significant first. Beyond the end
// it reads zeros; Overrun() tells.
class TXBitReader {
 public:
  explicit TXBitReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

  // At least 56 bits in the buffer.
  void Fill() {
    if (m_next + 8 <= m_bytes.size()) {
      uint64_t word;
      std::memcpy(&word, m_bytes.data() + m_next, sizeof word);  // little-endian machines only (x86, ARM)
      m_buffer |= word << m_count;
      m_next += (63 - m_count) >> 3;
      m_count |= 56;
      return;
    }
    while (m_count <= 56) {
      const uint64_t byte = m_next < m_bytes.size() ? m_bytes[m_next] : 0;
      ++m_next;
      m_buffer |= byte << m_count;
      m_count += 8;
    }
  }
  uint32_t Peek(int n) const { return static_cast<uint32_t>(m_buffer & ((uint64_t{1} << n) - 1)); }
  // `n` < 64. (Masked as the machine's shift masks it, which spares the
  // decoder's chain of dependent steps an instruction.)
  void Drop(int n) {
    m_buffer >>= (n & 63);
    m_count -= n;
    m_consumed += static_cast<uint64_t>(n);
  }
  uint32_t Bits(int n) {
    Fill();
    const uint32_t v = Peek(n);
    Drop(n);
    return v;
  }
  uint64_t Consumed() const { return m_consumed; }
  bool Overrun() const { return m_consumed > m_bytes.size() * 8; }
  // Goes on reading at byte `at` (after a stored block).
  void Restart(size_t at) {
    m_next = at;
    m_buffer = 0;
    m_count = 0;
    m_consumed = static_cast<uint64_t>(at) * 8;
  }

 private:
  std::span<const uint8_t> m_bytes;
  size_t m_next = 0;
  uint64_t m_buffer = 0;
  int m_count = 0;
  uint64_t m_consumed = 0;
};

// A canonical Huffman code: codes of up to kFastBits bits are decoded by one
// look-up of the next bits (a small table that stays in the cache), longer
// ones code by code.
class TXHuffmanTable {
 public:
  static constexpr int kFastBits = 10;

  bool Build(const uint8_t* lengths, int count) {
    std::fill(std::begin(m_count), std::end(m_count), uint16_t{0});
    for (int i = 0; i < count; ++i) ++m_count[lengths[i]];
    m_count[0] = 0;
    int left = 1;
    for (int len = 1; len <= 15; ++len) {
      left = (left << 1) - m_count[len];
      if (left < 0) return false;  // over-subscribed
    }
    // The symbols in code order, and the first code of every length.
    uint16_t offset[16] = {};
    for (int len = 1; len < 15; ++len) offset[len + 1] = static_cast<uint16_t>(offset[len] + m_count[len]);
    for (int sym = 0; sym < count; ++sym)
      if (lengths[sym]) m_symbols[offset[lengths[sym]]++] = static_cast<uint16_t>(sym);
    int next[16] = {};
    for (int len = 1, code = 0; len <= 15; ++len) {
      code = (code + m_count[len - 1]) << 1;
      next[len] = code;
    }
    m_fast.fill(0);
    for (int sym = 0; sym < count; ++sym) {
      const int len = lengths[sym];
      if (len == 0) continue;
      uint32_t code = static_cast<uint32_t>(next[len]++), reversed = 0;
      if (len > kFastBits) continue;
      for (int i = 0; i < len; ++i, code >>= 1) reversed = (reversed << 1) | (code & 1);
      // The length in the low six bits: a shift takes it as it is.
      const auto entry = static_cast<uint16_t>(sym << 6 | len);
      for (uint32_t i = reversed; i < m_fast.size(); i += 1u << len) m_fast[i] = entry;
    }
    return true;
  }
  // The next symbol, or -1 where no code starts.
  int Decode(TXBitReader& in) const {
    in.Fill();
    return DecodeFilled(in);
  }
  // As Decode, with at least 15 bits in the reader's buffer.
  int DecodeFilled(TXBitReader& in) const {
    const uint32_t bits = in.Peek(15);
    if (const uint16_t entry = m_fast[bits & ((1u << kFastBits) - 1)]) {
      in.Drop(entry & 63);
      return entry >> 6;
    }
    // Bit by bit: `code` holds the bits read so far, most significant first.
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= 15; ++len) {
      code |= static_cast<int>((bits >> (len - 1)) & 1);
      const int count = m_count[len];
      if (code - first < count) {
        in.Drop(len);
        return m_symbols[index + code - first];
      }
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;
  }

 private:
  std::array<uint16_t, 1 << kFastBits> m_fast{};
  uint16_t m_count[16] = {};
  uint16_t m_symbols[288] = {};
};

constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                        7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Reads the code lengths of a dynamic block into the two tables.
bool ReadDynamicCodes(TXBitReader& in, TXHuffmanTable& literals, TXHuffmanTable& distances) {
  const int hlit = static_cast<int>(in.Bits(5)) + 257;
  const int hdist = static_cast<int>(in.Bits(5)) + 1;
  const int hclen = static_cast<int>(in.Bits(4)) + 4;
  if (hlit > 286 || hdist > 30) return false;
  static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  uint8_t codeLengths[19] = {};
  for (int i = 0; i < hclen; ++i) codeLengths[kOrder[i]] = static_cast<uint8_t>(in.Bits(3));
  TXHuffmanTable lengthCode;
  if (!lengthCode.Build(codeLengths, 19)) return false;
  uint8_t lengths[286 + 30] = {};
  for (int n = 0; n < hlit + hdist;) {
    const int sym = lengthCode.Decode(in);
    if (sym < 0 || in.Overrun()) return false;
    if (sym < 16) {
      lengths[n++] = static_cast<uint8_t>(sym);
      continue;
    }
    int repeat = 0;
    uint8_t value = 0;
    if (sym == 16) {
      if (n == 0) return false;
      value = lengths[n - 1];
      repeat = 3 + static_cast<int>(in.Bits(2));
    } else if (sym == 17) {
      repeat = 3 + static_cast<int>(in.Bits(3));
    } else {
      repeat = 11 + static_cast<int>(in.Bits(7));
    }
    if (n + repeat > hlit + hdist) return false;
    while (repeat-- > 0) lengths[n++] = value;
  }
  if (lengths[256] == 0) return false;  // no end of block
  return literals.Build(lengths, hlit) && distances.Build(lengths + hlit, hdist);
}

// Where the last block of a raw deflate stream begins, and how many bits of
// its last byte are unused, found by reading the blocks' codes without
// producing their bytes (several times faster than inflating them). False
// when the bytes are not one complete raw deflate stream that ends exactly
// with them.
bool WalkToLastBlock(std::span<const uint8_t> raw, size_t& headerByte, uint8_t& headerMask, int& unusedBits) {
  TXBitReader in(raw);
  TXHuffmanTable literals, distances;
  for (;;) {
    const uint64_t header = in.Consumed();
    const bool last = in.Bits(1) != 0;
    const uint32_t type = in.Bits(2);
    if (type == 0) {
      // Stored: the length and its complement from the next byte boundary.
      const size_t at = static_cast<size_t>((in.Consumed() + 7) / 8);
      if (at + 4 > raw.size()) return false;
      const uint32_t length = raw[at] | raw[at + 1] << 8;
      if ((length ^ (raw[at + 2] | raw[at + 3] << 8)) != 0xFFFF || at + 4 + length > raw.size()) return false;
      in.Restart(at + 4 + length);
    } else if (type == 3) {
      return false;
    } else {
      if (type == 1) {
        uint8_t lengths[288 + 32];
        std::fill(lengths, lengths + 144, 8);
        std::fill(lengths + 144, lengths + 256, 9);
        std::fill(lengths + 256, lengths + 280, 7);
        std::fill(lengths + 280, lengths + 288, 8);
        std::fill(lengths + 288, lengths + 320, 5);
        if (!literals.Build(lengths, 288) || !distances.Build(lengths + 288, 32)) return false;
      } else if (!ReadDynamicCodes(in, literals, distances)) {
        return false;
      }
      for (;;) {
        // Up to three literals from one fill: their codes take at most 45 of
        // its 56 bits, which leaves the 5 extra bits of a length.
        in.Fill();
        int sym = literals.DecodeFilled(in);
        for (int i = 0; i < 2 && sym >= 0 && sym < 256; ++i) sym = literals.DecodeFilled(in);
        if (sym < 0 || in.Overrun()) return false;
        if (sym < 256) continue;
        if (sym == 256) break;
        if (sym > 285) return false;
        in.Drop(kLengthExtra[sym - 257]);
        const int distance = distances.Decode(in);
        if (distance < 0 || distance > 29) return false;
        in.Drop(kDistanceExtra[distance]);
      }
    }
    if (in.Overrun()) return false;
    if (last) {
      if ((in.Consumed() + 7) / 8 != raw.size()) return false;
      headerByte = static_cast<size_t>(header / 8);
      headerMask = static_cast<uint8_t>(1u << (header % 8));
      unusedBits = static_cast<int>(raw.size() * 8 - in.Consumed());
      return true;
    }
  }
}

bool FindLastBlock(std::span<const uint8_t> raw, size_t& headerByte, uint8_t& headerMask, int& unusedBits) {
  return WalkToLastBlock(raw, headerByte, headerMask, unusedBits) ||
         InflateToLastBlock(raw, headerByte, headerMask, unusedBits);
}

}  // namespace

struct TXZParallelDeflater::Piece {
  std::vector<uint8_t> input;
  uint64_t size = 0;            // of the input
  std::vector<uint8_t> output;  // raw deflate, ready to be joined
  uint32_t crc = 0;
  uint32_t adler = 1;
  bool last = false;
  bool done = false;
  bool ok = false;
  std::string failure;
};

TXZParallelDeflater::TXZParallelDeflater(TXStream& target, unsigned workers, std::function<void(uint64_t)> written)
    : m_target(target),
      m_workerCount(workers ? workers : std::clamp(std::thread::hardware_concurrency(), 1u, 16u)),
      m_written(std::move(written)) {}

TXZParallelDeflater::~TXZParallelDeflater() { Stop(); }

void TXZParallelDeflater::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_ready.notify_all();
  m_threads.clear();  // joins
}

bool TXZParallelDeflater::Failed(const std::string& text) {
  m_open = false;
  if (m_failure.empty()) m_failure = text;
  Stop();
  return false;
}

void TXZParallelDeflater::Work() {
  std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(libdeflate_alloc_compressor(kZMaxLevel));
  for (;;) {
    std::shared_ptr<Piece> piece;
    {
      std::unique_lock lock(m_mutex);
      m_ready.wait(lock, [&] { return m_stop || m_taken < m_flight.size(); });
      if (m_stop) return;
      piece = m_flight[m_taken++];
    }
    try {
      Piece& p = *piece;
      const std::span<const uint8_t> in(p.input);
      p.crc = container::Crc32(in);
      p.adler = libdeflate_adler32(1, in.data(), in.size());
      if (!compressor) {
        p.failure = "cannot start compressing";
      } else {
        p.output = Spare();
        p.output.resize(libdeflate_deflate_compress_bound(compressor.get(), in.size()) + 1 + sizeof kEmptyStoredBlock);
        const size_t n =
            libdeflate_deflate_compress(compressor.get(), in.data(), in.size(), p.output.data(), p.output.size());
        p.output.resize(n);
        size_t headerByte = 0;
        uint8_t headerMask = 0;
        int unused = 0;
        if (n == 0) {
          p.failure = "cannot compress";
        } else if (!FindLastBlock(p.output, headerByte, headerMask, unused)) {
          p.failure = "the compressed piece does not end as it should";
        } else {
          if (!p.last) {
            // Not the end of the joined stream: the last block loses its
            // final bit, and an empty stored block (three header bits, then
            // the byte boundary, its length and complement) follows it.
            p.output[headerByte] &= static_cast<uint8_t>(~headerMask);
            p.output.back() &= static_cast<uint8_t>((0x100 >> unused) - 1);
            if (unused < 3) p.output.push_back(0);
            p.output.insert(p.output.end(), std::begin(kEmptyStoredBlock), std::end(kEmptyStoredBlock));
          }
          p.ok = true;
        }
      }
      Recycle(std::move(p.input));
    } catch (const std::exception& e) {
      piece->failure = std::string("cannot compress: ") + e.what();  // out of memory
    }
    {
      std::lock_guard lock(m_mutex);
      piece->done = true;
    }
    m_done.notify_all();
  }
}

std::vector<uint8_t> TXZParallelDeflater::Spare() {
  std::lock_guard lock(m_mutex);
  if (m_spare.empty()) return {};
  std::vector<uint8_t> buffer = std::move(m_spare.back());
  m_spare.pop_back();
  buffer.clear();
  return buffer;
}

void TXZParallelDeflater::Recycle(std::vector<uint8_t> buffer) {
  std::lock_guard lock(m_mutex);
  if (m_spare.size() < MaxInFlight(m_workerCount)) m_spare.push_back(std::move(buffer));
}

bool TXZParallelDeflater::Submit(bool last) {
  auto piece = std::make_shared<Piece>();
  piece->input = std::move(m_current);
  piece->size = piece->input.size();
  piece->last = last;
  m_current = {};
  if (!m_joined) {
    m_joined = true;
    if (!m_target.WriteExact(kMaxLevelHeader, sizeof kMaxLevelHeader)) return Failed("cannot write the compressed data");
    m_out += sizeof kMaxLevelHeader;
    for (unsigned i = 0; i < m_workerCount; ++i) m_threads.emplace_back([this] { Work(); });
  }
  {
    std::lock_guard lock(m_mutex);
    m_flight.push_back(std::move(piece));
  }
  m_ready.notify_one();
  // Bounded: wait for the oldest piece while too many are in flight.
  while (true) {
    size_t inFlight;
    {
      std::lock_guard lock(m_mutex);
      inFlight = m_flight.size();
    }
    if (inFlight < MaxInFlight(m_workerCount)) return Drain(false);
    if (!Drain(true)) return false;
  }
}

bool TXZParallelDeflater::Drain(bool wait) {
  for (bool first = true;; first = false) {
    std::shared_ptr<Piece> front;
    {
      std::unique_lock lock(m_mutex);
      if (m_flight.empty()) return true;
      if (wait && first) m_done.wait(lock, [&] { return m_flight.front()->done; });
      if (!m_flight.front()->done) return true;
      front = std::move(m_flight.front());
      m_flight.pop_front();
      --m_taken;
    }
    if (!front->ok) return Failed(front->failure.empty() ? "cannot compress" : front->failure);
    if (!m_target.WriteBytes(front->output)) return Failed("cannot write the compressed data");
    m_out += front->output.size();
    Recycle(std::move(front->output));
    // The piece's input size is what it compressed: the CRC and Adler-32 of
    // everything so far are combined with the piece's own.
    const uint64_t length = front->size;
    m_crc = static_cast<uint32_t>(crc32_combine(m_crc, front->crc, static_cast<z_off_t>(length)));
    m_adler = static_cast<uint32_t>(adler32_combine(m_adler, front->adler, static_cast<z_off_t>(length)));
    m_inWritten += length;
    if (m_written) m_written(m_inWritten);
  }
}

bool TXZParallelDeflater::Write(const void* data, size_t count) {
  if (!m_open) return Failed("the compressed stream is closed");
  auto p = static_cast<const uint8_t*>(data);
  try {
    while (count > 0) {
      // A full piece goes out only when more input follows: the last piece
      // is known when the stream is finished.
      if (m_current.size() == kZPieceSize && !Submit(false)) return false;
      if (m_current.capacity() < kZPieceSize) {
        m_current = Spare();
        m_current.reserve(kZPieceSize);
      }
      const size_t n = std::min(count, kZPieceSize - m_current.size());
      m_current.insert(m_current.end(), p, p + n);
      m_in += n;
      p += n;
      count -= n;
    }
  } catch (const std::exception& e) {
    return Failed(std::string("cannot compress: ") + e.what());
  }
  return true;
}

bool TXZParallelDeflater::Finish() {
  if (!m_open) return Failed("the compressed stream is closed");
  try {
    if (!m_joined) {
      // One piece at most: one call, the bytes ZDeflateMax makes (zlib's own
      // empty stream for no input, as the block writer always wrote it).
      std::vector<uint8_t> zlib;
      const bool made = m_current.empty() ? ZDeflate({}, kZMaxLevel, zlib) : ZDeflateMax(m_current, zlib);
      if (!made) return Failed("cannot compress");
      if (!m_target.WriteBytes(zlib)) return Failed("cannot write the compressed data");
      m_out += zlib.size();
      m_crc = container::Crc32(m_current);
      m_inWritten = m_in;
      std::vector<uint8_t>().swap(m_current);
      if (m_written) m_written(m_inWritten);
      m_open = false;
      return true;
    }
    if (!Submit(true)) return false;
    while (true) {
      {
        std::lock_guard lock(m_mutex);
        if (m_flight.empty()) break;
      }
      if (!Drain(true)) return false;
    }
  } catch (const std::exception& e) {
    return Failed(std::string("cannot compress: ") + e.what());
  }
  const uint8_t trailer[4] = {static_cast<uint8_t>(m_adler >> 24), static_cast<uint8_t>(m_adler >> 16),
                              static_cast<uint8_t>(m_adler >> 8), static_cast<uint8_t>(m_adler)};
  if (!m_target.WriteExact(trailer, sizeof trailer)) return Failed("cannot write the compressed data");
  m_out += sizeof trailer;
  m_open = false;
  Stop();
  return true;
}

bool ZDeflateMaxParallel(std::span<const uint8_t> input, std::vector<uint8_t>& out, unsigned workers) {
  TXMemoryStream target(std::move(out));
  if (!target.SetPosition(target.Size())) return Fail(ecWrite, 0, "cannot compress");
  TXZParallelDeflater deflater(target, workers);
  const bool ok = deflater.Write(input.data(), input.size()) && deflater.Finish();
  out = target.TakeBytes();
  return ok || Fail(ecWrite, 0, deflater.FailureText());
}

}  // namespace kelo
