#include "fuzz/fuzz_support.h"

#include "core/clock.h"
#include "imaging/calendar_colors.h"
#include "imaging/image_classes.h"
#include "package/package_classes.h"
#include "package/streams/stream_classes.h"
#include "persist/container_format.h"
#include "persist/persist_classes.h"
#include "persist/reflection.h"

namespace kelo::fuzz {

void RegisterAllClasses() {
  static const bool registered = [] {
    TXClassRegistry& r = ClassRegistry();
    RegisterPersistClasses(r);
    RegisterStreamClasses(r);
    RegisterImageClasses(r);
    RegisterCalendarColorClasses(r);
    RegisterPackageClasses(r);
    SetClock([] { return 45000.5; });
    return true;
  }();
  (void)registered;
}

void ResealContainerRecords(uint8_t* data, size_t size) {
  using namespace container;
  for (size_t pos = 0; pos + 4 <= size; ++pos) {
    uint8_t* r = data + pos;
    size_t recordSize = 0;
    switch (GetU32(r)) {
      case kMagicFile: recordSize = header::kSize; break;
      case kMagicLink: recordSize = link::kSize; break;
      case kMagicGroup: recordSize = group::kSize; break;
      case kMagicTable: {
        recordSize = table::kSize;
        const size_t entries = size_t{GetU16(r + table::kCount)} * entry::kRecordSize;
        if (pos + recordSize + entries <= size) PutU32(r + table::kEntryCrc, Crc32({r + recordSize, entries}));
        break;
      }
      default: continue;
    }
    if (pos + recordSize <= size) SealRecord({r, recordSize}, GetU32(r));
  }
}

}  // namespace kelo::fuzz
