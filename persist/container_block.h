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
#include <memory>
#include <span>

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

}  // namespace kelo
