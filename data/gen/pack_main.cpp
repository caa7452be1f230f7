// kelo_data_pack: packs the program's carried files at build time.
//
//   kelo_data_pack --out DIR --texts DIR --layouts DIR --version V --program NAME=FILE ...
//
// Makes every carried component (carried_data.h) and writes, into DIR, one
// "<module>.<component>.form" file per component (its form text) and
// carried_table.cpp, which embeds those files into the program and lists
// them for the lookup of data/carried_files.h. A file whose content did not
// change is not written again, so an unchanged build stays unchanged.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/stream.h"
#include "data/gen/carried_data.h"
#include "persist/form_text.h"

namespace {

using namespace kelo;
namespace fs = std::filesystem;

bool WriteIfChanged(const fs::path& path, const std::string& text) {
  std::vector<uint8_t> old;
  std::error_code ec;
  if (fs::exists(path, ec) && ReadFile(path.string(), old) && std::string(old.begin(), old.end()) == text) return true;
  return WriteFileAtomic(path.string(), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// An assembler string: the path in double quotes with quotes and backslashes escaped.
std::string AsmString(const std::string& s) {
  std::string out = "\\\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += "\\\\\\";
    out += c;
  }
  return out + "\\\"";
}

std::string TableSource(const std::vector<gen::TXComponentForm>& components, const fs::path& out) {
  std::string asmText, declarations, entries;
  for (size_t i = 0; i < components.size(); ++i) {
    const std::string sym = "kelo_carried_" + std::to_string(i);
    const fs::path form = fs::absolute(out / (components[i].module + "." + components[i].name + ".form"));
    asmText += "    \".globl " + sym + "\\n.hidden " + sym + "\\n.globl " + sym + "_end\\n.hidden " + sym +
               "_end\\n.balign 16\\n" + sym + ":\\n.incbin " + AsmString(form.string()) + "\\n" + sym + "_end:\\n\"\n";
    declarations += "extern \"C\" const uint8_t " + sym + "[], " + sym + "_end[];\n";
    entries += "      {\"" + components[i].module + "\", \"" + components[i].name + "\", \"" + components[i].className +
               "\", {" + sym + ", " + sym + "_end}},\n";
  }
  return "// Written by kelo_data_pack when the program is built; do not edit.\n"
         "#include <cstdint>\n\n#include \"data/carried_files.h\"\n\n"
         "__asm__(\n    \".section .rodata.kelo_carried,\\\"a\\\"\\n\"\n" +
         asmText + "    \".previous\\n\");\n\n" + declarations +
         "\nnamespace kelo::carried_detail {\n\n"
         "std::span<const TXCarriedComponent> Table() {\n"
         "  static const TXCarriedComponent components[] = {\n" +
         entries + "  };\n  return components;\n}\n\n}  // namespace kelo::carried_detail\n";
}

int Usage() {
  std::cerr << "Usage: kelo_data_pack --out DIR --texts DIR --layouts DIR --version V --program NAME=FILE ...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  gen::TXPackInputs inputs;
  fs::path out;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    std::string value = argv[++i];
    if (a == "--out") {
      out = value;
    } else if (a == "--texts") {
      inputs.textsFolder = value;
    } else if (a == "--layouts") {
      inputs.layoutsFolder = value;
    } else if (a == "--version") {
      inputs.version = value;
    } else if (a == "--program") {
      size_t eq = value.find('=');
      if (eq == std::string::npos) return Usage();
      inputs.programs[value.substr(0, eq)] = value.substr(eq + 1);
    } else {
      return Usage();
    }
  }
  if (out.empty() || inputs.textsFolder.empty() || inputs.layoutsFolder.empty() || inputs.version.empty()) return Usage();

  std::vector<gen::TXComponentForm> components;
  if (!gen::MakeCarriedComponents(inputs, components)) {
    std::cerr << "kelo_data_pack: " << errors::LastText() << "\n";
    return 1;
  }
  std::error_code ec;
  fs::create_directories(out, ec);
  for (const gen::TXComponentForm& c : components) {
    if (!WriteIfChanged(out / (c.module + "." + c.name + ".form"), c.form)) {
      std::cerr << "kelo_data_pack: " << errors::LastText() << "\n";
      return 1;
    }
  }
  if (!WriteIfChanged(out / "carried_table.cpp", TableSource(components, out))) {
    std::cerr << "kelo_data_pack: " << errors::LastText() << "\n";
    return 1;
  }
  return 0;
}
