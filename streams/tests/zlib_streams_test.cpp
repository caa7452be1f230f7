/*
 * Tests the zlib compression and decompression streams and TXSubStream. Data compressed through a
 * stream is checked by unpacking it with ZInflate, and data packed with ZDeflate is read back
 * through a stream. text makes repeating sample bytes, and inflated unpacks bytes and adds a test
 * failure when it cannot.
 */
#include "streams/zlib_streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "streams/sub_stream.h"
#include "persist/zlib_codec.h"

namespace kelo {
namespace {

std::vector<uint8_t> text(size_t n) {
  std::vector<uint8_t> out(n);
  // "calendar pictures " has 18 characters, so the bytes repeat every 18.
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>("calendar pictures "[i % 18]);
  return out;
}

std::vector<uint8_t> inflated(const std::vector<uint8_t>& packed) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(ZInflate(packed, out));
  return out;
}

TEST(ZlibStreams, CompressionLevelsAndProgress) {
  const std::vector<uint8_t> data = text(300000);
  struct Case {
    TXZCompressionLevel level;
    uint8_t second;  // the zlib header's level bits
  };
  // zcNone and zcFastest expect the same header byte, so the header alone does not tell these two
  // apart.
  for (Case k : {Case{zcNone, 0x01}, Case{zcFastest, 0x01}, Case{zcDefault, 0x9C}, Case{zcMax, 0xDA}}) {
    TXMemoryStream packed;
    TXProgress progress;
    {
      TXZCompressionStream z(packed, k.level);
      TXMemoryStream source(data);
      // The position is ignored with a count of 0: all 300000 bytes are taken, not 299000.
      source.SetPosition(1000);  // a count of 0 means the whole source
      EXPECT_EQ(z.CopyFrom(source, 0, &progress), 300000);
      // Finished inside the block; leaving the block destroys z, and its destructor's Finish then
      // changes nothing.
      EXPECT_TRUE(z.Finish());
    }
    EXPECT_EQ(progress.Maximum(), 100u);
    EXPECT_EQ(progress.Position(), 100u);
    EXPECT_EQ(packed.Bytes()[1], k.second);
    EXPECT_EQ(inflated(packed.Bytes()), data);
  }
}

TEST(ZlibStreams, EmptySourceGivesAnEmptyZlibStream) {
  TXMemoryStream packed, empty;
  {
    TXZCompressionStream z(packed);
    EXPECT_EQ(z.CopyFrom(empty, 0, nullptr), 0);
  }
  // Even with no input, the finished stream holds a header, a final block and a checksum.
  ASSERT_GE(packed.Size(), 8);
  EXPECT_TRUE(LooksLikeZlib(packed.Bytes()));
  EXPECT_TRUE(inflated(packed.Bytes()).empty());
}

TEST(ZlibStreams, DecompressionCopiesChecksAndStopsAtItsLimit) {
  const std::vector<uint8_t> data = text(200000);
  std::vector<uint8_t> packed;
  ASSERT_TRUE(ZDeflate(data, 6, packed));

  TXMemoryStream source(packed), target;
  TXZDecompressionStream z(source);
  TXProgress progress;
  // With the expected total given as 200000, progress ends at 100 percent.
  EXPECT_EQ(z.CopyTo(target, 200000, &progress), 200000);
  EXPECT_TRUE(z.Finished());
  EXPECT_FALSE(z.Failed());
  EXPECT_EQ(target.Bytes(), data);
  EXPECT_EQ(progress.Position(), 100u);

  TXMemoryStream again(packed), sink;
  TXZDecompressionStream limited(again, 150000);
  // Reads go in chunks of 65536: after two, 131072 are out; the third may give 18929, one byte
  // past 150000, so it returns 0 and the copy stops at 131072.
  EXPECT_LE(limited.CopyTo(sink, 0, nullptr), 150000);
  EXPECT_TRUE(limited.Failed());
  EXPECT_FALSE(limited.Finished());

  std::vector<uint8_t> damaged = packed;
  // Flips one bit in the middle of the stream; the test only expects a failure, not a particular
  // point where it shows.
  damaged[damaged.size() / 2] ^= 0x40;
  TXMemoryStream bad(damaged), out;
  TXZDecompressionStream broken(bad);
  broken.CopyTo(out, 0, nullptr);
  EXPECT_FALSE(broken.Finished());
  EXPECT_TRUE(broken.Failed());
}

TEST(SubStream, AWindowOntoAnotherStream) {
  TXMemoryStream base(text(100));
  // A 10-byte window starting at offset 20 of the 100 bytes.
  TXSubStream window(base, 20, 10);
  uint8_t buffer[32];
  EXPECT_EQ(window.Read(buffer, sizeof buffer), 10u);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 10), std::vector<uint8_t>(base.Bytes().begin() + 20, base.Bytes().begin() + 30));
  EXPECT_EQ(window.Read(buffer, sizeof buffer), 0u);

  window.SetPosition(9);
  // From position 9 only 1 byte is left in the window.
  EXPECT_EQ(window.Read(buffer, 5), 1u);
  EXPECT_EQ(buffer[0], base.Bytes()[29]);
  // 4 before the window's end of 10 gives 6.
  EXPECT_EQ(window.Seek(-4, SeekOrigin::End), 6);

  // Writes stay inside the window too.
  window.SetPosition(8);
  // From position 8 only 2 of the 4 bytes fit, so base[30] keeps its byte.
  EXPECT_EQ(window.Write("WXYZ", 4), 2u);
  EXPECT_EQ(base.Bytes()[28], 'W');
  EXPECT_EQ(base.Bytes()[30], text(100)[30]);

  // The size stays inside the wrapped stream.
  EXPECT_TRUE(window.SetSize(500));
  // The size is clipped to the 80 bytes of base after offset 20.
  EXPECT_EQ(window.Size(), 80);
  window.SetSize(-3);
  EXPECT_EQ(window.Size(), 0);
  TXSubStream beyond(base, 150, 10);
  // A window starting past the end of base has no bytes.
  EXPECT_EQ(beyond.Size(), 0);
  EXPECT_EQ(beyond.Read(buffer, 1), 0u);
}

TEST(SubStream, AnOwnedStreamLivesWithTheWindow) {
  auto owned = std::make_unique<TXMemoryStream>(text(40));
  // After the move the window owns the stream and keeps it alive.
  TXSubStream window(std::move(owned), 4, 8);
  uint8_t buffer[8];
  EXPECT_EQ(window.Read(buffer, 8), 8u);
  EXPECT_EQ(buffer[0], text(40)[4]);
}

}  // namespace
}  // namespace kelo
