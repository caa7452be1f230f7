#pragma once

// TXObjectList: a list of persistent objects of any class. It owns the
// objects handed to it (Add) and refers to those it is only shown (AddRef). The XML form stores each entry with its class name and re-creates it
// by name. A sorted list inserts with a binary search over Compare, and treats
// an entry for which Same answers true as a duplicate, handled by the
// duplicate policy.

#include <cstdint>
#include <memory>
#include <vector>

#include "persist/persistent.h"

namespace kelo {

enum class TXDuplicates : uint8_t {
  dupAccept,  // insert it anyway
  dupIgnore,  // keep the existing entry, answer its index
  dupError,   // refuse it: the list's Error with "Duplicate"
};

class TXObjectList : public TXPersistent {
  KELO_PERSISTENT(TXObjectList)
 public:
  TXObjectList();
  ~TXObjectList() override;

  bool Sorted() const { return m_sorted; }
  // Sorting an unsorted list orders its entries (stable).
  void SetSorted(bool sorted);
  TXDuplicates Duplicates() const { return m_duplicates; }
  void SetDuplicates(TXDuplicates d) { m_duplicates = d; }
  TXLgObject& Language() const { return *m_language; }

  int Count() const { return static_cast<int>(m_items.size()); }
  TXPersistent& Item(int index) const { return *m_items.at(static_cast<size_t>(index)); }
  template <class I>
  I* ItemAs(int index) const { return dynamic_cast<I*>(&Item(index)); }

  // Appends, or inserts at the sorted position. Answers the entry's index; for
  // an ignored duplicate the existing entry's index, and -1 for a refused
  // duplicate (a refused or ignored object is freed).
  int Add(std::unique_ptr<TXPersistent> obj);
  // Adds an object owned elsewhere; it must outlive its entry.
  int AddRef(TXPersistent& obj);
  void Insert(int index, std::unique_ptr<TXPersistent> obj);
  void Delete(int index);
  // Takes an entry out; null for an entry added with AddRef.
  std::unique_ptr<TXPersistent> Extract(int index);
  int IndexOf(const TXPersistent& obj) const;
  // With a sorted list: the index of an entry that is Same as `probe`, or -1.
  int Find(const TXPersistent& probe) const;

  void Clear() override;
  bool IsEmpty() const override { return m_items.empty(); }
  // From an object list: entries are copied by class (virtual constructor + Assign).
  bool AssignFrom(const TXPersistent& source) override;

  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }

 protected:
  // The order of two entries (<0, 0, >0); the default orders nothing.
  virtual int Compare(const TXPersistent& a, const TXPersistent& b) const;
  // Whether two entries stand for the same thing; the default: the same object.
  virtual bool Same(const TXPersistent& a, const TXPersistent& b) const { return &a == &b; }
  // Reports a list error; records it in the thread's error record.
  virtual void Error(std::string_view text) const;

 private:
  struct Deleter {
    bool owns = true;
    void operator()(TXPersistent* p) const {
      if (owns) delete p;
    }
  };
  using Entry = std::unique_ptr<TXPersistent, Deleter>;

  int AddEntry(Entry entry);

  std::vector<Entry> m_items;
  std::unique_ptr<TXLgObject> m_language;
  bool m_sorted = false;
  TXDuplicates m_duplicates = TXDuplicates::dupAccept;
};

}  // namespace kelo
