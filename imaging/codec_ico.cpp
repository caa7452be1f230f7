/*
 * Reads icon files, picks the entry that best fits a wanted size and display colour capacity, and
 * decodes it as PNG or as a bitmap with a mask; also writes single-image 32-bit icon files.
 * ReadIconDirectory checks every entry's bounds before ChooseIconEntry and DecodeIconImage use
 * them, and DecodeIco runs these three in that order. Failures go through Fail, with ecRead for
 * decoding and ecWrite for encoding.
 */
#include "imaging/codec_ico.h"

#include <cstdlib>
#include <new>
#include <string>

#include "core/errors.h"
#include "imaging/codec_common.h"
#include "imaging/codec_bmp.h"
#include "imaging/codec_png.h"

namespace kelo {

namespace {

using codec::ReadLE16;
using codec::ReadLE32;

bool BadIcon(std::string_view why) { return Fail(ecRead, 0, "cannot decode the icon: " + std::string(why)); }

int64_t EntryColors(const TXIconEntry& e) {
  if (e.colorCount != 0) return e.colorCount;
  return e.bitCount == 32 ? INT32_MAX : 65536;
}

}  // namespace

bool ReadIconDirectory(std::span<const uint8_t> bytes, std::vector<TXIconEntry>& entries) {
  entries.clear();
  if (bytes.size() < 6 || ReadLE16(bytes, 0) != 0 || ReadLE16(bytes, 2) != 1) return BadIcon("the data is not an icon file");
  const size_t count = ReadLE16(bytes, 4);
  if (count == 0) return BadIcon("the file holds no image");
  // Dividing the remaining length instead of multiplying count by 16 cannot overflow; for example,
  // 38 bytes leave 32, room for 2 entries, so a count of 3 fails.
  if ((bytes.size() - 6) / 16 < count) return BadIcon("the image directory is cut short");
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t p = 6 + 16 * i;
    TXIconEntry e;
    e.width = bytes[p] == 0 ? 256 : bytes[p];
    e.height = bytes[p + 1] == 0 ? 256 : bytes[p + 1];
    e.colorCount = bytes[p + 2];
    e.planes = static_cast<int>(ReadLE16(bytes, p + 4));
    e.bitCount = static_cast<int>(ReadLE16(bytes, p + 6));
    e.size = ReadLE32(bytes, p + 8);
    e.offset = ReadLE32(bytes, p + 12);
    // Comparing offset with the size first keeps bytes.size() - e.offset from wrapping; an offset
    // equal to the size passes that test but then fails, since size is non-zero.
    if (e.size == 0 || e.offset > bytes.size() || e.size > bytes.size() - e.offset) {
      return BadIcon("image " + std::to_string(i + 1) + " of the directory lies outside the file");
    }
    entries.push_back(e);
  }
  return true;
}

size_t ChooseIconEntry(std::span<const TXIconEntry> entries, int wantedWidth, int wantedHeight,
                       int64_t displayColors) {
  // Only when both are non-positive; a single zero dimension stays zero.
  if (wantedWidth <= 0 && wantedHeight <= 0) wantedWidth = wantedHeight = kStandardIconSize;
  size_t best = 0;
  for (size_t i = 1; i < entries.size(); ++i) {
    const TXIconEntry& c = entries[i];
    const TXIconEntry& b = entries[best];
    const int64_t colors = EntryColors(c);
    if (colors > displayColors || colors < EntryColors(b)) continue;
    if (std::abs(c.width - wantedWidth) > std::abs(b.width - wantedWidth) ||
        std::abs(c.height - wantedHeight) > std::abs(b.height - wantedHeight)) {
      continue;
    }
    // A candidate larger than wanted never displaces a best that is smaller than it.
    if ((c.width > wantedWidth && b.width < c.width) || (c.height > wantedHeight && b.height < c.height)) continue;
    best = i;
  }
  return best;
}

bool DecodeIconImage(std::span<const uint8_t> bytes, const TXIconEntry& entry, TXBitmap& out) {
  out = TXBitmap(pf32bit);
  // The entry is checked again because it need not come from ReadIconDirectory on these bytes.
  if (entry.offset > bytes.size() || entry.size > bytes.size() - entry.offset) {
    return BadIcon("the image lies outside the file");
  }
  const std::span<const uint8_t> image = bytes.subspan(entry.offset, entry.size);
  if (IsPngData(image)) {
    bool hasAlpha = false;
    return DecodePng(image, out, hasAlpha);
  }
  return DecodeIconDib(image, out);
}

bool DecodeIco(std::span<const uint8_t> bytes, int wantedWidth, int wantedHeight, TXBitmap& out) {
  out = TXBitmap(pf32bit);
  std::vector<TXIconEntry> entries;
  if (!ReadIconDirectory(bytes, entries)) return false;
  // A successful directory read holds at least one entry, so the chosen index is valid.
  return DecodeIconImage(bytes, entries[ChooseIconEntry(entries, wantedWidth, wantedHeight)], out);
}

bool EncodeIco(const TXBitmap& bitmap, std::vector<uint8_t>& out) {
  out.clear();
  if (bitmap.Empty() || bitmap.Width() > 256 || bitmap.Height() > 256) {
    return Fail(ecWrite, 0, "an icon image must be 1 to 256 pixels wide and high");
  }
  TXBitmap pixels = bitmap;
  pixels.SetFormat(pf32bit);
  std::vector<uint8_t> image;
  // If SetFormat does not yield 32 bits, encoding stops here.
  if (pixels.Format() != pf32bit || !AppendIconDib(pixels, image)) return false;
  try {
    // Reserved word 0, type word 1, image count word 1.
    out = {0, 0, 1, 0, 1, 0};
    out.push_back(static_cast<uint8_t>(pixels.Width() & 0xFF));  // 256 is written as 0
    out.push_back(static_cast<uint8_t>(pixels.Height() & 0xFF));
    // Colour count 0, reserved 0, planes word 1, bit count word 32.
    out.insert(out.end(), {0, 0, 1, 0, 32, 0});
    // 22 is the 6-byte header plus the single 16-byte directory entry.
    const uint32_t size = static_cast<uint32_t>(image.size()), offset = 22;
    for (uint32_t v : {size, offset}) {
      // Each field is written little-endian, lowest byte first.
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    out.insert(out.end(), image.begin(), image.end());
  } catch (const std::bad_alloc&) {
    // Clearing out means a failed write leaves no partial file.
    out.clear();
    return Fail(ecWrite, 0, "not enough memory to encode the icon");
  }
  return true;
}

}  // namespace kelo
