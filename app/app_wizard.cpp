#include "app/app_wizard.h"

#include <filesystem>

namespace kelo {

TXAppWizard::TXAppWizard(TXRegistryFile& registry) : m_registry(registry), m_settings(Expand("<mydoc>")) {
  m_app.Initialize();
  // Every change of the settings is saved at once (never only at exit).
  m_settings.OnChange = [this](TXPrsKeloIni& settings) {
    if (m_quiet) return;
    if (settings.LgID() != 0) m_language = settings.LgID();  // a language set in the settings is the language
    m_lastSave = SaveSettings();
  };
}

std::string TXAppWizard::BaseDataFolder() const { return Expand("<appdata>") + "Norvane/Desktop/"; }

bool TXAppWizard::Start(const std::vector<std::string>& arguments) {
  TXDataFolderOptions options;
  options.programFolder = m_app.ExeFolder();
  options.baseDataFolder = BaseDataFolder();
  options.arguments = arguments;
  options.regKey = m_regKey;
  options.dataExt = m_dataExt;
  options.allowReadOnly = m_allowReadOnly;
  m_folder = ResolveDataFolder(options, m_registry);
  m_app.SetDataFolder(m_folder.folder);
  if (m_folder.folder.empty()) return false;
  LoadSettings();
  return true;
}

void TXAppWizard::LoadSettings() {
  // What loading sets is no change to save.
  m_quiet = true;
  m_settings.Reset();
  if (!m_regKey.empty()) {
    int64_t lg = m_registry.ReadInteger("Software\\" + m_regKey, "LgID");
    if (lg != 0) m_settings.SetLgID(static_cast<uint32_t>(lg));
  }
  // A missing file marks the first run; an unreadable one leaves the defaults
  // (and what was read before the failure).
  m_firstRun = !std::filesystem::exists(SettingsFileName());
  if (!m_firstRun) m_settings.LoadFromFile(SettingsFileName());
  if (m_settings.LgID() != 0) m_language = m_settings.LgID();
  m_quiet = false;
}

bool TXAppWizard::SaveSettings() {
  if (!m_folder.demo && !m_regKey.empty())
    m_registry.Write("Software\\" + m_regKey, "LgID", TXRegValue::DWord(m_language));
  m_quiet = true;
  m_settings.SetLgID(m_language);  // a change notification that must not save again
  m_quiet = false;
  if (m_folder.readOnly || DataFolder().empty()) return false;
  return m_settings.SaveToFile(SettingsFileName());
}

bool TXAppWizard::RunOption(TXImportOption option) {
  TXPrsKeloProjectIniObject& p = m_settings.Project();
  switch (option) {
    case TXImportOption::actResizeNone: p.AutoResize().SetSize(0, 0); break;
    case TXImportOption::actResize1920x1280: p.AutoResize().SetSize(1920, 1280); break;
    case TXImportOption::actResize1920x1440: p.AutoResize().SetSize(1920, 1440); break;
    case TXImportOption::actUncompressed: p.SetAutoCompress(false); break;
    case TXImportOption::actOptimizedCompression: p.SetAutoCompress(true); break;
  }
  m_lastSave = false;
  m_settings.Changed();
  return m_lastSave;
}

TXImportOptionTicks TXAppWizard::OptionTicks() const {
  const TXPrsKeloProjectIniObject& p = m_settings.Project();
  const TXSizeObject& s = p.AutoResize();
  TXImportOptionTicks t;
  // Any other stored size keeps its value and shows as "Do Not Resize".
  t.resize = s.Width() == 1920 && s.Height() == 1280   ? TXImportOption::actResize1920x1280
             : s.Width() == 1920 && s.Height() == 1440 ? TXImportOption::actResize1920x1440
                                                       : TXImportOption::actResizeNone;
  t.compress = p.AutoCompress() ? TXImportOption::actOptimizedCompression : TXImportOption::actUncompressed;
  return t;
}

}  // namespace kelo
