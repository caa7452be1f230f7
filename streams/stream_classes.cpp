/*
 * Registers each stream object, stream item and box class with the class registry, so that a file
 * naming one of these classes can be read.
 */
#include "streams/stream_classes.h"

#include "streams/stream_items.h"
#include "streams/stream_object.h"

namespace kelo {

void RegisterStreamClasses(TXClassRegistry& registry) {
  registry.Register<TXStreamObject>();
  registry.Register<TXCustomSizeStreamObject>();
  registry.Register<TXCustomStreamItem>();
  registry.Register<TXStreamItem>();
  registry.Register<TXStreamCollection>();
  registry.Register<TXStreamBox>();
  registry.Register<TXStreamsBox>();
}

}  // namespace kelo
