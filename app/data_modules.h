#pragma once

// The data modules: the program's long-lived components, created in this order
// at start-up and alive until the process ends.
//
//   UniQ          help and terms texts, the images "yellow" and "green"
//   PrjModule     the project manager and the project packs (ProjectPack, the
//                 document's content; AdvProjectPack, the default advert set)
//   LayoutModule  default colours, default adverts, default picture licence
//   SetupModule   the eleven setup files of every installer and the banner
//
// Their carried components are read from the files packed into the program:
// the first three modules at start-up, the setup module (4 MB of carried
// programs that only the installer build uses) when it is first asked for.

#include <memory>

#include "app/kelo_project.h"
#include "imaging/image_items.h"
#include "streams/stream_items.h"

namespace kelo {

struct TXUniQ {
  TXStreamBox HelpStream;
  TXStreamBox TermsStream;
  TXImagesBox Images;
};

struct TXLayoutModule {
  TXStreamBox DefaultColors;
  TXStreamBox DefaultAdv;
  TXStreamBox DefaultImageLicense;
};

struct TXSetupModule {
  TXStreamsBox SetupBox;
  TXImagesBox Images;
};

struct TXPrjModule {
  TXDelegatedProjectManager Project;
  TXPrjFotoPack ProjectPack;
  TXPrjFotoPack AdvProjectPack;
};

class TXDataModules {
 public:
  // Registers the classes and reads the carried components of UniQ, PrjModule
  // and LayoutModule; Loaded() tells whether all of them were found and read.
  TXDataModules();
  ~TXDataModules();
  TXDataModules(const TXDataModules&) = delete;
  TXDataModules& operator=(const TXDataModules&) = delete;

  bool Loaded() const { return m_loaded; }

  TXUniQ UniQ;
  TXPrjModule PrjModule;
  TXLayoutModule LayoutModule;

  // The setup module, read on the first call and kept. Null when one of its
  // carried files is missing or cannot be read, with the reason recorded
  // (ecRead, naming the component); a later call tries again.
  const TXSetupModule* SetupModule();

  // The calendar project bound to PrjModule's manager and ProjectPack.
  TXKeloProject& Project() { return *m_project; }
  // What a new project starts with, from LayoutModule.
  TXProjectDefaults ProjectDefaults() const;

 private:
  bool m_loaded = false;
  std::unique_ptr<TXSetupModule> m_setupModule;
  std::unique_ptr<TXKeloProject> m_project;
};

}  // namespace kelo
