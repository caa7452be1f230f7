// The packed form of a memory stream: a zlib stream kept beside the bytes so
// that storing them again is a copy. Stored containers must be the same bytes
// with and without it, and any change of the bytes must drop it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "persist/container_block.h"
#include "persist/container_stream.h"
#include "persist/tests/container_fixture.h"

namespace kelo {
namespace {

using fixtures::NoiseBytes;

// A container with one group whose one table holds `items` as id -2 entries.
std::vector<uint8_t> containerOf(std::vector<TXMemoryStream*> items, TXZCompressionLevel level = zcDefault) {
  TXMemoryStream out;
  TXQStream c;
  c.SetCompressionLevel(level);
  EXPECT_TRUE(c.OpenStream(ofCreate | ofWritable, out));
  EXPECT_TRUE(c.AddGroup("G"));
  EXPECT_TRUE(c.BeginItemTable("G", 4, static_cast<uint16_t>(items.size())));
  for (TXMemoryStream* item : items) EXPECT_TRUE(c.WriteItem(-2, *item));
  EXPECT_TRUE(c.EndItemTable());
  c.Close();
  return out.TakeBytes();
}

// Mixed bytes: a compressible run and noise, so that levels differ.
std::vector<uint8_t> sample(uint32_t seed) {
  std::vector<uint8_t> bytes(30000, static_cast<uint8_t>(seed));
  const std::vector<uint8_t> noise = NoiseBytes(50000, seed);
  bytes.insert(bytes.end(), noise.begin(), noise.end());
  return bytes;
}

TEST(PackedBytes, KeptFormIsWrittenAgainAsTheSameBytes) {
  for (TXZCompressionLevel level : {zcNone, zcFastest, zcDefault, zcMax}) {
    TXMemoryStream plain(sample(3));
    const std::vector<uint8_t> expected = containerOf({&plain}, level);
    ASSERT_EQ(plain.Packed(), nullptr);  // only streams that keep it get one

    TXMemoryStream kept(sample(3));
    kept.SetKeepPacked(true);
    EXPECT_EQ(containerOf({&kept}, level), expected) << int(level);
    ASSERT_NE(kept.Packed(), nullptr);
    EXPECT_EQ(kept.Packed()->level, ZlibLevel(level));
    EXPECT_EQ(kept.Packed()->size, std::as_const(kept).Bytes().size());
    const uint8_t* made = kept.Packed()->zlib.data();
    EXPECT_EQ(containerOf({&kept}, level), expected);  // from the kept form
    EXPECT_EQ(kept.Packed()->zlib.data(), made);
  }
}

TEST(PackedBytes, AnotherLevelCompressesAgain) {
  TXMemoryStream kept(sample(4));
  kept.SetKeepPacked(true);
  containerOf({&kept}, zcDefault);
  TXMemoryStream plain(sample(4));
  EXPECT_EQ(containerOf({&kept}, zcMax), containerOf({&plain}, zcMax));
  EXPECT_EQ(kept.Packed()->level, 9);  // the form of the last level written
}

TEST(PackedBytes, ReadingKeepsTheStoredStreamOfTheDefaultLevelOnly) {
  for (TXZCompressionLevel level : {zcNone, zcFastest, zcDefault, zcMax}) {
    TXMemoryStream source(sample(5));
    const std::vector<uint8_t> file = containerOf({&source}, level);
    TXMemoryStream fileStream(file);
    TXQStream c;
    ASSERT_TRUE(c.OpenStream(ofReadable, fileStream));
    TXMemoryStream back;
    back.SetKeepPacked(true);
    ASSERT_TRUE(c.ReadItem("G", 0, 0, back));
    EXPECT_EQ(std::as_const(back).Bytes(), sample(5));
    // zlib marks only its default level so that it can be told from the others.
    ASSERT_EQ(back.Packed() != nullptr, level == zcDefault) << int(level);
    if (!back.Packed()) continue;
    EXPECT_EQ(back.Packed()->crc, c.FindGroup("G")->tables[0].entries[0].crc);
    EXPECT_EQ(containerOf({&back}, level), file);
  }
}

TEST(PackedBytes, EveryChangeOfTheBytesDropsIt) {
  const std::vector<std::pair<std::string, std::function<void(TXMemoryStream&)>>> changes = {
      {"Write", [](TXMemoryStream& s) { s.SetPosition(10), s.Write("ab", 2); }},
      {"SetSize", [](TXMemoryStream& s) { s.SetSize(s.Size() - 1); }},
      {"Clear", [](TXMemoryStream& s) { s.Clear(); }},
      {"TakeBytes", [](TXMemoryStream& s) { s.TakeBytes(); }},
      {"Bytes", [](TXMemoryStream& s) { s.Bytes()[7] ^= 1; }},
      {"CopyFrom", [](TXMemoryStream& s) {
         TXMemoryStream other(std::vector<uint8_t>(5, 1));
         s.SetPosition(0), s.CopyFrom(other);
       }},
  };
  for (const auto& [name, change] : changes) {
    TXMemoryStream kept(sample(6));
    kept.SetKeepPacked(true);
    containerOf({&kept});
    ASSERT_NE(kept.Packed(), nullptr);
    change(kept);
    EXPECT_EQ(kept.Packed(), nullptr) << name;
    // What is stored now is the changed bytes, compressed afresh.
    TXMemoryStream plain(std::as_const(kept).Bytes());
    EXPECT_EQ(containerOf({&kept}), containerOf({&plain})) << name;
  }
}

TEST(PackedBytes, ReadingMovingAndCopyingKeepIt) {
  TXMemoryStream kept(sample(7));
  kept.SetKeepPacked(true);
  containerOf({&kept});
  std::vector<uint8_t> buffer(100);
  kept.SetPosition(5);
  kept.Read(buffer.data(), buffer.size());
  kept.SetSize(kept.Size());  // the same size changes nothing
  EXPECT_EQ(std::as_const(kept).Bytes().size(), sample(7).size());
  ASSERT_NE(kept.Packed(), nullptr);

  TXMemoryStream copy;
  copy.AssignContent(kept);
  EXPECT_EQ(copy.Packed(), kept.Packed());  // shared, never copied
  EXPECT_EQ(copy.Position(), 0);
  EXPECT_FALSE(copy.SetPacked(std::make_shared<TXPackedBytes>()));  // a size that is not the content's
  EXPECT_EQ(copy.Packed(), kept.Packed());
}

// Reads item 0 of the container into `target`; the error text on failure.
std::string readBack(const std::vector<uint8_t>& file, TXMemoryStream& target) {
  TXMemoryStream fileStream(file);
  TXQStream c;
  if (!c.OpenStream(ofReadable, fileStream)) return "open: " + errors::LastText();
  errors::Clear();
  return c.ReadItem("G", 0, 0, target) ? std::string() : std::to_string(errors::LastCode()) + " " + errors::LastText();
}

TEST(PackedBytes, ReadItemsHoldOnlyTheStreamUntilTheirBytesAreRead) {
  // Pictures (hardly compressible), and bytes that inflate to far more than
  // their stream (checked the streaming way).
  for (const std::vector<uint8_t>& content : {sample(10), std::vector<uint8_t>(3 << 20, 7)}) {
    TXMemoryStream source(content);
    const std::vector<uint8_t> file = containerOf({&source});
    TXMemoryStream back;
    back.SetKeepPacked(true);
    ASSERT_EQ(readBack(file, back), "");
    ASSERT_TRUE(back.HoldsOnlyPacked());
    EXPECT_EQ(back.Size(), static_cast<int64_t>(content.size()));
    TXMemoryStream copy;
    copy.AssignContent(back);
    EXPECT_EQ(containerOf({&copy}), file);  // stored again from the stream alone
    EXPECT_TRUE(copy.HoldsOnlyPacked());
    EXPECT_TRUE(back.HoldsOnlyPacked());
    EXPECT_TRUE(copy.SameContent(back));

    std::vector<uint8_t> head(4);
    ASSERT_EQ(back.Read(head.data(), head.size()), head.size());  // the first read inflates
    EXPECT_FALSE(back.HoldsOnlyPacked());
    EXPECT_EQ(std::as_const(back).Bytes(), content);
    EXPECT_EQ(std::as_const(copy).Bytes(), content);
    ASSERT_NE(back.Packed(), nullptr);  // still carried: the bytes did not change
    EXPECT_EQ(containerOf({&back}), file);
  }
}

TEST(PackedBytes, EveryChangeOfAStreamHeldOnlyPackedGivesTheChangedBytes) {
  const std::vector<uint8_t> content = sample(11);
  const std::vector<uint8_t> file = [&] {
    TXMemoryStream source(content);
    return containerOf({&source});
  }();
  const std::vector<std::pair<std::string, std::function<void(TXMemoryStream&, std::vector<uint8_t>&)>>> changes = {
      {"Write", [](TXMemoryStream& s, std::vector<uint8_t>& e) { s.SetPosition(10), s.Write("ab", 2), e[10] = 'a', e[11] = 'b'; }},
      {"SetSize", [](TXMemoryStream& s, std::vector<uint8_t>& e) { s.SetSize(s.Size() - 1), e.pop_back(); }},
      {"Clear", [](TXMemoryStream& s, std::vector<uint8_t>& e) { s.Clear(), e.clear(); }},
      {"TakeBytes", [](TXMemoryStream& s, std::vector<uint8_t>& e) {
         EXPECT_EQ(s.TakeBytes(), e);
         e.clear();
       }},
      {"Bytes", [](TXMemoryStream& s, std::vector<uint8_t>& e) { s.Bytes()[7] ^= 1, e[7] ^= 1; }},
  };
  for (const auto& [name, change] : changes) {
    TXMemoryStream back;
    back.SetKeepPacked(true);
    ASSERT_EQ(readBack(file, back), "");
    std::vector<uint8_t> expected = content;
    change(back, expected);
    EXPECT_FALSE(back.HoldsOnlyPacked()) << name;
    EXPECT_EQ(back.Packed(), nullptr) << name;
    EXPECT_EQ(std::as_const(back).Bytes(), expected) << name;
  }
}

// A damaged stream fails the read of a stream that keeps its packed form as
// it fails any other read: the same code and text, nothing kept.
TEST(PackedBytes, ADamagedStoredStreamFailsTheReadAsBefore) {
  TXMemoryStream source(sample(12));
  source.SetKeepPacked(true);
  const std::vector<uint8_t> file = containerOf({&source});
  const std::vector<uint8_t>& zlib = source.Packed()->zlib;
  const auto at = static_cast<size_t>(std::search(file.begin(), file.end(), zlib.begin(), zlib.end()) - file.begin());
  ASSERT_LT(at, file.size());
  for (size_t offset : {size_t{1}, size_t{3}, zlib.size() / 2, zlib.size() - 6, zlib.size() - 1}) {
    std::vector<uint8_t> damaged = file;
    damaged[at + offset] ^= 0x10;
    TXMemoryStream plain;
    const std::string expected = readBack(damaged, plain);
    ASSERT_NE(expected, "") << offset;
    TXMemoryStream kept;
    kept.SetKeepPacked(true);
    EXPECT_EQ(readBack(damaged, kept), expected) << offset;
    EXPECT_FALSE(kept.HoldsOnlyPacked()) << offset;
  }
}

// Reads every item of the container's table into streams that keep their
// packed form, stopping at the first that fails: each read's result ("" or the
// error's code and text) and the streams. With `precheck`, the stored streams
// are checked ahead on every core first.
struct ReadAll {
  std::vector<std::string> results;
  std::vector<TXMemoryStream> items;
  std::vector<std::shared_ptr<const TXPackedBytes>> checkedAhead;
};
ReadAll readAll(const std::vector<uint8_t>& file, size_t count, bool precheck) {
  ReadAll r;
  TXMemoryStream fileStream(file);
  TXQStream c;
  EXPECT_TRUE(c.OpenStream(ofReadable, fileStream));
  TXKnownPackedForms known;
  const std::vector<TXBlockInfo> blocks = c.StoredZlibItems();
  EXPECT_EQ(blocks.size(), count);
  if (precheck) {
    EXPECT_TRUE(known.Precheck(fileStream, blocks, UINT64_MAX));
  }
  r.items.resize(count);
  for (size_t i = 0; i < count; ++i) {
    r.checkedAhead.push_back(known.FindChecked(fileStream, blocks[i]));
    r.items[i].SetKeepPacked(true);
    errors::Clear();
    const bool ok = c.ReadItem("G", 0, i, r.items[i]);
    r.results.push_back(ok ? std::string() : std::to_string(errors::LastCode()) + " " + errors::LastText());
    if (!ok) break;
  }
  return r;
}

// The stored zlib blocks of a container file.
bool storedZlibItems(const std::vector<uint8_t>& file, std::vector<TXBlockInfo>& blocks) {
  TXSpanStream in(file);
  TXQStream c;
  if (!c.OpenStream(ofReadable, in)) return false;
  blocks = c.StoredZlibItems();
  return true;
}

TEST(PackedBytes, StreamsCheckedAheadReadAsWithoutAndTheFirstDamagedOneFails) {
  std::vector<TXMemoryStream> sources;
  for (uint32_t seed : {20u, 21u, 22u, 23u}) sources.emplace_back(sample(seed));
  sources.emplace_back(std::vector<uint8_t>(3 << 20, 7));  // inflates to far more than its stream
  std::vector<TXMemoryStream*> items;
  for (TXMemoryStream& s : sources) items.push_back(&s);
  const std::vector<uint8_t> file = containerOf(items);
  std::vector<TXBlockInfo> blocks;
  ASSERT_TRUE(storedZlibItems(file, blocks));
  ASSERT_EQ(blocks.size(), items.size());
  for (const std::vector<size_t>& damagedItems : std::vector<std::vector<size_t>>{{}, {1}, {3}, {1, 3}, {4}}) {
    std::vector<uint8_t> damaged = file;
    // The middle of a picture-like stream; the check value of the long run (where a
    // changed match distance would still give the same bytes).
    for (size_t i : damagedItems)
      damaged[static_cast<size_t>(blocks[i].start) + (i < 4 ? blocks[i].storedSize / 2 : blocks[i].storedSize - 1)] ^= 0x10;
    const ReadAll plain = readAll(damaged, items.size(), false);
    const ReadAll ahead = readAll(damaged, items.size(), true);
    EXPECT_EQ(ahead.results, plain.results);
    for (size_t i = 0; i < plain.results.size(); ++i) {
      const bool sound = std::find(damagedItems.begin(), damagedItems.end(), i) == damagedItems.end();
      EXPECT_EQ(plain.results[i].empty(), sound) << i;
      // Damaged streams, and those too large for the one-call check, are not checked ahead.
      EXPECT_EQ(ahead.checkedAhead[i] != nullptr, sound && i < 4) << i;
      if (!sound) continue;
      EXPECT_EQ(ahead.items[i].SharedPacked() == ahead.checkedAhead[i], i < 4) << i;
      EXPECT_TRUE(ahead.items[i].HoldsOnlyPacked()) << i;
      EXPECT_EQ(ahead.items[i].ContentSize(), sources[i].ContentSize()) << i;
      EXPECT_EQ(std::as_const(ahead.items[i]).Bytes(), std::as_const(sources[i]).Bytes()) << i;
    }
  }
}

// A source whose reads fail from some offset on (a file that went away).
class FailingFrom : public TXMemoryStream {
 public:
  FailingFrom(std::vector<uint8_t> bytes, int64_t failAt) : TXMemoryStream(std::move(bytes)), m_failAt(failAt) {}
  size_t Read(void* buffer, size_t count) override {
    return Position() + static_cast<int64_t>(count) > m_failAt ? 0 : TXMemoryStream::Read(buffer, count);
  }

 private:
  int64_t m_failAt;
};

// Checking ahead while reading: when a later block cannot be read, the ones
// read (and maybe checked) before it are not kept either.
TEST(PackedBytes, AStoredStreamThatCannotBeReadLeavesNoBlockCheckedAhead) {
  std::vector<TXMemoryStream> sources;
  for (uint32_t seed : {40u, 41u, 42u, 43u}) sources.emplace_back(sample(seed));
  std::vector<TXMemoryStream*> items;
  for (TXMemoryStream& s : sources) items.push_back(&s);
  const std::vector<uint8_t> file = containerOf(items);
  std::vector<TXBlockInfo> blocks;
  ASSERT_TRUE(storedZlibItems(file, blocks));
  ASSERT_EQ(blocks.size(), 4u);
  for (size_t failing : {0u, 3u}) {
    SCOPED_TRACE(failing);
    FailingFrom source(file, blocks[failing].start + 1);
    TXKnownPackedForms known;
    EXPECT_FALSE(known.Precheck(source, blocks, UINT64_MAX));
    for (const TXBlockInfo& block : blocks) EXPECT_EQ(known.FindChecked(source, block), nullptr);
  }
  // All read: every one checked ahead.
  TXMemoryStream whole(file);
  TXKnownPackedForms known;
  ASSERT_TRUE(known.Precheck(whole, blocks, UINT64_MAX));
  for (const TXBlockInfo& block : blocks) EXPECT_NE(known.FindChecked(whole, block), nullptr);
}

// Reading back a file written from packed forms: a stored stream that is a
// known form byte for byte is taken as that very form; any other is read and
// checked as always.
TEST(PackedBytes, AReadBackTakesTheKnownFormsItWasWrittenFrom) {
  TXMemoryStream source(sample(30));
  source.SetKeepPacked(true);
  const std::vector<uint8_t> file = containerOf({&source});
  ASSERT_NE(source.Packed(), nullptr);
  ASSERT_NE(source.Packed()->unpack, nullptr);  // forms made here can be held alone too
  const std::vector<uint8_t>& zlib = source.Packed()->zlib;
  const auto at = static_cast<size_t>(std::search(file.begin(), file.end(), zlib.begin(), zlib.end()) - file.begin());
  std::vector<uint8_t> damaged = file;
  damaged[at + zlib.size() / 2] ^= 0x10;
  TXMemoryStream plain;
  const std::string damage = readBack(damaged, plain);
  ASSERT_NE(damage, "");

  TXKnownPackedForms known;
  known.Add(source.SharedPacked());
  TXMemoryStream back;
  back.SetKeepPacked(true);
  ASSERT_EQ(readBack(file, back), "");
  EXPECT_EQ(back.SharedPacked(), source.SharedPacked());
  EXPECT_TRUE(back.SameContent(source));
  TXMemoryStream other;
  other.SetKeepPacked(true);
  EXPECT_EQ(readBack(damaged, other), damage);
}

// Alike contents compressed once: the container is the same bytes, and the
// stream made for the first is written again for the others.
TEST(PackedBytes, CompressOnceWritesTheSameBytes) {
  const std::vector<uint8_t> a = sample(40), b = sample(41);
  for (TXZCompressionLevel level : {zcFastest, zcDefault, zcMax}) {
    auto items = [&] {
      std::vector<TXMemoryStream> streams;
      for (const auto* bytes : {&a, &b, &a, &a}) streams.emplace_back(*bytes);
      return streams;
    };
    std::vector<TXMemoryStream> plain = items(), once = items();
    const std::vector<uint8_t> expected = containerOf({&plain[0], &plain[1], &plain[2], &plain[3]}, level);
    TXCompressOnce scope;
    EXPECT_EQ(containerOf({&once[0], &once[1], &once[2], &once[3]}, level), expected) << int(level);
    ASSERT_NE(once[0].Packed(), nullptr);
    EXPECT_EQ(once[2].Packed(), nullptr);  // written from the first one's stream, not compressed
    EXPECT_EQ(scope.Pack(once[3], ZlibLevel(level), nullptr), once[0].SharedPacked());
    EXPECT_NE(scope.Pack(once[1], ZlibLevel(level), nullptr), once[0].SharedPacked());
    TXMemoryStream changed(a);
    changed.Bytes()[5] ^= 1;
    EXPECT_NE(scope.Pack(changed, ZlibLevel(level), nullptr), once[0].SharedPacked());
  }
}

TEST(PackedBytes, PackBytesMakesWhatWriteBlockWrites) {
  TXMemoryStream a(sample(8));
  const auto packed = PackBytes(a, 9);
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(a.Packed(), packed.get());
  TXMemoryStream b(sample(8));
  TXMemoryStream written;
  TXBlockInfo info;
  ASSERT_TRUE(WriteBlock(written, b, 0, -1, true, 9, info));
  EXPECT_EQ(packed->zlib, written.Bytes());
  EXPECT_EQ(packed->crc, info.crc);
  EXPECT_EQ(PackBytes(a, 9), packed);  // kept, not made again
}

// The maximum level (the installer's) is libdeflate's stream: zlib reads it,
// and it is the same bytes every time.
TEST(PackedBytes, TheMaximumLevelIsMadeByLibdeflateAndZlibReadsIt) {
  TXMemoryStream source(sample(9));
  TXMemoryStream out;
  TXBlockInfo info;
  ASSERT_TRUE(WriteBlock(out, source, 0, -1, true, 9, info));
  std::vector<uint8_t> expected;
  ASSERT_TRUE(ZDeflateMax(sample(9), expected));
  EXPECT_EQ(std::as_const(out).Bytes(), expected);
  EXPECT_EQ(ZlibStreamLevel(expected), -1);  // marked "maximum", as zlib marks level 9
  EXPECT_EQ(expected[1], 0xDA);
  std::vector<uint8_t> back;
  ASSERT_TRUE(ZInflate(expected, back));
  EXPECT_EQ(back, sample(9));
  EXPECT_EQ(info.crc, container::Crc32(back));
}

}  // namespace
}  // namespace kelo
