#pragma once

// Registers the classes of streams that files may name. Start-up calls
// it after RegisterPersistClasses, and so does every test that reads them.

#include "persist/reflection.h"

namespace kelo {

void RegisterStreamClasses(TXClassRegistry& registry);

}  // namespace kelo
