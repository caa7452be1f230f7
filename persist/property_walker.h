#pragma once

// The one walk over an object's published properties that every writer uses.
//
// WalkPublished visits, in order: each published property of the object
// (ancestors' first) whose stored flag allows it and, for simple kinds, whose
// value differs from the declared default; then the binary properties the
// object streams itself; then, for a collection, its items and, for an object
// list, its entries. Object properties that are not null are visited
// recursively between BeginObject and EndObject. The writers (XML, form text)
// are sinks and never name a concrete class.

#include <cstdint>
#include <span>
#include <string_view>

#include "persist/persistent.h"
#include "persist/string_list.h"

namespace kelo {

class TXPropertySink {
 public:
  virtual ~TXPropertySink() = default;
  // A property of a simple kind (Integer, Int64, Float, String, Enum, Set, Event).
  virtual void Value(const TXPropInfo& prop, const TXValue& value) = 0;
  virtual void Strings(const TXPropInfo& prop, const TXStringList& list) = 0;
  // An object property that is not null; false: do not descend.
  virtual bool BeginObject(const TXPropInfo& prop, const TXPersistent& obj) = 0;
  virtual void EndObject(const TXPropInfo& prop, const TXPersistent& obj) = 0;
  // An item of a collection (listEntry false) or an entry of an object list
  // (true); false: skip it.
  virtual bool BeginItem(const TXPersistent& item, bool listEntry) = 0;
  virtual void EndItem(const TXPersistent& item, bool listEntry) = 0;
  // A binary property the object streams itself.
  virtual void Binary(std::string_view name, std::span<const uint8_t> bytes) = 0;
};

struct TXWalkOptions {
  bool writeDefaults = false;  // also visit values equal to their default (the older writers did)
};

// Nesting deeper than this is refused (a walk never descends without end).
inline constexpr int kMaxObjectDepth = 64;

// False when the object graph nests deeper than kMaxObjectDepth; the sink has
// then seen part of it. A property whose accessor throws is skipped.
bool WalkPublished(const TXPersistent& obj, TXPropertySink& sink, const TXWalkOptions& options = {});

}  // namespace kelo
