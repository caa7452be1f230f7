#pragma once

// Helpers for container tests: sample containers written through TXQStream, and
// byte pokes on their records (flip a bit, set a byte, truncate, reseal a CRC).
// The pokes work on plain byte vectors; positions are absolute.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/stream.h"
#include "persist/container_format.h"
#include "persist/container_stream.h"

namespace kelo::fixtures {

inline std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Deterministic bytes that do not compress (stand-ins for JPEG data).
inline std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed) {
  std::vector<uint8_t> out(count);
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b = static_cast<uint8_t>(x >> 24);
  }
  return out;
}

inline void FlipBit(std::vector<uint8_t>& bytes, size_t pos, int bit) { bytes.at(pos) ^= uint8_t(1u << bit); }
inline void SetByte(std::vector<uint8_t>& bytes, size_t pos, uint8_t value) { bytes.at(pos) = value; }
inline void Truncate(std::vector<uint8_t>& bytes, size_t size) { bytes.resize(std::min(size, bytes.size())); }

// Recomputes the CRC of the record at `pos` (a header, link, group or item table
// record, told apart by its magic); for an item table the entry table CRC first.
inline void FixCrc(std::vector<uint8_t>& bytes, size_t pos) {
  using namespace container;
  uint8_t* r = bytes.data() + pos;
  size_t size = 0;
  switch (GetU32(r)) {
    case kMagicFile: size = header::kSize; break;
    case kMagicLink: size = link::kSize; break;
    case kMagicGroup: size = group::kSize; break;
    case kMagicTable: {
      size = table::kSize;
      const size_t entries = GetU16(r + table::kCount) * entry::kRecordSize;
      if (pos + size + entries <= bytes.size())
        PutU32(r + table::kEntryCrc, Crc32({r + size, entries}));
      break;
    }
    default: return;
  }
  if (pos + size <= bytes.size()) SealRecord({r, size}, GetU32(r));
}

// The records of a well-formed container: each link or end record, and the record
// behind each link, in file order (absolute positions).
struct RecordAt {
  uint32_t magic;
  size_t pos;
};
inline std::vector<RecordAt> RecordsOf(const std::vector<uint8_t>& bytes, size_t base = 0) {
  using namespace container;
  std::vector<RecordAt> out{{kMagicFile, base}};
  size_t pos = base + kPrefixSize;
  while (pos + link::kSize <= bytes.size()) {
    const uint32_t magic = GetU32(bytes.data() + pos);
    out.push_back({magic, pos});
    if (magic != kMagicLink) break;
    out.push_back({GetU32(bytes.data() + pos + link::kSize), pos + link::kSize});
    const uint64_t next = base + GetU64(bytes.data() + pos + link::kOffset);
    if (next <= pos || next > bytes.size()) break;
    pos = next;
  }
  return out;
}

// A container with two groups: "Data" (one table of a compressed text and a raw
// item) and "Images" (group data, two tables with compressed noise and an empty
// item), written at `base` behind `base` bytes of 0xEE.
inline std::vector<uint8_t> SampleContainer(int64_t base = 0) {
  TXMemoryStream out(std::vector<uint8_t>(static_cast<size_t>(base), 0xEE));
  TXQStream c;
  c.OpenStream(ofCreate | ofWritable, out, false, nullptr, base);
  c.SetSignature({{3000, 0, 0, 0, 0}, "Data"});
  c.AddGroup("Data");
  c.BeginItemTable("Data", 3, 2);
  c.WriteItem(-3, Bytes("<o c=\"TXThing\"><p n=\"Name\">first thing, first thing, first thing</p></o>"));
  c.WriteItem(7, Bytes("raw bytes of item seven"));
  c.EndItemTable();
  TXMemoryStream groupData(Bytes("group data of the images group"));
  c.AddGroup("Images", &groupData);
  for (int t = 0; t < 2; ++t) {
    c.BeginItemTable("Images", 1000, 3);
    c.WriteStringItem(-1, "picture " + std::to_string(t));
    c.WriteItem(-2, NoiseBytes(300, static_cast<uint32_t>(t)));
    c.WriteItem(-2, std::span<const uint8_t>{});
    c.EndItemTable();
  }
  c.Close();
  return out.TakeBytes();
}

// Many small tables in one group ("Items": a compressed text, a compressed
// repeated letter and raw noise each), and a group appended behind them with
// group data ("Late").
inline std::vector<uint8_t> ManyTablesContainer() {
  TXMemoryStream s;
  TXQStream c;
  c.OpenStream(ofCreate | ofWritable, s);
  c.AddGroup("Items");
  for (int i = 0; i < 12; ++i) {
    c.BeginItemTable("Items", 4, 3);
    c.WriteStringItem(-1, "item " + std::to_string(i));
    c.WriteItem(-4, Bytes(std::string(static_cast<size_t>(20 + i * 7), char('a' + i))));
    c.WriteItem(i, NoiseBytes(static_cast<size_t>(i * 3), static_cast<uint32_t>(i)));
    c.EndItemTable();
  }
  c.Close();
  TXQStream a;
  a.OpenStreamForAppend(ofAppend | ofWritable, s);
  TXMemoryStream data(NoiseBytes(64, 99));
  a.AddGroup("Late", &data);
  a.Close();
  return s.TakeBytes();
}

}  // namespace kelo::fixtures
