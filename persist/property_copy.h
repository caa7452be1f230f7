#pragma once

// Copy and reset driven by the published properties.
//
// A class's registration list already says which fields it stores and what
// each one's default is; these functions walk that list, the way the writers
// do, so that AssignFrom and Clear need not name every field again.
//
// TYPICAL USAGE
//
//   bool TXWindowScreenState::AssignFrom(const TXPersistent& source) {
//     return AssignPublished(*this, source);  // false when source is no TXWindowScreenState
//   }
//   void TXWindowScreenState::Clear() { ResetPublished(*this); }
//
// A class that calls these from its own AssignFrom and Clear covers the
// properties declared by itself and by every descendant: a descendant needs
// no AssignFrom or Clear of its own unless it holds fields that are not
// published. What the ancestors above it declare is left to them, exactly as a
// hand-written body that does not call its parent.
//
// Simple values go through the declared setter; an owned sub-object is copied
// with Assign and reset with Clear. Copying takes every such property that the
// source's class has too (a source of an ancestor class gives the ancestor's
// part). Reset sets each value to its declared default; a property declared
// with kNoDefault has none and is left alone (its class keeps that line by
// hand). Events and interface properties are neither copied nor reset: an
// event's code is not a value, and an interface object is owned elsewhere.

#include "persist/persistent.h"

namespace kelo {

// Copies, from `source` to `dest`, the published properties of dest's class
// that `from` or one of its descendants declares and that source's class has.
void CopyProperties(TXPersistent& dest, const TXPersistent& source, const TXClassInfo& from);
// Sets the published properties of obj's class that `from` or one of its
// descendants declares to their declared defaults and clears the owned
// sub-objects among them.
void ResetProperties(TXPersistent& obj, const TXClassInfo& from);

// AssignFrom over the published properties from T down: false when `source` is not a T.
template <class T>
bool AssignPublished(T& self, const TXPersistent& source) {
  if (!dynamic_cast<const T*>(&source)) return false;
  CopyProperties(self, source, T::StaticClass());
  return true;
}

// Clear over the published properties from T down.
template <class T>
void ResetPublished(T& self) {
  ResetProperties(self, T::StaticClass());
}

// AssignFrom of a class whose parent keeps its own AssignFrom: false when
// `source` is not a T; otherwise the parent's copy, then the properties from T down.
template <class T, class Parent>
bool AssignPublishedAfter(T& self, const TXPersistent& source) {
  if (!dynamic_cast<const T*>(&source)) return false;
  self.Parent::AssignFrom(source);
  CopyProperties(self, source, T::StaticClass());
  return true;
}

// AssignFrom of a class whose parent's AssignFrom decides what it accepts:
// the parent's copy, then, when `source` is a T, the properties from T down.
template <class T, class Parent>
bool AssignParentThenPublished(T& self, const TXPersistent& source) {
  if (!self.Parent::AssignFrom(source)) return false;
  if (dynamic_cast<const T*>(&source)) CopyProperties(self, source, T::StaticClass());
  return true;
}

// Clear of a class whose parent keeps its own Clear: the parent's, then the
// properties from T down.
template <class T, class Parent>
void ResetPublishedAfter(T& self) {
  self.Parent::Clear();
  ResetProperties(self, T::StaticClass());
}

}  // namespace kelo
