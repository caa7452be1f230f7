/*
 * Implements WalkPublished as a recursive walk. It hands each stored property, each self-streamed
 * binary property, and each collection item or object-list entry to a sink. Depth grows by one per
 * nested object or item. A false result from any nested call ends the whole walk.
 */
#include "persist/property_walker.h"

#include <new>

#include "persist/collection.h"
#include "persist/object_list.h"

namespace kelo {

namespace {

class Walker {
 public:
  Walker(TXPropertySink& sink, const TXWalkOptions& options) : m_sink(sink), m_options(options) {}

  bool Walk(const TXPersistent& obj, int depth) {
    // The root is depth 0, so objects down to depth 64 are walked and a 65th level makes the whole
    // walk return false.
    if (depth > kMaxObjectDepth) return false;
    for (const TXPropInfo* prop : obj.ClassInfo().Properties()) {
      try {
        if (!Property(obj, *prop, depth)) return false;
      } catch (const std::bad_alloc&) {
        // Rethrown so that running out of memory aborts the walk instead of silently dropping a
        // property.
        throw;
      } catch (const std::exception&) {
        // A property whose accessor fails is left out; the others are still
        // written. Running out of memory is no such failure.
      }
    }
    // Binary properties come after every published property of the object.
    obj.WriteBinaryProperties([this](std::string_view name, std::span<const uint8_t> bytes) {
      m_sink.Binary(name, bytes);
    });
    // The else-if means an object that is both a collection and an object list is walked as a
    // collection only.
    if (auto* collection = dynamic_cast<const TXOwnedCollection*>(&obj)) {
      for (const auto& item : *collection)
        if (!Item(*item, false, depth)) return false;
    } else if (auto* list = dynamic_cast<const TXObjectList*>(&obj)) {
      for (const auto& entry : *list)
        if (!Item(*entry, true, depth)) return false;
    }
    return true;
  }

 private:
  bool Property(const TXPersistent& obj, const TXPropInfo& prop, int depth) {
    if (!prop.IsStored(obj)) return true;
    if (!IsObjectKind(prop.kind)) {
      // A value equal to its default is omitted; kNoDefault properties are always written because
      // IsDefault answers false for them.
      if (!m_options.writeDefaults && prop.IsDefault(obj)) return true;
      // An unbound event has an empty name and is left out even when writeDefaults is set.
      if (prop.kind == TXPropKind::Event && std::get<std::string>(prop.Get(obj)).empty()) return true;
      m_sink.Value(prop, prop.Get(obj));
      return true;
    }
    const TXPersistent* child = prop.GetObject(obj);
    if (!child) return true;
    // String lists go to the sink whole and are not descended into.
    if (auto* list = dynamic_cast<const TXStringList*>(child)) {
      m_sink.Strings(prop, *list);
      return true;
    }
    // A declined object is skipped without failing the walk and gets no EndObject.
    if (!m_sink.BeginObject(prop, *child)) return true;
    bool ok = Walk(*child, depth + 1);
    // EndObject runs even when the nested walk failed, keeping the sink's begin/end calls paired.
    m_sink.EndObject(prop, *child);
    return ok;
  }

  bool Item(const TXPersistent& item, bool listEntry, int depth) {
    if (!m_sink.BeginItem(item, listEntry)) return true;
    bool ok = Walk(item, depth + 1);
    m_sink.EndItem(item, listEntry);
    return ok;
  }

  TXPropertySink& m_sink;
  const TXWalkOptions& m_options;
};

}  // namespace

bool WalkPublished(const TXPersistent& obj, TXPropertySink& sink, const TXWalkOptions& options) {
  return Walker(sink, options).Walk(obj, 0);
}

}  // namespace kelo
