/*
 * Registers the classes of the advertisement data, the photo package and the install script with a
 * TXClassRegistry. It can do this alone, or after the persist, stream, image and calendar-colour
 * classes of the layers beneath.
 */
#include "package/package_classes.h"

#include "imaging/calendar_colors.h"
#include "imaging/image_classes.h"
#include "package/adv_data.h"
#include "package/adv_part_data.h"
#include "package/foto_pack.h"
#include "package/install_script.h"
#include "streams/stream_classes.h"
#include "persist/persist_classes.h"

namespace kelo {

// Fills one registry with the whole stack, going from the lowest layer up, so a caller needs this
// single call instead of five.
void RegisterPackageClassesWithLowerLayers(TXClassRegistry& registry) {
  RegisterPersistClasses(registry);
  RegisterStreamClasses(registry);
  RegisterImageClasses(registry);
  RegisterCalendarColorClasses(registry);
  RegisterPackageClasses(registry);
}

// Registers this layer's classes only: the advertisement types first, then the photo package
// types, then the install script types through RegisterInstallClasses. The lower layers are left
// to the function above.
void RegisterPackageClasses(TXClassRegistry& registry) {
  // Advertisement data
  registry.Register<TXAppVersionsItem>();
  registry.Register<TXAdPart>();
  registry.Register<TXAdItem>();
  registry.Register<TXSortedStringList>();
  registry.Register<TXClientItem>();
  registry.Register<TXPing>();
  registry.Register<TXAdsData>();
  registry.Register<TXBillboardItem>();
  registry.Register<TXAdvData>();
  RegisterAdPartDataClasses(registry);
  // The photo package
  registry.Register<TXFotoPackHeader>();
  registry.Register<TXFotoDisplay>();
  registry.Register<TXFotoInfo>();
  registry.Register<TXFotoKelo>();
  registry.Register<TXFotoConfig>();
  registry.Register<TXFotoSaver>();
  registry.Register<TXFotoTransitions>();
  registry.Register<TXFotoDisplayObject>();
  registry.Register<TXFotoInfoObject>();
  registry.Register<TXFotoKeloObject>();
  registry.Register<TXFotoItemPrjObject>();
  registry.Register<TXFotoItem>();
  registry.Register<TXPrjFotoItem>();
  registry.Register<TXFotoPrjObject>();
  registry.Register<TXFotoPack>();
  registry.Register<TXFotoSaverPack>();
  registry.Register<TXPrjFotoPack>();
  // The install script
  RegisterInstallClasses(registry);
}

}  // namespace kelo
