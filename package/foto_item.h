#pragma once

// The pictures of a photo package: TXFotoItem (a thumbnail image item: Name,
// Data, Thn) with its own display, information and Kelo objects, the project
// picture TXPrjFotoItem, and the picture collection.
//
// The info object exists only while UseInfo is set and the Kelo object only
// while UseKelo is set; the display object is optional. Owners make them with
// CreateInfo, CreateKelo and CreateDisplay.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "imaging/calendar_colors.h"
#include "imaging/image_items.h"
#include "package/foto_sections.h"
#include "persist/localized.h"

namespace kelo {

class TXFotoDisplayObject : public TXAdvSection {
  KELO_PERSISTENT(TXFotoDisplayObject)
 public:
  TXFotoDisplayObject();
  ~TXFotoDisplayObject() override;

  TXCalendarColors& Colors() const { return *m_colors; }
  bool m_imageCopyright = false;
  TXColorStringCollection& Copyright() const { return *m_copyright; }
  TXStringCollection& AdditionalLink() const { return *m_additionalLink; }
  bool m_advEmpty = false;

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

 private:
  std::unique_ptr<TXCalendarColors> m_colors;
  std::unique_ptr<TXColorStringCollection> m_copyright;
  std::unique_ptr<TXStringCollection> m_additionalLink;
};

class TXFotoInfoObject : public TXAdvSection {
  KELO_PERSISTENT(TXFotoInfoObject)
 public:
  TXFotoInfoObject();
  ~TXFotoInfoObject() override;

  TXColorStringCollection& ImageName() const { return *m_imageName; }
  TXColorStringCollection& Author() const { return *m_author; }
  TXColorStringCollection& AuthorWeb() const { return *m_authorWeb; }
  TXColorStringCollection& AuthorWebCaption() const { return *m_authorWebCaption; }
  TXColorStringCollection& Web() const { return *m_web; }
  TXColorStringCollection& WebCaption() const { return *m_webCaption; }
  TXColorStringCollection& License() const { return *m_license; }
  TXStringCollection& PrintLink() const { return *m_printLink; }
  TXStringCollection& CommercialLink() const { return *m_commercialLink; }
  bool m_printEmpty = false;
  bool m_commercialEmpty = false;
  bool m_advEmpty = true;

  bool AssignFrom(const TXPersistent& source) override;
  // Empties every collection; PrintEmpty and CommercialEmpty False, AdvEmpty True.
  void Clear() override;

 private:
  std::unique_ptr<TXColorStringCollection> m_imageName;
  std::unique_ptr<TXColorStringCollection> m_author;
  std::unique_ptr<TXColorStringCollection> m_authorWeb;
  std::unique_ptr<TXColorStringCollection> m_authorWebCaption;
  std::unique_ptr<TXColorStringCollection> m_web;
  std::unique_ptr<TXColorStringCollection> m_webCaption;
  std::unique_ptr<TXColorStringCollection> m_license;
  std::unique_ptr<TXStringCollection> m_printLink;
  std::unique_ptr<TXStringCollection> m_commercialLink;
};

class TXFotoKeloObject : public TXAdvSection {
  KELO_PERSISTENT(TXFotoKeloObject)
 public:
  bool m_advEmpty = false;

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
};

// Project data of a picture.
class TXFotoItemPrjObject : public TXPersistent {
  KELO_PERSISTENT(TXFotoItemPrjObject)
 public:
  bool m_useDefaultImageData = false;

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
};

class TXFotoItem : public TXThnImageItem {
  KELO_PERSISTENT(TXFotoItem)
 public:
  TXFotoItem();
  ~TXFotoItem() override;

  TXFotoItemPrjObject& Prj() const { return *m_prj; }
  // Whether Prj is written: set from the collection's store-project-data flag
  // when the item is stored.
  bool StorePrj() const { return m_storePrj; }
  void SetStorePrj(bool store) { m_storePrj = store; }

  bool UseInfo() const { return m_useInfo; }
  // Clearing the flag frees the info object; setting it makes none (CreateInfo does).
  void SetUseInfo(bool use);
  bool UseKelo() const { return m_useKelo; }
  void SetUseKelo(bool use);

  TXFotoDisplayObject* Display() const { return m_display.get(); }
  TXFotoInfoObject* Info() const { return m_info.get(); }
  TXFotoKeloObject* Kelo() const { return m_kelo.get(); }
  // A new display object in place of the old one.
  TXFotoDisplayObject& CreateDisplay();
  // Frees the old object and, only while UseInfo (UseKelo) is set, makes a new one.
  TXFotoInfoObject* CreateInfo();
  TXFotoKeloObject* CreateKelo();
  void FreeDisplay() { m_display.reset(); }

  // Passes the language on to the info, Kelo and display objects.
  void SetLgID(uint32_t lg) override;

  // Makes Thn the picture's thumbnail: Data fitted inside 192 x 192 on
  // 444444 (empty when Data does not decode), and notes what it was made from.
  void MakeThumbnail();
  // True when Thn is that thumbnail of the present Data: made by MakeThumbnail
  // or read from a file together with Data (NoteThumbnailRead), and neither
  // Data nor Thn changed since. Then making it again gives the same bytes.
  bool ThumbnailCurrent() const;
  // After Data and Thn were read from a package or project file: this program
  // stores only thumbnails made by MakeThumbnail, so a JPEG thumbnail that fits
  // the box is taken as the present Data's.
  void NoteThumbnailRead();

  // Prj, UseInfo and the info object, UseKelo and the Kelo object, the
  // display object (each re-created and copied, or freed when the source has
  // none), then Name, Data and Thn.
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

 private:
  std::unique_ptr<TXFotoItemPrjObject> m_prj;
  std::unique_ptr<TXFotoDisplayObject> m_display;
  std::unique_ptr<TXFotoInfoObject> m_info;
  std::unique_ptr<TXFotoKeloObject> m_kelo;
  bool m_useInfo = false;
  bool m_useKelo = false;
  bool m_storePrj = false;

  // What Thn was made from (Data's class, size and CRC-32) and what it is.
  struct ThumbnailOrigin {
    std::string dataClass;
    uint64_t dataSize = 0;
    uint32_t dataCrc = 0;
    uint64_t thnSize = 0;
    uint32_t thnCrc = 0;
    bool operator==(const ThumbnailOrigin&) const = default;
  };
  ThumbnailOrigin CurrentOrigin() const;
  std::optional<ThumbnailOrigin> m_thumbnailOrigin;
};

// The picture of a project: display and info objects exist from construction
// and are published as PrjDisplay and PrjInfo.
class TXPrjFotoItem : public TXFotoItem {
  KELO_PERSISTENT(TXPrjFotoItem)
 public:
  TXPrjFotoItem();
  // Clears as a picture, then makes the display and info objects again with UseInfo set.
  void Clear() override;
};

// The pictures of a pack. The store-project-data flag is set in project packs.
class TXFotoCollection : public TXImageCollection {
  KELO_PERSISTENT(TXFotoCollection)
 public:
  explicit TXFotoCollection(const TXClassInfo& itemClass = TXFotoItem::StaticClass(), TXPersistent* owner = nullptr);
  TXFotoItem& Item(int index) const { return static_cast<TXFotoItem&>(TXOwnedCollection::Item(index)); }
  TXFotoItem* Add() { return static_cast<TXFotoItem*>(TXOwnedCollection::Add()); }

  bool StoreProjectData() const { return m_storeProjectData; }
  void SetStoreProjectData(bool store) { m_storeProjectData = store; }

 private:
  bool m_storeProjectData = false;
};

}  // namespace kelo
