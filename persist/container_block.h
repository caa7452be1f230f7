#pragma once

// Block routines: one item of a container is one block, its bytes stored raw or
// as a zlib stream, described by where it starts, how many bytes are stored and
// the CRC-32 of its uncompressed bytes.
//
// Failures are recorded in the error record: a failed write as ecWrite (45), a
// failed read as ecRead (44), and a block whose bytes do not inflate or do not
// match their CRC as ecChecksum (41). With `raise` the recorded code is thrown as
// EXError. Progress, when given, runs from 0 to 100 in whole percent.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/progress.h"
#include "core/stream.h"
#include "persist/settling_stream.h"

namespace kelo {

// Reports done/total on a progress section as whole percent (0..100), only
// when the percentage changes. A null section or a total of 0 reports nothing.
class TXPercentProgress {
 public:
  TXPercentProgress(TXProgress* progress, uint64_t total);
  void Report(uint64_t done);

 private:
  TXProgress* m_progress;
  uint64_t m_total;
  uint32_t m_last = 0;
};

struct TXBlockInfo {
  int64_t start = 0;        // stream position of the first stored byte
  uint64_t storedSize = 0;  // bytes stored (compressed size when compressed)
  uint32_t crc = 0;         // CRC-32 of the uncompressed bytes
};

// Writes `data` at the target's position: when `compressed` as one zlib stream at
// zlib `level` (0 gives stored blocks, -1 zlib's default), otherwise raw. An empty
// buffer still writes an empty zlib stream when compressed.
bool WriteBlock(TXStream& target, std::span<const uint8_t> data, bool compressed, int level, TXBlockInfo& info,
                TXProgress* progress = nullptr, bool raise = false);
// Writes `count` bytes of `source` from `start` (count < 0: to its end) as above.
// An empty region writes nothing, compressed or not. The whole of a memory
// stream that carries its packed form at this level is written from that form
// (the same bytes); one that keeps its packed form (KeepPacked) gets it made.
bool WriteBlock(TXStream& target, TXStream& source, int64_t start, int64_t count, bool compressed, int level,
                TXBlockInfo& info, TXProgress* progress = nullptr, bool raise = false);
// Writes the bytes `produce` makes while the block is written, at the target's
// position and compressed as WriteBlock compresses them: it writes them into
// the settling stream it is given, which passes each byte on, to be
// compressed and written, once it is settled, so they are never all in memory
// at once. Producing nothing stores nothing. A false from `produce` fails the
// block with what it recorded.
using TXBlockProducer = std::function<bool(TXSettlingStream& sink)>;
bool WriteProducedBlock(TXStream& target, const TXBlockProducer& produce, bool compressed, int level,
                        TXBlockInfo& info, bool raise = false);
// The packed form of the whole of `source` at zlib `level`: the one it carries
// when that level made it, else made now (the same bytes WriteBlock writes) and
// attached to it. Null when compressing fails. Safe to call for different
// streams on different threads at once.
std::shared_ptr<const TXPackedBytes> PackBytes(TXMemoryStream& source, int level, TXProgress* progress = nullptr);
// Reads the block into `target` at its position: inflated through a window of
// exactly the stored size when `compressed`, copied otherwise, then checked
// against the CRC. An empty memory stream target that keeps its packed form
// gets the stored zlib stream when it tells its level (ZlibStreamLevel).
// Inflating stops with a failure beyond `limit` bytes. On
// failure the target may hold part of the block.
bool ReadBlock(TXStream& source, const TXBlockInfo& block, bool compressed, TXStream& target,
               uint64_t limit, TXProgress* progress = nullptr, bool raise = false);

// Compressing each content once: while one is alive on a thread (the
// innermost when they nest), a WriteBlock that compresses the whole of a
// memory stream of at most kMaxContent bytes whose bytes and level equal
// those of one it compressed before writes that block's zlib stream again
// instead of compressing the bytes anew (the same bytes: a project's pictures
// share their advert files and records). Keeps a copy of each content it
// compressed until it ends.
class TXCompressOnce {
 public:
  static constexpr uint64_t kMaxContent = uint64_t{1} << 20;

  TXCompressOnce();
  ~TXCompressOnce();
  TXCompressOnce(const TXCompressOnce&) = delete;
  TXCompressOnce& operator=(const TXCompressOnce&) = delete;

  static TXCompressOnce* Active();
  // The packed form of `source`'s bytes at zlib `level`: one made before for
  // the same bytes and level, else made now. Null when compressing fails.
  std::shared_ptr<const TXPackedBytes> Pack(TXMemoryStream& source, int level, TXProgress* progress);

 private:
  struct Made {
    std::vector<uint8_t> content;
    std::shared_ptr<const TXPackedBytes> packed;
  };
  std::unordered_multimap<uint64_t, Made> m_made;  // by CRC, size and level
  TXCompressOnce* m_outer;
};

// Packed forms whose zlib streams are known to be sound, so that reading them
// need not inflate them again. While one is alive on a thread (the innermost
// when they nest), ReadBlock gives a target that keeps its packed form (an
// empty memory stream with KeepPacked) a known form instead of checking the
// stored stream, when
//   - the form was checked ahead from that very block (Precheck: same source
//     stream, position, stored size and CRC; the stored bytes are not read
//     again), or
//   - the form was added as known (Add) and the stored bytes are its zlib
//     stream byte for byte, with its CRC (reading back a file just written).
// Every other block is read as without it, so a damaged one fails the read
// where it always did, with the same code and text. Not for sharing between
// threads; the forms it hands out are shared, never changed.
//
// With `precheckLoads`, the next load of the stream filer on this thread
// (persist/stream_filer.h; not a salvage, and not the loads nested in it)
// prechecks every stored zlib stream of the container it opens before it
// reads it.
class TXKnownPackedForms {
 public:
  explicit TXKnownPackedForms(bool precheckLoads = false);
  ~TXKnownPackedForms();
  TXKnownPackedForms(const TXKnownPackedForms&) = delete;
  TXKnownPackedForms& operator=(const TXKnownPackedForms&) = delete;

  // The innermost one alive on this thread, or null.
  static TXKnownPackedForms* Active();
  // Whether a load should precheck its container; true once.
  bool TakePrecheck() { return std::exchange(m_precheckLoads, false); }

  // A form known to be sound (a null one or one without an unpack routine is
  // ignored).
  void Add(std::shared_ptr<const TXPackedBytes> packed);
  // Reads the stored zlib streams of `blocks` from `source` (those whose header
  // tells the level they were made at) and checks them on every core:
  // inflated whole, at most `limit` bytes, against the CRC. The sound ones
  // become known forms of their blocks; the others are left for ReadBlock to
  // find again and report. False (nothing recorded) only when the stored
  // bytes cannot be read from the source; no block is then known.
  bool Precheck(TXStream& source, std::span<const TXBlockInfo> blocks, uint64_t limit);

  // The form checked ahead for this block of `source`, or null.
  std::shared_ptr<const TXPackedBytes> FindChecked(const TXStream& source, const TXBlockInfo& block) const;
  // The known form whose zlib stream is `stored` with this CRC, or null.
  std::shared_ptr<const TXPackedBytes> FindSame(std::span<const uint8_t> stored, uint32_t crc) const;

 private:
  using BlockKey = std::tuple<const TXStream*, int64_t, uint64_t, uint32_t>;
  std::map<BlockKey, std::shared_ptr<const TXPackedBytes>> m_checked;
  std::unordered_multimap<uint32_t, std::shared_ptr<const TXPackedBytes>> m_known;  // by CRC
  bool m_precheckLoads;
  TXKnownPackedForms* m_outer;
};

}  // namespace kelo
