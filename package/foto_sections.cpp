/*
 * Defines the name tables of the three package enumerations and, for each section class, the table
 * of published properties together with its copy and reset methods. Each builder chain lists
 * properties in stored order with a default, and each Clear restores the defaults its table
 * declares. AssignFrom checks the source's dynamic type first and returns false for an unrelated
 * class without touching this object. TXAdvSection owns the advertisement data, and each
 * descendant publishes it as AdvData at its own place in its table.
 */
#include "package/foto_sections.h"
#include "persist/property_copy.h"

namespace kelo {

const TXEnumInfo& FotoPackTypeEnum() {
  // Names are listed in enumerator order, so a stored name maps back to the same value; inserting
  // or reordering entries changes how existing records read.
  static const TXEnumInfo info{"TXFotoPackType",
                               {"fpNone", "fpFolder", "fpList", "fpDFoto", "fpDFotoP", "fpFoto", "fpFotoP", "fpKelo",
                                "fpKeloP", "fpCustomKelo", "fpCustomKeloP"}};
  return info;
}

const TXEnumInfo& FotoPackUseAdvEnum() {
  // SetUseAdv casts the index that Find returns straight to TXFotoPackUseAdv, so this list must
  // keep exactly the enumerator order.
  static const TXEnumInfo info{"TXFotoPackUseAdv",
                               {"fpaUnknown", "fpaNone", "fpaDefault", "fpaForceDefault", "fpaFotoPack",
                                "fpaForceFotoPack", "fpaClient", "fpaForceClient", "fpaClientXX",
                                "fpaForceClientXX"}};
  return info;
}

const TXEnumInfo& FotoPackSponsorEnum() {
  // Same index-equals-value rule as the other tables; fpsDefault at index 0 is the published
  // default for Sponsor.
  static const TXEnumInfo info{"TXFotoPackSponsor",
                               {"fpsDefault", "fpsForceDefault", "fpsFotoPack", "fpsForceFotoPack", "fpsNone"}};
  return info;
}

// --- TXFotoPackHeader

const TXClassInfo& TXFotoPackHeader::StaticClass() {
  using T = TXFotoPackHeader;
  // Built once, on the first call, as a function-local static. UseAdv is published through its
  // string accessors rather than a field, so records hold the policy's name and not its byte.
  static const TXClassInfo info = TXClassBuilder<T, TXLocalizedPersistent>("TXFotoPackHeader")
      .Enum("FotoPackType", &T::m_fotoPackType, FotoPackTypeEnum(), fpFoto)
      .String("ID", &T::m_id, "")
      .String("PublisherID", &T::m_publisherID, "tv")
      .String("Publisher", &T::m_publisher, "Trivanto")
      .String("Edition", &T::m_edition, "")
      .String("GroupName", &T::m_groupName, "")
      .String("Folder", &T::m_folder, "")
      .Bool("ForceCopyright", &T::m_forceCopyright, false)
      .Float("PackDate", &T::m_packDate, 0.0)
      .Float("GroupDate", &T::m_groupDate, 0.0)
      .Float("Expires", &T::m_expires, 0.0)
      .Int("FotoCount", &T::m_fotoCount, 0)
      .Object("FotoNames", &T::m_fotoNames)
      .String("UseAdv", &T::UseAdv, &T::SetUseAdv, "")
      .Object("GroupTitle", &T::m_groupTitle)
      .Object("Title", &T::m_title)
      .Object("Description", &T::m_description)
      .Object("Thn", &T::m_thn)
      .Build();
  return info;
}

// Every owned object exists before Clear runs, because Clear dereferences all of them; the three
// colour-string collections are constructed with this.
TXFotoPackHeader::TXFotoPackHeader()
    : m_fotoNames(std::make_unique<TXStringList>()),
      m_groupTitle(std::make_unique<TXColorStringCollection>(this)),
      m_title(std::make_unique<TXColorStringCollection>(this)),
      m_description(std::make_unique<TXColorStringCollection>(this)),
      m_thn(std::make_unique<TXImageObject>()) {
  // The qualified call sets each default and gives the collections their section language, which
  // the member initialisers alone do not do.
  TXFotoPackHeader::Clear();
}

TXFotoPackHeader::~TXFotoPackHeader() = default;

std::string TXFotoPackHeader::UseAdv() const {
  // fpaUnknown publishes as an empty string, not as its table name "fpaUnknown".
  return m_useAdv == fpaUnknown ? std::string() : std::string(FotoPackUseAdvEnum().Name(m_useAdv));
}

void TXFotoPackHeader::SetUseAdv(std::string_view name) {
  // Find gives the table index, or a negative value when no name matches; for example "fpaClient"
  // gives 6, which is fpaClient.
  int value = FotoPackUseAdvEnum().Find(name);
  m_useAdv = value < 0 ? fpaUnknown : static_cast<TXFotoPackUseAdv>(value);
}

// The three copies are not refreshed when a collection is edited later, so call this again after
// loading or changing the texts.
void TXFotoPackHeader::SelectLanguage(uint32_t lg) {
  m_currentGroupTitle = m_groupTitle->Get(lg, true);
  m_currentTitle = m_title->Get(lg, true);
  m_currentDescription = m_description->Get(lg, true);
}

// Only the thumbnail image takes part in the embed setting.
void TXFotoPackHeader::SetEmbedData(bool embed) { m_thn->SetStoreData(embed); }

bool TXFotoPackHeader::AssignFrom(const TXPersistent& source) {
  // A source that is not a header is rejected with false; assigning an object to itself returns
  // true at once.
  auto* src = dynamic_cast<const TXFotoPackHeader*>(&source);
  if (!src) return false;
  if (src == this) return true;
  SetLgID(src->LgID());
  m_fotoPackType = src->m_fotoPackType;
  m_id = src->m_id;
  m_publisherID = src->m_publisherID;
  m_publisher = src->m_publisher;
  m_edition = src->m_edition;
  m_groupName = src->m_groupName;
  m_folder = src->m_folder;
  m_forceCopyright = src->m_forceCopyright;
  m_packDate = src->m_packDate;
  m_groupDate = src->m_groupDate;
  m_expires = src->m_expires;
  m_fotoCount = src->m_fotoCount;
  // Owned objects are copied in place through their own Assign, so the unique_ptr members keep
  // pointing at the same objects.
  m_fotoNames->Assign(*src->m_fotoNames);
  m_useAdv = src->m_useAdv;
  m_groupTitle->Assign(*src->m_groupTitle);
  m_title->Assign(*src->m_title);
  m_description->Assign(*src->m_description);
  m_thn->Assign(*src->m_thn);
  // The selected-language copies are taken over as they are, so the copy shows the source's texts
  // without a SelectLanguage call.
  m_currentGroupTitle = src->m_currentGroupTitle;
  m_currentTitle = src->m_currentTitle;
  m_currentDescription = src->m_currentDescription;
  return true;
}

void TXFotoPackHeader::Clear() {
  // These values must stay equal to the defaults declared in StaticClass.
  m_fotoPackType = fpFoto;
  m_id.clear();
  m_publisherID = "tv";
  m_publisher = "Trivanto";
  m_edition.clear();
  m_groupName.clear();
  m_folder.clear();
  m_forceCopyright = false;
  m_packDate = 0;
  m_groupDate = 0;
  m_expires = 0;
  m_fotoCount = 0;
  m_fotoNames->Clear();
  m_useAdv = fpaUnknown;
  // Each of the three collections is emptied and then given kSectionLgID as its default language.
  for (TXColorStringCollection* c : {m_groupTitle.get(), m_title.get(), m_description.get()}) {
    c->Clear();
    c->SetDefaultLgID(kSectionLgID);
  }
  m_thn->Clear();
  // The language copies are emptied as well; SelectLanguage must run again to fill them.
  m_currentGroupTitle.clear();
  m_currentTitle.clear();
  m_currentDescription.clear();
}

// --- TXAdvSection

const TXClassInfo& TXAdvSection::StaticClass() {
  // No property of its own: AdvData appears only in the descendants' tables.
  static const TXClassInfo info = TXClassBuilder<TXAdvSection, TXLocalizedPersistent>("TXAdvSection").Build();
  return info;
}

TXAdvSection::TXAdvSection() : m_advData(std::make_unique<TXAdvData>()) {}
TXAdvSection::~TXAdvSection() = default;

bool TXAdvSection::AssignFrom(const TXPersistent& source) {
  auto* src = dynamic_cast<const TXAdvSection*>(&source);
  // Beyond the dynamic type, the registered class names must match, so a TXFotoInfo cannot take a
  // TXFotoDisplay although both derive from this class; descendants rely on this check for their
  // static_cast.
  if (!src || src->ClassInfo().Name() != ClassInfo().Name()) return false;
  // Self-assignment skips the copy but still reports success.
  if (src != this) m_advData->Assign(*src->m_advData);
  return true;
}

void TXAdvSection::Clear() { m_advData->Clear(); }

// --- TXFotoDisplay

const TXClassInfo& TXFotoDisplay::StaticClass() {
  using T = TXFotoDisplay;
  // Stored order is Colors, Sponsor, then the advertisement data.
  static const TXClassInfo info = TXClassBuilder<T, TXAdvSection>("TXFotoDisplay")
      .Object("Colors", &T::m_colors)
      .Enum("Sponsor", &T::m_sponsor, FotoPackSponsorEnum(), fpsDefault)
      .Object("AdvData", &T::AdvData)
      .Build();
  return info;
}

TXFotoDisplay::TXFotoDisplay() : m_colors(std::make_unique<TXCalendarColors>()) {}
TXFotoDisplay::~TXFotoDisplay() = default;

bool TXFotoDisplay::AssignFrom(const TXPersistent& source) {
  // Once the base call succeeds, source has the same class name as this, which makes the
  // static_cast below valid; the advertisement data has already been copied there.
  if (!TXAdvSection::AssignFrom(source)) return false;
  auto& src = static_cast<const TXFotoDisplay&>(source);
  m_colors->Assign(*src.m_colors);
  m_sponsor = src.m_sponsor;
  return true;
}

void TXFotoDisplay::Clear() {
  TXAdvSection::Clear();
  m_colors->Clear();
  // fpsDefault matches the Sponsor default declared in the table.
  m_sponsor = fpsDefault;
}

// --- TXFotoInfo

const TXClassInfo& TXFotoInfo::StaticClass() {
  using T = TXFotoInfo;
  // Stored order is CodeData, then the advertisement data.
  static const TXClassInfo info = TXClassBuilder<T, TXAdvSection>("TXFotoInfo")
      .String("CodeData", &T::m_codeData, "")
      .Object("AdvData", &T::AdvData)
      .Build();
  return info;
}

bool TXFotoInfo::AssignFrom(const TXPersistent& source) { return TXAdvSection::AssignFrom(source); }

void TXFotoInfo::Clear() {
  TXAdvSection::Clear();
  // The base part resets the advertisement data; CodeData is emptied here.
  m_codeData.clear();
}

// --- TXFotoKelo, TXFotoConfig

const TXClassInfo& TXFotoKelo::StaticClass() {
  // Publishes only the advertisement data and uses the base AssignFrom and Clear.
  static const TXClassInfo info = TXClassBuilder<TXFotoKelo, TXAdvSection>("TXFotoKelo")
      .Object("AdvData", &TXFotoKelo::AdvData)
      .Build();
  return info;
}

const TXClassInfo& TXFotoConfig::StaticClass() {
  // Registered under its own name with an empty property list.
  static const TXClassInfo info = TXClassBuilder<TXFotoConfig, TXLocalizedPersistent>("TXFotoConfig").Build();
  return info;
}

// --- TXFotoSaver

const TXClassInfo& TXFotoSaver::StaticClass() {
  // Two published properties, both defaulting to off or zero.
  static const TXClassInfo info = TXClassBuilder<TXFotoSaver, TXLocalizedPersistent>("TXFotoSaver")
      .Bool("ShowFinishMap", &TXFotoSaver::m_showFinishMap, false)
      .Int("FinishSec", &TXFotoSaver::m_finishSec, 0)
      .Build();
  return info;
}

// No field is named here; the whole object is handed to AssignPublished, as to ResetPublished in
// Clear.
bool TXFotoSaver::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

void TXFotoSaver::Clear() { ResetPublished(*this); }

// --- TXFotoTransitions

const TXClassInfo& TXFotoTransitions::StaticClass() {
  using T = TXFotoTransitions;
  // The only published property is the collection inside m_transitions; the pictures reached
  // through Images are not listed in this table.
  static const TXClassInfo info = TXClassBuilder<T, TXLocalizedPersistent>("TXFotoTransitions")
      .Object("Transitions", &T::Transitions)
      .Build();
  return info;
}

TXFotoTransitions::TXFotoTransitions() : m_transitions(std::make_unique<TXTransitions>()) {}
TXFotoTransitions::~TXFotoTransitions() = default;

// Returns a reference into the owned TXTransitions, valid as long as this object lives.
TXTransitionCollection& TXFotoTransitions::Transitions() const { return m_transitions->Transitions(); }

TXImageCollection& TXFotoTransitions::Images() const { return m_transitions->Images(); }

bool TXFotoTransitions::AssignFrom(const TXPersistent& source) {
  // Non-matching sources fail; the whole TXTransitions, transitions and pictures, is copied
  // through its Assign.
  auto* src = dynamic_cast<const TXFotoTransitions*>(&source);
  if (!src) return false;
  if (src != this) m_transitions->Assign(*src->m_transitions);
  return true;
}

// Clears the transitions and their pictures in place.
void TXFotoTransitions::Clear() { m_transitions->Clear(); }

}  // namespace kelo
