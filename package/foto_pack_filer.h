#pragma once

// The package file (".wfp" and the package inside every installer) and the
// project content file: a photo package (package/foto_pack.h) in a container.
//
// TXFotoPackFiler: signature 6000, 6000, 0, 0, 0 "FotoPack" (any other
// container is refused, 41). Groups of a saver pack, in this order:
//
//   "XXL"          the pack's layout descriptor (43 when it is not supported)
//   "Header"       TXFotoPackHeader; extra "ThnData": the bytes of its Thn
//   "Display"      TXFotoDisplay; extra "AdvData": its advertisement data as
//                  an advert file (package/adv_filer.h)
//   "Info"         TXFotoInfo; extra "AdvData" as above
//   "Kelo"         TXFotoKelo; extra "AdvData" as above
//   "Config"       TXFotoConfig                         (saver packs only)
//   ""             TXFotoSaver                          (saver packs only)
//   "Transitions"  TXFotoTransitions; items: the pictures its transitions use
//                                                       (saver packs only)
//   "Images"       no group object; one item per picture (Name, Data and Thn
//                  metadata, UseInfo, UseKelo; Prj, PrjDisplay and PrjInfo in
//                  project files) with the extras "Data", "ThnData", "Display",
//                  "Info", "Kelo" (the objects' records, or empty data when
//                  the picture has none), "DisplayAdvData", "InfoAdvData" (when
//                  the picture has that object), one "License" per licence
//                  text (in the text's language) and "KeloAdvData"
//
// The part selector chooses the groups (0 and 10 all; 1 "XXL", "Header"; 2
// also "Images"; 3 also "Display"; 4 also "Info"; 5 also "Kelo"; 8 "XXL",
// "Header", "Config"; 9 "XXL", "Header", "Display", the saver group,
// "Transitions"; any other "XXL" only). The option set decides how they are
// read; an empty set means {selector}. Its elements: 0 the whole package, 2
// thumbnails only (no picture data, no display objects, no advertisement
// data), 4 with information objects, 5 with information and Kelo objects, 10
// no normalisation of the advertisement data read.
//
// TXPrjFotoPackFiler: the empty signature (any container is read), and all
// groups always: "XXL", "Project" (TXFotoPrjObject with the extra
// "DisplayAdvData": the template picture's display advertisement data), then
// the groups above.
//
// Both load all or nothing (strict, persist/stream_filer.h): a section or
// picture that cannot be read whole fails the load, naming it. A header that
// counts its pictures (FotoCount above 0) must find that many in "Images"
// when the pictures are read, so that a file cut short at a record boundary
// cannot pass for a smaller one. Every group set up must be in the file.

#include "package/foto_pack.h"
#include "persist/stream_filer_groups.h"

namespace kelo {

class TXFotoPackFiler : public TXRLStreamFiler {
 public:
  TXFotoPackFiler();
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override;

  // The reading variants of the option set in effect.
  bool ThumbnailsOnly() const { return m_options[2]; }
  bool NoNormalisation() const { return m_options[10]; }
  bool WithInfo() const { return m_options[0] || m_options[4] || m_options[5]; }
  bool WithKelo() const { return m_options[0] || m_options[5]; }

  bool LoadFromStream(TXStream& stream, TXProgress* progress = nullptr, bool raise = false) override;

 protected:
  // The option set in effect: `options`, or {selector} when it is empty.
  void SetReadOptions(int selector, const TXOptionSet& options);
  // Adds the groups of the pack's sections that the selector names (all when `all`).
  void AddPackGroups(TXFotoPack& pack, int selector, bool all);
  // A strict load requires every group set up to be in the container: files
  // are always written with all of them.
  void RequireEveryGroup();

 private:
  TXOptionSet m_options;
};

class TXPrjFotoPackFiler : public TXFotoPackFiler {
 public:
  TXPrjFotoPackFiler();
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override;
};

}  // namespace kelo
