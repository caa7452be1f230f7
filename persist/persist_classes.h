#pragma once

// The persistence library's registration function: registers every class of
// persist/ that a file may name. Start-up calls it before anything is read,
// and so does every test binary that reads object text.

#include "persist/reflection.h"

namespace kelo {

void RegisterPersistClasses(TXClassRegistry& registry);

}  // namespace kelo
