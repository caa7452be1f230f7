/*
 * Tests TXQStream, which writes and reads a container as a chain of records: a header, link
 * records, group records, item tables with their items, and an end record, where most records
 * carry a CRC over their body. A hand-made encoder builds the expected bytes of a small example
 * without using the writer, so the first test pins the layout to the byte. The other tests write
 * through TXQStream, patch bytes with the fixtures and read the result back. A writer is opened
 * first, then AddGroup is called before BeginItemTable, then WriteItem up to the declared count,
 * then EndItemTable, and a reader sees only what those calls finished.
 */
#include "persist/container_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "persist/tests/container_fixture.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {

using fixtures::Bytes;
using fixtures::NoiseBytes;

// --- a hand-made encoder for the golden layout, independent of the writer ---

void put32(std::vector<uint8_t>& v, uint32_t x) {
  // Writes x as four bytes, lowest first, the order every field of the layout uses: 3000 (0x0BB8)
  // becomes B8 0B 00 00.
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
// The eight-byte form of put32, used for the positions held by link records and for item sizes.
void put64(std::vector<uint8_t>& v, uint64_t x) {
  for (int i = 0; i < 8; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
// Copies exactly four characters of magic and no terminator, so every record tag here must be four
// letters long.
void putMagic(std::vector<uint8_t>& v, const char* magic) { v.insert(v.end(), magic, magic + 4); }
// Runs zlib's crc32 from 0 over n bytes of v starting at from; from + n must stay within v.
uint32_t crcOf(const std::vector<uint8_t>& v, size_t from, size_t n) {
  return uint32_t(crc32(0, v.data() + from, uInt(n)));
}
// Fills the CRC field at record + 4 with the CRC of the `body` bytes behind it.
void seal(std::vector<uint8_t>& v, size_t record, size_t body) {
  // The CRC covers only the body, which starts 8 bytes into the record behind the tag and the CRC
  // field itself. For the header, seal(e, 0, 75) covers bytes 8 to 83, and the padding up to 107
  // stays outside.
  uint32_t crc = crcOf(v, record + 8, body);
  for (int i = 0; i < 4; ++i) v[record + 4 + i] = uint8_t(crc >> (8 * i));
}
// A short string always takes 51 bytes: one length byte, the characters, then zeros up to 50
// characters, so "Data" gives 4, four letters and 46 zeros. s must be no longer than 50 bytes.
void putShort(std::vector<uint8_t>& v, const std::string& s) {
  v.push_back(uint8_t(s.size()));
  v.insert(v.end(), s.begin(), s.end());
  v.insert(v.end(), 50 - s.size(), 0);
}
// Compresses at level 6, zlib's default, which is the form the writer produces for compressed
// items. The buffer starts at compressBound and is cut to the length compress2 reports.
std::vector<uint8_t> zlibOf(const std::vector<uint8_t>& data) {
  uLongf n = compressBound(uLong(data.size()));
  std::vector<uint8_t> out(n);
  EXPECT_EQ(compress2(out.data(), &n, data.data(), uLong(data.size()), 6), Z_OK);
  out.resize(n);
  return out;
}

// The item CRCs and compressed forms in the golden layout are computed from these exact bytes, so
// changing them changes the expected file too.
const std::vector<uint8_t> kText = Bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<objects><o/></objects>");
const std::vector<uint8_t> kIndex = Bytes("<?xml version=\"1.0\"?><o c=\"TXDataIndex\"><p n=\"DataIndex\"/></o>");

// One group "Data" holding one item table of two items, as written by the object filer.
std::vector<uint8_t> writeExample(TXStream& out, int64_t base = 0) {
  // The container opens on out at base, so a nonzero base puts every record behind that many
  // existing bytes. The table declares exactly two items, and their negative ids make the writer
  // compress both. After Close the whole stream is read back from position 0, including any bytes
  // before base.
  TXQStream c;
  EXPECT_TRUE(c.OpenStream(ofCreate | ofWritable, out, false, nullptr, base));
  EXPECT_TRUE(c.SetSignature({{3000, 0, 0, 0, 0}, "Data"}));
  EXPECT_TRUE(c.AddGroup("Data"));
  EXPECT_TRUE(c.BeginItemTable("Data", 3, 2));
  EXPECT_TRUE(c.WriteItem(-3, kText));
  EXPECT_TRUE(c.WriteItem(-6, kIndex));
  EXPECT_TRUE(c.EndItemTable());
  c.Close();
  std::vector<uint8_t> all(static_cast<size_t>(out.Size()));
  out.SetPosition(0);
  out.ReadExact(all.data(), all.size());
  return all;
}

// Expected layout: header 0..107 (tag, CRC, a field of 1, five signature values, the name,
// padding), a link at 107, group record 123..216, a link at 216, item table 232..300 with two
// 16-byte entries from 268, the compressed items from 300, and a 16-byte end record.
TEST(ContainerStream, ExampleLayoutIsExactToTheByte) {
  const std::vector<uint8_t> item0 = zlibOf(kText), item1 = zlibOf(kIndex);
  std::vector<uint8_t> e;
  putMagic(e, "XXFQ");
  put32(e, 0);
  put32(e, 1);
  for (uint32_t v : {3000u, 0u, 0u, 0u, 0u}) put32(e, v);
  putShort(e, "Data");
  seal(e, 0, 75);
  e.resize(107, 0);
  // The end record's position: 300, where the items begin, plus both compressed sizes. The link at
  // 216 points here, and the file ends 16 bytes later.
  const uint64_t tableEnd = 300 + item0.size() + item1.size();
  putMagic(e, "XXNQ");  // 107
  put32(e, 0);
  // A link holds the position of the link that follows its record, not of the record itself: the
  // value 216 skips over the group record at 123.
  put64(e, 216);
  seal(e, 107, 8);
  putMagic(e, "XXGQ");  // 123
  put32(e, 0);
  put32(e, 0);  // empty group data
  put32(e, 1);
  putShort(e, "Data");
  // The group record's CRC body runs from 131 for 85 bytes, ending at 216 after the zero 64-bit
  // field that closes the record.
  e.resize(123 + 85, 0);
  put64(e, 0);
  seal(e, 123, 85);
  putMagic(e, "XXNQ");  // 216
  put32(e, 0);
  put64(e, tableEnd);
  seal(e, 216, 8);
  putMagic(e, "XXHQ");  // 232
  put32(e, 0);
  // The entry table's CRC can only be computed once both entries exist, so it is patched in at 240
  // further down.
  put32(e, 0);  // entry table CRC, below
  put32(e, 1);
  put32(e, 3);
  e.resize(232 + 26, 0);
  // The entry count 2, written as a little-endian 16-bit value at 258 and 259 after the zero
  // padding.
  e.push_back(2);
  e.push_back(0);
  e.resize(268, 0);
  // Each 16-byte entry holds the CRC of the uncompressed item, its id as a signed 32-bit value (-3
  // becomes FFFFFFFD) and the size of the stored, here compressed, bytes.
  put32(e, crcOf(kText, 0, kText.size()));  // 268
  put32(e, uint32_t(-3));
  put64(e, item0.size());
  put32(e, crcOf(kIndex, 0, kIndex.size()));
  put32(e, uint32_t(-6));
  put64(e, item1.size());
  const uint32_t entryCrc = crcOf(e, 268, 32);
  for (int i = 0; i < 4; ++i) e[240 + i] = uint8_t(entryCrc >> (8 * i));
  // The record CRC covers 240..268, which includes the entry table CRC patched in just above, so
  // sealing has to come after that patch.
  seal(e, 232, 28);
  e.insert(e.end(), item0.begin(), item0.end());  // 300
  e.insert(e.end(), item1.begin(), item1.end());
  putMagic(e, "XXEQ");
  // The end record is its tag followed by 12 zero bytes, with no CRC computed.
  e.resize(e.size() + 12, 0);
  ASSERT_EQ(e.size(), tableEnd + 16);

  TXMemoryStream out;
  EXPECT_EQ(writeExample(out), e);
  // 78 9C is zlib's header for the default level, the form used for items with negative ids.
  EXPECT_EQ(item0[0], 0x78);
  EXPECT_EQ(item0[1], 0x9C);
}

TEST(ContainerStream, ExampleReadsBack) {
  TXMemoryStream out;
  writeExample(out);
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofReadable, out));
  EXPECT_EQ(errors::LastCode(), 0);
  EXPECT_TRUE(c.IsComplete());
  EXPECT_EQ(c.Signature(), (TXFormatSignature{{3000, 0, 0, 0, 0}, "Data"}));
  ASSERT_EQ(c.Groups().Count(), 1u);
  const TXRGroupObject& g = c.Groups()[0];
  EXPECT_EQ(g.name, "Data");
  EXPECT_EQ(g.id, 1u);
  // Positions are those of the records themselves, 123 and 232, not of the links in front of them.
  EXPECT_EQ(g.position, 123);
  ASSERT_EQ(g.tables.size(), 1u);
  EXPECT_EQ(g.tables[0].position, 232);
  EXPECT_EQ(g.tables[0].kind, 3u);
  ASSERT_EQ(g.tables[0].Count(), 2);
  EXPECT_EQ(g.tables[0].entries[0].id, -3);
  EXPECT_EQ(g.tables[0].entries[1].id, -6);

  TXMemoryStream text, index;
  // The ids passed, 3 and 6, are checked against the stored -3 and -6, so only their magnitude is
  // compared. ReadItem delivers the uncompressed bytes.
  EXPECT_TRUE(c.ReadItem("Data", 0, 0, 3, text));
  EXPECT_TRUE(c.ReadItem("Data", 0, 1, 6, index));
  EXPECT_EQ(text.Bytes(), kText);
  EXPECT_EQ(index.Bytes(), kIndex);
  // LastEntryCount gives 2 here, the entry count of the table both reads used.
  EXPECT_EQ(c.LastEntryCount(), 2);
}

// Create followed by Close writes only the 107-byte header. Opening it for reading still succeeds,
// but leaves ecNoEndRecord as the last error and reports the container as incomplete.
TEST(ContainerStream, FreshContainerIs107BytesWithoutEndRecord) {
  TXMemoryStream out;
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofCreate | ofWritable, out));
  c.Close();
  EXPECT_EQ(out.Size(), 107);

  ASSERT_TRUE(c.OpenStream(ofReadable, out));
  EXPECT_EQ(errors::LastCode(), ecNoEndRecord);
  EXPECT_FALSE(c.IsComplete());
  EXPECT_EQ(c.Groups().Count(), 0u);
}

TEST(ContainerStream, ContainerAtABaseIsTheSameBytesAndReadsTheSame) {
  TXMemoryStream alone;
  const std::vector<uint8_t> own = writeExample(alone);
  TXMemoryStream embedded(std::vector<uint8_t>(1000, 0xAB));
  // The example is written after 1000 bytes of 0xAB, and its bytes equal the standalone ones
  // because every stored position is relative to the base.
  const std::vector<uint8_t> all = writeExample(embedded, 1000);
  ASSERT_EQ(all.size(), 1000 + own.size());
  EXPECT_TRUE(std::equal(own.begin(), own.end(), all.begin() + 1000));  // every offset is relative

  // Bytes after the end record do not disturb the reader.
  embedded.Write("trailing bytes", 14);
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofReadable, embedded, false, nullptr, 1000));
  EXPECT_TRUE(c.IsComplete());
  TXMemoryStream text;
  EXPECT_TRUE(c.ReadItem("Data", 0, 0, text));
  EXPECT_EQ(text.Bytes(), kText);
  // Read at the wrong base it is no container.
  EXPECT_FALSE(c.OpenStream(ofReadable, embedded, false, nullptr, 999));
  // At 999 the bytes do not form a valid header, and the failed open reports ecChecksum.
  EXPECT_EQ(errors::LastCode(), ecChecksum);
}

// After each finished writer call, a copy of the bytes opens as a complete container. A table
// counts only once EndItemTable has written it. Closing with a table still open drops that table
// but keeps everything written before it.
TEST(ContainerStream, EveryRecordLeavesAValidContainer) {
  TXMemoryStream out;
  TXQStream w;
  ASSERT_TRUE(w.OpenStream(ofCreate | ofWritable, out));
  // readsAs reads a copy, so the writer's stream and its position are left alone, and it sums the
  // tables over all groups.
  auto readsAs = [&](size_t groups, size_t tables) {
    TXMemoryStream copy(out.Bytes());
    TXQStream r;
    ASSERT_TRUE(r.OpenStream(ofReadable, copy));
    EXPECT_TRUE(r.IsComplete());
    ASSERT_EQ(r.Groups().Count(), groups);
    size_t n = 0;
    for (size_t i = 0; i < groups; ++i) n += r.Groups()[i].tables.size();
    EXPECT_EQ(n, tables);
  };
  ASSERT_TRUE(w.AddGroup("A"));
  readsAs(1, 0);
  ASSERT_TRUE(w.BeginItemTable("A", 4, 2));
  readsAs(1, 0);
  ASSERT_TRUE(w.WriteItem(-2, NoiseBytes(5000, 1)));
  readsAs(1, 0);  // the open table is not part of the container yet
  ASSERT_TRUE(w.EndItemTable());
  readsAs(1, 1);
  ASSERT_TRUE(w.AddGroup("B"));
  readsAs(2, 1);
  ASSERT_TRUE(w.BeginItemTable("B", 4, 1));
  ASSERT_TRUE(w.WriteItem(1, Bytes("x")));
  w.Close();  // the table is never ended
  readsAs(2, 1);
}

// Negative ids are zlib-compressed at the chosen level, and positive ids are stored as given, with
// the entry size being the raw length. The second zlib byte tells the level: 01 for none and
// fastest, 9C for default, DA for max. Even zcNone still produces a zlib stream.
TEST(ContainerStream, ItemsAreStoredByTheSignOfTheirId) {
  const std::vector<uint8_t> noise = NoiseBytes(4000, 7);
  struct Case {
    TXZCompressionLevel level;
    uint8_t secondByte;
  };
  for (Case k : {Case{zcNone, 0x01}, Case{zcFastest, 0x01}, Case{zcDefault, 0x9C}, Case{zcMax, 0xDA}}) {
    TXMemoryStream out;
    TXQStream c;
    ASSERT_TRUE(c.OpenStream(ofCreate | ofWritable | ofReadable, out));
    c.SetCompressionLevel(k.level);
    ASSERT_TRUE(c.AddGroup("G"));
    ASSERT_TRUE(c.BeginItemTable("G", 4, 3));
    ASSERT_TRUE(c.WriteItem(-2, noise));  // incompressible bytes are still a zlib stream
    ASSERT_TRUE(c.WriteItem(5, noise));   // stored as they are
    ASSERT_TRUE(c.WriteItem(0, Bytes("zero")));
    ASSERT_TRUE(c.EndItemTable());
    const TXRHeaderObject& t = c.FindGroup("G")->tables[0];
    const auto& bytes = out.Bytes();
    // ItemOffset(i) is the stream position where the stored bytes of item i begin.
    const size_t first = static_cast<size_t>(t.ItemOffset(0)), second = static_cast<size_t>(t.ItemOffset(1));
    EXPECT_EQ(bytes[first], 0x78);
    EXPECT_EQ(bytes[first + 1], k.secondByte) << int(k.level);
    EXPECT_EQ(t.entries[1].size, noise.size());
    EXPECT_TRUE(std::equal(noise.begin(), noise.end(), bytes.begin() + static_cast<ptrdiff_t>(second)));

    // Both items read back as the original noise, whether they were compressed or stored raw.
    for (size_t i = 0; i < 2; ++i) {
      TXMemoryStream back;
      ASSERT_TRUE(c.ReadItem("G", 0, i, back));
      EXPECT_EQ(back.Bytes(), noise);
    }
  }
}

TEST(ContainerStream, TableWithoutItsGroupRecordGoesToAPlaceholder) {
  // A table of group 2 comes before the record of group 2.
  TXMemoryStream out;
  TXQStream w;
  ASSERT_TRUE(w.OpenStream(ofCreate | ofWritable, out));
  ASSERT_TRUE(w.AddGroup("A"));
  ASSERT_TRUE(w.AddGroup("B"));
  ASSERT_TRUE(w.BeginItemTable("B", 4, 1));
  ASSERT_TRUE(w.WriteItem(-1, Bytes("in B")));
  ASSERT_TRUE(w.EndItemTable());
  w.Close();
  // Move group B's record (with its link) behind B's table.
  auto records = fixtures::RecordsOf(out.Bytes());
  // Records are written as: header, then a link and record for group A, for group B and for B's
  // table, then the end record. records[3] and records[5] are the links in front of group B and of
  // the table.
  ASSERT_EQ(records.size(), 8u);  // header, (link, record) x3, end
  const std::vector<uint8_t>& b = out.Bytes();
  // Positions of the links in front of group B and of B's table, and of the end record.
  const auto groupB = ptrdiff_t(records[3].pos), tableB = ptrdiff_t(records[5].pos), end = ptrdiff_t(records[7].pos);
  std::vector<uint8_t> groupRec(b.begin() + groupB, b.begin() + tableB);
  std::vector<uint8_t> tableRec(b.begin() + tableB, b.begin() + end);
  std::vector<uint8_t> moved(b.begin(), b.begin() + groupB);
  const size_t tablePos = moved.size();
  moved.insert(moved.end(), tableRec.begin(), tableRec.end());
  const size_t groupPos = moved.size();
  moved.insert(moved.end(), groupRec.begin(), groupRec.end());
  moved.insert(moved.end(), b.begin() + ptrdiff_t(end), b.end());
  // After the swap, each moved link must again point past its own record: the table's link to the
  // group's link at groupPos, and the group's link to the end record in the last 16 bytes. Every
  // changed record then needs its CRC recomputed.
  container::PutU64(moved.data() + tablePos + 8, groupPos);
  fixtures::FixCrc(moved, tablePos);
  container::PutU64(moved.data() + groupPos + 8, moved.size() - 16);
  fixtures::FixCrc(moved, groupPos);

  TXMemoryStream in(moved);
  TXQStream r;
  // The reader meets a table for group id 2 before any group 2 record and keeps it under a
  // placeholder. The later record then supplies the name and the position, which is 16 bytes
  // behind the record's link.
  ASSERT_TRUE(r.OpenStream(ofReadable, in));
  ASSERT_EQ(r.Groups().Count(), 2u);
  TXRGroupObject* g = r.FindGroup("B");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->id, 2u);
  EXPECT_EQ(g->position, static_cast<int64_t>(groupPos + 16));
  std::string text;
  EXPECT_TRUE(r.ReadStringItem("B", 0, 0, 1, text));
  EXPECT_EQ(text, "in B");
}

TEST(ContainerStream, FirstGroupRecordOfAnIdWins) {
  TXMemoryStream out;
  TXQStream w;
  ASSERT_TRUE(w.OpenStream(ofCreate | ofWritable, out));
  ASSERT_TRUE(w.AddGroup("First"));
  ASSERT_TRUE(w.AddGroup("Second"));
  w.Close();
  auto bytes = out.Bytes();
  // records[4] is the second group record. Giving it id 1 duplicates the first group's id, and the
  // reader keeps only the earlier record.
  const size_t second = fixtures::RecordsOf(bytes)[4].pos;
  container::PutU32(bytes.data() + second + container::group::kId, 1);
  fixtures::FixCrc(bytes, second);

  TXMemoryStream in(bytes);
  TXQStream r;
  ASSERT_TRUE(r.OpenStream(ofReadable, in));
  ASSERT_EQ(r.Groups().Count(), 1u);
  EXPECT_EQ(r.Groups()[0].name, "First");
}

// Names are stored cut to 50 characters, and only the cut name finds the group. Adding the same
// name again returns true without creating a second group. Each refused call leaves ecWrite: a
// table for an unknown group, an item with no table open, an item beyond the declared count, and
// AddGroup on a read-only container.
TEST(ContainerStream, WritingRules) {
  TXMemoryStream out;
  TXQStream c;
  const std::string longName(60, 'n');
  ASSERT_TRUE(c.OpenStream(ofCreate | ofWritable | ofReadable, out));
  ASSERT_TRUE(c.AddGroup(longName));
  EXPECT_EQ(c.FindGroup(longName), nullptr);  // stored cut to 50 characters
  ASSERT_NE(c.FindGroup(longName.substr(0, 50)), nullptr);
  ASSERT_TRUE(c.AddGroup(longName));  // the same group: not added again
  EXPECT_EQ(c.Groups().Count(), 1u);

  EXPECT_FALSE(c.BeginItemTable("missing", 4, 1));
  EXPECT_EQ(errors::LastCode(), ecWrite);
  EXPECT_FALSE(c.WriteItem(-1, Bytes("no table open")));

  ASSERT_TRUE(c.BeginItemTable(longName.substr(0, 50), 4, 1));
  ASSERT_TRUE(c.WriteItem(-1, Bytes("one")));
  const int64_t size = out.Size();
  EXPECT_FALSE(c.WriteItem(-1, Bytes("one too many")));
  EXPECT_EQ(errors::LastCode(), ecWrite);
  // The refused item adds no bytes.
  EXPECT_EQ(out.Size(), size);  // nothing written
  ASSERT_TRUE(c.EndItemTable());
  // The next id is 2 because the single group took id 1.
  EXPECT_EQ(c.NextGroupId(), 2u);

  TXQStream readOnly;
  TXMemoryStream copy(out.Bytes());
  ASSERT_TRUE(readOnly.OpenStream(ofReadable, copy));
  EXPECT_FALSE(readOnly.AddGroup("X"));
  EXPECT_EQ(errors::LastCode(), ecWrite);
}

TEST(ContainerStream, ReadItemFailures) {
  TXMemoryStream out(fixtures::SampleContainer());
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofReadable, out));
  TXMemoryStream sink;
  struct Case {
    const char* group;
    size_t table, entry;
    int32_t expected;
  };
  // Each case must fail with ecRead: an unknown group, table index 1, entry index 2, and an
  // expected id of 2. An expected value of 0 selects the overload without an id check.
  for (Case k : {Case{"Nope", 0, 0, 0}, Case{"Data", 1, 0, 0}, Case{"Data", 0, 2, 0}, Case{"Data", 0, 0, 2}}) {
    // Clearing first makes sure the code checked comes from this call.
    errors::Clear();
    EXPECT_FALSE(k.expected ? c.ReadItem(k.group, k.table, k.entry, k.expected, sink)
                            : c.ReadItem(k.group, k.table, k.entry, sink));
    EXPECT_EQ(errors::LastCode(), ecRead) << k.group << k.table << k.entry;
  }
  std::string raw;
  ASSERT_TRUE(c.ReadStringItem("Data", 0, 1, 7, raw));
  EXPECT_EQ(raw, "raw bytes of item seven");
  TXRGroupObject* images = c.FindGroup("Images");
  ASSERT_NE(images, nullptr);
  TXMemoryStream groupData;
  ASSERT_TRUE(c.ReadGroupData("Images", groupData));
  EXPECT_EQ(std::string(groupData.Bytes().begin(), groupData.Bytes().end()), "group data of the images group");
  TXMemoryStream empty;
  // An item with zero stored bytes reads successfully into an empty stream.
  EXPECT_TRUE(c.ReadItem("Images", 1, 2, 2, empty));
  EXPECT_EQ(empty.Size(), 0);
}

TEST(ContainerStream, StringItemsAreWindows1252) {
  TXMemoryStream out;
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofCreate | ofWritable | ofReadable, out));
  ASSERT_TRUE(c.AddGroup("Café"));
  ASSERT_TRUE(c.BeginItemTable("Café", 4, 1));
  ASSERT_TRUE(c.WriteStringItem(1, "Grüße €"));
  ASSERT_TRUE(c.EndItemTable());
  std::string back;
  ASSERT_TRUE(c.ReadStringItem("Café", 0, 0, back));
  EXPECT_EQ(back, "Grüße €");
  const auto& b = out.Bytes();
  const size_t item = static_cast<size_t>(c.FindGroup("Café")->tables[0].ItemOffset(0));
  // Id 1 is stored raw, so its bytes run from ItemOffset(0) up to the 16-byte end record in
  // Windows-1252 code: ü is FC, ß is DF, € is 80.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + ptrdiff_t(item), b.end() - 16),
            (std::vector<uint8_t>{'G', 'r', 0xFC, 0xDF, 'e', ' ', 0x80}));
  // The name length byte of the group record at 123 is 4, one byte per character of "Café".
  EXPECT_EQ(b[123 + container::group::kName], 4);  // "Café" is four bytes in the file
}

TEST(ContainerStream, SignatureCheckRejectsWith41) {
  TXMemoryStream out(fixtures::SampleContainer());
  TXQStream c;
  // The check runs on the signature read from the header. Returning false fails the open with
  // ecChecksum and leaves the container closed. Passing true as the third OpenStream argument
  // raises EXError instead.
  c.SetSignatureCheck([](const TXRStream& s) { return s.Signature().values[0] == 900; });
  EXPECT_FALSE(c.OpenStream(ofReadable, out));
  EXPECT_EQ(errors::LastCode(), ecChecksum);
  EXPECT_FALSE(c.IsOpen());
  EXPECT_THROW(c.OpenStream(ofReadable, out, true), EXError);
  c.SetSignatureCheck([](const TXRStream& s) { return s.Signature().name == "Data"; });
  EXPECT_TRUE(c.OpenStream(ofReadable, out));
}

TEST(ContainerStream, AppendAddsNewGroupsWithFreshIds) {
  TXMemoryStream out(fixtures::SampleContainer());
  const size_t before = out.Bytes().size();
  TXQStream a;
  // The append open shows none of the existing groups. It sets the write position over the old end
  // record, which the new records replace.
  ASSERT_TRUE(a.OpenStreamForAppend(ofAppend | ofReadable | ofWritable, out));
  EXPECT_TRUE(a.IsAppended());
  EXPECT_EQ(a.Groups().Count(), 0u);
  EXPECT_EQ(a.WritePosition(), static_cast<int64_t>(before) - 16);  // the end record is replaced
  // New groups take the ids after the existing two (3 and 4), even for a name already used.
  // Afterwards FindGroup by name returns the first "Data".
  ASSERT_TRUE(a.AddGroup("Data"));  // a new group, though one of that name exists
  ASSERT_TRUE(a.AddGroup("Notes"));
  ASSERT_TRUE(a.BeginItemTable("Notes", 4, 1));
  ASSERT_TRUE(a.WriteStringItem(-1, "appended"));
  ASSERT_TRUE(a.EndItemTable());
  a.Close();

  TXQStream r;
  ASSERT_TRUE(r.OpenStream(ofReadable, out));
  ASSERT_EQ(r.Groups().Count(), 4u);
  EXPECT_EQ(r.Groups()[2].id, 3u);
  EXPECT_EQ(r.Groups()[3].id, 4u);
  EXPECT_EQ(r.FindGroup("Data")->tables.size(), 1u);  // the first "Data" keeps its one table
  std::string text;
  ASSERT_TRUE(r.ReadStringItem("Notes", 0, 0, 1, text));
  EXPECT_EQ(text, "appended");

  // An empty stream is created.
  TXMemoryStream empty;
  // On an empty stream, append starts a fresh container by writing the 107-byte header.
  ASSERT_TRUE(a.OpenStreamForAppend(ofAppend | ofWritable, empty));
  EXPECT_EQ(empty.Size(), 107);
}

TEST(ContainerStream, AppendBehindAnInterruptedWriteStaysReachable) {
  // A write that stopped half way leaves bytes behind the end record.
  std::vector<uint8_t> bytes = fixtures::SampleContainer();
  const std::vector<uint8_t> half = NoiseBytes(50, 3);
  bytes.insert(bytes.end(), half.begin(), half.end());
  TXMemoryStream out(bytes);
  TXQStream a;
  // The 50 noise bytes behind the end record do not stop the append, and the reader afterwards
  // still finds the new group.
  ASSERT_TRUE(a.OpenStreamForAppend(ofAppend | ofWritable, out));
  ASSERT_TRUE(a.AddGroup("Later"));
  a.Close();
  TXQStream r;
  ASSERT_TRUE(r.OpenStream(ofReadable, out));
  EXPECT_NE(r.FindGroup("Later"), nullptr);

  // A damaged container is not appended to.
  fixtures::FlipBit(bytes, 110, 0);
  // With one bit flipped the append open fails, and the stream's bytes are left exactly as they
  // were.
  TXMemoryStream bad(bytes);
  EXPECT_FALSE(a.OpenStreamForAppend(ofAppend | ofWritable, bad));
  EXPECT_EQ(bad.Bytes(), bytes);
}

TEST(ContainerStream, CopyToCompactsAndDropsDeletedRecords) {
  std::vector<uint8_t> bytes = fixtures::SampleContainer();
  auto records = fixtures::RecordsOf(bytes);
  // Mark the first table of "Images" deleted.
  size_t firstImagesTable = 0;
  // Counts group tags while walking the records. The first table tag after the second group record
  // is taken as the first table of "Images".
  for (size_t i = 0, groups = 0; i < records.size(); ++i) {
    if (records[i].magic == container::kMagicGroup) ++groups;
    if (groups == 2 && records[i].magic == container::kMagicTable) {
      firstImagesTable = records[i].pos;
      break;
    }
  }
  ASSERT_NE(firstImagesTable, 0u);
  // Setting the deleted flag changes the record body, so its CRC has to be recomputed for the
  // container to open.
  fixtures::SetByte(bytes, firstImagesTable + container::table::kDeleted, 1);
  fixtures::FixCrc(bytes, firstImagesTable);

  TXMemoryStream in(bytes);
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofReadable, in));
  TXMemoryStream copy(std::vector<uint8_t>(10, 0));
  // The target already holds 10 zero bytes and sits at its end, so CopyTo writes behind them, and
  // the copy is reopened at base 10.
  copy.Seek(0, SeekOrigin::End);
  ASSERT_TRUE(c.CopyTo(copy));
  const TXRHeaderObject& dropped = c.FindGroup("Images")->tables[0];
  // The dropped span is the 16-byte link in front of the table plus the record and its items, up
  // to where item Count() would begin. For example, a table at 500 whose items end at 900 removes
  // 416 bytes.
  const int64_t droppedSize = 16 + dropped.ItemOffset(dropped.Count()) - dropped.position;
  EXPECT_EQ(copy.Size(), 10 + static_cast<int64_t>(bytes.size()) - droppedSize);

  TXQStream r;
  ASSERT_TRUE(r.OpenStream(ofReadable, copy, false, nullptr, 10));
  EXPECT_TRUE(r.IsComplete());
  // Only the undeleted table remains, its items read back unchanged, and the group's 30 bytes of
  // group data survive the copy.
  ASSERT_EQ(r.FindGroup("Images")->tables.size(), 1u);
  std::string name;
  ASSERT_TRUE(r.ReadStringItem("Images", 0, 0, 1, name));
  EXPECT_EQ(name, "picture 1");
  TXMemoryStream noise;
  ASSERT_TRUE(r.ReadItem("Images", 0, 1, noise));
  EXPECT_EQ(noise.Bytes(), NoiseBytes(300, 1));
  TXMemoryStream groupData;
  ASSERT_TRUE(r.ReadGroupData("Images", groupData));
  EXPECT_EQ(groupData.Size(), 30);
}

class ContainerFile : public ::testing::Test {
 protected:
  // Joins name onto this fixture's temporary folder.
  std::string path(const char* name) const { return m_temp / name; }
  test_support::TXTempFolder m_temp{"kelo_container"};
};

TEST_F(ContainerFile, CreateUpdateAppendAndRead) {
  const std::string file = path("box.wfp");
  TXQStream c;
  // Opening a file that does not exist for reading fails with ecRead.
  EXPECT_FALSE(c.OpenFile(ofReadable, file));
  EXPECT_EQ(errors::LastCode(), ecRead);

  ASSERT_TRUE(c.OpenFile(ofCreate | ofWritable, file));
  ASSERT_TRUE(c.AddGroup("Data"));
  c.Close();
  // Update: the existing group gets a table.
  ASSERT_TRUE(c.OpenFile(ofReadable | ofWritable, file));
  ASSERT_TRUE(c.BeginItemTable("Data", 3, 1));
  ASSERT_TRUE(c.WriteStringItem(-1, "updated"));
  ASSERT_TRUE(c.EndItemTable());
  c.Close();
  ASSERT_TRUE(c.OpenFileForAppend(ofAppend | ofReadable | ofWritable, file));
  ASSERT_TRUE(c.AddGroup("More"));
  c.Close();

  ASSERT_TRUE(c.OpenFile(ofReadable, file));
  EXPECT_TRUE(c.IsComplete());
  ASSERT_EQ(c.Groups().Count(), 2u);
  std::string text;
  EXPECT_TRUE(c.ReadStringItem("Data", 0, 0, text));
  EXPECT_EQ(text, "updated");
  c.Close();

  // A container behind other bytes of a file: created at a base, read there.
  std::vector<uint8_t> prefix(500, 0x4D);
  ASSERT_TRUE(WriteFileAtomic(path("setup.bin"), prefix));
  // Creating at base 500 writes the container behind the 500 prefix bytes and leaves them
  // unchanged. Reading has to give the same base.
  ASSERT_TRUE(c.OpenFile(ofCreate | ofWritable, path("setup.bin"), false, nullptr, 500));
  ASSERT_TRUE(c.AddGroup("Install"));
  c.Close();
  std::vector<uint8_t> all;
  ASSERT_TRUE(ReadFile(path("setup.bin"), all));
  EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), all.begin()));
  ASSERT_TRUE(c.OpenFile(ofReadable, path("setup.bin"), false, nullptr, 500));
  EXPECT_NE(c.FindGroup("Install"), nullptr);
}

}  // namespace
}  // namespace kelo

namespace kelo {
namespace {

// container::Crc32 must equal zlib's crc32 at each of 16 start offsets, for lengths around 16- and
// 64-byte steps, and when continuing from a seed. The seed repeats the offset in each byte, so
// offset 2 gives 0x02020202.
TEST(ContainerFormat, Crc32IsZlibsAtEveryLengthAndAlignment) {
  const std::vector<uint8_t> data = fixtures::NoiseBytes(70000, 5);
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t length : {size_t{0}, size_t{1}, size_t{15}, size_t{63}, size_t{64}, size_t{65}, size_t{80},
                          size_t{127}, size_t{128}, size_t{1000}, size_t{65536}}) {
      const uint32_t seed = static_cast<uint32_t>(offset * 0x01010101u);
      EXPECT_EQ(container::Crc32({data.data() + offset, length}, seed),
                uint32_t(crc32(seed, data.data() + offset, uInt(length))))
          << offset << "+" << length;
    }
  }
}

}  // namespace
}  // namespace kelo
