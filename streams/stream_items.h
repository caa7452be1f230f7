#pragma once

// Stream items and boxes: collection items that own one stream object, the
// collection of them (optionally kept sorted by name), and the two components
// that carry files inside the program's data modules: TXStreamBox (one stream
// object, published as Data) and TXStreamsBox (a collection, published as
// Streams).

#include <memory>
#include <string>
#include <string_view>

#include "streams/stream_object.h"
#include "persist/component.h"
#include "persist/localized.h"

namespace kelo {

// A collection item that owns one stream object. Its published Name is the
// item's display name. Subclasses publish the object (TXStreamItem as Data).
class TXCustomStreamItem : public TXLocalizedCollectionItem, public IXStreamData, public IXDataStorable {
  KELO_PERSISTENT(TXCustomStreamItem)
 public:
  TXCustomStreamItem() : TXCustomStreamItem(std::make_unique<TXStreamObject>()) {}
  ~TXCustomStreamItem() override;

  const std::string& Name() const { return m_name; }
  void SetName(std::string_view name) { m_name = name; }
  std::string DisplayName() const override { return m_name; }
  void SetDisplayName(std::string_view name) override { m_name = name; }

  TXStreamObject& Data() const { return *m_data; }

  // From another stream item: LgID, name and data; from a bare stream object: the data.
  bool AssignFrom(const TXPersistent& source) override;
  // Clears the data.
  void Clear() override;
  bool IsEmpty() const override { return m_data->IsEmpty(); }
  // Passed to the data.
  virtual void SetStoreData(bool store) { m_data->SetStoreData(store); }
  void SetEmbedData(bool embed) override { SetStoreData(embed); }
  // "Data": the data's bytes.
  TXMemoryStream* StreamData(std::string_view name) override { return m_data->StreamData(name); }

 protected:
  // For subclasses whose data is a stream object of their own class (pictures).
  explicit TXCustomStreamItem(std::unique_ptr<TXStreamObject> data);

 private:
  std::string m_name;
  std::unique_ptr<TXStreamObject> m_data;
};

class TXStreamItem : public TXCustomStreamItem {
  KELO_PERSISTENT(TXStreamItem)
 public:
  TXStreamObject* DataObject() const { return &Data(); }
};

// Stream items, optionally kept sorted by Name (ascending, ignoring case) when
// items are copied in.
class TXStreamCollection : public TXLocalizedCollection {
  KELO_PERSISTENT(TXStreamCollection)
 public:
  explicit TXStreamCollection(TXPersistent* owner = nullptr);

  TXStreamItem& Item(int index) const { return static_cast<TXStreamItem&>(TXOwnedCollection::Item(index)); }
  TXStreamItem* Add() { return static_cast<TXStreamItem*>(TXOwnedCollection::Add()); }

  bool Sorted() const { return m_sorted; }
  void SetSorted(bool sorted) { m_sorted = sorted; }
  // Orders the items by Name, ignoring case; items of equal names keep their order.
  void Sort();

  // Copies the items of a collection, then sorts when the sorted flag is set.
  bool AssignFrom(const TXPersistent& source) override;

 private:
  bool m_sorted = false;
};

// The first item, in collection order, whose Name equals `name` ignoring case; null when none.
TXCustomStreamItem* FindStream(const TXOwnedCollection& collection, std::string_view name);

class TXStreamBox : public TXComponent {
  KELO_PERSISTENT(TXStreamBox)
 public:
  TXStreamBox();
  ~TXStreamBox() override;
  TXStreamObject& Data() const { return *m_data; }
  TXStreamObject* DataObject() const { return m_data.get(); }

  // From a stream box: its Data.
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

 private:
  std::unique_ptr<TXStreamObject> m_data;
};

class TXStreamsBox : public TXComponent {
  KELO_PERSISTENT(TXStreamsBox)
 public:
  TXStreamsBox();
  ~TXStreamsBox() override;
  TXStreamCollection& Streams() const { return *m_streams; }
  TXStreamCollection* StreamsObject() const { return m_streams.get(); }

  // From a streams box: empties the collection and copies every item of the
  // source, sorted afterwards when the collection's sorted flag is set.
  bool AssignFrom(const TXPersistent& source) override;

 private:
  std::unique_ptr<TXStreamCollection> m_streams;
};

}  // namespace kelo
