#include "imaging/orientation.h"

#include <cstring>
#include <string_view>

namespace kelo {

namespace {

// Reads a 16- or 32-bit value of the TIFF block in its byte order; false when
// the value lies outside the block.
struct TiffReader {
  std::span<const uint8_t> data;
  bool bigEndian = false;

  bool U16(size_t pos, uint32_t& v) const {
    if (pos > data.size() || data.size() - pos < 2) return false;
    v = bigEndian ? (uint32_t{data[pos]} << 8) | data[pos + 1] : (uint32_t{data[pos + 1]} << 8) | data[pos];
    return true;
  }
  bool U32(size_t pos, uint32_t& v) const {
    uint32_t a, b;
    if (!U16(pos, a) || !U16(pos + 2, b)) return false;
    v = bigEndian ? (a << 16) | b : (b << 16) | a;
    return true;
  }
};

// The orientation tag (0x0112) of IFD0 of an EXIF TIFF block: one SHORT, as
// the standard has it, or one LONG or SLONG, as some cameras and editors write it.
int OrientationFromTiff(std::span<const uint8_t> tiff) {
  if (tiff.size() < 8) return 1;
  TiffReader r{tiff};
  if (tiff[0] == 'M' && tiff[1] == 'M') {
    r.bigEndian = true;
  } else if (!(tiff[0] == 'I' && tiff[1] == 'I')) {
    return 1;
  }
  uint32_t magic, ifd, count;
  if (!r.U16(2, magic) || magic != 42 || !r.U32(4, ifd) || !r.U16(ifd, count)) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = size_t{ifd} + 2 + size_t{i} * 12;
    uint32_t tag, type, n, value;
    if (!r.U16(entry, tag) || !r.U16(entry + 2, type) || !r.U32(entry + 4, n)) return 1;
    if (tag != 0x0112) continue;
    constexpr uint32_t kShort = 3, kLong = 4, kSLong = 9;
    const bool read =
        type == kShort ? r.U16(entry + 8, value) : (type == kLong || type == kSLong) && r.U32(entry + 8, value);
    return read && n == 1 && value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

}  // namespace

int JpegOrientation(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 1;
  size_t pos = 2;
  while (pos + 4 <= bytes.size()) {
    if (bytes[pos] != 0xFF) return 1;
    const uint8_t marker = bytes[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return 1;  // start of scan or end of image: no EXIF block
    const size_t length = (size_t{bytes[pos + 2]} << 8) | bytes[pos + 3];
    if (length < 2 || bytes.size() - pos - 2 < length) return 1;
    const std::span<const uint8_t> body = bytes.subspan(pos + 4, length - 2);
    constexpr std::string_view kExif("Exif\0\0", 6);
    if (marker == 0xE1 && body.size() >= kExif.size() && std::memcmp(body.data(), kExif.data(), kExif.size()) == 0) {
      return OrientationFromTiff(body.subspan(kExif.size()));
    }
    pos += 2 + length;
  }
  return 1;
}

bool ApplyOrientation(TXBitmap& bitmap, int orientation) {
  if (orientation < 2 || orientation > 8 || bitmap.Empty()) return true;
  const int w = bitmap.Width(), h = bitmap.Height();
  const bool swap = orientation >= 5;
  TXBitmap turned(bitmap.Format());
  if (!turned.SetSize(swap ? h : w, swap ? w : h)) return false;
  const int bpp = bitmap.BytesPerPixel();
  const int tw = turned.Width(), th = turned.Height();
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x, s += bpp) {
      // Where the stored pixel (x, y) lands in the upright picture.
      int tx = x, ty = y;
      switch (orientation) {
        case 2: tx = w - 1 - x; break;
        case 3: tx = w - 1 - x; ty = h - 1 - y; break;
        case 4: ty = h - 1 - y; break;
        case 5: tx = y; ty = x; break;
        case 6: tx = tw - 1 - y; ty = x; break;
        case 7: tx = tw - 1 - y; ty = th - 1 - x; break;
        case 8: tx = y; ty = th - 1 - x; break;
      }
      std::memcpy(turned.Pixel(tx, ty), s, static_cast<size_t>(bpp));
    }
  }
  bitmap = std::move(turned);
  return true;
}

const TXBitmap* UprightPixels(const TXGraphic& graphic, TXBitmap& turned) {
  const int orientation = graphic.ClassName() == kJpegClass ? JpegOrientation(graphic.LoadedBytes()) : 1;
  if (orientation == 1) return &graphic.Pixels();
  turned = graphic.Pixels();
  return ApplyOrientation(turned, orientation) ? &turned : nullptr;
}

}  // namespace kelo
