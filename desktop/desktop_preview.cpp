/*
 * Loads the stored desktop layout, chooses adverts and colours, and hands the work to
 * RenderLayoutPreview. The text helpers feed it: ParsePreviewLook and ParseIsoDate read the look
 * and the date, and MakePreviewRecord builds the record whose display section supplies adverts and
 * colours. RenderDesktopPreview takes those from the record first and from the package otherwise.
 * WriteDesktopPicture encodes the resulting bitmap and HitLine prints its clickable areas. Outputs
 * are reset first and filled only when the whole step succeeds.
 */
#include "desktop/desktop_preview.h"

#include <charconv>

#include "core/errors.h"
#include "core/stream.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"
#include "page/month_painter.h"
#include "page/page_object.h"

namespace kelo {

// On false, `look` is left as it was.
bool ParsePreviewLook(std::string_view text, TXPreviewLook& look) {
  if (text == "basic") look = plBasic;
  else if (text == "plus") look = plPlus;
  else if (text == "premium") look = plPremium;
  else return false;
  return true;
}

void MakePreviewRecord(TXPreviewLook look, const TXFotoItem& picture, const TXFotoItem& templ,
                       const TXAdvData& defaultAdverts, TXFotoItem& record) {
  // Premium copies the picture and Plus copies the template, and both return here; only Basic goes
  // on to rewrite the billboard "Desktop3".
  record.Assign(look == plPremium ? picture : templ);
  if (look != plBasic) return;
  // A display section is created when the record has none, so that a billboard can be added to it.
  TXFotoDisplayObject& display = record.Display() ? *record.Display() : record.CreateDisplay();
  TXAdvData& adv = display.AdvData();
  const TXBillboardItem* own = defaultAdverts.FindBillboard("Desktop3");
  TXBillboardItem* board = adv.FindBillboard("Desktop3");
  // When the default set has no "Desktop3", any "Desktop3" of the record is deleted, so Basic
  // shows no advert there.
  if (!own) {
    if (board) adv.DeleteBillboard("Desktop3");
    return;
  }
  if (!board) board = adv.AddBillboard("Desktop3", false);
  // Assigns only when the billboard exists or AddBillboard returned one.
  if (board) board->Assign(*own);
}

bool RenderDesktopPreview(const TXDesktopPreviewInput& input, IXCanvasFactory& canvases, TXBitmap& out,
                          TXHitAreas& hits) {
  // Reset before anything can fail, so a failed load or render leaves an empty 32-bit bitmap and
  // no hits.
  out = TXBitmap(pf32bit);
  hits.clear();
  TXPageObject page;
  if (!LoadStoredPage(input.layoutText, page)) return false;

  // The record's own billboards and colours, else the package's.
  const TXFotoDisplayObject* display = input.record ? input.record->Display() : nullptr;
  TXAdvData adverts;
  // The record's billboards are used only when there is at least one; otherwise the package's are
  // used; with neither, the advert set stays empty.
  if (display && display->AdvData().Billboards().Count() > 0) adverts.Assign(display->AdvData());
  else if (input.packAdverts) adverts.Assign(*input.packAdverts);
  // Runs on the local advert set, not on the objects the input points to.
  adverts.SelectCurrentParts();
  TXCalendarColors colors;
  // Falls back from the record's colours to the package's, and then to the program defaults,
  // skipping any set that IsEmpty.
  if (display && !display->Colors().IsEmpty()) colors.Assign(display->Colors());
  else if (input.packColors && !input.packColors->IsEmpty()) colors.Assign(*input.packColors);
  else colors.SetDefaults();

  // The job points at the local `adverts` and `colors`, which live until RenderLayoutPreview
  // returns.
  TXLayoutPreviewJob job;
  job.screen = input.screen;
  job.workArea = input.workArea;
  job.photo = input.photo;
  job.colors = &colors;
  job.controls = input.controls;
  job.icons = input.icons;
  job.adverts = &adverts;
  job.format = input.format;
  job.day = input.day;
  job.month = input.month;
  job.year = input.year;
  job.showCalendar = input.showCalendar;
  TXBitmap fresh;
  TXHitAreas areas;
  // Renders into locals, so `out` and `hits` are moved in only on success.
  if (!RenderLayoutPreview(page, job, canvases, fresh, areas)) return false;
  out = std::move(fresh);
  hits = std::move(areas);
  return true;
}

// Needs exactly ten characters with dashes at offsets 4 and 7. from_chars must consume every digit
// of a field, so a letter inside a field fails. Day 31 in a 30-day month fails through
// DaysInMonth.
bool ParseIsoDate(std::string_view text, int& year, int& month, int& day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  auto number = [&](size_t at, size_t n, int& v) {
    const char* first = text.data() + at;
    auto [end, ec] = std::from_chars(first, first + n, v);
    return ec == std::errc() && end == first + n;
  };
  int y = 0, m = 0, d = 0;
  if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d)) return false;
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  // The outputs are written only after every check has passed.
  year = y;
  month = m;
  day = d;
  return true;
}

bool WriteDesktopPicture(const TXBitmap& bitmap, const std::string& path) {
  // Takes the extension from the last '.' or '/'. "a/pic.PNG" gives ".PNG", which becomes ".png";
  // a path with neither character gives an empty string and the error.
  std::string ext = path.substr(path.find_last_of("./") == std::string::npos ? path.size() : path.find_last_of("./"));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::vector<uint8_t> bytes;
  bool encoded = false;
  if (ext == ".png") encoded = EncodePng(bitmap, false, bytes);
  else if (ext == ".jpg" || ext == ".jpeg") encoded = EncodeJpeg(bitmap, 90, bytes);
  else return Fail(ecWrite, 0, "\"" + path + "\" must end in .png, .jpg or .jpeg");
  if (!encoded) return false;
  return WriteFileAtomic(path, bytes);
}

std::string HitLine(const TXHitArea& hit) {
  // For example, left 10, top 20 and a 32 x 32 rectangle give "<kind> 10,20,32,32 <command>"; the
  // args follow after one more space only when they are not empty.
  std::string line = std::string(HitTypeEnum().Name(hit.kind)) + ' ' + std::to_string(hit.rect.left) + ',' +
                     std::to_string(hit.rect.top) + ',' + std::to_string(hit.rect.Width()) + ',' +
                     std::to_string(hit.rect.Height()) + ' ' + hit.command;
  if (!hit.args.empty()) line += ' ' + hit.args;
  return line;
}

}  // namespace kelo
