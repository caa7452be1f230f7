/*
 * Registers eight picture-related types with the given class registry, one Register call per type,
 * in the order shown.
 */
#include "imaging/image_classes.h"

#include "imaging/image_items.h"
#include "imaging/image_object.h"
#include "imaging/transitions.h"

namespace kelo {

void RegisterImageClasses(TXClassRegistry& registry) {
  registry.Register<TXImageObject>();
  registry.Register<TXImageItem>();
  registry.Register<TXThnImageItem>();
  registry.Register<TXImageGroupItem>();
  registry.Register<TXImageGroupObject>();
  registry.Register<TXImagesBox>();
  registry.Register<TXTransitionItem>();
  registry.Register<TXTransitions>();
}

}  // namespace kelo
