/*
 * Reads Windows bitmaps, both full BMP files and the headerless DIB images inside icons, into
 * 32-bit TXBitmaps, and writes them back. Decoding runs in a fixed order: ParseDibHeader fills a
 * Dib, LocateColorTable finds masks and palette, size and data length are checked, and only then
 * AllocatePixels creates a zeroed pf32bit bitmap for DecodeRows or DecodeRle to fill. DecodeBmp
 * then makes every pixel opaque, while DecodeIconDib takes alpha from the image or its 1-bit mask.
 * EncodeBmp and AppendIconDib write little-endian headers followed by bottom-up rows.
 */
#include "imaging/codec_bmp.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "core/errors.h"
#include "imaging/codec_common.h"

namespace kelo {

namespace {

using codec::ReadLE16;
using codec::ReadLE32;

// Little-endian: the low byte goes first, and Put32 writes the low half, then the high half.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The compression codes a DIB header can hold; ParseDibHeader accepts only these.
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

bool BadBitmap(std::string_view why) { return Fail(ecRead, 0, "cannot decode the bitmap: " + std::string(why)); }

// One colour channel given by a bit mask, scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;

  // shift counts the zero bits below the mask, and max is the largest raw channel value.
  explicit Channel(uint32_t m = 0) : mask(m) {
    if (!mask) return;
    while (!((mask >> shift) & 1)) ++shift;
    max = mask >> shift;
  }
  uint8_t Get(uint32_t px) const {
    if (!mask) return 0;
    // Scales 0..max to 0..255 with rounding; mask 0x03E0 gives shift 5 and max 31, so a raw 16
    // becomes (16 * 255 + 15) / 31 = 132.
    return static_cast<uint8_t>((uint64_t{(px & mask) >> shift} * 255 + max / 2) / max);
  }
};

struct Dib {
  int64_t width = 0;
  int64_t height = 0;  // colour rows (an icon's header counts the mask rows too; halved by the caller)
  bool topDown = false;
  int bits = 0;
  uint32_t compression = kBiRgb;
  uint32_t colorsUsed = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool headerMasks = false;          // the header itself holds the masks
  uint32_t headerSize = 0;
  bool core = false;                 // the 12-byte header: 3-byte colour table entries
};

bool ParseDibHeader(std::span<const uint8_t> d, Dib& dib) {
  if (d.size() < 4) return BadBitmap("the header is cut short");
  // Offsets are relative to the info header, which in a BMP file follows the 14-byte file header.
  dib.headerSize = ReadLE32(d, 0);
  if (dib.headerSize == 12) {
    if (d.size() < 12) return BadBitmap("the header is cut short");
    dib.core = true;
    // The 12-byte header holds unsigned 16-bit sides and no compression field, so compression
    // stays kBiRgb.
    dib.width = ReadLE16(d, 4);
    dib.height = ReadLE16(d, 6);
    dib.bits = static_cast<int>(ReadLE16(d, 10));
  } else if (dib.headerSize == 40 || dib.headerSize == 52 || dib.headerSize == 56 || dib.headerSize == 108 ||
             dib.headerSize == 124) {
    if (d.size() < dib.headerSize) return BadBitmap("the header is cut short");
    // Larger headers hold signed 32-bit sides; a negative height marks top-down rows.
    dib.width = static_cast<int32_t>(ReadLE32(d, 4));
    dib.height = static_cast<int32_t>(ReadLE32(d, 8));
    dib.bits = static_cast<int>(ReadLE16(d, 14));
    dib.compression = ReadLE32(d, 16);
    dib.colorsUsed = ReadLE32(d, 32);
    // Headers of 52 bytes or more carry the red, green and blue masks at offset 40, and from 56
    // bytes the alpha mask at 52.
    if (dib.headerSize >= 52) {
      dib.headerMasks = true;
      for (int i = 0; i < 3; ++i) dib.masks[i] = ReadLE32(d, 40 + 4 * static_cast<size_t>(i));
      if (dib.headerSize >= 56) dib.masks[3] = ReadLE32(d, 52);
    }
  } else {
    return BadBitmap("unsupported header version (" + std::to_string(dib.headerSize) + " bytes)");
  }
  if (dib.height < 0) {
    dib.topDown = true;
    // height is 64-bit, so negating the smallest 32-bit value cannot overflow.
    dib.height = -dib.height;
  }
  if (dib.width <= 0 || dib.height == 0) return BadBitmap("the header gives no size");
  const int b = dib.bits;
  if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) {
    return BadBitmap("unsupported colour depth (" + std::to_string(b) + " bits)");
  }
  const uint32_t c = dib.compression;
  // RLE must match the depth (RLE8 with 8 bits, RLE4 with 4), and bit fields only go with 16 or 32
  // bits.
  const bool ok = c == kBiRgb || (c == kBiRle8 && b == 8) || (c == kBiRle4 && b == 4) ||
                  ((c == kBiBitfields || c == kBiAlphaBitfields) && (b == 16 || b == 32));
  if (!ok) return BadBitmap("unsupported compression (" + std::to_string(c) + ") for " + std::to_string(b) + " bits");
  if ((c == kBiRle8 || c == kBiRle4) && dib.topDown) return BadBitmap("a compressed bitmap cannot be top-down");
  return true;
}

// Where the colour table begins (after the header and any masks that follow it)
// and how many entries it has; reads the masks that follow a 40-byte header.
bool LocateColorTable(std::span<const uint8_t> d, Dib& dib, size_t& tableOffset, size_t& entries) {
  tableOffset = dib.headerSize;
  // Only a 40-byte header lacks the masks. They then follow it, three of them, or four with alpha,
  // and the colour table begins after them.
  if (!dib.headerMasks && (dib.compression == kBiBitfields || dib.compression == kBiAlphaBitfields)) {
    const size_t count = dib.compression == kBiAlphaBitfields ? 4 : 3;
    if (d.size() < tableOffset + 4 * count) return BadBitmap("the colour masks are cut short");
    for (size_t i = 0; i < count; ++i) dib.masks[i] = ReadLE32(d, tableOffset + 4 * i);
    tableOffset += 4 * count;
  }
  entries = 0;
  if (dib.bits <= 8) {
    const size_t full = size_t{1} << dib.bits;
    // A zero colorsUsed means a full table, and larger counts are capped; 4 bits with colorsUsed
    // 20 gives 16 entries.
    entries = dib.colorsUsed == 0 ? full : std::min<size_t>(dib.colorsUsed, full);
    const size_t entrySize = dib.core ? 3 : 4;
    // Testing tableOffset first keeps the subtraction from wrapping, and the division compares
    // entry counts without multiplying.
    if (d.size() < tableOffset || (d.size() - tableOffset) / entrySize < entries) {
      return BadBitmap("the colour table is cut short");
    }
  }
  return true;
}

// Rows are padded to 4 bytes; width 5 at 24 bits gives (120 + 31) / 32 * 4 = 16.
size_t RowStride(const Dib& dib) { return ((static_cast<size_t>(dib.width) * dib.bits + 31) / 32) * 4; }

// Whether the data holds every uncompressed row (the last one may lack its padding).
bool HasRowData(const Dib& dib, std::span<const uint8_t> data) {
  const size_t lastRow = (static_cast<size_t>(dib.width) * dib.bits + 7) / 8;
  const size_t rows = static_cast<size_t>(dib.height);
  // Only the last row may lack padding; width 5, 24 bits, height 3 needs 15 + 2 * 16 = 47 bytes.
  // rows - 1 cannot wrap because callers refuse a height of 0 first.
  return data.size() >= lastRow && (data.size() - lastRow) / RowStride(dib) >= rows - 1;
}

// Decodes uncompressed rows. `table` points at the colour table (entrySize bytes
// each); the fourth byte is the pixel's own for 32 bits, 255 otherwise.
bool DecodeRows(const Dib& dib, std::span<const uint8_t> table, size_t tableEntries, std::span<const uint8_t> data,
                TXBitmap& out) {
  const size_t stride = RowStride(dib);
  if (!HasRowData(dib, data)) return BadBitmap("the pixel data ends early");
  const size_t entrySize = dib.core ? 3 : 4;
  const bool masked = dib.compression == kBiBitfields || dib.compression == kBiAlphaBitfields;
  // 16-bit data without bit fields is read as 5-5-5 with no alpha.
  uint32_t defaultMasks[4] = {0x7C00, 0x03E0, 0x001F, 0};
  const uint32_t* m = masked ? dib.masks : defaultMasks;
  const Channel red(m[0]), green(m[1]), blue(m[2]), alpha(m[3]);
  const int w = static_cast<int>(dib.width);
  for (int64_t row = 0; row < dib.height; ++row) {
    const uint8_t* s = data.data() + static_cast<size_t>(row) * stride;
    // Bottom-up files store the last line first, so file row 0 lands on the bitmap's bottom line.
    const int y = static_cast<int>(dib.topDown ? row : dib.height - 1 - row);
    uint8_t* d = out.ScanLine(y);
    for (int x = 0; x < w; ++x, d += 4) {
      switch (dib.bits) {
        case 1:
        case 4:
        case 8: {
          const size_t bit = static_cast<size_t>(x) * dib.bits;
          // Palette indexes are packed from the high bit; at 4 bits, x = 1 gives bit 4 and a shift
          // of 0, the low nibble.
          const unsigned index = (s[bit / 8] >> (8 - dib.bits - bit % 8)) & ((1u << dib.bits) - 1);
          if (index < tableEntries) {
            std::memcpy(d, table.data() + index * entrySize, 3);
          } else {
            d[0] = d[1] = d[2] = 0;
          }
          d[3] = 255;
          break;
        }
        case 16: {
          const uint32_t px = uint32_t{s[2 * x]} | (uint32_t{s[2 * x + 1]} << 8);
          d[0] = blue.Get(px);
          d[1] = green.Get(px);
          d[2] = red.Get(px);
          d[3] = alpha.mask ? alpha.Get(px) : 255;
          break;
        }
        case 24:
          std::memcpy(d, s + 3 * static_cast<size_t>(x), 3);
          d[3] = 255;
          break;
        case 32:
          if (masked) {
            const uint32_t px = ReadLE32(data, static_cast<size_t>(row) * stride + 4 * static_cast<size_t>(x));
            d[0] = blue.Get(px);
            d[1] = green.Get(px);
            d[2] = red.Get(px);
            d[3] = alpha.mask ? alpha.Get(px) : 255;
          } else {
            // Plain 32-bit pixels keep their fourth byte; DecodeBmp later overwrites it, and
            // DecodeIconDib may use it as alpha.
            std::memcpy(d, s + 4 * static_cast<size_t>(x), 4);
          }
          break;
      }
    }
  }
  return true;
}

// Decodes RLE8 or RLE4 data; pixels the data never sets stay black. Runs that
// reach outside the bitmap are cut; a run that needs bytes past the data is an error.
bool DecodeRle(const Dib& dib, std::span<const uint8_t> table, size_t tableEntries, std::span<const uint8_t> data,
               TXBitmap& out) {
  const bool rle4 = dib.compression == kBiRle4;
  const size_t entrySize = dib.core ? 3 : 4;
  const int64_t w = dib.width, h = dib.height;
  int64_t x = 0, y = 0;
  auto put = [&](unsigned index) {
    // Pixels outside the bitmap are skipped but still advance x, so the rest of a cut run stays in
    // place.
    if (x < w && y < h) {
      // Compressed rows run bottom-up, since top-down RLE is refused when the header is parsed.
      uint8_t* d = out.Pixel(static_cast<int>(x), static_cast<int>(h - 1 - y));
      if (index < tableEntries) std::memcpy(d, table.data() + index * entrySize, 3);
    }
    ++x;
  };
  size_t pos = 0;
  while (y < h) {
    // pos never exceeds data.size(), so this subtraction cannot wrap; every pass consumes at least
    // two bytes, so the loop ends.
    if (data.size() - pos < 2) return BadBitmap("the compressed data ends early");
    const unsigned n = data[pos], v = data[pos + 1];
    pos += 2;
    if (n > 0) {
      // RLE4 alternates the byte's high and low nibble; n = 5, v = 0x12 gives 1, 2, 1, 2, 1.
      for (unsigned i = 0; i < n; ++i) put(rle4 ? (i % 2 == 0 ? v >> 4 : v & 15) : v);
      continue;
    }
    if (v == 0) {  // end of line
      x = 0;
      ++y;
    } else if (v == 1) {  // end of bitmap
      break;
    } else if (v == 2) {  // move
      if (data.size() - pos < 2) return BadBitmap("the compressed data ends early");
      // A move may push y to h or past it, which ends the loop.
      x += data[pos];
      y += data[pos + 1];
      pos += 2;
    } else {  // v literal pixels, padded to an even byte count
      const size_t bytes = rle4 ? (v + 1) / 2 : v;
      if (data.size() - pos < bytes) return BadBitmap("the compressed data ends early");
      for (unsigned i = 0; i < v; ++i) {
        put(rle4 ? (i % 2 == 0 ? data[pos + i / 2] >> 4 : data[pos + i / 2] & 15) : data[pos + i]);
      }
      // Literal data is padded to an even byte count, and the clamp keeps pos within the data when
      // that pad byte is missing.
      pos += bytes + (bytes & 1);
      if (pos > data.size()) pos = data.size();
    }
  }
  return true;
}

bool AllocatePixels(const Dib& dib, TXBitmap& out, std::string_view what) {
  if (!CheckPictureSize(dib.width, dib.height, what)) return false;
  // SetSize zeroes the fresh bitmap, which is why pixels RLE never sets stay black.
  out = TXBitmap(pf32bit);
  return out.SetSize(static_cast<int>(dib.width), static_cast<int>(dib.height));
}

void SetOpaque(TXBitmap& b) {
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) p[4 * static_cast<size_t>(x) + 3] = 255;
  }
}

}  // namespace

bool DecodeBmp(std::span<const uint8_t> bytes, TXBitmap& out) {
  // out is reset first, so any failure leaves an empty 32-bit bitmap.
  out = TXBitmap(pf32bit);
  if (bytes.size() < 14 || bytes[0] != 'B' || bytes[1] != 'M') return BadBitmap("the data is not a BMP file");
  const std::span<const uint8_t> dibData = bytes.subspan(14);
  Dib dib;
  size_t tableOffset = 0, entries = 0;
  if (!ParseDibHeader(dibData, dib) || !LocateColorTable(dibData, dib, tableOffset, entries)) return false;
  // The offset to the pixel bits is counted from the start of the file.
  const size_t pixelOffset = ReadLE32(bytes, 10);
  if (pixelOffset < 14 || pixelOffset > bytes.size()) return BadBitmap("the pixel data lies outside the file");
  const std::span<const uint8_t> table = dibData.subspan(tableOffset);
  const std::span<const uint8_t> data = bytes.subspan(pixelOffset);
  const bool rle = dib.compression == kBiRle8 || dib.compression == kBiRle4;
  if (!CheckPictureSize(dib.width, dib.height, "bitmap")) return false;
  // The data length is checked before allocating, so a truncated file fails without a large
  // allocation; RLE length only shows while decoding.
  if (!rle && !HasRowData(dib, data)) return BadBitmap("the pixel data ends early");
  TXBitmap pixels;
  if (!AllocatePixels(dib, pixels, "bitmap")) return false;
  if (!(rle ? DecodeRle(dib, table, entries, data, pixels) : DecodeRows(dib, table, entries, data, pixels))) {
    return false;
  }
  // A BMP file's fourth bytes are not taken as alpha: every pixel becomes opaque, including pixels
  // RLE left unset.
  SetOpaque(pixels);
  out = std::move(pixels);
  return true;
}

bool DecodeIconDib(std::span<const uint8_t> bytes, TXBitmap& out) {
  out = TXBitmap(pf32bit);
  Dib dib;
  size_t tableOffset = 0, entries = 0;
  if (!ParseDibHeader(bytes, dib)) return false;
  if (dib.compression != kBiRgb && dib.compression != kBiBitfields) {
    return BadBitmap("an icon image must not be compressed");
  }
  // The header's height counts the colour rows and the mask rows.
  dib.height /= 2;
  // A header height of 1 halves to 0 and is refused.
  if (dib.height == 0) return BadBitmap("the icon image has no rows");
  if (!LocateColorTable(bytes, dib, tableOffset, entries)) return false;
  const size_t entrySize = dib.core ? 3 : 4;
  // An icon image has no pixel offset field, so the colour rows start right after the palette.
  const size_t pixelOffset = tableOffset + entries * entrySize;
  const std::span<const uint8_t> table = bytes.subspan(tableOffset);
  const std::span<const uint8_t> data = bytes.subspan(pixelOffset);
  if (!CheckPictureSize(dib.width, dib.height, "icon image")) return false;
  if (!HasRowData(dib, data)) return BadBitmap("the pixel data ends early");
  TXBitmap pixels;
  if (!AllocatePixels(dib, pixels, "icon image") || !DecodeRows(dib, table, entries, data, pixels)) return false;

  // A 32-bit image with any alpha of its own (plain, or through an alpha mask)
  // uses it; every other image takes its transparency from the 1-bit mask.
  bool ownAlpha = false;
  // All-zero fourth bytes count as no alpha at all, so such an image falls back to the mask.
  if (dib.bits == 32 && (dib.compression == kBiRgb || dib.masks[3] != 0)) {
    for (int y = 0; y < pixels.Height() && !ownAlpha; ++y) {
      const uint8_t* p = pixels.ScanLine(y);
      for (int x = 0; x < pixels.Width(); ++x) ownAlpha |= p[4 * static_cast<size_t>(x) + 3] != 0;
    }
  }
  if (!ownAlpha) {
    const size_t colourBytes = RowStride(dib) * static_cast<size_t>(dib.height);
    Dib maskDib = dib;
    maskDib.bits = 1;
    const size_t maskStride = RowStride(maskDib);
    const size_t maskBytes = maskStride * static_cast<size_t>(dib.height);
    // Without a complete mask after the colour rows, every pixel stays opaque.
    const bool haveMask = data.size() >= colourBytes && data.size() - colourBytes >= maskBytes;
    for (int64_t row = 0; row < dib.height; ++row) {
      const int y = static_cast<int>(dib.topDown ? row : dib.height - 1 - row);
      uint8_t* p = pixels.ScanLine(y);
      const uint8_t* m = haveMask ? data.data() + colourBytes + static_cast<size_t>(row) * maskStride : nullptr;
      for (int x = 0; x < pixels.Width(); ++x) {
        // A set mask bit means transparent. Bits run from the high bit, and each mask row is
        // padded to 4 bytes; width 20 gives a 4-byte row.
        const bool transparent = m && ((m[x / 8] >> (7 - x % 8)) & 1);
        p[4 * static_cast<size_t>(x) + 3] = transparent ? 0 : 255;
      }
    }
  }
  out = std::move(pixels);
  return true;
}

bool EncodeBmp(const TXBitmap& bitmap, std::vector<uint8_t>& out) {
  out.clear();
  if (bitmap.Empty()) return Fail(ecWrite, 0, "cannot encode an empty picture as a bitmap");
  const int bpp = bitmap.BytesPerPixel();
  // The file's 4-byte row padding is computed here from width and depth, not taken from the
  // bitmap's stride.
  const uint64_t stride = ((uint64_t(bitmap.Width()) * bpp * 8 + 31) / 32) * 4;
  const uint64_t imageSize = stride * uint64_t(bitmap.Height());
  // The file size field is 32 bits, so header plus pixels must fit in it.
  if (imageSize + 54 > 0xFFFFFFFFu) return Fail(ecWrite, 0, "the picture is too large for a bitmap file");
  try {
    out.reserve(static_cast<size_t>(imageSize) + 54);
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<uint32_t>(imageSize + 54));
    Put32(out, 0);
    // 54 is the 14-byte file header plus the 40-byte info header, so the pixels start right after
    // them.
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(bitmap.Width()));
    Put32(out, static_cast<uint32_t>(bitmap.Height()));  // positive: bottom-up
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bpp * 8));
    Put32(out, kBiRgb);
    Put32(out, static_cast<uint32_t>(imageSize));
    // 2835 pixels per metre.
    Put32(out, 2835);  // 72 dots per inch
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    const size_t rowBytes = static_cast<size_t>(bitmap.Width()) * static_cast<size_t>(bpp);
    for (int y = bitmap.Height() - 1; y >= 0; --y) {
      const uint8_t* s = bitmap.ScanLine(y);
      out.insert(out.end(), s, s + rowBytes);
      // Only the row's pixel bytes are copied, and the file padding is written as zeros.
      out.resize(out.size() + static_cast<size_t>(stride) - rowBytes, 0);
    }
  } catch (const std::bad_alloc&) {
    // Partial output is dropped on failure.
    out.clear();
    return Fail(ecWrite, 0, "not enough memory to encode the bitmap");
  }
  return true;
}

bool AppendIconDib(const TXBitmap& bitmap, std::vector<uint8_t>& out) {
  // out is appended to, not cleared.
  if (bitmap.Empty() || bitmap.Format() != pf32bit) return Fail(ecWrite, 0, "an icon image needs a 32-bit picture");
  const size_t w = static_cast<size_t>(bitmap.Width());
  const size_t maskStride = ((w + 31) / 32) * 4;
  const size_t imageSize = (w * 4 + maskStride) * static_cast<size_t>(bitmap.Height());
  try {
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(w));
    // The height field counts the colour rows and the mask rows.
    Put32(out, static_cast<uint32_t>(bitmap.Height() * 2));
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, kBiRgb);
    Put32(out, static_cast<uint32_t>(imageSize));
    // Four zero fields: horizontal and vertical resolution, colours used and important colours.
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    for (int y = bitmap.Height() - 1; y >= 0; --y) {
      const uint8_t* s = bitmap.ScanLine(y);
      // Colour rows go out bottom-up with their fourth byte as alpha; 32-bit rows need no padding.
      out.insert(out.end(), s, s + w * 4);
    }
    for (int y = bitmap.Height() - 1; y >= 0; --y) {
      const uint8_t* s = bitmap.ScanLine(y);
      const size_t start = out.size();
      out.resize(start + maskStride, 0);
      for (size_t x = 0; x < w; ++x) {
        // Pixels with alpha 0 get their mask bit set, high bit first, matching the mask
        // DecodeIconDib reads.
        if (s[4 * x + 3] == 0) out[start + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
      }
    }
  } catch (const std::bad_alloc&) {
    return Fail(ecWrite, 0, "not enough memory to encode the icon");
  }
  return true;
}

}  // namespace kelo
