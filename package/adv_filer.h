#pragma once

// The advert file: advertisement data (package/adv_data.h) in a container.
//
//   signature  900, 900, 0, 0, 0 "Ads"; a container of another kind is refused (41)
//   "Data"     the TXAdvData record: clients, ping and billboard names
//   <name>     one group per billboard, in billboard order, named after it:
//              the billboard's TXAdsData as the group object, then one table
//              (kind 900) per advert: the TXAdItem record and, for each part
//              that has a data object, that object in a container of its own
//              (package/adv_part_data.h) as the extra "Part" (Part), "ExPart"
//              (ExPart), "Part0", "Part1", ... (Parts) or "ExPart0", ...
//              (ExParts)
//
// Writing adds every billboard's name to BillboardNames first. Reading makes
// one billboard per name of BillboardNames, reads each billboard's group into
// it, re-creates the data object of every part that has a format and loads it
// (a part whose data cannot be read clears its advert), and finally chooses
// the current parts of every advert.

#include "core/stream.h"
#include "package/adv_data.h"
#include "persist/stream_filer.h"

namespace kelo {

class TXAdvFiler : public TXRStreamFiler {
 public:
  TXAdvFiler();
  // Adds the "Data" group when the root is a TXAdvData (the billboard groups
  // follow from it).
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override;
};

// The advertisement data as an advert file beginning at the stream's first
// byte, and back. True only when every group and advert was written or read;
// otherwise the reason is in the error record.
bool SaveAdvData(TXAdvData& adv, TXStream& stream);
bool LoadAdvData(TXAdvData& adv, TXStream& stream);

}  // namespace kelo
