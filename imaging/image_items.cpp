/*
 * Implements the image item classes, their collections and the image box list. Each class
 * describes its published object properties with a TXClassBuilder. Its class info lives in a
 * function-local static that is built on the first call. Items own their extra image object or
 * collection through a unique_ptr created in the constructor, so the accessors never dereference
 * null. Copying and clearing either use the generic published-property helpers or extend the base
 * version by hand. Lookups are linear scans: case-insensitive for image names, exact for box
 * names.
 */
#include "imaging/image_items.h"

#include <algorithm>

#include "core/text.h"
#include "persist/property_copy.h"

namespace kelo {

namespace {

// Names compare with ASCII letters folded to upper case, then byte by byte.
int CompareImageNames(std::string_view a, std::string_view b) {
  // Only 'a'..'z' are folded, so 'b' (98) becomes 66 and equals 'B'; other bytes compare as
  // unsigned values.
  auto upper = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u;
  };
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned ca = upper(a[i]), cb = upper(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one name is a prefix of the other, the shorter one sorts first, so "AB" comes before
  // "abc".
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

// --- TXImageItem ---

const TXClassInfo& TXImageItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXImageItem, TXCustomStreamItem>("TXImageItem")
      .Object("Data", &TXImageItem::DataObject)
      .Build();
  return info;
}

// --- TXThnImageItem ---

const TXClassInfo& TXThnImageItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXThnImageItem, TXImageItem>("TXThnImageItem")
      .Object("Thn", &TXThnImageItem::ThnObject)
      .Build();
  return info;
}

TXThnImageItem::TXThnImageItem() : m_thn(std::make_unique<TXImageObject>()) {}

TXThnImageItem::~TXThnImageItem() = default;

// By hand: only the thumbnail; the picture item below copies its own fields.
bool TXThnImageItem::AssignFrom(const TXPersistent& source) {
  if (!TXImageItem::AssignFrom(source)) return false;
  // The dynamic_cast gives null for a source that is not a thumbnail item, which leaves Thn as it
  // was; the self check skips assigning Thn onto itself.
  if (auto* src = dynamic_cast<const TXThnImageItem*>(&source); src && src != this) m_thn->Assign(*src->m_thn);
  return true;
}

void TXThnImageItem::Clear() {
  TXImageItem::Clear();
  m_thn->Clear();
}

void TXThnImageItem::SetStoreData(bool store) {
  TXImageItem::SetStoreData(store);
  m_thn->SetStoreData(store);
}

TXMemoryStream* TXThnImageItem::StreamData(std::string_view name) {
  // SameText matches "ThnData" ignoring case; every other name, including "Data", goes to the
  // picture item.
  if (SameText(name, "ThnData")) return &m_thn->DataStream();
  return TXImageItem::StreamData(name);
}

// --- TXImageGroupItem ---

const TXClassInfo& TXImageGroupItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXImageGroupItem, TXImageItem>("TXImageGroupItem")
      .Object("Images", &TXImageGroupItem::ImagesObject)
      .Build();
  return info;
}

TXImageGroupItem::TXImageGroupItem() : m_images(std::make_unique<TXImageCollection>(this)) {}

TXImageGroupItem::~TXImageGroupItem() = default;

bool TXImageGroupItem::AssignFrom(const TXPersistent& source) {
  return AssignParentThenPublished<TXImageGroupItem, TXImageItem>(*this, source);
}

void TXImageGroupItem::Clear() { ResetPublishedAfter<TXImageGroupItem, TXImageItem>(*this); }

// --- TXImageCollection ---

const TXClassInfo& TXImageCollection::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXImageCollection, TXLocalizedCollection>("TXImageCollection").Build();
  return info;
}

TXImageCollection::TXImageCollection(const TXClassInfo& itemClass, TXPersistent* owner)
    : TXLocalizedCollection(itemClass.InheritsFrom(TXImageItem::StaticClass()) ? itemClass
                                                                               : TXImageItem::StaticClass(),
                            owner) {}

int TXImageCollection::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    // Because the scan runs from index 0, the lowest index wins among duplicate names.
    if (SameText(Item(i).Name(), name)) return i;
  }
  return -1;
}

TXImageItem* TXImageCollection::FindByName(std::string_view name) const {
  const int i = IndexOfName(name);
  return i < 0 ? nullptr : &Item(i);
}

void TXImageCollection::Sort() {
  // Hoare partitions around the middle item's name; the smaller side recurses
  // and the larger one loops, so the depth stays logarithmic.
  auto sort = [this](auto& self, int l, int r) -> void {
    while (l < r) {
      // The pivot name is copied because Exchange moves items, and a reference into the middle
      // item would follow it.
      const std::string pivot = Item(l + (r - l) / 2).Name();
      int i = l, j = r;
      // The two scans always stop at or before the pivot's item, so i and j stay inside l..r.
      while (i <= j) {
        while (CompareImageNames(Item(i).Name(), pivot) < 0) ++i;
        while (CompareImageNames(Item(j).Name(), pivot) > 0) --j;
        if (i <= j) {
          // Equal indices need no swap, but i and j must still step past each other to end the
          // partition.
          if (i != j) Exchange(i, j);
          ++i;
          --j;
        }
      }
      // The shorter side recurses. For example, l=0, r=9 split at j=2, i=3 recurses on 0..2 and
      // loops on 3..9.
      if (j - l < r - i) {
        self(self, l, j);
        l = i;
      } else {
        self(self, i, r);
        r = j;
      }
    }
  };
  // The exchanges are bracketed in one update.
  BeginUpdate();
  // For an empty collection r is -1, and the while loop does nothing.
  sort(sort, 0, Count() - 1);
  EndUpdate();
}

bool TXImageCollection::AssignFrom(const TXPersistent& source) {
  if (!TXLocalizedCollection::AssignFrom(source)) return false;
  // Items are copied first and then reordered, so the sorted switch also governs copied content.
  if (m_sorted) Sort();
  return true;
}

// --- TXImageGroupCollection, TXImageGroupObject ---

const TXClassInfo& TXImageGroupCollection::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXImageGroupCollection, TXImageCollection>("TXImageGroupCollection").Build();
  return info;
}

const TXClassInfo& TXImageGroupObject::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXImageGroupObject, TXLocalizedPersistent>("TXImageGroupObject")
      .Object("Groups", &TXImageGroupObject::GroupsObject)
      .Build();
  return info;
}

TXImageGroupObject::TXImageGroupObject() : m_groups(std::make_unique<TXImageGroupCollection>(this)) {}

TXImageGroupObject::~TXImageGroupObject() = default;

bool TXImageGroupObject::AssignFrom(const TXPersistent& source) {
  // If the published copy fails, the name and language are left alone.
  if (!AssignPublished(*this, source)) return false;
  // The name and the language are not published.
  auto& src = static_cast<const TXImageGroupObject&>(source);
  SetName(src.Name());
  SetLgID(src.LgID());
  return true;
}

void TXImageGroupObject::Clear() { ResetPublished(*this); }

// --- TXImagesBox ---

const TXClassInfo& TXImagesBox::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXImagesBox, TXComponent>("TXImagesBox")
      .Object("Images", &TXImagesBox::ImagesObject)
      .Build();
  return info;
}

TXImagesBox::TXImagesBox() : m_images(std::make_unique<TXImageCollection>(this)) {}

TXImagesBox::~TXImagesBox() = default;

// A component has nothing further of its own to copy.
bool TXImagesBox::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

// --- TXImagesBoxList ---

void TXImagesBoxList::Remove(const TXImagesBox& box) {
  // Erase-remove drops every entry that points to this box, not only the first one.
  m_boxes.erase(std::remove(m_boxes.begin(), m_boxes.end(), &box), m_boxes.end());
}

int TXImagesBoxList::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < m_boxes.size(); ++i) {
    // This plain == comparison is case-sensitive, unlike the image name lookup.
    if (m_boxes[i]->Name() == name) return static_cast<int>(i);
  }
  return -1;
}

TXImagesBox* TXImagesBoxList::Find(std::string_view name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : m_boxes[static_cast<size_t>(i)];
}

}  // namespace kelo
