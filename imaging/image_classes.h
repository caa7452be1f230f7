#pragma once

// Registers the picture classes that files may name (image objects and items,
// image boxes, transition sets). Start-up calls it after the stream classes, and
// so does every test that reads them.

#include "persist/reflection.h"

namespace kelo {

void RegisterImageClasses(TXClassRegistry& registry);

}  // namespace kelo
