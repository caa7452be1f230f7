// Maximum-level zlib streams made in pieces on several threads: every result
// must be one zlib stream that zlib itself inflates to the input, around the
// piece boundaries, for data that compresses and data that does not.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "persist/container_format.h"
#include "persist/parallel_deflate.h"
#include "persist/tests/container_fixture.h"
#include "persist/zlib_codec.h"

namespace kelo {
namespace {

using fixtures::NoiseBytes;

// Text-like bytes that compress well, with long repeats across pieces.
std::vector<uint8_t> Compressible(size_t count) {
  std::vector<uint8_t> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>("calendar of the year "[i % 21] + (i / 4096) % 3);
  return out;
}

// zlib's own inflate of the whole stream, header and Adler-32 checked.
std::vector<uint8_t> ZlibInflate(const std::vector<uint8_t>& zlib) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(ZInflate(zlib, out)) << errors::Current().text;
  return out;
}

TEST(ParallelDeflate, JoinedStreamsInflateToTheInputAroundPieceBoundaries) {
  const size_t sizes[] = {0, 1, kZPieceSize - 1, kZPieceSize, kZPieceSize + 1, 2 * kZPieceSize,
                          3 * kZPieceSize + kZPieceSize / 2};
  enum Kind { kText, kNoise, kZeros };
  for (Kind kind : {kText, kNoise, kZeros}) {
    const bool noise = kind == kNoise;
    for (size_t size : sizes) {
      SCOPED_TRACE(std::to_string(kind) + ", " + std::to_string(size));
      const std::vector<uint8_t> input =
          kind == kNoise ? NoiseBytes(size, 7) : kind == kText ? Compressible(size) : std::vector<uint8_t>(size);
      std::vector<uint8_t> zlib;
      ASSERT_TRUE(ZDeflateMaxParallel(input, zlib, 3));
      ASSERT_GE(zlib.size(), 2u);
      EXPECT_EQ(zlib[0], 0x78);
      EXPECT_EQ(zlib[1], 0xDA);  // the level-9 mark libdeflate writes
      EXPECT_EQ(ZlibInflate(zlib), input);
      // An input of one piece at most: exactly the one-call bytes.
      if (size > 0 && size <= kZPieceSize) {
        std::vector<uint8_t> single;
        ASSERT_TRUE(ZDeflateMax(input, single));
        EXPECT_EQ(zlib, single);
      }
      // Pieces of incompressible bytes stay close to their size.
      if (noise) {
        EXPECT_LT(zlib.size(), size + size / 100 + 64);
      }
    }
  }
}

TEST(ParallelDeflate, SameBytesWhateverTheWorkersAndTheWriteSizes) {
  std::vector<uint8_t> input = Compressible(5 * kZPieceSize + 12345);
  const std::vector<uint8_t> noise = NoiseBytes(kZPieceSize, 3);
  input.insert(input.begin() + kZPieceSize / 2, noise.begin(), noise.end());

  std::vector<uint8_t> one;
  ASSERT_TRUE(ZDeflateMaxParallel(input, one, 1));
  EXPECT_EQ(ZlibInflate(one), input);

  for (unsigned workers : {2u, 4u}) {
    // Uneven writes, some across piece boundaries, with the progress seen.
    TXMemoryStream target;
    std::vector<uint64_t> seen;
    TXZParallelDeflater deflater(target, workers, [&](uint64_t done) { seen.push_back(done); });
    for (size_t at = 0, step = 1; at < input.size(); at += step, step = step * 7 % 999983 + 1)
      ASSERT_TRUE(deflater.Write(input.data() + at, std::min(step, input.size() - at)));
    ASSERT_TRUE(deflater.Finish()) << deflater.FailureText();
    EXPECT_EQ(target.Bytes(), one) << workers << " workers";
    EXPECT_EQ(deflater.Crc(), container::Crc32(input));
    EXPECT_EQ(deflater.BytesIn(), input.size());
    EXPECT_EQ(deflater.BytesOut(), one.size());
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), input.size());
  }
}

// A target that refuses every byte after the first `room`.
class ShortStream : public TXMemoryStream {
 public:
  explicit ShortStream(size_t room) : m_room(room) {}
  size_t Write(const void* buffer, size_t count) override {
    const size_t n = std::min(count, m_room - std::min(m_room, static_cast<size_t>(Size())));
    return TXMemoryStream::Write(buffer, n);
  }

 private:
  size_t m_room;
};

TEST(ParallelDeflate, AFailingTargetFailsTheStreamAndStopsTheWorkers) {
  const std::vector<uint8_t> input = NoiseBytes(20 * kZPieceSize, 5);
  ShortStream target(kZPieceSize / 2);
  TXZParallelDeflater deflater(target, 2);
  const bool ok = deflater.Write(input.data(), input.size()) && deflater.Finish();
  EXPECT_FALSE(ok);
  EXPECT_EQ(deflater.FailureText(), "cannot write the compressed data");
  EXPECT_FALSE(deflater.Write(input.data(), 1));  // closed for good
}

}  // namespace
}  // namespace kelo
