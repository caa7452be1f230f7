/*
 * Tests the advert model: enumeration and date texts, the active test, the choice of current
 * parts, billboard naming, the language filter, Normalise, ChooseAdvert, Assign and the XML form.
 * Each test fills a TXBillboardItem, alone or inside a TXAdvData, through AddAdvert. It then asks
 * IsActive, Normalise or ChooseAdvert, whose answers rest on the clock, language and random choice
 * of the fixture's environment. Times are fractional day numbers: a DayOf day plus a fraction is a
 * moment within that day.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "core/version_compare.h"
#include "package/adv_data.h"
#include "package_test_support.h"
#include "persist/xml_object_format.h"

namespace kelo {
namespace {

// The clock at 15 May 2024 12:00, the user's language 1031 (German), the
// random choice 0.
class AdvData : public ::testing::Test {
 protected:

  // An advert that is active under the fixture's settings: a displayed part.
  static TXAdItem& AddAdvert(TXBillboardItem& bb, std::string name, uint32_t lg = 0, uint32_t format = 1) {
    // The billboard owns the new advert, so the returned reference lives as long as bb.
    // SelectCurrentParts must follow SetFormat: format 1 becomes the current part, while format 3
    // leaves none and the advert inactive, as a later test shows.
    TXAdItem* ad = bb.Ads().Add();
    ad->SetName(name);
    ad->SetLgID(lg);
    ad->Part().SetFormat(format);
    ad->SelectCurrentParts();
    return *ad;
  }
  // Names in collection order, to compare which adverts a filter or Normalise kept.
  static std::vector<std::string> Names(const TXAdCollection& ads) {
    std::vector<std::string> names;
    for (int i = 0; i < ads.Count(); ++i) names.push_back(ads.Item(i).Name());
    return names;
  }
  // A whole day number, the unit in which an advert's start and end dates are held.
  int32_t Today() const { return DayOf(m_now); }

  // Declared before m_now so it is built first: members initialise in declaration order, and
  // m_now's initialiser reads this environment's clock.
  test::TXPackageTestEnvironment m_env;
  double m_now = m_env.Now();
};

// Parsing is case-sensitive, so "standard" and "live" are unknown. The category also takes the
// digits 0 and 1 but not 2. An empty text is None, except for the category, where it is unknown.
// The action takes "adxNone" but not "adxOver".
TEST_F(AdvData, EnumerationTextsFollowTheReadingTables) {
  struct Case {
    uint8_t (*parse)(std::string_view);
    std::string_view text;
    uint8_t value;
  };
  const Case cases[] = {
      {ParseAdCategory, "0", adcStandard},     {ParseAdCategory, "Standard", adcStandard},
      {ParseAdCategory, "1", adcDefault},      {ParseAdCategory, "Default", adcDefault},
      {ParseAdCategory, "Alert", adcAlert},    {ParseAdCategory, "Update", adcUpdate},
      {ParseAdCategory, "", adcUnknown},       {ParseAdCategory, "standard", adcUnknown},
      {ParseAdCategory, "2", adcUnknown},      {ParseAdSubCategory, "", adsNone},
      {ParseAdSubCategory, "None", adsNone},   {ParseAdSubCategory, "Live", adsLive},
      {ParseAdSubCategory, "live", adsUnknown}, {ParseAdExpires, "", adeNone},
      {ParseAdExpires, "0", adeNone},          {ParseAdExpires, "None", adeNone},
      {ParseAdExpires, "Click", adeClick},     {ParseAdExpires, "XDays", adeXDays},
      {ParseAdExpires, "XTimes", adeXTimes},   {ParseAdExpires, "1", adeUnknown},
      {ParseAdExAction, "", adxNone},          {ParseAdExAction, "None", adxNone},
      {ParseAdExAction, "adxNone", adxNone},   {ParseAdExAction, "Over", adxOver},
      {ParseAdExAction, "Click", adxClick},    {ParseAdExAction, "adxOver", adxUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(c.parse(c.text), c.value) << c.text;

  // Unknown and none values are written as empty text.
  EXPECT_EQ(AdCategoryText(adcUnknown), "");
  EXPECT_EQ(AdCategoryText(adcUpdate), "Update");
  EXPECT_EQ(AdSubCategoryText(adsNone), "");
  EXPECT_EQ(AdSubCategoryText(adsLive), "Live");
  EXPECT_EQ(AdExpiresText(adeNone), "");
  EXPECT_EQ(AdExpiresText(adeXTimes), "XTimes");
  EXPECT_EQ(AdExActionText(adxUnknown), "");
  EXPECT_EQ(AdExActionText(adxOver), "Over");
}

// Written with a two-digit day and month, read with or without leading zeros. Each bad text reads
// as no date: empty, 29 February of a non-leap year, 31 April, a non-digit day, no year, month 13,
// day 0.
TEST_F(AdvData, DatesAreDayMonthYearText) {
  const int32_t day = DayOf(EncodeDateTime(2024, 3, 5));
  EXPECT_EQ(AdDateText(day), "05.03.2024");
  EXPECT_EQ(AdDateText(std::nullopt), "");
  EXPECT_EQ(ParseAdDate("05.03.2024"), day);
  EXPECT_EQ(ParseAdDate("5.3.2024"), day);
  EXPECT_EQ(ParseAdDate("29.02.2024"), DayOf(EncodeDateTime(2024, 2, 29)));
  for (std::string_view bad : {"", "29.02.2023", "31.04.2024", "x.03.2024", "05.03", "05.13.2024", "00.01.2024"})
    EXPECT_EQ(ParseAdDate(bad), std::nullopt) << bad;
}

// With the end set to yesterday the advert is over. A start of today admits the day's first moment
// but not 0.001 day earlier, and an end of today still admits 0.999 of that day.
TEST_F(AdvData, DateRangeIsComparedByWholeDays) {
  TXBillboardItem bb;
  TXAdItem& ad = AddAdvert(bb, "a");
  ad.m_dateEnds = Today() - 1;  // yesterday, no start
  EXPECT_FALSE(ad.IsActive(m_now, RunningApp()));

  ad.m_dateEnds.reset();
  ad.m_dateStart = Today();
  EXPECT_TRUE(ad.IsActive(DayOf(m_now) + 0.0, RunningApp()));  // from the start of the day
  EXPECT_FALSE(ad.IsActive(DayOf(m_now) - 0.001, RunningApp()));

  ad.m_dateEnds = Today();  // the last day counts to its end
  EXPECT_TRUE(ad.IsActive(DayOf(m_now) + 0.999, RunningApp()));
}

TEST_F(AdvData, ActiveTestChecksLevelCategoryActionAndExpiry) {
  TXBillboardItem bb;
  TXAdItem& ad = AddAdvert(bb, "a");
  const TXRunningApp app = RunningApp();
  ASSERT_TRUE(ad.IsActive(m_now, app));

  // The fixture's running app admits level 1 but not level 2.
  ad.m_capabilities = 2;
  EXPECT_FALSE(ad.IsActive(m_now, app));
  ad.m_capabilities = 1;
  EXPECT_TRUE(ad.IsActive(m_now, app));

  // Unmatched texts parse as unknown, and an unknown category, action or expiry each makes the
  // advert inactive. Each field is then set valid in turn, so only the next field fails.
  ad.SetCategoryText("Sponsored");
  EXPECT_FALSE(ad.IsActive(m_now, app));
  ad.SetCategoryText("Alert");
  ad.SetExActionText("Hover");
  EXPECT_FALSE(ad.IsActive(m_now, app));
  ad.SetExActionText("Over");
  ad.SetExpiresText("Never");
  EXPECT_FALSE(ad.IsActive(m_now, app));

  // Click: active until the first-showing time is marked negative (clicked).
  ad.m_expires = adeClick;
  ad.MarkShown(m_now);
  EXPECT_EQ(ad.FirstShown(), m_now);
  EXPECT_TRUE(ad.IsActive(m_now, app));
  ad.SetFirstShown(-1);
  EXPECT_FALSE(ad.IsActive(m_now, app));

  // XDays: XDays days after the first showing.
  ad.m_expires = adeXDays;
  ad.m_xDays = 3;
  // A first showing of 0 counts as never shown, so XDays expiry has not begun.
  ad.SetFirstShown(0);
  EXPECT_TRUE(ad.IsActive(m_now + 100, app));  // never shown
  ad.MarkShown(m_now);
  // First shown at m_now with XDays 3: active before m_now + 3, not at it.
  EXPECT_TRUE(ad.IsActive(m_now + 2.9, app));
  EXPECT_FALSE(ad.IsActive(m_now + 3, app));

  // XTimes: fewer showings than XTimes.
  ad.m_expires = adeXTimes;
  ad.m_xTimes = 2;
  ad.MarkShown(m_now);
  EXPECT_TRUE(ad.IsActive(m_now, app));
  ad.MarkShown(m_now);
  EXPECT_FALSE(ad.IsActive(m_now, app));
}

// The running app has group 7, app 3 and version 6.1.0.640. A show entry limits the advert to its
// group and version range. A hide entry naming app 3 turns the advert off, while app 4 does not.
TEST_F(AdvData, ShowAndHideAppsMatchTheRunningProgram) {
  TXBillboardItem bb;
  TXAdItem& ad = AddAdvert(bb, "a");
  TXRunningApp app{7, 3, "6.1.0.640"};

  TXAppVersionsItem* show = ad.ShowApps().Add();
  show->m_groupID = 7;
  show->m_versionStart = "6.1";
  show->m_versionEnds = "6.1.0.999";
  EXPECT_TRUE(ad.IsActive(m_now, app));
  // Versions compare piece by piece as numbers: the second piece 10 exceeds 1, so 6.10 lies past
  // the range's end 6.1.0.999.
  app.version = "6.10";
  EXPECT_FALSE(ad.IsActive(m_now, app));
  app.version = "6.1.0.640";

  TXAppVersionsItem* hide = ad.HideApps().Add();
  hide->m_appID = 4;
  EXPECT_TRUE(ad.IsActive(m_now, app));
  hide->m_appID = 3;
  EXPECT_FALSE(ad.IsActive(m_now, app));

  EXPECT_LT(CompareVersionsPieceByPiece("6.9", "6.10"), 0);
  EXPECT_EQ(CompareVersionsPieceByPiece("6.1", "6.1.0.0"), 0);
}

// The current part is the first displayed alternative in Parts, and Part only when none of them
// displays; the Normalise test below keeps Parts[1] over a format-1 Part. Formats 1 and 2 display
// and 3 and 4 do not, so Parts [4, 2, 1] give Parts[1].
TEST_F(AdvData, CurrentPartIsTheFirstDisplayedAlternativeThenPart) {
  TXBillboardItem bb;
  TXAdItem& ad = AddAdvert(bb, "a", 0, 3);
  ad.SelectCurrentParts();
  EXPECT_EQ(ad.CurrentPart(), nullptr);  // an HTML part is not displayed
  EXPECT_FALSE(ad.IsActive(m_now, RunningApp()));

  ad.Parts().Add()->SetFormat(4);
  ad.Parts().Add()->SetFormat(2);
  ad.Parts().Add()->SetFormat(1);
  ad.ExPart().SetFormat(1);
  ad.SelectCurrentParts();
  EXPECT_EQ(ad.CurrentPart(), &ad.Parts().Item(1));
  EXPECT_EQ(ad.CurrentExPart(), &ad.ExPart());

  // No current part: no current expanded part either.
  ad.Parts().Clear();
  ad.SelectCurrentParts();
  EXPECT_EQ(ad.CurrentPart(), nullptr);
  EXPECT_EQ(ad.CurrentExPart(), nullptr);
}

// Names compare without regard to case. Without the numbering flag a taken name gives null. With
// the flag, digits are appended until the name is free: Desktop1 and Desktop11 are taken, giving
// Desktop112. Clear empties the adverts but keeps the name and AdsData.
TEST_F(AdvData, AddBillboardAppendsNumbersUntilTheNameIsFree) {
  TXAdvData adv;
  ASSERT_NE(adv.AddBillboard("Desktop1", false), nullptr);
  ASSERT_NE(adv.AddBillboard("Desktop11", false), nullptr);
  EXPECT_EQ(adv.AddBillboard("desktop1", false), nullptr);
  TXBillboardItem* added = adv.AddBillboard("Desktop1", true);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Name(), "Desktop112");
  EXPECT_EQ(adv.Billboards().Count(), 3);
  EXPECT_EQ(adv.FindBillboard("DESKTOP11"), &adv.Billboards().Item(1));

  TXBillboardItem* bb = adv.FindBillboard("Desktop1");
  AddAdvert(*bb, "x");
  bb->AdsData().m_width = 300;
  EXPECT_TRUE(adv.ClearBillboard("DESKTOP1"));
  EXPECT_EQ(bb->Ads().Count(), 0);
  EXPECT_EQ(bb->Name(), "Desktop1");
  EXPECT_EQ(bb->AdsData().m_width, 300);
  EXPECT_TRUE(adv.DeleteBillboard("desktop11"));
  EXPECT_FALSE(adv.DeleteBillboard("desktop11"));
  EXPECT_FALSE(adv.ClearBillboard("none"));
  EXPECT_EQ(adv.Billboards().Count(), 2);
}

// Add keeps one spelling per name regardless of case. SetText replaces all earlier names; of A and
// a only A stays, and the trailing line break adds no empty name.
TEST_F(AdvData, BillboardNamesStaySortedWithoutDuplicates) {
  TXAdvData adv;
  adv.BillboardNames().Add("Desktop2");
  adv.BillboardNames().Add("desktop1");
  adv.BillboardNames().Add("DESKTOP2");
  adv.BillboardNames().SetText("b\r\nA\r\na\r\n");
  EXPECT_EQ(adv.BillboardNames().Lines(), (std::vector<std::string>{"A", "b"}));
}

// For user 1031 the kept names show the preference. Adverts in the user's language come first
// (1031 and 7, but not 2055), then neutral 0, then 9, then none at all, so 1036 and 12 are
// dropped. For user 1033, 9 wins over 0 and 1031.
TEST_F(AdvData, LanguageFilterPrefersTheUsersLanguage) {
  struct Case {
    uint32_t user;
    std::vector<uint32_t> languages;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {1031, {0, 7, 9}, {"7"}},
      {1031, {0, 9}, {"0"}},
      {1031, {9}, {"9"}},
      {1031, {1031, 7, 2055, 0}, {"1031", "7"}},
      {1033, {0, 9, 1031}, {"9"}},
      {1031, {1036, 12}, {}},
  };
  for (const Case& c : cases) {
    TXBillboardItem bb;
    for (uint32_t lg : c.languages) AddAdvert(bb, std::to_string(lg), lg);
    FilterAdvertLanguages(bb.Ads(), c.user);
    EXPECT_EQ(Names(bb.Ads()), c.kept) << c.user;
  }
}

// Normalise filters languages for user 1031, leaving the 7 adverts. It then drops html, whose
// format-3 part does not display, and old, which ended yesterday. Alert and clicked stay, and the
// kept adverts keep only their current part and current expanded part.
TEST_F(AdvData, NormaliseFiltersLanguagesAndKeepsActiveAdvertsWithTheirCurrentParts) {
  TXAdvData adv;
  TXBillboardItem& bb = *adv.AddBillboard("Desktop4", false);
  AddAdvert(bb, "neutral", 0);
  AddAdvert(bb, "english", 9);
  TXAdItem& german = AddAdvert(bb, "german", 7);
  german.Parts().Add()->SetFormat(3);
  german.Parts().Add()->SetFormat(2);
  german.Parts().Add()->SetFormat(1);
  german.ExParts().Add()->SetFormat(1);
  german.ExPart().SetFormat(1);
  TXAdItem& html = AddAdvert(bb, "html", 7, 3);
  TXAdItem& alert = AddAdvert(bb, "alert", 7, 3);
  alert.m_category = adcAlert;
  TXAdItem& clicked = AddAdvert(bb, "clicked", 7);
  clicked.m_expires = adeClick;
  clicked.SetFirstShown(-1);
  TXAdItem& old = AddAdvert(bb, "old", 7);
  old.m_expires = adeClick;
  old.m_dateEnds = Today() - 1;
  (void)html;

  adv.Normalise();
  ASSERT_EQ(Names(bb.Ads()), (std::vector<std::string>{"german", "alert", "clicked"}));

  // The active advert keeps its current part (Parts[1]) and expanded part (ExParts[0]).
  TXAdItem& g = bb.Ads().Item(0);
  // Only Parts[1], format 2, survives, now at index 0, and Part is reset to format 0. Of the two
  // format-1 expanded parts, ExParts[0] is kept and ExPart is reset, since alternatives come
  // first.
  EXPECT_EQ(g.Parts().Count(), 1);
  EXPECT_EQ(g.Parts().Item(0).Format(), 2u);
  EXPECT_EQ(g.Part().Format(), 0u);
  EXPECT_EQ(g.ExParts().Count(), 1);
  EXPECT_EQ(g.ExPart().Format(), 0u);
  EXPECT_EQ(g.CurrentPart(), &g.Parts().Item(0));

  // The inactive alert and the clicked advert stay without parts.
  for (int i : {1, 2}) {
    const TXAdItem& a = bb.Ads().Item(i);
    EXPECT_EQ(a.Part().Format(), 0u);
    EXPECT_EQ(a.Parts().Count() + a.ExParts().Count(), 0);
  }
}

// Parts[0] has format 3 and does not display, so the format-1 Part is current and kept; the unused
// alternative is removed.
TEST_F(AdvData, NormaliseKeepsPartWhenItIsCurrent) {
  TXAdvData adv;
  TXBillboardItem& bb = *adv.AddBillboard("Desktop1", false);
  TXAdItem& ad = AddAdvert(bb, "a", 7, 1);
  ad.Parts().Add()->SetFormat(3);
  ad.ExParts().Add()->SetFormat(4);
  adv.Normalise();
  ASSERT_EQ(bb.Ads().Count(), 1);
  EXPECT_EQ(ad.Part().Format(), 1u);
  EXPECT_EQ(ad.Parts().Count(), 0);
  EXPECT_EQ(ad.ExParts().Count(), 0);  // no displayed expanded part: none kept
}

// Advert a matches; b has another client, c is sub-category Live and d is category Default. The
// scan returns the first advert that matches the client, the category set and the sub-category
// set, otherwise a Default advert of that client.
TEST_F(AdvData, ChooseAdvertScansBehindTheRandomStartAndFallsBackToDefault) {
  TXAdvData adv;
  TXBillboardItem& bb = *adv.AddBillboard("Desktop1", false);
  AddAdvert(bb, "a");
  AddAdvert(bb, "b").m_clientID = "other";
  AddAdvert(bb, "c").m_subCategory = adsLive;
  AddAdvert(bb, "d").m_category = adcDefault;
  const TXAdValueSet standard = AdSetOf({adcStandard, adcAlert, adcUpdate});
  const TXAdValueSet none = AdSetOf({adsNone});

  // Random start 0 ("a"): the scan begins behind it, at "b", and wraps to "a".
  TXAdItem* found = adv.ChooseAdvert(bb, "", standard, none);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Name(), "a");
  EXPECT_EQ(bb.LastShown(), "a");

  SetRandomChoice([](int) { return 3; });  // starts at "a" again after wrapping
  // Advert a, whose client ID was never set, is also found for client "xx".
  EXPECT_EQ(adv.ChooseAdvert(bb, "xx", standard, none)->Name(), "a");
  SetRandomChoice([](int) { return 0; });
  EXPECT_EQ(adv.ChooseAdvert(bb, "other", standard, none)->Name(), "b");
  // With Live admitted, c at index 2 matches before d is reached.
  EXPECT_EQ(adv.ChooseAdvert(bb, "", standard, AdSetOf({adsNone, adsLive}))->Name(), "c");

  // Nothing of client "x" in the sets: the Default advert of that client, or none.
  EXPECT_EQ(adv.ChooseAdvert(bb, "x", standard, none), nullptr);
  // No advert is in category Update, so the Default advert d is returned.
  EXPECT_EQ(adv.ChooseAdvert(bb, "", AdSetOf({adcUpdate}), none)->Name(), "d");
  TXBillboardItem& empty = *adv.AddBillboard("Desktop2", false);
  EXPECT_EQ(adv.ChooseAdvert(empty, "", standard, none), nullptr);
}

// Each choice counts a showing. With XTimes 2 the advert is chosen twice and is then inactive. As
// it is not a Default advert nothing is returned, and the failed call adds no showing.
TEST_F(AdvData, ChooseAdvertRecordsTheShowing) {
  TXAdvData adv;
  TXBillboardItem& bb = *adv.AddBillboard("Desktop1", false);
  TXAdItem& ad = AddAdvert(bb, "a");
  ad.m_expires = adeXTimes;
  ad.m_xTimes = 2;
  const TXAdValueSet cats = AdSetOf({adcStandard});
  const TXAdValueSet subs = AdSetOf({adsNone});
  EXPECT_EQ(adv.ChooseAdvert(bb, "", cats, subs), &ad);
  EXPECT_EQ(adv.ChooseAdvert(bb, "", cats, subs), &ad);
  EXPECT_EQ(adv.ChooseAdvert(bb, "", cats, subs), nullptr);
  EXPECT_EQ(ad.ShowCount(), 2u);
}

// Assign copies clients, ping, billboard names and billboards with their AdsData, adverts and
// parts; the copied advert has a current part.
TEST_F(AdvData, AssignCopiesClientsPingNamesAndBillboards) {
  TXAdvData a;
  a.Clients().Add();
  a.Ping().m_interval = 5;
  a.BillboardNames().Add("Desktop4");
  TXBillboardItem& bb = *a.AddBillboard("Desktop4", false);
  bb.AdsData().m_height = 80;
  TXAdItem& ad = AddAdvert(bb, "logo", 9);
  ad.Parts().Add()->SetURL("https://example.org/");

  TXAdvData b;
  ASSERT_TRUE(b.Assign(a));
  EXPECT_EQ(b.Clients().Count(), 1);
  EXPECT_EQ(b.Clients().Item(0).Name(), "xx");
  EXPECT_EQ(b.Ping().m_interval, 5);
  EXPECT_EQ(b.BillboardNames().Count(), 1);
  TXBillboardItem* copy = b.FindBillboard("desktop4");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->AdsData().m_height, 80);
  ASSERT_EQ(copy->Ads().Count(), 1);
  EXPECT_EQ(copy->Ads().Item(0).LgID(), 9u);
  EXPECT_EQ(copy->Ads().Item(0).Parts().Item(0).URL(), "https://example.org/");
  EXPECT_NE(copy->Ads().Item(0).CurrentPart(), nullptr);

  b.Clear();
  EXPECT_TRUE(b.IsEmpty());
}

// The XML form writes enumerations as their names and dates as dd.mm.yyyy; an unset end date
// writes nothing named DateEnds. Reading the text into a new billboard restores every field.
TEST_F(AdvData, AdvertTextCarriesEnumerationsAndDatesAsText) {
  TXBillboardItem bb;
  TXAdItem& ad = AddAdvert(bb, "logo", 1031);
  ad.m_category = adcAlert;
  ad.m_subCategory = adsLive;
  ad.m_expires = adeXDays;
  ad.m_exAction = adxClick;
  ad.m_dateStart = DayOf(EncodeDateTime(2024, 1, 2));
  ad.m_xDays = 4;
  ad.ShowApps().Add()->m_versionStart = "6.1";
  ad.ExParts().Add()->SetURL("u");

  std::string xml = XmlObjectText(bb);
  for (std::string_view piece : {R"(<p name="Category">Alert</p>)", R"(<p name="SubCategory">Live</p>)",
                                 R"(<p name="Expires">XDays</p>)", R"(<p name="ExAction">Click</p>)",
                                 R"(<p name="DateStart">02.01.2024</p>)"})
    EXPECT_NE(xml.find(piece), std::string::npos) << piece << "\n" << xml;
  EXPECT_EQ(xml.find("DateEnds"), std::string::npos);

  TXBillboardItem back;
  ASSERT_TRUE(ReadXmlObject(back, xml));
  ASSERT_EQ(back.Ads().Count(), 1);
  const TXAdItem& r = back.Ads().Item(0);
  EXPECT_EQ(r.Name(), "logo");
  EXPECT_EQ(r.LgID(), 1031u);
  EXPECT_EQ(r.m_category, adcAlert);
  EXPECT_EQ(r.m_subCategory, adsLive);
  EXPECT_EQ(r.m_expires, adeXDays);
  EXPECT_EQ(r.m_exAction, adxClick);
  EXPECT_EQ(r.m_dateStart, ad.m_dateStart);
  EXPECT_FALSE(r.m_dateEnds.has_value());
  EXPECT_EQ(r.m_xDays, 4u);
  EXPECT_EQ(r.ShowApps().Item(0).m_versionStart, "6.1");
  // Format 1, set by AddAdvert, survives the round trip.
  EXPECT_EQ(r.Part().Format(), 1u);
  EXPECT_EQ(r.ExParts().Item(0).URL(), "u");
}

}  // namespace
}  // namespace kelo
