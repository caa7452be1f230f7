#pragma once

// The two containers the setup program reads and writes with the install
// filer: the install data behind the program image and the undo log.

#include <cstdint>
#include <string>
#include <vector>

#include "core/stream.h"
#include "package/install_script.h"

namespace kelo {

// Reads the install data from the container that begins at `base` in `file`.
// False (with the reason recorded) when it is damaged or holds no script.
bool ReadInstallData(TXStream& file, int64_t base, TXInstallData& data);

// The undo log: an install container holding one TXUndo.
bool ReadUndoLog(const std::string& path, TXUndo& undo);
bool WriteUndoLog(TXUndo& undo, std::vector<uint8_t>& bytes);

}  // namespace kelo
