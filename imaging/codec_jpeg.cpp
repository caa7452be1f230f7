#include "imaging/codec_jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "core/errors.h"
#include "imaging/codec_common.h"

// libjpeg reports errors through a callback that must not return. Ours longjmps
// back to the function that armed the jump buffer. Those functions (the ones
// named Guarded...) hold only plain C data, so the jump skips no destructor;
// everything that owns memory lives in their callers.

namespace kelo {

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool endOfImageTooSoon;  // the end marker came before the last scan line
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (and trace output) are counted by the library but never printed.
void OutputMessage(j_common_ptr) {}

// The decoder's warnings: the one that says the entropy data met the end
// marker before the picture was whole marks the data as cut short (the library
// fills the missing lines with grey and carries on).
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level == -1 && cinfo->is_decompressor && cinfo->err->msg_code == JWRN_HIT_MARKER &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->unread_marker == JPEG_EOI) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->endOfImageTooSoon = true;
  }
  if (level < 0) ++cinfo->err->num_warnings;
}

void InitErrors(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = OutputMessage;
  err.pub.emit_message = EmitMessage;
  err.message[0] = '\0';
  err.endOfImageTooSoon = false;
}

// The source: the whole file in memory. Running out of data inserts an end
// marker (as the library expects) and remembers that the data ended early.
struct Source {
  jpeg_source_mgr pub;
  bool endedEarly;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<Source*>(cinfo->src);
  src->endedEarly = true;
  src->pub.next_input_byte = kEndOfImage;
  src->pub.bytes_in_buffer = 2;
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<Source*>(cinfo->src);
  if (count <= 0) return;
  while (static_cast<size_t>(count) > src->pub.bytes_in_buffer) {
    count -= static_cast<long>(src->pub.bytes_in_buffer);
    FillInput(cinfo);
  }
  src->pub.next_input_byte += count;
  src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

struct Decoder {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  Source src;
};

// The library keeps its working memory within this much (refused beyond it).
constexpr long kMaxJpegMemory = 2'000'000'000L;

bool GuardedReadHeader(Decoder& d, const uint8_t* data, size_t size) {
  if (setjmp(d.err.jump)) return false;
  jpeg_create_decompress(&d.cinfo);
  d.cinfo.mem->max_memory_to_use = kMaxJpegMemory;
  d.src.pub.init_source = InitSource;
  d.src.pub.fill_input_buffer = FillInput;
  d.src.pub.skip_input_data = SkipInput;
  d.src.pub.resync_to_restart = jpeg_resync_to_restart;
  d.src.pub.term_source = TermSource;
  d.src.pub.next_input_byte = data;
  d.src.pub.bytes_in_buffer = size;
  d.src.endedEarly = false;
  d.cinfo.src = &d.src.pub;
  jpeg_read_header(&d.cinfo, TRUE);
  return true;
}

// Inverted CMYK (as Adobe writes it) stores 255 - C etc.; plain CMYK stores C.
inline uint8_t CmykChannel(uint8_t c, uint8_t k, bool inverted) {
  const unsigned cc = inverted ? c : 255u - c;
  const unsigned kk = inverted ? k : 255u - k;
  return static_cast<uint8_t>((cc * kk + 127) / 255);
}

// Starts decoding: BGRA lines, or CMYK lines that ReadLines converts.
bool GuardedStart(Decoder& d) {
  if (setjmp(d.err.jump)) return false;
  const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
  d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&d.cinfo);
  return true;
}

// Reads the next `count` scan lines into rows (each width x 4 bytes); CMYK lines
// pass through `cmykRow` (width x 4 bytes, the caller's).
bool GuardedReadLines(Decoder& d, uint8_t* const* rows, int count, uint8_t* cmykRow) {
  if (setjmp(d.err.jump)) return false;
  const bool cmyk = d.cinfo.out_color_space == JCS_CMYK;
  const bool inverted = d.cinfo.saw_Adobe_marker;
  const JDIMENSION width = d.cinfo.output_width;
  for (int i = 0; i < count; ++i) {
    JSAMPROW row = cmyk ? cmykRow : rows[i];
    if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1) return false;
    if (cmyk) {
      uint8_t* p = rows[i];
      for (JDIMENSION x = 0; x < width; ++x, p += 4) {
        const uint8_t* s = cmykRow + static_cast<size_t>(x) * 4;
        p[0] = CmykChannel(s[2], s[3], inverted);
        p[1] = CmykChannel(s[1], s[3], inverted);
        p[2] = CmykChannel(s[0], s[3], inverted);
        p[3] = 255;
      }
    }
  }
  return true;
}

bool FailDecode(const Decoder& d, std::string_view fallback) {
  const std::string reason = d.err.message[0] ? std::string(d.err.message) : std::string(fallback);
  return Fail(ecRead, 0, "cannot decode the JPEG picture: " + reason);
}

// Opens the header; on success the caller owns a live decompressor.
bool OpenDecoder(std::span<const uint8_t> bytes, Decoder& d) {
  std::memset(&d, 0, sizeof d);
  d.cinfo.err = &d.err.pub;
  InitErrors(d.err);
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
    return Fail(ecRead, 0, "cannot decode the JPEG picture: the data is not a JPEG file");
  }
  if (!GuardedReadHeader(d, bytes.data(), bytes.size())) {
    FailDecode(d, "bad header");
    jpeg_destroy_decompress(&d.cinfo);
    return false;
  }
  return true;
}

// The destination: the compressed bytes go through a fixed buffer into a vector.
struct Destination {
  jpeg_destination_mgr pub;
  std::vector<uint8_t>* out;
  JOCTET buffer[65536];
};

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = sizeof dest->buffer;
}

boolean EmptyOutput(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
  if (!codec::AppendBytes(*dest->out, dest->buffer, sizeof dest->buffer)) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  InitDestination(cinfo);
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
  if (!codec::AppendBytes(*dest->out, dest->buffer, sizeof dest->buffer - dest->pub.free_in_buffer)) {
    ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  }
}

struct Encoder {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  Destination dest;
};

bool GuardedStartEncode(Encoder& e, int width, int height, TXPixelFormat format, int quality,
                        TXJpegTables tables) {
  if (setjmp(e.err.jump)) return false;
  jpeg_create_compress(&e.cinfo);
  e.dest.pub.init_destination = InitDestination;
  e.dest.pub.empty_output_buffer = EmptyOutput;
  e.dest.pub.term_destination = TermDestination;
  e.cinfo.dest = &e.dest.pub;
  e.cinfo.image_width = static_cast<JDIMENSION>(width);
  e.cinfo.image_height = static_cast<JDIMENSION>(height);
  e.cinfo.input_components = format == pf32bit ? 4 : 3;
  e.cinfo.in_color_space = format == pf32bit ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_set_defaults(&e.cinfo);
  jpeg_set_quality(&e.cinfo, quality, TRUE);
  e.cinfo.optimize_coding = tables == TXJpegTables::Optimized ? TRUE : FALSE;
  jpeg_start_compress(&e.cinfo, TRUE);
  return true;
}

bool GuardedWriteLines(Encoder& e, const uint8_t* const* rows, int count) {
  if (setjmp(e.err.jump)) return false;
  for (int i = 0; i < count; ++i) {
    // The library does not write through its row pointers.
    JSAMPROW row = const_cast<JSAMPROW>(rows[i]);
    jpeg_write_scanlines(&e.cinfo, &row, 1);
  }
  return true;
}

bool GuardedFinishEncode(Encoder& e) {
  if (setjmp(e.err.jump)) return false;
  jpeg_finish_compress(&e.cinfo);
  return true;
}

}  // namespace

struct TXJpegLineReader::State {
  Decoder d;
  bool open = false;
  std::vector<uint8_t> cmykRow;
};

TXJpegLineReader::TXJpegLineReader() = default;

TXJpegLineReader::~TXJpegLineReader() { Close(); }

void TXJpegLineReader::Close() {
  if (m && m->open) jpeg_destroy_decompress(&m->d.cinfo);
  m.reset();
}

int TXJpegLineReader::Width() const { return m ? static_cast<int>(m->d.cinfo.output_width) : 0; }
int TXJpegLineReader::Height() const { return m ? static_cast<int>(m->d.cinfo.output_height) : 0; }
int TXJpegLineReader::LinesRead() const { return m ? static_cast<int>(m->d.cinfo.output_scanline) : 0; }

bool TXJpegLineReader::Open(std::span<const uint8_t> bytes) {
  Close();
  auto state = std::make_unique<State>();
  Decoder& d = state->d;
  if (!OpenDecoder(bytes, d)) return false;
  state->open = true;
  m = std::move(state);
  auto fail = [this] {
    Close();
    return false;
  };

  const J_COLOR_SPACE space = d.cinfo.jpeg_color_space;
  if (space != JCS_GRAYSCALE && space != JCS_YCbCr && space != JCS_RGB && space != JCS_CMYK && space != JCS_YCCK) {
    Fail(ecRead, 0,
         "cannot decode the JPEG picture: unsupported colour layout (" + std::to_string(d.cinfo.num_components) +
             " components)");
    return fail();
  }
  if (!CheckPictureSize(d.cinfo.image_width, d.cinfo.image_height, "JPEG picture")) return fail();
  // Huffman coding spends at least one bit on every 8 x 8 block of every
  // component, so a file this small cannot hold the blocks its header claims:
  // refuse before taking the pixel memory.
  if (!d.cinfo.arith_code) {
    uint64_t blocks = 0;
    for (int c = 0; c < d.cinfo.num_components; ++c)
      blocks += uint64_t{d.cinfo.comp_info[c].width_in_blocks} * d.cinfo.comp_info[c].height_in_blocks;
    if (blocks / 8 > bytes.size()) {
      Fail(ecRead, 0,
           "cannot decode the JPEG picture: the data is too short for " + std::to_string(d.cinfo.image_width) +
               " x " + std::to_string(d.cinfo.image_height) + " pixels");
      return fail();
    }
  }
  try {
    m->cmykRow.resize(static_cast<size_t>(d.cinfo.image_width) * 4);
  } catch (const std::bad_alloc&) {
    Fail(ecRead, 0, "not enough memory to decode the JPEG picture");
    return fail();
  }
  if (!GuardedStart(d)) {
    FailDecode(d, "bad data");
    return fail();
  }
  return true;
}

bool TXJpegLineReader::ReadLines(uint8_t* const* rows, int count) {
  if (!m) return Fail(ecRead, 0, "cannot decode the JPEG picture: no picture is open");
  Decoder& d = m->d;
  if (count < 0 || count > Height() - LinesRead()) {
    return Fail(ecRead, 0, "cannot decode the JPEG picture: read beyond the last scan line");
  }
  if (!GuardedReadLines(d, rows, count, m->cmykRow.data())) {
    FailDecode(d, "bad data");
    Close();
    return false;
  }
  // An end marker before the last line (one we had to invent, or the file's
  // own) means the file is cut short.
  if (d.cinfo.output_scanline == d.cinfo.output_height && (d.src.endedEarly || d.err.endOfImageTooSoon)) {
    Close();
    return Fail(ecRead, 0, "cannot decode the JPEG picture: the data ends early");
  }
  return true;
}

bool DecodeJpeg(std::span<const uint8_t> bytes, TXBitmap& out) {
  out = TXBitmap(pf32bit);
  TXJpegLineReader reader;
  if (!reader.Open(bytes)) return false;
  TXBitmap pixels(pf32bit);
  if (!pixels.SetSize(reader.Width(), reader.Height())) return false;
  // A few lines per call: the library hands out up to its own row group at once.
  constexpr int kLines = 16;
  uint8_t* rows[kLines];
  for (int y = 0; y < pixels.Height(); y += kLines) {
    const int n = std::min(kLines, pixels.Height() - y);
    for (int i = 0; i < n; ++i) rows[i] = pixels.ScanLine(y + i);
    if (!reader.ReadLines(rows, n)) return false;
  }
  out = std::move(pixels);
  return true;
}

bool ReadJpegSize(std::span<const uint8_t> bytes, TXSize& size) {
  size = {};
  Decoder d;
  if (!OpenDecoder(bytes, d)) return false;
  size = {static_cast<int>(d.cinfo.image_width), static_cast<int>(d.cinfo.image_height)};
  jpeg_destroy_decompress(&d.cinfo);
  return true;
}

struct TXJpegLineWriter::State {
  Encoder e;
  bool started = false;
};

TXJpegLineWriter::TXJpegLineWriter() = default;

TXJpegLineWriter::~TXJpegLineWriter() { Close(); }

void TXJpegLineWriter::Close() {
  if (m && m->started) jpeg_destroy_compress(&m->e.cinfo);
  m.reset();
}

bool TXJpegLineWriter::Failed() {
  const std::string reason = m ? std::string(m->e.err.message) : std::string();
  Close();
  if (m_out) m_out->clear();
  return Fail(ecWrite, 0, "cannot encode the JPEG picture: " + reason);
}

bool TXJpegLineWriter::Start(int width, int height, TXPixelFormat format, int quality, std::vector<uint8_t>& out,
                             TXJpegTables tables) {
  Close();
  out.clear();
  m_out = &out;
  m_height = height;
  m_written = 0;
  if (width <= 0 || height <= 0) return Fail(ecWrite, 0, "cannot encode an empty picture as JPEG");
  m = std::make_unique<State>();  // the output buffer makes it too large for the stack
  std::memset(&m->e, 0, sizeof(Encoder));
  m->e.cinfo.err = &m->e.err.pub;
  InitErrors(m->e.err);
  m->e.dest.out = &out;
  m->started = true;  // jpeg_create_compress runs first, so destroying is always safe
  if (!GuardedStartEncode(m->e, width, height, format, std::clamp(quality, 1, 100), tables)) return Failed();
  return true;
}

bool TXJpegLineWriter::WriteLines(const uint8_t* const* rows, int count) {
  if (!m) return Fail(ecWrite, 0, "cannot encode the JPEG picture: no picture is started");
  if (count < 0 || count > m_height - m_written) {
    Close();
    if (m_out) m_out->clear();
    return Fail(ecWrite, 0, "cannot encode the JPEG picture: more lines than the picture has");
  }
  if (!GuardedWriteLines(m->e, rows, count)) return Failed();
  m_written += count;
  return true;
}

bool TXJpegLineWriter::Finish() {
  if (!m) return Fail(ecWrite, 0, "cannot encode the JPEG picture: no picture is started");
  if (m_written != m_height) {
    Close();
    if (m_out) m_out->clear();
    return Fail(ecWrite, 0, "cannot encode the JPEG picture: lines are missing");
  }
  if (!GuardedFinishEncode(m->e)) return Failed();
  Close();
  return true;
}

bool EncodeJpeg(const TXBitmap& bitmap, int quality, std::vector<uint8_t>& out, TXJpegTables tables) {
  out.clear();
  if (bitmap.Empty()) return Fail(ecWrite, 0, "cannot encode an empty picture as JPEG");
  TXJpegLineWriter writer;
  if (!writer.Start(bitmap.Width(), bitmap.Height(), bitmap.Format(), quality, out, tables)) return false;
  std::vector<const uint8_t*> rows(static_cast<size_t>(bitmap.Height()));
  for (int y = 0; y < bitmap.Height(); ++y) rows[static_cast<size_t>(y)] = bitmap.ScanLine(y);
  return writer.WriteLines(rows.data(), bitmap.Height()) && writer.Finish();
}

}  // namespace kelo
