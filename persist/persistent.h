#pragma once

// The persistent base classes: every stored class derives from one of them and
// is stored by its published properties (persist/reflection.h).
//
// Life cycle. Constructors create owned sub-objects and leave every field at
// its cleared value, so a plain `TXFoo foo;` and the virtual constructor
// (TXClassInfo::Create, used when a file names the class) give the same
// object; the virtual constructor also runs the Initialize hook and Reset with
// the state byte at psConstructing. Copying is Assign/AssignFrom; persistent
// objects are neither copyable nor movable. Readers never create nested
// objects, so a class creates its sub-objects in its constructor.

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "persist/reflection.h"

namespace kelo {

// Values of the state byte.
enum TXPersistentState : uint8_t {
  psNormal = 0,
  psConstructing = 1,
  psDestroying = 2,
  psAssigning = 4,  // a bit, set while Assign runs
};

// Receives the binary properties an object writes for itself in form text.
using TXBinaryPropertyWriter = std::function<void(std::string_view name, std::span<const uint8_t> bytes)>;

class TXPersistent {
 public:
  TXPersistent() = default;
  virtual ~TXPersistent();
  TXPersistent(const TXPersistent&) = delete;
  TXPersistent& operator=(const TXPersistent&) = delete;

  static const TXClassInfo& StaticClass();
  virtual const TXClassInfo& ClassInfo() const { return StaticClass(); }
  const std::string& ClassName() const { return ClassInfo().Name(); }
  bool InheritsFrom(const TXClassInfo& info) const { return ClassInfo().InheritsFrom(info); }
  template <class C>
  bool Is() const { return InheritsFrom(C::StaticClass()); }

  uint8_t State() const { return m_state; }
  bool IsAssigning() const { return (m_state & psAssigning) != 0; }

  // Hook run by the virtual constructor before Reset.
  virtual void Initialize() {}
  // Copies from an object of a compatible class; true when handled.
  virtual bool AssignFrom(const TXPersistent& source);
  // The other direction: lets this object copy itself into `dest` (Assign's fallback).
  virtual bool AssignTo(TXPersistent& dest) const;
  // Sets the assigning bit and runs AssignFrom; when that does not handle the
  // source, lets the source assign itself. False when neither handles it; the
  // object is then unchanged.
  virtual bool Assign(const TXPersistent& source);
  virtual void Reset() { Clear(); }
  // Sets every field to its default.
  virtual void Clear() {}
  virtual bool IsEmpty() const { return true; }
  // A monitor on the object (recursive).
  void Lock() { m_monitor.lock(); }
  void Unlock() { m_monitor.unlock(); }

  // Binary properties the object streams itself in form text ("Data = { ... }"),
  // written after its published properties. ReadBinaryProperty answers false for
  // a name it does not define.
  virtual void WriteBinaryProperties(const TXBinaryPropertyWriter& write) const;
  virtual bool ReadBinaryProperty(std::string_view name, std::span<const uint8_t> bytes);

 protected:
  void SetStateBits(uint8_t bits) { m_state |= bits; }
  void ClearStateBits(uint8_t bits) { m_state &= static_cast<uint8_t>(~bits); }

 private:
  friend class TXClassInfo;
  uint8_t m_state = psNormal;
  std::recursive_mutex m_monitor;
};

// Objects that take part in filer bookkeeping: the index of the table an object
// was stored in (-1 when not stored) and its filer name.
class IXFilerable {
 public:
  virtual int32_t GetFilerIndex() const = 0;
  virtual void SetFilerIndex(int32_t index) = 0;
  virtual std::string GetFilerName() const = 0;
  virtual void SetFilerName(std::string_view name) = 0;

 protected:
  ~IXFilerable() = default;
};

// Objects that can embed their binary data in their own text; a filer hands
// them the embed flag before the text is made.
class IXDataStorable {
 public:
  virtual void SetEmbedData(bool embed) = 0;

 protected:
  ~IXDataStorable() = default;
};

// The filer bookkeeping of stored objects and items: the filer index (-1 when
// not stored), the filer name and the embed-data flag (true when cleared).
class TXFilerBookkeeping : public IXFilerable, public IXDataStorable {
 public:
  int32_t GetFilerIndex() const override { return m_filerIndex; }
  void SetFilerIndex(int32_t index) override { m_filerIndex = index; }
  std::string GetFilerName() const override { return m_filerName; }
  void SetFilerName(std::string_view name) override { m_filerName = name; }
  bool EmbedData() const { return m_embedData; }
  void SetEmbedData(bool embed) override { m_embedData = embed; }

 protected:
  ~TXFilerBookkeeping() = default;
  void CopyBookkeeping(const TXFilerBookkeeping& source) {
    m_filerIndex = source.m_filerIndex;
    m_filerName = source.m_filerName;
    m_embedData = source.m_embedData;
  }
  void ClearBookkeeping() {
    m_filerIndex = -1;
    m_filerName.clear();
    m_embedData = true;
  }

 private:
  int32_t m_filerIndex = -1;
  std::string m_filerName;
  bool m_embedData = true;
};

// Objects meant to be shared through counted references (std::shared_ptr).
class TXManagedPersistent : public TXPersistent {
  KELO_PERSISTENT(TXManagedPersistent)
};

class TXNamedPersistent : public TXManagedPersistent {
  KELO_PERSISTENT(TXNamedPersistent)
 public:
  const std::string& Name() const { return m_name; }
  virtual void SetName(std::string_view name) { m_name = name; }

 private:
  std::string m_name;
};

class TXLocalizedPersistent : public TXNamedPersistent {
  KELO_PERSISTENT(TXLocalizedPersistent)
 public:
  uint32_t LgID() const { return m_lgID; }
  virtual void SetLgID(uint32_t lg) { m_lgID = lg; }

 private:
  uint32_t m_lgID = 0;
};

class TXFilerablePersistent : public TXLocalizedPersistent, public TXFilerBookkeeping {
  KELO_PERSISTENT(TXFilerablePersistent)
};

// The common base of stored content objects: published LgID, a name, a filer
// name, the embed-data flag and the filer index.
class TXFilerableObject : public TXPersistent, public TXFilerBookkeeping {
  KELO_PERSISTENT(TXFilerableObject)
 public:
  uint32_t LgID() const { return m_lgID; }
  virtual void SetLgID(uint32_t lg) { m_lgID = lg; }
  virtual std::string GetName() const { return m_name; }
  virtual void SetName(std::string_view name) { m_name = name; }

  // Copies LgID, filer name, embed flag and filer index.
  bool AssignFrom(const TXPersistent& source) override;
  // AssignFrom plus the name.
  bool Assign(const TXPersistent& source) override;
  void Clear() override;
  bool IsEmpty() const override;
  // Takes the values of a default object: AssignFrom, else lets `def` assign itself.
  virtual bool ApplyDefault(const TXPersistent& def);

 protected:
  // The LgID that Clear restores.
  virtual uint32_t DefaultLgID() const { return 0; }

 private:
  uint32_t m_lgID = 0;
  std::string m_name;
};

// A filerable object whose LgID defaults to 9 (English).
class TXLgObject : public TXFilerableObject {
  KELO_PERSISTENT(TXLgObject)
 public:
  TXLgObject() { TXFilerableObject::SetLgID(9); }

 protected:
  uint32_t DefaultLgID() const override { return 9; }
};

// An update counter whose first BeginUpdate and last EndUpdate call two hooks.
class TXChangeablePersistent : public TXPersistent {
  KELO_PERSISTENT(TXChangeablePersistent)
 public:
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return m_updateCount; }

 protected:
  virtual void Updating() {}
  virtual void Updated() {}

 private:
  int m_updateCount = 0;
};

// A filerable object with an update counter and an OnChange event: one
// assignment raises exactly one OnChange.
class TXChangeableObject : public TXFilerableObject {
  KELO_PERSISTENT(TXChangeableObject)
 public:
  std::function<void(TXChangeableObject&)> OnChange;

  // Fires OnChange unless an update is in progress.
  virtual void Changed();
  void BeginUpdate() { ++m_updateCount; }
  void EndUpdate();
  int UpdateCount() const { return m_updateCount; }

  bool Assign(const TXPersistent& source) override;
  bool ApplyDefault(const TXPersistent& def) override;

 private:
  // Ends an update; the last one raises Changed only when something changed.
  void EndUpdateIf(bool changed);

  int m_updateCount = 0;
};

}  // namespace kelo
