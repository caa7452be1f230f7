#pragma once

// The package library's registration function: registers every class of
// package/ that a file may name. Start-up calls it after the lower layers'
// functions, and so does every test binary that reads package content.

#include "persist/reflection.h"

namespace kelo {

void RegisterPackageClasses(TXClassRegistry& registry);
// The classes of package/ and of every layer below it (persistence, streams,
// pictures, calendar colours): all that package content may name.
void RegisterPackageClassesWithLowerLayers(TXClassRegistry& registry);

}  // namespace kelo
