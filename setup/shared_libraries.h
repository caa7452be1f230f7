#pragma once

// The check the setup program makes before it installs anything: the shared
// libraries the installed calendar (kelo.exe, which links Qt) asks the dynamic
// linker for must be on this machine. A calendar installed without them could
// not start; the setup names the missing libraries and the Debian packages
// that bring them instead.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelo {

// The libraries (DT_NEEDED) of a 64- or 32-bit little-endian ELF program, read
// from its bytes. False when the bytes are no such program or are damaged (a
// statically linked program has none and answers true with an empty list).
bool NeededLibraries(std::span<const uint8_t> elf, std::vector<std::string>& names);

// The folders the dynamic linker searches: LD_LIBRARY_PATH, the folders named
// by /etc/ld.so.conf and its includes, and the standard system folders.
std::vector<std::string> LibraryFolders();

// The names found in none of the folders, in their order.
std::vector<std::string> MissingLibraries(const std::vector<std::string>& names,
                                          const std::vector<std::string>& folders);

// The Debian package that brings a library this calendar needs; empty for a
// library it does not know.
std::string DebianPackageOf(std::string_view library);

// "The calendar needs shared libraries this machine does not have: ..." with
// one line per library and the apt-get command that installs the packages.
std::string MissingLibrariesMessage(const std::vector<std::string>& missing);

}  // namespace kelo
