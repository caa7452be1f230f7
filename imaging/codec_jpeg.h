#pragma once

// JPEG decoding and encoding with libjpeg-turbo. The library's errors come back
// as false with the reason in the error record (ecRead for decoding, ecWrite for
// encoding); the library never prints and never ends the program.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "imaging/bitmap.h"

namespace kelo {

// The codec's own default quality, used where no quality is chosen.
inline constexpr int kJpegDefaultQuality = 75;

// Decodes a whole JPEG picture (grayscale, YCbCr, RGB, CMYK or YCCK; baseline,
// progressive or arithmetic-coded) into a 32-bit bitmap with the fourth byte 255.
// Data that ends before the last scan line is an error, as is a picture beyond
// the picture limits (refused before any pixel memory is taken). On failure out
// is empty.
bool DecodeJpeg(std::span<const uint8_t> bytes, TXBitmap& out);

// Reads a JPEG picture's scan lines from the top, a few at a time, as 32-bit
// rows (blue, green, red, 255): what DecodeJpeg gives, without ever holding the
// whole picture. Open makes DecodeJpeg's checks; a failure records the reason
// and closes the reader.
class TXJpegLineReader {
 public:
  TXJpegLineReader();
  ~TXJpegLineReader();
  TXJpegLineReader(const TXJpegLineReader&) = delete;
  TXJpegLineReader& operator=(const TXJpegLineReader&) = delete;

  // Reads the header and starts decoding. `bytes` must outlive the reading.
  bool Open(std::span<const uint8_t> bytes);
  int Width() const;
  int Height() const;
  int LinesRead() const;
  // Reads the next `count` lines into rows[0 .. count), each Width() x 4 bytes.
  // Reading the last line also checks that the data did not end early.
  bool ReadLines(uint8_t* const* rows, int count);

 private:
  void Close();
  struct State;
  std::unique_ptr<State> m;
};

// Reads only the picture's size from its header.
bool ReadJpegSize(std::span<const uint8_t> bytes, TXSize& size);

// The Huffman tables a JPEG is written with: the standard tables, or tables
// fitted to the picture's own coefficients (a second look at them while
// encoding; smaller files holding exactly the same pixels).
enum class TXJpegTables { Standard, Optimized };

// Encodes a 24- or 32-bit bitmap (the fourth byte is ignored) with the given
// quality (limited to 1..100) and the codec's defaults otherwise (4:2:0 chroma,
// baseline, the standard Huffman tables unless asked for fitted ones). out
// receives the whole file.
bool EncodeJpeg(const TXBitmap& bitmap, int quality, std::vector<uint8_t>& out,
                TXJpegTables tables = TXJpegTables::Standard);

// Encodes a picture handed over a few rows at a time from the top: the same
// bytes as EncodeJpeg of the whole bitmap, while the rows are still being made.
// A failure records the reason, clears out and ends the picture.
class TXJpegLineWriter {
 public:
  TXJpegLineWriter();
  ~TXJpegLineWriter();
  TXJpegLineWriter(const TXJpegLineWriter&) = delete;
  TXJpegLineWriter& operator=(const TXJpegLineWriter&) = delete;

  // Starts a width x height picture of 24- or 32-bit rows, with EncodeJpeg's
  // settings; out (which must outlive the writing) receives the whole file.
  bool Start(int width, int height, TXPixelFormat format, int quality, std::vector<uint8_t>& out,
             TXJpegTables tables = TXJpegTables::Standard);
  // Writes the next `count` rows (each width x 3 or 4 bytes).
  bool WriteLines(const uint8_t* const* rows, int count);
  // Ends the picture once every row is written.
  bool Finish();

 private:
  void Close();
  bool Failed();
  struct State;
  std::unique_ptr<State> m;
  std::vector<uint8_t>* m_out = nullptr;
  int m_height = 0, m_written = 0;
};

}  // namespace kelo
