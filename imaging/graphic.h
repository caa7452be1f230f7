#pragma once

// Graphics: decoded pictures of one kind each, and the registry that finds the
// kind for a DataClass name.
//
// A graphic holds its picture decoded (a 32-bit bitmap whose fourth byte is the
// alpha when the picture is transparent, 255 otherwise) together with its encoded
// bytes: the bytes it was loaded from, kept unchanged, or none after new pixels
// were assigned, in which case saving encodes the pixels in the graphic's format.
//
// Kinds (the class name is the DataClass string stored with image objects):
//   "TJPEGImage"  TXJPEGImage  .jpg .jpeg .jpe .jfif
//   "TPngImage"   TXPngImage   .png
//   "TBitmap"     TXBmpImage   .bmp .dib
//   "TIcon"       TXIcon       .ico

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/stream.h"
#include "imaging/bitmap.h"

namespace kelo {

inline constexpr std::string_view kJpegClass = "TJPEGImage";
inline constexpr std::string_view kPngClass = "TPngImage";
inline constexpr std::string_view kBitmapClass = "TBitmap";
inline constexpr std::string_view kIconClass = "TIcon";

// The tests on a DataClass used by drawing: exactly "TIcon"; "TIcon" or "TPngImage".
inline bool IsIconClass(std::string_view dataClass) { return dataClass == kIconClass; }
inline bool HasTransparencyClass(std::string_view dataClass) {
  return dataClass == kIconClass || dataClass == kPngClass;
}

class TXGraphic {
 public:
  TXGraphic() = default;
  virtual ~TXGraphic() = default;
  TXGraphic(const TXGraphic&) = delete;
  TXGraphic& operator=(const TXGraphic&) = delete;

  // The DataClass name of this kind.
  virtual std::string_view ClassName() const = 0;

  // Decodes all of `bytes` and keeps them as the encoded form. On failure the
  // graphic is empty and the reason is in the error record.
  bool LoadFromBytes(std::span<const uint8_t> bytes);
  // The same, keeping the given bytes without a copy (left as they were on failure).
  bool LoadFromBytes(std::vector<uint8_t>&& bytes);
  // Rewinds the stream to 0 and decodes it to its end.
  bool LoadFromStream(TXStream& stream);
  // Writes the encoded form at the stream's position.
  bool SaveToStream(TXStream& stream) const;
  bool SaveToBytes(std::vector<uint8_t>& out) const;

  // Replaces the picture by these pixels (24 or 32 bits; with `transparent` the
  // fourth byte is the alpha, for kinds that keep one). The next save encodes them.
  bool Assign(const TXBitmap& pixels, bool transparent = false);
  void Clear();

  int Width() const { return m_pixels.Width(); }
  int Height() const { return m_pixels.Height(); }
  bool Empty() const { return m_pixels.Empty(); }
  // The picture has see-through pixels (drawn blended, resampled on the alpha path).
  bool Transparent() const { return m_transparent; }
  const TXBitmap& Pixels() const { return m_pixels; }
  // The bytes the graphic was loaded from (empty after Assign).
  const std::vector<uint8_t>& LoadedBytes() const { return m_loaded; }

 protected:
  virtual bool Decode(std::span<const uint8_t> bytes, TXBitmap& pixels, bool& transparent) const = 0;
  virtual bool Encode(const TXBitmap& pixels, bool transparent, std::vector<uint8_t>& out) const = 0;
  // Whether pixels assigned as transparent stay transparent in this kind.
  virtual bool KeepsAlpha() const { return true; }

 private:
  TXBitmap m_pixels{pf32bit};
  bool m_transparent = false;
  std::vector<uint8_t> m_loaded;
};

class TXJPEGImage : public TXGraphic {
 public:
  std::string_view ClassName() const override { return kJpegClass; }
  // The quality new pixels are encoded with (the codec's default 75 until set).
  int Quality() const { return m_quality; }
  void SetQuality(int quality) { m_quality = quality; }

 protected:
  bool Decode(std::span<const uint8_t> bytes, TXBitmap& pixels, bool& transparent) const override;
  bool Encode(const TXBitmap& pixels, bool transparent, std::vector<uint8_t>& out) const override;
  bool KeepsAlpha() const override { return false; }

 private:
  int m_quality = 75;
};

class TXPngImage : public TXGraphic {
 public:
  std::string_view ClassName() const override { return kPngClass; }

 protected:
  bool Decode(std::span<const uint8_t> bytes, TXBitmap& pixels, bool& transparent) const override;
  bool Encode(const TXBitmap& pixels, bool transparent, std::vector<uint8_t>& out) const override;
};

// The bitmap kind: BMP files. Bitmaps draw opaque; new pixels are written as a
// 24-bit BMP.
class TXBmpImage : public TXGraphic {
 public:
  std::string_view ClassName() const override { return kBitmapClass; }

 protected:
  bool Decode(std::span<const uint8_t> bytes, TXBitmap& pixels, bool& transparent) const override;
  bool Encode(const TXBitmap& pixels, bool transparent, std::vector<uint8_t>& out) const override;
  bool KeepsAlpha() const override { return false; }
};

// Icons: the decoded picture is the file's best image for the standard icon size,
// at that image's own size; new pixels are written as a one-image icon file.
class TXIcon : public TXGraphic {
 public:
  std::string_view ClassName() const override { return kIconClass; }

 protected:
  bool Decode(std::span<const uint8_t> bytes, TXBitmap& pixels, bool& transparent) const override;
  bool Encode(const TXBitmap& pixels, bool transparent, std::vector<uint8_t>& out) const override;
};

// The process-wide registry of graphic kinds by class name. It starts with the
// four kinds above; registering more is meant for start-up, before any lookup
// from another thread.
class TXGraphicRegistry {
 public:
  using Factory = std::unique_ptr<TXGraphic> (*)();

  void Register(std::string_view className, Factory factory, std::vector<std::string> extensions);
  // A new graphic of the named kind (exact, case-sensitive name), or null.
  std::unique_ptr<TXGraphic> Create(std::string_view className) const;
  // The kind for a file extension (with the dot, any case), or "".
  std::string ClassForExtension(std::string_view extension) const;
  // The kind whose signature the data starts with, or "" (used to explain a
  // file whose name does not match its contents).
  static std::string ClassForData(std::span<const uint8_t> bytes);

  static TXGraphicRegistry& Instance();

 private:
  struct Kind {
    std::string className;
    Factory factory;
    std::vector<std::string> extensions;
  };
  std::vector<Kind> m_kinds;
};

// Encoded picture files larger than this are refused before they are read.
inline constexpr int64_t kMaxEncodedPictureSize = int64_t{2} << 30;

// A picture: one graphic of whatever kind its source needs.
class TXPicture {
 public:
  // Decodes a file with the kind its extension names.
  bool LoadFromFile(const std::string& path);
  // Decodes the stream from position 0 as the named kind (an unknown name fails).
  // Data of another kind fails with a message that says which kind it holds.
  bool LoadFromStream(std::string_view className, TXStream& stream);
  bool LoadFromBytes(std::string_view className, std::span<const uint8_t> bytes);
  // The same, keeping the given bytes without a copy.
  bool LoadFromBytes(std::string_view className, std::vector<uint8_t>&& bytes) {
    return Load(className, std::move(bytes));
  }

  void Clear() { m_graphic.reset(); }
  bool Empty() const { return !m_graphic || m_graphic->Empty(); }
  int Width() const { return m_graphic ? m_graphic->Width() : 0; }
  int Height() const { return m_graphic ? m_graphic->Height() : 0; }
  TXGraphic* Graphic() const { return m_graphic.get(); }
  void SetGraphic(std::unique_ptr<TXGraphic> graphic) { m_graphic = std::move(graphic); }

 private:
  // Decodes as the named kind; the bytes are kept by the graphic on success.
  bool Load(std::string_view className, std::vector<uint8_t>&& bytes);

  std::unique_ptr<TXGraphic> m_graphic;
};

// The lower-case extension of a path, with its dot ("" when there is none).
std::string FileExtension(std::string_view path);

}  // namespace kelo
