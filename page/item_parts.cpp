/*
 * Registers the persisted properties and defaults of the gradient stop, gradient, font and hit
 * classes, and adds gradient colour lookup, the default font choice and a fixed set of command
 * hits. Each StaticClass builds its class description once, in a function-local static. The
 * gradient owns its stop collection through a unique_ptr, created with the gradient as its owner,
 * and ColorAt walks those stops in index order. DefaultFontName reads a file-level lookup pointer
 * that SetFontAvailableLookup installs, and both the font constructor and Clear call it.
 */
#include "page/item_parts.h"

#include <algorithm>
#include <cmath>

#include "persist/property_copy.h"

namespace kelo {

// --- gradient

const TXClassInfo& TXGradientStop::StaticClass() {
  // The description is built on the first call only. Its defaults, such as Mid 50, match the
  // member initialisers in the class.
  static const TXClassInfo info = TXClassBuilder<TXGradientStop, TXCollectionItem>("TXGradientStop")
      .Color("Color", &TXGradientStop::m_color, 0)
      .Int("Position", &TXGradientStop::m_position, 0)
      .Int("Mid", &TXGradientStop::m_mid, 50)
      .Build();
  return info;
}

bool TXGradientStop::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

void TXGradientStop::Clear() { ResetPublished(*this); }

const TXClassInfo& TXGradientStops::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXGradientStops, TXOwnedCollection>("TXGradientStops").Build();
  return info;
}

TXGradientStops::TXGradientStops(TXPersistent* owner) : TXOwnedCollection(TXGradientStop::StaticClass(), owner) {}

const TXClassInfo& TXGradientObject::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXGradientObject, TXPersistent>("TXGradientObject")
      .Object("Stops", &TXGradientObject::m_stops)
      .Build();
  return info;
}

// The stop collection is created with this gradient as its owner, so m_stops is set for every
// constructed gradient.
TXGradientObject::TXGradientObject() : m_stops(std::make_unique<TXGradientStops>(this)) {}
TXGradientObject::~TXGradientObject() = default;

bool TXGradientObject::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

void TXGradientObject::Clear() { ResetPublished(*this); }

TXColor TXGradientObject::ColorAt(double t) const {
  const int n = m_stops->Count();
  // A gradient with no stops yields colour 0.
  if (n == 0) return 0;
  // t is clamped to 0..1 and scaled to the percent range that stop positions use.
  const double p = std::clamp(t, 0.0, 1.0) * 100.0;
  const TXGradientStop* before = &m_stops->Stop(0);
  if (p <= before->m_position) return before->m_color;
  // The first stop at or beyond p closes the span, so the lookup relies on stops being in
  // ascending position order.
  for (int i = 1; i < n; ++i) {
    const TXGradientStop& next = m_stops->Stop(i);
    if (p <= next.m_position) {
      const double span = next.m_position - before->m_position;
      // When two stops share a position, f=1 and the next stop's colour is returned.
      double f = span > 0 ? (p - before->m_position) / span : 1.0;
      // The mid point moves the half-way colour within the span.
      const double mid = std::clamp(before->m_mid, 1, 99) / 100.0;
      // The mid value of the earlier stop, clamped to 1..99 so that neither half divides by zero,
      // is mapped to f=0.5. With mid 25, f=0.1 becomes 0.2 and f=0.625 becomes 0.75.
      f = f < mid ? 0.5 * f / mid : 0.5 + 0.5 * (f - mid) / (1.0 - mid);
      auto mix = [f](int a, int b) { return static_cast<uint8_t>(std::lround(a + (b - a) * f)); };
      return RGBColor(mix(ColorRed(before->m_color), ColorRed(next.m_color)),
                      mix(ColorGreen(before->m_color), ColorGreen(next.m_color)),
                      mix(ColorBlue(before->m_color), ColorBlue(next.m_color)));
    }
    before = &next;
  }
  // Beyond the last stop, the last stop's colour holds.
  return before->m_color;
}

// --- font

namespace {
// The pointer stays null until SetFontAvailableLookup runs.
TXFontAvailable g_fontAvailable = nullptr;
}

void SetFontAvailableLookup(TXFontAvailable lookup) { g_fontAvailable = lookup; }

std::string DefaultFontName() {
  // A null lookup, or one that answers false, selects Arial.
  return g_fontAvailable && g_fontAvailable("Tahoma") ? "Tahoma" : "Arial";
}

const TXClassInfo& TXFontObject::StaticClass() {
  // Name declares no default here. Its starting value comes from DefaultFontName in the
  // constructor and in Clear.
  static const TXClassInfo info = TXClassBuilder<TXFontObject, TXPersistent>("TXFontObject")
      .String("Name", &TXFontObject::m_name, kNoDefault)
      .Int("Height", &TXFontObject::m_height, -11)
      .Color("Color", &TXFontObject::m_color, 0)
      .Set("Style", &TXFontObject::m_style, FontStyleEnum(), 0)
      .Enum("Quality", &TXFontObject::m_quality, FontQualityEnum(), fqDefault)
      .Build();
  return info;
}

TXFontObject::TXFontObject() : m_name(DefaultFontName()) {}

bool TXFontObject::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

void TXFontObject::Clear() {
  ResetPublished(*this);
  // The name is always written: its default depends on the fonts the system has.
  m_name = DefaultFontName();
}

// --- hits

const TXClassInfo& TXHitItem::StaticClass() {
  // Cursor is registered with a set of named constants as well as its default of -21.
  static const TXClassInfo info = TXClassBuilder<TXHitItem, TXPersistentItem>("TXHitItem")
      .Enum("Hit", &TXHitItem::m_hit, HitTypeEnum(), xhtNone)
      .Int("Cursor", &TXHitItem::m_cursor, -21)
      .WithConstants(CursorConstants())
      .String("Caption", &TXHitItem::m_caption, "")
      .String("Command", &TXHitItem::m_command, "")
      .String("Args", &TXHitItem::m_args, "")
      .String("Hint", &TXHitItem::m_hint, "")
      .Build();
  return info;
}

bool TXHitItem::AssignFrom(const TXPersistent& source) {
  return AssignPublishedAfter<TXHitItem, TXPersistentItem>(*this, source);
}

void TXHitItem::Clear() { ResetPublishedAfter<TXHitItem, TXPersistentItem>(*this); }

const TXClassInfo& TXHitCollection::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXHitCollection, TXPersistentCollection>("TXHitCollection").Build();
  return info;
}

TXHitCollection::TXHitCollection(TXPersistent* owner) : TXPersistentCollection(TXHitItem::StaticClass(), owner) {}

void FillControlHits(TXHitCollection& hits) {
  // Existing hits are cleared first, so a second call does not append a second set.
  hits.Clear();
  for (const char* name : {"menu", "photo", "toggle_calendar", "toggle_notes", "toggle_icons", "dpr", "next", "prev",
                           "active_print", "copyright"}) {
    // Each entry uses the same string as both its name and its command.
    TXHitItem* hit = hits.AddHit();
    hit->SetName(name);
    hit->m_command = name;
    hit->m_hit = xhtCommand;
  }
}

}  // namespace kelo
