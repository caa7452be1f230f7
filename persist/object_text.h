#pragma once

// Object text: one object with its published properties as text, wrapped in a
// TXObjectComponent so that the class name (ObjClassName) comes before the
// object's properties (Obj). Two forms exist: XML (the default) and form text.
//
// Which form the writers produce is decided by two process-wide hook pairs
// (text and stream), pointing to XML unless a caller switches them for a
// while (TXScopedObjectTextHooks: the installer builder writes form text).
// Readers do not depend on the hooks: a text whose first character is "o" (as
// in "object") is read as form text, anything else with the current reader.
//
// Failures record ecRead (44) for reading and ecWrite (45) for writing in the
// thread's error record.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/stream.h"
#include "persist/collection.h"
#include "persist/persistent.h"

namespace kelo {

// --- the hooks

struct TXObjectTextHooks {
  bool (*writeText)(const TXPersistent& root, std::string& text);
  bool (*readText)(std::string_view text, TXPersistent& root);
  bool (*writeStream)(const TXPersistent& root, TXStream& stream);
  bool (*readStream)(TXStream& stream, TXPersistent& root);
};

TXObjectTextHooks XmlObjectTextHooks();
TXObjectTextHooks FormObjectTextHooks();
TXObjectTextHooks CurrentObjectTextHooks();
void SetObjectTextHooks(const TXObjectTextHooks& hooks);

// Switches the hooks for its lifetime and restores the previous ones, also
// when an exception passes.
class TXScopedObjectTextHooks {
 public:
  explicit TXScopedObjectTextHooks(const TXObjectTextHooks& hooks);
  ~TXScopedObjectTextHooks();
  TXScopedObjectTextHooks(const TXScopedObjectTextHooks&) = delete;
  TXScopedObjectTextHooks& operator=(const TXScopedObjectTextHooks&) = delete;

 private:
  TXObjectTextHooks m_previous;
};

// --- an object as the root of a text (no wrapper)

// Form text when the text begins with "o", else the current reader.
bool ReadRootText(std::string_view text, TXPersistent& root);
bool ReadRootStream(TXStream& stream, TXPersistent& root);

// --- wrapped objects

// The object's text: form text when formText is set, else the current writer's.
// Empty (and ecWrite recorded) when the object cannot be written.
std::string ObjectToText(const TXPersistent& obj, bool formText = false);
bool ObjectToStream(const TXPersistent& obj, TXStream& stream, bool formText = false);

// A new object of the class the text names (found by a plain search for
// ObjClassName before parsing), read from the text. Null with ecRead when the
// class is not registered or the text cannot be read.
std::unique_ptr<TXPersistent> TextToObject(std::string_view text);
// Reads the stream from its position to its end.
std::unique_ptr<TXPersistent> StreamToObject(TXStream& stream);

// Reads a new object from the text and assigns it to `existing`; false (and
// `existing` unchanged) when the text holds no readable object or its class
// cannot be assigned to `existing`.
bool LoadObjectFromText(TXPersistent& existing, std::string_view text);
bool LoadObjectFromStream(TXPersistent& existing, TXStream& stream);

// Reads the text's Obj properties into `target` itself, whatever class the
// text names (no object is created).
bool LoadObjectTextInto(TXPersistent& target, std::string_view text);

// Adds an item of the collection's item class and reads the stream's text into
// it; on failure the item is deleted again and the result is null.
TXCollectionItem* CollectionItemFromStream(TXOwnedCollection& collection, TXStream& stream);

// The class name a wrapped object text names; empty when there is none.
std::string ObjectTextClassName(std::string_view text);

// --- object text files (settings, colour files)

// The text of an object text file: plain when the first five bytes are
// "objec", "<?xml", or a UTF-8 byte order mark and "<?"; anything else is
// inflated as a zlib stream. Fails with ecRead.
bool DecodeObjectTextFile(std::span<const uint8_t> bytes, std::string& text);
bool ReadObjectTextFile(const std::string& path, std::string& text);
// Replaces the file atomically with the text, deflated (zlib's default level) when compress is set.
bool WriteObjectTextFile(const std::string& path, std::string_view text, bool compress = false);

}  // namespace kelo
