/*
 * TXStreamObject gets its bytes from a stream, a file or another object and writes them to a
 * stream. Form text carries the bytes through binary properties, plain as "Data" or zlib-packed as
 * "CData". Each loader starts with Clear and clears again on failure, so a failed load never
 * leaves partial bytes. Loads and copies set m_size from the bytes. As a published property, Size
 * also tells ReadBinaryProperty how many bytes a "CData" block is expected to inflate to.
 * TXCustomSizeStreamObject adds Width and Height, copied and reset through the generic
 * published-property helpers.
 */
#include "streams/stream_object.h"

#include <filesystem>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "persist/property_copy.h"
#include "streams/zlib_streams.h"

namespace kelo {

const TXClassInfo& TXStreamObject::StaticClass() {
  // The published properties are listed here; the bytes are not among them and travel only as
  // binary properties.
  static const TXClassInfo info = TXClassBuilder<TXStreamObject, TXLocalizedPersistent>("TXStreamObject")
      .String("Name", &TXStreamObject::Name, &TXStreamObject::SetName, "")
      .Bool("Compressed", &TXStreamObject::Compressed, &TXStreamObject::SetCompressed, false)
      .String("DataClass", &TXStreamObject::DataClass, &TXStreamObject::SetDataClass, "")
      .String("FileName", &TXStreamObject::FileName, &TXStreamObject::SetFileName, "")
      .String("Version", &TXStreamObject::Version, &TXStreamObject::SetVersion, "")
      .Int64("Size", &TXStreamObject::Size, &TXStreamObject::SetSize, 0)
      .Float("TimeStamp", &TXStreamObject::TimeStamp, &TXStreamObject::SetTimeStamp, 0.0)
      .Build();
  return info;
}

// By hand: the data is no published property, Size follows the data, and Clear keeps the name and
// Compressed (which entry the object is and how it is stored), as its callers expect.
void TXStreamObject::Clear() {
  m_data.Clear();
  m_dataClass.clear();
  m_fileName.clear();
  m_version.clear();
  m_size = 0;
  m_timeStamp = 0;
  // The damaged flag is reset too, so a cleared object no longer reports a failed inflate.
  m_damaged = false;
}

bool TXStreamObject::AssignFrom(const TXPersistent& source) {
  auto* src = dynamic_cast<const TXStreamObject*>(&source);
  if (!src) return false;
  if (src == this) return true;
  SetName(src->Name());
  m_dataClass = src->m_dataClass;
  // Size is taken from the bytes actually copied, not from the source's Size: a source with Size 0
  // but 5 bytes gives a copy with Size 5.
  m_data.AssignContent(src->m_data);
  m_fileName = src->m_fileName;
  m_version = src->m_version;
  m_timeStamp = src->m_timeStamp;
  m_compressed = src->m_compressed;
  m_size = m_data.Size();
  m_damaged = src->m_damaged;
  return true;
}

bool TXStreamObject::LoadFromStream(std::string_view dataClass, TXStream& source) {
  Clear();
  m_dataClass = dataClass;
  const int64_t size = source.Size();
  // The source is read from its first byte whatever its position. A size below 0 means the source
  // cannot tell its length, and the copy must deliver exactly that many bytes.
  if (size < 0 || !source.SetPosition(0) || m_data.CopyFrom(source, size) != size) {
    // Clears again to drop any bytes copied before the failure.
    Clear();
    return Fail(ecRead, 0, "cannot read the data of \"" + Name() + "\"");
  }
  // Rewinds so that readers of DataStream start at the first byte.
  m_data.SetPosition(0);
  m_size = size;
  return true;
}

bool TXStreamObject::LoadFromFile(const std::string& fileName) {
  Clear();
  std::vector<uint8_t> bytes;
  if (!ReadFile(fileName, bytes)) {
    Clear();
    return false;
  }
  m_data.Bytes() = std::move(bytes);
  // The data class is the lower-cased extension with its dot: "Setup.EXE" gives ".exe".
  m_dataClass = LowerCase(std::filesystem::path(fileName).extension().string());
  m_size = m_data.Size();
  return true;
}

bool TXStreamObject::SaveToStream(TXStream& target) const {
  // Writes from the byte buffer, so the position of m_data does not matter.
  return target.WriteBytes(m_data.Bytes());
}

bool TXStreamObject::LoadFromObject(const TXPersistent& object) {
  Clear();
  // Clear runs even for a foreign object, so a false result leaves this object cleared.
  return dynamic_cast<const TXStreamObject*>(&object) && Assign(object);
}

void TXStreamObject::WriteBinaryProperties(const TXBinaryPropertyWriter& write) const {
  // Nothing is written when the store-data flag is off or there are no bytes.
  if (!m_storeData || IsEmpty()) return;
  if (!m_compressed) {
    write("Data", m_data.Bytes());
    return;
  }
  std::vector<uint8_t> packed;
  // The packed bytes are written only when deflation succeeds.
  if (ZDeflate(m_data.Bytes(), ZlibLevel(zcDefault), packed)) write("CData", packed);
}

bool TXStreamObject::ReadBinaryProperty(std::string_view name, std::span<const uint8_t> bytes) {
  if (SameText(name, "Data")) {
    // Plain bytes replace the data as they are. Size is left as the published property set it.
    m_data.Bytes().assign(bytes.begin(), bytes.end());
    m_data.SetPosition(0);
    m_damaged = false;
    return true;
  }
  if (!SameText(name, "CData")) return false;
  // The size is stored before the data: a stream that inflates to exactly
  // that many bytes is read in one call. Anything else takes the way below,
  // which tells what is wrong.
  if (m_size > 0 && static_cast<uint64_t>(m_size) <= container::kMaxInflatedSize &&
      ZTryInflateExact(bytes, static_cast<size_t>(m_size), m_data.Bytes())) {
    m_data.SetPosition(0);
    m_damaged = false;
    return true;
  }
  // Inflated in chunks until the decompressor yields nothing more; anything
  // short of a complete stream leaves the object empty.
  TXSpanStream packed(bytes);
  // The decompressor reads the packed bytes through a stream over the given span.
  TXZDecompressionStream inflater(packed);
  m_data.Clear();
  inflater.CopyTo(m_data, m_size, nullptr);
  m_data.SetPosition(0);
  // The data counts as damaged when the decompressor did not reach the end of the zlib stream.
  m_damaged = !inflater.Finished();
  if (!m_damaged) return true;
  // The failure text is taken before the data is cleared, so the message can explain why.
  const std::string why = inflater.FailureText();
  m_data.Clear();
  // Size becomes 0 so that it agrees with the empty bytes.
  m_size = 0;
  return Fail(ecRead, 0, "the compressed data of \"" + Name() + "\" is damaged: " + why);
}

TXMemoryStream* TXStreamObject::StreamData(std::string_view name) {
  // Only the name "Data", ignoring case, maps to the bytes.
  return SameText(name, "Data") ? &m_data : nullptr;
}

// --- TXCustomSizeStreamObject ---

const TXClassInfo& TXCustomSizeStreamObject::StaticClass() {
  // Adds Width and Height as published integers with a default of 0.
  static const TXClassInfo info =
      TXClassBuilder<TXCustomSizeStreamObject, TXStreamObject>("TXCustomSizeStreamObject")
          .Int("Width", &TXCustomSizeStreamObject::Width, &TXCustomSizeStreamObject::SetWidth, 0)
          .Int("Height", &TXCustomSizeStreamObject::Height, &TXCustomSizeStreamObject::SetHeight, 0)
          .Build();
  return info;
}

void TXCustomSizeStreamObject::Clear() { ResetPublishedAfter<TXCustomSizeStreamObject, TXStreamObject>(*this); }

bool TXCustomSizeStreamObject::AssignFrom(const TXPersistent& source) {
  return AssignParentThenPublished<TXCustomSizeStreamObject, TXStreamObject>(*this, source);
}

}  // namespace kelo
