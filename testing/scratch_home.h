#pragma once

// Shared test support: a home folder of a test's own.
//
//   TEST(Settings, X) {
//     test_support::TXScratchHome home("kelo_settings");
//     ... code that reads and writes under $HOME ...
//   }
//
// While the object lives, HOME names a fresh temporary folder (with an empty
// "Desktop" in it) and XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_STATE_HOME are
// unset, so that the defaults under that home apply; Set changes further
// variables for the same time. The destructor puts every variable back as it
// was and removes the folder, also when an assertion failed.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "testing/temp_folder.h"

namespace kelo::test_support {

class TXScratchHome {
 public:
  explicit TXScratchHome(std::string_view prefix = "kelo_home");
  ~TXScratchHome();
  TXScratchHome(const TXScratchHome&) = delete;
  TXScratchHome& operator=(const TXScratchHome&) = delete;

  const std::filesystem::path& Path() const { return m_folder.Path(); }
  // The path of `name` in the home, as text.
  std::string operator/(std::string_view name) const { return m_folder / name; }
  // The folder `relative` in the home, with a trailing slash.
  std::string Folder(std::string_view relative) const { return (m_folder / relative) + "/"; }
  // The environment to hand to a program run in this home ("env -u ... HOME='...' ").
  std::string EnvPrefix() const;

  // Sets (or, with no value, unsets) a variable until the home goes.
  void Set(const std::string& name, std::optional<std::string> value);

 private:
  TXTempFolder m_folder;
  std::map<std::string, std::optional<std::string>> m_saved;
};

}  // namespace kelo::test_support
