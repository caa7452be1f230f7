/*
 * Implements the advert records: text forms of the category, subcategory, expiry and extra-action
 * values, the dd.mm.yyyy day format, the process-wide running-program record, program and version
 * filters, parts, and TXAdItem. Whether an advert can be shown rests on SelectCurrentParts, which
 * picks its current main and extra parts, and on IsActive, which combines capability level, date
 * range, category, expiry counters and the show and hide filters. MarkShown updates the counters
 * that IsActive reads. KeepCurrentParts and DropParts shrink an advert and then reselect,
 * refreshing the current-part pointers. Parts and adverts copy field by field, so data objects,
 * unknown values and counters carry over.
 */
#include "package/adv_item.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "core/clock.h"
#include "core/version_compare.h"
#include "package/adv_part_data.h"
#include "persist/property_copy.h"

namespace kelo {

// --- stored texts of the enumerations

std::string AdCategoryText(uint8_t value) {
  switch (value) {
    case adcStandard: return "Standard";
    case adcDefault: return "Default";
    case adcAlert: return "Alert";
    case adcUpdate: return "Update";
    default: return {};
  }
}

// Any other text, the empty one included, gives adcUnknown, which IsActive treats as never active.
uint8_t ParseAdCategory(std::string_view text) {
  // Older files wrote the ordinal of a zero-based enumeration: "0" Standard, "1" Default.
  if (text == "0" || text == "Standard") return adcStandard;
  if (text == "1" || text == "Default") return adcDefault;
  if (text == "Alert") return adcAlert;
  if (text == "Update") return adcUpdate;
  return adcUnknown;
}

// Only Live has a text; None and any unknown value are written empty and read back as None.
std::string AdSubCategoryText(uint8_t value) { return value == adsLive ? "Live" : std::string(); }

uint8_t ParseAdSubCategory(std::string_view text) {
  // Empty text and "None" both mean no subcategory.
  if (text.empty() || text == "None") return adsNone;
  if (text == "Live") return adsLive;
  return adsUnknown;
}

// None and unknown values are written empty, which ParseAdExpires reads back as adeNone.
std::string AdExpiresText(uint8_t value) {
  switch (value) {
    case adeClick: return "Click";
    case adeXDays: return "XDays";
    case adeXTimes: return "XTimes";
    default: return {};
  }
}

uint8_t ParseAdExpires(std::string_view text) {
  // "0" is accepted beside the empty text and "None" as no expiry.
  if (text.empty() || text == "0" || text == "None") return adeNone;
  if (text == "Click") return adeClick;
  if (text == "XDays") return adeXDays;
  if (text == "XTimes") return adeXTimes;
  return adeUnknown;
}

std::string AdExActionText(uint8_t value) {
  switch (value) {
    case adxOver: return "Over";
    case adxClick: return "Click";
    default: return {};
  }
}

uint8_t ParseAdExAction(std::string_view text) {
  // "adxNone" is also accepted as no action.
  if (text.empty() || text == "None" || text == "adxNone") return adxNone;
  if (text == "Over") return adxOver;
  if (text == "Click") return adxClick;
  return adxUnknown;
}

// --- dates

namespace {

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12 to index the table; ParseAdDate checks the month before calling.
int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// An integer, or 0 when the text is not a number (as the stored files expect).
int ToIntOrZero(std::string_view text) {
  int value = 0;
  // The whole text must be consumed: "12a", " 12" and "+12" all give 0, while "-3" gives -3.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

}  // namespace

// Floor rather than truncation, so a time before day zero maps to the day it falls in: -0.5 gives
// -1, not 0.
int32_t DayOf(double dateTime) { return static_cast<int32_t>(std::floor(dateTime)); }

std::string AdDateText(std::optional<int32_t> day) {
  if (!day) return {};
  int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
  DecodeDateTime(*day, y, m, d, hh, mm, ss);
  char buf[32];
  // Day and month are padded to two digits but the year is not, so a year below 1000 is written
  // with fewer digits.
  std::snprintf(buf, sizeof buf, "%02d.%02d.%d", d, m, y);
  return buf;
}

std::optional<int32_t> ParseAdDate(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int parts[3] = {0, 0, 0};
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    size_t dot = i < 2 ? text.find('.', start) : std::string_view::npos;
    std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    parts[i] = ToIntOrZero(piece);
    // A text with fewer than two dots stops early, leaving the missing pieces 0, which the range
    // check rejects.
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  const int d = parts[0], m = parts[1], y = parts[2];
  // Short-circuiting checks the month before DaysInMonth indexes its table; day 31 of a 30-day
  // month, or day 29 of February outside a leap year, gives nullopt.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
  // Kept as a whole day number, with no time of day.
  return DayOf(EncodeDateTime(y, m, d));
}

// --- the running program

namespace {
std::mutex g_appLock;
TXRunningApp g_app;
}  // namespace

TXRunningApp RunningApp() {
  // Returns a copy taken under the lock, so a concurrent SetRunningApp is seen whole or not at
  // all.
  std::lock_guard guard(g_appLock);
  return g_app;
}

void SetRunningApp(TXRunningApp app) {
  std::lock_guard guard(g_appLock);
  g_app = std::move(app);
}

// --- TXAppVersionsItem

const TXClassInfo& TXAppVersionsItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXAppVersionsItem, TXCollectionItem>("TXAppVersionsItem")
      .Int("GroupID", &TXAppVersionsItem::m_groupID, 0)
      .Int("AppID", &TXAppVersionsItem::m_appID, 0)
      .String("VersionStart", &TXAppVersionsItem::m_versionStart, "")
      .String("VersionEnds", &TXAppVersionsItem::m_versionEnds, "")
      .Build();
  return info;
}

bool TXAppVersionsItem::Matches(const TXRunningApp& app) const {
  // A zero group or app id matches any program.
  if (m_groupID != 0 && m_groupID != app.groupID) return false;
  if (m_appID != 0 && m_appID != app.appID) return false;
  // Version bounds are inclusive and an empty bound is open: with start "2.0" and end "3.1",
  // version "3.1" matches and "3.2" does not.
  if (!m_versionStart.empty() && CompareVersionsPieceByPiece(app.version, m_versionStart) < 0) return false;
  if (!m_versionEnds.empty() && CompareVersionsPieceByPiece(app.version, m_versionEnds) > 0) return false;
  return true;
}

bool TXAppVersionsItem::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

void TXAppVersionsItem::Clear() { ResetPublished(*this); }

const TXClassInfo& TXAppVersionsCollection::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXAppVersionsCollection, TXOwnedCollection>("TXAppVersionsCollection").Build();
  return info;
}

TXAppVersionsCollection::TXAppVersionsCollection(TXPersistent* owner)
    : TXOwnedCollection(TXAppVersionsItem::StaticClass(), owner) {}

bool TXAppVersionsCollection::AnyMatches(const TXRunningApp& app) const {
  // An empty list matches nothing; IsActive only asks non-empty lists.
  for (int i = 0; i < Count(); ++i)
    if (Item(i).Matches(app)) return true;
  return false;
}

// --- TXAdPart

const TXClassInfo& TXAdPart::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXAdPart, TXPersistentItem>("TXAdPart")
      .Int("Format", &TXAdPart::m_format, 0)
      .String("URL", &TXAdPart::m_url, "")
      .Build();
  return info;
}

TXAdPart::TXAdPart() = default;
TXAdPart::~TXAdPart() = default;

// Replaces any existing data object with a fresh one for the current format, so its content is
// lost.
void TXAdPart::RecreateData() { m_data = CreateAdPartData(m_format); }

// By hand: the data object is made for the format (not a published property) before it is copied.
bool TXAdPart::AssignFrom(const TXPersistent& source) {
  auto* src = dynamic_cast<const TXAdPart*>(&source);
  if (!src) return false;
  // Self-copy returns early because RecreateData would otherwise discard the very data about to be
  // copied.
  if (src == this) return true;
  TXPersistentItem::AssignFrom(source);
  m_format = src->m_format;
  m_url = src->m_url;
  // Rebuilt after the format is copied, so the copy holds a data object made for the source's
  // format.
  RecreateData();
  // Content is copied only when both sides have a data object.
  if (m_data && src->m_data) m_data->Assign(*src->m_data);
  return true;
}

void TXAdPart::Clear() {
  TXPersistentItem::Clear();
  m_format = 0;
  m_url.clear();
  m_data.reset();
}

const TXClassInfo& TXAdParts::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXAdParts, TXOwnedCollection>("TXAdParts").Build();
  return info;
}

TXAdParts::TXAdParts(TXPersistent* owner) : TXOwnedCollection(TXAdPart::StaticClass(), owner) {}

// --- TXAdItem

const TXClassInfo& TXAdItem::StaticClass() {
  using T = TXAdItem;
  static const TXClassInfo info = TXClassBuilder<T, TXFilerableItem>("TXAdItem")
      // LgID comes first: the localized item base publishes it.
      .String("Name", &T::Name, &T::SetName, "")
      .String("ClientID", &T::m_clientID, "")
      .Int("Capabilities", &T::m_capabilities, 0)
      .Int("Update", &T::m_update, 0)
      .String("Category", &T::CategoryText, &T::SetCategoryText, "Standard")
      .String("SubCategory", &T::SubCategoryText, &T::SetSubCategoryText, "")
      .String("DateStart", &T::DateStartText, &T::SetDateStartText, "")
      .String("DateEnds", &T::DateEndsText, &T::SetDateEndsText, "")
      .String("Expires", &T::ExpiresText, &T::SetExpiresText, "")
      .Int("XDays", &T::m_xDays, 0)
      .Int("XTimes", &T::m_xTimes, 0)
      .Int("ShowSeconds", &T::m_showSeconds, 0)
      .Object("ShowApps", &T::m_showApps)
      .Object("HideApps", &T::m_hideApps)
      .String("ExAction", &T::ExActionText, &T::SetExActionText, "")
      .Object("Part", &T::m_part)
      .Object("ExPart", &T::m_exPart)
      .Object("Parts", &T::m_parts)
      .Object("ExParts", &T::m_exParts)
      .Build();
  return info;
}

TXAdItem::TXAdItem()
    : m_showApps(std::make_unique<TXAppVersionsCollection>(this)),
      m_hideApps(std::make_unique<TXAppVersionsCollection>(this)),
      m_part(std::make_unique<TXAdPart>()),
      m_exPart(std::make_unique<TXAdPart>()),
      m_parts(std::make_unique<TXAdParts>(this)),
      m_exParts(std::make_unique<TXAdParts>(this)) {}

TXAdItem::~TXAdItem() = default;

namespace {

// Elements of Parts win over the single Part; the first displayed element is taken.
TXAdPart* FirstDisplayed(const TXAdParts& parts, TXAdPart& single) {
  for (int i = 0; i < parts.Count(); ++i)
    if (parts.Item(i).IsDisplayed()) return &parts.Item(i);
  return single.IsDisplayed() ? &single : nullptr;
}

// Keeps `current` (Part or one element of Parts) and drops the rest.
void KeepOnly(TXAdPart& single, TXAdParts& parts, const TXAdPart* current) {
  // When the single part is current, every element of Parts goes.
  if (current == &single) {
    parts.Clear();
    return;
  }
  // Otherwise the single part is cleared and every other element is deleted, going backwards; with
  // current null, all parts are dropped.
  single.Clear();
  for (int i = parts.Count() - 1; i >= 0; --i)
    if (&parts.Item(i) != current) parts.Delete(i);
}

}  // namespace

void TXAdItem::SelectCurrentParts() {
  m_currentPart = FirstDisplayed(*m_parts, *m_part);
  // An extra part is chosen only for an advert that has a current main part.
  m_currentExPart = m_currentPart ? FirstDisplayed(*m_exParts, *m_exPart) : nullptr;
}

bool TXAdItem::InDateRange(int32_t today) const {
  // Both bounds are inclusive days, and an absent bound is open.
  if (m_dateStart && *m_dateStart > today) return false;
  if (m_dateEnds && today > *m_dateEnds) return false;
  return true;
}

bool TXAdItem::IsActive(double now, const TXRunningApp& app) const {
  // Any failing check makes the advert inactive; the program filters are checked last.
  if (m_capabilities > 1) return false;  // this system's advert level is 1
  if (!InDateRange(DayOf(now))) return false;
  if (m_category == adcUnknown || m_exAction == adxUnknown || !m_currentPart) return false;
  switch (m_expires) {
    case adeNone: break;
    case adeClick:
      // A negative first-shown time ends an advert that expires on click.
      if (m_firstShown < 0) return false;
      break;
    case adeXDays:
      // Lasts xDays days from the first showing: first shown at 100.25 with xDays 3, it turns
      // inactive at now = 103.25; zero days or no showing yet means no limit.
      if (m_xDays > 0 && m_firstShown != 0 && now >= m_firstShown + m_xDays) return false;
      break;
    case adeXTimes:
      // With xTimes 3 the advert is active for its first three showings; MarkShown raises the
      // count.
      if (m_xTimes > 0 && m_showCount >= m_xTimes) return false;
      break;
    // Expiry kinds other than the four above make the advert inactive.
    default: return false;
  }
  // A non-empty show list requires a match; a non-empty hide list forbids one.
  if (m_showApps->Count() > 0 && !m_showApps->AnyMatches(app)) return false;
  if (m_hideApps->Count() > 0 && m_hideApps->AnyMatches(app)) return false;
  return true;
}

void TXAdItem::MarkShown(double now) {
  // The first showing is recorded once; 0 is taken as not yet shown.
  if ((m_expires == adeClick || m_expires == adeXDays) && m_firstShown == 0) m_firstShown = now;
  if (m_expires == adeXTimes) ++m_showCount;
}

void TXAdItem::KeepCurrentParts() {
  SelectCurrentParts();
  // Both current parts are taken from the full lists before anything is dropped.
  TXAdPart* exCurrent = m_currentExPart;
  KeepOnly(*m_part, *m_parts, m_currentPart);
  KeepOnly(*m_exPart, *m_exParts, exCurrent);
  // Reselected so the pointers refer to the parts that remain in their new places.
  SelectCurrentParts();
}

void TXAdItem::DropParts() {
  m_part->Clear();
  m_exPart->Clear();
  m_parts->Clear();
  m_exParts->Clear();
  // Reselects so the current pointers do not refer to the removed elements of Parts.
  SelectCurrentParts();
}

// By hand: an unknown category, expiry or action read from a file has no text of its own, so a
// copy through the published texts would turn it into a known one; the counters are not published.
bool TXAdItem::AssignFrom(const TXPersistent& source) {
  auto* src = dynamic_cast<const TXAdItem*>(&source);
  if (!src) return false;
  if (src == this) return true;
  TXLocalizedCollectionItem::AssignFrom(source);
  m_name = src->m_name;
  m_clientID = src->m_clientID;
  m_capabilities = src->m_capabilities;
  m_update = src->m_update;
  m_category = src->m_category;
  m_subCategory = src->m_subCategory;
  m_dateStart = src->m_dateStart;
  m_dateEnds = src->m_dateEnds;
  m_expires = src->m_expires;
  m_xDays = src->m_xDays;
  m_xTimes = src->m_xTimes;
  m_showSeconds = src->m_showSeconds;
  m_exAction = src->m_exAction;
  m_showApps->Assign(*src->m_showApps);
  m_hideApps->Assign(*src->m_hideApps);
  m_part->Assign(*src->m_part);
  m_exPart->Assign(*src->m_exPart);
  m_parts->Assign(*src->m_parts);
  m_exParts->Assign(*src->m_exParts);
  // The counters are copied so the copy keeps its expiry progress.
  m_firstShown = src->m_firstShown;
  m_showCount = src->m_showCount;
  // Points the current parts at this advert's own parts rather than the source's.
  SelectCurrentParts();
  return true;
}

void TXAdItem::Clear() {
  TXLocalizedCollectionItem::Clear();
  m_name.clear();
  m_clientID.clear();
  m_capabilities = 0;
  m_update = 0;
  // Standard is the published default of Category.
  m_category = adcStandard;
  m_subCategory = adsNone;
  m_dateStart.reset();
  m_dateEnds.reset();
  m_expires = adeNone;
  m_xDays = 0;
  m_xTimes = 0;
  m_showSeconds = 0;
  m_exAction = adxNone;
  m_showApps->Clear();
  m_hideApps->Clear();
  m_part->Clear();
  m_exPart->Clear();
  m_parts->Clear();
  m_exParts->Clear();
  // No parts remain, so nothing is current.
  m_currentPart = nullptr;
  m_currentExPart = nullptr;
  m_firstShown = 0;
  m_showCount = 0;
}

// --- TXAdCollection

const TXClassInfo& TXAdCollection::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXAdCollection, TXLocalizedCollection>("TXAdCollection").Build();
  return info;
}

TXAdCollection::TXAdCollection(TXPersistent* owner) : TXLocalizedCollection(TXAdItem::StaticClass(), owner) {}

}  // namespace kelo
