#pragma once

// The stream filer's group classes and filers.
//
//   class                       default name   item table kind   binds
//   TXRStreamItemsFilerGroup    "Streams"      2                 item extra "Data"
//   TXRStreamObjectFilerGroup   "Data"         3                 object extra "Data"
//   TXRImageFilerGroup          "Images"       1000              item extra "Data"
//   TXRThnImageFilerGroup       "Images"       1000              item extras "Data" and "ThnData"
//   TXRImageItemFilerGroup      "Data"         3                 object extra "Data"
//   TXRLStreamFilerGroup        "XXL"          200               nothing; checks the descriptor
//
// The extras are bound through IXStreamData (persist/stream_filer_data.h): an
// element or group object that answers a stream for the name has it stored as
// an entry of its own; stream objects and items, image items and thumbnail
// image items answer as their classes say.
//
// TXL is the descriptor every package stores in its "XXL" group; a descriptor
// whose LType, ARType or AWType is not 0 describes a layout this program does
// not know, and loading fails with ecDescriptor (43).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "persist/collection.h"
#include "persist/component.h"
#include "persist/stream_filer.h"

namespace kelo {

// A stream group that binds named stream extras of its group object and its
// elements through IXStreamData.
class TXRStreamDataFilerGroup : public TXRStreamFilerGroup {
 protected:
  TXRStreamDataFilerGroup(std::string name, uint32_t itemTableKind, std::vector<std::string> objectExtras,
                          std::vector<std::string> itemExtras);

  void RegisterObjectExtras() override;
  void BindObjectExtras() override;
  void RegisterItemExtras(TXPersistent& item) override;
  void BindItemExtras(TXPersistent& item) override;

 private:
  void Register(TXPersistent* obj, const std::vector<std::string>& names);
  void Bind(TXPersistent* obj, const std::vector<std::string>& names);

  std::vector<std::string> m_objectExtras;
  std::vector<std::string> m_itemExtras;
};

class TXRStreamItemsFilerGroup : public TXRStreamDataFilerGroup {
 public:
  TXRStreamItemsFilerGroup() : TXRStreamDataFilerGroup("Streams", 2, {}, {"Data"}) {}
};

class TXRStreamObjectFilerGroup : public TXRStreamDataFilerGroup {
 public:
  TXRStreamObjectFilerGroup() : TXRStreamDataFilerGroup("Data", 3, {"Data"}, {}) {}
};

class TXRImageFilerGroup : public TXRStreamDataFilerGroup {
 public:
  TXRImageFilerGroup() : TXRStreamDataFilerGroup("Images", 1000, {}, {"Data"}) {}

 protected:
  explicit TXRImageFilerGroup(std::vector<std::string> itemExtras)
      : TXRStreamDataFilerGroup("Images", 1000, {}, std::move(itemExtras)) {}
};

class TXRThnImageFilerGroup : public TXRImageFilerGroup {
 public:
  TXRThnImageFilerGroup() : TXRImageFilerGroup({"Data", "ThnData"}) {}
};

class TXRImageItemFilerGroup : public TXRStreamDataFilerGroup {
 public:
  TXRImageItemFilerGroup() : TXRStreamDataFilerGroup("Data", 3, {"Data"}, {}) {}
};

// A name/value pair of a descriptor's Info.
class TXLInfoItem : public TXPersistentItem {
  KELO_PERSISTENT(TXLInfoItem)
 public:
  const std::string& Value() const { return m_value; }
  void SetValue(std::string_view value) { m_value = value; }
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

 private:
  std::string m_value;
};

// The layout descriptor of a package. This program writes every type as 0.
class TXL : public TXFilerablePersistent {
  KELO_PERSISTENT(TXL)
 public:
  TXL();
  ~TXL() override;

  uint16_t LType() const { return m_lType; }
  void SetLType(uint16_t v) { m_lType = v; }
  uint16_t ARType() const { return m_arType; }
  void SetARType(uint16_t v) { m_arType = v; }
  uint16_t AWType() const { return m_awType; }
  void SetAWType(uint16_t v) { m_awType = v; }
  uint32_t LC() const { return m_lc; }
  void SetLC(uint32_t v) { m_lc = v; }
  const std::string& LP() const { return m_lp; }
  void SetLP(std::string_view v) { m_lp = v; }
  TXPersistentCollection& Info() const { return *m_info; }
  TXPersistentCollection* InfoObject() const { return m_info.get(); }

  // True when every type is 0, the only layout this program reads.
  bool Supported() const { return m_lType == 0 && m_arType == 0 && m_awType == 0; }

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

 private:
  uint16_t m_lType = 0;
  uint16_t m_arType = 0;
  uint16_t m_awType = 0;
  uint32_t m_lc = 0;
  std::string m_lp;
  std::unique_ptr<TXPersistentCollection> m_info;
};

// A component that owns one descriptor, published as L.
class TXLC : public TXComponent {
  KELO_PERSISTENT(TXLC)
 public:
  TXLC();
  ~TXLC() override;
  TXL& L() const { return *m_l; }
  TXL* LObject() const { return m_l.get(); }
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

 private:
  std::unique_ptr<TXL> m_l;
};

// The "XXL" group: stores a TXL and refuses (43) a descriptor it does not support.
class TXRLStreamFilerGroup : public TXRStreamFilerGroup {
 public:
  TXRLStreamFilerGroup();
  bool AfterReadObject() override;
};

// A stream filer with the signature (3000, 0, 0, 0, 0) "Data"; subclasses add the groups.
class TXRStreamObjectFiler : public TXRStreamFiler {
 public:
  TXRStreamObjectFiler();
};

// A stream filer that, set up with a TXLC (or a TXL), stores its descriptor in
// an "XXL" group first. The package filers derive from it.
class TXRLStreamFiler : public TXRStreamFiler {
 public:
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override;
  // Adds the "XXL" group bound to `descriptor`.
  TXRLStreamFilerGroup& AddDescriptorGroup(TXL& descriptor);
};

// Registers the classes of the stream filer that files name (RegisterPersistClasses calls it).
void RegisterStreamFilerClasses(TXClassRegistry& registry);

}  // namespace kelo
