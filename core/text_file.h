#pragma once

// Text files a user hands the program (a licence, help texts): the bytes are
// decoded into UTF-8, the program's internal text.
//
// The encoding is told by the start of the file: a UTF-8 byte order mark, a
// UTF-16 little- or big-endian one; without a mark, bytes that are valid UTF-8
// are taken as UTF-8, anything else as Windows-1252. The mark is not part of
// the text.
//
// A file that is not text is refused: one that holds NUL characters after
// decoding (a binary, or UTF-16 without a mark), control characters other than
// tab, line feed, form feed and carriage return, or UTF-16 that does not
// decode. Refusals record ecRead (44) with a message for the user.

#include <cstdint>
#include <span>
#include <string>

namespace kelo {

bool DecodeTextFile(std::span<const uint8_t> bytes, std::string& text);
// Reads and decodes the file; files beyond `maxSize` bytes are refused.
bool ReadTextFile(const std::string& path, std::string& text, int64_t maxSize = int64_t{16} << 20);

}  // namespace kelo
