#pragma once

// The entries of a stream filer's item tables (the container itself is in
// persist/container_format.h). Each entry's id says what the entry holds;
// writers store these negative ids, and a reader that expects a kind compares
// the magnitude (TXRStream::ReadItem), so either sign reads.
//
//   element table   entry 0: kEntryString (the element's filer name, or the
//                   stored class of a component in object text), entry 1: the
//                   element's text (kEntryObjectText, kEntryItemText or
//                   kEntryComponentText), then the extras
//   object table    entry 0: kEntryObjectText, then the extras
//   extras          kEntryDataIndex first, then one entry per data-index item:
//                   kEntryData, kEntryString or kEntryObjectText

#include <cstdint>
#include <string_view>

namespace kelo::stream_filer {

inline constexpr int32_t kEntryString = -1;         // a short string
inline constexpr int32_t kEntryData = -2;           // binary data
inline constexpr int32_t kEntryObjectText = -3;     // an object's text
inline constexpr int32_t kEntryItemText = -4;       // a collection item's text, wrapped in its class
inline constexpr int32_t kEntryComponentText = -5;  // a component's own text
inline constexpr int32_t kEntryDataIndex = -6;      // the text of the data index

// The id a reader passes to TXRStream::ReadItem for an entry of this kind.
constexpr int32_t ExpectedId(int32_t entryId) { return entryId < 0 ? -entryId : entryId; }

// Whether the entry holds object text of some kind.
constexpr bool IsTextEntry(int32_t id) { return id <= kEntryObjectText && id >= kEntryDataIndex; }

// A short name of the entry's kind, for listings: "string", "data", "object
// text", "item text", "component text", "data index" or "raw data".
constexpr std::string_view EntryKindName(int32_t id) {
  switch (id) {
    case kEntryString: return "string";
    case kEntryData: return "data";
    case kEntryObjectText: return "object text";
    case kEntryItemText: return "item text";
    case kEntryComponentText: return "component text";
    case kEntryDataIndex: return "data index";
    default: return "raw data";
  }
}

}  // namespace kelo::stream_filer
