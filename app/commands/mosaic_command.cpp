/*
 * Builds the project's mosaic illustration in a fixed order. It checks for pictures and an output
 * name, makes the mosaic bitmap, and renders the main picture's desktop preview when the style
 * needs one. It then loads the shadow pictures from the carried MosaicModule unless shadows are
 * off, composes everything and writes the file. Each failure returns at once with its cause, so
 * the write is reached only when every earlier step succeeded.
 */
#include "app/commands/mosaic_command.h"

#include "core/errors.h"
#include "data/carried_files.h"
#include "streams/stream_items.h"

namespace kelo {

namespace {

// The desktop preview of the main record as the picture's own record shows it.
bool RenderMainPreview(TXAppSession& session, IXCanvasFactory& canvases, const TXMosaicRequest& request,
                       TXBitmap& preview) {
  const TXFotoCollection& fotos = session.Pack().Fotos();
  TXFotoItem empty;
  // An out-of-range main index falls back to a default-constructed record rather than failing.
  const TXFotoItem& main = request.main >= 0 && request.main < fotos.Count() ? fotos.Item(request.main) : empty;
  TXPreviewRequest look = request.preview;
  // Premium look, so the record drawn is the picture's own record rather than the project
  // template.
  look.look = plPremium;
  TXPreviewJob job;
  TXHitAreas hits;
  return job.Prepare(session.Modules(), main, look) && job.Render(canvases, preview, hits);
}

}  // namespace

TXCommandResult CreateMosaic(TXAppSession& session, IXCanvasFactory& canvases, const TXMosaicRequest& request,
                             TXSize* size) {
  // Cleared first so that FailedWithCause appends only a cause from this command.
  errors::Clear();
  const TXFotoCollection& fotos = session.Pack().Fotos();
  if (MosaicPictureCount(fotos) == 0) return TXCommandResult::Failed(kMosaicNoPicturesText);
  if (request.output.empty()) return TXCommandResult::Failed("No file name was given for the mosaic illustration.");
  TXBitmap mosaic;
  if (!MakeMosaicBitmap(fotos, mosaic)) return TXCommandResult::FailedWithCause("The mosaic cannot be made");
  TXBitmap preview;
  if (MosaicNeedsPreview(request.style) && !RenderMainPreview(session, canvases, request, preview))
    return TXCommandResult::FailedWithCause("The desktop preview cannot be drawn");
  TXMosaicShadows shadows;
  if (request.shadow != TXMosaicShadow::None) {
    TXImagesBox box;
    if (!LoadCarriedComponent("MosaicModule", "ShadowImages", box) || !LoadMosaicShadows(box.Images(), shadows))
      return TXCommandResult::FailedWithCause("The shadow pictures cannot be read");
  }
  TXBitmap picture;
  if (!ComposeMosaic(request.style, request.shadow, mosaic, preview, shadows, picture))
    return TXCommandResult::FailedWithCause("The mosaic illustration cannot be composed");
  if (!WriteMosaic(picture, request.shadow, request.output))
    return TXCommandResult::FailedWithCause("The mosaic illustration cannot be saved as \"" + request.output + "\"");
  // The size is reported only on success.
  if (size) *size = picture.Size();
  return TXCommandResult::Ok();
}

}  // namespace kelo
