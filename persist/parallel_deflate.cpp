#include "persist/parallel_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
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
// Pieces in flight per worker: one being compressed, one waiting, one done.
constexpr size_t kPiecesPerWorker = 3;

struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Where the last block of a raw deflate stream begins, and how many bits of
// its last byte are unused, found by walking its blocks with zlib's inflate
// (Z_BLOCK stops behind every block). False when the bytes are not one
// complete raw deflate stream that ends exactly with them.
bool FindLastBlock(std::span<const uint8_t> raw, size_t& headerByte, uint8_t& headerMask, int& unusedBits) {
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
      std::vector<uint8_t>().swap(p.input);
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
    if (inFlight < kPiecesPerWorker * m_workerCount) return Drain(false);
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
      if (m_current.capacity() < kZPieceSize) m_current.reserve(kZPieceSize);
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
