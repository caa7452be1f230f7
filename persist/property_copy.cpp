/*
 * Implements the property-driven copy and reset. Both walk the object's full property list and act
 * only on entries declared by `from` or a descendant, leaving events and interfaces out.
 */
#include "persist/property_copy.h"

namespace kelo {

namespace {

bool Handled(const TXPropInfo& prop, const TXClassInfo& from) {
  // Tests the declaring class, so a descendant's redeclaration counts even when the name first
  // came from above `from`.
  return prop.declaringClass->InheritsFrom(from) && prop.kind != TXPropKind::Event &&
         prop.kind != TXPropKind::Interface;
}

}  // namespace

void CopyProperties(TXPersistent& dest, const TXPersistent& source, const TXClassInfo& from) {
  if (&dest == &source) return;
  const TXClassInfo& sourceClass = source.ClassInfo();
  for (const TXPropInfo* prop : dest.ClassInfo().Properties()) {
    if (!Handled(*prop, from)) continue;
    // The source's own entry reads the field: the destination's may be a
    // redeclaration in a class the source does not belong to.
    const TXPropInfo* sourceProp = sourceClass.FindProperty(prop->name);
    // The origin check keeps unrelated properties that merely share a name from being copied into
    // each other.
    if (!sourceProp || sourceProp->originClass != prop->originClass) continue;
    if (IsObjectKind(prop->kind)) {
      TXPersistent* to = prop->GetObject(dest);
      const TXPersistent* value = sourceProp->GetObject(source);
      // A null sub-object on either side is skipped.
      if (to && value) to->Assign(*value);
    } else if (prop->set) {
      // Read-only properties are skipped; the raw setter runs without TXPropInfo::Set's type
      // checks.
      prop->set(dest, sourceProp->Get(source));
    }
  }
}

void ResetProperties(TXPersistent& obj, const TXClassInfo& from) {
  for (const TXPropInfo* prop : obj.ClassInfo().Properties()) {
    if (!Handled(*prop, from)) continue;
    if (IsObjectKind(prop->kind)) {
      if (TXPersistent* child = prop->GetObject(obj)) child->Clear();
    } else if (prop->set && prop->defaultValue) {
      // Properties declared with kNoDefault keep their value.
      prop->set(obj, *prop->defaultValue);
    }
  }
}

}  // namespace kelo
