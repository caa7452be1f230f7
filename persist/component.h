#pragma once

// Components and the object wrappers.
//
// TXComponent: an object with a Name, an owner and owned child components; the
// root of a form text ("object Name: TClass ... end"). Components may publish
// methods by name; the form-text reader binds event properties to the methods
// of the root's owner.
//
// TXObjectComponent: the object-text wrapper. Its published ObjClassName comes
// before Obj, so a text names the class before it lists the object's
// properties. It either owns its object (made from the class name a text
// names) or refers to one it was given.
//
// TXObjectItem / TXObjectCollection: the collection-item counterpart; setting
// ObjClassName makes a new object of that class.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "persist/collection.h"
#include "persist/persistent.h"

namespace kelo {

class TXComponent : public TXPersistent {
  KELO_PERSISTENT(TXComponent)
 public:
  TXComponent() = default;
  ~TXComponent() override;

  const std::string& Name() const { return m_name; }
  virtual void SetName(std::string_view name) { m_name = name; }
  int32_t Tag() const { return m_tag; }
  void SetTag(int32_t tag) { m_tag = tag; }

  TXComponent* Owner() const { return m_owner; }
  // Takes ownership of a child component.
  TXComponent& InsertComponent(std::unique_ptr<TXComponent> child);
  std::unique_ptr<TXComponent> RemoveComponent(TXComponent& child);
  const std::vector<std::unique_ptr<TXComponent>>& Components() const { return m_components; }
  TXComponent* FindComponent(std::string_view name) const;  // case-insensitive

  // The design position; form text writes it as "Left"/"Top" when not zero.
  int32_t DesignLeft() const { return m_designLeft; }
  int32_t DesignTop() const { return m_designTop; }
  void SetDesignPosition(int32_t left, int32_t top) {
    m_designLeft = left;
    m_designTop = top;
  }

  // Methods that event properties of owned components may be bound to by name.
  void PublishMethod(std::string name, TXMethod method);
  TXMethod FindMethod(std::string_view name) const;  // empty when unknown

 private:
  std::string m_name;
  int32_t m_tag = 0;
  TXComponent* m_owner = nullptr;
  std::vector<std::unique_ptr<TXComponent>> m_components;
  int32_t m_designLeft = 0;
  int32_t m_designTop = 0;
  std::map<std::string, TXMethod, std::less<>> m_methods;
};

class TXObjectComponent : public TXComponent {
  KELO_PERSISTENT(TXObjectComponent)
 public:
  TXObjectComponent() = default;
  ~TXObjectComponent() override;

  // The object's class name, or the class name last set when there is no object.
  std::string ObjClassName() const;
  // Outside a load, a different name forgets the current object and keeps the name.
  void SetObjClassName(const std::string& name);

  TXPersistent* Obj() const { return m_obj; }
  // Refers to an object owned elsewhere (it must outlive the wrapper's use).
  void SetObj(TXPersistent* obj);
  void SetOwnedObj(std::unique_ptr<TXPersistent> obj);
  // Gives up the owned object (null when the object is borrowed or absent).
  std::unique_ptr<TXPersistent> TakeObj();
  void ForgetObj();

  // While loading, ObjClassName changes leave the prepared object in place.
  void SetLoading(bool loading) { m_loading = loading; }
  bool Loading() const { return m_loading; }

 private:
  std::unique_ptr<TXPersistent> m_owned;
  TXPersistent* m_obj = nullptr;
  std::string m_className;
  bool m_loading = false;
};

class TXObjectItem : public TXCollectionItem {
  KELO_PERSISTENT(TXObjectItem)
 public:
  TXObjectItem() = default;
  ~TXObjectItem() override;

  std::string ObjClassName() const;
  // A different name frees the object and makes one of the named class (none
  // when the class is unknown).
  void SetObjClassName(const std::string& name);
  TXPersistent* Obj() const { return m_obj.get(); }
  void SetObj(std::unique_ptr<TXPersistent> obj);
  std::unique_ptr<TXPersistent> TakeObj();

  // From another TXObjectItem: a new object of the source object's class, assigned from it.
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
  bool IsEmpty() const override { return m_obj == nullptr; }

 private:
  std::unique_ptr<TXPersistent> m_obj;
  std::string m_className;
};

class TXObjectCollection : public TXOwnedCollection {
  KELO_PERSISTENT(TXObjectCollection)
 public:
  explicit TXObjectCollection(TXPersistent* owner = nullptr);
  TXObjectItem& Item(int index) const { return static_cast<TXObjectItem&>(TXOwnedCollection::Item(index)); }
  // Appends an item holding `obj`.
  TXObjectItem& AddObject(std::unique_ptr<TXPersistent> obj);
};

}  // namespace kelo
