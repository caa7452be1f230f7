/*
 * Builds the program's long-lived data components. Construction registers the classes and reads
 * each carried component of UniQ and LayoutModule. It then feeds the default advert bytes into the
 * advert pack, and only after that builds the project with defaults taken from LayoutModule. Every
 * load runs even after an earlier one fails, and the combined result ends up in m_loaded. The
 * setup module is read only when it is first asked for, then kept.
 */
#include "app/data_modules.h"

#include "app/app_classes.h"
#include "data/carried_files.h"
#include "package/adv_filer.h"

namespace kelo {

namespace {
std::string text(const TXStreamBox& box) {
  auto b = box.Data().Bytes();
  return std::string(b.begin(), b.end());
}
}  // namespace

TXDataModules::TXDataModules() {
  RegisterAllClasses();
  bool ok = true;
  // Writing "load && ok" evaluates the load first, so one failed component never skips the ones
  // after it; ok only collects the results.
  auto load = [&ok](std::string_view module, std::string_view name, TXPersistent& component) {
    ok = LoadCarriedComponent(module, name, component) && ok;
  };
  load("UniQ", "HelpStream", UniQ.HelpStream);
  load("UniQ", "TermsStream", UniQ.TermsStream);
  load("UniQ", "Images", UniQ.Images);
  load("LayoutModule", "DefaultColors", LayoutModule.DefaultColors);
  load("LayoutModule", "DefaultAdv", LayoutModule.DefaultAdv);
  load("LayoutModule", "DefaultImageLicense", LayoutModule.DefaultImageLicense);
  // The default advert set, as the main window loads it at creation.
  TXSpanStream adv(LayoutModule.DefaultAdv.Data().Bytes());
  ok = LoadAdvData(PrjModule.AdvProjectPack.Display().AdvData(), adv) && ok;
  m_loaded = ok;
  // Built last because ProjectDefaults reads LayoutModule's streams, which the loads above must
  // already have filled.
  m_project = std::make_unique<TXKeloProject>(PrjModule.Project, PrjModule.ProjectPack, ProjectDefaults());
}

TXDataModules::~TXDataModules() = default;

const TXSetupModule* TXDataModules::SetupModule() {
  if (m_setupModule) return m_setupModule.get();
  auto setup = std::make_unique<TXSetupModule>();
  // On failure nothing is stored in m_setupModule, so the next call reads both components again
  // from scratch.
  if (!LoadCarriedComponent("SetupModule", "SetupBox", setup->SetupBox) ||
      !LoadCarriedComponent("SetupModule", "Images", setup->Images))
    return nullptr;
  m_setupModule = std::move(setup);
  return m_setupModule.get();
}

TXProjectDefaults TXDataModules::ProjectDefaults() const {
  TXProjectDefaults d;
  d.colorsText = text(LayoutModule.DefaultColors);
  auto adv = LayoutModule.DefaultAdv.Data().Bytes();
  d.advFile.assign(adv.begin(), adv.end());
  d.licenseText = text(LayoutModule.DefaultImageLicense);
  return d;
}

}  // namespace kelo
