/*
 * Describes the stored properties of the advert part data classes, maps each Format number to a
 * new empty data object, and saves or loads such an object as a container of its own inside a
 * stream. CreateAdPartData is the one table from format to class. KnownFormat checks an object
 * against that table before any save or load, so data whose class does not fit its format is
 * refused and recorded. Each container's filer stamps a signature carrying the format and its
 * name, then adds a group for the object's record and bytes and, for map pictures only, a group
 * for the further pictures.
 */
#include "package/adv_part_data.h"

#include <array>
#include <string_view>

#include "core/errors.h"
#include "package/nested_filer.h"
#include "persist/stream_filer_groups.h"
#include "persist/property_copy.h"

namespace kelo {

// --- TXMapHit, TXMapArea

const TXClassInfo& TXMapHit::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXMapHit, TXPersistent>("TXMapHit")
      .String("Link", &TXMapHit::m_link, "")
      .String("Hint", &TXMapHit::m_hint, "")
      .Build();
  return info;
}

bool TXMapHit::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

void TXMapHit::Clear() { ResetPublished(*this); }

const TXClassInfo& TXMapArea::StaticClass() {
  using T = TXMapArea;
  static const TXClassInfo info = TXClassBuilder<T, TXPersistentItem>("TXMapArea")
      .Int("Left", &T::m_left, 0)
      .Int("Top", &T::m_top, 0)
      .Int("Width", &T::m_width, 0)
      .Int("Height", &T::m_height, 0)
      .String("Link", &T::m_link, "")
      .String("Hint", &T::m_hint, "")
      .Build();
  return info;
}

bool TXMapArea::AssignFrom(const TXPersistent& source) {
  return AssignPublishedAfter<TXMapArea, TXPersistentItem>(*this, source);
}

void TXMapArea::Clear() { ResetPublishedAfter<TXMapArea, TXPersistentItem>(*this); }

const TXClassInfo& TXMapAreas::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXMapAreas, TXOwnedCollection>("TXMapAreas").Build();
  return info;
}

// Items are made from TXMapArea's class info, which is what lets Item and Add cast to TXMapArea.
TXMapAreas::TXMapAreas(TXPersistent* owner) : TXOwnedCollection(TXMapArea::StaticClass(), owner) {}

// --- TXSimpleMapObject

const TXClassInfo& TXSimpleMapObject::StaticClass() {
  using T = TXSimpleMapObject;
  static const TXClassInfo info = TXClassBuilder<T, TXImageObject>("TXSimpleMapObject")
      .Int("Alpha", &T::m_alpha, 255)
      .Int("BlendContrast", &T::m_blendContrast, 0)
      .Bool("Blend", &T::m_blend, false)
      .Object("Hit", &T::m_hit)
      .Build();
  return info;
}

// The hit exists from construction on, so Hit() always has an object to return.
TXSimpleMapObject::TXSimpleMapObject() : m_hit(std::make_unique<TXMapHit>()) {}
TXSimpleMapObject::~TXSimpleMapObject() = default;

// --- TXMapObject

const TXClassInfo& TXMapObject::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXMapObject, TXImageObject>("TXMapObject")
      .Object("Areas", &TXMapObject::m_areas)
      .Build();
  return info;
}

TXMapObject::TXMapObject()
    : m_areas(std::make_unique<TXMapAreas>(this)), m_images(std::make_unique<TXImageCollection>(this)) {}
TXMapObject::~TXMapObject() = default;

// The images are no published property: copied and cleared by hand (the sized stream object
// below copies and resets the areas).
bool TXMapObject::AssignFrom(const TXPersistent& source) {
  if (!TXImageObject::AssignFrom(source)) return false;
  // The base copy runs first; the images are copied only when the source is also a TXMapObject, so
  // assigning from another image class leaves this object's images as they were.
  if (auto* src = dynamic_cast<const TXMapObject*>(&source)) m_images->Assign(*src->m_images);
  return true;
}

void TXMapObject::Clear() {
  TXImageObject::Clear();
  // The images are emptied by hand because Clear of the base knows nothing of them.
  m_images->Clear();
}

// --- HTML and Flash

const TXClassInfo& TXHtmlObject::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXHtmlObject, TXStreamObject>("TXHtmlObject").Build();
  return info;
}

const TXClassInfo& TXFlashObject::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXFlashObject, TXCustomSizeStreamObject>("TXFlashObject").Build();
  return info;
}

// --- creating and filing

std::unique_ptr<TXPersistent> CreateAdPartData(uint32_t format) {
  // Any other format, 0 included, gives null, which a part keeps as having no data object.
  switch (format) {
    case 1: return std::make_unique<TXSimpleMapObject>();
    case 2: return std::make_unique<TXMapObject>();
    case 3: return std::make_unique<TXHtmlObject>();
    case 4: return std::make_unique<TXFlashObject>();
    default: return nullptr;
  }
}

namespace {

// Indexed by format - 1, so the order must follow the cases of CreateAdPartData.
constexpr std::array<std::string_view, 4> kFormatNames = {"SimpleMap", "Map", "Html", "Flash"};

// The filer of one data object: its record and bytes in group "Data", the
// further pictures of a map picture in group "Images".
class TXAdPartDataFiler : public TXRStreamFiler {
 public:
  explicit TXAdPartDataFiler(uint32_t format) {
    // Format indexes the names at format - 1; both callers pass KnownFormat first, which holds
    // format to 1..4. For example, format 2 gives the signature (3000, 2, 0, 0, 0) and the name
    // "Map".
    SetSignature({{3000, format, 0, 0, 0}, std::string(kFormatNames[format - 1])});
  }
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override {
    TXRStreamFiler::Setup(root, selector, options);
    Groups().Add<TXRStreamObjectFilerGroup>(root);
    // Only a map picture gets the second group, which files its Images collection.
    if (auto* map = dynamic_cast<TXMapObject*>(root)) Groups().Add<TXRImageFilerGroup>(nullptr, &map->Images());
  }
};

bool KnownFormat(const TXPersistent& data, uint32_t format, int32_t code) {
  // The range test comes first, so CreateAdPartData never returns null here. A fresh object is
  // made only to compare class names: a TXMapObject passed with format 1 fails because its name
  // differs from TXSimpleMapObject's.
  if (format >= 1 && format <= kFormatNames.size() && data.ClassInfo().Name() == CreateAdPartData(format)->ClassName())
    return true;
  return Fail(code, static_cast<int32_t>(format), "an advert part's data does not fit its format");
}

}  // namespace

bool SaveAdPartData(TXPersistent& data, uint32_t format, TXStream& stream) {
  if (!KnownFormat(data, format, ecWrite)) return false;
  // The filer class is a factory capturing the format, so every filer it creates carries the same
  // signature.
  const TXFilerClass filer = [format] { return std::make_unique<TXAdPartDataFiler>(format); };
  return RunNestedFiler([&] { return TXFiler::SaveObjectToStream(stream, filer, data); });
}

bool LoadAdPartData(TXPersistent& data, uint32_t format, TXStream& stream) {
  // The class is checked before any byte is read, so a mismatch leaves `data` untouched.
  if (!KnownFormat(data, format, ecRead)) return false;
  const TXFilerClass filer = [format] { return std::make_unique<TXAdPartDataFiler>(format); };
  return RunNestedFiler([&] { return TXFiler::LoadObjectFromStream(stream, filer, data); });
}

void RegisterAdPartDataClasses(TXClassRegistry& registry) {
  registry.Register<TXMapHit>();
  registry.Register<TXMapArea>();
  registry.Register<TXSimpleMapObject>();
  registry.Register<TXMapObject>();
  registry.Register<TXHtmlObject>();
  registry.Register<TXFlashObject>();
}

}  // namespace kelo
