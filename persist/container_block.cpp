#include "persist/container_block.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "persist/container_format.h"
#include "persist/parallel_deflate.h"
#include "persist/zlib_codec.h"

namespace kelo {
namespace {

bool failed(int32_t code, int64_t detail, const std::string& text, bool raise) {
  Fail(code, static_cast<int32_t>(std::clamp<int64_t>(detail, INT32_MIN, INT32_MAX)), text);
  if (raise) errors::Raise();
  return false;
}

// The sink of a block write: raw, or through a deflater.
class BlockWriter {
 public:
  BlockWriter(TXStream& target, bool compressed, int level) : m_target(target) {
    if (compressed) m_deflater.emplace(target, level);
  }
  bool Write(const uint8_t* p, size_t n) {
    m_crc = container::Crc32({p, n}, m_crc);
    return m_deflater ? m_deflater->Write(p, n) : m_target.WriteExact(p, n);
  }
  bool Finish() { return !m_deflater || m_deflater->Finish(); }
  uint32_t Crc() const { return m_crc; }
  std::string FailureText() const {
    return m_deflater && !m_deflater->FailureText().empty() ? m_deflater->FailureText() : "cannot write a block";
  }

 private:
  TXStream& m_target;
  std::optional<TXZDeflater> m_deflater;
  uint32_t m_crc = 0;
};

// Where a block read puts its bytes: straight into a memory stream's buffer, or
// through a buffer into any other stream.
class BlockSink {
 public:
  explicit BlockSink(TXStream& target) : m_target(target), m_memory(dynamic_cast<TXMemoryStream*>(&target)) {
    if (m_memory) m_pos = static_cast<size_t>(m_memory->Position());
  }
  bool InPlace() const { return m_memory != nullptr; }
  // Room for up to n bytes.
  uint8_t* Room(size_t n) {
    if (!m_memory) {
      m_buffer.resize(std::max(m_buffer.size(), n));
      return m_buffer.data();
    }
    std::vector<uint8_t>& bytes = m_memory->Bytes();
    if (bytes.size() < m_pos + n) bytes.resize(m_pos + n);
    return bytes.data() + m_pos;
  }
  // Keeps the first n bytes of the room.
  bool Commit(size_t n) {
    if (!m_memory) return n == 0 || m_target.WriteExact(m_buffer.data(), n);
    m_pos += n;
    m_end = std::max(m_end, m_pos);
    return true;
  }
  // Drops the room that was not used (also when a read fails half way).
  bool Finish() {
    if (!m_memory || m_finished) return true;
    m_finished = true;
    m_memory->Bytes().resize(std::max(m_end, m_initialSize));
    return m_memory->SetPosition(static_cast<int64_t>(m_pos));
  }
  ~BlockSink() { Finish(); }
  BlockSink(const BlockSink&) = delete;
  BlockSink& operator=(const BlockSink&) = delete;

 private:
  TXStream& m_target;
  TXMemoryStream* m_memory;
  std::vector<uint8_t> m_buffer;
  size_t m_pos = 0;
  size_t m_end = 0;
  size_t m_initialSize = m_memory ? m_memory->Bytes().size() : 0;
  bool m_finished = false;
};

// Counts what is written to it and keeps nothing: the sink of a block that is
// only checked.
class TXDiscardStream : public TXStream {
 public:
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void*, size_t count) override {
    m_written += count;
    return count;
  }
  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    return offset == 0 && origin != SeekOrigin::Begin ? static_cast<int64_t>(m_written) : -1;
  }
  int64_t Size() override { return static_cast<int64_t>(m_written); }
  bool SetSize(int64_t) override { return false; }
  uint64_t Written() const { return m_written; }

 private:
  uint64_t m_written = 0;
};

// The unpack routine of packed forms (read from a container, or made here):
// the whole stream inflated at once into its known size, then checked against
// the CRC.
bool UnpackZlib(const TXPackedBytes& packed, std::vector<uint8_t>& out) {
  out.clear();
  if (!ZInflateExact(packed.zlib, static_cast<size_t>(packed.size), out)) return false;
  if (container::Crc32(out) != packed.crc) {
    out.clear();
    return false;
  }
  return true;
}

bool finishWrite(TXStream& target, BlockWriter& writer, TXBlockInfo& info, bool ok, bool raise) {
  if (!ok || !writer.Finish()) return failed(ecWrite, info.start, writer.FailureText(), raise);
  const int64_t end = target.Position();
  if (end < info.start) return failed(ecWrite, info.start, "cannot write a block", raise);
  info.storedSize = static_cast<uint64_t>(end - info.start);
  info.crc = writer.Crc();
  return true;
}

}  // namespace

TXPercentProgress::TXPercentProgress(TXProgress* progress, uint64_t total)
    : m_progress(total ? progress : nullptr), m_total(total) {
  ProgressMaximum(m_progress, 100);
}

void TXPercentProgress::Report(uint64_t done) {
  if (!m_progress) return;
  const auto percent = static_cast<uint32_t>((std::min(done, m_total) * 100 + m_total / 2) / m_total);
  if (percent != m_last) ProgressPosition(m_progress, percent);
  m_last = percent;
}

namespace {

// The maximum level is made with libdeflate: the same zlib stream format at
// the same level, smaller and two to three times faster than zlib's own. It
// compresses whole buffers, and more than one piece in pieces on every core
// (persist/parallel_deflate.h); empty data keeps zlib's empty stream.
bool usesLibdeflate(bool compressed, int level, uint64_t size) {
  return compressed && NormalZlibLevel(level) == kZMaxLevel && size > 0;
}

// More than one piece: compressed on every core straight into the target.
bool writeInPieces(TXStream& target, TXStream* source, std::span<const uint8_t> data, uint64_t count,
                   TXBlockInfo& info, TXProgress* progress, bool raise) {
  TXPercentProgress reporter(progress, count);
  TXZParallelDeflater deflater(target, 0, [&reporter](uint64_t done) { reporter.Report(done); });
  bool ok = true;
  if (source) {
    std::vector<uint8_t> buffer(kZPieceSize);
    for (uint64_t done = 0; ok && done < count;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(count - done, buffer.size()));
      if (!source->ReadExact(buffer.data(), n)) return failed(ecWrite, info.start, "cannot read a block", raise);
      ok = deflater.Write(buffer.data(), n);
      done += n;
    }
  } else {
    ok = deflater.Write(data.data(), data.size());
  }
  if (!ok || !deflater.Finish()) return failed(ecWrite, info.start, deflater.FailureText(), raise);
  info.storedSize = deflater.BytesOut();
  info.crc = deflater.Crc();
  return true;
}

bool writeLibdeflate(TXStream& target, std::span<const uint8_t> data, TXBlockInfo& info, TXProgress* progress,
                     bool raise) {
  if (data.size() > kZPieceSize) return writeInPieces(target, nullptr, data, data.size(), info, progress, raise);
  std::vector<uint8_t> zlib;
  if (!ZDeflateMax(data, zlib)) return failed(ecWrite, info.start, "cannot compress a block", raise);
  if (!target.WriteBytes(zlib)) return failed(ecWrite, info.start, "cannot write a block", raise);
  info.storedSize = zlib.size();
  info.crc = container::Crc32(data);
  TXPercentProgress(progress, 1).Report(1);
  return true;
}

}  // namespace

bool WriteBlock(TXStream& target, std::span<const uint8_t> data, bool compressed, int level, TXBlockInfo& info,
                TXProgress* progress, bool raise) {
  info = {};
  info.start = target.Position();
  if (info.start < 0) return failed(ecWrite, 0, "cannot position a block", raise);
  if (usesLibdeflate(compressed, level, data.size())) return writeLibdeflate(target, data, info, progress, raise);
  BlockWriter writer(target, compressed, level);
  TXPercentProgress reporter(progress, data.size());
  bool ok = true;
  for (size_t done = 0; ok && done < data.size();) {
    const size_t n = std::min(data.size() - done, kZChunkSize);
    ok = writer.Write(data.data() + done, n);
    done += n;
    reporter.Report(done);
  }
  return finishWrite(target, writer, info, ok, raise);
}

namespace {

// Writes `count` (> 0) bytes of `source` from `start` as WriteBlock does.
bool writeRegion(TXStream& target, TXStream& source, int64_t start, int64_t count, bool compressed, int level,
                 TXBlockInfo& info, TXProgress* progress, bool raise) {
  if (usesLibdeflate(compressed, level, static_cast<uint64_t>(count))) {
    if (auto* memory = dynamic_cast<TXMemoryStream*>(&source))
      return writeLibdeflate(target,
                             std::span<const uint8_t>(std::as_const(*memory).Bytes())
                                 .subspan(static_cast<size_t>(start), static_cast<size_t>(count)),
                             info, progress, raise);
    if (!source.SetPosition(start)) return failed(ecWrite, start, "cannot position a block", raise);
    if (static_cast<uint64_t>(count) > kZPieceSize)
      return writeInPieces(target, &source, {}, static_cast<uint64_t>(count), info, progress, raise);
    std::vector<uint8_t> region(static_cast<size_t>(count));
    if (!source.ReadExact(region.data(), region.size())) return failed(ecWrite, start, "cannot read a block", raise);
    return writeLibdeflate(target, region, info, progress, raise);
  }
  if (!source.SetPosition(start)) return failed(ecWrite, start, "cannot position a block", raise);
  BlockWriter writer(target, compressed, level);
  TXPercentProgress reporter(progress, static_cast<uint64_t>(count));
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, kZChunkSize)));
  bool ok = true;
  for (int64_t done = 0; ok && done < count;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(count - done, static_cast<int64_t>(buffer.size())));
    ok = source.ReadExact(buffer.data(), n) && writer.Write(buffer.data(), n);
    done += static_cast<int64_t>(n);
    reporter.Report(static_cast<uint64_t>(done));
  }
  return finishWrite(target, writer, info, ok, raise);
}

bool writePacked(TXStream& target, const TXPackedBytes& packed, TXBlockInfo& info, TXProgress* progress, bool raise) {
  if (!target.WriteBytes(packed.zlib)) return failed(ecWrite, info.start, "cannot write a block", raise);
  info.storedSize = packed.zlib.size();
  info.crc = packed.crc;
  TXPercentProgress(progress, 1).Report(1);
  return true;
}

}  // namespace

std::shared_ptr<const TXPackedBytes> PackBytes(TXMemoryStream& source, int level, TXProgress* progress) {
  const int normal = NormalZlibLevel(level);
  if (const TXPackedBytes* packed = source.Packed(); packed && packed->level == normal) return source.SharedPacked();
  TXMemoryStream zlib;
  TXBlockInfo made;
  if (source.Size() == 0) {
    if (!WriteBlock(zlib, std::span<const uint8_t>(), true, level, made)) return nullptr;
  } else if (!writeRegion(zlib, source, 0, source.Size(), true, level, made, progress, false)) {
    return nullptr;
  }
  auto packed = std::make_shared<TXPackedBytes>();
  packed->zlib = zlib.TakeBytes();
  packed->crc = made.crc;
  packed->size = static_cast<uint64_t>(source.Size());
  packed->level = normal;
  packed->unpack = UnpackZlib;
  source.SetPacked(packed);
  return packed;
}

bool WriteBlock(TXStream& target, TXStream& source, int64_t start, int64_t count, bool compressed, int level,
                TXBlockInfo& info, TXProgress* progress, bool raise) {
  info = {};
  info.start = target.Position();
  const int64_t sourceSize = source.Size();
  if (info.start < 0 || start < 0 || sourceSize < 0 || start > sourceSize)
    return failed(ecWrite, start, "cannot position a block", raise);
  if (count < 0 || count > sourceSize - start) count = sourceSize - start;
  if (count == 0) return true;  // an empty region stores nothing, not even an empty zlib stream

  // The whole content of a memory stream compressed at the same level before
  // is copied from its packed form; a stream that keeps its packed form gets
  // one made here.
  auto* memory = dynamic_cast<TXMemoryStream*>(&source);
  if (compressed && memory && start == 0 && count == sourceSize) {
    const TXPackedBytes* packed = memory->Packed();
    if (packed && packed->level == NormalZlibLevel(level)) return writePacked(target, *packed, info, progress, raise);
    if (memory->KeepPacked()) {
      std::shared_ptr<const TXPackedBytes> made = PackBytes(*memory, level, progress);
      if (!made) return failed(ecWrite, info.start, "cannot compress a block", raise);
      return writePacked(target, *made, info, nullptr, raise);
    }
    if (TXCompressOnce* once = TXCompressOnce::Active(); once && static_cast<uint64_t>(count) <= TXCompressOnce::kMaxContent) {
      std::shared_ptr<const TXPackedBytes> made = once->Pack(*memory, level, progress);
      if (!made) return failed(ecWrite, info.start, "cannot compress a block", raise);
      return writePacked(target, *made, info, nullptr, raise);
    }
  }
  return writeRegion(target, source, start, count, compressed, level, info, progress, raise);
}

bool WriteProducedBlock(TXStream& target, const TXBlockProducer& produce, bool compressed, int level,
                        TXBlockInfo& info, bool raise) {
  info = {};
  info.start = target.Position();
  if (info.start < 0) return failed(ecWrite, 0, "cannot position a block", raise);
  const bool pieces = compressed && NormalZlibLevel(level) == kZMaxLevel;
  std::optional<TXZParallelDeflater> deflater;
  std::optional<BlockWriter> writer;
  if (pieces)
    deflater.emplace(target);
  else
    writer.emplace(target, compressed, level);
  uint64_t count = 0;
  TXSettlingStream sink([&](std::span<const uint8_t> bytes) {
    count += bytes.size();
    return pieces ? deflater->Write(bytes.data(), bytes.size()) : writer->Write(bytes.data(), bytes.size());
  });
  if (!produce(sink)) {
    if (errors::LastCode() == ecNone) Fail(ecWrite, 0, "the bytes of a block could not be made");
    if (raise) errors::Raise();
    return false;
  }
  auto failure = [&] { return pieces ? deflater->FailureText() : writer->FailureText(); };
  if (!sink.Finish()) return failed(ecWrite, info.start, failure(), raise);
  if (count == 0) return true;  // nothing made stores nothing, as an empty region does
  if (pieces) {
    if (!deflater->Finish()) return failed(ecWrite, info.start, failure(), raise);
    info.storedSize = deflater->BytesOut();
    info.crc = deflater->Crc();
    return true;
  }
  return finishWrite(target, *writer, info, true, raise);
}

bool ReadBlock(TXStream& source, const TXBlockInfo& block, bool compressed, TXStream& target, uint64_t limit,
               TXProgress* progress, bool raise) {
  if (block.storedSize == 0) {
    // Nothing stored: the bytes are empty, whatever the compression.
    return block.crc == 0 ? true : failed(ecChecksum, block.start, "block checksum mismatch", raise);
  }
  const int64_t size = source.Size();
  if (block.start < 0 || size < 0 || block.start > size || block.storedSize > static_cast<uint64_t>(size - block.start))
    return failed(ecRead, block.start, "a block reaches beyond the end of the stream", raise);

  // Memory streams are read and filled in place, which saves copying every byte
  // through a buffer on its way in and out.
  std::span<const uint8_t> stored;
  auto* memory = dynamic_cast<TXMemoryStream*>(&source);
  // A target that keeps the packed form of what it holds, read whole: the
  // stored zlib stream is kept with it.
  auto* keeper = dynamic_cast<TXMemoryStream*>(&target);
  std::vector<uint8_t> storedCopy;
  const bool keep = compressed && keeper && keeper->KeepPacked() && keeper->Size() == 0 && &source != &target;
  // A form known to be sound (TXKnownPackedForms) is kept as it is, not
  // inflated again: checked ahead from this very block, or (found below) the
  // stream of a form this thread holds, read back after it was written.
  const TXKnownPackedForms* known = keep ? TXKnownPackedForms::Active() : nullptr;
  auto takeKnown = [&](std::shared_ptr<const TXPackedBytes> form) {
    if (!keeper->SetPackedContent(std::move(form))) return failed(ecRead, block.start, "cannot store a block", raise);
    TXPercentProgress(progress, 1).Report(1);
    return true;
  };
  if (known)
    if (std::shared_ptr<const TXPackedBytes> checked = known->FindChecked(source, block)) return takeKnown(checked);
  if (memory && &source != &target) {
    stored = std::span<const uint8_t>(std::as_const(*memory).Bytes()).subspan(static_cast<size_t>(block.start), block.storedSize);
  } else if (!source.SetPosition(block.start)) {
    return failed(ecRead, block.start, "cannot position a block", raise);
  } else if (keep) {
    storedCopy.resize(static_cast<size_t>(block.storedSize));
    if (!source.ReadExact(storedCopy.data(), storedCopy.size()))
      return failed(ecRead, block.start, "cannot read a block", raise);
    stored = storedCopy;
  }
  if (known && ZlibStreamLevel(stored) >= 0)
    if (std::shared_ptr<const TXPackedBytes> same = known->FindSame(stored, block.crc)) return takeKnown(same);
  // A zlib stream this program can store again as it is: checked whole now
  // (inflated through a small buffer, CRC and all, so a damaged block still
  // fails this read) but kept only in its packed form, inflated when the
  // bytes are first needed.
  const int keptLevel = keep ? ZlibStreamLevel(stored) : -1;
  if (keptLevel >= 0) {
    // Most such blocks (pictures) are checked in one libdeflate call into a
    // reused buffer; any that does not pass that way (damaged, or larger than
    // the buffer) goes the streaming way below, which says what is wrong.
    uint64_t checkedSize = 0;
    if (ZCheckStream(stored, block.crc, std::min<uint64_t>(limit, size_t{1} << 30), checkedSize)) {
      auto packed = std::make_shared<TXPackedBytes>();
      packed->zlib = storedCopy.empty() ? std::vector<uint8_t>(stored.begin(), stored.end()) : std::move(storedCopy);
      packed->crc = block.crc;
      packed->size = checkedSize;
      packed->level = keptLevel;
      packed->unpack = UnpackZlib;
      if (!keeper->SetPackedContent(std::move(packed))) return failed(ecRead, block.start, "cannot store a block", raise);
      TXPercentProgress(progress, 1).Report(1);
      return true;
    }
  }
  TXDiscardStream discard;
  BlockSink sink(keptLevel >= 0 ? static_cast<TXStream&>(discard) : target);
  TXPercentProgress reporter(progress, block.storedSize);
  uint32_t crc = 0;
  bool ok = true;
  if (compressed) {
    std::optional<TXZInflater> inflater;
    if (stored.empty())
      inflater.emplace(source, block.storedSize);
    else
      inflater.emplace(stored);
    // In place, inflate in large steps: each step ends with zlib copying 32 KB
    // into its window.
    const size_t step = sink.InPlace() ? std::clamp<size_t>(block.storedSize, kZChunkSize, size_t{1} << 24) : kZChunkSize;
    for (uint64_t produced = 0; ok && !inflater->Finished() && !inflater->Failed();) {
      uint8_t* room = sink.Room(step);
      const size_t n = inflater->Read(room, step);
      produced += n;
      if (produced > limit) return failed(ecRead, block.start, "inflated block too large", raise);
      crc = container::Crc32({room, n}, crc);
      ok = sink.Commit(n);
      reporter.Report(inflater->BytesIn());
      if (n == 0) break;
    }
    if (ok && (inflater->Failed() || !inflater->Finished()))
      return failed(ecChecksum, block.start, "damaged compressed block: " + inflater->FailureText(), raise);
  } else {
    for (uint64_t done = 0; ok && done < block.storedSize;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(block.storedSize - done, kZChunkSize));
      uint8_t* room = sink.Room(n);
      if (!stored.empty())
        std::memcpy(room, stored.data() + done, n);
      else if (!source.ReadExact(room, n))
        return failed(ecRead, block.start, "cannot read a block", raise);
      crc = container::Crc32({room, n}, crc);
      ok = sink.Commit(n);
      done += n;
      reporter.Report(done);
    }
  }
  if (!ok || !sink.Finish()) return failed(ecRead, block.start, "cannot store a block", raise);
  if (crc != block.crc) return failed(ecChecksum, block.start, "block checksum mismatch", raise);
  if (keptLevel >= 0) {
    auto packed = std::make_shared<TXPackedBytes>();
    packed->zlib = storedCopy.empty() ? std::vector<uint8_t>(stored.begin(), stored.end()) : std::move(storedCopy);
    packed->crc = crc;
    packed->size = discard.Written();
    packed->level = keptLevel;
    packed->unpack = UnpackZlib;
    if (!keeper->SetPackedContent(std::move(packed))) return failed(ecRead, block.start, "cannot store a block", raise);
  }
  return true;
}

// --- TXKnownPackedForms ---

namespace {
thread_local TXKnownPackedForms* t_knownForms = nullptr;
}  // namespace

TXKnownPackedForms::TXKnownPackedForms(bool precheckLoads) : m_precheckLoads(precheckLoads), m_outer(t_knownForms) {
  t_knownForms = this;
}

TXKnownPackedForms::~TXKnownPackedForms() { t_knownForms = m_outer; }

TXKnownPackedForms* TXKnownPackedForms::Active() { return t_knownForms; }

void TXKnownPackedForms::Add(std::shared_ptr<const TXPackedBytes> packed) {
  if (!packed || !packed->unpack) return;
  const uint32_t crc = packed->crc;
  m_known.emplace(crc, std::move(packed));
}

std::shared_ptr<const TXPackedBytes> TXKnownPackedForms::FindChecked(const TXStream& source,
                                                                     const TXBlockInfo& block) const {
  auto it = m_checked.find(BlockKey{&source, block.start, block.storedSize, block.crc});
  return it == m_checked.end() ? nullptr : it->second;
}

std::shared_ptr<const TXPackedBytes> TXKnownPackedForms::FindSame(std::span<const uint8_t> stored, uint32_t crc) const {
  auto [first, last] = m_known.equal_range(crc);
  for (auto it = first; it != last; ++it) {
    const std::vector<uint8_t>& zlib = it->second->zlib;
    if (zlib.size() == stored.size() && std::equal(zlib.begin(), zlib.end(), stored.begin())) return it->second;
  }
  return nullptr;
}

bool TXKnownPackedForms::Precheck(TXStream& source, std::span<const TXBlockInfo> blocks, uint64_t limit) {
  struct Job {
    TXBlockInfo block;
    std::shared_ptr<TXPackedBytes> form;
    bool sound = false;
  };
  // The stored bytes are read here, one block after another; the other cores
  // check each block as soon as it is read, and this thread joins them once
  // everything is read.
  std::vector<Job> jobs(blocks.size());  // never moves while the checks run
  size_t ready = 0;                      // jobs read (guarded by `mutex`)
  bool reading = true;                   // more may come (guarded by `mutex`)
  std::mutex mutex;
  std::condition_variable published;
  std::atomic<size_t> next{0};
  const uint64_t checkLimit = std::min<uint64_t>(limit, size_t{1} << 30);
  auto work = [&] {
    for (size_t i = next.fetch_add(1);; i = next.fetch_add(1)) {
      {
        std::unique_lock lock(mutex);
        published.wait(lock, [&] { return i < ready || !reading; });
        if (i >= ready) return;
      }
      Job& job = jobs[i];
      try {
        uint64_t inflated = 0;
        job.sound = ZCheckStream(job.form->zlib, job.block.crc, checkLimit, inflated);
        job.form->size = inflated;
      } catch (const std::bad_alloc&) {
        job.sound = false;  // left for ReadBlock, which says what is wrong
      }
    }
  };
  auto publish = [&](size_t count, bool more) {
    {
      std::lock_guard lock(mutex);
      ready = count;
      reading = more;
    }
    published.notify_all();
  };
  const size_t workers = std::min<size_t>(blocks.size(), std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  bool readAll = true;
  size_t count = 0;
  {
    std::vector<std::jthread> threads;
    for (size_t i = 1; i < workers; ++i) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // the threads that started, and this one, do the work
      }
    }
    const int64_t size = source.Size();
    try {
      for (const TXBlockInfo& block : blocks) {
        if (block.storedSize < 2 || block.start < 0 || size < 0 || block.start > size ||
            block.storedSize > static_cast<uint64_t>(size - block.start))
          continue;  // left for ReadBlock to report
        auto form = std::make_shared<TXPackedBytes>();
        form->zlib.resize(static_cast<size_t>(block.storedSize));
        if (!source.SetPosition(block.start) || !source.ReadExact(form->zlib.data(), form->zlib.size())) {
          readAll = false;
          break;
        }
        form->level = ZlibStreamLevel(form->zlib);
        if (form->level < 0) continue;
        form->crc = block.crc;
        form->unpack = UnpackZlib;
        jobs[count] = {block, std::move(form)};
        publish(++count, true);
      }
    } catch (...) {
      publish(0, false);  // the workers end before the exception leaves
      throw;
    }
    // After a failed read nothing more is checked: no block becomes known.
    publish(readAll ? count : 0, false);
    if (readAll) work();
  }  // joins
  if (!readAll) return false;
  for (size_t i = 0; i < count; ++i) {
    Job& job = jobs[i];
    if (job.sound) m_checked.emplace(BlockKey{&source, job.block.start, job.block.storedSize, job.block.crc}, std::move(job.form));
  }
  return true;
}

// --- TXCompressOnce ---

namespace {
thread_local TXCompressOnce* t_compressOnce = nullptr;
}  // namespace

TXCompressOnce::TXCompressOnce() : m_outer(t_compressOnce) { t_compressOnce = this; }

TXCompressOnce::~TXCompressOnce() { t_compressOnce = m_outer; }

TXCompressOnce* TXCompressOnce::Active() { return t_compressOnce; }

std::shared_ptr<const TXPackedBytes> TXCompressOnce::Pack(TXMemoryStream& source, int level, TXProgress* progress) {
  const std::vector<uint8_t>& bytes = std::as_const(source).Bytes();
  const int normal = NormalZlibLevel(level);
  const uint64_t key = (uint64_t{container::Crc32(bytes)} << 32) ^ (uint64_t{bytes.size()} << 4) ^ static_cast<uint64_t>(normal);
  auto [first, last] = m_made.equal_range(key);
  for (auto it = first; it != last; ++it)
    if (it->second.packed->level == normal && it->second.content == bytes) {
      TXPercentProgress(progress, 1).Report(1);
      return it->second.packed;
    }
  std::shared_ptr<const TXPackedBytes> packed = PackBytes(source, level, progress);
  if (packed) m_made.emplace(key, Made{bytes, packed});
  return packed;
}

}  // namespace kelo
