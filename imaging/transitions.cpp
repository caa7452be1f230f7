/*
 * Registers the stored properties of the transition classes and adds what the property system
 * cannot do for them. Each StaticClass builds its description once, in a function-local static.
 * AssignFrom and Clear go through AssignPublished and ResetPublished, and TXTransitionItem handles
 * its byte map by hand because the map is not one of its properties. AddName keeps the names list
 * ordered by CompareText.
 */
#include "imaging/transitions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "persist/property_copy.h"

namespace kelo {

const TXEnumInfo& TransitionPositionEnum() {
  // The names follow the enum's order, starting with tpStretch, so name n belongs to value n.
  static const TXEnumInfo info{"TXTransitionPosition", {"tpStretch", "tpTile", "tpFitWidth", "tpFitHeight"}};
  return info;
}

// --- TXTransitionItem ---

const TXClassInfo& TXTransitionItem::StaticClass() {
  // These are the properties that are stored, with their defaults; m_map is not among them, so
  // storing and the published copy both skip it.
  static const TXClassInfo info = TXClassBuilder<TXTransitionItem, TXCollectionItem>("TXTransitionItem")
      .Object("TName", &TXTransitionItem::TNameObject)
      .Int("ID", &TXTransitionItem::m_id, 0)
      .Int("BmpID", &TXTransitionItem::m_bmpID, 0)
      .Int("TranType", &TXTransitionItem::m_tranType, 0)
      .Int("Blur", &TXTransitionItem::m_blur, 0)
      .Int("TranData", &TXTransitionItem::m_tranData, 0)
      .Color("Color", &TXTransitionItem::m_color, 0)
      .Bool("Reverse", &TXTransitionItem::m_reverse, false)
      .Enum("Position", &TXTransitionItem::m_position, TransitionPositionEnum(), tpStretch)
      .Build();
  return info;
}

TXTransitionItem::TXTransitionItem() : m_names(std::make_unique<TXStringCollection>(this)) {}

TXTransitionItem::~TXTransitionItem() = default;

// The map is not published: copied and cleared here.
bool TXTransitionItem::AssignFrom(const TXPersistent& source) {
  if (!AssignPublished(*this, source)) return false;
  // Skipped for self-assignment, and reached only after the published values were copied
  // successfully.
  if (&source != this) m_map = static_cast<const TXTransitionItem&>(source).m_map;
  return true;
}

void TXTransitionItem::Clear() {
  ResetPublished(*this);
  m_map.Clear();
}

// --- TXTransitionCollection ---

const TXClassInfo& TXTransitionCollection::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXTransitionCollection, TXCollection>("TXTransitionCollection").Build();
  return info;
}

TXTransitionCollection::TXTransitionCollection(TXPersistent* owner)
    : TXCollection(TXTransitionItem::StaticClass(), owner) {}

// --- TXTransitions ---

const TXClassInfo& TXTransitions::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXTransitions, TXComponent>("TXTransitions")
      .Object("Transitions", &TXTransitions::TransitionsObject)
      .Object("Images", &TXTransitions::ImagesObject)
      .Object("Names", &TXTransitions::NamesObject)
      .Build();
  return info;
}

TXTransitions::TXTransitions()
    : m_transitions(std::make_unique<TXTransitionCollection>(this)),
      m_images(std::make_unique<TXImageCollection>(this)),
      m_names(std::make_unique<TXStringList>()) {}

TXTransitions::~TXTransitions() = default;

int TXTransitions::AddName(std::string_view name) {
  const std::vector<std::string>& lines = m_names->Lines();
  // This is a binary search, so Lines() must already be ordered by CompareText for the index to be
  // right.
  const auto at = std::lower_bound(lines.begin(), lines.end(), name,
                                   [](const std::string& a, std::string_view b) { return CompareText(a, b) < 0; });
  const int index = static_cast<int>(at - lines.begin());
  // The name is inserted only when the line found differs from it; either way index is the name's
  // position. With {"Fade", "Wipe"}, "fade" returns 0 and adds nothing, while "Slide" is inserted
  // and returns 1.
  if (at == lines.end() || CompareText(*at, name) != 0) m_names->Insert(index, name);
  return index;
}

void TXTransitions::Clear() { ResetPublished(*this); }

bool TXTransitions::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

}  // namespace kelo
