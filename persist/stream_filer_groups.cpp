/*
 * Builds stream filer groups and the persistent classes they store. The data group turns the
 * stream names it was given into extras: on save, each name that an object answers through
 * IXStreamData is registered with the data index, and on load the same streams are bound so the
 * stored bytes land in them. TXLInfoItem, TXL and TXLC declare their published properties through
 * class builders and copy and reset only those. The descriptor group refuses, after reading, a TXL
 * whose layout is unsupported. The descriptor filer adds that group for a TXL root, or for the TXL
 * held by a TXLC root.
 */
#include "persist/stream_filer_groups.h"

#include "core/errors.h"
#include "persist/property_copy.h"
#include "persist/stream_filer_data.h"

namespace kelo {

// --- TXRStreamDataFilerGroup ---

TXRStreamDataFilerGroup::TXRStreamDataFilerGroup(std::string name, uint32_t itemTableKind,
                                                 std::vector<std::string> objectExtras,
                                                 std::vector<std::string> itemExtras)
    : m_objectExtras(std::move(objectExtras)), m_itemExtras(std::move(itemExtras)) {
  SetName(std::move(name));
  // Keeps the base object table kind and replaces only the item table kind.
  SetTableKinds(ObjectTableKind(), itemTableKind);
}

void TXRStreamDataFilerGroup::Register(TXPersistent* obj, const std::vector<std::string>& names) {
  auto* data = dynamic_cast<IXStreamData*>(obj);
  // An object without IXStreamData contributes no extras, and a name it answers with null is
  // skipped, so the table declares entries only for streams that exist.
  if (!data) return;
  for (const std::string& name : names)
    if (TXMemoryStream* stream = data->StreamData(name)) DataIndex().Register(name, stream);
}

// Mirrors Register on load, binding the same names so the stored bytes are written into the
// object's own streams.
void TXRStreamDataFilerGroup::Bind(TXPersistent* obj, const std::vector<std::string>& names) {
  auto* data = dynamic_cast<IXStreamData*>(obj);
  if (!data) return;
  for (const std::string& name : names)
    if (TXMemoryStream* stream = data->StreamData(name)) DataIndex().Bind(name, stream);
}

void TXRStreamDataFilerGroup::RegisterObjectExtras() { Register(Object(), m_objectExtras); }
void TXRStreamDataFilerGroup::BindObjectExtras() { Bind(Object(), m_objectExtras); }
void TXRStreamDataFilerGroup::RegisterItemExtras(TXPersistent& item) { Register(&item, m_itemExtras); }
void TXRStreamDataFilerGroup::BindItemExtras(TXPersistent& item) { Bind(&item, m_itemExtras); }

// --- TXLInfoItem, TXL, TXLC ---

const TXClassInfo& TXLInfoItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXLInfoItem, TXPersistentItem>("TXLInfoItem")
      .String("Value", &TXLInfoItem::Value, &TXLInfoItem::SetValue, "")
      .Build();
  return info;
}

bool TXLInfoItem::AssignFrom(const TXPersistent& source) {
  // Assigns the TXPersistentItem part first, then this class's own published properties.
  return AssignParentThenPublished<TXLInfoItem, TXPersistentItem>(*this, source);
}

// Resets only the properties published after those of TXPersistentItem.
void TXLInfoItem::Clear() { ResetPublishedAfter<TXLInfoItem, TXPersistentItem>(*this); }

const TXClassInfo& TXL::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXL, TXFilerablePersistent>("TXL")
      .Int("LType", &TXL::LType, &TXL::SetLType, 0)
      .Int("ARType", &TXL::ARType, &TXL::SetARType, 0)
      .Int("AWType", &TXL::AWType, &TXL::SetAWType, 0)
      .Int("LC", &TXL::LC, &TXL::SetLC, 0)
      .String("LP", &TXL::LP, &TXL::SetLP, "")
      .Object("Info", &TXL::InfoObject)
      .Build();
  return info;
}

// The Info collection creates TXLInfoItem elements and is given this TXL as its owner.
TXL::TXL() : m_info(std::make_unique<TXPersistentCollection>(TXLInfoItem::StaticClass(), this)) {}

TXL::~TXL() = default;

bool TXL::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

void TXL::Clear() { ResetPublished(*this); }

const TXClassInfo& TXLC::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXLC, TXComponent>("TXLC").Object("L", &TXLC::LObject).Build();
  return info;
}

TXLC::TXLC() : m_l(std::make_unique<TXL>()) {}

TXLC::~TXLC() = default;

bool TXLC::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

void TXLC::Clear() { ResetPublished(*this); }

// --- TXRLStreamFilerGroup and the filers ---

TXRLStreamFilerGroup::TXRLStreamFilerGroup() {
  SetName("XXL");
  // Element tables of this group use item table kind 200.
  SetTableKinds(ObjectTableKind(), 200);
}

bool TXRLStreamFilerGroup::AfterReadObject() {
  auto* l = dynamic_cast<TXL*>(Object());
  // An object that is not a TXL, or a supported layout, passes; otherwise the group fails with
  // ecDescriptor and a message listing the three type values.
  if (!l || l->Supported()) return true;
  return Fail(ecDescriptor, l->LType(),
              "unsupported package layout (LType " + std::to_string(l->LType()) + ", ARType " +
                  std::to_string(l->ARType()) + ", AWType " + std::to_string(l->AWType()) + ")");
}

// Containers are written with these five values and the name "Data", and on load a container whose
// signature differs is refused.
TXRStreamObjectFiler::TXRStreamObjectFiler() { SetSignature({{3000, 0, 0, 0, 0}, "Data"}); }

void TXRLStreamFiler::Setup(TXPersistent* root, int selector, const TXOptionSet& options) {
  TXRStreamFiler::Setup(root, selector, options);
  // A root that is neither a TXLC nor a TXL gets only the groups from the base setup.
  if (auto* lc = dynamic_cast<TXLC*>(root))
    AddDescriptorGroup(lc->L());
  else if (auto* l = dynamic_cast<TXL*>(root))
    AddDescriptorGroup(*l);
}

TXRLStreamFilerGroup& TXRLStreamFiler::AddDescriptorGroup(TXL& descriptor) {
  return Groups().Add<TXRLStreamFilerGroup>(&descriptor);
}

void RegisterStreamFilerClasses(TXClassRegistry& registry) {
  registry.Register<TXDataIndexItem>();
  registry.Register<TXDataIndexCollection>();
  registry.Register<TXDataIndex>();
  registry.Register<TXLInfoItem>();
  registry.Register<TXL>();
  registry.Register<TXLC>();
}

}  // namespace kelo
