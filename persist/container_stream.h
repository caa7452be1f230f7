#pragma once

// The container stream: the binary file in which the stream filer stores objects
// (package and project files, the install container, advert files, notes).
//
// A container holds named groups; each group holds item tables; each item table
// lists numbered items, the blobs that follow it. The records and their layout
// are in container_format.h.
//
// TXRStream is the open container in memory (stream, base, write position, group
// list) with the operations every container format offers; TXQStream is the
// format this program reads and writes.
//
// Writing is append-safe: each record is written behind an end record that is
// turned into a link only after the record is complete, so the container read
// from the stream is valid after every record, also when the writer stops half
// way. At most one item table is open at a time (BeginItemTable ... EndItemTable);
// a table that is never ended is not part of the container.
//
// Failures return false and are recorded in the calling thread's error record:
// 41 a magic, CRC or signature mismatch; 42 an unknown version; 44 the container
// or an item could not be opened or read; 45 a record or item could not be
// written; 46 the record walk failed (the container is damaged; recorded only
// when nothing was recorded before, so a CRC failure stays 41); 47 no end record
// (the read still succeeds). The Open operations raise the recorded code as
// EXError when `raise` is set.
//
// A container is used from one thread. The stream handed to OpenStream must stay
// alive and must not be used by others until Close.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress.h"
#include "core/stream.h"
#include "persist/container_block.h"
#include "persist/container_format.h"
#include "persist/zlib_codec.h"

namespace kelo {

// Open flags (a bit set).
enum TXROpenFlag : uint32_t {
  ofCreate = 1,    // write a new file header at the base
  ofAppend = 2,    // create when the stream ends at the base, else read the container
  ofReadable = 4,  // items may be read
  ofWritable = 8,  // groups, tables and items may be written
};

// The format signature in the file header: what kind of content a container
// holds. An empty signature (all values 0, no name) is what a filer that accepts
// any container expects.
struct TXFormatSignature {
  std::array<uint32_t, 5> values{};
  std::string name;  // stored as a short string: at most 50 Windows-1252 characters

  bool IsEmpty() const;
  bool operator==(const TXFormatSignature&) const = default;
};

// One entry of an item table.
struct TXRResRec {
  uint32_t crc = 0;   // CRC-32 of the item's uncompressed bytes
  int32_t id = 0;     // negative ids are stored as zlib streams
  uint64_t size = 0;  // bytes stored for the item
};

// An item table record. Positions are relative to the container base.
struct TXRHeaderObject {
  int64_t position = 0;
  bool loaded = false;  // read from the stream or written to it
  uint32_t entryCrc = 0;
  uint32_t groupId = 0;
  uint32_t kind = 0;
  bool deleted = false;
  std::vector<TXRResRec> entries;

  uint16_t Count() const { return static_cast<uint16_t>(entries.size()); }
  // Where item n's stored bytes start (n <= Count()).
  int64_t ItemOffset(size_t n) const;
};
using TXRHeaderList = std::vector<TXRHeaderObject>;

// A group record with its item tables.
struct TXRGroupObject {
  int64_t position = 0;  // 0: a placeholder for tables read before (or without) their group record
  bool loaded = false;
  uint32_t dataCrc = 0;
  uint32_t id = 0;
  std::string name;       // UTF-8, at most 50 characters
  uint64_t dataSize = 0;  // bytes stored for the group data block (read by ReadGroupData)
  bool deleted = false;
  TXRHeaderList tables;

  bool IsPlaceholder() const { return position == 0; }
};

// The groups of a container in file order; owns them.
class TXRGroupList {
 public:
  // The first group (not a placeholder) of that name, compared exactly; the group
  // found last is tried first.
  TXRGroupObject* Find(std::string_view name);
  TXRGroupObject* FindById(uint32_t id) const;
  // The largest id in the list (and in `alsoUsed`) plus 1, or 1 for an empty
  // list; when the largest id is 0xFFFFFFFF, the smallest free id.
  uint32_t NextId(std::span<const uint32_t> alsoUsed = {}) const;
  std::vector<uint32_t> Ids() const;
  TXRGroupObject& Add(std::unique_ptr<TXRGroupObject> group);
  void Clear();

  size_t Count() const { return m_groups.size(); }
  TXRGroupObject& operator[](size_t i) const { return *m_groups[i]; }

 private:
  std::vector<std::unique_ptr<TXRGroupObject>> m_groups;
  TXRGroupObject* m_lastFound = nullptr;
};

class TXRStream {
 public:
  // Called while the file header is read, with the header fields set; returning
  // false rejects the container (41).
  using SignatureCheck = std::function<bool(const TXRStream&)>;

  TXRStream() = default;
  virtual ~TXRStream();
  TXRStream(const TXRStream&) = delete;
  TXRStream& operator=(const TXRStream&) = delete;

  // Resets the container and opens it on `stream` (not owned) at `base`: ofCreate
  // writes a new file header; ofAppend on a stream that ends at `base` does the
  // same; otherwise the container is read (header, then the record walk).
  bool OpenStream(uint32_t flags, TXStream& stream, bool raise = false, TXProgress* progress = nullptr,
                  int64_t base = 0);
  // As OpenStream, on a file the container opens (and owns) itself: with ofCreate
  // and base 0 the file is created anew; with ofCreate and a base the file is kept
  // up to the base (created when missing) and the container replaces what
  // followed; with ofAppend it is opened read/write, created when missing; with
  // ofWritable read/write; otherwise read only. A file that cannot be opened
  // records 44.
  bool OpenFile(uint32_t flags, const std::string& fileName, bool raise = false, TXProgress* progress = nullptr,
                int64_t base = 0);
  // As OpenStream / OpenFile with ofAppend, but the groups of an existing
  // container are not kept: groups written afterwards are new groups (with ids
  // above those in the stream) behind the existing data, even when groups of the
  // same name exist. The existing container is walked to find where its data ends;
  // a damaged container is not appended to.
  bool OpenStreamForAppend(uint32_t flags, TXStream& stream, bool raise = false, TXProgress* progress = nullptr,
                           int64_t base = 0);
  bool OpenFileForAppend(uint32_t flags, const std::string& fileName, bool raise = false,
                         TXProgress* progress = nullptr, int64_t base = 0);
  // Frees an owned file and clears the groups and all state. The signature check,
  // the compression level and the inflate limit are kept.
  void Close();

  bool IsOpen() const { return m_stream != nullptr; }
  bool CanRead() const { return IsOpen() && (m_flags & ofReadable); }
  bool CanWrite() const { return IsOpen() && (m_flags & ofWritable); }
  uint32_t Flags() const { return m_flags; }
  int64_t Base() const { return m_base; }
  // Where the next link or end record goes, relative to the base.
  int64_t WritePosition() const { return m_writePos; }
  bool IsComplete() const { return m_complete; }
  bool IsDamaged() const { return m_damaged; }
  bool IsAppended() const { return m_appended; }

  // The file header.
  uint32_t Version() const { return m_version; }
  const TXFormatSignature& Signature() const { return m_signature; }
  // Sets the signature of the header; when the container is open for writing the
  // header in the stream is rewritten at once.
  bool SetSignature(const TXFormatSignature& signature);
  void SetSignatureCheck(SignatureCheck check) { m_signatureCheck = std::move(check); }

  // The level of items with negative ids from now on (initially zcDefault).
  void SetCompressionLevel(TXZCompressionLevel level) { m_level = level; }
  TXZCompressionLevel CompressionLevel() const { return m_level; }
  // Inflated items beyond this many bytes are refused (44).
  void SetInflateLimit(uint64_t limit) { m_inflateLimit = limit; }
  uint64_t InflateLimit() const { return m_inflateLimit; }
  // When set, a container whose record walk fails part way still opens for
  // reading with the records before the fault (IsDamaged() tells, and the fault
  // stays in the error record); for salvaging what a damaged file holds. Kept
  // by Close.
  void SetKeepDamaged(bool keep) { m_keepDamaged = keep; }

  TXRGroupList& Groups() { return m_groups; }
  TXRGroupObject* FindGroup(std::string_view name) { return m_groups.Find(name); }
  TXRGroupObject* FindGroupById(uint32_t id) const { return m_groups.FindById(id); }
  uint32_t NextGroupId() const;

  // Appends a group record with `data` (may be null) as its group data. A group of
  // that name (as stored, cut to 50 characters) that exists is not added again,
  // and the call succeeds.
  bool AddGroup(std::string_view name, TXStream* data = nullptr);
  // Appends an item table of `count` entries for the named group; a table still
  // open is abandoned.
  bool BeginItemTable(std::string_view groupName, uint32_t kind, uint16_t count);
  // Stores the next entry of the open table: the whole of `source` from its first
  // byte, deflated when `id` is negative, raw otherwise. Fails (45) when no table
  // is open, the container is not writable or `count` entries were written.
  bool WriteItem(int32_t id, TXStream& source);
  bool WriteItem(int32_t id, std::span<const uint8_t> data);
  // Stores the next entry from the bytes `produce` writes into the stream it is
  // given, compressed and written as they become final (WriteProducedBlock),
  // so that an item larger than memory can be stored; otherwise as above.
  bool WriteItem(int32_t id, const TXBlockProducer& produce);
  // A string item: the text's Windows-1252 bytes, no length, no terminator.
  bool WriteStringItem(int32_t id, std::string_view text);
  // Leaves the next entry of the open table empty (id 0, size 0, CRC 0).
  bool SkipItem();
  // Completes the open table and links it into the container.
  bool EndItemTable();
  bool TableIsOpen() const { return m_openTable != nullptr; }

  // Reads entry `entry` of table `table` of the named group into `target` (at its
  // position), inflated when the entry id is negative, and checks its CRC (41).
  // Fails (44) when the group, table or entry does not exist, or, in the variant
  // with `expectedId`, when the entry's |id| is not expectedId.
  bool ReadItem(std::string_view groupName, size_t table, size_t entry, TXStream& target);
  bool ReadItem(std::string_view groupName, size_t table, size_t entry, int32_t expectedId, TXStream& target);
  // Reads the named group's data block into `target` (at its position),
  // inflated, and checks its CRC (41); the group data is not read before it is
  // asked for. More than kMaxGroupDataSize inflated is refused (44), as is a
  // group that does not exist.
  bool ReadGroupData(std::string_view groupName, TXStream& target);
  // A string item, decoded from Windows-1252; an expectedId of 0 takes any id.
  bool ReadStringItem(std::string_view groupName, size_t table, size_t entry, std::string& text);
  bool ReadStringItem(std::string_view groupName, size_t table, size_t entry, int32_t expectedId, std::string& text);
  // Where the stored zlib streams of every item (negative id, not empty) of
  // the tables read are, in file order, with their CRCs; for checking them
  // ahead (TXKnownPackedForms::Precheck).
  std::vector<TXBlockInfo> StoredZlibItems() const;
  // The entry count of the table ReadItem read last.
  uint16_t LastEntryCount() const { return m_lastEntryCount; }

  // Writes a compacted copy of a readable container at the target's position:
  // the groups and tables not marked deleted. Failure records 45.
  bool CopyTo(TXStream& target);

 protected:
  // The format's part of each operation. They run on an open container with the
  // error record cleared by the caller where the operation starts one.
  virtual bool DoCreate() = 0;
  virtual bool DoRead(TXProgress* progress) = 0;
  virtual bool DoWriteHeader() = 0;
  virtual bool DoAddGroup(std::string_view name, TXStream* data) = 0;
  virtual bool DoBeginItemTable(TXRGroupObject& group, uint32_t kind, uint16_t count) = 0;
  virtual bool DoWriteItem(int32_t id, TXStream& source) = 0;
  // By default the produced bytes are gathered in memory and stored as a stream.
  virtual bool DoWriteProducedItem(int32_t id, const TXBlockProducer& produce);
  virtual bool DoEndItemTable() = 0;
  virtual bool DoReadItem(const TXRHeaderObject& table, size_t entry, TXStream& target) = 0;
  virtual bool DoCopyTo(TXStream& target) = 0;

  // Runs the signature check hook.
  bool SignatureAccepted() const { return !m_signatureCheck || m_signatureCheck(*this); }

  TXStream* m_stream = nullptr;
  std::unique_ptr<TXStream> m_ownedStream;
  int64_t m_base = 0;
  int64_t m_writePos = 0;
  uint32_t m_flags = 0;
  uint32_t m_version = 0;
  TXFormatSignature m_signature;
  TXRGroupList m_groups;
  std::vector<uint32_t> m_fileIds;  // group ids in use in the stream of an appended container
  std::unique_ptr<TXRHeaderObject> m_openTable;
  uint16_t m_entriesWritten = 0;
  int64_t m_itemPos = 0;  // where the open table's next item goes
  uint16_t m_lastEntryCount = 0;
  TXZCompressionLevel m_level = zcDefault;
  uint64_t m_inflateLimit = container::kMaxInflatedSize;
  bool m_complete = false;
  bool m_damaged = false;
  bool m_keepDamaged = false;
  bool m_appended = false;

 private:
  bool Open(uint32_t flags, TXStream& stream, bool forAppend, bool raise, TXProgress* progress, int64_t base);
  bool OpenOwnedFile(uint32_t flags, const std::string& fileName, bool forAppend, bool raise, TXProgress* progress,
                     int64_t base);
  const TXRHeaderObject* FindTable(std::string_view groupName, size_t table, size_t entry);

  SignatureCheck m_signatureCheck;
};

// The container format of this program (see container_format.h).
class TXQStream final : public TXRStream {
 protected:
  bool DoCreate() override;
  bool DoRead(TXProgress* progress) override;
  bool DoWriteHeader() override;
  bool DoAddGroup(std::string_view name, TXStream* data) override;
  bool DoBeginItemTable(TXRGroupObject& group, uint32_t kind, uint16_t count) override;
  bool DoWriteItem(int32_t id, TXStream& source) override;
  bool DoWriteProducedItem(int32_t id, const TXBlockProducer& produce) override;
  bool DoEndItemTable() override;
  bool DoReadItem(const TXRHeaderObject& table, size_t entry, TXStream& target) override;
  bool DoCopyTo(TXStream& target) override;

 private:
  bool ReadHeader();
  // Reads the record behind the link at `pos` (the next link or end record is at
  // `next`).
  bool ReadGroupRecord(int64_t pos, int64_t next);
  bool ReadTableRecord(int64_t pos, int64_t next);
  bool WriteAt(int64_t pos, std::span<const uint8_t> bytes);
  bool ReadAt(int64_t pos, std::span<uint8_t> bytes);
  bool WriteEnd(int64_t pos);
  bool WriteLink(int64_t pos, int64_t next);
  // Steps 3 and 4 of every append: the end record at the write position becomes a
  // link to `next`, and an end record is written there.
  bool LinkAndEnd(int64_t next);
  bool WriteTableRecord(const TXRHeaderObject& table);
};

// The offset of the first sound container file header (the magic "XXFQ" and a
// matching header CRC) at or behind `from` in `file`, or -1 when there is none:
// where the container of an installer (a program followed by a container)
// begins.
int64_t FindContainerHeader(TXStream& file, int64_t from);

}  // namespace kelo
