#pragma once

// The application wizard: the program's paths, the data folder, the settings
// object with its file "<data>kelopub.ini", the current language, and the
// image-import option commands that change the settings.
//
// Start(arguments) resolves and tests the data folder and loads the settings;
// false means the program must end (silently). Settings are saved whenever they
// change, never at exit: the wizard saves on every change notification of the
// settings object (TXPrsKeloIni::Changed, which whoever changes a setting
// calls), once the data folder is known.

#include <string>
#include <vector>

#include "app/app_startup.h"
#include "app/settings.h"
#include "core/macros.h"
#include "core/registry_file.h"

namespace kelo {

// The image-import option commands. Their check marks follow the settings.
enum class TXImportOption {
  actResizeNone,
  actResize1920x1280,
  actResize1920x1440,
  actUncompressed,
  actOptimizedCompression,
};

// The ticks the option commands show for the current settings.
struct TXImportOptionTicks {
  TXImportOption resize;    // actResizeNone, actResize1920x1280 or actResize1920x1440
  TXImportOption compress;  // actUncompressed or actOptimizedCompression
};

class TXAppWizard {
 public:
  // `registry` is the registry file to use (not owned, outlives the wizard).
  explicit TXAppWizard(TXRegistryFile& registry);

  // Published settings of the wizard.
  std::string m_regKey;  // below "Software\"; empty: the registry is not used
  std::string m_dataExt;
  bool m_allowReadOnly = false;

  // The registry file (the update reminder keeps its date there).
  TXRegistryFile& Registry() { return m_registry; }
  // Program paths: "<exe>", "<exen>"; defaults to the running program.
  TXAPApp& App() { return m_app; }
  // The base data folder: "<appdata>Norvane/Desktop/".
  std::string BaseDataFolder() const;

  // The start sequence: data folder (card mode, demo, registry, base), its
  // write test, then the settings. False: the program must end.
  bool Start(const std::vector<std::string>& arguments);
  const std::string& DataFolder() const { return m_app.DataFolder(); }
  bool Demo() const { return m_folder.demo; }
  bool ReadOnly() const { return m_folder.readOnly; }
  bool FirstRun() const { return m_firstRun; }

  TXPrsKeloIni& Settings() { return m_settings; }
  std::string SettingsFileName() const { return Expand("<data>kelopub.ini"); }
  // Resets the settings, takes "LgID" from the registry when RegKey is set, reads
  // the file (its absence marks the first run) and selects its language.
  void LoadSettings();
  // Writes the language to the registry (unless in demo mode, when RegKey is
  // set) and the settings file atomically. False leaves the old file in place.
  bool SaveSettings();

  uint32_t Language() const { return m_language; }
  void SetLanguage(uint32_t lg) { m_language = lg; }

  // Runs an option command: changes the settings and saves them at once.
  bool RunOption(TXImportOption option);
  TXImportOptionTicks OptionTicks() const;

 private:
  TXRegistryFile& m_registry;
  TXAPApp m_app;
  TXPrsKeloIni m_settings;
  TXDataFolder m_folder;
  bool m_firstRun = false;
  bool m_quiet = false;  // while loading or saving: change notifications do not save
  bool m_lastSave = false;  // the result of the save the last change notification made
  uint32_t m_language = 9;
};

}  // namespace kelo
