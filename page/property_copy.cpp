/*
 * Copies or resets published properties through the reflection tables. CopyPublishedProperties
 * walks one class's property list and pairs each entry by name with the other class's property,
 * and CopyProperty then moves the value. Owned objects are transferred by Assign or Clear instead
 * of being replaced.
 */
#include "page/property_copy.h"

namespace kelo {

namespace {

// A property without a declaring class is never skipped.
bool Skipped(const TXPropInfo& prop, const TXClassInfo* skipBase) {
  return skipBase && prop.declaringClass && skipBase->InheritsFrom(*prop.declaringClass);
}

void CopyProperty(const TXPropInfo& src, const TXPersistent& from, const TXPropInfo& dest, TXPersistent& to) {
  if (dest.kind != src.kind) return;
  if (IsObjectKind(src.kind)) {
    const TXPersistent* s = src.GetObject(from);
    TXPersistent* d = dest.GetObject(to);
    // The s != d check keeps an object from being assigned to itself when both sides reach the
    // same sub-object.
    if (s && d && s != d) d->Assign(*s);
  } else if (src.kind != TXPropKind::Event && src.get && dest.set) {
    dest.Set(to, src.Get(from));
  }
}

}  // namespace

void CopyPublishedProperties(const TXPersistent& from, TXPersistent& to, const TXClassInfo* skipBase, bool byTarget) {
  const TXClassInfo& walked = byTarget ? to.ClassInfo() : from.ClassInfo();
  const TXClassInfo& other = byTarget ? from.ClassInfo() : to.ClassInfo();
  for (const TXPropInfo* prop : walked.Properties()) {
    if (Skipped(*prop, skipBase)) continue;
    const TXPropInfo* match = other.FindProperty(prop->name);
    if (!match) continue;
    // CopyProperty always takes the source first, so the walked and matched properties swap roles
    // when byTarget is set.
    if (byTarget) CopyProperty(*match, from, *prop, to);
    else CopyProperty(*prop, from, *match, to);
  }
}

void ResetPublishedProperties(TXPersistent& obj) {
  for (const TXPropInfo* prop : obj.ClassInfo().Properties()) {
    if (IsObjectKind(prop->kind)) {
      if (TXPersistent* sub = prop->GetObject(obj)) sub->Clear();
    } else if (prop->defaultValue && prop->set && prop->kind != TXPropKind::Event) {
      prop->Set(obj, *prop->defaultValue);
    }
  }
}

}  // namespace kelo
