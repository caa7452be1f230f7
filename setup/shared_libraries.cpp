/*
 * Reads the DT_NEEDED names of an ELF program straight from its bytes, gathers the folders the
 * dynamic linker searches, and reports which needed names are in none of them. NeededLibraries
 * checks the identification bytes and picks the 32- or 64-bit layout for ReadNeeded. ReadNeeded
 * walks the program headers to the dynamic segment and collects name offsets and the string table
 * address. It maps that address to a file offset through the PT_LOAD segments. LibraryFolders
 * joins LD_LIBRARY_PATH, ld.so.conf with its includes and fixed system folders, which
 * MissingLibraries searches and MissingLibrariesMessage turns into text with an apt-get hint.
 */
#include "setup/shared_libraries.h"

#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace kelo {

namespace {

// Bounds-checked copy of a T at offset; writing the test as a subtraction keeps offset + sizeof(T)
// from overflowing, and memcpy allows unaligned offsets.
template <class T>
bool Read(std::span<const uint8_t> bytes, uint64_t offset, T& value) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return true;
}

template <class Ehdr, class Phdr, class Dyn>
bool ReadNeeded(std::span<const uint8_t> elf, std::vector<std::string>& names) {
  Ehdr header;
  // e_phentsize must equal the struct size so headers can be read at a fixed stride; more than
  // 4096 headers is refused as damaged.
  if (!Read(elf, 0, header) || header.e_phentsize != sizeof(Phdr) || header.e_phnum > 4096) return false;
  std::vector<Phdr> segments;
  for (uint64_t i = 0; i < header.e_phnum; ++i) {
    Phdr ph;
    // A header that runs past the end of the bytes fails the whole read.
    if (!Read(elf, header.e_phoff + i * sizeof(Phdr), ph)) return false;
    segments.push_back(ph);
  }
  // Only the first PT_DYNAMIC segment is used.
  const auto dynamic = std::find_if(segments.begin(), segments.end(), [](const Phdr& p) { return p.p_type == PT_DYNAMIC; });
  if (dynamic == segments.end()) return true;  // statically linked
  // The string table is named by its address: map it to the file through the loaded segments.
  auto fileOffset = [&](uint64_t address, uint64_t& offset) {
    for (const Phdr& p : segments)
      if (p.p_type == PT_LOAD && address >= p.p_vaddr && address - p.p_vaddr < p.p_filesz) {
        offset = p.p_offset + (address - p.p_vaddr);
        return true;
      }
    return false;
  };
  std::vector<uint64_t> needed;
  uint64_t strtab = 0, strsz = 0;
  bool haveStrtab = false;
  // Entries are read until the segment's file size or the first DT_NULL, whichever comes first.
  for (uint64_t at = 0; at + sizeof(Dyn) <= dynamic->p_filesz; at += sizeof(Dyn)) {
    Dyn entry;
    if (!Read(elf, dynamic->p_offset + at, entry)) return false;
    if (entry.d_tag == DT_NULL) break;
    // DT_NEEDED values are offsets into the string table; they are resolved only after the loop,
    // because DT_STRTAB may come later.
    if (entry.d_tag == DT_NEEDED) needed.push_back(entry.d_un.d_val);
    if (entry.d_tag == DT_STRTAB) {
      strtab = entry.d_un.d_ptr;
      haveStrtab = true;
    }
    if (entry.d_tag == DT_STRSZ) strsz = entry.d_un.d_val;
  }
  // A dynamic program with no DT_NEEDED entries succeeds without needing a string table.
  if (needed.empty()) return true;
  uint64_t table = 0;
  // The whole table, from table to table + strsz, must lie inside the bytes; the comparison is
  // arranged so it cannot overflow.
  if (!haveStrtab || !fileOffset(strtab, table) || table > elf.size() || strsz > elf.size() - table) return false;
  for (uint64_t name : needed) {
    if (name >= strsz) return false;
    const char* first = reinterpret_cast<const char*>(elf.data() + table + name);
    // strnlen stops at the table's end: with strsz 20 and name 15 at most 5 bytes are examined,
    // and a length of 5 means no terminator was found.
    const size_t length = strnlen(first, static_cast<size_t>(strsz - name));
    if (length == strsz - name || length == 0) return false;  // not terminated inside the table
    names.emplace_back(first, length);
  }
  return true;
}

// Include nesting stops at depth 8, so a file that includes itself ends instead of recursing
// forever.
void AddConfFolders(const std::filesystem::path& file, std::vector<std::string>& folders, int depth) {
  std::ifstream in(file);
  std::string line;
  while (depth < 8 && std::getline(in, line)) {
    // Text after # is a comment; spaces, tabs and CRs are then trimmed from both ends.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    // rfind with position 0 is a prefix test for "include".
    if (line.rfind("include", 0) == 0) {
      std::string pattern = line.substr(7);
      pattern.erase(0, pattern.find_first_not_of(" \t"));
      // "include /etc/ld.so.conf.d/*.conf": the folder's .conf files.
      const std::filesystem::path p = std::filesystem::path(pattern).is_absolute()
                                          ? std::filesystem::path(pattern)
                                          : file.parent_path() / pattern;
      std::error_code ec;
      std::vector<std::filesystem::path> files;
      // Only the pattern's parent folder is listed, and every .conf file in it is read, in sorted
      // order so the folder order is stable.
      for (std::filesystem::directory_iterator it(p.parent_path(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".conf") files.push_back(it->path());
      std::sort(files.begin(), files.end());
      for (const auto& f : files) AddConfFolders(f, folders, depth + 1);
    } else if (line[0] == '/') {
      folders.push_back(line);
    }
  }
}

}  // namespace

bool NeededLibraries(std::span<const uint8_t> elf, std::vector<std::string>& names) {
  names.clear();
  // Only little-endian ELF is accepted; anything else is refused before a header is read.
  if (elf.size() < EI_NIDENT || std::memcmp(elf.data(), ELFMAG, SELFMAG) != 0 || elf[EI_DATA] != ELFDATA2LSB)
    return false;
  bool ok = false;
  if (elf[EI_CLASS] == ELFCLASS64) ok = ReadNeeded<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(elf, names);
  else if (elf[EI_CLASS] == ELFCLASS32) ok = ReadNeeded<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(elf, names);
  // A failed read may have added some names, so they are cleared and the caller sees an empty
  // list.
  if (!ok) names.clear();
  return ok;
}

std::vector<std::string> LibraryFolders() {
  std::vector<std::string> folders;
  // LD_LIBRARY_PATH comes first, split on ':' and ';'; empty pieces such as the middle of "a::b"
  // are skipped.
  if (const char* path = std::getenv("LD_LIBRARY_PATH")) {
    std::string list = path;
    size_t at = 0;
    // The <= test lets the last piece, after the final separator, be taken.
    while (at <= list.size()) {
      size_t end = list.find_first_of(":;", at);
      if (end == std::string::npos) end = list.size();
      if (end > at) folders.push_back(list.substr(at, end - at));
      at = end + 1;
    }
  }
  AddConfFolders("/etc/ld.so.conf", folders, 0);
  // The fixed folders follow the configured ones; duplicates are not removed.
  for (const char* f : {"/lib", "/usr/lib", "/lib64", "/usr/lib64", "/usr/local/lib"}) folders.emplace_back(f);
#if defined(__x86_64__)
  // The multiarch folders match the architecture this program was built for.
  for (const char* f : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu"}) folders.emplace_back(f);
#elif defined(__aarch64__)
  for (const char* f : {"/lib/aarch64-linux-gnu", "/usr/lib/aarch64-linux-gnu"}) folders.emplace_back(f);
#endif
  return folders;
}

std::vector<std::string> MissingLibraries(const std::vector<std::string>& names,
                                          const std::vector<std::string>& folders) {
  std::vector<std::string> missing;
  for (const std::string& name : names) {
    bool found = false;
    std::error_code ec;
    for (const std::string& folder : folders)
      if (std::filesystem::exists(std::filesystem::path(folder) / name, ec)) {
        found = true;
        break;
      }
    if (!found) missing.push_back(name);
  }
  return missing;
}

std::string DebianPackageOf(std::string_view library) {
  struct Entry {
    std::string_view library, package;
  };
  static constexpr Entry kPackages[] = {
      {"libQt6Gui.so.6", "libqt6gui6"},       {"libQt6Core.so.6", "libqt6core6"},
      {"libQt6DBus.so.6", "libqt6dbus6"},     {"libpugixml.so.1", "libpugixml1v5"},
      {"libjpeg.so.62", "libjpeg62-turbo"},   {"libpng16.so.16", "libpng16-16"},
      {"libz.so.1", "zlib1g"},                {"libstdc++.so.6", "libstdc++6"},
      {"libgcc_s.so.1", "libgcc-s1"},         {"libm.so.6", "libc6"},
      {"libc.so.6", "libc6"},                 {"libfontconfig.so.1", "libfontconfig1"},
      {"libfreetype.so.6", "libfreetype6"},   {"libEGL.so.1", "libegl1"},
      {"libGLX.so.0", "libglx0"},             {"libOpenGL.so.0", "libopengl0"},
      {"libxkbcommon.so.0", "libxkbcommon0"},
  };
  // Exact, case-sensitive match on the file name; libm.so.6 and libc.so.6 both give libc6.
  for (const Entry& e : kPackages)
    if (e.library == library) return std::string(e.package);
  return {};
}

std::string MissingLibrariesMessage(const std::vector<std::string>& missing) {
  std::string text = "The calendar program needs shared libraries that this machine does not have:\n";
  // The set drops repeated packages and sorts the apt-get list.
  std::set<std::string> packages;
  for (const std::string& name : missing) {
    const std::string package = DebianPackageOf(name);
    text += "  " + name + (package.empty() ? "" : " (Debian package " + package + ")") + "\n";
    if (!package.empty()) packages.insert(package);
  }
  if (!packages.empty()) {
    text += "Install them with: sudo apt-get install";
    for (const std::string& p : packages) text += " " + p;
    text += "\n";
  }
  text += "Nothing was installed.";
  return text;
}

}  // namespace kelo
