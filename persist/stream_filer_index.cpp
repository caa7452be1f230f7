/*
 * Implements the data index: its entries, their collection and the index object that a filer group
 * fills before writing and binds after reading. Register adds an entry through the collection,
 * whose Add derives Idx from the entry's position plus the collection's base. Bind finds an entry
 * by name (optionally by language), attaches a target and marks it bound. Idx and XFilter are the
 * properties declared in the class info; the target and the bound flag live only in memory, and
 * Clear drops them.
 */
#include "persist/stream_filer_index.h"

#include "core/text.h"
#include "persist/property_copy.h"

namespace kelo {

// --- TXDataIndexItem ---

const TXClassInfo& TXDataIndexItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXDataIndexItem, TXYCollectionItem>("TXDataIndexItem")
      .Int("Idx", &TXDataIndexItem::Idx, &TXDataIndexItem::SetIdx, 0)
      .String("XFilter", &TXDataIndexItem::XFilter, &TXDataIndexItem::SetXFilter, "")
      .Build();
  return info;
}

void TXDataIndexItem::Bind(TXDataIndexTarget target) {
  // A null stream pointer is skipped; a real stream is emptied so that what is read into it starts
  // from nothing.
  if (auto* stream = std::get_if<TXMemoryStream*>(&target); stream && *stream) (*stream)->Clear();
  m_target = target;
  m_bound = true;
}

bool TXDataIndexItem::AssignFrom(const TXPersistent& source) {
  return AssignParentThenPublished<TXDataIndexItem, TXYCollectionItem>(*this, source);
}

void TXDataIndexItem::Clear() {
  ResetPublishedAfter<TXDataIndexItem, TXYCollectionItem>(*this);
  // The binding to a target is not stored.
  m_bound = false;
  m_target = {};
}

// --- TXDataIndexCollection ---

const TXClassInfo& TXDataIndexCollection::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXDataIndexCollection, TXCollection>("TXDataIndexCollection").Build();
  return info;
}

TXDataIndexCollection::TXDataIndexCollection(TXPersistent* owner)
    : TXCollection(TXDataIndexItem::StaticClass(), owner) {}

TXDataIndexItem& TXDataIndexCollection::Add(std::string_view name, TXDataIndexTarget target, uint32_t lg) {
  auto& item = static_cast<TXDataIndexItem&>(*TXOwnedCollection::Add());
  item.SetName(name);
  item.SetLgID(lg);
  // Index() already counts the new item, so with Base 2 the third entry (position 2) gets Idx 4.
  // Changing Base later does not renumber existing entries.
  item.SetIdx(item.Index() + m_base);
  item.SetTarget(target);
  return item;
}

TXDataIndexItem* TXDataIndexCollection::Find(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Item(i).Name(), name)) return &Item(i);
  return nullptr;
}

TXDataIndexItem* TXDataIndexCollection::Find(std::string_view name, uint32_t lg) const {
  // Three passes in order: the requested language, then DefaultLgID(), then 0. With lg 7 and
  // default 9, an entry of language 7 wins over 9, which wins over 0; an entry of language 5 is
  // never found here. When lg equals the default, the second pass only repeats the first.
  for (uint32_t want : {lg, DefaultLgID(), uint32_t{0}})
    for (int i = 0; i < Count(); ++i)
      if (Item(i).LgID() == want && SameText(Item(i).Name(), name)) return &Item(i);
  return nullptr;
}

int32_t TXDataIndexCollection::IndexOf(std::string_view name) const {
  const TXDataIndexItem* item = Find(name);
  return item ? item->Idx() : 0;
}

int32_t TXDataIndexCollection::IndexOf(std::string_view name, uint32_t lg) const {
  const TXDataIndexItem* item = Find(name, lg);
  return item ? item->Idx() : 0;
}

// --- TXDataIndex ---

const TXClassInfo& TXDataIndex::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXDataIndex, TXFilerableObject>("TXDataIndex")
      .Object("DataIndex", &TXDataIndex::DataIndexObject)
      .Build();
  return info;
}

TXDataIndex::TXDataIndex() : m_index(std::make_unique<TXDataIndexCollection>(this)) {}

TXDataIndex::~TXDataIndex() = default;

TXDataIndexItem& TXDataIndex::Register(std::string_view name, TXDataIndexTarget target, uint32_t lg) {
  return m_index->Add(name, target, lg);
}

bool TXDataIndex::Bind(std::string_view name, TXDataIndexTarget target) {
  // Without a language this takes the first entry whose name matches, ignoring case, whatever its
  // LgID.
  TXDataIndexItem* item = m_index->Find(name);
  if (item) item->Bind(target);
  return item != nullptr;
}

bool TXDataIndex::Bind(std::string_view name, uint32_t lg, TXDataIndexTarget target) {
  TXDataIndexItem* item = m_index->Find(name, lg);
  if (item) item->Bind(target);
  return item != nullptr;
}

void TXDataIndex::Clear() { ResetPublishedAfter<TXDataIndex, TXFilerableObject>(*this); }

bool TXDataIndex::AssignFrom(const TXPersistent& source) {
  return AssignParentThenPublished<TXDataIndex, TXFilerableObject>(*this, source);
}

}  // namespace kelo
