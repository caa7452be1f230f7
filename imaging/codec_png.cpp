#include "imaging/codec_png.h"

#include <cstring>
#include <new>
#include <string>

#include <png.h>

#include "core/errors.h"
#include "imaging/codec_common.h"

// libpng reports errors through a callback that must not return; ours longjmps
// back to the function that armed png_jmpbuf. Those functions (Guarded...) hold
// only plain C data, so the jump skips no destructor; row pointers and pixels are
// allocated by their callers.

namespace kelo {

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos;
  char message[256];
};

void StoreMessage(char (&message)[256], png_const_charp text) {
  std::strncpy(message, text ? text : "unknown error", sizeof message - 1);
  message[sizeof message - 1] = '\0';
}

[[noreturn]] void ReadError(png_structp png, png_const_charp text) {
  StoreMessage(static_cast<Reader*>(png_get_error_ptr(png))->message, text);
  png_longjmp(png, 1);
}

void Silent(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep out, size_t count) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (count > r->size - r->pos) png_error(png, "the data ends early");
  std::memcpy(out, r->data + r->pos, count);
  r->pos += count;
}

// The limits for the chunks besides the pixels: text, colour profiles, palette
// suggestions; no real picture comes near them.
constexpr png_alloc_size_t kMaxChunkBytes = 8'000'000;
constexpr png_uint_32 kMaxCachedChunks = 128;
// The ancillary chunks that do not change the pixels we decode (no gamma or
// colour management is applied): everything but the transparency chunk.
constexpr png_byte kSkippedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
                                      "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
constexpr int kSkippedChunkCount = 17;
static_assert(sizeof kSkippedChunks == kSkippedChunkCount * 5);

struct Info {
  png_uint_32 width;
  png_uint_32 height;
  int storedBits;  // bits per pixel as stored in the file
  bool hasAlpha;
};

// Reads the header and sets the transformations that turn every kind of PNG into
// 8-bit blue, green, red, alpha.
bool GuardedReadHeader(png_structp png, png_infop info, Info& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, png_get_error_ptr(png), ReadData);
  // Our own limit is checked by the caller; lift libpng's default million-pixel side.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  // What an ancillary chunk may take. libpng only warns about a chunk beyond
  // the limit and still allocates what it claims (2 GB for a 46-byte file with
  // a palette suggestion), so the ancillary chunks the pixels do not need are
  // skipped unread as well.
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxCachedChunks);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
  png_read_info(png, info);
  int bitDepth, colorType, interlace;
  png_get_IHDR(png, info, &out.width, &out.height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
  out.storedBits = bitDepth * png_get_channels(png, info);
  out.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_tRNS_to_alpha(png);
    out.hasAlpha = true;
  }
  if (bitDepth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (!out.hasAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{out.width} * 4) png_error(png, "unexpected row layout");
  return true;
}

bool GuardedReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

struct Writer {
  std::vector<uint8_t>* out;
  char message[256];
};

[[noreturn]] void WriteError(png_structp png, png_const_charp text) {
  StoreMessage(static_cast<Writer*>(png_get_error_ptr(png))->message, text);
  png_longjmp(png, 1);
}

void WriteData(png_structp png, png_bytep data, size_t count) {
  auto* w = static_cast<Writer*>(png_get_io_ptr(png));
  if (!codec::AppendBytes(*w->out, data, count)) png_error(png, "out of memory");
}

void FlushData(png_structp) {}

bool GuardedWrite(png_structp png, png_infop info, const TXBitmap& bitmap, bool withAlpha, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, png_get_error_ptr(png), WriteData, FlushData);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.Width()), static_cast<png_uint_32>(bitmap.Height()), 8,
               withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  // A 32-bit bitmap written without alpha drops its fourth byte.
  if (!withAlpha && bitmap.Format() == pf32bit) png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool IsPngData(std::span<const uint8_t> bytes) {
  return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

bool DecodePng(std::span<const uint8_t> bytes, TXBitmap& out, bool& hasAlpha) {
  out = TXBitmap(pf32bit);
  hasAlpha = false;
  if (!IsPngData(bytes)) return Fail(ecRead, 0, "cannot decode the PNG picture: the data is not a PNG file");
  Reader reader{bytes.data(), bytes.size(), 0, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, ReadError, Silent);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return Fail(ecRead, 0, "cannot decode the PNG picture: out of memory");
  }
  struct Closer {
    png_structp& png;
    png_infop& info;
    ~Closer() { png_destroy_read_struct(&png, &info, nullptr); }
  } closer{png, info};

  auto failed = [&] { return Fail(ecRead, 0, std::string("cannot decode the PNG picture: ") + reader.message); };
  Info header{};
  if (!GuardedReadHeader(png, info, header)) return failed();
  if (!CheckPictureSize(header.width, header.height, "PNG picture")) return false;
  // Deflate packs at most 1032 bytes into one, so a file this small cannot hold
  // the rows its header claims: refuse before taking the pixel memory.
  const uint64_t rowBytes = 1 + (uint64_t{header.width} * static_cast<uint64_t>(header.storedBits) + 7) / 8;
  if (rowBytes * header.height / 1032 > bytes.size()) {
    return Fail(ecRead, 0, "cannot decode the PNG picture: the data is too short for " + std::to_string(header.width) +
                               " x " + std::to_string(header.height) + " pixels");
  }
  TXBitmap pixels(pf32bit);
  std::vector<png_bytep> rows;
  if (!pixels.SetSize(static_cast<int>(header.width), static_cast<int>(header.height))) return false;
  try {
    rows.resize(header.height);
  } catch (const std::bad_alloc&) {
    return Fail(ecRead, 0, "not enough memory to decode the PNG picture");
  }
  for (png_uint_32 y = 0; y < header.height; ++y) rows[y] = pixels.ScanLine(static_cast<int>(y));
  if (!GuardedReadRows(png, rows.data())) return failed();
  out = std::move(pixels);
  hasAlpha = header.hasAlpha;
  return true;
}

bool EncodePng(const TXBitmap& bitmap, bool withAlpha, std::vector<uint8_t>& out) {
  out.clear();
  if (bitmap.Empty()) return Fail(ecWrite, 0, "cannot encode an empty picture as PNG");
  withAlpha = withAlpha && bitmap.Format() == pf32bit;
  Writer writer{&out, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, WriteError, Silent);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return Fail(ecWrite, 0, "cannot encode the PNG picture: out of memory");
  }
  std::vector<png_bytep> rows;
  try {
    rows.resize(static_cast<size_t>(bitmap.Height()));
  } catch (const std::bad_alloc&) {
    png_destroy_write_struct(&png, &info);
    return Fail(ecWrite, 0, "not enough memory to encode the PNG picture");
  }
  // libpng does not write through its row pointers.
  for (int y = 0; y < bitmap.Height(); ++y) rows[static_cast<size_t>(y)] = const_cast<png_bytep>(bitmap.ScanLine(y));
  const bool ok = GuardedWrite(png, info, bitmap, withAlpha, rows.data());
  png_destroy_write_struct(&png, &info);
  if (!ok) {
    out.clear();
    return Fail(ecWrite, 0, std::string("cannot encode the PNG picture: ") + writer.message);
  }
  return true;
}

}  // namespace kelo
