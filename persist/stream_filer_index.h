#pragma once

// The data index of the stream filer: a small object stored beside an object's
// text (entry -6 of its item table) that says which further entries of the table
// ("extras") hold what: raw data streams, strings, or other objects' texts.
//
// Each entry has a Name, a language (LgID), the entry index in the table (Idx)
// and a filter text (XFilter, stored, not interpreted). In memory an entry also
// has a target: the stream, string item or object that the extra is written
// from or read into, and a bound flag. Before writing, a filer group
// *registers* the extras it wants written (name and target; Idx follows from the
// position); after reading the index, it *binds* the names it knows to targets.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "core/stream.h"
#include "persist/collection.h"
#include "persist/localized.h"

namespace kelo {

// What an extra is written from and read into.
using TXDataIndexTarget = std::variant<std::monostate, TXMemoryStream*, TXStringItem*, TXPersistent*>;

class TXDataIndexItem : public TXYCollectionItem {
  KELO_PERSISTENT(TXDataIndexItem)
 public:
  int32_t Idx() const { return m_idx; }
  void SetIdx(int32_t idx) { m_idx = idx; }
  const std::string& XFilter() const { return m_xFilter; }
  void SetXFilter(std::string_view filter) { m_xFilter = filter; }

  bool Bound() const { return m_bound; }
  const TXDataIndexTarget& Target() const { return m_target; }
  void SetTarget(TXDataIndexTarget target) { m_target = target; }
  // Binds the entry to `target`; a stream target is emptied for what is read into it.
  void Bind(TXDataIndexTarget target);

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

 private:
  int32_t m_idx = 0;
  std::string m_xFilter;
  bool m_bound = false;
  TXDataIndexTarget m_target;
};

class TXDataIndexCollection : public TXCollection {
  KELO_PERSISTENT(TXDataIndexCollection)
 public:
  explicit TXDataIndexCollection(TXPersistent* owner = nullptr);

  TXDataIndexItem& Item(int index) const { return static_cast<TXDataIndexItem&>(TXOwnedCollection::Item(index)); }

  // The entry index of the first entry of this collection in its table.
  int32_t Base() const { return m_base; }
  void SetBase(int32_t base) { m_base = base; }
  // A new entry with Idx = its position + Base.
  TXDataIndexItem& Add(std::string_view name, TXDataIndexTarget target = {}, uint32_t lg = 0);

  // The entry of that name (ignoring case): the first one; with a language, the
  // one of that language, else of the default language, else of language 0.
  TXDataIndexItem* Find(std::string_view name) const;
  TXDataIndexItem* Find(std::string_view name, uint32_t lg) const;
  // Idx of those entries, or 0 when there is none.
  int32_t IndexOf(std::string_view name) const;
  int32_t IndexOf(std::string_view name, uint32_t lg) const;

 private:
  int32_t m_base = 0;
};

class TXDataIndex : public TXFilerableObject {
  KELO_PERSISTENT(TXDataIndex)
 public:
  TXDataIndex();
  ~TXDataIndex() override;

  TXDataIndexCollection& DataIndex() const { return *m_index; }
  TXDataIndexCollection* DataIndexObject() const { return m_index.get(); }

  // Whether the group writes and reads extras for the table being processed.
  bool ExtrasEnabled() const { return m_extras; }
  void SetExtrasEnabled(bool enabled) { m_extras = enabled; }

  // Adds an entry to be written from `target`.
  TXDataIndexItem& Register(std::string_view name, TXDataIndexTarget target, uint32_t lg = 0);
  // Binds the entry of that name (and language) to `target`; false when the index has none.
  bool Bind(std::string_view name, TXDataIndexTarget target);
  bool Bind(std::string_view name, uint32_t lg, TXDataIndexTarget target);

  // Empties the entries (the base and the extras switch are kept).
  void Clear() override;
  bool AssignFrom(const TXPersistent& source) override;

 private:
  std::unique_ptr<TXDataIndexCollection> m_index;
  bool m_extras = false;
};

}  // namespace kelo
