/*
 * Keeps a page's design items in order, along with three anchor lists (x, y and free) that order
 * items so that an item's anchor targets tend to be placed before the item. It also holds the
 * named "Date" and "Format" defaults, which are applied to items and used to recompute month title
 * texts. Layout scales the page and its margins to pixels, measures text and month items, computes
 * each item's geometry, then places every item on each axis from its anchors, with per-item state
 * that stops cycles. The stored forms hold cloned items in a collection for form text.
 * LoadStoredPage reads such text, checks classes and sizes, and only then assigns it to a live
 * page.
 */
#include "page/page_object.h"

#include <algorithm>

#include "core/errors.h"
#include "core/text.h"
#include "persist/form_text.h"

namespace kelo {

// --- the item list

int TXDesignList::IndexOf(const TXDesignItem& item) const {
  // Matches by address, not by name; -1 when the item is not in the list.
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].get() == &item) return static_cast<int>(i);
  return -1;
}

// The first item whose name matches by SameText is returned, so a later item with the same name is
// never found.
TXDesignItem* TXDesignList::Find(std::string_view name) const {
  for (const auto& item : m_items)
    if (SameText(item->GetName(), name)) return item.get();
  return nullptr;
}

// --- the page

const TXClassInfo& TXPageObject::StaticClass() {
  using T = TXPageObject;
  // DPI and PrintDPI are read through SetDPI and SetPrintDPI, so a change marks every item dirty;
  // Units and BgColor go straight into their fields.
  static const TXClassInfo info = TXClassBuilder<T, TXChangeableObject>("TXPageObject")
      .Enum("Units", &T::m_units, MeasureUnitsEnum(), muPixels)
      .Int("DPI", &T::DPI, &T::SetDPI, 0)
      .Int("PrintDPI", &T::PrintDPI, &T::SetPrintDPI, 0)
      .Int("Width", &T::Width, &T::SetWidth, 0)
      .Int("Height", &T::Height, &T::SetHeight, 0)
      .Int("LeftMargin", &T::LeftMargin, &T::SetLeftMargin, 0)
      .Int("TopMargin", &T::TopMargin, &T::SetTopMargin, 0)
      .Int("RightMargin", &T::RightMargin, &T::SetRightMargin, 0)
      .Int("BottomMargin", &T::BottomMargin, &T::SetBottomMargin, 0)
      .Color("BgColor", &T::m_bgColor, 0xFFFFFF)
      .Object("Thn", &T::m_thn)
      .Build();
  return info;
}

// Every page starts with defaults named "Date" and "Format"; UpdateMonthText finds them by these
// names and does nothing when either is missing.
TXPageObject::TXPageObject() : m_thn(std::make_unique<TXImageObject>()) {
  auto date = std::make_unique<TXDDefaultDate>();
  date->SetName("Date");
  m_defaults.Add(std::move(date));
  auto format = std::make_unique<TXDDefaultFormat>();
  format->SetName("Format");
  m_defaults.Add(std::move(format));
}

TXPageObject::~TXPageObject() {
  // Items are freed with the page; they need not tell it.
  for (const auto& item : m_items.m_items) item->m_page = nullptr;
}

// An unchanged value returns early, so it causes no relayout and no Changed call.
void TXPageObject::SetDPI(int32_t dpi) {
  if (dpi == m_dpi) return;
  m_dpi = dpi;
  MarkAllDirty();
}

void TXPageObject::SetPrintDPI(int32_t dpi) {
  if (dpi == m_printDpi) return;
  m_printDpi = dpi;
  MarkAllDirty();
}

// After storing the value, a TXDBgItem at the front of the list takes the page's width and height
// (both are set, whichever one changed); only index 0 is checked, as in Background.
void TXPageObject::SetSizeValue(int32_t& field, int32_t value) {
  if (field == value) return;
  field = value;
  if (!m_items.m_items.empty()) {
    if (auto* bg = dynamic_cast<TXDBgItem*>(m_items.m_items.front().get())) {
      bg->SetWidth(m_width);
      bg->SetHeight(m_height);
    }
  }
  MarkAllDirty();
}

void TXPageObject::MarkAllDirty() {
  for (const auto& item : m_items) item->MarkDirty();
  m_layoutDirty = true;
  Changed();
}

// Any index below 0 or past the end appends; for example, with 3 items an index of 7 inserts at 3.
// The page takes ownership, sets the item's back pointer and links the item into the anchor lists.
TXDesignItem& TXPageObject::AddItem(std::unique_ptr<TXDesignItem> item, int index) {
  // Taken before the move, since `item` is empty afterwards.
  TXDesignItem& ref = *item;
  auto& items = m_items.m_items;
  if (index < 0 || index > static_cast<int>(items.size())) index = static_cast<int>(items.size());
  items.insert(items.begin() + index, std::move(item));
  ref.m_page = this;
  LinkAnchors(ref);
  ref.MarkDirty();
  m_layoutDirty = true;
  return ref;
}

// Hands ownership back to the caller, or returns nullptr when the item is not in this page; the
// anchor lists are re-settled by Unlink.
std::unique_ptr<TXDesignItem> TXPageObject::RemoveItem(TXDesignItem& item) {
  const int index = m_items.IndexOf(item);
  if (index < 0) return nullptr;
  std::unique_ptr<TXDesignItem> owned = std::move(m_items.m_items[static_cast<size_t>(index)]);
  m_items.m_items.erase(m_items.m_items.begin() + index);
  Unlink(item);
  item.m_page = nullptr;
  m_layoutDirty = true;
  // Freeing a group frees its members from it (unless another group has that GID).
  if (auto* group = dynamic_cast<TXDGroupItem*>(&item); group && !FindGroup(group->m_gid))
    for (TXDesignItem* member : GroupMembers(group->m_gid)) member->SetGroupID(0);
  return owned;
}

// Back pointers are cleared before the unique_ptrs free the items; all three anchor lists are
// emptied too, so no per-item unlink is needed.
void TXPageObject::ClearItems() {
  for (const auto& item : m_items.m_items) item->m_page = nullptr;
  m_items.m_items.clear();
  m_xList.clear();
  m_yList.clear();
  m_freeList.clear();
  m_layoutDirty = true;
}

// Only index 0 is checked: when it is not a TXDBgItem, a white, colour-only background of the
// page's size is created and inserted at the front.
TXDBgItem& TXPageObject::Background() {
  auto& items = m_items.m_items;
  if (!items.empty())
    if (auto* bg = dynamic_cast<TXDBgItem*>(items.front().get())) return *bg;
  auto bg = std::make_unique<TXDBgItem>();
  bg->SetName("Background");
  bg->m_bgColor = clWhite;
  bg->m_imagePosition = ipColorOnly;
  bg->SetWidth(m_width);
  bg->SetHeight(m_height);
  return static_cast<TXDBgItem&>(AddItem(std::move(bg), 0));
}

// GID 0 means no group, so it never matches; when several groups share a GID, the first one in the
// list wins.
TXDGroupItem* TXPageObject::FindGroup(int32_t gid) const {
  if (gid == 0) return nullptr;
  for (const auto& item : m_items)
    if (auto* group = dynamic_cast<TXDGroupItem*>(item.get()); group && group->m_gid == gid) return group;
  return nullptr;
}

// Groups are left out even when they carry the same GID.
std::vector<TXDesignItem*> TXPageObject::GroupMembers(int32_t gid) const {
  std::vector<TXDesignItem*> members;
  if (gid == 0) return members;
  for (const auto& item : m_items)
    if (item->GroupID() == gid && !dynamic_cast<TXDGroupItem*>(item.get())) members.push_back(item.get());
  return members;
}

// --- anchor lists

void TXPageObject::LinkAnchors(TXDesignItem& item) {
  // A positive anchor index puts the item at the front of that axis' list, where SettleFront may
  // move it behind its targets. An item can be in both the x and y lists, and it joins the free
  // list only when neither index is positive.
  if (item.AXIdx() > 0) ToFront(m_xList, item, true);
  if (item.AYIdx() > 0) ToFront(m_yList, item, false);
  if (item.AXIdx() <= 0 && item.AYIdx() <= 0) m_freeList.push_back(&item);
}

// Removing an item can leave a new front item that refers to items behind it, so SettleFront runs
// again on each list the item was in.
void TXPageObject::Unlink(TXDesignItem& item) {
  for (auto* list : {&m_xList, &m_yList}) {
    auto found = std::find(list->begin(), list->end(), &item);
    if (found == list->end()) continue;
    list->erase(found);
    SettleFront(*list, list == &m_xList);
  }
  std::erase(m_freeList, &item);
}

// The item is erased first so that it is never listed twice.
void TXPageObject::ToFront(std::vector<TXDesignItem*>& list, TXDesignItem& item, bool horizontal) {
  std::erase(list, &item);
  list.insert(list.begin(), &item);
  SettleFront(list, horizontal);
}

// Moves only the front item: it goes just after the last item whose anchor index equals one of the
// front's two targets, and targets below 1 are ignored. For example, with [A, B, C], where A
// aligns left to 5 and C has AXIdx 5, `later` is 2 and the list becomes [B, C, A].
void TXPageObject::SettleFront(std::vector<TXDesignItem*>& list, bool horizontal) {
  if (list.size() < 2) return;
  TXDesignItem* front = list.front();
  const int32_t a = horizontal ? front->AlLTo() : front->AlTTo();
  const int32_t b = horizontal ? front->AlRTo() : front->AlBTo();
  size_t later = 0;
  for (size_t i = 1; i < list.size(); ++i) {
    const int32_t idx = horizontal ? list[i]->AXIdx() : list[i]->AYIdx();
    if ((a >= 1 && idx == a) || (b >= 1 && idx == b)) later = i;
  }
  if (later == 0) return;
  list.erase(list.begin());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(later), front);
}

// Visual and group changes need no layout work; a geometry change only marks the layout stale.
void TXPageObject::ItemPropertyChanged(TXDesignItem& item, TXDesignItem::TXChangeKind kind) {
  switch (kind) {
    case TXDesignItem::ckVisual:
    case TXDesignItem::ckGroup:
      return;
    case TXDesignItem::ckGeometry:
      m_layoutDirty = true;
      return;
    case TXDesignItem::ckAnchorX:
    case TXDesignItem::ckAnchorY: {
      const bool horizontal = kind == TXDesignItem::ckAnchorX;
      auto& list = horizontal ? m_xList : m_yList;
      const int32_t idx = horizontal ? item.AXIdx() : item.AYIdx();
      // A positive index re-links the item as AddItem does; an index of zero or below takes it out
      // of that axis' list.
      if (idx > 0) {
        ToFront(list, item, horizontal);
      } else if (std::find(list.begin(), list.end(), &item) != list.end()) {
        std::erase(list, &item);
        SettleFront(list, horizontal);
      }
      // Free-list membership is recomputed from both indices, since a change on one axis can move
      // the item in or out of it.
      std::erase(m_freeList, &item);
      if (item.AXIdx() <= 0 && item.AYIdx() <= 0) m_freeList.push_back(&item);
      m_layoutDirty = true;
      return;
    }
  }
}

// Called while the item is being destroyed elsewhere: release() gives up ownership without
// deleting, so the item is not freed a second time.
void TXPageObject::ItemDestroyed(TXDesignItem& item) {
  const int index = m_items.IndexOf(item);
  if (index >= 0) {
    m_items.m_items[static_cast<size_t>(index)].release();
    m_items.m_items.erase(m_items.m_items.begin() + index);
  }
  Unlink(item);
  m_layoutDirty = true;
}

// --- defaults

void TXPageObject::ApplyDefaults(TXDesignItem& item) {
  // Month titles also get their text recomputed, since the Date or Format default may have
  // changed.
  m_defaults.ApplyTo(item);
  if (auto* title = dynamic_cast<TXDMonthTextItem*>(&item)) UpdateMonthText(*title);
}

// Applies the default only to items that name it, but recomputes every month title whether or not
// it names this default.
void TXPageObject::ApplyDefault(const TXDDefaultItem& def) {
  for (const auto& item : m_items) {
    if (item->HasDefaultName(def.Name(), true)) def.ApplyTo(*item);
    if (auto* title = dynamic_cast<TXDMonthTextItem*>(item.get())) UpdateMonthText(*title);
  }
}

namespace {

// Rounds toward minus infinity for positive b: FloorDiv(-1, 12) is -1 and FloorMod(-1, 12) is 11,
// where `/` and `%` would give 0 and -1.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int FloorMod(int a, int b) { return a - FloorDiv(a, b) * b; }

}  // namespace

// Resolves an item's Month and Year codes against the base month m and year y. Code 0 is the base
// month, 1 to 12 is a fixed month, 100 and up is k months later, -100 and below is k months
// earlier, and any other value falls back to the base month.
void ResolveMonthCode(int code, int yearCode, int m, int y, int& month, int& year) {
  if (code == 0) {
    month = m;
    year = y;
  } else if (code >= 1 && code <= 12) {
    month = code;
    // Year codes: 0 keeps y; 1 to 200 is an offset in which 100 means y and 99 means y - 1; above
    // 200 is an absolute year; a negative code gives y + code + 100.
    if (yearCode == 0) year = y;
    else if (yearCode >= 1 && yearCode <= 200) year = y + yearCode - 100;
    else if (yearCode > 200) year = yearCode;
    else year = y + yearCode + 100;
  } else if (code >= 100) {  // k months after this one
    // Example: m = 11 and code 103 give k = 3, so month = FloorMod(13, 12) + 1 = 2 and year = y +
    // FloorDiv(13, 12) = y + 1.
    const int k = code - 100;
    month = FloorMod(m + k - 1, 12) + 1;
    year = y + FloorDiv(m + k - 1, 12);
  } else if (code <= -100) {  // k months before this one
    // Example: m = 2 and code -114 give k = 14, so month = FloorMod(-13, 12) + 1 = 12 and, since k
    // >= m, year = y - (14 - 2 + 12) / 12 = y - 2.
    const int k = -code - 100;
    month = FloorMod(m - k - 1, 12) + 1;
    year = k >= m ? y - (k - m + 12) / 12 : y;
  } else {
    month = m;
    year = y;
  }
}

// The title becomes the resolved month's long name from Format, a space and the year. A missing
// default, or a month past the end of the name list, leaves the text unchanged.
void TXPageObject::UpdateMonthText(TXDMonthTextItem& item) const {
  auto* date = dynamic_cast<const TXDDefaultDate*>(m_defaults.Find("Date"));
  auto* format = dynamic_cast<const TXDDefaultFormat*>(m_defaults.Find("Format"));
  if (!date || !format) return;
  int month = 0, year = 0;
  ResolveMonthCode(item.m_month, item.m_year, date->m_month, date->m_year, month, year);
  const std::vector<std::string> names = TextLines(format->m_longMonthNames);
  if (month < 1 || month > static_cast<int>(names.size())) return;
  const std::string text = names[static_cast<size_t>(month - 1)] + " " + std::to_string(year);
  // Unchanged text returns before MarkDirty, so reapplying defaults causes no relayout.
  if (text == item.m_text) return;
  item.m_text = text;
  item.MarkDirty();
  m_layoutDirty = true;
}

// --- layout

void TXPageObject::Layout(TXDpi dpi, const IXTextMeasure* measure) {
  // A background is ensured first, and all defaults are reapplied when any changed since the last
  // layout. The content rectangle's right and bottom are the scaled page size minus the scaled
  // margins, computed in 64 bits and saturated.
  Background();
  if (m_defaultsChanged) {
    for (const auto& item : m_items) ApplyDefaults(*item);
    m_defaultsChanged = false;
  }
  m_layoutDpi = dpi;
  m_scaledSize = {ScaleUnits(m_width, dpi.x), ScaleUnits(m_height, dpi.y)};
  m_contentRect = {ScaleUnits(m_leftMargin, dpi.x), ScaleUnits(m_topMargin, dpi.y),
                   Saturate32(int64_t{m_scaledSize.width} - ScaleUnits(m_rightMargin, dpi.x)),
                   Saturate32(int64_t{m_scaledSize.height} - ScaleUnits(m_bottomMargin, dpi.y))};
  // Text sizes and month fits are measured before each item's geometry is computed; without a
  // measure, month items keep the empty fitted size set here.
  for (const auto& item : m_items) {
    if (auto* text = dynamic_cast<TXDTextItem*>(item.get()); text && measure)
      text->m_naturalSize = measure->MeasureText(*text, dpi);
    if (auto* month = dynamic_cast<TXDMonthItem*>(item.get())) {
      month->m_fittedSize = {};
      if (measure) measure->FitMonth(*month, dpi);
    }
    item->ComputeGeometry(dpi);
  }
  PlaceAll();
  m_layoutDirty = false;
}

void TXPageObject::PlaceAll() {
  // Two state bytes per item, for x and for y: 0 is unplaced, 1 is in progress and 2 is placed.
  // Every linked item is in at least one list, and Place skips finished axes, so each axis of each
  // item is placed once per pass.
  m_placeState.assign(m_items.m_items.size() * 2, 0);
  for (const auto* list : {&m_xList, &m_yList, &m_freeList})
    for (TXDesignItem* item : *list) {
      Place(*item, true);
      Place(*item, false);
    }
}

// The first item in the axis list whose anchor index is k.
TXDesignItem* TXPageObject::FindAnchor(int32_t k, bool horizontal) const {
  for (TXDesignItem* item : horizontal ? m_xList : m_yList)
    if ((horizontal ? item->AXIdx() : item->AYIdx()) == k) return item;
  return nullptr;
}

// The coordinate an item's left or top measures from is the right or bottom edge of the visible
// target with index k, which is placed first; for example, a target at x 40 with width 100 gives
// 140. An index of 0 or below, no target or the item itself gives 0 for full-page items and the
// content rectangle's left or top otherwise.
int32_t TXPageObject::NearRef(const TXDesignItem& item, int32_t k, bool horizontal) {
  const int32_t edge = item.FullPage() ? 0 : (horizontal ? m_contentRect.left : m_contentRect.top);
  // Each step passes one invisible item; more steps than items means a cycle.
  for (int steps = 0; steps <= m_items.Count(); ++steps) {
    if (k <= 0) return edge;
    TXDesignItem* target = FindAnchor(k, horizontal);
    if (!target || target == &item) return edge;
    if (target->Visible()) {
      Place(*target, horizontal);
      const TXItemGeometry& g = target->Geometry();
      return Saturate32(horizontal ? int64_t{g.x} + g.width : int64_t{g.y} + g.height);
    }
    // An invisible target is passed over by following its own near anchor, so the item measures
    // from whatever the hidden target would have measured from.
    k = horizontal ? target->AlLTo() : target->AlTTo();
  }
  return edge;
}

// Mirrors NearRef with the target's left or top coordinate. The fallback is the scaled page size
// for full-page items and the content rectangle's right or bottom otherwise, and invisible targets
// are followed through their far anchor.
int32_t TXPageObject::FarRef(const TXDesignItem& item, int32_t k, bool horizontal) {
  const int32_t edge = item.FullPage() ? (horizontal ? m_scaledSize.width : m_scaledSize.height)
                                       : (horizontal ? m_contentRect.right : m_contentRect.bottom);
  for (int steps = 0; steps <= m_items.Count(); ++steps) {
    if (k <= 0) return edge;
    TXDesignItem* target = FindAnchor(k, horizontal);
    if (!target || target == &item) return edge;
    if (target->Visible()) {
      Place(*target, horizontal);
      return horizontal ? target->Geometry().x : target->Geometry().y;
    }
    k = horizontal ? target->AlRTo() : target->AlBTo();
  }
  return edge;
}

void TXPageObject::Place(TXDesignItem& item, bool horizontal) {
  const int index = m_items.IndexOf(item);
  if (index < 0) return;
  uint8_t& state = m_placeState[static_cast<size_t>(index) * 2 + (horizontal ? 0 : 1)];
  // In progress: a cycle of visible items; the item keeps its current place.
  if (state != 0) return;
  state = 1;
  TXItemGeometry& g = item.MutableGeometry();
  int32_t& pos = horizontal ? g.x : g.y;
  int32_t& size = horizontal ? g.width : g.height;
  int32_t& paint = horizontal ? g.paintWidth : g.paintHeight;
  const int32_t nearTo = horizontal ? item.AlLTo() : item.AlTTo();
  const int32_t farTo = horizontal ? item.AlRTo() : item.AlBTo();
  const int32_t nearDist = horizontal ? g.alL : g.alT;
  const int32_t farDist = horizontal ? g.alR : g.alB;
  // A target of 0 anchors to the page or content edge; a negative target leaves that side
  // unanchored. When both sides are anchored, for example near 140 with alL 10 and far 500 with
  // alR 20, pos is 150 and size is 330, never below 0, and the paint size keeps its earlier excess
  // over size.
  if (nearTo >= 0 && farTo >= 0) {
    const int32_t nearEdge = NearRef(item, nearTo, horizontal);
    const int32_t farEdge = FarRef(item, farTo, horizontal);
    const int64_t grow = int64_t{paint} - size;
    pos = Saturate32(int64_t{nearEdge} + nearDist);
    size = Saturate32(std::max<int64_t>(0, int64_t{farEdge} - farDist - pos));
    paint = Saturate32(size + grow);
  } else if (nearTo >= 0) {
    pos = Saturate32(int64_t{NearRef(item, nearTo, horizontal)} + nearDist);
  } else if (farTo >= 0) {
    pos = Saturate32(int64_t{FarRef(item, farTo, horizontal)} - farDist - size);
  }
  state = 2;
}

// Each Scaled item's size, position and anchor distances are multiplied per axis by new / old and
// rounded with RoundEven; a zero old or new side gives a ratio of 1. For example, width 800
// resized to 1200 turns an item width of 100 into 150. The page then takes the new size.
void TXPageObject::ResizeProportionally(int32_t newWidth, int32_t newHeight) {
  const double rx = (m_width == 0 || newWidth == 0) ? 1.0 : static_cast<double>(newWidth) / m_width;
  const double ry = (m_height == 0 || newHeight == 0) ? 1.0 : static_cast<double>(newHeight) / m_height;
  auto mul = [](int32_t v, double r) { return RoundEven(v * r); };
  for (const auto& item : m_items) {
    if (!item->Scaled()) continue;
    item->SetWidth(mul(item->Width(), rx));
    item->SetLeft(mul(item->Left(), rx));
    item->SetAlL(mul(item->AlL(), rx));
    item->SetAlR(mul(item->AlR(), rx));
    item->SetHeight(mul(item->Height(), ry));
    item->SetTop(mul(item->Top(), ry));
    item->SetAlT(mul(item->AlT(), ry));
    item->SetAlB(mul(item->AlB(), ry));
  }
  SetWidth(newWidth);
  SetHeight(newHeight);
}

// Uses the geometry from the last Layout: each visible live image whose hit type is not xhtNone
// gives one area at its placed rectangle, and visible month items then add their stored day areas.
TXHitAreas TXPageObject::CollectHits() const {
  TXHitAreas areas;
  for (const auto& item : m_items) {
    auto* live = dynamic_cast<const TXDLiveImageItem*>(item.get());
    if (!live || !live->Visible() || live->Hit().m_hit == xhtNone) continue;
    const TXItemGeometry& g = live->Geometry();
    const TXHitItem& hit = live->Hit();
    areas.push_back({hit.m_hit, hit.Name(), hit.m_command, hit.m_args, hit.m_hint,
                     TXRect::FromSize(g.x, g.y, g.width, g.height)});
  }
  // The days of the month calendars, as they were last painted.
  for (const auto& item : m_items)
    if (auto* month = dynamic_cast<const TXDMonthItem*>(item.get()); month && month->Visible())
      areas.insert(areas.end(), month->m_dayHits.begin(), month->m_dayHits.end());
  return areas;
}

// --- copying

// By hand: the page's own properties only; a stored page's item list, published below, is not part of them.
void TXPageObject::AssignPageProperties(const TXPageObject& source) {
  // Units are copied straight into the field; DPI values go through their setters, so a change
  // marks every item dirty.
  m_units = source.m_units;
  SetDPI(source.m_dpi);
  SetPrintDPI(source.m_printDpi);
  SetWidth(source.m_width);
  SetHeight(source.m_height);
  SetLeftMargin(source.m_leftMargin);
  SetTopMargin(source.m_topMargin);
  SetRightMargin(source.m_rightMargin);
  SetBottomMargin(source.m_bottomMargin);
  m_bgColor = source.m_bgColor;
  m_thn->Assign(*source.m_thn);
}

// Returns false for a source that is not a page. Otherwise the items are replaced with clones,
// taken from a stored page's collection when it holds any and from the source's live items
// otherwise. Entries that are not design items, and items CloneItem returns nothing for, are
// skipped.
bool TXPageObject::AssignFrom(const TXPersistent& source) {
  auto* src = dynamic_cast<const TXPageObject*>(&source);
  if (!src) return false;
  AssignPageProperties(*src);
  ClearItems();
  if (auto* stored = dynamic_cast<const TXStoredPageObject*>(src); stored && stored->StoredItems().Count() > 0) {
    for (int i = 0; i < stored->StoredItems().Count(); ++i)
      if (auto* item = dynamic_cast<const TXDesignItem*>(stored->StoredItems().Item(i).Obj()))
        if (auto copy = CloneItem(*item)) AddItem(std::move(copy));
  } else {
    for (const auto& item : src->m_items)
      if (auto copy = CloneItem(*item)) AddItem(std::move(copy));
  }
  Background();
  MarkAllDirty();
  return true;
}

// --- the stored forms

const TXClassInfo& TXDesignObjectItem::StaticClass() {
  using T = TXDesignObjectItem;
  static const TXClassInfo info = TXClassBuilder<T, TXObjectItem>("TXDesignObjectItem")
      .String("ObjClassName", &T::ObjClassName, &T::SetDesignClassName, "")
      .Build();
  return info;
}

// Only registered classes derived from TXDesignItem are taken. Any other name is kept as refused
// and the entry's object is dropped, so CheckStoredPage can name the class after reading.
void TXDesignObjectItem::SetDesignClassName(const std::string& name) {
  const TXClassInfo* info = ClassRegistry().Find(name);
  if (info && info->InheritsFrom(TXDesignItem::StaticClass())) {
    m_refused.clear();
    SetObjClassName(name);
  } else {
    m_refused = name;
    SetObj(nullptr);
  }
}

const TXClassInfo& TXDesignObjectCollection::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXDesignObjectCollection, TXOwnedCollection>("TXDesignObjectCollection").Build();
  return info;
}

TXDesignObjectCollection::TXDesignObjectCollection(TXPersistent* owner)
    : TXOwnedCollection(TXDesignObjectItem::StaticClass(), owner) {}

TXDesignObjectItem& TXDesignObjectCollection::AddItem(std::unique_ptr<TXDesignItem> item) {
  auto& entry = static_cast<TXDesignObjectItem&>(*Add());
  entry.SetObj(std::move(item));
  return entry;
}

const TXClassInfo& TXStoredPageObject::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXStoredPageObject, TXPageObject>("TXStoredPageObject")
      .Object("Items", &TXStoredPageObject::m_storedItems)
      .Build();
  return info;
}

// The collection is owned by this stored page, which is passed to it as owner.
TXStoredPageObject::TXStoredPageObject() : m_storedItems(std::make_unique<TXDesignObjectCollection>(this)) {}
TXStoredPageObject::~TXStoredPageObject() = default;

// Replaces the collection's earlier entries with clones of the page's items; the stored page's own
// live item list is left as it is.
void TXStoredPageObject::StoreFrom(const TXPageObject& page) {
  AssignPageProperties(page);
  m_storedItems->Clear();
  for (const auto& item : page.Items())
    if (auto copy = CloneItem(*item)) m_storedItems->AddItem(std::move(copy));
}

const TXClassInfo& TXStoredPage::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXStoredPage, TXComponent>("TXStoredPage")
      .Object("Page", &TXStoredPage::m_page)
      .Build();
  return info;
}

TXStoredPage::TXStoredPage() : m_page(std::make_unique<TXStoredPageObject>()) {}
TXStoredPage::~TXStoredPage() = default;

namespace {

// From 0 to kMaxPageSide inclusive, taken as int64_t so that the product checks below cannot
// overflow.
bool SideOk(int64_t v) { return v >= 0 && v <= kMaxPageSide; }

// Checks what a stored page names before anything is taken from it.
bool CheckStoredPage(const TXStoredPageObject& page) {
  // The page's sides are checked first, then their product against kMaxPicturePixels.
  if (!SideOk(page.Width()) || !SideOk(page.Height()))
    return Fail(ecRead, 0, "the layout's page size " + std::to_string(page.Width()) + " x " +
                               std::to_string(page.Height()) + " is outside the picture limits");
  if (int64_t{page.Width()} * page.Height() > kMaxPicturePixels)
    return Fail(ecRead, 0, "the layout's page is larger than the picture limits");
  const TXDesignObjectCollection& items = page.StoredItems();
  // Entries are checked in order and the first failure is reported with its index, which the
  // message shows counting from 1. An entry without an object names either an unknown class or a
  // known class that is not a design item.
  for (int i = 0; i < items.Count(); ++i) {
    const TXDesignObjectItem& entry = items.Item(i);
    const std::string where = "layout item " + std::to_string(i + 1);
    auto* item = dynamic_cast<const TXDesignItem*>(entry.Obj());
    if (!item && !entry.RefusedClass().empty() && !ClassRegistry().Find(entry.RefusedClass()))
      return Fail(ecRead, i, where + " names the class '" + entry.RefusedClass() + "', which is not known");
    if (!item)
      return Fail(ecRead, i, where + " names the class '" + entry.RefusedClass() + "', which is not a design item");
    if (!SideOk(item->Width()) || !SideOk(item->Height()) ||
        int64_t{item->Width()} * item->Height() > kMaxPicturePixels)
      return Fail(ecRead, i, where + " ('" + item->GetName() + "') is larger than the picture limits");
  }
  return true;
}

}  // namespace

// Reads into a local TXStoredPage, so a failed read, a wrong top-level class or a failed check
// returns false before `page` is assigned.
bool LoadStoredPage(std::string_view text, TXPageObject& page) {
  TXStoredPage stored;
  if (!ReadFormText(text, stored))
    return Fail(ecRead, errors::LastDetail(), "the layout page cannot be read: " + errors::LastText());
  if (FormTextClassName(text) != "TXStoredPage")
    return Fail(ecRead, 0, "the layout holds a '" + FormTextClassName(text) + "', not a stored page");
  if (!CheckStoredPage(stored.Page())) return false;
  page.Assign(stored.Page());
  return true;
}

// Writes the page as a TXStoredPage named "StoredPage", the form that LoadStoredPage reads back.
std::string StoredPageText(const TXPageObject& page) {
  TXStoredPage stored;
  stored.SetName("StoredPage");
  stored.Page().StoreFrom(page);
  return FormText(stored);
}

}  // namespace kelo
