#pragma once

// Collections: an owned, ordered list of items of one item class, each item
// with a display name. Items are made by the item class's virtual constructor,
// so a reader can add items of any registered item class.
//
// A collection owns its items; an item knows its collection while it is in one.
// Collections are owned sub-objects (they take their item class in the
// constructor and are not created by name).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "persist/persistent.h"

namespace kelo {

class TXOwnedCollection;

// The toolkit collection item.
class TXCollectionItem : public TXPersistent {
  KELO_PERSISTENT(TXCollectionItem)
 public:
  TXOwnedCollection* Collection() const { return m_collection; }
  int Index() const;  // -1 outside a collection
  void SetIndex(int index);

  // The name the XML form stores with the item ("i name=...").
  virtual std::string DisplayName() const { return {}; }
  virtual void SetDisplayName(std::string_view) {}
  // The item's language id, for the language lookups of localized collections.
  virtual uint32_t ItemLgID() const { return 0; }

 protected:
  // Tells the collection that this item changed.
  void Changed();

 private:
  friend class TXOwnedCollection;
  TXOwnedCollection* m_collection = nullptr;
};

// The toolkit owned collection.
class TXOwnedCollection : public TXPersistent {
  KELO_PERSISTENT(TXOwnedCollection)
 public:
  // An item class that does not derive from TXCollectionItem is replaced by it.
  explicit TXOwnedCollection(const TXClassInfo& itemClass, TXPersistent* owner = nullptr);
  ~TXOwnedCollection() override;

  const TXClassInfo& ItemClass() const { return *m_itemClass; }
  TXPersistent* Owner() const { return m_owner; }

  int Count() const { return static_cast<int>(m_items.size()); }
  TXCollectionItem& Item(int index) const { return *m_items.at(static_cast<size_t>(index)); }
  template <class I>
  I* ItemAs(int index) const { return dynamic_cast<I*>(&Item(index)); }

  // A new item of the item class at the end (or at `index`); null when the
  // item class cannot be created.
  TXCollectionItem* Add();
  TXCollectionItem* Insert(int index);
  // Appends (or inserts) an existing item; it must be of the item class.
  TXCollectionItem* Adopt(std::unique_ptr<TXCollectionItem> item, int index = -1);
  std::unique_ptr<TXCollectionItem> Extract(int index);
  void Delete(int index);
  int IndexOf(const TXCollectionItem& item) const;
  void Move(int from, int to);
  void Exchange(int a, int b);

  // Deletes every item.
  void Clear() override;
  bool IsEmpty() const override { return m_items.empty(); }
  // From a collection: clears this one and adds a copy of each source item.
  bool AssignFrom(const TXPersistent& source) override;

  void BeginUpdate() { ++m_updateCount; }
  void EndUpdate();
  int UpdateCount() const { return m_updateCount; }
  // Called when an item changed (null: the collection as a whole), unless an
  // update is in progress.
  virtual void ItemChanged(TXCollectionItem* item);

  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }

 private:
  void NotifyChanged(TXCollectionItem* item);

  const TXClassInfo* m_itemClass;
  TXPersistent* m_owner;
  std::vector<std::unique_ptr<TXCollectionItem>> m_items;
  int m_updateCount = 0;
};

// An item with a published Name, which is its display name.
class TXPersistentItem : public TXCollectionItem {
  KELO_PERSISTENT(TXPersistentItem)
 public:
  const std::string& Name() const { return m_name; }
  virtual void SetName(std::string_view name) { m_name = name; }
  std::string DisplayName() const override { return m_name; }
  void SetDisplayName(std::string_view name) override { SetName(name); }

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override { m_name.clear(); }

 private:
  std::string m_name;
};

// An item that tells its collection when it changes.
class TXChangeablePersistentItem : public TXPersistentItem {
  KELO_PERSISTENT(TXChangeablePersistentItem)
 public:
  void SetName(std::string_view name) override;
  using TXCollectionItem::Changed;
};

// An item with published LgID, a filer name, the embed-data flag and the filer index.
class TXYCollectionItem : public TXPersistentItem, public TXFilerBookkeeping {
  KELO_PERSISTENT(TXYCollectionItem)
 public:
  uint32_t LgID() const { return m_lgID; }
  virtual void SetLgID(uint32_t lg) { m_lgID = lg; }
  uint32_t ItemLgID() const override { return m_lgID; }

  // Copies LgID, filer name, embed flag and filer index; Assign also the name.
  bool AssignFrom(const TXPersistent& source) override;
  bool Assign(const TXPersistent& source) override;
  void Clear() override;
  bool IsEmpty() const override;

 private:
  uint32_t m_lgID = 0;
};

// A collection with lookups by display name.
class TXPersistentCollection : public TXOwnedCollection {
  KELO_PERSISTENT(TXPersistentCollection)
 public:
  using TXOwnedCollection::TXOwnedCollection;

  // The first item whose display name equals `name` ignoring case; -1 when none.
  int IndexOfName(std::string_view name) const;
  TXCollectionItem* FindByName(std::string_view name) const;
  bool DeleteByName(std::string_view name);
  // The first item; one is added when the collection is empty.
  TXCollectionItem* First();
};

// A collection that reports item changes through OnChange.
class TXChangeablePersistentCollection : public TXPersistentCollection {
  KELO_PERSISTENT(TXChangeablePersistentCollection)
 public:
  using TXPersistentCollection::TXPersistentCollection;
  std::function<void(TXChangeablePersistentCollection&, TXCollectionItem*)> OnChange;
  void ItemChanged(TXCollectionItem* item) override;
};

// A collection with a default language (an owned TXLgObject, 9 at first) and
// lookups by name and language.
class TXCollection : public TXPersistentCollection {
  KELO_PERSISTENT(TXCollection)
 public:
  explicit TXCollection(const TXClassInfo& itemClass, TXPersistent* owner = nullptr);
  ~TXCollection() override;

  TXLgObject& Language() const { return *m_language; }
  uint32_t DefaultLgID() const { return m_language->LgID(); }
  void SetDefaultLgID(uint32_t lg) { m_language->SetLgID(lg); }

  // The item whose display name is exactly `name` and whose language is `lg`; -1 when none.
  int IndexOf(std::string_view name, uint32_t lg) const;
  using TXOwnedCollection::IndexOf;
  // The first item of language `lg`, falling back to its primary language, the
  // default language, the neutral language 0 and then English; -1 when none.
  int IndexOfLanguage(uint32_t lg) const;
  TXCollectionItem* FindForLanguage(uint32_t lg) const;

  bool AssignFrom(const TXPersistent& source) override;

 private:
  std::unique_ptr<TXLgObject> m_language;
};

}  // namespace kelo
