// The page model: unit scaling, anchoring, placement, resizing, defaults and
// the anchor lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "page/page_object.h"

namespace kelo {
namespace {

// Every test starts from a 1000 x 800 page. Add hands a named, sized item to the page and returns
// the page-owned item, and Rect reads its laid-out geometry, not its design values.
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page.SetWidth(1000);
    page.SetHeight(800);
  }

  template <class T = TXDesignItem>
  T& Add(const char* name, int w, int h) {
    auto item = std::make_unique<T>();
    item->SetName(name);
    item->SetWidth(w);
    item->SetHeight(h);
    return static_cast<T&>(page.AddItem(std::move(item)));
  }
  TXRect Rect(const TXDesignItem& item) const {
    const TXItemGeometry& g = item.Geometry();
    return TXRect::FromSize(g.x, g.y, g.width, g.height);
  }

  TXPageObject page;
};

TEST(UnitScaling, ScalesByDpiWithTiesToEven) {
  EXPECT_EQ(ScaleUnits(1000, 0), 1000);   // dpi 0: pixels
  EXPECT_EQ(ScaleUnits(1000, 254), 100);  // hundredths of a millimetre at 254 dpi
  EXPECT_EQ(ScaleUnits(1270, 1), 0);      // 0.5 -> 0
  EXPECT_EQ(ScaleUnits(3810, 1), 2);      // 1.5 -> 2
  EXPECT_EQ(ScaleUnits(-3810, 1), -2);
  EXPECT_EQ(ScaleUnitsMin1(1, 96), 1);    // a 1-unit shift still shows
  EXPECT_EQ(ScaleUnitsMin1(-1, 96), -1);
  EXPECT_EQ(ScaleUnitsMin1(0, 96), 0);
}

// Layout puts a white background item at index 0, and its size follows the page's size even
// without a new Layout.
TEST_F(PageTest, BackgroundItemIsAlwaysFirstAndTakesThePageSize) {
  Add("a", 10, 10);
  page.Layout({0, 0});
  ASSERT_GE(page.Items().Count(), 2);
  auto* bg = dynamic_cast<TXDBgItem*>(&page.Items().Item(0));
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->m_bgColor, clWhite);
  page.SetWidth(1200);
  EXPECT_EQ(bg->Width(), 1200);
  EXPECT_EQ(bg->Height(), 800);
}

// The item anchors its left side to anchor 1 at distance 7. While hidden is invisible, that anchor
// is passed over and the item lands at left margin 15 plus 7 = 22, not at hidden's 50. Once hidden
// is visible, the item lands after hidden's right edge: 15 + 50 + 100 + 7 = 172.
TEST_F(PageTest, AnchorThroughAnInvisibleItemLandsAtThePageEdgePlusOwnDistance) {
  page.SetLeftMargin(15);
  auto& hidden = Add("hidden", 100, 10);
  hidden.SetAXIdx(1);
  hidden.SetAlLTo(0);
  hidden.SetAlL(50);
  hidden.SetVisible(false);
  auto& item = Add("item", 40, 10);
  item.SetAlLTo(1);
  item.SetAlL(7);
  page.Layout({0, 0});
  EXPECT_EQ(item.Geometry().x, 15 + 7);
  hidden.SetVisible(true);
  page.Layout({0, 0});
  EXPECT_EQ(item.Geometry().x, 15 + 50 + 100 + 7);
}

// On the 1000-unit page with margins 30 and 60, the full-page item lands at 1000 - 100 = 900 and
// the plain one at 1000 - 60 - 100 = 840. The zero-width full-page item anchored on both sides
// stretches over the whole width, ignoring both margins.
TEST_F(PageTest, FullPageItemAnchoredRightIgnoresTheRightMargin) {
  page.SetRightMargin(60);
  page.SetLeftMargin(30);
  auto& full = Add("full", 100, 10);
  full.SetFullPage(true);
  full.SetAlRTo(0);
  auto& plain = Add("plain", 100, 10);
  plain.SetAlRTo(0);
  auto& both = Add("both", 0, 10);
  both.SetFullPage(true);
  both.SetAlLTo(0);
  both.SetAlRTo(0);
  page.Layout({0, 0});
  EXPECT_EQ(Rect(full), TXRect::FromSize(900, 0, 100, 10));
  EXPECT_EQ(Rect(plain), TXRect::FromSize(840, 0, 100, 10));
  EXPECT_EQ(Rect(both), TXRect::FromSize(0, 0, 1000, 10));
}

// At 254 dpi each value is divided by 10: 2540 -> 254, 1000 -> 100, and the 1000 x 800 page -> 100
// x 80. A Layout at dpi 0 gives back the design values, so each layout starts from them.
TEST_F(PageTest, DpiScalesGeometry) {
  auto& item = Add("item", 1000, 500);
  item.SetLeft(2540);
  page.Layout({254, 254});
  EXPECT_EQ(Rect(item), TXRect::FromSize(254, 0, 100, 50));
  EXPECT_EQ(page.ScaledSize(), (TXSize{100, 80}));
  page.Layout({0, 0});
  EXPECT_EQ(Rect(item), TXRect::FromSize(2540, 0, 1000, 500));
}

// At 96 dpi the width 1000 scales to 38, and the paint width adds the 1-pixel shift. With ssBlur
// the shifts 3 and -2 grow by 4 to 7 and -6. The paint size then adds the shift's size and the
// border 5 on both sides: 100 + 7 + 10 and 100 + 6 + 10.
TEST_F(PageTest, PaintSizeGrowsByShadowBorderAndBlend) {
  auto& shadow = Add<TXDShapeItem>("shadow", 1000, 1000);
  shadow.m_shadowDX = 1;
  shadow.m_shadowDY = 2;
  page.Layout({96, 96});  // 1 and 2 page units scale to 0 but still shift by a pixel
  EXPECT_EQ(shadow.Geometry().dx, 1);
  EXPECT_EQ(shadow.Geometry().dy, 1);
  EXPECT_EQ(shadow.Geometry().paintWidth, 38 + 1);

  auto& blur = Add<TXDShapeItem>("blur", 100, 100);
  blur.m_shadowStyle = ssBlur;
  blur.m_shadowDX = 3;
  blur.m_shadowDY = -2;
  blur.m_borderWidth = 5;
  auto& blend = Add<TXDImageItem>("blend", 100, 100);
  blend.m_imageStyle = isBlendRaised;
  page.Layout({0, 0});
  EXPECT_EQ(blur.Geometry().dx, 7);
  EXPECT_EQ(blur.Geometry().dy, -6);
  EXPECT_EQ(blur.Geometry().paintWidth, 100 + 7 + 10);
  EXPECT_EQ(blur.Geometry().paintHeight, 100 + 6 + 10);
  EXPECT_EQ(blend.Geometry().paintWidth, 101);
  page.Layout({2540, 2540});
  EXPECT_EQ(blend.Geometry().paintWidth, 100 + 7);  // 7 page units at 2540 dpi
}

// Both ratios are 1920 / 1024 = 1440 / 768 = 1.875. Left 650 -> 1218.75 -> 1219, width 300 ->
// 562.5 -> 562 (the even neighbour), and top 10 -> 18.75 -> 19. The unscaled item keeps its width
// 32 and left 5.
TEST_F(PageTest, ResizeProportionallyRoundsTiesToEven) {
  page.SetWidth(1024);
  page.SetHeight(768);
  auto& item = Add("item", 300, 100);
  item.SetLeft(650);
  item.SetTop(10);
  item.SetAlR(20);
  auto& fixed = Add("fixed", 32, 32);
  fixed.SetScaled(false);
  fixed.SetLeft(5);
  page.ResizeProportionally(1920, 1440);
  EXPECT_EQ(item.Left(), 1219);
  EXPECT_EQ(item.Width(), 562);
  EXPECT_EQ(item.AlR(), 38);  // 37.5 -> 38
  EXPECT_EQ(item.Height(), 188);  // 187.5 -> 188
  EXPECT_EQ(item.Top(), 19);      // 18.75
  EXPECT_EQ(fixed.Width(), 32);
  EXPECT_EQ(fixed.Left(), 5);
  EXPECT_EQ(page.Width(), 1920);
  page.ResizeProportionally(0, 1440);  // a ratio of 0 changes nothing
  EXPECT_EQ(item.Width(), 562);
}

// Invisible a and b anchor each other (1 -> 2 -> 1), a cycle that ends at the page edge, so
// onCycle lands at 4. onMissing anchors to index 9, which no item has, and lands at 1000 - 6 - 10
// = 984. self anchors to its own index and lands at its distance 2.
TEST_F(PageTest, MissingAnchorAndInvisibleCycleEndAtThePageEdge) {
  auto& a = Add("a", 10, 10);
  a.SetAXIdx(1);
  a.SetAlLTo(2);
  a.SetVisible(false);
  auto& b = Add("b", 10, 10);
  b.SetAXIdx(2);
  b.SetAlLTo(1);
  b.SetVisible(false);
  auto& onCycle = Add("onCycle", 10, 10);
  onCycle.SetAlLTo(1);
  onCycle.SetAlL(4);
  auto& onMissing = Add("onMissing", 10, 10);
  onMissing.SetAlRTo(9);
  onMissing.SetAlR(6);
  auto& self = Add("self", 10, 10);
  self.SetAXIdx(3);
  self.SetAlLTo(3);
  self.SetAlL(2);
  page.Layout({0, 0});
  EXPECT_EQ(onCycle.Geometry().x, 4);
  EXPECT_EQ(onMissing.Geometry().x, 1000 - 6 - 10);
  EXPECT_EQ(self.Geometry().x, 2);
}

// The anchor list is ordered by dependency, not by insertion: anchor was added second yet comes
// first.
TEST_F(PageTest, AnchorListPutsAnchorsBeforeTheirDependants) {
  auto& dependant = Add("dependant", 10, 10);
  dependant.SetAlRTo(1);
  dependant.SetAXIdx(2);
  auto& anchor = Add("anchor", 10, 10);
  anchor.SetAXIdx(1);
  ASSERT_EQ(page.XList().size(), 2u);
  EXPECT_EQ(page.XList()[0], &anchor);
  EXPECT_EQ(page.XList()[1], &dependant);
  // An anchor target change brings the item to the front, then behind its anchor.
  dependant.SetAlRTo(-1);
  EXPECT_EQ(page.XList()[0], &dependant);
  // Without an anchor index the item leaves the anchor list and is appended to the free list.
  dependant.SetAXIdx(-1);
  EXPECT_EQ(page.XList().size(), 1u);
  EXPECT_EQ(page.FreeList().back(), &dependant);
}

// The chain of the default page: items anchored right to each other in turn.
void BuildChain(TXPageObject& page, bool reversed) {
  // axIdx is the index other items anchor to, and alRTo is the index this link anchors its right
  // side to. Each link therefore hangs off the previous one, and month hangs off the page.
  struct Link {
    const char* name;
    int axIdx, alRTo;
    bool visible;
  };
  const Link links[] = {{"month", 1, 0, true}, {"ad4", 2, 1, true}, {"ad3", 3, 2, false},
                        {"spacer", 4, 3, false}, {"ad2", 5, 4, true}, {"ad1", -1, 5, true}};
  std::vector<std::unique_ptr<TXDesignItem>> items;
  for (const Link& s : links) {
    auto item = std::make_unique<TXDImageItem>();
    item->SetName(s.name);
    item->SetWidth(std::string(s.name) == "month" ? 40 : 100);
    item->SetHeight(50);
    item->SetAXIdx(s.axIdx);
    item->SetAlRTo(s.alRTo);
    item->SetAlR(std::string(s.name) == "month" ? 0 : 30);
    item->SetAlBTo(0);
    item->SetAlB(12);
    item->SetVisible(s.visible);
    items.push_back(std::move(item));
  }
  // Reversing the insertion order checks that anchors are resolved by index, not by list position.
  if (reversed) std::reverse(items.begin(), items.end());
  for (auto& item : items) page.AddItem(std::move(item));
}

TEST(PageOrder, LayoutDoesNotDependOnItemOrder) {
  TXPageObject forward, backward;
  for (TXPageObject* p : {&forward, &backward}) {
    p->SetWidth(1024);
    p->SetHeight(768);
  }
  BuildChain(forward, false);
  BuildChain(backward, true);
  forward.Layout({0, 0});
  backward.Layout({0, 0});
  for (const char* name : {"month", "ad4", "ad2", "ad1"}) {
    const TXItemGeometry& f = forward.Items().Find(name)->Geometry();
    const TXItemGeometry& b = backward.Items().Find(name)->Geometry();
    EXPECT_EQ(TXRect::FromSize(f.x, f.y, f.width, f.height), TXRect::FromSize(b.x, b.y, b.width, b.height)) << name;
  }
  // Visible adverts line up leftwards 30 pixels apart; invisible ones take no room.
  EXPECT_EQ(forward.Items().Find("month")->Geometry().x, 984);
  // Month, 40 wide at right distance 0, ends at 1024 - 40 = 984, and ad4 sits at 984 - 30 - 100 =
  // 854. ad3 and spacer are invisible, so ad2 lands at 724 and ad1 at 594. The bottom distance 12
  // gives y = 768 - 12 - 50 = 706.
  EXPECT_EQ(forward.Items().Find("ad4")->Geometry().x, 984 - 30 - 100);
  EXPECT_EQ(forward.Items().Find("ad2")->Geometry().x, 854 - 30 - 100);
  EXPECT_EQ(forward.Items().Find("ad1")->Geometry().x, 724 - 30 - 100);
  EXPECT_EQ(forward.Items().Find("ad1")->Geometry().y, 768 - 12 - 50);
}

// The default name lists several names, one per line. The matching default applies only to items
// of its class, so the shape with the same name keeps alpha 255.
TEST_F(PageTest, DefaultsApplyByNameAndClass) {
  auto& picture = Add<TXDImageItem>("picture", 10, 10);
  picture.SetDefaultName("Other\r\nDefaultFoto");
  auto& shape = Add<TXDShapeItem>("shape", 10, 10);
  shape.SetDefaultName("DefaultFoto");
  auto def = std::make_unique<TXDDefaultImage>();
  def->SetName("DefaultFoto");
  def->m_imagePosition = ipCenter;
  def->m_alpha = 77;
  def->m_visible = false;
  const TXDDefaultImage& ref = static_cast<const TXDDefaultImage&>(page.Defaults().Add(std::move(def)));
  page.ApplyDefaults(picture);
  EXPECT_EQ(picture.m_imagePosition, ipCenter);
  EXPECT_EQ(picture.Alpha(), 77);
  EXPECT_FALSE(picture.Visible());
  page.ApplyDefaults(shape);  // a shape is not an image item
  EXPECT_EQ(shape.Alpha(), 255);

  picture.SetDefaultName("defaultfoto");  // the list compares exactly, a single default ignores case
  picture.SetAlpha(1);
  page.ApplyDefaults(picture);
  EXPECT_EQ(picture.Alpha(), 1);
  // Applying this one default directly matches the name without regard to case, so alpha returns
  // to 77.
  page.ApplyDefault(ref);
  EXPECT_EQ(picture.Alpha(), 77);

  TXDDefaultImage captured;
  picture.SetAlpha(12);
  // Capture copies the item's values into the default but leaves the default's own name empty.
  ASSERT_TRUE(captured.CaptureFrom(picture));
  EXPECT_EQ(captured.m_alpha, 12);
  EXPECT_EQ(captured.Name(), "");  // the default keeps its own name
}

// Removing a group item resets the group ID of its members to 0.
TEST_F(PageTest, GroupsFollowTheirGroupItem) {
  auto& group = Add<TXDGroupItem>("group", 0, 0);
  group.m_gid = 7;
  auto& member = Add("member", 5, 5);
  member.SetGroupID(7);
  EXPECT_EQ(page.FindGroup(7), &group);
  EXPECT_EQ(page.GroupMembers(7).size(), 1u);
  auto removed = page.RemoveItem(group);
  EXPECT_EQ(member.GroupID(), 0);
}

TEST_F(PageTest, HitsOfVisibleLiveItems) {
  auto& live = Add<TXDLiveImageItem>("ad", 100, 40);
  live.SetLeft(5);
  live.SetTop(6);
  live.Hit().m_hit = xhtWeb;
  live.Hit().m_command = "https://example.org/";
  live.Hit().m_hint = "hint";
  auto& none = Add<TXDLiveImageItem>("none", 10, 10);
  none.Hit().m_hit = xhtNone;
  auto& hidden = Add<TXDLiveImageItem>("hidden", 10, 10);
  hidden.Hit().m_hit = xhtWeb;
  hidden.SetVisible(false);
  page.Layout({0, 0});
  // Only the visible live item with a hit kind other than xhtNone yields an area, at its laid-out
  // rectangle.
  TXHitAreas hits = page.CollectHits();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].kind, xhtWeb);
  EXPECT_EQ(hits[0].rect, TXRect::FromSize(5, 6, 100, 40));
  EXPECT_EQ(hits[0].hint, "hint");
}

TEST(HitCollection, HoldsTheTenControls) {
  TXHitCollection hits;
  FillControlHits(hits);
  ASSERT_EQ(hits.Count(), 10);
  const char* names[] = {"menu", "photo", "toggle_calendar", "toggle_notes", "toggle_icons",
                         "dpr", "next", "prev", "active_print", "copyright"};
  // Each control's command equals its name, and the controls come in this order.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(hits.Hit(i).Name(), names[i]);
    EXPECT_EQ(hits.Hit(i).m_command, names[i]);
  }
}

}  // namespace
}  // namespace kelo
