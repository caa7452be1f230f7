#pragma once

// The container file format: record magics, record sizes and field offsets, and
// the byte-wise little-endian helpers that encode and decode every field.
//
// A container is a chain of CRC-protected records behind a fixed prefix:
//
//   base + 0    file header record (83 bytes) followed by 24 zero bytes
//   base + 107  link record -> group record (+ group data block)
//               link record -> item table record (+ entry table + item data)
//               ...
//               end record
//
// A link record holds the offset (relative to the base) of the next link or end
// record; the record it introduces sits right behind it. Writers put an end
// record at the write position first, write the new record behind it and only
// then turn the end record into a link, so the container is valid after every
// record (see container_stream.h). All integers are little-endian; every CRC is
// zlib's crc32 (ISO-HDLC).
//
// Short strings (names, the signature name) are 51 bytes: a length byte of 0..50
// and 50 bytes of Windows-1252 characters, unused bytes zero.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelo::container {

// --- magics: 0x5858 ("XX") plus a per-record constant shifted left by 16 ---

constexpr uint32_t MakeMagic(char kind) {
  return 0x5858u | (static_cast<uint32_t>(static_cast<uint8_t>(kind)) << 16) | (uint32_t{'Q'} << 24);
}
inline constexpr uint32_t kMagicFile = MakeMagic('F');   // "XXFQ"
inline constexpr uint32_t kMagicLink = MakeMagic('N');   // "XXNQ"
inline constexpr uint32_t kMagicGroup = MakeMagic('G');  // "XXGQ"
inline constexpr uint32_t kMagicTable = MakeMagic('H');  // "XXHQ"
inline constexpr uint32_t kMagicEnd = MakeMagic('E');    // "XXEQ"
static_assert(kMagicFile == 0x51465858 && kMagicLink == 0x514E5858 && kMagicGroup == 0x51475858 &&
              kMagicTable == 0x51485858 && kMagicEnd == 0x51455858);

inline constexpr uint32_t kVersion = 1;

// Every record starts with the magic and the CRC-32 of the record body behind them.
inline constexpr size_t kMagicCrcSize = 8;

// --- short string[50] ---
inline constexpr size_t kShortStringMax = 50;
inline constexpr size_t kShortStringSize = 1 + kShortStringMax;

// --- file header record (at base + 0) ---
namespace header {
inline constexpr size_t kVersion = 8;
inline constexpr size_t kSignatureValues = 12;  // five u32
inline constexpr size_t kSignatureCount = 5;
inline constexpr size_t kSignatureName = 32;  // short string
inline constexpr size_t kSize = 83;
inline constexpr size_t kBodySize = kSize - kMagicCrcSize;
static_assert(kSignatureValues + 4 * kSignatureCount == kSignatureName);
static_assert(kSignatureName + kShortStringSize == kSize && kBodySize == 75);
}  // namespace header

// The header is followed by two blocks of 12 zero bytes; the first link or end
// record of every container is at this offset.
inline constexpr size_t kPaddingSize = 24;
inline constexpr int64_t kPrefixSize = header::kSize + kPaddingSize;
static_assert(kPrefixSize == 107);

// --- link record and end record (16 bytes each) ---
namespace link {
inline constexpr size_t kOffset = 8;  // u64: the next link or end record
inline constexpr size_t kSize = 16;
inline constexpr size_t kBodySize = kSize - kMagicCrcSize;
static_assert(kOffset + 8 == kSize);
}  // namespace link

// --- group record, followed by the group data block ---
namespace group {
inline constexpr size_t kDataCrc = 8;
inline constexpr size_t kId = 12;
inline constexpr size_t kName = 16;  // short string
inline constexpr size_t kReserved1 = 67;
inline constexpr size_t kDeleted = 68;
inline constexpr size_t kReserved2 = 69;  // 16 bytes
inline constexpr size_t kDataSize = 85;   // u64
inline constexpr size_t kSize = 93;
inline constexpr size_t kBodySize = kSize - kMagicCrcSize;
static_assert(kName + kShortStringSize == kReserved1 && kReserved2 + 16 == kDataSize);
static_assert(kDataSize + 8 == kSize && kBodySize == 85);
}  // namespace group

// --- item table record, followed by the entry table and the item data ---
namespace table {
inline constexpr size_t kEntryCrc = 8;
inline constexpr size_t kGroupId = 12;
inline constexpr size_t kKind = 16;
inline constexpr size_t kReserved1 = 20;
inline constexpr size_t kDeleted = 21;
inline constexpr size_t kReserved2 = 22;  // 4 bytes
inline constexpr size_t kCount = 26;      // u16
inline constexpr size_t kReserved3 = 28;  // 8 bytes
inline constexpr size_t kSize = 36;
inline constexpr size_t kBodySize = kSize - kMagicCrcSize;
static_assert(kReserved2 + 4 == kCount && kCount + 2 == kReserved3 && kReserved3 + 8 == kSize);
static_assert(kBodySize == 28);
}  // namespace table

// --- one entry of the entry table ---
namespace entry {
inline constexpr size_t kCrc = 0;   // CRC-32 of the item's uncompressed data
inline constexpr size_t kId = 4;    // i32; negative ids are stored deflated
inline constexpr size_t kSize = 8;  // u64: bytes stored for the item
inline constexpr size_t kRecordSize = 16;
static_assert(kSize + 8 == kRecordSize);
}  // namespace entry

// Inflated items larger than this are refused as damaged: far above any file the
// program stores, far below what would exhaust memory.
inline constexpr uint64_t kMaxInflatedSize = uint64_t{1} << 30;
// Group data is a group's small description (an object text at most); more than
// this inflated is damage. It is inflated only when it is asked for.
inline constexpr uint64_t kMaxGroupDataSize = uint64_t{16} << 20;

// --- little-endian helpers ---

inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutU64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint64_t GetU64(const uint8_t* p) { return uint64_t{GetU32(p)} | (uint64_t{GetU32(p + 4)} << 32); }

// CRC-32 (zlib's crc32) of a byte range; `crc` continues an earlier value.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

// Writes `text` (UTF-8) as a short string at p: converted to Windows-1252 and cut
// to 50 characters. The 51 bytes are zeroed first.
void PutShortString(uint8_t* p, std::string_view text);
// Reads the short string at p as UTF-8. A length byte above 50 is limited to 50.
std::string GetShortString(const uint8_t* p);
// The text as a short string would store it (cut to 50 characters), as UTF-8.
std::string CutShortString(std::string_view text);

// Fills the magic and the CRC-32 of the body (the bytes behind them) of a record.
void SealRecord(std::span<uint8_t> record, uint32_t magic);
// True when the record has the magic and its stored CRC matches its body.
bool RecordIsSound(std::span<const uint8_t> record, uint32_t magic);

}  // namespace kelo::container
