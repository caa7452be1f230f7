#include "app/app_classes.h"

#include "app/settings.h"
#include "desktop/foto_design_ini.h"
#include "imaging/calendar_colors.h"
#include "imaging/image_classes.h"
#include "package/package_classes.h"
#include "package/streams/stream_classes.h"
#include "page/page_classes.h"
#include "persist/persist_classes.h"

namespace kelo {

void RegisterAllClasses(TXClassRegistry& registry) {
  RegisterPersistClasses(registry);
  RegisterStreamClasses(registry);
  RegisterImageClasses(registry);
  RegisterCalendarColorClasses(registry);
  RegisterPageClasses(registry);
  RegisterPackageClasses(registry);
  RegisterDesktopClasses(registry);
  RegisterSettingsClasses(registry);
}

}  // namespace kelo
