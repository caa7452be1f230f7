/*
 * TXPreviewJob copies everything a desktop preview needs in Prepare: the look's record, its
 * picture, the project's adverts and colours, the carried layout text and icons, the control hits
 * and an optional date format. Render then points a TXDesktopPreviewInput at those copies and
 * draws it. Render is valid only after a successful Prepare, which m_prepared guards.
 * ExportDesktopJpeg encodes a rendered bitmap and writes it through WriteFileAtomic.
 */
#include "app/commands/preview_command.h"

#include "core/errors.h"
#include "data/carried_files.h"
#include "imaging/codec_jpeg.h"
#include "page/item_parts.h"
#include "streams/stream_items.h"

namespace kelo {

TXCommandResult TXPreviewJob::Prepare(TXDataModules& modules, const TXFotoItem& picture,
                                      const TXPreviewRequest& request) {
  // Reset first, so a Prepare that fails on the carried files leaves Render refusing to draw
  // instead of drawing from a mix of old and new copies.
  m_prepared = false;
  errors::Clear();
  TXPrjFotoPack& pack = modules.PrjModule.ProjectPack;
  MakePreviewRecord(request.look, picture, pack.Prj().Foto(), modules.PrjModule.AdvProjectPack.Display().AdvData(),
                    m_record);
  m_photo.Assign(picture.Data());
  m_packAdverts.Assign(pack.Display().AdvData());
  m_packColors.Assign(pack.Display().Colors());
  TXStreamBox layout;
  if (!LoadCarriedComponent("LayoutModule", "LayoutStream", layout) ||
      !LoadCarriedComponent("LayoutModule", "WEImages", m_icons))
    return TXCommandResult::FailedWithCause("The program's carried layout cannot be read");
  // The layout stream's bytes are kept as text for input.layoutText.
  m_layout.assign(layout.Data().Bytes().begin(), layout.Data().Bytes().end());
  m_controls.Clear();
  FillControlHits(m_controls);
  // m_hasFormat remembers whether a format was given, because m_format itself always exists.
  m_hasFormat = request.format != nullptr;
  if (m_hasFormat) m_format.Assign(*request.format);
  m_request = request;
  m_request.format = nullptr;  // the copy above serves from now on
  m_prepared = true;
  return TXCommandResult::Ok();
}

TXCommandResult TXPreviewJob::Render(IXCanvasFactory& canvases, TXBitmap& out, TXHitAreas& hits) const {
  // Output is reset before the guard, so even the not-prepared failure leaves an empty bitmap and
  // no hits.
  out = TXBitmap(pf32bit);
  hits.clear();
  if (!m_prepared) return TXCommandResult::Failed(kPreviewFailedText);
  errors::Clear();
  TXDesktopPreviewInput input;
  input.record = &m_record;
  input.photo = &m_photo;
  input.packAdverts = &m_packAdverts;
  input.packColors = &m_packColors;
  input.layoutText = m_layout;
  input.controls = &m_controls;
  input.icons = &m_icons.Images();
  input.screen = m_request.screen;
  input.workArea = m_request.workArea;
  input.year = m_request.year;
  input.month = m_request.month;
  input.day = m_request.day;
  // A null format makes the preview use its defaults (English names, week from Monday).
  input.format = m_hasFormat ? &m_format : nullptr;
  if (!RenderDesktopPreview(input, canvases, out, hits)) {
    // Reset again because the failed render may have drawn part of the bitmap or recorded hits.
    out = TXBitmap(pf32bit);
    hits.clear();
    return TXCommandResult::FailedWithCause(kPreviewFailedText);
  }
  return TXCommandResult::Ok();
}

TXCommandResult ExportDesktopJpeg(const TXBitmap& desktop, const std::string& file) {
  errors::Clear();
  // An empty bitmap stops the export before any file is opened or replaced.
  if (desktop.Empty()) return TXCommandResult::Failed(std::string(kPreviewFailedText) + "; nothing was written");
  std::vector<uint8_t> bytes;
  if (!EncodeJpeg(desktop, kExportJpegQuality, bytes))
    return TXCommandResult::FailedWithCause("The desktop cannot be encoded as JPEG");
  if (!WriteFileAtomic(file, bytes)) return TXCommandResult::FailedWithCause("Cannot write \"" + file + "\"");
  return TXCommandResult::Ok();
}

}  // namespace kelo
