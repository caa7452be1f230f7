#pragma once

// The installer builder: turns a finished photo package into one
// self-installing calendar installer.
//
// An installer is the carried setup program, byte for byte, followed by the
// install container, with nothing added:
//
//   offset 0   the "setup.exe" stream's bytes (S bytes)
//   offset S   the install container: its file header begins with "XXFQ" and
//              carries the empty signature; groups "Languages" and "Data";
//              it ends with the container's end record
//
// The setup program finds the container behind its own image, reads the
// install script (object records in form text) and the file data, and carries
// the script out.
//
// The output file is written to a temporary file beside it and renamed over
// it only when complete, so a failed build never leaves a truncated installer
// in place of a good one.
//
// Builds run on the user-interface thread. The process-wide object-text hooks
// are switched to form text while the install container is written (and
// always switched back), so no other object text may be written meanwhile.

#include <cstdint>
#include <functional>
#include <string>

#include "core/progress.h"
#include "core/stream.h"
#include "persist/container_block.h"

namespace kelo {

class TXFotoSaverPack;
class TXImagesBox;
class TXInstall;
class TXInstallData;
class TXStreamCollection;

// The carried files the builder looks up by name in the setup streams.
inline constexpr const char* kSetupProgramStream = "setup.exe";
inline constexpr const char* kSettingsFileStream = "kelo.ini";

struct TXInstallerBuildHooks {
  // Called at five fixed points (after script items 10, 11, 13, 21 and the
  // last), so that the caller's window can repaint; may be empty.
  std::function<void()> yield;
  // Progress of writing the install container; may be null.
  TXProgress* progress = nullptr;
};

// Composes the install script of an installer (design, application entry,
// settings and the 28 or 29 script items) into `install`, which must be
// cleared. `packageBytes` is the package file (the bytes of a memory stream
// are moved into the script, leaving it empty); `title` the package title in
// its default language. False (with the reason recorded) when a carried
// stream the script needs is missing.
bool ComposeInstallScript(TXInstall& install, TXStream& packageBytes, const std::string& packageName,
                          const std::string& title, bool includeSettingsFile, const TXStreamCollection& setupStreams,
                          const TXImagesBox& images, const TXInstallerBuildHooks& hooks = {});

// A package file made while the installer is written rather than held in
// memory: `size` is its byte count, and `write` writes exactly those bytes
// into the stream it is given (see TXUIFileItem::m_dataWriter).
struct TXInstallPackageSource {
  int64_t size = 0;
  TXBlockProducer write;
};
// As above, with the package item's bytes made by `package.write` when the
// container stores them.
bool ComposeInstallScript(TXInstall& install, const TXInstallPackageSource& package, const std::string& packageName,
                          const std::string& title, bool includeSettingsFile, const TXStreamCollection& setupStreams,
                          const TXImagesBox& images, const TXInstallerBuildHooks& hooks = {});

// Writes the setup program's bytes (from its first byte) and then the install
// container of `data` into `output` at its position. The container's items
// with negative ids (object records and file contents) are compressed at
// zlib's maximum level, a large one in pieces on every core, each as the
// container reaches it and straight into the output. Progress runs with the
// bytes written, against the uncompressed size of everything. Returns the
// number of bytes written, or 0 after any failure (recorded, never thrown).
int64_t AppendContainer(TXStream& output, TXStream& setupProgram, TXInstallData& data,
                        TXProgress* progress = nullptr);

// Builds the installer `outputFile` (replaced when present) for `package`,
// shipped as "<install>Pictures\" + packageName + ".wfp". True when the file
// was written; false on any failure, with the reason in the thread's error
// record. Never throws.
bool BuildInstaller(const std::string& outputFile, const std::string& packageName, TXFotoSaverPack& package,
                    bool includeSettingsFile, const TXStreamCollection& setupStreams, const TXImagesBox& images,
                    const TXInstallerBuildHooks& hooks = {});

}  // namespace kelo
