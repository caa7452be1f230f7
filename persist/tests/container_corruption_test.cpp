// Damaged containers: every kind of corruption is refused with its code, and
// nothing is trusted, allocated or read before it has been checked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "persist/container_stream.h"
#include "persist/tests/container_fixture.h"

namespace kelo {
namespace {

using namespace container;
using fixtures::FixCrc;
using fixtures::FlipBit;
using fixtures::RecordAt;

class ContainerCorruption : public ::testing::Test {
 protected:
  void SetUp() override {
    m_bytes = fixtures::SampleContainer();
    m_records = fixtures::RecordsOf(m_bytes);
  }

  // Opens `in` for reading: whether that succeeded, and the recorded code.
  static std::pair<bool, int32_t> open(TXMemoryStream& in, TXQStream& c) {
    const bool ok = c.OpenStream(ofReadable, in);
    return {ok, errors::LastCode()};
  }
  // The code of opening `bytes`; a success that records a code gives it negated.
  static int32_t openCode(const std::vector<uint8_t>& bytes) {
    TXMemoryStream in(bytes);
    TXQStream c;
    auto [ok, code] = open(in, c);
    return ok ? -code : code;
  }

  // The bytes that a record's CRC protects, with the magic and CRC fields.
  size_t recordSize(const RecordAt& r) const {
    switch (r.magic) {
      case kMagicFile: return header::kSize;
      case kMagicLink: return link::kSize;
      case kMagicGroup: return group::kSize;
      case kMagicTable: return table::kSize + GetU16(m_bytes.data() + r.pos + table::kCount) * entry::kRecordSize;
      default: return 0;  // end record: no CRC
    }
  }

  std::vector<uint8_t> m_bytes;
  std::vector<RecordAt> m_records;
};

TEST_F(ContainerCorruption, SampleIsSound) {
  ASSERT_EQ(m_records.size(), 12u);  // header, 5 x (link, record), end
  EXPECT_EQ(m_records.back().magic, kMagicEnd);
  EXPECT_EQ(openCode(m_bytes), 0);
}

TEST_F(ContainerCorruption, FlippedBitInAnyRecordFailsWith41) {
  for (const RecordAt& r : m_records) {
    for (size_t i = 0; i < recordSize(r); ++i) {
      TXMemoryStream in(m_bytes);
      FlipBit(in.Bytes(), r.pos + i, static_cast<int>(i % 8));
      TXQStream c;
      auto [ok, code] = open(in, c);
      EXPECT_FALSE(ok) << "record at " << r.pos << ", byte " << i;
      EXPECT_EQ(code, ecChecksum) << "record at " << r.pos << ", byte " << i;
    }
  }
}

// A flipped bit in an item fails its read with 41, or, where it changes nothing
// (the padding bits of a deflate stream's last byte), reads the original bytes.
TEST_F(ContainerCorruption, FlippedBitInAnyItemFailsItsReadWith41) {
  TXMemoryStream original(m_bytes);
  TXQStream pristine;
  ASSERT_TRUE(open(original, pristine).first);
  int flips = 0, unharmed = 0;
  for (size_t gi = 0; gi < pristine.Groups().Count(); ++gi) {
    const TXRGroupObject& g = pristine.Groups()[gi];
    for (size_t ti = 0; ti < g.tables.size(); ++ti) {
      const TXRHeaderObject& t = g.tables[ti];
      for (size_t e = 0; e < t.Count(); ++e) {
        for (uint64_t i = 0; i < t.entries[e].size; ++i) {
          TXMemoryStream in(m_bytes);
          FlipBit(in.Bytes(), static_cast<size_t>(t.ItemOffset(e)) + i, static_cast<int>(i % 8));
          TXQStream c;
          ASSERT_TRUE(open(in, c).first);
          TXMemoryStream sink, original;
          if (c.ReadItem(g.name, ti, e, sink)) {
            // Only the padding bits behind the last deflate code change nothing.
            ASSERT_TRUE(pristine.ReadItem(g.name, ti, e, original));
            EXPECT_EQ(sink.Bytes(), original.Bytes()) << g.name << " " << ti << "/" << e << " byte " << i;
            ++unharmed;
          } else {
            EXPECT_EQ(errors::LastCode(), ecChecksum) << g.name << " " << ti << "/" << e << " byte " << i;
          }
          ++flips;
        }
      }
    }
  }
  EXPECT_LE(unharmed, 5) << "of " << flips;  // at most one per compressed item
}

TEST_F(ContainerCorruption, HeaderFaults) {
  std::vector<uint8_t> v2 = m_bytes;
  PutU32(v2.data() + header::kVersion, 2);
  FixCrc(v2, 0);
  EXPECT_EQ(openCode(v2), ecVersion);

  std::vector<uint8_t> noEnd = m_bytes;
  fixtures::Truncate(noEnd, noEnd.size() - 16);
  EXPECT_EQ(openCode(noEnd), -ecNoEndRecord);  // read with what is there

  EXPECT_EQ(openCode({}), ecRead);
  EXPECT_EQ(openCode(fixtures::Bytes("XXFQ but far too short")), ecRead);
}

TEST_F(ContainerCorruption, EveryTruncationIsRefusedOrReadsUpToARecord) {
  std::vector<size_t> boundaries;  // where a link or end record starts
  for (const RecordAt& r : m_records)
    if (r.magic == kMagicLink || r.magic == kMagicEnd) boundaries.push_back(r.pos);
  for (size_t size = 0; size < m_bytes.size(); ++size) {
    std::vector<uint8_t> bytes(m_bytes.begin(), m_bytes.begin() + static_cast<ptrdiff_t>(size));
    const bool atBoundary = std::find(boundaries.begin(), boundaries.end(), size) != boundaries.end();
    const int32_t expected = size < header::kSize ? ecRead
                             : size <= kPrefixSize || atBoundary ? -ecNoEndRecord
                                                                 : ecDamaged;
    EXPECT_EQ(openCode(bytes), expected) << "truncated to " << size;
  }
}

TEST_F(ContainerCorruption, LinksThatDoNotLeadForwardAreDamage) {
  const size_t secondLink = m_records[3].pos;
  for (uint64_t target : {uint64_t{0x6B}, uint64_t{secondLink}, uint64_t{secondLink + 16}, uint64_t{secondLink + 20},
                          uint64_t{m_bytes.size() + 1}, ~uint64_t{0}}) {
    std::vector<uint8_t> bytes = m_bytes;
    PutU64(bytes.data() + secondLink + link::kOffset, target);
    FixCrc(bytes, secondLink);
    EXPECT_EQ(openCode(bytes), ecDamaged) << target;
  }
}

TEST_F(ContainerCorruption, SizesBeyondTheirRecordAreDamage) {
  // Each case: a field of a record set to a value that reaches beyond the next
  // record, the record's CRC fixed so that only the size check can catch it.
  const size_t group = m_records[6].pos;  // "Images", with group data
  const size_t table = m_records[8].pos;  // its first table
  struct Case {
    size_t pos;
    int width;
    uint64_t value;
  };
  const Case cases[] = {
      {group + group::kDataSize, 8, 1000},
      {group + group::kDataSize, 8, ~uint64_t{0}},
      {table + table::kCount, 2, 0xFFFF},
      {table + table::kSize + entry::kSize, 8, uint64_t{1} << 40},
      {table + table::kSize + entry::kRecordSize + entry::kSize, 8, ~uint64_t{0} - 8},
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> bytes = m_bytes;
    if (k.width == 2)
      PutU16(bytes.data() + k.pos, static_cast<uint16_t>(k.value));
    else
      PutU64(bytes.data() + k.pos, k.value);
    FixCrc(bytes, k.pos < table ? group : table);
    EXPECT_EQ(openCode(bytes), ecDamaged) << k.pos << " = " << k.value;
  }
}

TEST_F(ContainerCorruption, InflatingStopsAtTheLimit) {
  TXMemoryStream out;
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofCreate | ofWritable | ofReadable, out));
  ASSERT_TRUE(c.AddGroup("G"));
  ASSERT_TRUE(c.BeginItemTable("G", 4, 1));
  ASSERT_TRUE(c.WriteItem(-2, std::vector<uint8_t>(1 << 20, 0)));  // ~1 KB stored
  ASSERT_TRUE(c.EndItemTable());
  c.SetInflateLimit(100000);
  TXMemoryStream sink;
  EXPECT_FALSE(c.ReadItem("G", 0, 0, sink));
  EXPECT_EQ(errors::LastCode(), ecRead);
  EXPECT_LE(sink.Size(), 100000);
}

// Group data is inflated only when it is asked for, and then only up to its
// own small limit: a small container holding a huge group data block opens
// without taking the memory, and its data read fails.
TEST_F(ContainerCorruption, GroupDataIsReadWhenAskedForAndWithinItsLimit) {
  TXMemoryStream out;
  TXQStream writer;
  ASSERT_TRUE(writer.OpenStream(ofCreate | ofWritable, out));
  TXMemoryStream huge(std::vector<uint8_t>(kMaxGroupDataSize + 1, 0));
  ASSERT_TRUE(writer.AddGroup("Huge", &huge));
  TXMemoryStream small(fixtures::Bytes("a small group description"));
  ASSERT_TRUE(writer.AddGroup("Small", &small));
  writer.Close();
  ASSERT_LT(out.Size(), 64 << 10);

  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofReadable, out)) << errors::LastText();
  TXMemoryStream data;
  EXPECT_FALSE(c.ReadGroupData("Huge", data));
  EXPECT_EQ(errors::LastCode(), ecRead);
  EXPECT_LE(data.Size(), static_cast<int64_t>(kMaxGroupDataSize));
  TXMemoryStream text;
  ASSERT_TRUE(c.ReadGroupData("Small", text));
  EXPECT_EQ(std::string(text.Bytes().begin(), text.Bytes().end()), "a small group description");
  EXPECT_FALSE(c.ReadGroupData("Missing", text));

  // Damaged group data does not stop the container from opening; reading it
  // reports the damage.
  const TXRGroupObject* images = nullptr;
  std::vector<uint8_t> bytes = m_bytes;
  TXMemoryStream in(bytes);
  TXQStream pristine;
  ASSERT_TRUE(pristine.OpenStream(ofReadable, in));
  images = pristine.FindGroup("Images");
  ASSERT_NE(images, nullptr);
  FlipBit(bytes, static_cast<size_t>(images->position) + group::kSize + 3, 2);
  TXMemoryStream damaged(bytes);
  TXQStream d;
  ASSERT_TRUE(d.OpenStream(ofReadable, damaged));
  TXMemoryStream sink;
  EXPECT_FALSE(d.ReadGroupData("Images", sink));
  EXPECT_TRUE(errors::LastCode() == ecChecksum || errors::LastCode() == ecRead) << errors::LastCode();
}

}  // namespace
}  // namespace kelo
