#pragma once

// The XML object format: one object with its published properties, nested
// objects, collection items and object-list entries in a small vocabulary.
//
//   <?xml version="1.0" encoding="UTF-8"?>CR LF
//   <objects><o name="">...</o></objects>CR LF            (one line), or indented:
//   <objects>CR LF  <o name="">CR LF    <p name="X">1</p>CR LF ...
//
// "o": the stored object (its name attribute only for components) or an object
// property (name = property name); "i": a collection item (name = display name)
// or an object-list entry (type = class name); "p": a simple property (name =
// property name, text = value). Values: integers and 64-bit integers in decimal,
// enumerations and Booleans by name, floats with up to 15 significant digits and
// ".", sets as "[a,b]", string lists as their lines each followed by CR LF.
//
// Reading skips unknown elements and properties, properties whose text does not
// fit (an unknown enumeration name, a bad set; a number that does not parse
// reads as 0), and properties whose setter fails (recorded as ecRead with the
// element's byte offset, the read going on), and never creates nested objects:
// it reads into the objects the owner made. Collections are cleared and filled
// from their "i" children; object lists get their entries appended, made by
// class name.

#include <string>
#include <string_view>

#include "core/stream.h"
#include "persist/persistent.h"

namespace kelo {

struct TXXmlWriteOptions {
  bool indent = false;         // elements on their own lines, two spaces a level, CR LF
  bool writeDefaults = false;  // also write values equal to their default (the older writers did)
};

// The document for `obj`. Fails (ecWrite) when the object nests too deeply.
bool WriteXmlObject(const TXPersistent& obj, std::string& out, const TXXmlWriteOptions& options = {});
bool WriteXmlObject(const TXPersistent& obj, TXStream& stream, const TXXmlWriteOptions& options = {});
std::string XmlObjectText(const TXPersistent& obj, const TXXmlWriteOptions& options = {});

// Reads the first "o" under "objects" into `obj`. Empty input succeeds and
// changes nothing. Malformed XML, another root element, no "o", or nesting
// deeper than kMaxObjectDepth fail with ecRead (44); the detail is the byte
// offset of a parse error.
bool ReadXmlObject(TXPersistent& obj, std::string_view text);
// Reads the stream from its position to its end.
bool ReadXmlObject(TXPersistent& obj, TXStream& stream);

// Object texts larger than this are refused (a hostile file cannot exhaust memory).
inline constexpr int64_t kMaxObjectTextSize = int64_t{512} << 20;

// The rest of `stream` as text; fails (ecRead) beyond kMaxObjectTextSize or on a read error.
bool ReadStreamText(TXStream& stream, std::string& text);

}  // namespace kelo
