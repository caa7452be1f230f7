#pragma once

// Adverts: the items of a billboard (package/adv_data.h).
//
// A TXAdItem is one advert: who it belongs to, when and how often it is
// shown, for which programs, and its pictures: `Part` and `ExPart` (the
// picture and its expanded picture) plus the alternatives `Parts` and
// `ExParts`. Each TXAdPart owns a data object whose class follows its
// `Format` (package/adv_part_data.h); this system displays formats 1 (simple
// map picture) and 2 (map picture) only.
//
// Enumerations are stored as text, dates as "dd.mm.yyyy". The reading tables
// are fixed by the stored files and compare exactly (case-sensitive); a text
// that names no value reads as the value 0, which makes the advert inactive.
//
// Not stored: the current parts (SelectCurrentParts chooses them after
// reading), the time of the first showing and the count of showings.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "persist/collection.h"
#include "persist/localized.h"

namespace kelo {

// Category: "Standard", "Default", "Alert", "Update"; 0 for any other text.
enum TXAdCategory : uint8_t { adcUnknown, adcStandard, adcDefault, adcAlert, adcUpdate };
// SubCategory: none ("", "None") or "Live".
enum TXAdSubCategory : uint8_t { adsUnknown, adsNone, adsLive };
// Expires: None ("", "0", "None"), "Click", "XDays", "XTimes".
enum TXAdExpires : uint8_t { adeUnknown, adeNone, adeClick, adeXDays, adeXTimes };
// ExAction: None ("", "None", "adxNone"), "Over", "Click".
enum TXAdExAction : uint8_t { adxUnknown, adxNone, adxOver, adxClick };

// Sets of category or subcategory values: bit n = value n. Values above 7
// belong to no set.
using TXAdValueSet = uint8_t;
constexpr TXAdValueSet AdSetOf(std::initializer_list<int> values) {
  TXAdValueSet set = 0;
  for (int v : values)
    if (v >= 0 && v <= 7) set = static_cast<TXAdValueSet>(set | (1u << v));
  return set;
}
constexpr bool AdSetHas(TXAdValueSet set, int value) { return value >= 0 && value <= 7 && (set >> value) & 1u; }

// The stored texts of the enumerations.
std::string AdCategoryText(uint8_t value);
uint8_t ParseAdCategory(std::string_view text);
std::string AdSubCategoryText(uint8_t value);
uint8_t ParseAdSubCategory(std::string_view text);
std::string AdExpiresText(uint8_t value);
uint8_t ParseAdExpires(std::string_view text);
std::string AdExActionText(uint8_t value);
uint8_t ParseAdExAction(std::string_view text);

// Dates as whole days since 30 December 1899 (the date-time numbering).
// Written as day and month with two digits each and the year, joined by ".";
// a date that is not set is the empty text. Parsing splits at "."; an empty
// text or a combination that is no valid date (also any year outside 1..9999)
// gives no date.
std::string AdDateText(std::optional<int32_t> day);
std::optional<int32_t> ParseAdDate(std::string_view text);
// The whole day a date-time value lies in.
int32_t DayOf(double dateTime);

// The program the adverts run in, matched against ShowApps and HideApps. The
// application sets it at start-up; tests replace it.
struct TXRunningApp {
  uint32_t groupID = 0;
  uint32_t appID = 0;
  std::string version;  // dotted numbers, "6.1.0.640"
};
TXRunningApp RunningApp();
void SetRunningApp(TXRunningApp app);

// A program (or range of program versions) an advert is shown for or hidden from.
class TXAppVersionsItem : public TXCollectionItem {
  KELO_PERSISTENT(TXAppVersionsItem)
 public:
  uint32_t m_groupID = 0;
  uint32_t m_appID = 0;
  std::string m_versionStart;
  std::string m_versionEnds;

  // GroupID and AppID match when 0 (any) or equal; the version lies in
  // [VersionStart, VersionEnds], an empty bound leaving its side open.
  bool Matches(const TXRunningApp& app) const;

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
};

class TXAppVersionsCollection : public TXOwnedCollection {
  KELO_PERSISTENT(TXAppVersionsCollection)
 public:
  explicit TXAppVersionsCollection(TXPersistent* owner = nullptr);
  TXAppVersionsItem& Item(int index) const { return static_cast<TXAppVersionsItem&>(TXOwnedCollection::Item(index)); }
  TXAppVersionsItem* Add() { return static_cast<TXAppVersionsItem*>(TXOwnedCollection::Add()); }
  bool AnyMatches(const TXRunningApp& app) const;
};

// One picture of an advert and its data object.
class TXAdPart : public TXPersistentItem {
  KELO_PERSISTENT(TXAdPart)
 public:
  TXAdPart();
  ~TXAdPart() override;

  uint32_t Format() const { return m_format; }
  // Sets the format; the data object stays as it is until RecreateData.
  void SetFormat(uint32_t format) { m_format = format; }
  const std::string& URL() const { return m_url; }
  void SetURL(std::string_view url) { m_url = url; }

  // Formats 1 and 2 are displayed by this system.
  bool IsDisplayed() const { return m_format == 1 || m_format == 2; }

  // The data object (null for a format without one, or before RecreateData).
  TXPersistent* Data() const { return m_data.get(); }
  // Frees the data object and makes an empty one of the class for Format.
  void RecreateData();

  // Format, URL (and the name), a new data object copied from the source's.
  bool AssignFrom(const TXPersistent& source) override;
  // Format 0, no URL, no data object.
  void Clear() override;
  bool IsEmpty() const override { return m_format == 0 && m_url.empty() && !m_data; }

 private:
  uint32_t m_format = 0;
  std::string m_url;
  std::unique_ptr<TXPersistent> m_data;
};

class TXAdParts : public TXOwnedCollection {
  KELO_PERSISTENT(TXAdParts)
 public:
  explicit TXAdParts(TXPersistent* owner = nullptr);
  TXAdPart& Item(int index) const { return static_cast<TXAdPart&>(TXOwnedCollection::Item(index)); }
  TXAdPart* Add() { return static_cast<TXAdPart*>(TXOwnedCollection::Add()); }
};

class TXAdItem : public TXFilerableItem {
  KELO_PERSISTENT(TXAdItem)
 public:
  TXAdItem();
  ~TXAdItem() override;

  const std::string& Name() const { return m_name; }
  void SetName(std::string_view name) { m_name = name; }
  std::string DisplayName() const override { return m_name; }
  void SetDisplayName(std::string_view name) override { m_name = name; }

  // Stored fields (the published properties read and write them).
  std::string m_clientID;
  uint32_t m_capabilities = 0;
  uint32_t m_update = 0;
  uint8_t m_category = adcStandard;
  uint8_t m_subCategory = adsNone;
  std::optional<int32_t> m_dateStart;
  std::optional<int32_t> m_dateEnds;
  uint8_t m_expires = adeNone;
  uint32_t m_xDays = 0;
  uint32_t m_xTimes = 0;
  uint32_t m_showSeconds = 0;
  uint8_t m_exAction = adxNone;

  TXAppVersionsCollection& ShowApps() const { return *m_showApps; }
  TXAppVersionsCollection& HideApps() const { return *m_hideApps; }
  TXAdPart& Part() const { return *m_part; }
  TXAdPart& ExPart() const { return *m_exPart; }
  TXAdParts& Parts() const { return *m_parts; }
  TXAdParts& ExParts() const { return *m_exParts; }

  // The texts the published properties carry.
  std::string CategoryText() const { return AdCategoryText(m_category); }
  void SetCategoryText(std::string_view text) { m_category = ParseAdCategory(text); }
  std::string SubCategoryText() const { return AdSubCategoryText(m_subCategory); }
  void SetSubCategoryText(std::string_view text) { m_subCategory = ParseAdSubCategory(text); }
  std::string ExpiresText() const { return AdExpiresText(m_expires); }
  void SetExpiresText(std::string_view text) { m_expires = ParseAdExpires(text); }
  std::string ExActionText() const { return AdExActionText(m_exAction); }
  void SetExActionText(std::string_view text) { m_exAction = ParseAdExAction(text); }
  std::string DateStartText() const { return AdDateText(m_dateStart); }
  void SetDateStartText(std::string_view text) { m_dateStart = ParseAdDate(text); }
  std::string DateEndsText() const { return AdDateText(m_dateEnds); }
  void SetDateEndsText(std::string_view text) { m_dateEnds = ParseAdDate(text); }

  // --- the current parts (not stored)

  // The current part: the first element of Parts that is displayed, else Part
  // when it is displayed, else none. Only when there is a current part, the
  // current expanded part is chosen the same way from ExParts and ExPart.
  void SelectCurrentParts();
  TXAdPart* CurrentPart() const { return m_currentPart; }
  TXAdPart* CurrentExPart() const { return m_currentExPart; }

  // --- showing (not stored)

  double FirstShown() const { return m_firstShown; }
  void SetFirstShown(double when) { m_firstShown = when; }
  uint32_t ShowCount() const { return m_showCount; }
  void SetShowCount(uint32_t count) { m_showCount = count; }

  // DateStart <= today <= DateEnds by whole days; an unset date leaves its side open.
  bool InDateRange(int32_t today) const;
  // The advert may be shown now (at `now`, a date-time value) in `app`.
  bool IsActive(double now, const TXRunningApp& app) const;
  // Records one showing at `now`: the first-showing time for Click and XDays,
  // the count for XTimes.
  void MarkShown(double now);

  // Keeps only the current parts: Parts emptied when Part is current, else
  // Part cleared and every other element of Parts deleted; the same for the
  // expanded parts.
  void KeepCurrentParts();
  // Clears Part and ExPart and empties Parts and ExParts.
  void DropParts();

  // All published properties, the parts with their data objects, and the
  // showing state; then the current parts are chosen again.
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

 private:
  std::string m_name;
  std::unique_ptr<TXAppVersionsCollection> m_showApps;
  std::unique_ptr<TXAppVersionsCollection> m_hideApps;
  std::unique_ptr<TXAdPart> m_part;
  std::unique_ptr<TXAdPart> m_exPart;
  std::unique_ptr<TXAdParts> m_parts;
  std::unique_ptr<TXAdParts> m_exParts;
  TXAdPart* m_currentPart = nullptr;
  TXAdPart* m_currentExPart = nullptr;
  double m_firstShown = 0;
  uint32_t m_showCount = 0;
};

// The adverts of a billboard: a localized collection of TXAdItem.
class TXAdCollection : public TXLocalizedCollection {
  KELO_PERSISTENT(TXAdCollection)
 public:
  explicit TXAdCollection(TXPersistent* owner = nullptr);
  TXAdItem& Item(int index) const { return static_cast<TXAdItem&>(TXOwnedCollection::Item(index)); }
  TXAdItem* Add() { return static_cast<TXAdItem*>(TXOwnedCollection::Add()); }
};

}  // namespace kelo
