/*
 * Adds the persistence layer's own classes to the registry it is given, from the base persistent
 * types through items, lists and components, then passes the same registry to
 * RegisterStreamFilerClasses.
 */
#include "persist/persist_classes.h"

#include "persist/collection.h"
#include "persist/component.h"
#include "persist/localized.h"
#include "persist/object_list.h"
#include "persist/persistent.h"
#include "persist/stream_filer_groups.h"
#include "persist/string_list.h"

namespace kelo {

// A class left out here cannot be created from object text: TextToObject and StreamToObject return
// null and record ecRead when the named class is not registered.
void RegisterPersistClasses(TXClassRegistry& registry) {
  registry.Register<TXPersistent>();
  registry.Register<TXManagedPersistent>();
  registry.Register<TXNamedPersistent>();
  registry.Register<TXLocalizedPersistent>();
  registry.Register<TXFilerablePersistent>();
  registry.Register<TXFilerableObject>();
  registry.Register<TXLgObject>();
  registry.Register<TXChangeablePersistent>();
  registry.Register<TXChangeableObject>();
  registry.Register<TXCollectionItem>();
  registry.Register<TXPersistentItem>();
  registry.Register<TXChangeablePersistentItem>();
  registry.Register<TXYCollectionItem>();
  registry.Register<TXLocalizedCollectionItem>();
  registry.Register<TXStringItem>();
  registry.Register<TXColorStringItem>();
  registry.Register<TXFilerableItem>();
  registry.Register<TXObjectItem>();
  registry.Register<TXObjectCollection>();
  registry.Register<TXObjectList>();
  registry.Register<TXStringList>();
  registry.Register<TXLocaleIDStringList>();
  registry.Register<TXComponent>();
  // TXObjectComponent is the wrapper whose ObjClassName and Obj properties make up wrapped object
  // text.
  registry.Register<TXObjectComponent>();
  RegisterStreamFilerClasses(registry);
}

}  // namespace kelo
