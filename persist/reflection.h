#pragma once

// Reflection: published properties and the class registry.
//
// Every stored class describes its published properties once, as a table with
// one line per property: name, accessor, default and stored flag. The XML and
// form-text writers and readers walk these tables (persist/property_walker.h);
// they never name a concrete class. Files store class names, so every class a
// file may name is registered by name, explicitly, by its library's
// registration function (no static-initialiser self-registration: objects in a
// static library that nothing references would be dropped by the linker).
//
// TYPICAL USAGE
//
//   // size_object.h
//   class TXSizeObject : public TXPersistent {
//     KELO_PERSISTENT(TXSizeObject)
//    public:
//     int32_t Width() const { return m_width; }
//     void SetWidth(int32_t w);
//     int32_t m_height = 0;
//    private:
//     int32_t m_width = 0;
//   };
//
//   // size_object.cpp: ancestors' properties come first, then these, in order.
//   const TXClassInfo& TXSizeObject::StaticClass() {
//     static const TXClassInfo info = TXClassBuilder<TXSizeObject, TXPersistent>("TXSizeObject")
//         .Int("Width", &TXSizeObject::Width, &TXSizeObject::SetWidth, 0)   // getter, setter, default
//         .Int("Height", &TXSizeObject::m_height, kNoDefault)               // field, always written
//         .Build();
//     return info;
//   }
//
//   // the library's registration function, called at start-up and by tests:
//   void RegisterMyClasses(TXClassRegistry& r) { r.Register<TXSizeObject>(); }
//
// Builder lines by kind (each takes an optional last argument: the stored flag,
// `false`, or a `bool (T::*)() const` predicate):
//   Int / Color / IndexedInt / IndexedColor   32-bit and smaller integers (colours name their constants)
//   Int64, Float, String                       field or getter+setter, then the default
//   Enum(name, accessor, enumInfo, default), Bool(name, accessor, default)
//   Set(name, accessor, enumInfo, default)     a bit mask, bit n = element n
//   Object(name, accessor)                     owned sub-object (unique_ptr field, embedded field or
//                                              getter); string lists, collections and object lists are
//                                              recognised from the declared type
//   Interface(name, getter)                    an object reached through an interface (the getter
//                                              answers the implementing TXPersistent)
//   Event(name, field)                         a TXEvent field, bound by name in form text
// kNoDefault as the default means "always written".
//
// Class infos are function-local statics: built on first use, thread-safe,
// alive until the process ends; pointers to them and to their properties stay valid.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/text.h"

namespace kelo {

class TXPersistent;
class TXClassInfo;
class TXStringList;
class TXOwnedCollection;
class TXObjectList;

enum class TXPropKind : uint8_t {
  Integer,     // 8- to 32-bit integers, colours
  Int64,
  Float,       // double (also date-time values)
  String,      // UTF-8 text
  Enum,        // enumerations, Boolean included
  Set,         // a set of enumeration elements as a bit mask
  Object,      // an owned sub-object
  StringList,  // an owned TXStringList
  Collection,  // an owned collection
  ObjectList,  // an owned TXObjectList
  Interface,   // an object reached through an interface
  Event,       // a TXEvent: a method bound by name
};

bool IsObjectKind(TXPropKind kind);

// A property value: ordinal kinds (Integer, Int64, Enum, Set) hold int64_t,
// Float holds double, String and Event (the handler's name) hold std::string.
using TXValue = std::variant<int64_t, double, std::string>;

inline constexpr std::nullopt_t kNoDefault = std::nullopt;

// Property, enumeration and class names compare without regard to case (SameText).

// The names of an enumeration's values by ordinal (also the elements of sets).
struct TXEnumInfo {
  std::string name;
  std::vector<std::string> names;

  int Find(std::string_view valueName) const;  // -1 when unknown (case-insensitive)
  std::string_view Name(int64_t ordinal) const;  // empty when out of range
};
const TXEnumInfo& BooleanEnum();  // False, True

// Named integer constants of a property's type (colour names such as clWhite).
struct TXIntConstant {
  std::string_view name;
  int32_t value;
};
struct TXIntConstants {
  std::string_view typeName;
  std::span<const TXIntConstant> items;

  const TXIntConstant* FindName(std::string_view name) const;  // case-insensitive
  const TXIntConstant* FindValue(int32_t value) const;
};

// A method that an event property refers to, with the name it was bound by.
using TXMethod = std::function<void(TXPersistent& sender)>;
struct TXEvent {
  std::string name;
  TXMethod code;
  explicit operator bool() const { return static_cast<bool>(code); }
  void operator()(TXPersistent& sender) const {
    if (code) code(sender);
  }
};

// One published property. Accessors take the object as its most general type;
// the builder checks the class.
struct TXPropInfo {
  std::string name;
  TXPropKind kind = TXPropKind::Integer;
  const TXEnumInfo* enumInfo = nullptr;        // Enum, Set
  const TXIntConstants* constants = nullptr;   // Integer: named constants, may be null
  const TXClassInfo* declaringClass = nullptr;
  // The class that first declared the name: a redeclaration (to change the
  // default) keeps the inherited property's origin.
  const TXClassInfo* originClass = nullptr;

  std::function<TXValue(const TXPersistent&)> get;                // simple kinds
  std::function<void(TXPersistent&, const TXValue&)> set;         // simple kinds; null when read-only
  std::function<TXPersistent*(const TXPersistent&)> object;       // object kinds; may return null
  std::function<void(TXPersistent&, TXEvent)> setEvent;            // Event
  std::optional<TXValue> defaultValue;                             // none: always written
  std::function<bool(const TXPersistent&)> stored;                 // null: stored

  bool IsStored(const TXPersistent& obj) const { return !stored || stored(obj); }
  // True when the value equals the declared default (never for object kinds).
  bool IsDefault(const TXPersistent& obj) const;
  TXValue Get(const TXPersistent& obj) const { return get(obj); }
  // Sets a value of the property's own kind; false when read-only or of another type.
  bool Set(TXPersistent& obj, const TXValue& value) const;
  TXPersistent* GetObject(const TXPersistent& obj) const { return object ? object(obj) : nullptr; }
};

// Per class: name, parent, virtual constructor and published properties.
class TXClassInfo {
 public:
  using Creator = std::unique_ptr<TXPersistent> (*)();

  TXClassInfo(std::string name, const TXClassInfo* parent, Creator create, std::vector<TXPropInfo> props);
  TXClassInfo(const TXClassInfo&) = delete;
  TXClassInfo& operator=(const TXClassInfo&) = delete;

  const std::string& Name() const { return m_name; }
  const TXClassInfo* Parent() const { return m_parent; }
  bool InheritsFrom(const TXClassInfo& other) const;

  // The virtual constructor: a new object in its cleared state (Initialize, then
  // Reset, have run). Null for abstract classes and when construction throws.
  bool CanCreate() const { return m_create != nullptr; }
  std::unique_ptr<TXPersistent> Create() const;

  // All published properties, the ancestors' first, each class's in declaration
  // order. A class that redeclares an inherited name (to change its default)
  // replaces the inherited entry in place.
  std::span<const TXPropInfo* const> Properties() const { return m_all; }
  const TXPropInfo* FindProperty(std::string_view name) const;  // case-insensitive

 private:
  std::string m_name;
  const TXClassInfo* m_parent;
  Creator m_create;
  std::vector<TXPropInfo> m_own;
  std::vector<const TXPropInfo*> m_all;
};

// The process-wide map from class name to class.
class TXClassRegistry {
 public:
  // A name registered twice keeps its first class.
  void Register(const TXClassInfo& info);
  template <class T>
  void Register() { Register(T::StaticClass()); }
  void Unregister(std::string_view name);

  const TXClassInfo* Find(std::string_view name) const;  // case-insensitive; null when unknown
  // An object of the named class, or null when unknown, abstract or throwing.
  std::unique_ptr<TXPersistent> Create(std::string_view name) const;
  // Every registered class, ordered by name.
  std::vector<const TXClassInfo*> Classes() const;

 private:
  mutable std::shared_mutex m_lock;
  std::unordered_map<std::string, const TXClassInfo*> m_classes;  // key: lower-case name
};

TXClassRegistry& ClassRegistry();

// Declares the class-info functions; the .cpp defines StaticClass() with a TXClassBuilder.
#define KELO_PERSISTENT(Class)                                 \
 public:                                                      \
  static const ::kelo::TXClassInfo& StaticClass();            \
  const ::kelo::TXClassInfo& ClassInfo() const override {     \
    return StaticClass();                                     \
  }                                                           \
                                                              \
 private:

// ---------------------------------------------------------------------------
// The builder. T is the class being described, Base its parent class (void
// only for the root class).

namespace reflection_detail {

template <class T>
struct UniquePtrTarget {
  using type = void;
};
template <class U, class D>
struct UniquePtrTarget<std::unique_ptr<U, D>> {
  using type = U;
};

template <class U>
constexpr TXPropKind ObjectKindOf() {
  if constexpr (std::is_base_of_v<TXStringList, U>) return TXPropKind::StringList;
  else if constexpr (std::is_base_of_v<TXOwnedCollection, U>) return TXPropKind::Collection;
  else if constexpr (std::is_base_of_v<TXObjectList, U>) return TXPropKind::ObjectList;
  else return TXPropKind::Object;
}

template <class V>
concept Ordinal = std::is_integral_v<V> || std::is_enum_v<V>;

template <class V>
int64_t ToOrd(V v) {
  if constexpr (std::is_enum_v<V>) return static_cast<int64_t>(static_cast<std::underlying_type_t<V>>(v));
  else return static_cast<int64_t>(v);
}

template <class V>
V FromOrd(int64_t v) {
  if constexpr (std::is_same_v<V, bool>) return v != 0;
  else if constexpr (std::is_enum_v<V>) return static_cast<V>(static_cast<std::underlying_type_t<V>>(v));
  else return static_cast<V>(v);
}

template <class V>
using Bare = std::remove_cvref_t<V>;

}  // namespace reflection_detail

// The stored flag of a builder line: true, false, or a predicate method of T.
template <class T>
class TXStored {
 public:
  TXStored(bool stored = true) : m_fixed(stored) {}  // NOLINT: implicit on purpose
  TXStored(bool (T::*pred)() const) : m_pred(pred) {}  // NOLINT
  std::function<bool(const TXPersistent&)> Make() const {
    if (m_pred) {
      auto pred = m_pred;
      return [pred](const TXPersistent& o) { return (static_cast<const T&>(o).*pred)(); };
    }
    if (m_fixed) return nullptr;
    return [](const TXPersistent&) { return false; };
  }

 private:
  bool m_fixed = true;
  bool (T::*m_pred)() const = nullptr;
};

const TXIntConstants& ColorConstants();  // defined in persist/color_constants.cpp

template <class T, class Base>
class TXClassBuilder {
 public:
  using Stored = TXStored<T>;
  using OptOrd = std::optional<int64_t>;

  explicit TXClassBuilder(std::string name) : m_name(std::move(name)) {}

  // --- integers (8 to 32 bit) and colours
  template <reflection_detail::Ordinal V>
  TXClassBuilder& Int(std::string_view name, V T::*field, OptOrd def = 0, Stored stored = {}) {
    return AddOrd(name, TXPropKind::Integer, nullptr, FieldGet(field), FieldSet(field), def, stored);
  }
  template <class G, class S>
    requires std::is_member_function_pointer_v<G> && std::is_member_function_pointer_v<S>
  TXClassBuilder& Int(std::string_view name, G getter, S setter, OptOrd def = 0, Stored stored = {}) {
    return AddOrd(name, TXPropKind::Integer, nullptr, MethodGet(getter), MethodSet(setter), def, stored);
  }
  template <class G, class S>
  TXClassBuilder& IndexedInt(std::string_view name, int index, G getter, S setter, OptOrd def = 0,
                             Stored stored = {}) {
    return AddOrd(name, TXPropKind::Integer, nullptr, IndexedGet(index, getter), IndexedSet(index, setter), def,
                  stored);
  }
  template <reflection_detail::Ordinal V>
  TXClassBuilder& Color(std::string_view name, V T::*field, OptOrd def, Stored stored = {}) {
    Int(name, field, def, stored);
    m_props.back().constants = &ColorConstants();
    return *this;
  }
  template <class G, class S>
  TXClassBuilder& IndexedColor(std::string_view name, int index, G getter, S setter, OptOrd def,
                               Stored stored = {}) {
    IndexedInt(name, index, getter, setter, def, stored);
    m_props.back().constants = &ColorConstants();
    return *this;
  }
  // Attaches named constants (for example cursor names) to the last property.
  TXClassBuilder& WithConstants(const TXIntConstants& constants) {
    m_props.back().constants = &constants;
    return *this;
  }

  // --- 64-bit integers
  template <reflection_detail::Ordinal V>
  TXClassBuilder& Int64(std::string_view name, V T::*field, OptOrd def = 0, Stored stored = {}) {
    return AddOrd(name, TXPropKind::Int64, nullptr, FieldGet(field), FieldSet(field), def, stored);
  }
  template <class G, class S>
    requires std::is_member_function_pointer_v<G>
  TXClassBuilder& Int64(std::string_view name, G getter, S setter, OptOrd def = 0, Stored stored = {}) {
    return AddOrd(name, TXPropKind::Int64, nullptr, MethodGet(getter), MethodSet(setter), def, stored);
  }

  // --- enumerations, Booleans, sets
  template <reflection_detail::Ordinal V>
  TXClassBuilder& Enum(std::string_view name, V T::*field, const TXEnumInfo& info, OptOrd def = 0,
                       Stored stored = {}) {
    return AddOrd(name, TXPropKind::Enum, &info, FieldGet(field), FieldSet(field), def, stored);
  }
  template <class G, class S>
    requires std::is_member_function_pointer_v<G>
  TXClassBuilder& Enum(std::string_view name, G getter, S setter, const TXEnumInfo& info, OptOrd def = 0,
                       Stored stored = {}) {
    return AddOrd(name, TXPropKind::Enum, &info, MethodGet(getter), MethodSet(setter), def, stored);
  }
  TXClassBuilder& Bool(std::string_view name, bool T::*field, std::optional<bool> def = false, Stored stored = {}) {
    return Enum(name, field, BooleanEnum(), ToOpt(def), stored);
  }
  template <class G, class S>
    requires std::is_member_function_pointer_v<G>
  TXClassBuilder& Bool(std::string_view name, G getter, S setter, std::optional<bool> def = false,
                       Stored stored = {}) {
    return Enum(name, getter, setter, BooleanEnum(), ToOpt(def), stored);
  }
  template <reflection_detail::Ordinal V>
  TXClassBuilder& Set(std::string_view name, V T::*field, const TXEnumInfo& elements, OptOrd def = 0,
                      Stored stored = {}) {
    return AddOrd(name, TXPropKind::Set, &elements, FieldGet(field), FieldSet(field), def, stored);
  }
  template <class G, class S>
    requires std::is_member_function_pointer_v<G>
  TXClassBuilder& Set(std::string_view name, G getter, S setter, const TXEnumInfo& elements, OptOrd def = 0,
                      Stored stored = {}) {
    return AddOrd(name, TXPropKind::Set, &elements, MethodGet(getter), MethodSet(setter), def, stored);
  }

  // --- floats
  TXClassBuilder& Float(std::string_view name, double T::*field, std::optional<double> def = 0.0,
                        Stored stored = {}) {
    return Add(name, TXPropKind::Float, FieldGetAs<double>(field), FieldSetAs<double>(field), ToOptValue(def), stored);
  }
  template <class G, class S>
    requires std::is_member_function_pointer_v<G>
  TXClassBuilder& Float(std::string_view name, G getter, S setter, std::optional<double> def = 0.0,
                        Stored stored = {}) {
    return Add(name, TXPropKind::Float, MethodGetAs<double>(getter), MethodSetAs<double>(setter), ToOptValue(def),
               stored);
  }

  // --- strings
  TXClassBuilder& String(std::string_view name, std::string T::*field, std::optional<std::string> def = std::string(),
                         Stored stored = {}) {
    return Add(name, TXPropKind::String, FieldGetAs<std::string>(field), FieldSetAs<std::string>(field),
               ToOptValue(def), stored);
  }
  template <class G, class S>
    requires std::is_member_function_pointer_v<G>
  TXClassBuilder& String(std::string_view name, G getter, S setter, std::optional<std::string> def = std::string(),
                         Stored stored = {}) {
    return Add(name, TXPropKind::String, MethodGetAs<std::string>(getter), MethodSetAs<std::string>(setter),
               ToOptValue(def), stored);
  }

  // --- owned sub-objects: a std::unique_ptr<U> field, a U field, or a getter returning U* or U&.
  template <class F>
    requires std::is_member_object_pointer_v<F T::*>
  TXClassBuilder& Object(std::string_view name, F T::*field, Stored stored = {}) {
    using namespace reflection_detail;
    using Ptr = typename UniquePtrTarget<F>::type;
    if constexpr (std::is_void_v<Ptr>) {
      static_assert(std::is_base_of_v<TXPersistent, F>, "an object property holds a TXPersistent");
      return AddObject(name, ObjectKindOf<F>(),
                       [field](const TXPersistent& o) -> TXPersistent* {
                         return const_cast<F*>(&(static_cast<const T&>(o).*field));
                       },
                       stored);
    } else {
      static_assert(std::is_base_of_v<TXPersistent, Ptr>, "an object property holds a TXPersistent");
      return AddObject(name, ObjectKindOf<Ptr>(),
                       [field](const TXPersistent& o) -> TXPersistent* {
                         return (static_cast<const T&>(o).*field).get();
                       },
                       stored);
    }
  }
  template <class G>
    requires std::is_member_function_pointer_v<G>
  TXClassBuilder& Object(std::string_view name, G getter, Stored stored = {}) {
    using R = std::remove_pointer_t<reflection_detail::Bare<std::invoke_result_t<G, const T&>>>;
    return AddObject(name, reflection_detail::ObjectKindOf<R>(), ObjectGetter(getter), stored);
  }
  template <class G>
    requires std::is_member_function_pointer_v<G>
  TXClassBuilder& Interface(std::string_view name, G getter, Stored stored = {}) {
    return AddObject(name, TXPropKind::Interface, ObjectGetter(getter), stored);
  }

  // --- events
  TXClassBuilder& Event(std::string_view name, TXEvent T::*field) {
    TXPropInfo p;
    p.name = name;
    p.kind = TXPropKind::Event;
    p.get = [field](const TXPersistent& o) -> TXValue { return (static_cast<const T&>(o).*field).name; };
    p.setEvent = [field](TXPersistent& o, TXEvent e) { static_cast<T&>(o).*field = std::move(e); };
    p.defaultValue = TXValue(std::string());
    m_props.push_back(std::move(p));
    return *this;
  }

  TXClassInfo Build() {
    const TXClassInfo* parent = nullptr;
    if constexpr (!std::is_void_v<Base>) {
      static_assert(std::is_base_of_v<Base, T>, "the parent class must be a base of the class");
      parent = &Base::StaticClass();
    }
    TXClassInfo::Creator create = nullptr;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      create = []() -> std::unique_ptr<TXPersistent> { return std::make_unique<T>(); };
    return TXClassInfo(std::move(m_name), parent, create, std::move(m_props));
  }

 private:
  using Getter = std::function<TXValue(const TXPersistent&)>;
  using Setter = std::function<void(TXPersistent&, const TXValue&)>;

  static std::optional<int64_t> ToOpt(std::optional<bool> b) {
    return b ? std::optional<int64_t>(*b ? 1 : 0) : std::nullopt;
  }
  template <class V>
  static std::optional<TXValue> ToOptValue(const std::optional<V>& v) {
    return v ? std::optional<TXValue>(TXValue(*v)) : std::nullopt;
  }

  template <class V>
  static Getter FieldGet(V T::*field) {
    return [field](const TXPersistent& o) -> TXValue {
      return reflection_detail::ToOrd(static_cast<const T&>(o).*field);
    };
  }
  template <class V>
  static Setter FieldSet(V T::*field) {
    return [field](TXPersistent& o, const TXValue& v) {
      static_cast<T&>(o).*field = reflection_detail::FromOrd<V>(std::get<int64_t>(v));
    };
  }
  template <class G>
  static Getter MethodGet(G getter) {
    return [getter](const TXPersistent& o) -> TXValue {
      return reflection_detail::ToOrd((static_cast<const T&>(o).*getter)());
    };
  }
  template <class R, class C, class A>
  static Setter MethodSet(R (C::*setter)(A)) {
    return [setter](TXPersistent& o, const TXValue& v) {
      (static_cast<T&>(o).*setter)(reflection_detail::FromOrd<reflection_detail::Bare<A>>(std::get<int64_t>(v)));
    };
  }
  template <class G>
  static Getter IndexedGet(int index, G getter) {
    return [index, getter](const TXPersistent& o) -> TXValue {
      return reflection_detail::ToOrd((static_cast<const T&>(o).*getter)(index));
    };
  }
  template <class R, class C, class I, class A>
  static Setter IndexedSet(int index, R (C::*setter)(I, A)) {
    return [index, setter](TXPersistent& o, const TXValue& v) {
      (static_cast<T&>(o).*setter)(index,
                                   reflection_detail::FromOrd<reflection_detail::Bare<A>>(std::get<int64_t>(v)));
    };
  }
  template <class V, class F>
  static Getter FieldGetAs(F T::*field) {
    return [field](const TXPersistent& o) -> TXValue { return V(static_cast<const T&>(o).*field); };
  }
  template <class V, class F>
  static Setter FieldSetAs(F T::*field) {
    return [field](TXPersistent& o, const TXValue& v) { static_cast<T&>(o).*field = std::get<V>(v); };
  }
  template <class V, class G>
  static Getter MethodGetAs(G getter) {
    return [getter](const TXPersistent& o) -> TXValue { return V((static_cast<const T&>(o).*getter)()); };
  }
  template <class V, class R, class C, class A>
  static Setter MethodSetAs(R (C::*setter)(A)) {
    return [setter](TXPersistent& o, const TXValue& v) { (static_cast<T&>(o).*setter)(std::get<V>(v)); };
  }
  template <class G>
  static std::function<TXPersistent*(const TXPersistent&)> ObjectGetter(G getter) {
    return [getter](const TXPersistent& o) -> TXPersistent* {
      auto&& r = (const_cast<T&>(static_cast<const T&>(o)).*getter)();
      if constexpr (std::is_pointer_v<reflection_detail::Bare<decltype(r)>>)
        return const_cast<TXPersistent*>(static_cast<const TXPersistent*>(r));
      else
        return const_cast<TXPersistent*>(static_cast<const TXPersistent*>(&r));
    };
  }

  TXClassBuilder& AddOrd(std::string_view name, TXPropKind kind, const TXEnumInfo* info, Getter get, Setter set,
                         OptOrd def, const Stored& stored) {
    Add(name, kind, std::move(get), std::move(set), def ? std::optional<TXValue>(TXValue(*def)) : std::nullopt,
        stored);
    m_props.back().enumInfo = info;
    return *this;
  }
  TXClassBuilder& Add(std::string_view name, TXPropKind kind, Getter get, Setter set, std::optional<TXValue> def,
                      const Stored& stored) {
    TXPropInfo p;
    p.name = name;
    p.kind = kind;
    p.get = std::move(get);
    p.set = std::move(set);
    p.defaultValue = std::move(def);
    p.stored = stored.Make();
    m_props.push_back(std::move(p));
    return *this;
  }
  TXClassBuilder& AddObject(std::string_view name, TXPropKind kind,
                            std::function<TXPersistent*(const TXPersistent&)> get, const Stored& stored) {
    TXPropInfo p;
    p.name = name;
    p.kind = kind;
    p.object = std::move(get);
    p.stored = stored.Make();
    m_props.push_back(std::move(p));
    return *this;
  }

  std::string m_name;
  std::vector<TXPropInfo> m_props;
};

}  // namespace kelo
