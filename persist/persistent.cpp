/*
 * Defines the class infos of the persistent base classes and their assignment, clearing and
 * update-counting logic. Assign tries the destination's AssignFrom first and falls back to the
 * source's AssignTo, with the assigning bit set around both calls. TXFilerableObject adds the name
 * copy on top of that. TXChangeableObject wraps Assign and ApplyDefault in one update, so OnChange
 * fires at most once and only when the copy succeeded. Each StaticClass builds its info once as a
 * function-local static chained to its parent's info.
 */
#include "persist/persistent.h"

namespace kelo {

// --- TXPersistent

const TXClassInfo& TXPersistent::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXPersistent, void>("TXPersistent").Build();
  return info;
}

TXPersistent::~TXPersistent() { m_state = psDestroying; }

bool TXPersistent::AssignFrom(const TXPersistent&) { return false; }

bool TXPersistent::AssignTo(TXPersistent&) const { return false; }

bool TXPersistent::Assign(const TXPersistent& source) {
  // Self-assignment counts as handled and leaves the state bits untouched.
  if (&source == this) return true;
  SetStateBits(psAssigning);
  // Short-circuit: the source's AssignTo runs only when AssignFrom answers false; the base
  // versions of both answer false, so two plain TXPersistent objects never assign.
  bool ok = AssignFrom(source) || source.AssignTo(*this);
  // Cleared whether or not either side handled the source, so IsAssigning is true only during the
  // two calls above.
  ClearStateBits(psAssigning);
  return ok;
}

void TXPersistent::WriteBinaryProperties(const TXBinaryPropertyWriter&) const {}

bool TXPersistent::ReadBinaryProperty(std::string_view, std::span<const uint8_t>) { return false; }

// --- the named / localized / filerable chain

const TXClassInfo& TXManagedPersistent::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXManagedPersistent, TXPersistent>("TXManagedPersistent").Build();
  return info;
}

const TXClassInfo& TXNamedPersistent::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXNamedPersistent, TXManagedPersistent>("TXNamedPersistent").Build();
  return info;
}

const TXClassInfo& TXLocalizedPersistent::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXLocalizedPersistent, TXNamedPersistent>("TXLocalizedPersistent").Build();
  return info;
}

const TXClassInfo& TXFilerablePersistent::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXFilerablePersistent, TXLocalizedPersistent>("TXFilerablePersistent").Build();
  return info;
}

// --- TXFilerableObject

const TXClassInfo& TXFilerableObject::StaticClass() {
  // LgID defaults to 0 here, matching DefaultLgID; TXLgObject redeclares the same name with
  // default 9, which replaces this entry in place.
  static const TXClassInfo info = TXClassBuilder<TXFilerableObject, TXPersistent>("TXFilerableObject")
      .Int("LgID", &TXFilerableObject::LgID, &TXFilerableObject::SetLgID, 0)
      .Build();
  return info;
}

bool TXFilerableObject::AssignFrom(const TXPersistent& source) {
  auto* src = dynamic_cast<const TXFilerableObject*>(&source);
  // An unrelated source leaves this object unchanged, so Assign can still try the source's
  // AssignTo.
  if (!src) return false;
  SetLgID(src->m_lgID);
  // The name is not copied here but in Assign, so ApplyDefault keeps this object's own name.
  CopyBookkeeping(*src);
  return true;
}

bool TXFilerableObject::Assign(const TXPersistent& source) {
  if (!TXPersistent::Assign(source)) return false;
  // The name is copied only after the base Assign succeeded, whichever side handled it.
  if (auto* src = dynamic_cast<const TXFilerableObject*>(&source); src && src != this) SetName(src->GetName());
  return true;
}

void TXFilerableObject::Clear() {
  // Goes through the virtual DefaultLgID and SetLgID, so a TXLgObject clears back to 9.
  SetLgID(DefaultLgID());
  m_name.clear();
  ClearBookkeeping();
}

// Example: a cleared TXLgObject with no names is still not empty, because its LgID is 9.
bool TXFilerableObject::IsEmpty() const { return m_name.empty() && GetFilerName().empty() && m_lgID == 0; }

bool TXFilerableObject::ApplyDefault(const TXPersistent& def) { return AssignFrom(def) || def.AssignTo(*this); }

const TXClassInfo& TXLgObject::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXLgObject, TXFilerableObject>("TXLgObject")
      .Int("LgID", &TXLgObject::LgID, &TXLgObject::SetLgID, 9)
      .Build();
  return info;
}

// --- change counting

const TXClassInfo& TXChangeablePersistent::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXChangeablePersistent, TXPersistent>("TXChangeablePersistent").Build();
  return info;
}

void TXChangeablePersistent::BeginUpdate() {
  // Post-increment: Updating fires only on the 0 to 1 step, so nested BeginUpdate calls raise it
  // once.
  if (m_updateCount++ == 0) Updating();
}

void TXChangeablePersistent::EndUpdate() {
  // An unmatched EndUpdate is ignored rather than driving the count negative; Updated fires on the
  // 1 to 0 step.
  if (m_updateCount > 0 && --m_updateCount == 0) Updated();
}

const TXClassInfo& TXChangeableObject::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXChangeableObject, TXFilerableObject>("TXChangeableObject").Build();
  return info;
}

void TXChangeableObject::Changed() {
  // While an update is open this does nothing; the EndUpdateIf that brings the count to 0 calls it
  // again.
  if (m_updateCount == 0 && OnChange) OnChange(*this);
}

void TXChangeableObject::EndUpdate() { EndUpdateIf(true); }

void TXChangeableObject::EndUpdateIf(bool changed) {
  // Only the call that reaches zero decides: Begin, Begin, EndUpdateIf(true), EndUpdateIf(false)
  // fires nothing.
  if (m_updateCount > 0 && --m_updateCount == 0 && changed) Changed();
}

bool TXChangeableObject::Assign(const TXPersistent& source) {
  BeginUpdate();
  bool ok = TXFilerableObject::Assign(source);
  // A failed assignment closes the update without OnChange; Changed calls made during the copy did
  // nothing because the count was above zero.
  EndUpdateIf(ok);
  return ok;
}

bool TXChangeableObject::ApplyDefault(const TXPersistent& def) {
  BeginUpdate();
  bool ok = TXFilerableObject::ApplyDefault(def);
  EndUpdateIf(ok);
  return ok;
}

}  // namespace kelo
