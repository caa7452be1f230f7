#pragma once

#include "persist/reflection.h"

namespace kelo {

// Registers every class a file may name, library by library, lowest first:
// called once at start-up and by every program and test that reads files.
void RegisterAllClasses(TXClassRegistry& registry = ClassRegistry());

}  // namespace kelo
