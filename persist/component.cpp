/*
 * Implements the reflected component classes, each StaticClass building its property list once
 * with TXClassBuilder. TXComponent forms an ownership tree: children are held as unique_ptr, and
 * each keeps a raw owner pointer that InsertComponent and RemoveComponent keep in step.
 * TXObjectComponent either owns or borrows its object, with m_obj the pointer in use and m_owned
 * set only when owned. TXObjectItem always owns its object.
 */
#include "persist/component.h"

namespace kelo {

// --- TXComponent

const TXClassInfo& TXComponent::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXComponent, TXPersistent>("TXComponent")
      .String("Name", &TXComponent::Name, &TXComponent::SetName, "", false)  // in the object line, not a property line
      .Int("Tag", &TXComponent::Tag, &TXComponent::SetTag, 0)
      .Build();
  return info;
}

// Children are destroyed last-inserted first, each while this owner is still intact.
TXComponent::~TXComponent() {
  while (!m_components.empty()) m_components.pop_back();
}

TXComponent& TXComponent::InsertComponent(std::unique_ptr<TXComponent> child) {
  // A child already owned elsewhere is first detached from its old owner, so no two vectors ever
  // hold it.
  if (child->m_owner) child = child->m_owner->RemoveComponent(*child);
  child->m_owner = this;
  m_components.push_back(std::move(child));
  return *m_components.back();
}

// Matches by address, not by name; a component that is not a direct child yields null and stays
// where it is.
std::unique_ptr<TXComponent> TXComponent::RemoveComponent(TXComponent& child) {
  for (auto it = m_components.begin(); it != m_components.end(); ++it) {
    if (it->get() != &child) continue;
    std::unique_ptr<TXComponent> removed = std::move(*it);
    m_components.erase(it);
    removed->m_owner = nullptr;
    return removed;
  }
  return nullptr;
}

TXComponent* TXComponent::FindComponent(std::string_view name) const {
  // An empty name never matches, so unnamed children cannot be found; among duplicate names the
  // first inserted wins.
  if (name.empty()) return nullptr;
  for (const auto& c : m_components)
    if (SameText(c->m_name, name)) return c.get();
  return nullptr;
}

// Keys are stored exactly as given, so names that differ only in case coexist, and FindMethod
// returns whichever sorts first.
void TXComponent::PublishMethod(std::string name, TXMethod method) { m_methods[std::move(name)] = std::move(method); }

TXMethod TXComponent::FindMethod(std::string_view name) const {
  for (const auto& [n, m] : m_methods)
    if (SameText(n, name)) return m;
  return {};
}

// --- TXObjectComponent

const TXClassInfo& TXObjectComponent::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXObjectComponent, TXComponent>("TXObjectComponent")
      .String("ObjClassName", &TXObjectComponent::ObjClassName, &TXObjectComponent::SetObjClassName, "")
      .Object("Obj", &TXObjectComponent::Obj)
      .Build();
  return info;
}

TXObjectComponent::~TXObjectComponent() = default;

std::string TXObjectComponent::ObjClassName() const { return m_obj ? m_obj->ClassName() : m_className; }

void TXObjectComponent::SetObjClassName(const std::string& name) {
  // While loading, the name is ignored rather than stored; a name equal apart from case changes
  // nothing.
  if (m_loading || SameText(name, ObjClassName())) return;
  ForgetObj();
  m_className = name;
}

void TXObjectComponent::SetObj(TXPersistent* obj) {
  // Passing the pointer already in use, owned or not, keeps it; any other pointer frees an owned
  // object first.
  if (obj == m_obj) return;
  m_owned.reset();
  m_obj = obj;
  m_className = obj ? obj->ClassName() : std::string();
}

void TXObjectComponent::SetOwnedObj(std::unique_ptr<TXPersistent> obj) {
  m_obj = obj.get();
  m_className = obj ? obj->ClassName() : std::string();
  m_owned = std::move(obj);
}

std::unique_ptr<TXPersistent> TXObjectComponent::TakeObj() {
  // A borrowed object stays referenced, and m_className is kept after a take.
  if (!m_owned) return nullptr;
  m_obj = nullptr;
  return std::move(m_owned);
}

void TXObjectComponent::ForgetObj() {
  m_obj = nullptr;
  m_owned.reset();
}

// --- TXObjectItem and TXObjectCollection

const TXClassInfo& TXObjectItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXObjectItem, TXCollectionItem>("TXObjectItem")
      .String("ObjClassName", &TXObjectItem::ObjClassName, &TXObjectItem::SetObjClassName, "")
      .Object("Obj", &TXObjectItem::Obj)
      .Build();
  return info;
}

TXObjectItem::~TXObjectItem() = default;

std::string TXObjectItem::ObjClassName() const { return m_obj ? m_obj->ClassName() : m_className; }

void TXObjectItem::SetObjClassName(const std::string& name) {
  if (SameText(name, ObjClassName())) return;
  // The name is kept even when no object could be made, so ObjClassName still reports it.
  m_obj = ClassRegistry().Create(name);
  m_className = name;
}

void TXObjectItem::SetObj(std::unique_ptr<TXPersistent> obj) {
  m_className = obj ? obj->ClassName() : std::string();
  m_obj = std::move(obj);
}

std::unique_ptr<TXPersistent> TXObjectItem::TakeObj() { return std::move(m_obj); }

bool TXObjectItem::AssignFrom(const TXPersistent& source) {
  // A source of another type is refused; a failed copy returns false and leaves this item
  // unchanged.
  auto* src = dynamic_cast<const TXObjectItem*>(&source);
  if (!src) return false;
  if (!src->m_obj) {
    m_obj.reset();
    m_className = src->m_className;
    return true;
  }
  std::unique_ptr<TXPersistent> copy = src->m_obj->ClassInfo().Create();
  if (!copy || !copy->Assign(*src->m_obj)) return false;
  SetObj(std::move(copy));
  return true;
}

void TXObjectItem::Clear() {
  m_obj.reset();
  m_className.clear();
}

const TXClassInfo& TXObjectCollection::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXObjectCollection, TXOwnedCollection>("TXObjectCollection").Build();
  return info;
}

TXObjectCollection::TXObjectCollection(TXPersistent* owner) : TXOwnedCollection(TXObjectItem::StaticClass(), owner) {}

TXObjectItem& TXObjectCollection::AddObject(std::unique_ptr<TXPersistent> obj) {
  auto& item = static_cast<TXObjectItem&>(*Add());
  item.SetObj(std::move(obj));
  return item;
}

}  // namespace kelo
