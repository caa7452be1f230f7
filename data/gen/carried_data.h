#pragma once

// The carried components, made at build time with the program's own filers
// and codecs (see data/carried_files.h for the list).

#include <map>
#include <string>
#include <vector>

namespace kelo::gen {

struct TXPackInputs {
  std::string textsFolder;                      // the carried texts (data/texts)
  std::string layoutsFolder;                    // the carried layout pages (data/layouts)
  std::string version;                          // the carried programs' version, "1.0.0.0"
  std::map<std::string, std::string> programs;  // "setup.exe" -> the (stripped) program file
};

struct TXComponentForm {
  std::string module;
  std::string name;
  std::string className;
  std::string form;  // the component's form text
};

// Every carried component in its stored form; false with the reason recorded.
bool MakeCarriedComponents(const TXPackInputs& inputs, std::vector<TXComponentForm>& components);

}  // namespace kelo::gen
