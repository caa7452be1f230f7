/*
 * Points HOME at a fresh temporary folder and unsets the XDG variables while the object lives. Set
 * keeps the previous value of each variable the first time it is touched, and the destructor
 * restores every kept value.
 */
#include "testing/scratch_home.h"

#include <cstdlib>

namespace kelo::test_support {

TXScratchHome::TXScratchHome(std::string_view prefix) : m_folder(prefix) {
  std::filesystem::create_directories(m_folder.Path() / "Desktop");
  Set("HOME", m_folder.Path().string());
  // Done through Set so that these variables are kept and restored as well.
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) Set(name, std::nullopt);
}

TXScratchHome::~TXScratchHome() {
  // m_folder is destroyed only after this body, so the variables are back before the folder is
  // removed.
  for (const auto& [name, value] : m_saved) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
}

void TXScratchHome::Set(const std::string& name, std::optional<std::string> value) {
  // The first change of a variable keeps what it was before the home.
  if (!m_saved.count(name)) {
    const char* old = std::getenv(name.c_str());
    m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

std::string TXScratchHome::EnvPrefix() const {
  // Repeats what the constructor does, for a program run from a shell command line.
  return "env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_STATE_HOME HOME='" + Path().string() + "' ";
}

}  // namespace kelo::test_support
