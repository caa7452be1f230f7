#pragma once

// Transition sets: the picture transition effects the desktop calendar plays.
// The program stores and copies them; it does not play them.
//
//   TXTransitionItem        one effect: localized names (TName), ids, kind and
//                           parameters, and a byte map (columns x rows) that is
//                           copied with the item but not stored
//   TXTransitionCollection  the effects
//   TXTransitions           a component owning the effects (Transitions), the
//                           pictures they refer to (Images) and a sorted list of
//                           names without duplicates (Names)

#include <cstdint>
#include <memory>
#include <string_view>

#include "imaging/data_map.h"
#include "imaging/image_items.h"
#include "persist/collection.h"
#include "persist/component.h"
#include "persist/localized.h"
#include "persist/string_list.h"

namespace kelo {

enum TXTransitionPosition : uint8_t { tpStretch, tpTile, tpFitWidth, tpFitHeight };
const TXEnumInfo& TransitionPositionEnum();

class TXTransitionItem : public TXCollectionItem {
  KELO_PERSISTENT(TXTransitionItem)
 public:
  TXTransitionItem();
  ~TXTransitionItem() override;

  TXStringCollection& TName() const { return *m_names; }
  TXStringCollection* TNameObject() const { return m_names.get(); }
  // The byte map of the effect (not stored).
  TXByteMap& Map() { return m_map; }
  const TXByteMap& Map() const { return m_map; }

  int32_t m_id = 0;
  int32_t m_bmpID = 0;  // the picture the effect uses
  int32_t m_tranType = 0;
  int32_t m_blur = 0;
  int32_t m_tranData = 0;
  int32_t m_color = 0;
  bool m_reverse = false;
  TXTransitionPosition m_position = tpStretch;

  // From another transition item: every published value, the names and the byte map.
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

 private:
  std::unique_ptr<TXStringCollection> m_names;
  TXByteMap m_map;
};

class TXTransitionCollection : public TXCollection {
  KELO_PERSISTENT(TXTransitionCollection)
 public:
  explicit TXTransitionCollection(TXPersistent* owner = nullptr);
  TXTransitionItem& Item(int index) const {
    return static_cast<TXTransitionItem&>(TXOwnedCollection::Item(index));
  }
  TXTransitionItem* Add() { return static_cast<TXTransitionItem*>(TXOwnedCollection::Add()); }
};

class TXTransitions : public TXComponent {
  KELO_PERSISTENT(TXTransitions)
 public:
  TXTransitions();
  ~TXTransitions() override;

  TXTransitionCollection& Transitions() const { return *m_transitions; }
  TXTransitionCollection* TransitionsObject() const { return m_transitions.get(); }
  TXImageCollection& Images() const { return *m_images; }
  TXImageCollection* ImagesObject() const { return m_images.get(); }
  const TXStringList& Names() const { return *m_names; }
  TXStringList* NamesObject() const { return m_names.get(); }
  // Inserts the name in order (ignoring case); a name already present is ignored.
  // Returns its index.
  int AddName(std::string_view name);

  // Empties the effects, the pictures and the names.
  void Clear() override;
  // From other transitions: the effects, the pictures and the names.
  bool AssignFrom(const TXPersistent& source) override;

 private:
  std::unique_ptr<TXTransitionCollection> m_transitions;
  std::unique_ptr<TXImageCollection> m_images;
  std::unique_ptr<TXStringList> m_names;
};

}  // namespace kelo
