// The setup program's own state files of an installation folder (its lock and journal).
#include "setup/setup_program.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/registry_file.h"
#include "setup/setup_paths.h"

namespace kelo {

std::string SetupStateFile(const std::string& installFolder, const std::string& extension) {
  std::error_code ec;
  std::string real = std::filesystem::weakly_canonical(std::filesystem::path(installFolder), ec).string();
  if (ec || real.empty()) real = installFolder;
  real = FolderPath(real);
  // FNV-1a of the real path: a short name that only this folder gets.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : real) hash = (hash ^ c) * 0x100000001b3ull;
  char name[24];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  // Beside the registry file: the machine's own state, which an installation
  // neither creates nor removes.
  return FolderPath(std::filesystem::path(TXRegistryFile::DefaultPath()).parent_path().string()) + "setup/" + name +
         extension;
}

}  // namespace kelo
