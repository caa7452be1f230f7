/*
 * Implements a list whose entries are unique_ptrs with a deleter that frees objects handed over by
 * Add or Insert and leaves AddRef objects alone. Add and AddRef both go through AddEntry. It
 * appends to an unsorted list, or in a sorted one finds the place by binary search over Compare
 * and applies the duplicate policy through Same. Insert places an entry where asked, using neither
 * Compare nor the policy. Compare and Same are the virtual hooks for descendants.
 */
#include "persist/object_list.h"

#include <algorithm>
#include <string>

#include "core/errors.h"

namespace kelo {

const TXClassInfo& TXObjectList::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXObjectList, TXPersistent>("TXObjectList").Build();
  return info;
}

TXObjectList::TXObjectList() : m_language(std::make_unique<TXLgObject>()) {}

TXObjectList::~TXObjectList() { Clear(); }

void TXObjectList::SetSorted(bool sorted) {
  // Sorts only when switching from unsorted to sorted; the stable sort keeps insertion order among
  // equal entries, and switching off keeps the current order.
  if (sorted && !m_sorted)
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const Entry& a, const Entry& b) { return Compare(*a, *b) < 0; });
  m_sorted = sorted;
}

int TXObjectList::Add(std::unique_ptr<TXPersistent> obj) {
  if (!obj) return -1;
  // The object is released into an owning Entry, so a refused or ignored duplicate is freed when
  // that Entry goes out of scope.
  return AddEntry(Entry(obj.release(), Deleter{true}));
}

int TXObjectList::AddRef(TXPersistent& obj) { return AddEntry(Entry(&obj, Deleter{false})); }

int TXObjectList::AddEntry(Entry entry) {
  if (!m_sorted) {
    m_items.push_back(std::move(entry));
    return Count() - 1;
  }
  // The run of entries that order equal to the new one: [lo, hi).
  auto lo = std::lower_bound(m_items.begin(), m_items.end(), entry,
                             [this](const Entry& a, const Entry& b) { return Compare(*a, *b) < 0; });
  auto hi = std::upper_bound(lo, m_items.end(), entry,
                             [this](const Entry& a, const Entry& b) { return Compare(*a, *b) < 0; });
  // Same is asked only within the equal-ordering run, so an entry that is Same but orders
  // differently is not seen as a duplicate.
  if (m_duplicates != TXDuplicates::dupAccept) {
    auto same = std::find_if(lo, hi, [&](const Entry& e) { return Same(*e, *entry); });
    if (same != hi) {
      // The new entry is dropped here; an owned object is freed, an AddRef object is not.
      if (m_duplicates == TXDuplicates::dupIgnore) return static_cast<int>(same - m_items.begin());
      Error("Duplicate");
      return -1;
    }
  }
  auto pos = m_items.insert(hi, std::move(entry));
  return static_cast<int>(pos - m_items.begin());
}

void TXObjectList::Insert(int index, std::unique_ptr<TXPersistent> obj) {
  if (!obj) return;
  // An index out of range appends.
  if (index < 0 || index > Count()) index = Count();
  m_items.insert(m_items.begin() + index, Entry(obj.release(), Deleter{true}));
}

void TXObjectList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // Erasing runs the entry's deleter, which frees only owned objects.
  m_items.erase(m_items.begin() + index);
}

std::unique_ptr<TXPersistent> TXObjectList::Extract(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  // Moved out before the erase so the erase does not free the object.
  Entry e = std::move(m_items[static_cast<size_t>(index)]);
  m_items.erase(m_items.begin() + index);
  // A referenced entry is removed from the list, but its object is not deleted and null is
  // answered.
  if (!e.get_deleter().owns) return nullptr;
  return std::unique_ptr<TXPersistent>(e.release());
}

int TXObjectList::IndexOf(const TXPersistent& obj) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].get() == &obj) return static_cast<int>(i);
  return -1;
}

// A linear scan over every entry with Same; the first match is answered.
int TXObjectList::Find(const TXPersistent& probe) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (Same(*m_items[i], probe)) return static_cast<int>(i);
  return -1;
}

void TXObjectList::Clear() {
  while (!m_items.empty()) m_items.pop_back();
}

bool TXObjectList::AssignFrom(const TXPersistent& source) {
  auto* src = dynamic_cast<const TXObjectList*>(&source);
  if (!src) return false;
  Clear();
  for (const Entry& e : src->m_items) {
    // Each entry is re-created by its class and assigned. An entry that cannot be created or
    // assigned is skipped. Copies are always owned, even for referenced source entries. Add
    // applies this list's own sorting and duplicate policy to them.
    std::unique_ptr<TXPersistent> copy = e->ClassInfo().Create();
    if (copy && copy->Assign(*e)) Add(std::move(copy));
  }
  m_language->Assign(*src->m_language);
  return true;
}

// Zero for every pair: all entries order equal.
int TXObjectList::Compare(const TXPersistent&, const TXPersistent&) const { return 0; }

void TXObjectList::Error(std::string_view text) const { Fail(ecGeneral, 0, text); }

}  // namespace kelo
