/*
 * Defines a photo package's picture item and its three optional sections (display, information and
 * Kelo), each a section whose properties are declared through a class builder. TXFotoItem owns the
 * sections through unique pointers, creates them only through CreateDisplay, CreateInfo and
 * CreateKelo, and passes its language on to them. It also records a fingerprint of Data and Thn
 * (class, sizes, CRCs) to tell whether the thumbnail still belongs to the picture. AssignFrom and
 * Clear keep the sections, their flags and that fingerprint consistent. TXPrjFotoItem always holds
 * display and info sections.
 */
#include "package/foto_item.h"

#include "imaging/thumbnail.h"
#include "persist/container_format.h"
#include "persist/property_copy.h"

namespace kelo {

namespace {

// Clears localized collections and gives them the section language.
template <class... C>
void ClearCollections(C&... collections) {
  ((collections.Clear(), collections.SetDefaultLgID(kSectionLgID)), ...);
}

// Re-creates `target` as a copy of `source`, or frees it when there is no source.
template <class T>
void CopyOptional(std::unique_ptr<T>& target, const std::unique_ptr<T>& source) {
  // With no source, the target is freed so that it mirrors the source's absence.
  if (!source) {
    target.reset();
    return;
  }
  // A fresh default-constructed object is made instead of assigning into the old one, so nothing
  // of the old target survives the copy.
  target = std::make_unique<T>();
  target->Assign(*source);
}

}  // namespace

// --- TXFotoDisplayObject

const TXClassInfo& TXFotoDisplayObject::StaticClass() {
  using T = TXFotoDisplayObject;
  // ImageCopyright and AdvEmpty default to false here, the same values Clear sets by hand.
  static const TXClassInfo info = TXClassBuilder<T, TXAdvSection>("TXFotoDisplayObject")
      .Object("Colors", &T::m_colors)
      .Bool("ImageCopyright", &T::m_imageCopyright, false)
      .Object("Copyright", &T::m_copyright)
      .Object("AdditionalLink", &T::m_additionalLink)
      .Bool("AdvEmpty", &T::m_advEmpty, false)
      .Object("AdvData", &T::AdvData)
      .Build();
  return info;
}

TXFotoDisplayObject::TXFotoDisplayObject()
    : m_colors(std::make_unique<TXCalendarColors>()),
      m_copyright(std::make_unique<TXColorStringCollection>(this)),
      m_additionalLink(std::make_unique<TXStringCollection>(this)) {
  // Only the collections are prepared here; the colors and flags keep their initial values.
  ClearCollections(*m_copyright, *m_additionalLink);
}

TXFotoDisplayObject::~TXFotoDisplayObject() = default;

bool TXFotoDisplayObject::AssignFrom(const TXPersistent& source) {
  return AssignParentThenPublished<TXFotoDisplayObject, TXAdvSection>(*this, source);
}

// By hand: the localized collections take the section language when they are emptied.
void TXFotoDisplayObject::Clear() {
  TXAdvSection::Clear();
  m_colors->Clear();
  m_imageCopyright = false;
  ClearCollections(*m_copyright, *m_additionalLink);
  m_advEmpty = false;
}

// --- TXFotoInfoObject

const TXClassInfo& TXFotoInfoObject::StaticClass() {
  using T = TXFotoInfoObject;
  // AdvEmpty defaults to true for the info section, unlike the display and Kelo sections, and
  // Clear sets the same value.
  static const TXClassInfo info = TXClassBuilder<T, TXAdvSection>("TXFotoInfoObject")
      .Object("ImageName", &T::m_imageName)
      .Object("Author", &T::m_author)
      .Object("AuthorWeb", &T::m_authorWeb)
      .Object("AuthorWebCaption", &T::m_authorWebCaption)
      .Object("Web", &T::m_web)
      .Object("WebCaption", &T::m_webCaption)
      .Object("License", &T::m_license)
      .Object("PrintLink", &T::m_printLink)
      .Object("CommercialLink", &T::m_commercialLink)
      .Bool("PrintEmpty", &T::m_printEmpty, false)
      .Bool("CommercialEmpty", &T::m_commercialEmpty, false)
      .Bool("AdvEmpty", &T::m_advEmpty, true)
      .Object("AdvData", &T::AdvData)
      .Build();
  return info;
}

TXFotoInfoObject::TXFotoInfoObject()
    : m_imageName(std::make_unique<TXColorStringCollection>(this)),
      m_author(std::make_unique<TXColorStringCollection>(this)),
      m_authorWeb(std::make_unique<TXColorStringCollection>(this)),
      m_authorWebCaption(std::make_unique<TXColorStringCollection>(this)),
      m_web(std::make_unique<TXColorStringCollection>(this)),
      m_webCaption(std::make_unique<TXColorStringCollection>(this)),
      m_license(std::make_unique<TXColorStringCollection>(this)),
      m_printLink(std::make_unique<TXStringCollection>(this)),
      m_commercialLink(std::make_unique<TXStringCollection>(this)) {
  // The qualified call gives the collections the section language and the flags their Clear values
  // from the start.
  TXFotoInfoObject::Clear();
}

TXFotoInfoObject::~TXFotoInfoObject() = default;

bool TXFotoInfoObject::AssignFrom(const TXPersistent& source) {
  return AssignParentThenPublished<TXFotoInfoObject, TXAdvSection>(*this, source);
}

// By hand: the localized collections take the section language when they are emptied.
void TXFotoInfoObject::Clear() {
  TXAdvSection::Clear();
  ClearCollections(*m_imageName, *m_author, *m_authorWeb, *m_authorWebCaption, *m_web, *m_webCaption, *m_license,
                   *m_printLink, *m_commercialLink);
  m_printEmpty = false;
  m_commercialEmpty = false;
  m_advEmpty = true;
}

// --- TXFotoKeloObject

const TXClassInfo& TXFotoKeloObject::StaticClass() {
  using T = TXFotoKeloObject;
  static const TXClassInfo info = TXClassBuilder<T, TXAdvSection>("TXFotoKeloObject")
      .Bool("AdvEmpty", &T::m_advEmpty, false)
      .Object("AdvData", &T::AdvData)
      .Build();
  return info;
}

bool TXFotoKeloObject::AssignFrom(const TXPersistent& source) {
  return AssignParentThenPublished<TXFotoKeloObject, TXAdvSection>(*this, source);
}

void TXFotoKeloObject::Clear() { ResetPublishedAfter<TXFotoKeloObject, TXAdvSection>(*this); }

// --- TXFotoItemPrjObject

const TXClassInfo& TXFotoItemPrjObject::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXFotoItemPrjObject, TXPersistent>("TXFotoItemPrjObject")
      .Bool("UseDefaultImageData", &TXFotoItemPrjObject::m_useDefaultImageData, false)
      .Build();
  return info;
}

bool TXFotoItemPrjObject::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

void TXFotoItemPrjObject::Clear() { ResetPublished(*this); }

// --- TXFotoItem

const TXClassInfo& TXFotoItem::StaticClass() {
  using T = TXFotoItem;
  // Prj is written only while StorePrj returns true. UseInfo and UseKelo go through their setters,
  // so reading a false flag frees the matching section.
  static const TXClassInfo info = TXClassBuilder<T, TXThnImageItem>("TXFotoItem")
      .Object("Prj", &T::m_prj, &T::StorePrj)
      .Bool("UseInfo", &T::UseInfo, &T::SetUseInfo, false)
      .Bool("UseKelo", &T::UseKelo, &T::SetUseKelo, false)
      .Build();
  return info;
}

TXFotoItem::TXFotoItem() : m_prj(std::make_unique<TXFotoItemPrjObject>()) {
  // Pictures are stored again and again unchanged (project saves, the package
  // of every build): their compressed form is kept to be copied.
  Data().DataStream().SetKeepPacked(true);
  Thn().DataStream().SetKeepPacked(true);
}
TXFotoItem::~TXFotoItem() = default;

void TXFotoItem::SetUseInfo(bool use) {
  m_useInfo = use;
  // Setting the flag to true leaves m_info as it is; turning it off frees the object at once, so
  // Info() returns null.
  if (!use) m_info.reset();
}

void TXFotoItem::SetUseKelo(bool use) {
  m_useKelo = use;
  if (!use) m_kelo.reset();
}

TXFotoDisplayObject& TXFotoItem::CreateDisplay() {
  // Replaces any earlier display object and gives it the item's current language, matching the
  // other sections.
  m_display = std::make_unique<TXFotoDisplayObject>();
  m_display->SetLgID(LgID());
  return *m_display;
}

TXFotoInfoObject* TXFotoItem::CreateInfo() {
  // The old object is freed whatever the flag, so with UseInfo false the call returns null and
  // Info() is null afterwards.
  m_info.reset();
  if (m_useInfo) {
    m_info = std::make_unique<TXFotoInfoObject>();
    m_info->SetLgID(LgID());
  }
  return m_info.get();
}

TXFotoKeloObject* TXFotoItem::CreateKelo() {
  m_kelo.reset();
  if (m_useKelo) {
    m_kelo = std::make_unique<TXFotoKeloObject>();
    m_kelo->SetLgID(LgID());
  }
  return m_kelo.get();
}

void TXFotoItem::SetLgID(uint32_t lg) {
  // The base item is updated first. Absent sections are skipped; sections made later take LgID
  // when they are created.
  TXThnImageItem::SetLgID(lg);
  if (m_info) m_info->SetLgID(lg);
  if (m_kelo) m_kelo->SetLgID(lg);
  if (m_display) m_display->SetLgID(lg);
}

namespace {

uint32_t crcOf(const TXMemoryStream& stream) {
  // When the stream keeps its packed form, the CRC stored with it is used; otherwise CRC-32 is
  // computed over the stream's bytes.
  const TXPackedBytes* packed = stream.Packed();
  return packed ? packed->crc : container::Crc32(stream.Bytes());
}

}  // namespace

TXFotoItem::ThumbnailOrigin TXFotoItem::CurrentOrigin() const {
  const TXMemoryStream& data = Data().DataStream();
  const TXMemoryStream& thn = Thn().DataStream();
  // Both Data and Thn enter the fingerprint. Replacing either one, even with content of the same
  // size but a different CRC, makes it differ from the recorded origin.
  return {Data().DataClass(), data.ContentSize(), crcOf(data), thn.ContentSize(), crcOf(thn)};
}

void TXFotoItem::MakeThumbnail() {
  MakeThumbnailObject(Data(), kThumbnailBackground, kThumbnailBox, kThumbnailBox, Thn());
  // Taken after Thn is rebuilt, so it records the new thumbnail's size and CRC.
  m_thumbnailOrigin = CurrentOrigin();
}

// With no recorded origin the result is false: the thumbnail was never made, was cleared, or was
// rejected by NoteThumbnailRead.
bool TXFotoItem::ThumbnailCurrent() const { return m_thumbnailOrigin && *m_thumbnailOrigin == CurrentOrigin(); }

void TXFotoItem::NoteThumbnailRead() {
  // Reset first, so a rejected thumbnail leaves the item with no origin and ThumbnailCurrent
  // false.
  m_thumbnailOrigin.reset();
  const TXImageObject& thn = Thn();
  // A PNG thumbnail, one of width 0, or one wider or taller than kThumbnailBox is not taken as
  // Data's thumbnail; nor is any thumbnail while Data is empty.
  if (Data().IsEmpty() || !thn.HasPicture() || thn.DataClass() != "TJPEGImage" || thn.Width() <= 0 ||
      thn.Height() <= 0 || thn.Width() > kThumbnailBox || thn.Height() > kThumbnailBox)
    return;
  m_thumbnailOrigin = CurrentOrigin();
}

// By hand: the optional sections are made or freed with the source, and the
// thumbnail's origin goes with it.
bool TXFotoItem::AssignFrom(const TXPersistent& source) {
  auto* src = dynamic_cast<const TXFotoItem*>(&source);
  // Reset before any branch, so assigning from a source that is not a TXFotoItem leaves no origin.
  m_thumbnailOrigin.reset();
  if (!src) return TXThnImageItem::AssignFrom(source);
  if (src == this) return true;
  // The origin is copied with the content, so a copy of a current thumbnail stays current once the
  // base has copied Data and Thn.
  m_thumbnailOrigin = src->m_thumbnailOrigin;
  m_prj->Assign(*src->m_prj);
  m_useInfo = src->m_useInfo;
  CopyOptional(m_info, src->m_info);
  m_useKelo = src->m_useKelo;
  CopyOptional(m_kelo, src->m_kelo);
  CopyOptional(m_display, src->m_display);
  // The base part, holding Name, Data and Thn, is copied last.
  return TXThnImageItem::AssignFrom(source);
}

void TXFotoItem::Clear() {
  TXThnImageItem::Clear();
  // Both flags are turned off and all three sections freed, the display included. Prj always
  // exists, so it is cleared in place.
  m_thumbnailOrigin.reset();
  m_prj->Clear();
  m_useInfo = false;
  m_useKelo = false;
  m_info.reset();
  m_kelo.reset();
  m_display.reset();
}

// --- TXPrjFotoItem

const TXClassInfo& TXPrjFotoItem::StaticClass() {
  using T = TXPrjFotoItem;
  // The two sections are published through the Display and Info getters.
  static const TXClassInfo info = TXClassBuilder<T, TXFotoItem>("TXPrjFotoItem")
      .Object("PrjDisplay", &T::Display)
      .Object("PrjInfo", &T::Info)
      .Build();
  return info;
}

TXPrjFotoItem::TXPrjFotoItem() {
  CreateDisplay();
  // The flag must be set before CreateInfo, which makes an object only while UseInfo is true.
  SetUseInfo(true);
  CreateInfo();
}

void TXPrjFotoItem::Clear() {
  TXFotoItem::Clear();
  CreateDisplay();
  // TXFotoItem::Clear turns UseInfo off and frees the sections, so they are made again in the
  // constructor's order.
  SetUseInfo(true);
  CreateInfo();
}

// --- TXFotoCollection

const TXClassInfo& TXFotoCollection::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXFotoCollection, TXImageCollection>("TXFotoCollection").Build();
  return info;
}

// The item class is passed to the base; the header defaults it to TXFotoItem, and another item
// class can be given instead.
TXFotoCollection::TXFotoCollection(const TXClassInfo& itemClass, TXPersistent* owner)
    : TXImageCollection(itemClass, owner) {}

}  // namespace kelo
