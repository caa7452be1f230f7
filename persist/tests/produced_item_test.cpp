// Items whose bytes are made while the container stores them: a container
// written into a settling stream passes its bytes on as its records become
// final, so a container (a package) can be stored as an item of another (an
// installer) without ever being whole in memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "persist/container_block.h"
#include "persist/container_stream.h"
#include "persist/parallel_deflate.h"
#include "persist/settling_stream.h"
#include "persist/tests/container_fixture.h"

namespace kelo {
namespace {

using fixtures::NoiseBytes;

// A container of `tables` item tables, each with one item of `itemSize`
// incompressible bytes, written into `out` (which it patches as it goes).
bool WriteSample(TXStream& out, int tables, size_t itemSize) {
  TXQStream c;
  if (!c.OpenStream(ofCreate | ofWritable, out) || !c.AddGroup("Images")) return false;
  for (int t = 0; t < tables; ++t) {
    if (!c.BeginItemTable("Images", 4, 2) || !c.WriteStringItem(-1, "picture " + std::to_string(t)) ||
        !c.WriteItem(-2, NoiseBytes(itemSize, static_cast<uint32_t>(t))) || !c.EndItemTable())
      return false;
  }
  c.Close();
  return true;
}

std::vector<uint8_t> SampleBytes(int tables, size_t itemSize) {
  TXMemoryStream out;
  EXPECT_TRUE(WriteSample(out, tables, itemSize));
  return out.TakeBytes();
}

TEST(SettlingStream, AContainerIsPassedOnWholeWhileOnlyOneTableIsKept) {
  constexpr size_t kItem = 300000;
  const std::vector<uint8_t> expected = SampleBytes(12, kItem);
  std::vector<uint8_t> passed;
  size_t largestKept = 0;
  TXSettlingStream* self = nullptr;
  TXSettlingStream sink([&](std::span<const uint8_t> bytes) {
    largestKept = std::max(largestKept, static_cast<size_t>(self->Size() - self->Settled()));
    passed.insert(passed.end(), bytes.begin(), bytes.end());
    return true;
  });
  self = &sink;
  ASSERT_TRUE(WriteSample(sink, 12, kItem));
  ASSERT_TRUE(sink.Finish());
  EXPECT_EQ(passed, expected);
  EXPECT_LT(largestKept, kItem + 4096);  // one table with its item, never the whole
  EXPECT_EQ(sink.Settled(), static_cast<int64_t>(expected.size()));

  // What is passed on can be neither read nor written again.
  ASSERT_TRUE(sink.SetPosition(10));
  uint8_t byte = 0;
  EXPECT_EQ(sink.Write(&byte, 1), 0u);
  EXPECT_EQ(sink.Read(&byte, 1), 0u);
  EXPECT_FALSE(sink.SetSize(10));
}

// Writes over the end of what is kept, past it (a gap of zeros), reads and
// size changes between partial settles: the bytes passed on are those a
// memory stream given the same calls holds.
TEST(SettlingStream, PartialSettlesKeepTheBytesOfAnyWriteOrder) {
  std::vector<uint8_t> passed;
  TXSettlingStream sink([&](std::span<const uint8_t> bytes) {
    passed.insert(passed.end(), bytes.begin(), bytes.end());
    return true;
  });
  TXMemoryStream model;
  const std::vector<uint8_t> noise = NoiseBytes(5000, 3);
  auto write = [&](int64_t at, size_t from, size_t count) {
    ASSERT_TRUE(sink.SetPosition(at) && model.SetPosition(at));
    ASSERT_EQ(sink.Write(noise.data() + from, count), count);
    ASSERT_EQ(model.Write(noise.data() + from, count), count);
  };
  write(0, 0, 1000);
  ASSERT_TRUE(sink.Settle(300));    // the smaller part settled: kept in place
  write(900, 1000, 400);            // over the end: 100 bytes replaced, 300 appended
  ASSERT_TRUE(sink.Settle(1100));   // the larger part settled: dropped
  write(1500, 1400, 200);           // behind a gap
  write(1200, 1600, 10);            // inside what is kept
  std::vector<uint8_t> back(400);
  ASSERT_TRUE(sink.SetPosition(1150));
  ASSERT_EQ(sink.Read(back.data(), back.size()), 400u);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), std::as_const(model).Bytes().begin() + 1150));
  ASSERT_TRUE(sink.SetSize(1650) && model.SetSize(1650));
  ASSERT_TRUE(sink.Settle(1650));   // everything: nothing kept
  write(1650, 2000, 700);
  ASSERT_TRUE(sink.Settle(1900));
  write(1900, 2700, 1000);        // from the settled end on
  ASSERT_TRUE(sink.Finish());
  EXPECT_EQ(sink.Size(), model.Size());
  EXPECT_EQ(passed, std::as_const(model).Bytes());
}

TEST(SettlingStream, AConsumerThatFailsStopsTheStream) {
  TXSettlingStream sink([](std::span<const uint8_t>) { return false; });
  EXPECT_FALSE(WriteSample(sink, 2, 1000));
  EXPECT_TRUE(sink.Failed());
  EXPECT_NE(errors::LastCode(), ecNone);
}

// A container with one table whose one item is made by `produce`.
std::vector<uint8_t> Outer(const TXBlockProducer& produce, TXZCompressionLevel level, bool& ok) {
  TXMemoryStream out;
  TXQStream c;
  c.SetCompressionLevel(level);
  ok = c.OpenStream(ofCreate | ofWritable, out) && c.AddGroup("Data") && c.BeginItemTable("Data", 4, 1) &&
       c.WriteItem(-2, produce) && c.EndItemTable();
  c.Close();
  return out.TakeBytes();
}

TEST(ProducedItem, AContainerMadeInsideAnItemReadsBackAtEveryLevel) {
  const std::vector<uint8_t> inner = SampleBytes(9, 400000);  // several compression pieces
  ASSERT_GT(inner.size(), 3 * kZPieceSize);
  for (TXZCompressionLevel level : {zcMax, zcDefault, zcNone}) {
    SCOPED_TRACE(static_cast<int>(level));
    bool ok = false;
    const std::vector<uint8_t> outer = Outer([](TXSettlingStream& sink) { return WriteSample(sink, 9, 400000); },
                                             level, ok);
    ASSERT_TRUE(ok) << errors::LastText();
    TXMemoryStream file(outer);
    TXQStream c;
    ASSERT_TRUE(c.OpenStream(ofReadable, file));
    TXMemoryStream item;
    ASSERT_TRUE(c.ReadItem("Data", 0, 0, item)) << errors::LastText();
    EXPECT_EQ(std::as_const(item).Bytes(), inner);
    // The same bytes as the item stored from memory (zlib's stored blocks at
    // level 0 follow how the input was handed over, so only their contents
    // are the same).
    if (level == zcNone) continue;
    TXMemoryStream direct;
    TXQStream d;
    d.SetCompressionLevel(level);
    ASSERT_TRUE(d.OpenStream(ofCreate | ofWritable, direct) && d.AddGroup("Data") && d.BeginItemTable("Data", 4, 1) &&
                d.WriteItem(-2, inner) && d.EndItemTable());
    d.Close();
    EXPECT_TRUE(std::ranges::equal(outer, std::as_const(direct).Bytes()));
  }
}

TEST(ProducedItem, NothingMadeStoresNothingAndAFailureIsTheProducers) {
  bool ok = false;
  const std::vector<uint8_t> empty = Outer([](TXSettlingStream&) { return true; }, zcMax, ok);
  ASSERT_TRUE(ok);
  TXMemoryStream file(empty);
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofReadable, file));
  EXPECT_EQ(c.Groups()[0].tables[0].entries[0].size, 0u);

  errors::Clear();
  Outer([](TXSettlingStream& sink) { return sink.WriteBytes(NoiseBytes(3 * kZPieceSize, 1)) && Fail(ecRead, 7, "gone"); },
        zcMax, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(errors::LastCode(), ecRead);
  EXPECT_EQ(errors::LastText(), "gone");
}

}  // namespace
}  // namespace kelo
