/*
 * Finds and reads the components packed into the program. The build-written table is searched in
 * order by module and name, and a found entry's stored form bytes are parsed as form text into the
 * caller's component.
 */
#include "data/carried_files.h"

#include <string>

#include "core/errors.h"
#include "core/text.h"
#include "persist/form_text.h"

namespace kelo {

namespace carried_detail {
// Written by the build (kelo_data_pack): the table of the packed components.
std::span<const TXCarriedComponent> Table();
}  // namespace carried_detail

std::span<const TXCarriedComponent> CarriedComponents() { return carried_detail::Table(); }

const TXCarriedComponent* FindCarriedComponent(std::string_view module, std::string_view name) {
  // The first matching entry is returned, so a later entry with the same names is never reached.
  for (const TXCarriedComponent& c : CarriedComponents())
    if (SameText(c.module, module) && SameText(c.name, name)) return &c;
  return nullptr;
}

bool LoadCarriedComponent(std::string_view module, std::string_view name, TXPersistent& component) {
  const std::string what = std::string(module) + "." + std::string(name);
  const TXCarriedComponent* carried = FindCarriedComponent(module, name);
  if (!carried) return Fail(ecRead, 0, "the program carries no " + what);
  // The form bytes are viewed as characters in place, and the table's bytes live as long as the
  // program.
  std::string_view text(reinterpret_cast<const char*>(carried->form.data()), carried->form.size());
  // A failed read passes the filer's own detail code and text on inside the ecRead failure.
  if (!ReadFormText(text, component))
    return Fail(ecRead, errors::LastDetail(), "the carried " + what + " cannot be read: " + errors::LastText());
  return true;
}

}  // namespace kelo
