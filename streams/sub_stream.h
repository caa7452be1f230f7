#pragma once

// Stream wrappers: TXStreamWrapper forwards everything to another stream (and
// frees it with itself when it was handed over as its owner); TXSubStream is a
// read/write window onto the bytes [offset, offset + size) of another stream,
// with positions relative to the offset.

#include <cstdint>
#include <memory>

#include "core/stream.h"

namespace kelo {

class TXStreamWrapper : public TXStream {
 public:
  // Wraps a stream owned elsewhere; it must outlive the wrapper.
  explicit TXStreamWrapper(TXStream& stream) : m_stream(&stream) {}
  // Wraps and owns the stream.
  explicit TXStreamWrapper(std::unique_ptr<TXStream> stream) : m_stream(stream.get()), m_owned(std::move(stream)) {}

  size_t Read(void* buffer, size_t count) override { return m_stream->Read(buffer, count); }
  size_t Write(const void* buffer, size_t count) override { return m_stream->Write(buffer, count); }
  int64_t Seek(int64_t offset, SeekOrigin origin) override { return m_stream->Seek(offset, origin); }
  int64_t Size() override { return m_stream->Size(); }
  bool SetSize(int64_t size) override { return m_stream->SetSize(size); }

  TXStream& Wrapped() const { return *m_stream; }

 private:
  TXStream* m_stream;
  std::unique_ptr<TXStream> m_owned;
};

class TXCustomSubStream : public TXStreamWrapper {
 public:
  // A size beyond the wrapped stream's end is cut to what remains after offset.
  TXCustomSubStream(TXStream& stream, int64_t offset, int64_t size);
  TXCustomSubStream(std::unique_ptr<TXStream> stream, int64_t offset, int64_t size);

  int64_t Offset() const { return m_offset; }

  // Reads and writes end at offset + size.
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  // Positions are relative to the offset; from the end counts back from offset + size.
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return m_size; }
  // Sets the window's size, kept inside the wrapped stream; a negative size becomes 0.
  bool SetSize(int64_t size) override;

 private:
  // Bytes from the position to the window's end, at most count.
  size_t Room(size_t count) const;

  int64_t m_offset;
  int64_t m_size = 0;
  int64_t m_pos = 0;
};

class TXSubStream : public TXCustomSubStream {
 public:
  using TXCustomSubStream::TXCustomSubStream;
};

}  // namespace kelo
