#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <vector>

#include "core/clock.h"
#include "desktop/foto_design_ini.h"
#include "package/package_classes.h"
#include "page/page_classes.h"
#include "persist/tests/container_fixture.h"
#include "persist/reflection.h"

namespace kelo::fuzz {

void RegisterAllClasses() {
  static const bool registered = [] {
    RegisterPackageClassesWithLowerLayers(ClassRegistry());
    RegisterPageClasses(ClassRegistry());
    RegisterDesktopClasses(ClassRegistry());
    SetClock([] { return 45000.5; });
    return true;
  }();
  (void)registered;
}

void ResealContainerRecords(uint8_t* data, size_t size) {
  // Every place that begins with a record magic; FixCrc leaves other bytes
  // alone. It reads a table's entry count before it checks the room, so a
  // place needs the room of a table record (every record but the last link
  // is followed by one).
  std::vector<uint8_t> bytes(data, data + size);
  for (size_t pos = 0; pos + container::table::kSize <= size; ++pos) fixtures::FixCrc(bytes, pos);
  std::copy(bytes.begin(), bytes.end(), data);
}

}  // namespace kelo::fuzz
