#pragma once

// Advertisement data: the billboards of a package section or a picture, each
// holding a list of adverts (package/adv_item.h), plus the clients the adverts
// belong to and the ping settings of the calendar program.
//
// TXAdvData publishes Clients, Ping and BillboardNames; the billboards are not
// a published property: the advert filer (package/adv_filer.h) stores each
// billboard as a group of its own and re-creates them from BillboardNames.
//
// Which advert a billboard shows and which adverts a package keeps depend on
// the date (core/clock.h: Now), the user's language (core/language.h:
// UserLanguage), the running program (RunningApp) and a random choice
// (RandomChoice); all four are injectable so tests fix them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "imaging/image_object.h"
#include "package/adv_item.h"
#include "persist/collection.h"
#include "persist/localized.h"
#include "persist/string_list.h"

namespace kelo {

// A uniformly drawn index in [0, n) (n > 0). Replaceable for tests; an empty
// function restores the default generator.
int RandomChoice(int n);
void SetRandomChoice(std::function<int(int n)> choice);

// A string list kept sorted (ignoring case) in which a line that equals an
// existing one (ignoring case) is not added again.
class TXSortedStringList : public TXStringList {
  KELO_PERSISTENT(TXSortedStringList)
 protected:
  void Changed() override;

 private:
  bool m_sorting = false;
};

// Someone adverts belong to.
class TXClientItem : public TXPersistentItem {
  KELO_PERSISTENT(TXClientItem)
 public:
  TXClientItem();
  ~TXClientItem() override;

  TXStringCollection& AboutText() const { return *m_aboutText; }
  TXImageObject& AboutImage() const { return *m_aboutImage; }

  bool AssignFrom(const TXPersistent& source) override;
  // Name "xx", no texts, no picture.
  void Clear() override;

 private:
  std::unique_ptr<TXStringCollection> m_aboutText;
  std::unique_ptr<TXImageObject> m_aboutImage;
};

class TXClientCollection : public TXPersistentCollection {
  KELO_PERSISTENT(TXClientCollection)
 public:
  explicit TXClientCollection(TXPersistent* owner = nullptr);
  TXClientItem& Item(int index) const { return static_cast<TXClientItem&>(TXOwnedCollection::Item(index)); }
};

// When the calendar program reports back; this system only stores it.
class TXPing : public TXPersistent {
  KELO_PERSISTENT(TXPing)
 public:
  double m_timeStamp = 0;
  int32_t m_interval = 0;
  double m_start = 0;
  double m_expires = 0;

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
  bool IsEmpty() const override;
};

// The size of a billboard's place on the desktop; the billboard group's object.
class TXAdsData : public TXFilerableObject {
  KELO_PERSISTENT(TXAdsData)
 public:
  int32_t m_width = 240;
  int32_t m_height = 65;

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
};

class TXBillboardItem : public TXPersistentItem {
  KELO_PERSISTENT(TXBillboardItem)
 public:
  TXBillboardItem();
  ~TXBillboardItem() override;

  TXAdCollection& Ads() const { return *m_ads; }
  TXAdsData& AdsData() const { return *m_adsData; }
  // The name of the advert shown last (not stored).
  const std::string& LastShown() const { return m_lastShown; }
  void SetLastShown(std::string_view name) { m_lastShown = name; }

  // Ads and AdsData (and the name).
  bool AssignFrom(const TXPersistent& source) override;
  // Empties Ads; the name and AdsData stay.
  void Clear() override;
  bool IsEmpty() const override { return m_ads->Count() == 0; }

 private:
  std::unique_ptr<TXAdCollection> m_ads;
  std::unique_ptr<TXAdsData> m_adsData;
  std::string m_lastShown;
};

class TXBillboardCollection : public TXPersistentCollection {
  KELO_PERSISTENT(TXBillboardCollection)
 public:
  explicit TXBillboardCollection(TXPersistent* owner = nullptr);
  TXBillboardItem& Item(int index) const { return static_cast<TXBillboardItem&>(TXOwnedCollection::Item(index)); }
};

class TXAdvData : public TXFilerableObject {
  KELO_PERSISTENT(TXAdvData)
 public:
  TXAdvData();
  ~TXAdvData() override;

  TXClientCollection& Clients() const { return *m_clients; }
  TXPing& Ping() const { return *m_ping; }
  TXSortedStringList& BillboardNames() const { return *m_billboardNames; }
  TXBillboardCollection& Billboards() const { return *m_billboards; }

  // The first billboard whose name equals `name` ignoring case; null when none.
  TXBillboardItem* FindBillboard(std::string_view name) const;
  // Appends a billboard named `name`. When the name is taken: with `unique`
  // the numbers 1, 2, 3, ... are appended one after the other until the name
  // is free ("Desktop1" beside Desktop1 and Desktop11 gives Desktop112);
  // without it nothing is added and the answer is null.
  TXBillboardItem* AddBillboard(std::string_view name, bool unique);
  // False when there is no such billboard.
  bool DeleteBillboard(std::string_view name);
  // Empties the billboard's adverts and keeps its name; false when there is none.
  bool ClearBillboard(std::string_view name);

  // Chooses the current parts of every advert of every billboard.
  void SelectCurrentParts();

  // The advert `billboard` shows next, or null: the scan starts behind a
  // randomly drawn advert and takes the first active advert of `client` (an
  // empty client and "xx" are the same) whose category and subcategory are in
  // the sets; failing that, the first such advert of category Default. The
  // advert found is remembered as shown and its showing is recorded.
  TXAdItem* ChooseAdvert(TXBillboardItem& billboard, std::string_view client, TXAdValueSet categories,
                         TXAdValueSet subCategories) const;

  // Keeps, per billboard, the adverts for the user's language (adverts of the
  // user's language or its primary language win over neutral ones, which win
  // over English ones), then reduces active adverts to their current parts,
  // strips inactive alerts, updates and pending expiring adverts of their
  // parts, and deletes every other advert.
  void Normalise();

  // Clients, ping, names and billboards.
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;
  bool IsEmpty() const override;

 private:
  std::unique_ptr<TXClientCollection> m_clients;
  std::unique_ptr<TXPing> m_ping;
  std::unique_ptr<TXSortedStringList> m_billboardNames;
  std::unique_ptr<TXBillboardCollection> m_billboards;
};

// The adverts to keep for the user's language (Normalise, step one), applied
// to one billboard's adverts: `lg` is the user's language id.
void FilterAdvertLanguages(TXAdCollection& ads, uint32_t lg);

// Appends to the billboard an advert that shows one picture (a simple map,
// format 1) with a link and a hint, as the author's logo and the default
// adverts are. False (with the reason recorded) when the picture is empty.
bool AddPictureAdvert(TXBillboardItem& board, std::string_view name, const TXImageObject& picture,
                      std::string_view link, std::string_view hint);

}  // namespace kelo
