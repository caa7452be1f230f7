/*
 * Wraps zlib and libdeflate for zlib-format data. It offers one-shot compression and decompression
 * into byte vectors, checks of a stream's header and contents, and TXZDeflater and TXZInflater,
 * which move data through a TXStream in chunks. ZDeflate, ZInflate and ZDeflateMax append to `out`
 * and leave it at its old size on failure, while the exact inflaters replace `out`. The libdeflate
 * calls use one compressor or decompressor per thread.
 */
#include "persist/zlib_codec.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "core/errors.h"
#include "persist/container_format.h"

namespace kelo {

bool ZDeflate(std::span<const uint8_t> input, int level, std::vector<uint8_t>& out) {
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) return Fail(ecWrite, level, "cannot start deflate");
  const size_t start = out.size();
  // deflateBound is the most one Z_FINISH call can produce at this level, so a single deflate call
  // must end the stream. Any result other than Z_STREAM_END is a failure.
  out.resize(start + deflateBound(&z, static_cast<uLong>(input.size())));
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = out.data() + start;
  z.avail_out = static_cast<uInt>(out.size() - start);
  int rc = deflate(&z, Z_FINISH);
  // The vector is trimmed to what deflate actually wrote before the stream is ended.
  out.resize(start + z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) {
    out.resize(start);
    return Fail(ecWrite, rc, "deflate failed");
  }
  return true;
}

bool ZInflate(std::span<const uint8_t> input, std::vector<uint8_t>& out, size_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return Fail(ecRead, 0, "cannot start inflate");
  const size_t start = out.size();
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(std::min<size_t>(input.size(), UINT32_MAX));
  size_t produced = 0;
  int rc = Z_OK;
  // Grow the output in steps; a typical stream inflates to a few times its size.
  size_t chunk = std::clamp<size_t>(input.size() * 4, 4096, size_t{1} << 24);
  // Each pass offers inflate at most the room left under limit, and the chunk then doubles up to
  // 64 MB. For example, 1000 input bytes start at 4096 (4000 clamped up), then 8192, and so on.
  while (rc == Z_OK) {
    // Output that reaches the limit before the stream ends counts as Z_MEM_ERROR, which maps to
    // "too large" below.
    if (produced >= limit) {
      rc = Z_MEM_ERROR;
      break;
    }
    size_t room = std::min(chunk, limit - produced);
    out.resize(start + produced + room);
    z.next_out = out.data() + start + produced;
    z.avail_out = static_cast<uInt>(room);
    rc = inflate(&z, Z_NO_FLUSH);
    produced += room - z.avail_out;
    // Z_BUF_ERROR with room still left means inflate had no more input, so the data is truncated.
    // With no room left, the buffer simply filled, and the loop goes on.
    if (rc == Z_BUF_ERROR && z.avail_out != 0) break;  // input ended before the stream
    if (rc == Z_BUF_ERROR) rc = Z_OK;
    chunk = std::min<size_t>(chunk * 2, size_t{1} << 26);
  }
  inflateEnd(&z);
  out.resize(start + produced);
  if (rc != Z_STREAM_END) {
    out.resize(start);
    return Fail(ecRead, rc, rc == Z_MEM_ERROR ? "inflated data too large" : "damaged compressed data");
  }
  return true;
}

namespace {

// This thread's libdeflate decompressor (null when it cannot be made).
libdeflate_decompressor* threadDecompressor() {
  struct Free {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
  };
  // Made on a thread's first call and freed when that thread ends, so threads never share a
  // decompressor.
  thread_local std::unique_ptr<libdeflate_decompressor, Free> decompressor(libdeflate_alloc_decompressor());
  return decompressor.get();
}

// Inflates one zlib stream into exactly `size` bytes of `out` in one call;
// `rc` is libdeflate's result. False (and `out` empty) for anything else.
bool inflateExact(libdeflate_decompressor* decompressor, std::span<const uint8_t> input, size_t size,
                  std::vector<uint8_t>& out, libdeflate_result& rc) {
  // For a huge size this resize can throw; ZTryInflateExact catches that.
  out.resize(size);
  size_t produced = 0;
  rc = libdeflate_zlib_decompress(decompressor, input.data(), input.size(), out.data(), size, &produced);
  // The expected size must match exactly: a shorter output also fails, and a longer one fails
  // inside libdeflate for lack of space.
  if (rc == LIBDEFLATE_SUCCESS && produced == size) return true;
  out.clear();
  return false;
}

}  // namespace

bool ZInflateExact(std::span<const uint8_t> input, size_t size, std::vector<uint8_t>& out) {
  libdeflate_decompressor* decompressor = threadDecompressor();
  out.clear();
  if (!decompressor) return Fail(ecRead, 0, "cannot start inflate");
  libdeflate_result rc;
  // rc is libdeflate's result code and becomes the failure detail.
  return inflateExact(decompressor, input, size, out, rc) || Fail(ecRead, rc, "damaged compressed data");
}

bool ZTryInflateExact(std::span<const uint8_t> input, size_t size, std::vector<uint8_t>& out) {
  libdeflate_decompressor* decompressor = threadDecompressor();
  out.clear();
  if (!decompressor) return false;
  try {
    libdeflate_result rc;
    return inflateExact(decompressor, input, size, out, rc);
  } catch (const std::exception&) {
    out.clear();
    return false;  // out of memory
  }
}

bool ZCheckStream(std::span<const uint8_t> input, uint32_t crc, uint64_t limit, uint64_t& size) {
  libdeflate_decompressor* decompressor = threadDecompressor();
  // The scratch buffer only grows and is reused by later checks on the same thread.
  thread_local std::vector<uint8_t> scratch;
  size = 0;
  if (!decompressor) return false;
  // Room for a stream that hardly compressed its bytes (pictures), at most the limit.
  const uint64_t room = std::min<uint64_t>(limit, input.size() + input.size() / 4 + 65536);
  if (scratch.size() < room) scratch.resize(static_cast<size_t>(room));
  size_t produced = 0;
  // A stream that inflates beyond room fails. For example, with a large limit, a 100000-byte input
  // gets 100000 + 25000 + 65536 = 190536 bytes of room.
  if (libdeflate_zlib_decompress(decompressor, input.data(), input.size(), scratch.data(),
                                 static_cast<size_t>(room), &produced) != LIBDEFLATE_SUCCESS)
    return false;
  // size is set only when the contents match the CRC-32; otherwise it stays 0.
  if (container::Crc32({scratch.data(), produced}) != crc) return false;
  size = produced;
  return true;
}

bool LooksLikeZlib(std::span<const uint8_t> bytes) {
  // Checks the two-byte zlib header: method 8 in the low nibble, window field at most 7, and both
  // bytes read big-endian as a multiple of 31. For example, 0x78 0x9C gives 30876 = 31 × 996.
  return bytes.size() >= 2 && (bytes[0] & 0x0F) == 8 && (bytes[0] >> 4) <= 7 &&
         ((bytes[0] << 8) | bytes[1]) % 31 == 0;
}

bool ZDeflateMax(std::span<const uint8_t> input, std::vector<uint8_t>& out) {
  struct Free {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
  };
  // One compressor per thread: making one allocates its large tables.
  thread_local std::unique_ptr<libdeflate_compressor, Free> compressor(libdeflate_alloc_compressor(kZMaxLevel));
  if (!compressor) return Fail(ecWrite, 0, "cannot start compressing");
  const size_t start = out.size();
  out.resize(start + libdeflate_zlib_compress_bound(compressor.get(), input.size()));
  const size_t n = libdeflate_zlib_compress(compressor.get(), input.data(), input.size(), out.data() + start,
                                            out.size() - start);
  // Zero means the output did not fit, and `out` is then back at its old size.
  out.resize(start + n);
  return n > 0 || Fail(ecWrite, 0, "cannot compress");
}

int ZlibStreamLevel(std::span<const uint8_t> stream) {
  // CMF 0x78: deflate with a 32 KB window; FLEVEL (the top two bits of FLG) 2 is "default".
  if (!LooksLikeZlib(stream) || stream[0] != 0x78) return -1;
  // Only FLEVEL 2 maps to a level; every other header gives -1.
  return (stream[1] >> 6) == 2 ? NormalZlibLevel(kZDefaultLevel) : -1;
}

}  // namespace kelo

namespace kelo {

// --- TXZDeflater ---

TXZDeflater::TXZDeflater(TXStream& target, int level) : m_target(target) {
  // A failed init leaves the deflater closed with this text, so Write and Finish then fail,
  // keeping this first cause.
  if (deflateInit(&m_z, level) != Z_OK) {
    m_failure = "cannot start deflate";
    return;
  }
  m_open = true;
  m_buffer.resize(kZChunkSize);
}

TXZDeflater::~TXZDeflater() {
  if (m_open) deflateEnd(&m_z);
}

// Ends the zlib stream once and keeps only the first failure text, then returns false so callers
// can return it directly.
bool TXZDeflater::Failed(const char* text) {
  if (m_open) deflateEnd(&m_z);
  m_open = false;
  if (m_failure.empty()) m_failure = text;
  return false;
}

bool TXZDeflater::Run(int flush) {
  int rc = Z_OK;
  // Each pass writes what deflate produced to the target. A full buffer means output may still be
  // pending, and Z_FINISH loops until Z_STREAM_END. Only Z_STREAM_ERROR is fatal here.
  do {
    m_z.next_out = m_buffer.data();
    m_z.avail_out = static_cast<uInt>(m_buffer.size());
    rc = deflate(&m_z, flush);
    if (rc == Z_STREAM_ERROR) return Failed("deflate failed");
    const size_t produced = m_buffer.size() - m_z.avail_out;
    if (!m_target.WriteExact(m_buffer.data(), produced)) return Failed("cannot write the compressed data");
    m_out += produced;
  } while (m_z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
  return true;
}

bool TXZDeflater::Write(const void* data, size_t count) {
  if (!m_open) return Failed("deflate is not open");
  auto p = static_cast<const uint8_t*>(data);
  while (count > 0) {
    // avail_in is 32-bit, so large writes go in slices. Run returns only once the output buffer is
    // not full, which means deflate has taken the whole slice.
    const size_t n = std::min<size_t>(count, UINT32_MAX);
    m_z.next_in = const_cast<Bytef*>(p);
    m_z.avail_in = static_cast<uInt>(n);
    if (!Run(Z_NO_FLUSH)) return false;
    m_in += n;
    p += n;
    count -= n;
  }
  return true;
}

bool TXZDeflater::Finish() {
  if (!m_open) return Failed("deflate is not open");
  // Z_FINISH with no input flushes the rest and the trailer. Afterwards the deflater is closed, so
  // another Write or Finish fails.
  m_z.next_in = nullptr;
  m_z.avail_in = 0;
  if (!Run(Z_FINISH)) return false;
  deflateEnd(&m_z);
  m_open = false;
  return true;
}

// --- TXZInflater ---

TXZInflater::TXZInflater(TXStream& source, uint64_t inputLimit) : m_source(&source), m_inputLeft(inputLimit) {
  if (inflateInit(&m_z) != Z_OK) {
    m_failure = "cannot start inflate";
    return;
  }
  m_open = true;
  // The buffer never exceeds the input limit. With a limit of 0 it is empty, and the first Read
  // reports that the data ends early.
  m_buffer.resize(static_cast<size_t>(std::min<uint64_t>(inputLimit, kZChunkSize)));
}

TXZInflater::TXZInflater(std::span<const uint8_t> input) : m_input(input) {
  if (inflateInit(&m_z) != Z_OK) {
    m_failure = "cannot start inflate";
    return;
  }
  m_open = true;
}

TXZInflater::~TXZInflater() {
  if (m_open) inflateEnd(&m_z);
}

// Keeps the first failure text and returns 0 so Read can pass it on as its byte count.
size_t TXZInflater::Fail(const char* text) {
  if (m_failure.empty()) m_failure = text;
  return 0;
}

size_t TXZInflater::Read(void* buffer, size_t count) {
  if (!m_open) return Fail("inflate is not open");
  // After the stream end or a failure, Read returns 0.
  if (m_finished || Failed()) return 0;
  m_z.next_out = static_cast<Bytef*>(buffer);
  m_z.avail_out = static_cast<uInt>(std::min<size_t>(count, UINT32_MAX));
  const uInt wanted = m_z.avail_out;
  while (m_z.avail_out > 0) {
    // Input is fetched only after inflate has used the last piece. Span input hands over what
    // remains, up to UINT32_MAX bytes. With a source, got and next are replaced by a chunk no
    // larger than the buffer or the input limit left.
    if (m_z.avail_in == 0) {
      // Stream input is read in chunks, never past the input limit.
      const uint8_t* next = m_input.data();
      size_t got = std::min<size_t>(m_input.size(), UINT32_MAX);
      m_input = m_input.subspan(got);
      if (m_source) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(m_inputLeft, m_buffer.size()));
        got = n == 0 ? 0 : m_source->Read(m_buffer.data(), n);
        m_inputLeft -= got;
        next = m_buffer.data();
      }
      // No input remains before Z_STREAM_END: either the data is truncated or the input limit was
      // reached.
      if (got == 0) {
        Fail("the compressed data ends early");
        break;
      }
      m_z.next_in = const_cast<Bytef*>(next);
      m_z.avail_in = static_cast<uInt>(got);
    }
    const uLong before = m_z.total_in;
    const int rc = inflate(&m_z, Z_NO_FLUSH);
    // m_in counts compressed bytes from the growth of total_in over this call.
    m_in += m_z.total_in - before;
    if (rc == Z_STREAM_END) {
      m_finished = true;
      break;
    }
    // Z_BUF_ERROR means only that inflate made no progress, so the loop fetches more input.
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      Fail(rc == Z_MEM_ERROR ? "out of memory while inflating" : "damaged compressed data");
      break;
    }
  }
  // Bytes given to the caller in this call, including those produced before any failure.
  const size_t produced = wanted - m_z.avail_out;
  m_out += produced;
  return produced;
}

}  // namespace kelo
