#pragma once

// The desktop preview: a picture as the installed calendar shows it on a
// screen (the picture, the month calendar, the adverts and the controls on the
// stored desktop layout page), for the publisher's preview and export and for
// the installed calendar itself. Plain inputs in, a fresh bitmap and its
// clickable areas out.

#include <cstdint>
#include <string>
#include <string_view>

#include "desktop/layout_preview.h"
#include "package/adv_data.h"
#include "package/foto_item.h"
#include "page/canvas.h"
#include "page/defaults.h"

namespace kelo {

// Which record the preview shows: Basic (the calendar's template with the
// program's own advert in "Desktop3"), Plus (the calendar's template), Premium
// (the picture's own record).
enum TXPreviewLook : uint8_t { plBasic, plPlus, plPremium };
// "basic", "plus", "premium"; false for anything else.
bool ParsePreviewLook(std::string_view text, TXPreviewLook& look);

// The record a look shows: Basic a copy of the template whose billboard
// "Desktop3" is replaced by the default advert set's (dropped when that set
// has none), Plus a copy of the template, Premium a copy of the picture.
void MakePreviewRecord(TXPreviewLook look, const TXFotoItem& picture, const TXFotoItem& templ,
                       const TXAdvData& defaultAdverts, TXFotoItem& record);

struct TXDesktopPreviewInput {
  const TXFotoItem* record = nullptr;    // the colours and adverts shown (its display section)
  const TXImageObject* photo = nullptr;  // the picture
  // What the record lacks comes from the package: its billboards when the
  // record has none, its colours when the record's set is incomplete (then the
  // program's default colours).
  const TXAdvData* packAdverts = nullptr;
  const TXCalendarColors* packColors = nullptr;
  std::string_view layoutText;              // the stored desktop layout page (form text)
  const TXHitCollection* controls = nullptr;
  const TXImageCollection* icons = nullptr;
  TXSize screen{1920, 1080};
  TXRect workArea;                          // empty: the whole screen
  int day = 0, month = 0, year = 0;         // the date shown; 0: today
  const TXDDefaultFormat* format = nullptr; // null: English, the week from Monday
  bool showCalendar = true;
};

// Renders into a fresh bitmap that replaces `out` only when the whole render
// succeeded; on failure `out` is emptied (nothing of an earlier render is left
// to show) and the error is recorded.
bool RenderDesktopPreview(const TXDesktopPreviewInput& input, IXCanvasFactory& canvases, TXBitmap& out,
                          TXHitAreas& hits);

// "YYYY-MM-DD" as a real date (years 1 to 9999); false otherwise.
bool ParseIsoDate(std::string_view text, int& year, int& month, int& day);

// Writes the picture as PNG (".png") or JPEG at quality 90 (".jpg", ".jpeg"),
// through a temporary file: a failed write leaves an existing file as it was.
// False (error recorded) for another extension or when encoding or writing fails.
bool WriteDesktopPicture(const TXBitmap& bitmap, const std::string& path);

// One line per clickable area: kind, x,y,w,h, then the command and the data
// (for days the eight-digit date).
std::string HitLine(const TXHitArea& hit);

}  // namespace kelo
