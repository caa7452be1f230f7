#pragma once

// Localized collections: items that each carry a language id, with a lookup
// that falls back from the asked language to related ones (core/language.h).
// Texts the user enters in several languages (title, author, information) and
// localized streams and images are held this way.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "persist/collection.h"
#include "persist/color_constants.h"

namespace kelo {

// An item with a published language id.
class TXLocalizedCollectionItem : public TXCollectionItem {
  KELO_PERSISTENT(TXLocalizedCollectionItem)
 public:
  uint32_t LgID() const { return m_lgID; }
  virtual void SetLgID(uint32_t lg) { m_lgID = lg; }
  uint32_t ItemLgID() const override { return m_lgID; }

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override { m_lgID = 0; }

 private:
  uint32_t m_lgID = 0;
};

class TXStringItem : public TXLocalizedCollectionItem {
  KELO_PERSISTENT(TXStringItem)
 public:
  const std::string& Text() const { return m_text; }
  void SetText(std::string_view text) { m_text = text; }
  // The display name (not published; AddNamed sets it).
  std::string DisplayName() const override { return m_name; }
  void SetDisplayName(std::string_view name) override { m_name = name; }

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
  bool IsEmpty() const override { return m_text.empty(); }

 private:
  std::string m_text;
  std::string m_name;
};

class TXColorStringItem : public TXStringItem {
  KELO_PERSISTENT(TXColorStringItem)
 public:
  int32_t Color() const { return m_color; }
  void SetColor(int32_t color) { m_color = color; }

 private:
  int32_t m_color = kNoColor;
};

// A localized item that takes part in filer bookkeeping.
class TXFilerableItem : public TXLocalizedCollectionItem, public TXFilerBookkeeping {
  KELO_PERSISTENT(TXFilerableItem)
};

// A collection of localized items plus a default language (an owned
// TXLocalizedPersistent). An item class that does not derive from
// TXLocalizedCollectionItem is replaced by it.
class TXLocalizedCollection : public TXOwnedCollection {
  KELO_PERSISTENT(TXLocalizedCollection)
 public:
  explicit TXLocalizedCollection(const TXClassInfo& itemClass, TXPersistent* owner = nullptr);
  ~TXLocalizedCollection() override;

  TXLocalizedCollectionItem& Item(int index) const {
    return static_cast<TXLocalizedCollectionItem&>(TXOwnedCollection::Item(index));
  }
  TXLocalizedPersistent& Language() const { return *m_language; }
  uint32_t DefaultLgID() const { return m_language->LgID(); }
  void SetDefaultLgID(uint32_t lg) { m_language->SetLgID(lg); }

  // The first item whose language id is `lg`; -1 when none.
  int Find(uint32_t lg) const;
  // Find(lg), then its primary language, the default language (when other than
  // lg), 0, and 9 when allowEnglish is set and the default is not 9.
  int FindBest(uint32_t lg, bool allowEnglish) const;

  // String collections (items deriving from TXStringItem):
  // the text for `lg` (with or without fallback); empty when none.
  std::string Get(uint32_t lg, bool withFallback) const;
  // Sets the text of the item of language `lg`, adding one when there is none.
  // False when the item class holds no text.
  bool Set(uint32_t lg, std::string_view text);
  // Adds an item with display name and text; null when the item class holds no text.
  TXStringItem* AddNamed(std::string_view name, std::string_view text);

  bool AssignFrom(const TXPersistent& source) override;

 private:
  std::unique_ptr<TXLocalizedPersistent> m_language;
};

// Typed access for a collection of one item class.
template <class ItemT>
class TXLocalizedCollectionOf : public TXLocalizedCollection {
 public:
  explicit TXLocalizedCollectionOf(TXPersistent* owner = nullptr)
      : TXLocalizedCollection(ItemT::StaticClass(), owner) {}
  ItemT& Item(int index) const { return static_cast<ItemT&>(TXOwnedCollection::Item(index)); }
  ItemT* Add() { return static_cast<ItemT*>(TXOwnedCollection::Add()); }
};

using TXStringCollection = TXLocalizedCollectionOf<TXStringItem>;
using TXColorStringCollection = TXLocalizedCollectionOf<TXColorStringItem>;

}  // namespace kelo
