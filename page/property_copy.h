#pragma once

// Copies published properties between objects by name: the one copy that item
// assignment, cloning and the defaults' apply and capture share.

#include "persist/persistent.h"

namespace kelo {

// Copies every property that both classes publish under the same name and kind:
// simple values by value, owned objects by Assign; properties that cannot be
// set are skipped. The properties considered are those of `from`'s class, or of
// `to`'s class when byTarget is set, less those declared by `skipBase` and its
// ancestors (when given).
void CopyPublishedProperties(const TXPersistent& from, TXPersistent& to, const TXClassInfo* skipBase = nullptr,
                             bool byTarget = false);

// Sets every published property that declares a default back to it and clears
// every owned object (the generic Clear of classes whose defaults are all
// declared in their property tables).
void ResetPublishedProperties(TXPersistent& obj);

}  // namespace kelo
