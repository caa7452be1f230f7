/*
 * Implements the reflection metadata. It covers enum and constant lookup, type-checked property
 * setting, and class infos that merge inherited and own properties. It also holds the virtual
 * constructor and the case-insensitive, lock-guarded class registry.
 */
#include "persist/reflection.h"

#include <algorithm>
#include <mutex>

#include "persist/persistent.h"

namespace kelo {

namespace {

// Only ASCII A to Z are folded; other bytes, UTF-8 sequences included, pass through unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCopy(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), Lower);
  return r;
}

}  // namespace

bool IsObjectKind(TXPropKind kind) {
  switch (kind) {
    case TXPropKind::Object:
    case TXPropKind::StringList:
    case TXPropKind::Collection:
    case TXPropKind::ObjectList:
    case TXPropKind::Interface:
      return true;
    default:
      return false;
  }
}

// Linear search; the first match wins, so names that differ only in case resolve to the lower
// ordinal.
int TXEnumInfo::Find(std::string_view valueName) const {
  for (size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], valueName)) return static_cast<int>(i);
  return -1;
}

std::string_view TXEnumInfo::Name(int64_t ordinal) const {
  // Example: for Boolean, Name(1) is "True", while Name(2) and Name(-1) are empty.
  if (ordinal < 0 || ordinal >= static_cast<int64_t>(names.size())) return {};
  return names[static_cast<size_t>(ordinal)];
}

const TXEnumInfo& BooleanEnum() {
  static const TXEnumInfo info{"Boolean", {"False", "True"}};
  return info;
}

const TXIntConstant* TXIntConstants::FindName(std::string_view name) const {
  for (const TXIntConstant& c : items)
    if (SameText(c.name, name)) return &c;
  return nullptr;
}

// When two constants share a value, the first listed one is answered.
const TXIntConstant* TXIntConstants::FindValue(int32_t value) const {
  for (const TXIntConstant& c : items)
    if (c.value == value) return &c;
  return nullptr;
}

bool TXPropInfo::IsDefault(const TXPersistent& obj) const {
  // Object kinds, properties without a default and those without a getter are never default, so
  // the walker always writes them.
  if (IsObjectKind(kind) || !defaultValue || !get) return false;
  // Variant equality: values of different alternatives never compare equal.
  return get(obj) == *defaultValue;
}

bool TXPropInfo::Set(TXPersistent& obj, const TXValue& value) const {
  // Event properties have no set and are rejected here; they are bound through setEvent.
  if (!set) return false;
  bool ordinal = kind == TXPropKind::Integer || kind == TXPropKind::Int64 || kind == TXPropKind::Enum ||
                 kind == TXPropKind::Set;
  if (ordinal && !std::holds_alternative<int64_t>(value)) return false;
  if (kind == TXPropKind::Float && !std::holds_alternative<double>(value)) return false;
  if (kind == TXPropKind::String && !std::holds_alternative<std::string>(value)) return false;
  // An enum ordinal outside the name list is refused; set masks are not range-checked.
  if (kind == TXPropKind::Enum && enumInfo && enumInfo->Name(std::get<int64_t>(value)).empty()) return false;
  set(obj, value);
  return true;
}

TXClassInfo::TXClassInfo(std::string name, const TXClassInfo* parent, Creator create, std::vector<TXPropInfo> props)
    : m_name(std::move(name)), m_parent(parent), m_create(create), m_own(std::move(props)) {
  // Starting from a copy of the parent's list keeps ancestors' properties first and in their
  // order.
  if (m_parent) m_all.assign(m_parent->m_all.begin(), m_parent->m_all.end());
  for (TXPropInfo& p : m_own) {
    p.declaringClass = this;
    // Case-insensitive match: TXLgObject's LgID finds TXFilerableObject's entry, replaces it at
    // that position and keeps TXFilerableObject as origin.
    auto same = std::find_if(m_all.begin(), m_all.end(), [&](const TXPropInfo* q) { return SameText(q->name, p.name); });
    if (same != m_all.end()) {
      p.originClass = (*same)->originClass;
      *same = &p;  // a redeclaration keeps the inherited position
    } else {
      p.originClass = this;
      m_all.push_back(&p);
    }
  }
}

bool TXClassInfo::InheritsFrom(const TXClassInfo& other) const {
  // The chain starts at this class, so every class inherits from itself.
  for (const TXClassInfo* c = this; c; c = c->m_parent)
    if (c == &other) return true;
  return false;
}

std::unique_ptr<TXPersistent> TXClassInfo::Create() const {
  if (!m_create) return nullptr;
  try {
    std::unique_ptr<TXPersistent> obj = m_create();
    // Set through friendship: Initialize and Reset see psConstructing, and the caller gets the
    // object in psNormal.
    obj->m_state = psConstructing;
    obj->Initialize();
    obj->Reset();
    obj->m_state = psNormal;
    return obj;
  } catch (const std::exception&) {
    // A constructor that fails (a raise, out of memory) makes no object; the
    // caller reports the class it could not create.
    return nullptr;
  }
}

const TXPropInfo* TXClassInfo::FindProperty(std::string_view name) const {
  for (const TXPropInfo* p : m_all)
    if (SameText(p->name, name)) return p;
  return nullptr;
}

void TXClassRegistry::Register(const TXClassInfo& info) {
  std::unique_lock guard(m_lock);
  // emplace leaves an existing key untouched, so a second registration of a name, in any case,
  // keeps the first class.
  m_classes.emplace(LowerCopy(info.Name()), &info);
}

void TXClassRegistry::Unregister(std::string_view name) {
  std::unique_lock guard(m_lock);
  m_classes.erase(LowerCopy(name));
}

const TXClassInfo* TXClassRegistry::Find(std::string_view name) const {
  // Lookups share the lock and can run together; Register and Unregister take it exclusively.
  std::shared_lock guard(m_lock);
  auto it = m_classes.find(LowerCopy(name));
  return it == m_classes.end() ? nullptr : it->second;
}

std::vector<const TXClassInfo*> TXClassRegistry::Classes() const {
  std::vector<const TXClassInfo*> classes;
  {
    std::shared_lock guard(m_lock);
    for (const auto& entry : m_classes) classes.push_back(entry.second);
  }
  // Sorted after the lock is released, by exact byte order of the names, so upper-case letters
  // sort before lower-case.
  std::sort(classes.begin(), classes.end(),
            [](const TXClassInfo* a, const TXClassInfo* b) { return a->Name() < b->Name(); });
  return classes;
}

std::unique_ptr<TXPersistent> TXClassRegistry::Create(std::string_view name) const {
  const TXClassInfo* info = Find(name);
  return info ? info->Create() : nullptr;
}

TXClassRegistry& ClassRegistry() {
  // Never deleted, so the registry stays reachable for the whole process lifetime.
  static TXClassRegistry* registry = new TXClassRegistry;  // lives until the process ends
  return *registry;
}

}  // namespace kelo
