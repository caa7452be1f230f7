#pragma once

// The data objects of advert parts (package/adv_item.h), one class per
// `Format`, and their stored forms.
//
//   Format  class              what it holds                          shown here
//   1       TXSimpleMapObject  a picture with one hit area            yes
//   2       TXMapObject        a picture with hit areas and further   yes
//                              pictures
//   3       TXHtmlObject       an HTML document                       no
//   4       TXFlashObject      a Flash movie with its size            no
//
// Each data object is stored in an advert file as one entry of its advert's
// table, and that entry holds a container of its own, written by the data
// object's filer:
//
//   signature  (3000, Format, 0, 0, 0) and the name "SimpleMap", "Map", "Html"
//              or "Flash"; a container of another kind is refused (41)
//   "Data"     the object's record (its published properties, the picture's
//              metadata included) and the extra "Data": the object's bytes
//              (the encoded picture, the HTML document, the movie)
//   "Images"   (map pictures only) one item per further picture with its
//              bytes as the extra "Data"

#include <cstdint>
#include <memory>
#include <string>

#include "core/stream.h"
#include "imaging/image_items.h"
#include "imaging/image_object.h"
#include "streams/stream_object.h"
#include "persist/collection.h"

namespace kelo {

// A place on a map picture that links somewhere; a simple map picture has one
// covering the whole picture, so only its link and hint are used.
class TXMapHit : public TXPersistent {
  KELO_PERSISTENT(TXMapHit)
 public:
  std::string m_link;
  std::string m_hint;

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
};

class TXMapArea : public TXPersistentItem {
  KELO_PERSISTENT(TXMapArea)
 public:
  int32_t m_left = 0;
  int32_t m_top = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  std::string m_link;
  std::string m_hint;

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
};

class TXMapAreas : public TXOwnedCollection {
  KELO_PERSISTENT(TXMapAreas)
 public:
  explicit TXMapAreas(TXPersistent* owner = nullptr);
  TXMapArea& Item(int index) const { return static_cast<TXMapArea&>(TXOwnedCollection::Item(index)); }
  TXMapArea* Add() { return static_cast<TXMapArea*>(TXOwnedCollection::Add()); }
};

// Format 1: a picture drawn with an opacity (Alpha 0..255) and, when Blend is
// set, blended with the desktop at BlendContrast; one hit area.
class TXSimpleMapObject : public TXImageObject {
  KELO_PERSISTENT(TXSimpleMapObject)
 public:
  TXSimpleMapObject();
  ~TXSimpleMapObject() override;

  int32_t m_alpha = 255;
  int32_t m_blendContrast = 0;
  bool m_blend = false;
  TXMapHit& Hit() const { return *m_hit; }

 private:
  std::unique_ptr<TXMapHit> m_hit;
};

// Format 2: a picture with hit areas and further pictures.
class TXMapObject : public TXImageObject {
  KELO_PERSISTENT(TXMapObject)
 public:
  TXMapObject();
  ~TXMapObject() override;

  TXMapAreas& Areas() const { return *m_areas; }
  TXImageCollection& Images() const { return *m_images; }

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

 private:
  std::unique_ptr<TXMapAreas> m_areas;
  std::unique_ptr<TXImageCollection> m_images;
};

// Format 3: an HTML document (its bytes, DataClass ".html").
class TXHtmlObject : public TXStreamObject {
  KELO_PERSISTENT(TXHtmlObject)
};

// Format 4: a Flash movie with its size.
class TXFlashObject : public TXCustomSizeStreamObject {
  KELO_PERSISTENT(TXFlashObject)
};

// An empty data object of the class for `format`; null for a format without one.
std::unique_ptr<TXPersistent> CreateAdPartData(uint32_t format);

// Writes a data object made by CreateAdPartData(format) as its own container,
// which begins at the stream's first byte; false (recorded) when it cannot be
// written.
bool SaveAdPartData(TXPersistent& data, uint32_t format, TXStream& stream);
// Reads such a container (at the stream's first byte) into `data`; false
// (recorded) when the stream holds no container of that format.
bool LoadAdPartData(TXPersistent& data, uint32_t format, TXStream& stream);

void RegisterAdPartDataClasses(TXClassRegistry& registry);

}  // namespace kelo
