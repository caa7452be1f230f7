/*
 * Fills the class registry with every class a file may name, library by library: package with its
 * lower layers, then page, desktop and settings.
 */
#include "app/app_classes.h"

#include "app/settings.h"
#include "desktop/foto_design_ini.h"
#include "package/package_classes.h"
#include "page/page_classes.h"

namespace kelo {

void RegisterAllClasses(TXClassRegistry& registry) {
  RegisterPackageClassesWithLowerLayers(registry);
  RegisterPageClasses(registry);
  RegisterDesktopClasses(registry);
  RegisterSettingsClasses(registry);
}

}  // namespace kelo
