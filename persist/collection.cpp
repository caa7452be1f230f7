/*
 * Holds a collection's items in order as owned pointers, and each item points back to the
 * collection while it is in one. Adding runs Add → Insert, which makes the item from the item
 * class, → Adopt, which takes ownership and first pulls the item out of any other collection.
 * Extract hands ownership back and clears the back pointer. Each structural change calls
 * NotifyChanged, which reaches the virtual ItemChanged only while no update is open and State() is
 * psNormal. The item and collection descendants add a published Name, change reports, language
 * ids, lookups by name or language, and an OnChange callback.
 */
#include "persist/collection.h"

#include <algorithm>

#include "core/language.h"

namespace kelo {

// --- TXCollectionItem

const TXClassInfo& TXCollectionItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXCollectionItem, TXPersistent>("TXCollectionItem").Build();
  return info;
}

// A linear search through the collection, so it costs time in proportion to the item count.
int TXCollectionItem::Index() const { return m_collection ? m_collection->IndexOf(*this) : -1; }

void TXCollectionItem::SetIndex(int index) {
  // Move does nothing when `index` is out of range or already the item's place.
  if (m_collection) m_collection->Move(Index(), index);
}

void TXCollectionItem::Changed() {
  if (m_collection) m_collection->ItemChanged(this);
}

// --- TXOwnedCollection

const TXClassInfo& TXOwnedCollection::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXOwnedCollection, TXPersistent>("TXOwnedCollection").Build();
  return info;
}

// If the item class is not a TXCollectionItem class, TXCollectionItem is used instead, so Insert's
// cast can succeed for a created object.
TXOwnedCollection::TXOwnedCollection(const TXClassInfo& itemClass, TXPersistent* owner)
    : m_itemClass(itemClass.InheritsFrom(TXCollectionItem::StaticClass()) ? &itemClass
                                                                           : &TXCollectionItem::StaticClass()),
      m_owner(owner) {}

TXOwnedCollection::~TXOwnedCollection() {
  // Items leave one by one so that none sees a half-destroyed collection.
  while (!m_items.empty()) m_items.pop_back();
}

TXCollectionItem* TXOwnedCollection::Add() { return Insert(Count()); }

TXCollectionItem* TXOwnedCollection::Insert(int index) {
  // Ownership stays with `obj` until the cast succeeds; if the created object is not a collection
  // item, it is freed here and null is returned.
  std::unique_ptr<TXPersistent> obj = m_itemClass->Create();
  auto* item = dynamic_cast<TXCollectionItem*>(obj.get());
  if (!item) return nullptr;
  obj.release();
  return Adopt(std::unique_ptr<TXCollectionItem>(item), index);
}

TXCollectionItem* TXOwnedCollection::Adopt(std::unique_ptr<TXCollectionItem> item, int index) {
  if (!item) return nullptr;
  // An item that is still in a collection is extracted from it first, so only one collection owns
  // it and the old one gets its own change notice.
  if (item->m_collection) item = item->m_collection->Extract(item->Index());
  // An out-of-range index appends: with 3 items, an index of -1 or 7 becomes 3.
  if (index < 0 || index > Count()) index = Count();
  item->m_collection = this;
  TXCollectionItem* raw = item.get();
  m_items.insert(m_items.begin() + index, std::move(item));
  NotifyChanged(nullptr);
  return raw;
}

std::unique_ptr<TXCollectionItem> TXOwnedCollection::Extract(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  // An out-of-range index returns null and sends no notice.
  std::unique_ptr<TXCollectionItem> item = std::move(m_items[static_cast<size_t>(index)]);
  m_items.erase(m_items.begin() + index);
  item->m_collection = nullptr;
  NotifyChanged(nullptr);
  return item;
}

// The extracted item is destroyed when the returned pointer goes out of scope.
void TXOwnedCollection::Delete(int index) { Extract(index); }

// Items are compared by address, not by name.
int TXOwnedCollection::IndexOf(const TXCollectionItem& item) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].get() == &item) return static_cast<int>(i);
  return -1;
}

void TXOwnedCollection::Move(int from, int to) {
  // Erasing first and then inserting at `to` in the shorter vector puts the item at index `to`:
  // with A B C D, Move(0, 2) gives B C D and then B C A D.
  if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
  std::unique_ptr<TXCollectionItem> item = std::move(m_items[static_cast<size_t>(from)]);
  m_items.erase(m_items.begin() + from);
  m_items.insert(m_items.begin() + to, std::move(item));
  NotifyChanged(nullptr);
}

void TXOwnedCollection::Exchange(int a, int b) {
  if (a < 0 || a >= Count() || b < 0 || b >= Count() || a == b) return;
  // Only the pointers swap, so each item's back pointer to this collection stays valid.
  std::swap(m_items[static_cast<size_t>(a)], m_items[static_cast<size_t>(b)]);
  NotifyChanged(nullptr);
}

void TXOwnedCollection::Clear() {
  if (m_items.empty()) return;
  // pop_back sends no notices; the update bracket ends in one ItemChanged(nullptr), but only when
  // this Clear is not inside an outer update.
  BeginUpdate();
  while (!m_items.empty()) m_items.pop_back();
  EndUpdate();
}

bool TXOwnedCollection::AssignFrom(const TXPersistent& source) {
  // A source that is not an owned collection returns false and leaves this collection as it was.
  // Copies are made by this collection's item class, and a source item is skipped when Add returns
  // null. Clear's own update nests inside this one, so one notice comes at the final EndUpdate.
  auto* src = dynamic_cast<const TXOwnedCollection*>(&source);
  if (!src) return false;
  BeginUpdate();
  Clear();
  for (const auto& item : src->m_items)
    if (TXCollectionItem* copy = Add()) copy->Assign(*item);
  EndUpdate();
  return true;
}

void TXOwnedCollection::EndUpdate() {
  // An EndUpdate with no open update is ignored. The outermost one calls ItemChanged directly, so
  // it does not check State() the way NotifyChanged does.
  if (m_updateCount > 0 && --m_updateCount == 0) ItemChanged(nullptr);
}

void TXOwnedCollection::ItemChanged(TXCollectionItem*) {}

void TXOwnedCollection::NotifyChanged(TXCollectionItem* item) {
  // Every structural change comes through here, so notices are held back both during an update and
  // while State() is anything but psNormal.
  if (m_updateCount == 0 && State() == psNormal) ItemChanged(item);
}

// --- TXPersistentItem and its descendants

const TXClassInfo& TXPersistentItem::StaticClass() {
  // Publishes Name through its getter and virtual setter, so a reader runs any SetName override;
  // the default is the empty string.
  static const TXClassInfo info = TXClassBuilder<TXPersistentItem, TXCollectionItem>("TXPersistentItem")
      .String("Name", &TXPersistentItem::Name, &TXPersistentItem::SetName, "")
      .Build();
  return info;
}

bool TXPersistentItem::AssignFrom(const TXPersistent& source) {
  auto* src = dynamic_cast<const TXPersistentItem*>(&source);
  if (!src) return false;
  // Copies only the name.
  SetName(src->m_name);
  return true;
}

const TXClassInfo& TXChangeablePersistentItem::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXChangeablePersistentItem, TXPersistentItem>("TXChangeablePersistentItem").Build();
  return info;
}

void TXChangeablePersistentItem::SetName(std::string_view name) {
  // An unchanged name sends no notice to the collection.
  if (name == Name()) return;
  TXPersistentItem::SetName(name);
  Changed();
}

const TXClassInfo& TXYCollectionItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXYCollectionItem, TXPersistentItem>("TXYCollectionItem")
      .Int("LgID", &TXYCollectionItem::LgID, &TXYCollectionItem::SetLgID, 0)
      .Build();
  return info;
}

bool TXYCollectionItem::AssignFrom(const TXPersistent& source) {
  auto* src = dynamic_cast<const TXYCollectionItem*>(&source);
  if (!src) return false;
  // Does not call the base AssignFrom, so the name is not copied here; Assign adds it. SetLgID is
  // called so that any override runs.
  SetLgID(src->m_lgID);
  CopyBookkeeping(*src);
  return true;
}

bool TXYCollectionItem::Assign(const TXPersistent& source) {
  if (!TXPersistent::Assign(source)) return false;
  // The name is copied after the base Assign succeeds, and it is skipped when an item is assigned
  // to itself.
  if (auto* src = dynamic_cast<const TXYCollectionItem*>(&source); src && src != this) SetName(src->Name());
  return true;
}

void TXYCollectionItem::Clear() {
  TXPersistentItem::Clear();
  SetLgID(0);
  ClearBookkeeping();
}

// The item counts as empty only when its name and filer name are both empty and LgID is 0.
bool TXYCollectionItem::IsEmpty() const { return Name().empty() && GetFilerName().empty() && m_lgID == 0; }

// --- TXPersistentCollection and its descendants

const TXClassInfo& TXPersistentCollection::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXPersistentCollection, TXOwnedCollection>("TXPersistentCollection").Build();
  return info;
}

int TXPersistentCollection::IndexOfName(std::string_view name) const {
  // Uses SameText, so "Title" and "TITLE" match; the first match wins.
  for (int i = 0; i < Count(); ++i)
    if (SameText(Item(i).DisplayName(), name)) return i;
  return -1;
}

TXCollectionItem* TXPersistentCollection::FindByName(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? nullptr : &Item(i);
}

bool TXPersistentCollection::DeleteByName(std::string_view name) {
  int i = IndexOfName(name);
  if (i < 0) return false;
  Delete(i);
  return true;
}

// Can still return null when the collection is empty and Add cannot create an item.
TXCollectionItem* TXPersistentCollection::First() { return Count() > 0 ? &Item(0) : Add(); }

const TXClassInfo& TXChangeablePersistentCollection::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXChangeablePersistentCollection, TXPersistentCollection>("TXChangeablePersistentCollection")
          .Build();
  return info;
}

void TXChangeablePersistentCollection::ItemChanged(TXCollectionItem* item) {
  // Reports nothing while an update is open or when no OnChange is set.
  if (UpdateCount() == 0 && OnChange) OnChange(*this, item);
}

const TXClassInfo& TXCollection::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXCollection, TXPersistentCollection>("TXCollection").Build();
  return info;
}

TXCollection::TXCollection(const TXClassInfo& itemClass, TXPersistent* owner)
    : TXPersistentCollection(itemClass, owner), m_language(std::make_unique<TXLgObject>()) {}

TXCollection::~TXCollection() = default;

int TXCollection::IndexOf(std::string_view name, uint32_t lg) const {
  for (int i = 0; i < Count(); ++i)
    if (Item(i).DisplayName() == name && Item(i).ItemLgID() == lg) return i;
  return -1;
}

int TXCollection::IndexOfLanguage(uint32_t lg) const {
  // The lambda finds the first item whose language id equals the one FindBestLanguage is currently
  // trying.
  return FindBestLanguage(lg, true, DefaultLgID(), [this](uint32_t want) {
    for (int i = 0; i < Count(); ++i)
      if (Item(i).ItemLgID() == want) return i;
    return -1;
  });
}

TXCollectionItem* TXCollection::FindForLanguage(uint32_t lg) const {
  int i = IndexOfLanguage(lg);
  return i < 0 ? nullptr : &Item(i);
}

bool TXCollection::AssignFrom(const TXPersistent& source) {
  if (!TXOwnedCollection::AssignFrom(source)) return false;
  // The items are copied first; the default language is copied only when the source is also a
  // TXCollection.
  if (auto* src = dynamic_cast<const TXCollection*>(&source)) SetDefaultLgID(src->DefaultLgID());
  return true;
}

}  // namespace kelo
