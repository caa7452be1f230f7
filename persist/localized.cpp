/*
 * Registers the published properties of the localized item classes and implements lookup and
 * editing in a TXLocalizedCollection. Each StaticClass builds its class info once, in a
 * function-local static, on top of its parent's. The AssignFrom methods copy what the generic
 * published copy does not reach. The collection finds items by a linear scan on language id.
 * FindBest hands the fallback order to FindBestLanguage with Find as the probe. Get, Set and
 * AddNamed work only when the item class derives from TXStringItem.
 */
#include "persist/localized.h"

#include "core/language.h"
#include "persist/property_copy.h"

namespace kelo {

const TXClassInfo& TXLocalizedCollectionItem::StaticClass() {
  // Built on the first call; LgID is published with its getter, its setter and the default 0.
  static const TXClassInfo info =
      TXClassBuilder<TXLocalizedCollectionItem, TXCollectionItem>("TXLocalizedCollectionItem")
          .Int("LgID", &TXLocalizedCollectionItem::LgID, &TXLocalizedCollectionItem::SetLgID, 0)
          .Build();
  return info;
}

// By hand: the language id only. A generic copy here would also take the fields of the many
// descendants, which copy their own.
bool TXLocalizedCollectionItem::AssignFrom(const TXPersistent& source) {
  // A source of any other class is refused with false, and this item is left unchanged.
  auto* src = dynamic_cast<const TXLocalizedCollectionItem*>(&source);
  if (!src) return false;
  SetLgID(src->m_lgID);
  return true;
}

const TXClassInfo& TXStringItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXStringItem, TXLocalizedCollectionItem>("TXStringItem")
      .String("Text", &TXStringItem::Text, &TXStringItem::SetText, "")
      .Build();
  return info;
}

bool TXStringItem::AssignFrom(const TXPersistent& source) {
  // A false from the combined parent and published copy ends the assignment before the display
  // name is touched.
  if (!AssignParentThenPublished<TXStringItem, TXLocalizedCollectionItem>(*this, source)) return false;
  // The display name is not published.
  if (auto* src = dynamic_cast<const TXStringItem*>(&source)) m_name = src->m_name;
  return true;
}

void TXStringItem::Clear() { ResetPublishedAfter<TXStringItem, TXLocalizedCollectionItem>(*this); }

const TXClassInfo& TXColorStringItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXColorStringItem, TXStringItem>("TXColorStringItem")
      .Color("Color", &TXColorStringItem::m_color, kNoColor)
      .Build();
  return info;
}

const TXClassInfo& TXFilerableItem::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXFilerableItem, TXLocalizedCollectionItem>("TXFilerableItem").Build();
  return info;
}

// --- TXLocalizedCollection

const TXClassInfo& TXLocalizedCollection::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXLocalizedCollection, TXOwnedCollection>("TXLocalizedCollection").Build();
  return info;
}

// An item class outside the TXLocalizedCollectionItem hierarchy is replaced by
// TXLocalizedCollectionItem itself, so the static_cast in Item() holds for every item. The
// default-language object is created here and is owned by the collection.
TXLocalizedCollection::TXLocalizedCollection(const TXClassInfo& itemClass, TXPersistent* owner)
    : TXOwnedCollection(itemClass.InheritsFrom(TXLocalizedCollectionItem::StaticClass())
                            ? itemClass
                            : TXLocalizedCollectionItem::StaticClass(),
                        owner),
      m_language(std::make_unique<TXLocalizedPersistent>()) {}

TXLocalizedCollection::~TXLocalizedCollection() = default;

// The first match wins, so with two items of the same language the lower index is answered; an
// empty collection answers -1.
int TXLocalizedCollection::Find(uint32_t lg) const {
  for (int i = 0; i < Count(); ++i)
    if (Item(i).LgID() == lg) return i;
  return -1;
}

int TXLocalizedCollection::FindBest(uint32_t lg, bool allowEnglish) const {
  // FindBestLanguage probes each candidate language through Find, with this collection's default
  // language as the default step of its order.
  return FindBestLanguage(lg, allowEnglish, DefaultLgID(), [this](uint32_t want) { return Find(want); });
}

std::string TXLocalizedCollection::Get(uint32_t lg, bool withFallback) const {
  // Without fallback only an exact language match counts.
  int i = withFallback ? FindBest(lg, true) : Find(lg);
  if (i < 0) return {};
  // An item whose class holds no text answers an empty string, as does a missing match.
  auto* item = dynamic_cast<const TXStringItem*>(&Item(i));
  return item ? item->Text() : std::string();
}

bool TXLocalizedCollection::Set(uint32_t lg, std::string_view text) {
  // Checked first so that the static_cast below only ever sees items of a class that derives from
  // TXStringItem.
  if (!ItemClass().InheritsFrom(TXStringItem::StaticClass())) return false;
  int i = Find(lg);
  // An existing item of that language is reused; otherwise Add makes a new one, and a null from
  // Add ends the call with false.
  auto* item = static_cast<TXStringItem*>(i >= 0 ? &Item(i) : Add());
  if (!item) return false;
  item->SetLgID(lg);
  item->SetText(text);
  return true;
}

TXStringItem* TXLocalizedCollection::AddNamed(std::string_view name, std::string_view text) {
  if (!ItemClass().InheritsFrom(TXStringItem::StaticClass())) return nullptr;
  // Always adds, even when an item with the same name exists; no language id is set here.
  auto* item = static_cast<TXStringItem*>(Add());
  if (!item) return nullptr;
  item->SetDisplayName(name);
  item->SetText(text);
  return item;
}

bool TXLocalizedCollection::AssignFrom(const TXPersistent& source) {
  // The base copy runs first, and its failure leaves the default language untouched; the default
  // language is copied only from another localized collection.
  if (!TXOwnedCollection::AssignFrom(source)) return false;
  if (auto* src = dynamic_cast<const TXLocalizedCollection*>(&source)) SetDefaultLgID(src->DefaultLgID());
  return true;
}

}  // namespace kelo
