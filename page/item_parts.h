#pragma once

// The small objects design items own: the gradient (a collection of stops),
// the font, and the hit item (the clickable link of a live picture), with the
// hit collection and the list of clickable areas a laid-out page yields.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "page/page_types.h"
#include "persist/collection.h"

namespace kelo {

class TXGradientStop : public TXCollectionItem {
  KELO_PERSISTENT(TXGradientStop)
 public:
  TXColor m_color = 0;
  int32_t m_position = 0;  // percent, 0..100
  int32_t m_mid = 50;      // percent, 0..100

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
};

class TXGradientStops : public TXOwnedCollection {
  KELO_PERSISTENT(TXGradientStops)
 public:
  explicit TXGradientStops(TXPersistent* owner = nullptr);
  TXGradientStop& Stop(int index) const { return static_cast<TXGradientStop&>(Item(index)); }
};

// An empty stop list means no gradient: the plain colour is used.
class TXGradientObject : public TXPersistent {
  KELO_PERSISTENT(TXGradientObject)
 public:
  TXGradientObject();
  ~TXGradientObject() override;
  TXGradientStops& Stops() const { return *m_stops; }
  bool IsEmpty() const override { return m_stops->Count() == 0; }
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
  // The colour at t (0..1) between the stops.
  TXColor ColorAt(double t) const;

 private:
  std::unique_ptr<TXGradientStops> m_stops;
};

// The font of text and calendar items. Height is in page units at the layout's
// dpi (pixels at dpi 0), negative for the character height as the platform's
// fonts count it.
class TXFontObject : public TXPersistent {
  KELO_PERSISTENT(TXFontObject)
 public:
  TXFontObject();
  std::string m_name;
  int32_t m_height = -11;
  TXColor m_color = 0;
  int64_t m_style = 0;  // TXFontStyle bits
  TXFontQuality m_quality = fqDefault;

  bool Bold() const { return (m_style & (1 << fsBold)) != 0; }
  bool Italic() const { return (m_style & (1 << fsItalic)) != 0; }
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
};

// The application's default font name: "Tahoma" when the system has a family of
// that exact name, else "Arial". The answer of the font lookup is set once at
// start-up by whoever can ask the system (the drawing backend); until then the
// lookup answers that "Tahoma" is absent.
using TXFontAvailable = bool (*)(const std::string& family);
void SetFontAvailableLookup(TXFontAvailable lookup);
std::string DefaultFontName();

// A clickable link: a name, a kind, a cursor, a caption, the command with its
// arguments, and a hint.
class TXHitItem : public TXPersistentItem {
  KELO_PERSISTENT(TXHitItem)
 public:
  TXHitType m_hit = xhtNone;
  int32_t m_cursor = -21;  // crHandPoint
  std::string m_caption;
  std::string m_command;
  std::string m_args;
  std::string m_hint;

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
};

class TXHitCollection : public TXPersistentCollection {
  KELO_PERSISTENT(TXHitCollection)
 public:
  explicit TXHitCollection(TXPersistent* owner = nullptr);
  TXHitItem& Hit(int index) const { return static_cast<TXHitItem&>(Item(index)); }
  TXHitItem* AddHit() { return static_cast<TXHitItem*>(Add()); }
};

// The ten control entries of the program's hit collection: "menu", "photo",
// "toggle_calendar", "toggle_notes", "toggle_icons", "dpr", "next", "prev",
// "active_print", "copyright", each with Name = Command and kind xhtCommand.
void FillControlHits(TXHitCollection& hits);

// One clickable area of a laid-out page: the link and its rectangle in pixels.
struct TXHitArea {
  TXHitType kind = xhtNone;
  std::string name;
  std::string command;
  std::string args;
  std::string hint;
  TXRect rect;
};
using TXHitAreas = std::vector<TXHitArea>;

}  // namespace kelo
