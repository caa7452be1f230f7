#pragma once

// A desktop layout page laid out and painted for one screen with one photo:
// the part of the desktop preview that needs no picture record. The page is
// resized proportionally to the screen, its margins are the parts of the
// screen outside the work area, pictures are drawn with the Lanczos radius-2
// kernel, the photo comes in as "DefaultFoto", the month colours as
// "DefaultMonth", the adverts the billboards choose as "DefaultAd1" to
// "DefaultAd4", the design defaults of a new TXFotoDesignIniObject are
// applied, and the controls of the hit collection are added beside the item
// "ControlSpacer".

#include <string_view>

#include "imaging/bitmap.h"
#include "imaging/calendar_colors.h"
#include "imaging/image_items.h"
#include "package/adv_data.h"
#include "page/canvas.h"
#include "page/page_object.h"

namespace kelo {

// Adds one 32 x 32 live image item named "Control" per hit entry when the page
// has an item "ControlSpacer": not scaled, magenta ground and key colour, flat,
// Alpha 128, its picture the icon of the entry's name (forced to 32 x 32), its
// hit the entry's, and the spacer's anchors with the right distance grown by 36
// pixels for each control before it. The spacer becomes 32 high and as wide as
// the controls take, visible when there is at least one; "VideoSpacer" becomes
// 32 high. Answers the number of controls added.
int AddControlItems(TXPageObject& page, const TXHitCollection& hits, const TXImageCollection& icons);

struct TXLayoutPreviewJob {
  TXSize screen;
  TXRect workArea;                         // empty: the whole screen
  const TXImageObject* photo = nullptr;
  const TXCalendarColors* colors = nullptr;  // null: the default colours
  const TXHitCollection* controls = nullptr;
  const TXImageCollection* icons = nullptr;
  // The billboards "Desktop1" to "Desktop4" whose chosen adverts are shown
  // (null: none); choosing records the showing in them.
  TXAdvData* adverts = nullptr;
  const TXDDefaultFormat* format = nullptr;  // null: the page's (English)
  int day = 0, month = 0, year = 0;          // the date shown; 0: the page's (today)
  bool showCalendar = true;                  // false: the calendar items are hidden
};

// Prepares `page` (already loaded from a stored page) for the job and paints it
// into `target` (32 bits, the screen's size); `hits` receives the clickable
// areas. False (error recorded) when the screen size is beyond the picture limits.
bool RenderLayoutPreview(TXPageObject& page, const TXLayoutPreviewJob& job, IXCanvasFactory& canvases,
                         TXBitmap& target, TXHitAreas& hits);

}  // namespace kelo
