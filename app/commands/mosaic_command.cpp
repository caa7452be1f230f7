#include "app/commands/mosaic_command.h"

#include "core/errors.h"
#include "data/carried_files.h"
#include "desktop/desktop_preview.h"
#include "streams/stream_items.h"
#include "page/item_parts.h"

namespace kelo {

namespace {

TXCommandResult Failed(const std::string& what) {
  std::string text = what;
  if (!errors::LastText().empty()) text += ": " + errors::LastText();
  return TXCommandResult::Failed(text);
}

// The desktop preview of the main record as the picture's own record shows it.
bool RenderMainPreview(TXAppSession& session, IXCanvasFactory& canvases, const TXMosaicRequest& request,
                       TXBitmap& preview) {
  TXPrjFotoPack& pack = session.Pack();
  const TXFotoCollection& fotos = pack.Fotos();
  TXFotoItem empty;
  const TXFotoItem& main = request.main >= 0 && request.main < fotos.Count() ? fotos.Item(request.main) : empty;
  TXFotoItem record;
  MakePreviewRecord(plPremium, main, pack.Prj().Foto(), session.Modules().PrjModule.AdvProjectPack.Display().AdvData(),
                    record);
  TXStreamBox layout;
  TXImagesBox icons;
  if (!LoadCarriedComponent("LayoutModule", "LayoutStream", layout) ||
      !LoadCarriedComponent("LayoutModule", "WEImages", icons))
    return false;
  const std::string layoutText(layout.Data().Bytes().begin(), layout.Data().Bytes().end());
  TXHitCollection controls;
  FillControlHits(controls);
  TXDesktopPreviewInput input;
  input.record = &record;
  input.photo = &main.Data();
  input.packAdverts = &pack.Display().AdvData();
  input.packColors = &pack.Display().Colors();
  input.layoutText = layoutText;
  input.controls = &controls;
  input.icons = &icons.Images();
  input.screen = request.screen;
  input.workArea = request.workArea;
  input.year = request.year;
  input.month = request.month;
  input.day = request.day;
  input.format = request.format;
  TXHitAreas hits;
  return RenderDesktopPreview(input, canvases, preview, hits);
}

}  // namespace

TXCommandResult CreateMosaic(TXAppSession& session, IXCanvasFactory& canvases, const TXMosaicRequest& request,
                             TXSize* size) {
  errors::Clear();
  const TXFotoCollection& fotos = session.Pack().Fotos();
  if (MosaicPictureCount(fotos) == 0) return TXCommandResult::Failed(kMosaicNoPicturesText);
  if (request.output.empty()) return TXCommandResult::Failed("No file name was given for the mosaic illustration.");
  TXBitmap mosaic;
  if (!MakeMosaicBitmap(fotos, mosaic)) return Failed("The mosaic cannot be made");
  TXBitmap preview;
  if (MosaicNeedsPreview(request.style) && !RenderMainPreview(session, canvases, request, preview))
    return Failed("The desktop preview cannot be drawn");
  TXMosaicShadows shadows;
  if (request.shadow != TXMosaicShadow::None) {
    TXImagesBox box;
    if (!LoadCarriedComponent("MosaicModule", "ShadowImages", box) || !LoadMosaicShadows(box.Images(), shadows))
      return Failed("The shadow pictures cannot be read");
  }
  TXBitmap picture;
  if (!ComposeMosaic(request.style, request.shadow, mosaic, preview, shadows, picture))
    return Failed("The mosaic illustration cannot be composed");
  if (!WriteMosaic(picture, request.shadow, request.output))
    return Failed("The mosaic illustration cannot be saved as \"" + request.output + "\"");
  if (size) *size = picture.Size();
  return TXCommandResult::Ok();
}

}  // namespace kelo
