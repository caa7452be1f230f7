#pragma once

// The desktop preview of one picture record as the image editor shows it full
// screen and exports it, as `kelopub preview` writes it and as the mosaic
// illustration shows its main picture: the record of the chosen look, the
// project's adverts and colours, the carried layout page, control icons and
// control hits, rendered at a screen size.
//
// Threading: Prepare runs on the thread that owns the project (it reads the
// project and the carried files and copies all it needs); Render and the
// export then touch nothing but the job and may run on any thread, one render
// per job at a time. The error record of a failure is the rendering thread's,
// so each result carries its own text.

#include <string>

#include "app/commands/project_commands.h"
#include "app/data_modules.h"
#include "desktop/desktop_preview.h"
#include "imaging/image_items.h"
#include "page/canvas.h"
#include "page/defaults.h"

namespace kelo {

struct TXPreviewRequest {
  TXPreviewLook look = plPremium;
  TXSize screen{1920, 1080};
  TXRect workArea;                   // empty: the whole screen
  int year = 0, month = 0, day = 0;  // the date shown; 0: today
  // The day and month names and the first day of the week (copied by
  // Prepare); null: English, the week from Monday.
  const TXDDefaultFormat* format = nullptr;
};

inline constexpr const char* kPreviewFailedText = "The desktop preview cannot be drawn";

class TXPreviewJob {
 public:
  TXPreviewJob() = default;
  TXPreviewJob(const TXPreviewJob&) = delete;
  TXPreviewJob& operator=(const TXPreviewJob&) = delete;

  // Copies what the render of `picture` needs: the look's record (Basic: the
  // project's template with the default advert set's "Desktop3"; Plus: the
  // template; Premium: the picture itself), its picture, the project's adverts
  // and colours, the layout page, the control icons and hits. Fails when the
  // program's carried layout cannot be read.
  TXCommandResult Prepare(TXDataModules& modules, const TXFotoItem& picture, const TXPreviewRequest& request);

  // Renders into a fresh bitmap. On failure `out` is empty and `hits` too:
  // nothing of an earlier render is left to show or to write.
  TXCommandResult Render(IXCanvasFactory& canvases, TXBitmap& out, TXHitAreas& hits) const;

 private:
  TXPreviewRequest m_request;
  TXFotoItem m_record;
  TXImageObject m_photo;
  TXAdvData m_packAdverts;
  TXCalendarColors m_packColors;
  std::string m_layout;
  TXHitCollection m_controls;
  TXImagesBox m_icons;
  TXDDefaultFormat m_format;
  bool m_hasFormat = false;
  bool m_prepared = false;
};

// Writes a rendered desktop as a JPEG of quality 90 through a temporary file,
// whatever the name's extension; an empty bitmap (a failed render) writes
// nothing and fails. An existing file is replaced whole or left as it was.
TXCommandResult ExportDesktopJpeg(const TXBitmap& desktop, const std::string& file);

inline constexpr int kExportJpegQuality = 90;

}  // namespace kelo
