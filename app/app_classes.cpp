#include "app/app_classes.h"

#include "app/settings.h"
#include "package/package_classes.h"

namespace kelo {

void RegisterAllClasses(TXClassRegistry& registry) {
  RegisterPackageClassesWithLowerLayers(registry);
  RegisterSettingsClasses(registry);
}

}  // namespace kelo
