// XML object text: an object of the class the text names, read from it.

#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "persist/object_text.h"
#include "persist/xml_object_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelo;
  fuzz::RegisterAllClasses();
  TXScopedObjectTextHooks hooks(XmlObjectTextHooks());
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (std::unique_ptr<TXPersistent> obj = TextToObject(text)) {
    // What was read can be written again.
    std::string out;
    WriteXmlObject(*obj, out);
  }
  return 0;
}
