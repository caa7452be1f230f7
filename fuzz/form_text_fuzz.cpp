// Form text: an object of the class the text names, read from it.

#include <cstdint>
#include <memory>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "persist/form_text.h"
#include "persist/reflection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelo;
  fuzz::RegisterAllClasses();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string className = FormTextClassName(text);
  if (className.empty()) return 0;
  std::unique_ptr<TXPersistent> obj = ClassRegistry().Create(className);
  if (obj && ReadFormText(text, *obj)) FormText(*obj);
  return 0;
}
