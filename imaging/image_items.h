#pragma once

// Image objects inside persistent documents:
//
//   TXImageItem            a stream item owning one image object, published as Data
//   TXThnImageItem         an image item with a second image object, Thn, its thumbnail
//   TXImageGroupItem       an image item with a collection of further images, Images
//   TXImageCollection      localized image items, optionally kept sorted by name
//   TXImageGroupCollection the same for image group items
//   TXImageGroupObject     a localized object owning a group collection, Groups
//   TXImagesBox            a component owning an image collection, Images
//   TXImagesBoxList        image boxes found by component name
//
// The stream filer's image groups store the picture bytes beside the items'
// text: "Data" (the picture) for every image item and also "ThnData" (the
// thumbnail) for thumbnail items, answered through IXStreamData.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/image_object.h"
#include "streams/stream_items.h"
#include "persist/component.h"
#include "persist/localized.h"

namespace kelo {

class TXImageCollection;

class TXImageItem : public TXCustomStreamItem {
  KELO_PERSISTENT(TXImageItem)
 public:
  TXImageItem() : TXCustomStreamItem(std::make_unique<TXImageObject>()) {}

  TXImageObject& Data() const { return static_cast<TXImageObject&>(TXCustomStreamItem::Data()); }
  TXImageObject* DataObject() const { return &Data(); }
};

class TXThnImageItem : public TXImageItem {
  KELO_PERSISTENT(TXThnImageItem)
 public:
  TXThnImageItem();
  ~TXThnImageItem() override;

  TXImageObject& Thn() const { return *m_thn; }
  TXImageObject* ThnObject() const { return m_thn.get(); }

  // From another thumbnail item also copies Thn.
  bool AssignFrom(const TXPersistent& source) override;
  // Clears Data and Thn.
  void Clear() override;
  // Sets the flag on Data and Thn.
  void SetStoreData(bool store) override;
  // "Data": the picture's bytes; "ThnData": the thumbnail's.
  TXMemoryStream* StreamData(std::string_view name) override;

 private:
  std::unique_ptr<TXImageObject> m_thn;
};

class TXImageGroupItem : public TXImageItem {
  KELO_PERSISTENT(TXImageGroupItem)
 public:
  TXImageGroupItem();
  ~TXImageGroupItem() override;

  TXImageCollection& Images() const { return *m_images; }
  TXImageCollection* ImagesObject() const { return m_images.get(); }

  // From another group item also copies Images.
  bool AssignFrom(const TXPersistent& source) override;
  // Clears Data and Images.
  void Clear() override;

 private:
  std::unique_ptr<TXImageCollection> m_images;
};

// Image items (or items of a descendant class), with lookup by name and a
// sorted switch: when set, the collection is sorted by Name after it is assigned
// from another collection.
class TXImageCollection : public TXLocalizedCollection {
  KELO_PERSISTENT(TXImageCollection)
 public:
  explicit TXImageCollection(TXPersistent* owner = nullptr) : TXImageCollection(TXImageItem::StaticClass(), owner) {}
  // An item class that does not derive from TXImageItem is replaced by it.
  TXImageCollection(const TXClassInfo& itemClass, TXPersistent* owner);

  TXImageItem& Item(int index) const { return static_cast<TXImageItem&>(TXOwnedCollection::Item(index)); }
  TXImageItem* Add() { return static_cast<TXImageItem*>(TXOwnedCollection::Add()); }

  // The first item whose Name equals `name` ignoring case; -1 or null when none.
  int IndexOfName(std::string_view name) const;
  TXImageItem* FindByName(std::string_view name) const;

  bool Sorted() const { return m_sorted; }
  void SetSorted(bool sorted) { m_sorted = sorted; }
  // Ascending by Name: ASCII letters folded to upper case, then byte order. An
  // in-place quicksort (middle pivot) that moves items by their index, so items
  // of equal names may change places.
  void Sort();

  // Copies the items of a collection, then sorts when the sorted switch is set.
  bool AssignFrom(const TXPersistent& source) override;

 private:
  bool m_sorted = false;
};

class TXImageGroupCollection : public TXImageCollection {
  KELO_PERSISTENT(TXImageGroupCollection)
 public:
  explicit TXImageGroupCollection(TXPersistent* owner = nullptr)
      : TXImageCollection(TXImageGroupItem::StaticClass(), owner) {}

  TXImageGroupItem& Item(int index) const {
    return static_cast<TXImageGroupItem&>(TXOwnedCollection::Item(index));
  }
  TXImageGroupItem* Add() { return static_cast<TXImageGroupItem*>(TXOwnedCollection::Add()); }
};

class TXImageGroupObject : public TXLocalizedPersistent {
  KELO_PERSISTENT(TXImageGroupObject)
 public:
  TXImageGroupObject();
  ~TXImageGroupObject() override;

  TXImageGroupCollection& Groups() const { return *m_groups; }
  TXImageGroupCollection* GroupsObject() const { return m_groups.get(); }

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

 private:
  std::unique_ptr<TXImageGroupCollection> m_groups;
};

class TXImagesBox : public TXComponent {
  KELO_PERSISTENT(TXImagesBox)
 public:
  TXImagesBox();
  ~TXImagesBox() override;

  TXImageCollection& Images() const { return *m_images; }
  TXImageCollection* ImagesObject() const { return m_images.get(); }

  // From another box: empties this box's collection and copies the other's
  // items (sorted afterwards when the sorted switch is set), then the component
  // assignment.
  bool AssignFrom(const TXPersistent& source) override;

 private:
  std::unique_ptr<TXImageCollection> m_images;
};

// Image boxes placed in data modules, found by component name. The list does
// not own the boxes; they must outlive their use through it.
class TXImagesBoxList {
 public:
  void Add(TXImagesBox& box) { m_boxes.push_back(&box); }
  void Remove(const TXImagesBox& box);
  int Count() const { return static_cast<int>(m_boxes.size()); }
  TXImagesBox& operator[](int index) const { return *m_boxes.at(static_cast<size_t>(index)); }

  // The first box whose Name equals `name` exactly (case-sensitive); -1 or null when none.
  int IndexOf(std::string_view name) const;
  TXImagesBox* Find(std::string_view name) const;

 private:
  std::vector<TXImagesBox*> m_boxes;
};

}  // namespace kelo
