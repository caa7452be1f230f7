#pragma once

#include "persist/reflection.h"

namespace kelo {

// Registers the page classes that files may name: the design items, their
// parts, the defaults and the stored page. Start-up calls it after the picture
// classes.
void RegisterPageClasses(TXClassRegistry& registry);

// True for the classes a stored page may create as its items.
bool IsDesignItemClass(const TXClassInfo& info);

}  // namespace kelo
