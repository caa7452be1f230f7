#pragma once

// Runs a filer operation nested in another one (an advert file inside a
// package entry, a part's data inside an advert entry). The stream filer goes
// on past a failing group and records its code, so the nested operation counts
// as done only when it records nothing; when it is done, the caller's error
// record is as it was before.

#include <functional>

#include "core/errors.h"

namespace kelo {

inline bool RunNestedFiler(const std::function<bool()>& op) {
  const TXErrorData before = errors::Current();
  errors::Clear();
  const bool ok = op() && errors::LastCode() == ecNone;
  if (ok) errors::SetError(before.code, before.detail, before.text);
  return ok;
}

}  // namespace kelo
