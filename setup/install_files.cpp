/*
 * Runs the install filer over the install data stream, the undo log file and an undo log in
 * memory. Each function clears the error record first, so an error left by an earlier call is not
 * read as this call's.
 */
#include "setup/install_files.h"

#include "core/errors.h"
#include "package/install_filer.h"

namespace kelo {

bool ReadInstallData(TXStream& file, int64_t base, TXInstallData& data) {
  TXInstallFiler filer;
  filer.Setup(&data, 0, {});
  filer.SetBaseOffset(base);
  errors::Clear();
  return filer.BeforeLoad() && filer.LoadFromStream(file) && filer.AfterLoad();
}

bool ReadUndoLog(const std::string& path, TXUndo& undo) {
  errors::Clear();
  return TXFiler::LoadObjectFromFile(path, FilerClass<TXInstallFiler>(), undo);
}

bool WriteUndoLog(TXUndo& undo, std::vector<uint8_t>& bytes) {
  TXMemoryStream stream;
  errors::Clear();
  // A save that returns true but left an error code in the record still counts as failed.
  if (!TXFiler::SaveObjectToStream(stream, FilerClass<TXInstallFiler>(), undo) || errors::LastCode() != ecNone)
    return false;
  bytes = stream.TakeBytes();
  return true;
}

}  // namespace kelo
