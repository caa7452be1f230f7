#include "persist/zlib_codec.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "core/errors.h"

namespace kelo {

bool ZDeflate(std::span<const uint8_t> input, int level, std::vector<uint8_t>& out) {
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) return Fail(ecWrite, level, "cannot start deflate");
  const size_t start = out.size();
  out.resize(start + deflateBound(&z, static_cast<uLong>(input.size())));
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = out.data() + start;
  z.avail_out = static_cast<uInt>(out.size() - start);
  int rc = deflate(&z, Z_FINISH);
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
  while (rc == Z_OK) {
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

bool LooksLikeZlib(std::span<const uint8_t> bytes) {
  return bytes.size() >= 2 && (bytes[0] & 0x0F) == 8 && (bytes[0] >> 4) <= 7 &&
         ((bytes[0] << 8) | bytes[1]) % 31 == 0;
}

}  // namespace kelo
