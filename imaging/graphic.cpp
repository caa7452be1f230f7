/*
 * Decodes and encodes pictures of the registered kinds, and finds a kind from a DataClass name, a
 * file extension or the data's leading bytes. TXGraphic's load and save methods are shared; each
 * kind supplies only Decode, Encode and KeepsAlpha. Loading clears the graphic, decodes into a
 * fresh 32-bit bitmap, and only on success takes the pixels, the transparency flag and the
 * original bytes. Saving hands back those bytes unchanged when there are any and encodes the
 * pixels otherwise. TXPicture asks the process-wide registry for a graphic of the named kind and,
 * when decoding fails, inspects the data's signature to report a kind mismatch.
 */
#include "imaging/graphic.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "core/errors.h"
#include "imaging/codec_bmp.h"
#include "imaging/codec_ico.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"

namespace kelo {

namespace {

constexpr int64_t kMaxEncodedSize = kMaxEncodedPictureSize;

// Used only to build the mismatch message in TXPicture::Load; any name it does not know reads as
// "a picture".
std::string_view KindWord(std::string_view className) {
  if (className == kJpegClass) return "a JPEG picture";
  if (className == kPngClass) return "a PNG picture";
  if (className == kBitmapClass) return "a bitmap";
  if (className == kIconClass) return "an icon";
  return "a picture";
}

// The stream's bytes from position 0 to its end.
bool ReadWholeStream(TXStream& stream, std::vector<uint8_t>& bytes) {
  const int64_t size = stream.Size();
  // A negative size is treated as a failure, and an oversized stream is refused before any memory
  // is taken for it.
  if (size < 0 || size > kMaxEncodedSize) return Fail(ecRead, 0, "the picture data is too large");
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return Fail(ecRead, 0, "not enough memory to read the picture");
  }
  // Reads from position 0 whatever the stream's current position, and ReadExact must fill every
  // byte, so a short stream fails.
  if (!stream.SetPosition(0) || !stream.ReadExact(bytes.data(), bytes.size())) {
    return Fail(ecRead, 0, "cannot read the picture data");
  }
  return true;
}

}  // namespace

bool TXGraphic::LoadFromBytes(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> copy;
  try {
    // On a failed copy the graphic is cleared here, so it ends up in the same empty state the
    // other overload leaves after a failed decode.
    copy.assign(bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    Clear();
    return Fail(ecRead, 0, "not enough memory to keep the picture");
  }
  return LoadFromBytes(std::move(copy));
}

bool TXGraphic::LoadFromBytes(std::vector<uint8_t>&& bytes) {
  Clear();
  TXBitmap pixels(pf32bit);
  bool transparent = false;
  if (!Decode(bytes, pixels, transparent)) return false;
  // Nothing is moved until Decode has succeeded, so on failure the caller's vector still holds its
  // bytes; TXPicture::Load depends on that.
  m_loaded = std::move(bytes);
  m_pixels = std::move(pixels);
  m_transparent = transparent;
  return true;
}

bool TXGraphic::LoadFromStream(TXStream& stream) {
  Clear();
  std::vector<uint8_t> bytes;
  return ReadWholeStream(stream, bytes) && LoadFromBytes(std::move(bytes));
}

bool TXGraphic::SaveToBytes(std::vector<uint8_t>& out) const {
  out.clear();
  // Loaded bytes win, so a loaded JPEG is saved again byte for byte instead of being re-encoded
  // with loss; only after Assign (which leaves m_loaded empty) are the pixels encoded.
  if (!m_loaded.empty()) {
    out = m_loaded;
    return true;
  }
  return Encode(m_pixels, m_transparent, out);
}

bool TXGraphic::SaveToStream(TXStream& stream) const {
  std::vector<uint8_t> bytes;
  if (!SaveToBytes(bytes)) return false;
  if (!stream.WriteBytes(bytes)) return Fail(ecWrite, 0, "cannot write the picture data");
  return true;
}

bool TXGraphic::Assign(const TXBitmap& pixels, bool transparent) {
  Clear();
  TXBitmap copy = pixels;
  // A failed format change is detected by the format staying the same.
  copy.SetFormat(pf32bit);
  if (copy.Format() != pf32bit) return Fail(ecRead, 0, "not enough memory for the picture");
  m_pixels = std::move(copy);
  // For kinds whose KeepsAlpha is false (JPEG, bitmap) the flag is always false.
  m_transparent = transparent && KeepsAlpha();
  return true;
}

void TXGraphic::Clear() {
  m_pixels = TXBitmap(pf32bit);
  m_transparent = false;
  m_loaded.clear();
}

bool TXJPEGImage::Decode(std::span<const uint8_t> bytes, TXBitmap& pixels, bool& transparent) const {
  transparent = false;
  return DecodeJpeg(bytes, pixels);
}

bool TXJPEGImage::Encode(const TXBitmap& pixels, bool, std::vector<uint8_t>& out) const {
  return EncodeJpeg(pixels, m_quality, out);
}

bool TXPngImage::Decode(std::span<const uint8_t> bytes, TXBitmap& pixels, bool& transparent) const {
  return DecodePng(bytes, pixels, transparent);
}

bool TXPngImage::Encode(const TXBitmap& pixels, bool transparent, std::vector<uint8_t>& out) const {
  return EncodePng(pixels, transparent, out);
}

bool TXBmpImage::Decode(std::span<const uint8_t> bytes, TXBitmap& pixels, bool& transparent) const {
  transparent = false;
  return DecodeBmp(bytes, pixels);
}

bool TXBmpImage::Encode(const TXBitmap& pixels, bool, std::vector<uint8_t>& out) const {
  // Converted to 24 bits first, so any fourth byte is dropped and the BMP is always opaque.
  TXBitmap opaque = pixels;
  opaque.SetFormat(pf24bit);
  if (opaque.Format() != pf24bit) return Fail(ecWrite, 0, "not enough memory to encode the bitmap");
  return EncodeBmp(opaque, out);
}

bool TXIcon::Decode(std::span<const uint8_t> bytes, TXBitmap& pixels, bool& transparent) const {
  // Icons are always marked transparent, whatever their pixels hold.
  transparent = true;
  return DecodeIco(bytes, 0, 0, pixels);
}

bool TXIcon::Encode(const TXBitmap& pixels, bool, std::vector<uint8_t>& out) const {
  return EncodeIco(pixels, out);
}

void TXGraphicRegistry::Register(std::string_view className, Factory factory, std::vector<std::string> extensions) {
  for (std::string& e : extensions) {
    // Extensions are stored in lower case, which is what FileExtension produces for the lookup in
    // ClassForExtension.
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  }
  auto it = std::find_if(m_kinds.begin(), m_kinds.end(), [&](const Kind& k) { return k.className == className; });
  // Registering a name again replaces its factory and extensions in place, keeping its position in
  // the search order.
  if (it != m_kinds.end()) {
    *it = {std::string(className), factory, std::move(extensions)};
  } else {
    m_kinds.push_back({std::string(className), factory, std::move(extensions)});
  }
}

std::unique_ptr<TXGraphic> TXGraphicRegistry::Create(std::string_view className) const {
  for (const Kind& k : m_kinds) {
    if (k.className == className) return k.factory();
  }
  return nullptr;
}

std::string TXGraphicRegistry::ClassForExtension(std::string_view extension) const {
  // The leading "x" makes FileExtension treat the argument as a file name: ".PNG" becomes "x.PNG"
  // and yields ".png", whereas ".PNG" alone has its dot at 0 and would yield "". "png" without a
  // dot yields "", which matches nothing.
  const std::string ext = FileExtension(std::string("x") + std::string(extension));
  for (const Kind& k : m_kinds) {
    if (std::find(k.extensions.begin(), k.extensions.end(), ext) != k.extensions.end()) return k.className;
  }
  return {};
}

std::string TXGraphicRegistry::ClassForData(std::span<const uint8_t> bytes) {
  // Each test checks the length before it indexes, and the kinds are tried in this order; data
  // that matches none gives "".
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return std::string(kJpegClass);
  if (IsPngData(bytes)) return std::string(kPngClass);
  if (bytes.size() >= 14 && bytes[0] == 'B' && bytes[1] == 'M') return std::string(kBitmapClass);
  if (bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0) {
    return std::string(kIconClass);
  }
  return {};
}

TXGraphicRegistry& TXGraphicRegistry::Instance() {
  // Built once by the lambda on first call; the four kinds are registered in this order, and
  // ClassForExtension searches them in the same order.
  static TXGraphicRegistry registry = [] {
    TXGraphicRegistry r;
    r.Register(kJpegClass, [] { return std::unique_ptr<TXGraphic>(new TXJPEGImage); },
               {".jpg", ".jpeg", ".jpe", ".jfif"});
    r.Register(kPngClass, [] { return std::unique_ptr<TXGraphic>(new TXPngImage); }, {".png"});
    r.Register(kBitmapClass, [] { return std::unique_ptr<TXGraphic>(new TXBmpImage); }, {".bmp", ".dib"});
    r.Register(kIconClass, [] { return std::unique_ptr<TXGraphic>(new TXIcon); }, {".ico"});
    return r;
  }();
  return registry;
}

std::string FileExtension(std::string_view path) {
  // Only '/' counts as a separator, so "a.d/file" yields "" because the dot before the slash is
  // ignored.
  const size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // A dot at position 0 (".profile") counts as no extension; "Photo.tar.JPG" yields ".jpg".
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(name.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

bool TXPicture::LoadFromBytes(std::string_view className, std::span<const uint8_t> bytes) {
  Clear();
  std::vector<uint8_t> copy;
  try {
    copy.assign(bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    return Fail(ecRead, 0, "not enough memory to keep the picture");
  }
  return Load(className, std::move(copy));
}

bool TXPicture::Load(std::string_view className, std::vector<uint8_t>&& bytes) {
  Clear();
  auto graphic = TXGraphicRegistry::Instance().Create(className);
  if (!graphic) return Fail(ecRead, 0, "unknown picture kind \"" + std::string(className) + "\"");
  // std::move is only a cast here: the graphic moves the bytes out only on success, so on failure
  // they are still intact for the signature check below.
  if (!graphic->LoadFromBytes(std::move(bytes))) {
    // Name the kind the data really holds, when it is one we know.
    const std::string actual = TXGraphicRegistry::ClassForData(bytes);
    // When the signature is unknown or matches the requested kind, the decoder's own error record
    // is left as the reason.
    if (!actual.empty() && actual != className) {
      return Fail(ecRead, 0,
                  "the data is " + std::string(KindWord(actual)) + ", not " + std::string(KindWord(className)) +
                      " as its name says");
    }
    return false;
  }
  m_graphic = std::move(graphic);
  return true;
}

bool TXPicture::LoadFromStream(std::string_view className, TXStream& stream) {
  Clear();
  std::vector<uint8_t> bytes;
  return ReadWholeStream(stream, bytes) && Load(className, std::move(bytes));
}

bool TXPicture::LoadFromFile(const std::string& path) {
  Clear();
  const std::string ext = FileExtension(path);
  // The kind is chosen before the file is read, so a file with an unsupported extension is never
  // opened.
  const std::string className = TXGraphicRegistry::Instance().ClassForExtension(ext);
  if (className.empty()) {
    return Fail(ecRead, 0,
                ext.empty() ? std::string("the file name has no picture extension (.jpg, .png, .bmp or .ico)")
                            : "\"" + ext + "\" files are not supported (use .jpg, .png, .bmp or .ico)");
  }
  std::vector<uint8_t> bytes;
  // The file is read with the same size limit a stream is held to.
  if (!ReadFile(path, bytes, kMaxEncodedSize)) return false;
  return Load(className, std::move(bytes));
}

}  // namespace kelo
