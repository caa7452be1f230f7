#pragma once

// The package-wide sections of a photo package (package/foto_pack.h): the
// header that identifies the package, display, information and Kelo sections
// with their advertisement data, and the configuration, screen-saver and
// transition sections of a saver pack. Their published properties are what
// the package filer stores, so names, types and enumeration value names are
// part of the stored format.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "imaging/calendar_colors.h"
#include "imaging/image_items.h"
#include "imaging/transitions.h"
#include "package/adv_data.h"
#include "persist/localized.h"
#include "persist/string_list.h"

namespace kelo {

enum TXFotoPackType : uint8_t {
  fpNone,
  fpFolder,
  fpList,
  fpDFoto,
  fpDFotoP,
  fpFoto,
  fpFotoP,
  fpKelo,
  fpKeloP,
  fpCustomKelo,
  fpCustomKeloP,
};
const TXEnumInfo& FotoPackTypeEnum();

// The advertisement policy of a package.
enum TXFotoPackUseAdv : uint8_t {
  fpaUnknown,
  fpaNone,
  fpaDefault,
  fpaForceDefault,
  fpaFotoPack,
  fpaForceFotoPack,
  fpaClient,
  fpaForceClient,
  fpaClientXX,
  fpaForceClientXX,
};
const TXEnumInfo& FotoPackUseAdvEnum();

enum TXFotoPackSponsor : uint8_t { fpsDefault, fpsForceDefault, fpsFotoPack, fpsForceFotoPack, fpsNone };
const TXEnumInfo& FotoPackSponsorEnum();

// The section language set on localized collections when they are cleared.
inline constexpr uint32_t kSectionLgID = 9;

class TXFotoPackHeader : public TXLocalizedPersistent, public IXDataStorable {
  KELO_PERSISTENT(TXFotoPackHeader)
 public:
  TXFotoPackHeader();
  ~TXFotoPackHeader() override;

  uint8_t m_fotoPackType = fpFoto;
  std::string m_id;
  std::string m_publisherID = "tv";
  std::string m_publisher = "Trivanto";
  std::string m_edition;
  std::string m_groupName;
  std::string m_folder;
  bool m_forceCopyright = false;
  double m_packDate = 0;
  double m_groupDate = 0;
  double m_expires = 0;
  int32_t m_fotoCount = 0;

  TXStringList& FotoNames() const { return *m_fotoNames; }
  TXColorStringCollection& GroupTitle() const { return *m_groupTitle; }
  TXColorStringCollection& Title() const { return *m_title; }
  TXColorStringCollection& Description() const { return *m_description; }
  TXImageObject& Thn() const { return *m_thn; }

  // The policy as one byte; the published UseAdv is its name ("" for fpaUnknown).
  TXFotoPackUseAdv UseAdvValue() const { return m_useAdv; }
  void SetUseAdvValue(TXFotoPackUseAdv value) { m_useAdv = value; }
  std::string UseAdv() const;
  // A text that names no value stores fpaUnknown.
  void SetUseAdv(std::string_view name);

  // The texts of GroupTitle, Title and Description in one language (with the
  // collections' fallback), kept as copies until SelectLanguage runs again.
  void SelectLanguage(uint32_t lg);
  const std::string& CurrentGroupTitle() const { return m_currentGroupTitle; }
  const std::string& CurrentTitle() const { return m_currentTitle; }
  const std::string& CurrentDescription() const { return m_currentDescription; }

  // The filer stores the Thn bytes beside the record unless told to embed them.
  void SetEmbedData(bool embed) override;

  // Every published property and the language copies.
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

 private:
  TXFotoPackUseAdv m_useAdv = fpaUnknown;
  std::unique_ptr<TXStringList> m_fotoNames;
  std::unique_ptr<TXColorStringCollection> m_groupTitle;
  std::unique_ptr<TXColorStringCollection> m_title;
  std::unique_ptr<TXColorStringCollection> m_description;
  std::unique_ptr<TXImageObject> m_thn;
  std::string m_currentGroupTitle;
  std::string m_currentTitle;
  std::string m_currentDescription;
};

// A section or picture object that carries advertisement data; the package
// filer stores the data beside the object's record with the advert filer.
// Each descendant publishes AdvData at its place in its own property order.
class TXAdvSection : public TXLocalizedPersistent {
  KELO_PERSISTENT(TXAdvSection)
 public:
  TXAdvSection();
  ~TXAdvSection() override;
  TXAdvData& AdvData() const { return *m_advData; }

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

 private:
  std::unique_ptr<TXAdvData> m_advData;
};

class TXFotoDisplay : public TXAdvSection {
  KELO_PERSISTENT(TXFotoDisplay)
 public:
  TXFotoDisplay();
  ~TXFotoDisplay() override;
  TXCalendarColors& Colors() const { return *m_colors; }
  uint8_t m_sponsor = fpsDefault;

  bool AssignFrom(const TXPersistent& source) override;
  // Resets the colours, the sponsor and the advertisement data.
  void Clear() override;

 private:
  std::unique_ptr<TXCalendarColors> m_colors;
};

class TXFotoInfo : public TXAdvSection {
  KELO_PERSISTENT(TXFotoInfo)
 public:
  std::string m_codeData;

  // Copies only AdvData.
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
};

// The calendar program's own advertisement data.
class TXFotoKelo : public TXAdvSection {
  KELO_PERSISTENT(TXFotoKelo)
};

// A stored placeholder section without properties.
class TXFotoConfig : public TXLocalizedPersistent {
  KELO_PERSISTENT(TXFotoConfig)
 public:
  bool AssignFrom(const TXPersistent& source) override { return dynamic_cast<const TXFotoConfig*>(&source); }
};

class TXFotoSaver : public TXLocalizedPersistent {
  KELO_PERSISTENT(TXFotoSaver)
 public:
  bool m_showFinishMap = false;
  int32_t m_finishSec = 0;

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
};

class TXFotoTransitions : public TXLocalizedPersistent {
  KELO_PERSISTENT(TXFotoTransitions)
 public:
  TXFotoTransitions();
  ~TXFotoTransitions() override;

  // The published Transitions: the owned collection, read and written in place.
  TXTransitionCollection& Transitions() const;
  // The pictures the transitions use (the "Transitions" group's items).
  TXImageCollection& Images() const;

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

 private:
  std::unique_ptr<TXTransitions> m_transitions;
};

}  // namespace kelo
