#pragma once

// The mosaic illustration of the open project (desktop/mosaic.h): its pictures
// as a mosaic, with a desktop preview of a main picture and a shadow frame as
// the style says, written as a JPEG or a PNG.

#include <string>

#include "app/commands/preview_command.h"
#include "app/commands/project_commands.h"
#include "app/commands/session.h"
#include "desktop/mosaic.h"
#include "page/canvas.h"
#include "page/defaults.h"

namespace kelo {

inline constexpr const char* kMosaicNoPicturesText =
    "The project has no pictures yet: add pictures before creating the mosaic illustration.";

struct TXMosaicRequest {
  TXMosaicStyle style = TXMosaicStyle::Vertical;
  TXMosaicShadow shadow = TXMosaicShadow::Png;
  int main = 0;              // the record previewed, from 0
  TXPreviewRequest preview;  // its desktop's screen, work area, date and names (drawn in the Premium look)
  std::string output;        // the file written
};

// Composes and writes the illustration; the output is a PNG for
// TXMosaicShadow::Png and a JPEG otherwise, whatever the name's extension. A
// project without pictures makes nothing and fails with kMosaicNoPicturesText;
// any other failure leaves an existing output file as it was. `size` receives
// the picture's size.
TXCommandResult CreateMosaic(TXAppSession& session, IXCanvasFactory& canvases, const TXMosaicRequest& request,
                             TXSize* size = nullptr);

}  // namespace kelo
