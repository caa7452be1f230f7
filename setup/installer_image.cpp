#include "setup/installer_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "persist/container_format.h"

namespace kelo {
namespace {

using container::GetU16;
using container::GetU32;
using container::GetU64;

bool ReadAt(TXStream& file, int64_t pos, void* buffer, size_t count) {
  return file.SetPosition(pos) && file.ReadExact(buffer, count);
}

// The fields of an ELF header that locate its tables, for both classes.
struct ElfLayout {
  bool is64 = false;
  uint64_t phoff = 0, shoff = 0;
  uint32_t phentsize = 0, phnum = 0, shentsize = 0, shnum = 0;
};

bool ReadElfLayout(TXStream& file, ElfLayout& elf) {
  std::array<uint8_t, 64> h{};
  if (!ReadAt(file, 0, h.data(), 52)) return false;
  if (std::memcmp(h.data(),
                  "\x7f"
                  "ELF",
                  4) != 0)
    return false;
  // Only little-endian images: the machines this program runs on.
  if (h[5] != 1) return false;
  elf.is64 = h[4] == 2;
  if (elf.is64) {
    if (!ReadAt(file, 0, h.data(), 64)) return false;
    elf.phoff = GetU64(&h[32]);
    elf.shoff = GetU64(&h[40]);
    elf.phentsize = GetU16(&h[54]);
    elf.phnum = GetU16(&h[56]);
    elf.shentsize = GetU16(&h[58]);
    elf.shnum = GetU16(&h[60]);
  } else if (h[4] == 1) {
    elf.phoff = GetU32(&h[28]);
    elf.shoff = GetU32(&h[32]);
    elf.phentsize = GetU16(&h[42]);
    elf.phnum = GetU16(&h[44]);
    elf.shentsize = GetU16(&h[46]);
    elf.shnum = GetU16(&h[48]);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int64_t ProgramImageSize(TXStream& file) {
  const int64_t fileSize = file.Size();
  ElfLayout elf;
  if (fileSize <= 0 || !ReadElfLayout(file, elf)) return 0;
  const uint64_t limit = static_cast<uint64_t>(fileSize);
  uint64_t end = elf.is64 ? 64 : 52;
  // Every offset and size below comes from the file: each end is formed only
  // when it cannot overflow, and ends beyond the file are cut to its size.
  auto extend = [&](uint64_t offset, uint64_t size) {
    if (offset <= limit && size <= limit - offset)
      end = std::max(end, offset + size);
    else
      end = limit;
  };

  const size_t phSize = elf.is64 ? 56 : 32;
  if (elf.phnum > 0 && elf.phentsize >= phSize) {
    extend(elf.phoff, uint64_t{elf.phnum} * elf.phentsize);
    std::vector<uint8_t> ph(phSize);
    for (uint32_t i = 0; i < elf.phnum && end < limit; ++i) {
      if (!ReadAt(file, static_cast<int64_t>(elf.phoff + uint64_t{i} * elf.phentsize), ph.data(), phSize)) break;
      if (elf.is64)
        extend(GetU64(&ph[8]), GetU64(&ph[32]));
      else
        extend(GetU32(&ph[4]), GetU32(&ph[16]));
    }
  }

  const size_t shSize = elf.is64 ? 64 : 40;
  if (elf.shoff > 0 && elf.shentsize >= shSize) {
    std::vector<uint8_t> sh(shSize);
    uint64_t count = elf.shnum;
    // More than 0xff00 sections: the count is kept in the first section header.
    if (count == 0 && ReadAt(file, static_cast<int64_t>(std::min(elf.shoff, limit)), sh.data(), shSize))
      count = elf.is64 ? GetU64(&sh[32]) : GetU32(&sh[20]);
    if (count > limit / elf.shentsize) count = limit / elf.shentsize;
    extend(elf.shoff, count * elf.shentsize);
    constexpr uint32_t kNoBits = 8;  // SHT_NOBITS: a section without bytes in the file
    for (uint64_t i = 0; i < count && end < limit; ++i) {
      if (!ReadAt(file, static_cast<int64_t>(elf.shoff + i * elf.shentsize), sh.data(), shSize)) break;
      if (GetU32(&sh[4]) == kNoBits) continue;
      if (elf.is64)
        extend(GetU64(&sh[24]), GetU64(&sh[32]));
      else
        extend(GetU32(&sh[16]), GetU32(&sh[20]));
    }
  }
  return static_cast<int64_t>(std::min(end, limit));
}

int64_t FindInstallContainer(TXStream& file) { return FindContainerHeader(file, ProgramImageSize(file)); }

}  // namespace kelo
