#pragma once

// TXStreamObject: one file's bytes with their metadata (name, data class,
// version, size, time stamp), as the program carries its setup files, default
// data and pictures inside itself.
//
// The bytes are kept uncompressed in memory. In form text they are written
// after the published properties as one of two binary properties: "Data" (the
// bytes as they are) or "CData" (one zlib stream), the latter when Compressed is
// set; neither when the object is empty or its store-data flag is cleared (the
// stream filer clears it and stores the bytes as an entry of their own). XML
// object text never holds the bytes.
//
// A "CData" that does not inflate completely is a failure of that property: the
// object is left empty (no bytes, Size 0, DataDamaged() set) and ecRead is
// recorded, so a damaged carried file can never pass for a whole one.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/stream.h"
#include "persist/persistent.h"
#include "persist/stream_filer_data.h"

namespace kelo {

class TXStreamObject : public TXLocalizedPersistent, public IXStreamData, public IXDataStorable {
  KELO_PERSISTENT(TXStreamObject)
 public:
  bool Compressed() const { return m_compressed; }
  void SetCompressed(bool compressed) { m_compressed = compressed; }
  // A lower-case file extension with its dot (".exe") or a picture class name ("TJPEGImage").
  const std::string& DataClass() const { return m_dataClass; }
  void SetDataClass(std::string_view dataClass) { m_dataClass = dataClass; }
  const std::string& FileName() const { return m_fileName; }
  void SetFileName(std::string_view fileName) { m_fileName = fileName; }
  const std::string& Version() const { return m_version; }
  void SetVersion(std::string_view version) { m_version = version; }
  // The byte count of the uncompressed data, as stored.
  int64_t Size() const { return m_size; }
  void SetSize(int64_t size) { m_size = size; }
  // Days since 30 December 1899.
  double TimeStamp() const { return m_timeStamp; }
  void SetTimeStamp(double timeStamp) { m_timeStamp = timeStamp; }

  // The bytes (always uncompressed).
  TXMemoryStream& DataStream() { return m_data; }
  std::span<const uint8_t> Bytes() const { return m_data.Bytes(); }

  // Whether form text carries the bytes (true at first; not published).
  bool StoreData() const { return m_storeData; }
  virtual void SetStoreData(bool store) { m_storeData = store; }
  void SetEmbedData(bool embed) override { SetStoreData(embed); }
  // True after a "CData" property that did not inflate completely was read.
  bool DataDamaged() const { return m_damaged; }

  // Empties the bytes; DataClass, FileName and Version become empty, Size and
  // TimeStamp 0. Name, Compressed and the store-data flag are kept.
  void Clear() override;
  // From a stream object: name, DataClass, bytes, FileName, Version,
  // TimeStamp and Compressed; Size becomes the byte count.
  bool AssignFrom(const TXPersistent& source) override;
  // No bytes.
  bool IsEmpty() const override { return m_data.ContentSize() == 0; }

  // Clear, then the whole source from its first byte with this data class. On
  // failure the object is left cleared.
  virtual bool LoadFromStream(std::string_view dataClass, TXStream& source);
  // Clear, then the file's bytes; DataClass becomes the lower-case extension with
  // its dot. FileName is not set. On failure (recorded) the object is left cleared.
  virtual bool LoadFromFile(const std::string& fileName);
  // Writes all bytes at the target's position.
  bool SaveToStream(TXStream& target) const;
  // Clear, then Assign when `object` is a stream object; false otherwise.
  virtual bool LoadFromObject(const TXPersistent& object);

  void WriteBinaryProperties(const TXBinaryPropertyWriter& write) const override;
  bool ReadBinaryProperty(std::string_view name, std::span<const uint8_t> bytes) override;
  // "Data": the bytes.
  TXMemoryStream* StreamData(std::string_view name) override;

 private:
  bool m_compressed = false;
  std::string m_dataClass;
  std::string m_fileName;
  std::string m_version;
  int64_t m_size = 0;
  double m_timeStamp = 0;
  TXMemoryStream m_data;
  bool m_storeData = true;
  bool m_damaged = false;
};

// A stream object with a pixel size (pictures).
class TXCustomSizeStreamObject : public TXStreamObject {
  KELO_PERSISTENT(TXCustomSizeStreamObject)
 public:
  int32_t Width() const { return m_width; }
  void SetWidth(int32_t width) { m_width = width; }
  int32_t Height() const { return m_height; }
  void SetHeight(int32_t height) { m_height = height; }

  // Clear resets, and AssignFrom copies from a source of the same class, the published properties
  // of this class and of every descendant (pictures, map objects).
  void Clear() override;
  bool AssignFrom(const TXPersistent& source) override;

 private:
  int32_t m_width = 0;
  int32_t m_height = 0;
};

}  // namespace kelo
