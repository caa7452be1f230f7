#pragma once

// The paint pipeline: turns a laid-out page into pixels on a 32-bit bitmap,
// item after item in list order (invisible items are skipped).
//
// Per item: the content bitmap (paint size, fully transparent at first)
// receives the item's background (shadow, fill, picture placement, border)
// and its foreground (picture, text, shape); with UseBgAlpha the background goes
// to a separate bitmap composed first with BgAlpha. An item that has a
// TransparentColor then has that colour keyed out (its mask: only such items
// get holes, never a photo that merely contains the colour). The content is
// composed onto the page with the item's Alpha (255: copied as its alpha
// says; 0: nothing). Items with a transparent background (BgColor none) are
// composed at full opacity. The blend styles of pictures and texts press a
// relief into the page area under the item.
//
// The background item paints straight onto the page (the whole page when
// FullPage, else the content area) and fades by its Alpha. Pictures are placed
// with our resampler and the page's kernel (imaging/placement.h); fills, shapes
// and text go through the canvas (page/canvas.h). The month calendar items
// paint their background and border here; their days are the calendar
// renderer's.

#include "imaging/bitmap.h"
#include "page/canvas.h"
#include "page/page_object.h"

namespace kelo {

class TXPagePainter : public IXTextMeasure {
 public:
  explicit TXPagePainter(IXCanvasFactory& canvases);
  ~TXPagePainter();

  // Lays the page out at its DPI and renders it: the target becomes 32 bits at
  // the page's scaled size, filled with the page's BgColor, and every visible
  // item is painted. False (error recorded, target empty) when the size is
  // beyond the picture limits.
  bool Render(TXPageObject& page, TXBitmap& target);
  // The export: the page laid out and rendered at `dpi` with item bitmaps not
  // cached, into a 24-bit target.
  bool Export(TXPageObject& page, int32_t dpi, TXBitmap& target);
  // Paints one laid-out item onto the page bitmap.
  void PaintItem(TXPageObject& page, TXDesignItem& item, TXBitmap& target);

  TXSize MeasureText(const TXDTextItem& item, TXDpi dpi) const override;
  void FitMonth(TXDMonthItem& item, TXDpi dpi) const override;

 private:
  bool RenderAt(TXPageObject& page, int32_t dpi, TXBitmap& target);

  IXCanvasFactory& m_canvases;
  mutable TXBitmap m_scratch;  // the measuring canvas's bitmap
};

}  // namespace kelo
