/*
 * Implements the advertisement data model: the replaceable random draw, the sorted name list that
 * ignores case, the client, ping, billboard-size and billboard records, and TXAdvData with its
 * billboard operations. ChooseAdvert picks what a billboard shows by scanning its adverts from a
 * random starting point. Normalise prunes a loaded package's adverts by language, activity and
 * expiry. Each of the two reads the clock and the running program once per call. The random
 * generator is shared process-wide behind g_randomLock. The billboards are held outside the
 * published properties, so AssignFrom and Clear copy and empty them by hand.
 */
#include "package/adv_data.h"

#include <algorithm>
#include <mutex>
#include <random>

#include "core/clock.h"
#include "core/errors.h"
#include "core/language.h"
#include "core/text.h"
#include "package/adv_part_data.h"
#include "persist/property_copy.h"

namespace kelo {

// --- the random choice

namespace {
// Serializes the test override and the default generator, so draws from several threads take
// turns.
std::mutex g_randomLock;
// The test override; while empty, the default generator below is used.
std::function<int(int)> g_random;
}  // namespace

int RandomChoice(int n) {
  // Zero or one choice needs no draw; this also keeps the distribution below from getting an empty
  // range such as [0, -1].
  if (n <= 1) return 0;
  std::lock_guard guard(g_randomLock);
  // An override's answer is clamped into range: a test returning 7 for n = 3 gets index 2, and one
  // returning -1 gets 0.
  if (g_random) return std::clamp(g_random(n), 0, n - 1);
  // Seeded once from the system entropy source on first use and kept for the life of the process.
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, n - 1)(generator);
}

void SetRandomChoice(std::function<int(int n)> choice) {
  std::lock_guard guard(g_randomLock);
  g_random = std::move(choice);
}

// --- TXSortedStringList

const TXClassInfo& TXSortedStringList::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXSortedStringList, TXStringList>("TXSortedStringList").Build();
  return info;
}

void TXSortedStringList::Changed() {
  // SetLines below triggers Changed again; the flag stops that nested call from sorting a second
  // time.
  if (!m_sorting) {
    std::vector<std::string> lines = Lines();
    // Stable, so lines equal ignoring case keep their order and unique below keeps the earliest:
    // "b", "A", "a" becomes "A", "b".
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    lines.erase(std::unique(lines.begin(), lines.end(),
                            [](const std::string& a, const std::string& b) { return SameText(a, b); }),
                lines.end());
    // Only a list that really changed is written back, so an already sorted list causes no extra
    // change.
    if (lines != Lines()) {
      m_sorting = true;
      SetLines(std::move(lines));
      m_sorting = false;
    }
  }
  // The base notification runs whether or not the lines were reordered.
  TXStringList::Changed();
}

// --- TXClientItem

const TXClassInfo& TXClientItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXClientItem, TXPersistentItem>("TXClientItem")
      .String("Name", &TXPersistentItem::Name, &TXPersistentItem::SetName, "xx")
      .Object("AboutText", &TXClientItem::m_aboutText)
      .Object("AboutImage", &TXClientItem::m_aboutImage)
      .Build();
  return info;
}

TXClientItem::TXClientItem()
    : m_aboutText(std::make_unique<TXStringCollection>(this)), m_aboutImage(std::make_unique<TXImageObject>()) {
  // Same as the published default of Name, so a new client has the name that Clear gives.
  SetName("xx");
}

TXClientItem::~TXClientItem() = default;

bool TXClientItem::AssignFrom(const TXPersistent& source) {
  return AssignPublishedAfter<TXClientItem, TXPersistentItem>(*this, source);
}

void TXClientItem::Clear() { ResetPublished(*this); }

const TXClassInfo& TXClientCollection::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXClientCollection, TXPersistentCollection>("TXClientCollection").Build();
  return info;
}

TXClientCollection::TXClientCollection(TXPersistent* owner)
    : TXPersistentCollection(TXClientItem::StaticClass(), owner) {}

// --- TXPing

const TXClassInfo& TXPing::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXPing, TXPersistent>("TXPing")
      .Float("TimeStamp", &TXPing::m_timeStamp, 0.0)
      .Int("Interval", &TXPing::m_interval, 0)
      .Float("Start", &TXPing::m_start, 0.0)
      .Float("Expires", &TXPing::m_expires, 0.0)
      .Build();
  return info;
}

bool TXPing::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

void TXPing::Clear() { ResetPublished(*this); }

bool TXPing::IsEmpty() const { return m_timeStamp == 0 && m_interval == 0 && m_start == 0 && m_expires == 0; }

// --- TXAdsData

const TXClassInfo& TXAdsData::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXAdsData, TXFilerableObject>("TXAdsData")
      .Int("Width", &TXAdsData::m_width, 240)
      .Int("Height", &TXAdsData::m_height, 65)
      .Build();
  return info;
}

bool TXAdsData::AssignFrom(const TXPersistent& source) {
  return AssignPublishedAfter<TXAdsData, TXFilerableObject>(*this, source);
}

void TXAdsData::Clear() { ResetPublishedAfter<TXAdsData, TXFilerableObject>(*this); }

// --- TXBillboardItem

const TXClassInfo& TXBillboardItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXBillboardItem, TXPersistentItem>("TXBillboardItem")
      .Object("Ads", &TXBillboardItem::m_ads)
      .Build();
  return info;
}

TXBillboardItem::TXBillboardItem()
    : m_ads(std::make_unique<TXAdCollection>(this)), m_adsData(std::make_unique<TXAdsData>()) {}

TXBillboardItem::~TXBillboardItem() = default;

bool TXBillboardItem::AssignFrom(const TXPersistent& source) {
  if (!AssignPublishedAfter<TXBillboardItem, TXPersistentItem>(*this, source)) return false;
  // The advert size is not published: the board's filer stores it beside the adverts.
  m_adsData->Assign(*static_cast<const TXBillboardItem&>(source).m_adsData);
  return true;
}

void TXBillboardItem::Clear() { ResetPublished(*this); }

const TXClassInfo& TXBillboardCollection::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXBillboardCollection, TXPersistentCollection>("TXBillboardCollection").Build();
  return info;
}

TXBillboardCollection::TXBillboardCollection(TXPersistent* owner)
    : TXPersistentCollection(TXBillboardItem::StaticClass(), owner) {}

// --- TXAdvData

const TXClassInfo& TXAdvData::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXAdvData, TXFilerableObject>("TXAdvData")
      .Object("Clients", &TXAdvData::m_clients)
      .Object("Ping", &TXAdvData::m_ping)
      .Object("BillboardNames", &TXAdvData::m_billboardNames)
      .Build();
  return info;
}

TXAdvData::TXAdvData()
    : m_clients(std::make_unique<TXClientCollection>(this)),
      m_ping(std::make_unique<TXPing>()),
      m_billboardNames(std::make_unique<TXSortedStringList>()),
      m_billboards(std::make_unique<TXBillboardCollection>(this)) {}

TXAdvData::~TXAdvData() = default;

TXBillboardItem* TXAdvData::FindBillboard(std::string_view name) const {
  return static_cast<TXBillboardItem*>(m_billboards->FindByName(name));
}

TXBillboardItem* TXAdvData::AddBillboard(std::string_view name, bool unique) {
  std::string free(name);
  if (FindBillboard(free)) {
    if (!unique) return nullptr;
    // Numbers accumulate rather than replace: with "Board" and "Board1" taken, "Board1" is tried,
    // then "Board12".
    for (int n = 1; FindBillboard(free); ++n) free += std::to_string(n);
  }
  auto* item = static_cast<TXBillboardItem*>(m_billboards->Add());
  item->SetName(free);
  return item;
}

bool TXAdvData::DeleteBillboard(std::string_view name) { return m_billboards->DeleteByName(name); }

bool TXAdvData::ClearBillboard(std::string_view name) {
  TXBillboardItem* item = FindBillboard(name);
  if (!item) return false;
  item->Clear();
  return true;
}

void TXAdvData::SelectCurrentParts() {
  for (int b = 0; b < m_billboards->Count(); ++b) {
    TXAdCollection& ads = m_billboards->Item(b).Ads();
    for (int i = 0; i < ads.Count(); ++i) ads.Item(i).SelectCurrentParts();
  }
}

namespace {

bool SameClient(std::string_view a, std::string_view b) {
  // An empty client ID stands for "xx", the name TXClientItem gives a new client.
  auto norm = [](std::string_view s) { return s.empty() ? std::string_view("xx") : s; };
  return norm(a) == norm(b);
}

}  // namespace

TXAdItem* TXAdvData::ChooseAdvert(TXBillboardItem& billboard, std::string_view client, TXAdValueSet categories,
                                  TXAdValueSet subCategories) const {
  TXAdCollection& ads = billboard.Ads();
  const int n = ads.Count();
  // With no adverts nothing is drawn and LastShown stays as it was.
  if (n == 0) return nullptr;
  // The random pick only fixes where the scan starts; the advert actually found overwrites it
  // below.
  billboard.SetLastShown(ads.Item(RandomChoice(n)).Name());

  // Time and program are read once, so every advert is judged against the same moment.
  const double now = Now();
  const TXRunningApp app = RunningApp();
  // The scan starts behind the first advert of the last-shown name and wraps around.
  int start = 0;
  // With n = 4, unique names and a draw of 2, start is 3 and the scan visits 3, 0, 1, 2; a
  // repeated name makes it start behind that name's first occurrence.
  for (int i = 0; i < n; ++i) {
    if (ads.Item(i).Name() == billboard.LastShown()) {
      start = i + 1;
      break;
    }
  }
  // The subcategory set filters both scans; only the category set is replaced by the fallback.
  auto scan = [&](TXAdValueSet cats) -> TXAdItem* {
    for (int k = 0; k < n; ++k) {
      TXAdItem& ad = ads.Item((start + k) % n);
      if (ad.IsActive(now, app) && SameClient(ad.m_clientID, client) && AdSetHas(cats, ad.m_category) &&
          AdSetHas(subCategories, ad.m_subCategory))
        return &ad;
    }
    return nullptr;
  };
  TXAdItem* found = scan(categories);
  // Fallback: adverts of category Default for the same client, in the same rotation order.
  if (!found) found = scan(AdSetOf({adcDefault}));
  // When neither scan finds one, LastShown keeps the randomly drawn name.
  if (!found) return nullptr;
  billboard.SetLastShown(found->Name());
  // Starts the expiry bookkeeping (first showing or show count) that IsActive checks on later
  // calls.
  found->MarkShown(now);
  return found;
}

void FilterAdvertLanguages(TXAdCollection& ads, uint32_t lg) {
  const uint32_t primary = PrimaryLanguage(lg);
  // An advert counts as the user's when its language is the user's exact id or that id's primary
  // language.
  auto isUsers = [&](uint32_t l) { return l == lg || l == primary; };
  bool local = false, neutral = false;
  // The first pass only gathers which kinds exist, since each decision below depends on the whole
  // list.
  for (int i = 0; i < ads.Count(); ++i) {
    local = local || isUsers(ads.Item(i).LgID());
    neutral = neutral || ads.Item(i).LgID() == kLangNeutral;
  }
  // Backwards, so Delete does not shift adverts still to be visited.
  for (int i = ads.Count() - 1; i >= 0; --i) {
    const uint32_t l = ads.Item(i).LgID();
    bool drop;
    // Example, user language German: with German, neutral, English and French adverts only German
    // stays; without German the neutral one stays and English and French go; with only English and
    // French, English stays.
    if (l == kLangNeutral)
      drop = local;
    else if (l == kLangEnglish)
      drop = local ? !isUsers(kLangEnglish) : neutral;
    else
      drop = !isUsers(l);
    if (drop) ads.Delete(i);
  }
}

void TXAdvData::Normalise() {
  const uint32_t lg = UserLanguage();
  const double now = Now();
  // Today's day number, for the date-range test of inactive adverts.
  const int32_t today = DayOf(now);
  const TXRunningApp app = RunningApp();
  for (int b = 0; b < m_billboards->Count(); ++b) {
    TXAdCollection& ads = m_billboards->Item(b).Ads();
    // Language filtering runs first, so only the adverts left for the user are judged below.
    FilterAdvertLanguages(ads, lg);
    for (int i = ads.Count() - 1; i >= 0; --i) {
      TXAdItem& ad = ads.Item(i);
      // Parts are selected first because IsActive is false for an advert without a current part.
      ad.SelectCurrentParts();
      const bool expiring = ad.m_expires == adeClick || ad.m_expires == adeXDays || ad.m_expires == adeXTimes;
      // Active adverts keep only their current parts; inactive alerts, updates and expiring
      // adverts still within their dates stay as records without parts; any other advert is
      // deleted.
      if (ad.IsActive(now, app))
        ad.KeepCurrentParts();
      else if (ad.m_category == adcAlert || ad.m_category == adcUpdate || (ad.InDateRange(today) && expiring))
        ad.DropParts();
      else
        ads.Delete(i);
    }
  }
}

// The billboards are not published (each is stored in its own entry), so they are copied and cleared here.
bool TXAdvData::AssignFrom(const TXPersistent& source) {
  if (!AssignPublishedAfter<TXAdvData, TXFilerableObject>(*this, source)) return false;
  // Self-assignment skips the copy, which would otherwise assign the collection to itself.
  if (&source != this) m_billboards->Assign(*static_cast<const TXAdvData&>(source).m_billboards);
  return true;
}

void TXAdvData::Clear() {
  ResetPublishedAfter<TXAdvData, TXFilerableObject>(*this);
  // The reset above leaves the unpublished billboards alone, so they are emptied here.
  m_billboards->Clear();
}

bool TXAdvData::IsEmpty() const {
  return m_clients->Count() == 0 && m_ping->IsEmpty() && m_billboardNames->Count() == 0 &&
         m_billboards->Count() == 0;
}

bool AddPictureAdvert(TXBillboardItem& board, std::string_view name, const TXImageObject& picture,
                      std::string_view link, std::string_view hint) {
  // Records the reason and answers false without adding anything to the board.
  if (!picture.HasPicture()) return Fail(ecWrite, 0, "the advert " + std::string(name) + " has no picture");
  TXAdItem* ad = board.Ads().Add();
  ad->SetName(std::string(name));
  ad->m_category = adcDefault;
  TXAdPart& part = ad->Part();
  part.SetName(std::string(name));
  // Format 1 is the simple-map format; RecreateData then makes the data object for it, which the
  // cast below checks.
  part.SetFormat(1);
  part.RecreateData();
  auto* map = dynamic_cast<TXSimpleMapObject*>(part.Data());
  if (!map || !map->LoadFromObject(picture)) {
    // The advert just appended is the last one; removing it leaves the board as it was before the
    // call.
    board.Ads().Delete(board.Ads().Count() - 1);
    return Fail(ecWrite, 0, "cannot make the advert " + std::string(name));
  }
  map->Hit().m_link = std::string(link);
  map->Hit().m_hint = std::string(hint);
  // Refreshes the current-part pointers, chosen when the advert was added and the part had no
  // picture yet.
  ad->SelectCurrentParts();
  return true;
}

}  // namespace kelo
