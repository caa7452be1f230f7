/*
 * Stream items, their collection and the two boxes. Every item and box creates its owned stream
 * object or collection in its constructor, so Data() and Streams() can always be dereferenced.
 * Items copy by hand, while boxes copy and reset through their published properties. The
 * collection sorts after a copy when its flag is set. FindStream searches any owned collection by
 * name, ignoring case.
 */
#include "streams/stream_items.h"

#include <algorithm>
#include <vector>

#include "core/text.h"
#include "persist/property_copy.h"

namespace kelo {

// --- TXCustomStreamItem ---

const TXClassInfo& TXCustomStreamItem::StaticClass() {
  // Publishes Name with an empty default; the data object is published by subclasses.
  static const TXClassInfo info =
      TXClassBuilder<TXCustomStreamItem, TXLocalizedCollectionItem>("TXCustomStreamItem")
          .String("Name", &TXCustomStreamItem::Name, &TXCustomStreamItem::SetName, "")
          .Build();
  return info;
}

TXCustomStreamItem::TXCustomStreamItem(std::unique_ptr<TXStreamObject> data) : m_data(std::move(data)) {}

TXCustomStreamItem::~TXCustomStreamItem() = default;

// By hand: a bare stream object is taken as the data, and Clear empties the data only (the item keeps
// the name and language it is found by in its collection).
bool TXCustomStreamItem::AssignFrom(const TXPersistent& source) {
  // Copying an item onto itself returns true at once. Otherwise LgID and name are taken first, and
  // the result is whatever the data's Assign reports.
  if (auto* item = dynamic_cast<const TXCustomStreamItem*>(&source)) {
    if (item == this) return true;
    SetLgID(item->LgID());
    m_name = item->m_name;
    return m_data->Assign(*item->m_data);
  }
  // A bare stream object replaces the data only; the item's name and LgID stay. Any other source
  // gives false.
  if (auto* object = dynamic_cast<const TXStreamObject*>(&source)) return m_data->Assign(*object);
  return false;
}

void TXCustomStreamItem::Clear() { m_data->Clear(); }

const TXClassInfo& TXStreamItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXStreamItem, TXCustomStreamItem>("TXStreamItem")
      .Object("Data", &TXStreamItem::DataObject)
      .Build();
  return info;
}

// --- TXStreamCollection ---

const TXClassInfo& TXStreamCollection::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXStreamCollection, TXLocalizedCollection>("TXStreamCollection").Build();
  return info;
}

// The collection creates TXStreamItem objects, which the casts in Item and Add rely on.
TXStreamCollection::TXStreamCollection(TXPersistent* owner)
    : TXLocalizedCollection(TXStreamItem::StaticClass(), owner) {}

void TXStreamCollection::Sort() {
  std::vector<std::unique_ptr<TXCollectionItem>> items;
  while (Count() > 0) items.push_back(Extract(0));
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return CompareText(a->DisplayName(), b->DisplayName()) < 0;
  });
  for (auto& item : items) Adopt(std::move(item));
}

bool TXStreamCollection::AssignFrom(const TXPersistent& source) {
  if (!TXLocalizedCollection::AssignFrom(source)) return false;
  // A failed base copy returns false before any sorting.
  if (m_sorted) Sort();
  return true;
}

TXCustomStreamItem* FindStream(const TXOwnedCollection& collection, std::string_view name) {
  for (const auto& item : collection) {
    // Items of other classes are skipped, not treated as matches.
    auto* stream = dynamic_cast<TXCustomStreamItem*>(item.get());
    if (stream && SameText(stream->Name(), name)) return stream;
  }
  return nullptr;
}

// --- TXStreamBox ---

const TXClassInfo& TXStreamBox::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXStreamBox, TXComponent>("TXStreamBox")
      .Object("Data", &TXStreamBox::DataObject)
      .Build();
  return info;
}

// The box owns a fresh stream object from construction.
TXStreamBox::TXStreamBox() : m_data(std::make_unique<TXStreamObject>()) {}

TXStreamBox::~TXStreamBox() = default;

// Copies the published Data object from the source.
bool TXStreamBox::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

// Resets every published property, which includes Data.
void TXStreamBox::Clear() { ResetPublished(*this); }

// --- TXStreamsBox ---

const TXClassInfo& TXStreamsBox::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXStreamsBox, TXComponent>("TXStreamsBox")
      .Object("Streams", &TXStreamsBox::StreamsObject)
      .Build();
  return info;
}

// The box passes itself as the collection's owner.
TXStreamsBox::TXStreamsBox() : m_streams(std::make_unique<TXStreamCollection>(this)) {}

TXStreamsBox::~TXStreamsBox() = default;

bool TXStreamsBox::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

}  // namespace kelo
