#pragma once

// The page: a fixed-size canvas holding an ordered list of design items, laid
// out by anchors for a dpi pair and painted item after item.
//
// Item lists. The item list is the z-order (index 0 is painted first and is
// always the background item, TXDBgItem). The X list holds the items with a
// positive AXIdx, the Y list those with a positive AYIdx, the free list the
// items with neither. An item whose anchor number becomes positive, or whose
// anchor targets change while it is positive, goes to the front of its list;
// after every insertion or removal the front item moves to the position of the
// later of its anchor items (searched from the second position on), so that
// anchors come before the items that depend on them.
//
// Layout (Layout): defaults are re-applied when the defaults list changed; the
// page's size and margins are scaled; every item computes its scaled geometry;
// when the layout is dirty, the items of the X list, then the Y list, then the
// free list are placed. Placement resolves an anchor target before the item
// that depends on it whatever the lists' order, so a page lays out the same
// whatever order its file lists the items in. The anchor walk through
// invisible items is bounded: an anchor to a number no item carries, a walk
// longer than the item count (a cycle of invisible items) and a target that is
// the item itself count as the page's content edge.
//
// Ownership: the page owns its items (TXDesignList), its defaults and its
// thumbnail. Freeing an item removes it from every list and from its group.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/image_object.h"
#include "page/defaults.h"
#include "page/design_item.h"
#include "page/item_parts.h"
#include "persist/component.h"

namespace kelo {

class TXPageObject;

// The owned, ordered item list of a page.
class TXDesignList {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  TXDesignItem& Item(int index) const { return *m_items.at(static_cast<size_t>(index)); }
  int IndexOf(const TXDesignItem& item) const;
  // The first item of that name (ignoring case); null when none.
  TXDesignItem* Find(std::string_view name) const;
  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }

 private:
  friend class TXPageObject;
  std::vector<std::unique_ptr<TXDesignItem>> m_items;
};

// Measures a text item's natural size (the canvas backend does it); the layout
// asks it for text items before placing them.
class IXTextMeasure {
 public:
  virtual TXSize MeasureText(const TXDTextItem& item, TXDpi dpi) const = 0;
  // Fits a month item's font to its rectangle; the line types then take the
  // size their font needs (TXDMonthItem::m_fittedSize).
  virtual void FitMonth(TXDMonthItem& item, TXDpi dpi) const = 0;

 protected:
  ~IXTextMeasure() = default;
};

class TXPageObject : public TXChangeableObject {
  KELO_PERSISTENT(TXPageObject)
 public:
  TXPageObject();
  ~TXPageObject() override;

  // --- published properties
  TXMeasureUnits m_units = muPixels;
  int32_t DPI() const { return m_dpi; }
  void SetDPI(int32_t dpi);
  int32_t PrintDPI() const { return m_printDpi; }
  void SetPrintDPI(int32_t dpi);
  int32_t Width() const { return m_width; }
  void SetWidth(int32_t w) { SetSizeValue(m_width, w); }
  int32_t Height() const { return m_height; }
  void SetHeight(int32_t h) { SetSizeValue(m_height, h); }
  int32_t LeftMargin() const { return m_leftMargin; }
  void SetLeftMargin(int32_t v) { SetSizeValue(m_leftMargin, v); }
  int32_t TopMargin() const { return m_topMargin; }
  void SetTopMargin(int32_t v) { SetSizeValue(m_topMargin, v); }
  int32_t RightMargin() const { return m_rightMargin; }
  void SetRightMargin(int32_t v) { SetSizeValue(m_rightMargin, v); }
  int32_t BottomMargin() const { return m_bottomMargin; }
  void SetBottomMargin(int32_t v) { SetSizeValue(m_bottomMargin, v); }
  TXColor m_bgColor = 0xFFFFFF;
  TXImageObject& Thn() const { return *m_thn; }

  // --- items
  const TXDesignList& Items() const { return m_items; }
  // Attaches an item at the end (or at `index`): it joins the item list and the
  // anchor lists and is marked dirty. Returns the item.
  TXDesignItem& AddItem(std::unique_ptr<TXDesignItem> item, int index = -1);
  // Detaches and returns the item.
  std::unique_ptr<TXDesignItem> RemoveItem(TXDesignItem& item);
  void ClearItems();
  // The background item; a new white one is made at index 0 when the list does
  // not start with one.
  TXDBgItem& Background();
  const std::vector<TXDesignItem*>& XList() const { return m_xList; }
  const std::vector<TXDesignItem*>& YList() const { return m_yList; }
  const std::vector<TXDesignItem*>& FreeList() const { return m_freeList; }
  // The group item with that GID (null when none) and the members of a group.
  TXDGroupItem* FindGroup(int32_t gid) const;
  std::vector<TXDesignItem*> GroupMembers(int32_t gid) const;

  // --- defaults
  TXDDefaultList& Defaults() { return m_defaults; }
  // Applies the defaults list to one item.
  void ApplyDefaults(TXDesignItem& item);
  // Applies one default to every item whose DefaultName lines hold its name (ignoring case).
  void ApplyDefault(const TXDDefaultItem& def);
  void MarkDefaultsChanged() { m_defaultsChanged = true; }
  // Sets a month title's text from the "Date" and "Format" defaults: the long
  // name of the month its Month and Year codes give, a space and the year.
  void UpdateMonthText(TXDMonthTextItem& item) const;

  // --- layout
  int Quality() const { return m_quality; }
  void SetQuality(int quality) { m_quality = quality; }
  bool CacheBitmaps() const { return m_cacheBitmaps; }
  void SetCacheBitmaps(bool cache) { m_cacheBitmaps = cache; }
  bool LayoutDirty() const { return m_layoutDirty; }
  void MarkLayoutDirty() { m_layoutDirty = true; }
  void MarkAllDirty();
  // Lays the page out for the dpi pair (see above).
  void Layout(TXDpi dpi, const IXTextMeasure* measure = nullptr);
  // The scaled page size and content rectangle of the last layout.
  TXSize ScaledSize() const { return m_scaledSize; }
  TXRect ContentRect() const { return m_contentRect; }
  // Resizes proportionally: every Scaled item multiplies Width, Left, AlL, AlR by
  // the width ratio and Height, Top, AlT, AlB by the height ratio (rounded to
  // nearest, ties to even; a ratio of 0 or an old size of 0 counts as 1); then the
  // page takes the new size.
  void ResizeProportionally(int32_t newWidth, int32_t newHeight);
  // The clickable areas of the laid-out page: each visible live image item whose
  // hit has a kind, with its on-page rectangle, in item order.
  TXHitAreas CollectHits() const;

  // --- copying
  // From another page: the page properties, and the items re-created by class.
  bool AssignFrom(const TXPersistent& source) override;

  // Called by items.
  void ItemPropertyChanged(TXDesignItem& item, TXDesignItem::TXChangeKind kind);
  void ItemDestroyed(TXDesignItem& item);

 protected:
  // Copies the page's own published properties (not the items).
  void AssignPageProperties(const TXPageObject& source);

 private:
  void SetSizeValue(int32_t& field, int32_t value);
  void Unlink(TXDesignItem& item);
  void LinkAnchors(TXDesignItem& item);
  void ToFront(std::vector<TXDesignItem*>& list, TXDesignItem& item, bool horizontal);
  void SettleFront(std::vector<TXDesignItem*>& list, bool horizontal);
  void PlaceAll();
  void Place(TXDesignItem& item, bool horizontal);
  // The reference edges of the anchor walk.
  int32_t NearRef(const TXDesignItem& item, int32_t k, bool horizontal);
  int32_t FarRef(const TXDesignItem& item, int32_t k, bool horizontal);
  TXDesignItem* FindAnchor(int32_t k, bool horizontal) const;

  int32_t m_dpi = 0;
  int32_t m_printDpi = 0;
  int32_t m_width = 0, m_height = 0;
  int32_t m_leftMargin = 0, m_topMargin = 0, m_rightMargin = 0, m_bottomMargin = 0;
  std::unique_ptr<TXImageObject> m_thn;

  TXDesignList m_items;
  std::vector<TXDesignItem*> m_xList, m_yList, m_freeList;
  TXDDefaultList m_defaults;
  int m_quality = 0;
  bool m_cacheBitmaps = true;
  mutable bool m_layoutDirty = true;
  bool m_defaultsChanged = false;

  // Layout state.
  TXDpi m_layoutDpi;
  TXSize m_scaledSize;
  TXRect m_contentRect;
  std::vector<uint8_t> m_placeState;  // per item index and axis: 0 open, 1 in progress, 2 placed
};

// Resolves a month item's Month and Year codes against the date's month m and
// year y: 0 this month; 1 to 12 that month, in the year Year gives (0 this year,
// 1 to 200 relative to 100, above 200 itself, below 0 relative to -100); 100 + k
// k months later; -(100 + k) k months earlier; other codes this month.
void ResolveMonthCode(int code, int yearCode, int m, int y, int& month, int& year);

// An entry of a stored page's items: ObjClassName, then the item as Obj. Only
// design item classes are made: a name of any other class (or of none) makes no
// object, so a text cannot have the reader build objects of other classes; the
// name is kept for the message.
class TXDesignObjectItem : public TXObjectItem {
  KELO_PERSISTENT(TXDesignObjectItem)
 public:
  void SetDesignClassName(const std::string& name);
  // The class name that was refused; empty when none was.
  const std::string& RefusedClass() const { return m_refused; }

 private:
  std::string m_refused;
};

class TXDesignObjectCollection : public TXOwnedCollection {
  KELO_PERSISTENT(TXDesignObjectCollection)
 public:
  explicit TXDesignObjectCollection(TXPersistent* owner = nullptr);
  TXDesignObjectItem& Item(int index) const {
    return static_cast<TXDesignObjectItem&>(TXOwnedCollection::Item(index));
  }
  TXDesignObjectItem& AddItem(std::unique_ptr<TXDesignItem> item);
};

// A page with its items as a stored collection (ObjClassName + Obj per item).
class TXStoredPageObject : public TXPageObject {
  KELO_PERSISTENT(TXStoredPageObject)
 public:
  TXStoredPageObject();
  ~TXStoredPageObject() override;
  TXDesignObjectCollection& StoredItems() const { return *m_storedItems; }
  // Fills the stored items from a page's items (copies).
  void StoreFrom(const TXPageObject& page);

 private:
  std::unique_ptr<TXDesignObjectCollection> m_storedItems;
};

// The component whose form text is a stored page.
class TXStoredPage : public TXComponent {
  KELO_PERSISTENT(TXStoredPage)
 public:
  TXStoredPage();
  ~TXStoredPage() override;
  TXStoredPageObject& Page() const { return *m_page; }

 private:
  std::unique_ptr<TXStoredPageObject> m_page;
};

// The largest side of a page or an item, in page units.
inline constexpr int32_t kMaxPageSide = 65535;

// Reads a stored page's form text into `page`: the page properties and its
// items. Only design item classes are accepted, and page and item sizes must
// lie within the picture limits. False with ecRead and a message naming what is
// wrong; `page` is then unchanged.
bool LoadStoredPage(std::string_view text, TXPageObject& page);
// The form text of a page.
std::string StoredPageText(const TXPageObject& page);

}  // namespace kelo
