/*
 * Opens, reads, writes and copies containers on a stream, walking and building the chain of link
 * records that the format describes. TXRStream is the public face: each call checks that the
 * container is open the right way and that a group or table exists, then hands the work to a Do...
 * method; TXQStream's methods do the positioned reads and writes. Opening either creates a fresh
 * prefix or walks every link from the prefix onward, filling the group list and leaving m_writePos
 * on the record where writing continues. Writes follow one order: BeginItemTable, then one
 * WriteItem or SkipItem per entry, then EndItemTable. Every written record sits behind an end
 * record until LinkAndEnd turns it into a link.
 */
#include "persist/container_stream.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/errors.h"
#include "core/text.h"
#include "persist/container_block.h"

namespace kelo {

using namespace container;

namespace {

// Error details are 32-bit, so positions beyond that range are clamped: a fault at offset
// 5000000000 is reported with the detail INT32_MAX, while the text still carries the full offset.
int32_t detailOf(int64_t pos) { return static_cast<int32_t>(std::clamp<int64_t>(pos, INT32_MIN, INT32_MAX)); }

// A structural fault found while walking the records: recorded as 46 unless an
// earlier failure (a CRC mismatch, say) is already recorded.
bool damaged(int64_t pos, const std::string& text) {
  errors::SetFirstError(ecDamaged, detailOf(pos), text + " at offset " + std::to_string(pos));
  errors::Check();
  return false;
}

// Records the code with the clamped position as detail and the offset appended to the text; the
// result of Fail is passed straight back, so callers can return it.
bool failAt(int32_t code, int64_t pos, const std::string& text) {
  return Fail(code, detailOf(pos), text + " at offset " + std::to_string(pos));
}

// Progress in thousandths, capped at 1000: 500 bytes walked of 1000 gives 500, and an empty or
// negative total counts as finished.
uint32_t permille(int64_t done, int64_t total) {
  return total <= 0 ? 1000 : static_cast<uint32_t>(std::min<double>(1000.0, 1000.0 * done / total));
}

}  // namespace

// --- records and the group list ---

bool TXFormatSignature::IsEmpty() const {
  return name.empty() && std::all_of(values.begin(), values.end(), [](uint32_t v) { return v == 0; });
}

// Items lie behind the table record and its entry table, in entry order. For a table at 123 with
// entries of 10 and 20 bytes, item 0 starts at 123 + 36 + 2 * 16 = 191 and item 1 at 201. An n
// past the last entry gives the end of the item data.
int64_t TXRHeaderObject::ItemOffset(size_t n) const {
  // The sizes were checked to fit in front of the next record when the table was
  // read or written, so the sum cannot overflow.
  int64_t offset = position + static_cast<int64_t>(table::kSize + entry::kRecordSize * entries.size());
  for (size_t i = 0; i < n && i < entries.size(); ++i) offset += static_cast<int64_t>(entries[i].size);
  return offset;
}

// The last hit is remembered, so repeated lookups of one group skip the scan; placeholders, which
// have no name of their own, are never matched or remembered.
TXRGroupObject* TXRGroupList::Find(std::string_view name) {
  if (m_lastFound && m_lastFound->name == name) return m_lastFound;
  for (const auto& g : m_groups) {
    if (!g->IsPlaceholder() && g->name == name) {
      m_lastFound = g.get();
      return m_lastFound;
    }
  }
  return nullptr;
}

TXRGroupObject* TXRGroupList::FindById(uint32_t id) const {
  for (const auto& g : m_groups)
    if (g->id == id) return g.get();
  return nullptr;
}

// Ids already in the file (alsoUsed) count as taken too. Normally one past the largest: taken {3,
// 7} gives 8. When UINT32_MAX is taken, the sorted list is scanned upward from 1: {1, 2,
// UINT32_MAX} gives 3. Duplicates are harmless, since a repeated value no longer equals the
// advanced id.
uint32_t TXRGroupList::NextId(std::span<const uint32_t> alsoUsed) const {
  std::vector<uint32_t> used(alsoUsed.begin(), alsoUsed.end());
  for (const auto& g : m_groups) used.push_back(g->id);
  const uint32_t largest = used.empty() ? 0 : *std::max_element(used.begin(), used.end());
  if (largest < UINT32_MAX) return largest + 1;
  // The largest id is taken (a damaged or hostile file): the smallest free one.
  std::sort(used.begin(), used.end());
  uint32_t id = 1;
  for (uint32_t u : used)
    if (u == id) ++id;
  return id;
}

std::vector<uint32_t> TXRGroupList::Ids() const {
  std::vector<uint32_t> ids;
  for (const auto& g : m_groups) ids.push_back(g->id);
  return ids;
}

TXRGroupObject& TXRGroupList::Add(std::unique_ptr<TXRGroupObject> group) {
  m_groups.push_back(std::move(group));
  return *m_groups.back();
}

// The cached lookup points into the list, so it must be dropped with it.
void TXRGroupList::Clear() {
  m_groups.clear();
  m_lastFound = nullptr;
}

// --- TXRStream ---

TXRStream::~TXRStream() = default;

// Returns every field to its unopened state; an owned file stream is released here, a borrowed one
// is only forgotten.
void TXRStream::Close() {
  m_stream = nullptr;
  m_ownedStream.reset();
  m_base = 0;
  m_writePos = 0;
  m_flags = 0;
  m_version = 0;
  m_signature = {};
  m_groups.Clear();
  m_fileIds.clear();
  m_openTable.reset();
  m_entriesWritten = 0;
  m_itemPos = 0;
  m_lastEntryCount = 0;
  m_complete = false;
  m_damaged = false;
  m_appended = false;
}

// The error record is cleared first, so that a failure reported afterwards belongs to this open. A
// container is created when asked to, or when appending to a stream that holds nothing behind the
// base; otherwise the existing records are read.
bool TXRStream::Open(uint32_t flags, TXStream& stream, bool forAppend, bool raise, TXProgress* progress,
                     int64_t base) {
  errors::Clear();
  bool ok = false;
  try {
    const int64_t size = stream.Size();
    m_stream = &stream;
    m_base = base;
    m_flags = flags;
    if (base < 0 || size < 0) {
      ok = Fail(ecRead, 0, "cannot open a container on this stream");
    } else if ((flags & ofCreate) || ((forAppend || (flags & ofAppend)) && size <= base)) {
      ok = DoCreate();
    } else {
      ok = DoRead(progress);
      if (ok && forAppend) {
        // New groups go behind the existing data with ids of their own, so that
        // the tables written for them can never be taken for another group's.
        m_fileIds = m_groups.Ids();
        m_groups.Clear();
        m_appended = true;
      }
    }
  } catch (...) {
    // An exception must not leave a half-opened container behind, so the state is reset before it
    // passes on.
    Close();
    throw;
  }
  // On failure the container is closed, so that no call on it acts on a partly read group list;
  // with raise the recorded code is thrown.
  if (!ok) {
    Close();
    if (raise) errors::Raise();
  }
  return ok;
}

// The file mode follows the flags: creating at a base inside an existing file opens it for reading
// and writing, so that the bytes before the base survive; appending opens an existing file the
// same way and creates a missing one.
bool TXRStream::OpenOwnedFile(uint32_t flags, const std::string& fileName, bool forAppend, bool raise,
                              TXProgress* progress, int64_t base) {
  Close();
  std::error_code ec;
  const bool exists = std::filesystem::exists(fileName, ec);
  FileMode mode = FileMode::Read;
  if (flags & ofCreate)
    mode = base > 0 && exists ? FileMode::ReadWrite : FileMode::Create;
  else if (forAppend || (flags & ofAppend))
    mode = exists ? FileMode::ReadWrite : FileMode::Create;
  else if (flags & ofWritable)
    mode = FileMode::ReadWrite;

  auto file = std::make_unique<TXFileStream>();
  // The file stream's own code and text are recorded again under ecRead.
  if (!file->Open(fileName, mode)) {
    const int32_t detail = errors::LastDetail();
    const std::string text = errors::LastText();
    Fail(ecRead, detail, text);
    if (raise) errors::Raise();
    return false;
  }
  // A new container at a base replaces whatever followed the base in the file.
  if ((flags & ofCreate) && base > 0 && file->Size() > base && !file->SetSize(base)) {
    Fail(ecWrite, 0, "cannot truncate \"" + fileName + "\"");
    if (raise) errors::Raise();
    return false;
  }
  // The file is owned only once it opened and was cut, so a failure above leaves nothing open.
  m_ownedStream = std::move(file);
  return Open(flags, *m_ownedStream, forAppend, raise, progress, base);
}

bool TXRStream::OpenStream(uint32_t flags, TXStream& stream, bool raise, TXProgress* progress, int64_t base) {
  Close();
  return Open(flags, stream, false, raise, progress, base);
}

bool TXRStream::OpenFile(uint32_t flags, const std::string& fileName, bool raise, TXProgress* progress,
                         int64_t base) {
  return OpenOwnedFile(flags, fileName, false, raise, progress, base);
}

bool TXRStream::OpenStreamForAppend(uint32_t flags, TXStream& stream, bool raise, TXProgress* progress,
                                    int64_t base) {
  Close();
  return Open(flags, stream, true, raise, progress, base);
}

bool TXRStream::OpenFileForAppend(uint32_t flags, const std::string& fileName, bool raise, TXProgress* progress,
                                  int64_t base) {
  return OpenOwnedFile(flags, fileName, true, raise, progress, base);
}

// The name is cut as the header would store it, so the signature kept in memory matches the one a
// later read returns. On a container open for writing the header is rewritten at once.
bool TXRStream::SetSignature(const TXFormatSignature& signature) {
  m_signature = signature;
  m_signature.name = CutShortString(signature.name);
  return !CanWrite() || DoWriteHeader();
}

uint32_t TXRStream::NextGroupId() const { return m_groups.NextId(m_fileIds); }

// Names are compared in their cut form, since stored names are cut to 50 characters: adding an
// existing name succeeds without writing anything. A table begun and not ended is dropped; its
// bytes lie behind the end record and are written over.
bool TXRStream::AddGroup(std::string_view name, TXStream* data) {
  if (!CanWrite()) return Fail(ecWrite, 0, "the container is not open for writing");
  if (m_groups.Find(CutShortString(name))) return true;
  m_openTable.reset();
  return DoAddGroup(name, data);
}

// The table is written into the open container's write position; a table still open is dropped
// first, as in AddGroup.
bool TXRStream::BeginItemTable(std::string_view groupName, uint32_t kind, uint16_t count) {
  if (!CanWrite()) return Fail(ecWrite, 0, "the container is not open for writing");
  TXRGroupObject* group = m_groups.Find(groupName);
  if (!group) return Fail(ecWrite, 0, "no group \"" + std::string(groupName) + "\" to add an item table to");
  m_openTable.reset();
  return DoBeginItemTable(*group, kind, count);
}

// The entry count was fixed when the table was begun; m_entriesWritten indexes the next free
// entry.
bool TXRStream::WriteItem(int32_t id, TXStream& source) {
  if (!CanWrite() || !m_openTable) return Fail(ecWrite, 0, "no item table is open for writing");
  if (m_entriesWritten >= m_openTable->Count()) return Fail(ecWrite, m_entriesWritten, "the item table is full");
  return DoWriteItem(id, source);
}

bool TXRStream::WriteItem(int32_t id, std::span<const uint8_t> data) {
  TXSpanStream source(data);
  return WriteItem(id, source);
}

bool TXRStream::WriteItem(int32_t id, const TXBlockProducer& produce) {
  if (!CanWrite() || !m_openTable) return Fail(ecWrite, 0, "no item table is open for writing");
  if (m_entriesWritten >= m_openTable->Count()) return Fail(ecWrite, m_entriesWritten, "the item table is full");
  return DoWriteProducedItem(id, produce);
}

// Collects the produced bytes in memory as they settle, then writes them as an ordinary item from
// the start of that buffer.
bool TXRStream::DoWriteProducedItem(int32_t id, const TXBlockProducer& produce) {
  TXMemoryStream bytes;
  TXSettlingStream sink([&bytes](std::span<const uint8_t> settled) { return bytes.WriteBytes(settled); });
  if (!produce(sink)) return errors::LastCode() != ecNone || Fail(ecWrite, 0, "the bytes of an item could not be made");
  if (!sink.Finish() || !bytes.SetPosition(0)) return Fail(ecWrite, 0, "cannot store the bytes of an item");
  return DoWriteItem(id, bytes);
}

// Text goes through the same conversion as short strings, so ReadStringItem gives back UTF-8.
bool TXRStream::WriteStringItem(int32_t id, std::string_view text) {
  const std::string ansi = Utf8ToAnsi(text);
  return WriteItem(id, std::span(reinterpret_cast<const uint8_t*>(ansi.data()), ansi.size()));
}

// A skipped entry is all zero (CRC 0, id 0, size 0) and takes no bytes of item data.
bool TXRStream::SkipItem() {
  if (!CanWrite() || !m_openTable) return Fail(ecWrite, 0, "no item table is open for writing");
  if (m_entriesWritten >= m_openTable->Count()) return Fail(ecWrite, m_entriesWritten, "the item table is full");
  m_openTable->entries[m_entriesWritten++] = {};
  return true;
}

bool TXRStream::EndItemTable() {
  if (!CanWrite() || !m_openTable) return Fail(ecWrite, 0, "no item table is open");
  return DoEndItemTable();
}

// Checks, in order, that the container can be read, that the group exists and that the table and
// entry indices are in range; each failure records ecRead and gives null.
const TXRHeaderObject* TXRStream::FindTable(std::string_view groupName, size_t table, size_t entry) {
  if (!CanRead()) {
    Fail(ecRead, 0, "the container is not open for reading");
    return nullptr;
  }
  const TXRGroupObject* group = m_groups.Find(groupName);
  if (!group) {
    Fail(ecRead, 0, "no group \"" + std::string(groupName) + "\"");
    return nullptr;
  }
  if (table >= group->tables.size() || entry >= group->tables[table].Count()) {
    Fail(ecRead, 0,
         "group \"" + std::string(groupName) + "\" has no entry " + std::to_string(entry) + " in table " +
             std::to_string(table));
    return nullptr;
  }
  return &group->tables[table];
}

// The entry count of the table read last is kept for callers that walk it.
bool TXRStream::ReadItem(std::string_view groupName, size_t table, size_t entry, TXStream& target) {
  const TXRHeaderObject* found = FindTable(groupName, table, entry);
  if (!found) return false;
  m_lastEntryCount = found->Count();
  return DoReadItem(*found, entry, target);
}

bool TXRStream::ReadItem(std::string_view groupName, size_t table, size_t entry, int32_t expectedId,
                         TXStream& target) {
  const TXRHeaderObject* found = FindTable(groupName, table, entry);
  if (!found) return false;
  const int64_t id = found->entries[entry].id;
  // The sign of a stored id only tells whether the item was deflated, so ids are compared without
  // it: a stored -12 matches an expected 12.
  if (std::abs(id) != expectedId)
    return Fail(ecRead, static_cast<int32_t>(id),
                "entry " + std::to_string(entry) + " of table " + std::to_string(table) + " has id " +
                    std::to_string(id) + ", not " + std::to_string(expectedId));
  m_lastEntryCount = found->Count();
  return DoReadItem(*found, entry, target);
}

// Group data lies right behind its group record and is always a zlib stream; inflating is capped
// at kMaxGroupDataSize.
bool TXRStream::ReadGroupData(std::string_view groupName, TXStream& target) {
  const TXRGroupObject* group = CanRead() ? m_groups.Find(groupName) : nullptr;
  if (!group) return Fail(ecRead, 0, "there is no group \"" + std::string(groupName) + "\" to read data from");
  const TXBlockInfo block{m_base + group->position + static_cast<int64_t>(container::group::kSize), group->dataSize,
                          group->dataCrc};
  return ReadBlock(*m_stream, block, true, target, container::kMaxGroupDataSize);
}

bool TXRStream::ReadStringItem(std::string_view groupName, size_t table, size_t entry, std::string& text) {
  return ReadStringItem(groupName, table, entry, 0, text);
}

// An expectedId of 0 means no id check, so an entry with id 0 cannot be checked this way.
bool TXRStream::ReadStringItem(std::string_view groupName, size_t table, size_t entry, int32_t expectedId,
                               std::string& text) {
  TXMemoryStream bytes;
  if (!(expectedId ? ReadItem(groupName, table, entry, expectedId, bytes) : ReadItem(groupName, table, entry, bytes)))
    return false;
  text = AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.Bytes().data()), bytes.Bytes().size()));
  return true;
}

// Only a readable container has the group list that the copy walks.
bool TXRStream::CopyTo(TXStream& target) {
  if (!CanRead()) return Fail(ecWrite, 0, "only a container open for reading can be copied");
  return DoCopyTo(target);
}

// --- TXQStream: positioned reads and writes ---

bool TXQStream::WriteAt(int64_t pos, std::span<const uint8_t> bytes) {
  // Positions are relative to the container's base. An empty span succeeds without moving the
  // stream.
  return bytes.empty() || (m_stream->SetPosition(m_base + pos) && m_stream->WriteExact(bytes.data(), bytes.size()));
}

bool TXQStream::ReadAt(int64_t pos, std::span<uint8_t> bytes) {
  return bytes.empty() || (m_stream->SetPosition(m_base + pos) && m_stream->ReadExact(bytes.data(), bytes.size()));
}

// An end record is its magic followed by zeros; it is not sealed with a CRC, and readers only look
// at its magic.
bool TXQStream::WriteEnd(int64_t pos) {
  uint8_t record[link::kSize] = {};
  PutU32(record, kMagicEnd);
  return WriteAt(pos, record);
}

// Called with a record already written behind the end record at m_writePos: the end record becomes
// a link to `next`, and a new end record is written at `next`.
bool TXQStream::LinkAndEnd(int64_t next) {
  if (!WriteLink(m_writePos, next)) return failAt(ecWrite, m_writePos, "cannot write a link record");
  // Nothing before the new end is written again: a stream that passes final
  // bytes on may pass them.
  if (auto* settling = dynamic_cast<TXSettlingStream*>(m_stream); settling && !settling->Settle(m_base + next))
    return failAt(ecWrite, next, "cannot pass the container's bytes on");
  m_writePos = next;
  return WriteEnd(next) || failAt(ecWrite, next, "cannot write an end record");
}

// The link holds the offset of the next record relative to the base, sealed with its CRC.
bool TXQStream::WriteLink(int64_t pos, int64_t next) {
  uint8_t record[link::kSize] = {};
  PutU64(record + link::kOffset, static_cast<uint64_t>(next));
  SealRecord(record, kMagicLink);
  return WriteAt(pos, record);
}

// --- TXQStream: the file header ---

bool TXQStream::DoWriteHeader() {
  // The header always goes to offset 0 of the container; on failure the base is reported as the
  // position.
  uint8_t record[header::kSize] = {};
  PutU32(record + header::kVersion, m_version);
  for (size_t i = 0; i < header::kSignatureCount; ++i)
    PutU32(record + header::kSignatureValues + 4 * i, m_signature.values[i]);
  PutShortString(record + header::kSignatureName, m_signature.name);
  SealRecord(record, kMagicFile);
  return WriteAt(0, record) || failAt(ecWrite, m_base, "cannot write the container header");
}

// A new container is its header and 24 zero bytes; writing continues at the prefix end, 107.
bool TXQStream::DoCreate() {
  m_version = kVersion;
  if (!DoWriteHeader()) return false;
  const uint8_t padding[kPaddingSize] = {};
  if (!WriteAt(header::kSize, padding)) return failAt(ecWrite, m_base, "cannot write the container header");
  m_writePos = kPrefixSize;
  return true;
}

// The magic is checked separately from the CRC, so that a stream without a header is told apart
// from a damaged one.
bool TXQStream::ReadHeader() {
  uint8_t record[header::kSize];
  if (!ReadAt(0, record)) return failAt(ecRead, m_base, "no container header");
  // Magic and CRC first: no field is trusted before the record is known sound.
  if (GetU32(record) != kMagicFile) return failAt(ecChecksum, m_base, "not a container");
  if (!RecordIsSound(record, kMagicFile)) return failAt(ecChecksum, m_base, "container header checksum mismatch");
  m_version = GetU32(record + header::kVersion);
  // Only version 1 is read; any other is refused with its number as detail.
  if (m_version != kVersion)
    return Fail(ecVersion, static_cast<int32_t>(m_version),
                "container version " + std::to_string(m_version) + " is not supported");
  for (size_t i = 0; i < header::kSignatureCount; ++i)
    m_signature.values[i] = GetU32(record + header::kSignatureValues + 4 * i);
  m_signature.name = GetShortString(record + header::kSignatureName);
  // The signature is read before it is judged, so the refusal can name the content found.
  if (!SignatureAccepted())
    return Fail(ecChecksum, 0, "the container holds other content (\"" + m_signature.name + "\")");
  return true;
}

// --- TXQStream: reading ---

bool TXQStream::DoRead(TXProgress* progress) {
  // Walks the chain from the prefix end, one link and its record at a time, until an end record, a
  // zero link, the end of the stream or a fault.
  if (!ReadHeader()) return false;
  const int64_t size = m_stream->Size() - m_base;
  ProgressMaximum(progress, 1000);
  int64_t pos = kPrefixSize;
  bool ok = true;
  while (ok && pos < size) {
    ProgressPosition(progress, permille(pos, size));
    uint8_t record[link::kSize];
    // Fewer than 16 bytes left cannot hold a link or end record.
    if (size - pos < static_cast<int64_t>(link::kSize) || !ReadAt(pos, record)) {
      ok = damaged(pos, "truncated record");
      break;
    }
    const uint32_t magic = GetU32(record);
    if (magic == kMagicEnd) {
      m_complete = true;
      break;
    }
    if (magic != kMagicLink) {
      ok = failAt(ecChecksum, pos, "expected a link record");
      break;
    }
    // The CRC comes first, so that a damaged offset cannot pass for the zero link
    // that ends the records.
    if (!RecordIsSound(record, kMagicLink)) {
      ok = failAt(ecChecksum, pos, "link record checksum mismatch");
      break;
    }
    const uint64_t next = GetU64(record + link::kOffset);
    if (next == 0) break;  // a link to nowhere ends the records
    // A link must lead forward, past the record behind it, and stay inside the
    // stream: anything else would walk backwards (or in a circle) or read beyond
    // the end.
    const int64_t recordPos = pos + static_cast<int64_t>(link::kSize);
    // For a link at 107 the record behind it starts at 123, so `next` must be at least 131, enough
    // for that record's magic and CRC, and at most the stream size.
    if (next > static_cast<uint64_t>(size) || static_cast<int64_t>(next) < recordPos + int64_t{kMagicCrcSize}) {
      ok = damaged(pos, "link record leads to " + std::to_string(next));
      break;
    }
    uint8_t head[kMagicCrcSize];
    if (!ReadAt(recordPos, head)) {
      ok = failAt(ecRead, recordPos, "cannot read a record");
      break;
    }
    const uint32_t recordMagic = GetU32(head);
    if (recordMagic == kMagicGroup)
      ok = ReadGroupRecord(recordPos, static_cast<int64_t>(next));
    else if (recordMagic == kMagicTable)
      ok = ReadTableRecord(recordPos, static_cast<int64_t>(next));
    else
      ok = failAt(ecChecksum, recordPos, "unknown record");
    // Only a record read without fault moves the walk on, so pos stays on the link where reading
    // stopped.
    if (ok) pos = static_cast<int64_t>(next);
  }
  // Writing continues where the walk stopped: on the end record or the zero link, or at the stream
  // end when neither was found.
  m_writePos = pos;
  // A fault is always reported as damage as well; with m_keepDamaged and a read-only open, the
  // groups read up to the fault are kept and the open succeeds.
  if (!ok) {
    m_damaged = true;
    damaged(pos, "the container is damaged");
    // Only reading is allowed on what was kept: nothing is written behind a fault.
    if (!m_keepDamaged || (m_flags & ofWritable)) return false;
    ProgressPosition(progress, 1000);
    return true;
  }
  // A chain without end record is still read, but the missing end is recorded unless an earlier
  // code is.
  if (!m_complete) errors::SetFirstError(ecNoEndRecord, detailOf(pos), "the container has no end record");
  ProgressPosition(progress, 1000);
  return true;
}

// The record must fit before the next link, and its data block between the two. Record at 123,
// next at 300: up to 300 - 123 - 93 = 84 bytes of data.
bool TXQStream::ReadGroupRecord(int64_t pos, int64_t next) {
  uint8_t record[group::kSize];
  if (next - pos < static_cast<int64_t>(group::kSize)) return damaged(pos, "group record overlaps the next record");
  if (!ReadAt(pos, record)) return failAt(ecRead, pos, "cannot read a group record");
  if (!RecordIsSound(record, kMagicGroup)) return failAt(ecChecksum, pos, "group record checksum mismatch");
  const uint64_t dataSize = GetU64(record + group::kDataSize);
  if (dataSize > static_cast<uint64_t>(next - pos) - group::kSize)
    return damaged(pos, "group data reaches beyond its record");

  const uint32_t id = GetU32(record + group::kId);
  TXRGroupObject* known = m_groups.FindById(id);
  if (known && !known->IsPlaceholder()) return true;  // the first record of an id wins
  // A group known only as a placeholder (its tables came first) is filled in place, keeping the
  // tables gathered for it.
  auto fresh = known ? nullptr : std::make_unique<TXRGroupObject>();
  TXRGroupObject& g = known ? *known : *fresh;
  g.position = pos;
  g.loaded = true;
  g.dataCrc = GetU32(record + group::kDataCrc);
  g.id = id;
  g.name = GetShortString(record + group::kName);
  g.deleted = record[group::kDeleted] != 0;
  g.dataSize = dataSize;
  if (fresh) m_groups.Add(std::move(fresh));
  return true;
}

// All sizes are checked against the room before the next link, so the later ItemOffset sums stay
// inside the stream. Record at 123, next at 300: room is 141; two entries take 32, leaving 109 for
// their items together.
bool TXQStream::ReadTableRecord(int64_t pos, int64_t next) {
  uint8_t record[table::kSize];
  if (next - pos < static_cast<int64_t>(table::kSize)) return damaged(pos, "item table overlaps the next record");
  if (!ReadAt(pos, record)) return failAt(ecRead, pos, "cannot read an item table");
  if (!RecordIsSound(record, kMagicTable)) return failAt(ecChecksum, pos, "item table checksum mismatch");

  // Entry table and item data must lie between the record and the next link;
  // checked before anything is allocated or read.
  uint64_t room = static_cast<uint64_t>(next - pos) - table::kSize;
  const uint16_t count = GetU16(record + table::kCount);
  const uint64_t entryBytes = uint64_t{count} * entry::kRecordSize;
  if (entryBytes > room) return damaged(pos, "entry table reaches beyond its record");
  room -= entryBytes;
  // The count is 16 bits, so the entry table read here is at most 65535 * 16 bytes.
  std::vector<uint8_t> raw(static_cast<size_t>(entryBytes));
  if (!ReadAt(pos + static_cast<int64_t>(table::kSize), raw)) return failAt(ecRead, pos, "cannot read an entry table");

  TXRHeaderObject t;
  t.entryCrc = GetU32(record + table::kEntryCrc);
  // The entry table has its own CRC in the record, since the record's CRC covers only its 28 body
  // bytes.
  if (Crc32(raw) != t.entryCrc) return failAt(ecChecksum, pos, "entry table checksum mismatch");
  t.entries.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = raw.data() + i * entry::kRecordSize;
    t.entries[i] = {GetU32(e + entry::kCrc), static_cast<int32_t>(GetU32(e + entry::kId)), GetU64(e + entry::kSize)};
    if (t.entries[i].size > room) return damaged(pos, "item " + std::to_string(i) + " reaches beyond its table");
    room -= t.entries[i].size;
  }
  t.position = pos;
  t.loaded = true;
  t.groupId = GetU32(record + table::kGroupId);
  t.kind = GetU32(record + table::kKind);
  t.deleted = record[table::kDeleted] != 0;

  TXRGroupObject* g = m_groups.FindById(t.groupId);
  if (!g) {
    // The table's group record comes later, or never: keep the table in a placeholder.
    auto placeholder = std::make_unique<TXRGroupObject>();
    placeholder->id = t.groupId;
    g = &m_groups.Add(std::move(placeholder));
  }
  g->tables.push_back(std::move(t));
  return true;
}

// Gathers every deflated, non-empty item of groups and tables not marked deleted, with absolute
// stream positions, ordered by position for reading ahead.
std::vector<TXBlockInfo> TXRStream::StoredZlibItems() const {
  std::vector<TXBlockInfo> blocks;
  for (size_t g = 0; g < m_groups.Count(); ++g) {
    const TXRGroupObject& group = m_groups[g];
    if (group.deleted) continue;
    for (const TXRHeaderObject& table : group.tables) {
      if (!table.loaded || table.deleted) continue;
      int64_t offset = m_base + table.ItemOffset(0);
      for (const TXRResRec& e : table.entries) {
        if (e.id < 0 && e.size > 0) blocks.push_back({offset, e.size, e.crc});
        offset += static_cast<int64_t>(e.size);
      }
    }
  }
  std::sort(blocks.begin(), blocks.end(), [](const TXBlockInfo& a, const TXBlockInfo& b) { return a.start < b.start; });
  return blocks;
}

// The id's sign decides whether the item is inflated; inflating stops beyond m_inflateLimit.
bool TXQStream::DoReadItem(const TXRHeaderObject& t, size_t entry, TXStream& target) {
  const TXRResRec& e = t.entries[entry];
  const TXBlockInfo block{m_base + t.ItemOffset(entry), e.size, e.crc};
  return ReadBlock(*m_stream, block, e.id < 0, target, m_inflateLimit);
}

// --- TXQStream: writing ---

bool TXQStream::DoAddGroup(std::string_view name, TXStream* data) {
  // The group record goes behind the link slot at m_writePos. An end record is written at that
  // slot first, so until LinkAndEnd the new record lies behind the end of the container.
  auto g = std::make_unique<TXRGroupObject>();
  g->id = NextGroupId();
  g->name = CutShortString(name);
  g->position = m_writePos + static_cast<int64_t>(link::kSize);
  g->loaded = true;
  if (!WriteEnd(m_writePos)) return failAt(ecWrite, m_writePos, "cannot write an end record");

  // The group data block (deflated) goes behind the record; its size and CRC go
  // into the record, which is written afterwards.
  const int64_t dataPos = g->position + static_cast<int64_t>(group::kSize);
  TXBlockInfo block;
  if (data && data->Size() > 0) {
    if (!m_stream->SetPosition(m_base + dataPos)) return failAt(ecWrite, dataPos, "cannot position the group data");
    if (!WriteBlock(*m_stream, *data, 0, -1, true, ZlibLevel(zcDefault), block)) return false;
  }
  // With no data, or empty data, the block stays zero: size 0 and CRC 0.
  g->dataCrc = block.crc;
  g->dataSize = block.storedSize;

  uint8_t record[group::kSize] = {};
  PutU32(record + group::kDataCrc, g->dataCrc);
  PutU32(record + group::kId, g->id);
  PutShortString(record + group::kName, g->name);
  PutU64(record + group::kDataSize, g->dataSize);
  SealRecord(record, kMagicGroup);
  if (!WriteAt(g->position, record)) return failAt(ecWrite, g->position, "cannot write a group record");

  // The group joins the list only after its record is linked, so a failed write leaves no group
  // behind.
  if (!LinkAndEnd(dataPos + static_cast<int64_t>(g->dataSize))) return false;
  m_groups.Add(std::move(g));
  return true;
}

// Writes the table record and its entry table in one piece. Ids are stored as the bit pattern of
// the signed value, so -12 reads back as -12.
bool TXQStream::WriteTableRecord(const TXRHeaderObject& t) {
  std::vector<uint8_t> bytes(table::kSize + entry::kRecordSize * t.entries.size());
  uint8_t* entries = bytes.data() + table::kSize;
  for (size_t i = 0; i < t.entries.size(); ++i) {
    uint8_t* e = entries + i * entry::kRecordSize;
    PutU32(e + entry::kCrc, t.entries[i].crc);
    PutU32(e + entry::kId, static_cast<uint32_t>(t.entries[i].id));
    PutU64(e + entry::kSize, t.entries[i].size);
  }
  uint8_t* record = bytes.data();
  PutU32(record + table::kEntryCrc, Crc32({entries, bytes.size() - table::kSize}));
  PutU32(record + table::kGroupId, t.groupId);
  PutU32(record + table::kKind, t.kind);
  PutU16(record + table::kCount, t.Count());
  // The record CRC covers only the 36-byte record; the entry table is covered by the entry CRC
  // written into it above.
  SealRecord({record, table::kSize}, kMagicTable);
  return WriteAt(t.position, bytes);
}

// The table is written at once with zeroed entries, so that its slot and entry table are in place;
// the items follow right behind the entry table, and EndItemTable rewrites the record with the
// real entries.
bool TXQStream::DoBeginItemTable(TXRGroupObject& group, uint32_t kind, uint16_t count) {
  auto t = std::make_unique<TXRHeaderObject>();
  t->position = m_writePos + static_cast<int64_t>(link::kSize);
  t->loaded = true;
  t->groupId = group.id;
  t->kind = kind;
  t->entries.resize(count);
  if (!WriteEnd(m_writePos)) return failAt(ecWrite, m_writePos, "cannot write an end record");
  if (!WriteTableRecord(*t)) return failAt(ecWrite, t->position, "cannot write an item table");
  m_itemPos = t->ItemOffset(0);
  m_entriesWritten = 0;
  m_openTable = std::move(t);
  return true;
}

// Each item follows the previous one; an item of 0 stored bytes leaves m_itemPos where it was.
bool TXQStream::DoWriteItem(int32_t id, TXStream& source) {
  if (!m_stream->SetPosition(m_base + m_itemPos)) return failAt(ecWrite, m_itemPos, "cannot position an item");
  // Negative ids are always zlib streams (at level 0 they hold stored blocks),
  // so that readers can inflate every one of them whatever level wrote it.
  TXBlockInfo block;
  if (!WriteBlock(*m_stream, source, 0, -1, id < 0, ZlibLevel(m_level), block)) return false;
  m_openTable->entries[m_entriesWritten++] = {block.crc, id, block.storedSize};
  m_itemPos += static_cast<int64_t>(block.storedSize);
  return true;
}

// The produced bytes go straight to the container instead of being gathered in memory first.
bool TXQStream::DoWriteProducedItem(int32_t id, const TXBlockProducer& produce) {
  if (!m_stream->SetPosition(m_base + m_itemPos)) return failAt(ecWrite, m_itemPos, "cannot position an item");
  TXBlockInfo block;
  if (!WriteProducedBlock(*m_stream, produce, id < 0, ZlibLevel(m_level), block)) return false;
  m_openTable->entries[m_entriesWritten++] = {block.crc, id, block.storedSize};
  m_itemPos += static_cast<int64_t>(block.storedSize);
  return true;
}

// The table record is rewritten with the entries now known, then linked to the end of its item
// data. Entries never written or skipped remain zero.
bool TXQStream::DoEndItemTable() {
  TXRHeaderObject& t = *m_openTable;
  if (!WriteTableRecord(t)) return failAt(ecWrite, t.position, "cannot write an item table");
  if (!LinkAndEnd(m_itemPos)) return false;
  // The group was found by BeginItemTable and the group list is not cleared while a table is open.
  TXRGroupObject* g = m_groups.FindById(t.groupId);
  g->tables.push_back(std::move(t));
  m_openTable.reset();
  return true;
}

// --- TXQStream: compacted copy ---

bool TXQStream::DoCopyTo(TXStream& target) {
  // The header and the bytes behind it as they are (zeros where the stream ends
  // before the first record).
  const int64_t targetBase = target.Position();
  // The copy starts at the target's current position, which becomes its base; all offsets written
  // below are relative to it.
  uint8_t prefix[kPrefixSize] = {};
  const int64_t available = std::clamp<int64_t>(m_stream->Size() - m_base, 0, kPrefixSize);
  if (targetBase < 0 || !ReadAt(0, {prefix, static_cast<size_t>(available)}) ||
      !target.WriteExact(prefix, sizeof prefix))
    return Fail(ecWrite, 0, "cannot copy the container header");

  int64_t w = kPrefixSize;
  // One record with everything behind it, introduced by a link.
  auto copyRecord = [&](int64_t pos, int64_t length) {
    uint8_t record[link::kSize] = {};
    PutU64(record + link::kOffset, static_cast<uint64_t>(w + static_cast<int64_t>(link::kSize) + length));
    SealRecord(record, kMagicLink);
    if (!target.SetPosition(targetBase + w) || !target.WriteExact(record, sizeof record)) return false;
    if (!m_stream->SetPosition(m_base + pos) || target.CopyFrom(*m_stream, length) != length) return false;
    w += static_cast<int64_t>(link::kSize) + length;
    return true;
  };
  // Deleted groups and their tables are left out. A placeholder has no record to copy, but its
  // tables are copied.
  for (size_t i = 0; i < m_groups.Count(); ++i) {
    const TXRGroupObject& g = m_groups[i];
    if (g.deleted) continue;
    if (!g.IsPlaceholder() && !copyRecord(g.position, static_cast<int64_t>(group::kSize + g.dataSize)))
      return failAt(ecWrite, g.position, "cannot copy a group record");
    for (const TXRHeaderObject& t : g.tables) {
      if (t.deleted) continue;
      // A table's length runs from its record to the end of its last item: ItemOffset of the entry
      // count minus its position.
      if (!copyRecord(t.position, t.ItemOffset(t.entries.size()) - t.position))
        return failAt(ecWrite, t.position, "cannot copy an item table");
    }
  }
  // The copy ends with an unsealed end record, like one written by WriteEnd.
  uint8_t end[link::kSize] = {};
  PutU32(end, kMagicEnd);
  if (!target.SetPosition(targetBase + w) || !target.WriteExact(end, sizeof end))
    return Fail(ecWrite, 0, "cannot write the end record of the copy");
  return true;
}

// Finds the first position at or after `from` that holds a sound header record (magic and CRC), as
// an absolute stream position, or -1 when there is none or a read fails.
int64_t FindContainerHeader(TXStream& file, int64_t from) {
  const int64_t size = file.Size();
  constexpr size_t kHeader = container::header::kSize;
  constexpr size_t kChunk = 1 << 16;
  std::vector<uint8_t> buffer(kChunk + kHeader);
  // Each chunk is read with the header size in front of the next one, so a
  // header that straddles two chunks is seen whole.
  for (int64_t pos = std::max<int64_t>(from, 0); pos + static_cast<int64_t>(kHeader) <= size; pos += kChunk) {
    size_t want = static_cast<size_t>(std::min<int64_t>(size - pos, static_cast<int64_t>(buffer.size())));
    if (!file.SetPosition(pos)) return -1;
    size_t got = file.Read(buffer.data(), want);
    if (got < kHeader) return -1;
    // Only starts within the chunk are tried; the 83 extra bytes are there to complete a header
    // and are scanned again as the start of the next chunk.
    for (size_t i = 0; i + kHeader <= got && i < kChunk; ++i) {
      if (buffer[i] != 'X' || buffer[i + 1] != 'X' || buffer[i + 2] != 'F' || buffer[i + 3] != 'Q') continue;
      if (container::RecordIsSound(std::span<const uint8_t>(buffer.data() + i, kHeader), container::kMagicFile))
        return pos + static_cast<int64_t>(i);
    }
  }
  return -1;
}

}  // namespace kelo
