#pragma once

// TXInstallFiler: stores an install script in a container (the install
// container of an installer, the setup program's undo log).
//
// Storing a TXInstallData gives two groups:
//   "Languages"  the language data streams, one item table per stream;
//   "Data"       the script (TXInstall) as the group object, then one item
//                table per script item, in list order.
// Storing a lone script (TXCustomUI, TXUndo) gives only "Data".
//
// The banner picture travels beside the script's text: the group's data
// index has one entry "TopImage" (tagged with the script's language) whose
// bytes are entry -1001 of the group object table. Each file item's data
// index has an entry "Data" whose bytes (entry -2) follow the item's text,
// also when the file is empty. The texts themselves never hold these bytes.
//
// The filer has the empty signature: it writes none and reads any container.
//
// Loading succeeds only when the "Data" group is there and was read whole:
// a script that is missing, damaged or holds something other than script
// items is refused (ecRead, or the container's own code), so that the setup
// program never carries out half a script.

#include <memory>

#include "persist/stream_filer.h"
#include "persist/stream_filer_groups.h"

namespace kelo {

// The language data streams of an install container.
class TXLgsFilerGroup : public TXRStreamItemsFilerGroup {
 public:
  TXLgsFilerGroup() { SetName("Languages"); }
};

// The script and its items.
class TXInstallFilerGroup : public TXRStreamFilerGroup {
 public:
  TXInstallFilerGroup();

  bool LoadGroup(TXRStream& container, TXProgress* progress) override;
  // Whether the last load read the group whole.
  bool Loaded() const { return m_loaded; }

  // Resets the script before a replacing load.
  void ClearHook() override;
  // Only script items belong in the item list.
  bool AfterReadItem(TXPersistent& item) override;
  // Sorts the script's sections (and fills its text file items' texts).
  bool AfterReadGroup() override;

 protected:
  void RegisterObjectExtras() override;
  void BindObjectExtras() override;
  void RegisterItemExtras(TXPersistent& item) override;
  void BindItemExtras(TXPersistent& item) override;
  bool WriteUnboundObjectExtra(TXRStream& container, TXDataIndexItem& entry) override;
  // The data of a file item whose bytes are made while it is stored.
  bool WriteUnboundItemExtra(TXPersistent& item, TXRStream& container, TXDataIndexItem& entry) override;

 private:
  bool m_loaded = false;
};

class TXInstallFiler : public TXRStreamFiler {
 public:
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override;
  bool LoadFromStream(TXStream& stream, TXProgress* progress = nullptr, bool raise = false) override;
};

// The name of the banner's data index entry and its entry id.
inline constexpr const char* kTopImageEntry = "TopImage";
inline constexpr int32_t kTopImageEntryId = -1001;

}  // namespace kelo
