/*
 * Computes where the image editor draws a picture and its 4:3 and 16:9 screen frames, both in the
 * panel and in the full-screen preview, and builds the hover hints and the "Image" caption text.
 * PanelFrames and ScreenFrames share CentredFit, which shrinks a large screen-shaped size into the
 * picture's drawn size and centres it on a reference rectangle. An edited record comes back in two
 * steps: FinishEditedPicture sets its name and thumbnail, then StoreEditedPicture copies it into
 * the session's collection, marks the project modified and keeps an empty slot last.
 */
#include "app/commands/image_editing.h"

#include <cstdio>
#include <utility>

#include "imaging/placement.h"
#include "imaging/thumbnail.h"

namespace kelo {

namespace {

// The screens whose visible part the frames show, as large sizes of their shape
// so that fitting them inside a picture keeps the shape exactly.
constexpr TXSize kScreen4_3{10240, 7680};
constexpr TXSize kScreen16_9{19200, 10800};

// `shape` fitted inside `box` and centred on `centre` (its spare space halved
// toward zero).
TXRect CentredFit(TXSize shape, TXSize box, const TXRect& centre) {
  // Example: a picture drawn at 1600x1200 gives a 16:9 frame of 1600x900 at top offset
  // (1200-900)/2 = 150, and a 4:3 frame that fills the whole 1600x1200.
  const TXSize s = FitInside(shape.width, shape.height, box.width, box.height);
  // In ScreenFrames the fitted frame can be wider or taller than the screen it is centred on, so
  // the offset can be negative; integer division truncates, so -81/2 gives -40.
  return TXRect::FromSize(centre.left + (centre.Width() - s.width) / 2, centre.top + (centre.Height() - s.height) / 2,
                          s.width, s.height);
}

}  // namespace

TXPictureFrames PanelFrames(TXSize picture, TXSize panel) {
  TXPictureFrames f;
  // A picture without a positive size gets default (empty) rectangles for all three frames.
  if (picture.width <= 0 || picture.height <= 0) return f;
  const TXSize shown = FitInside(picture.width, picture.height, panel.width, panel.height);
  f.picture = TXRect::FromSize(0, 0, shown.width, shown.height);
  f.area4_3 = CentredFit(kScreen4_3, shown, f.picture);
  f.area16_9 = CentredFit(kScreen16_9, shown, f.picture);
  return f;
}

TXPictureFrames ScreenFrames(TXSize picture, TXSize screen) {
  TXPictureFrames f;
  const TXSize covered = picture.width <= 0 || picture.height <= 0
                             ? TXSize{0, 0}
                             : Cover(picture.width, picture.height, screen.width, screen.height);
  f.picture = TXRect::FromSize(0, 0, covered.width, covered.height);
  const TXRect monitor = TXRect::FromSize(0, 0, screen.width, screen.height);
  // The frames are sized from the covering picture, which may run past the screen, but centred on
  // the monitor rectangle, not on the picture's rectangle.
  f.area4_3 = CentredFit(kScreen4_3, covered, monitor);
  f.area16_9 = CentredFit(kScreen16_9, covered, monitor);
  return f;
}

std::string ControlHint(std::string_view command) {
  static constexpr std::pair<std::string_view, const char*> kHints[] = {
      {"menu", "Menu"},
      {"photo", "About this picture"},
      {"toggle_calendar", "Show or hide the calendar"},
      {"toggle_notes", "Show or hide the notes"},
      {"toggle_icons", "Show or hide these icons"},
      {"dpr", "Display settings"},
      {"next", "Next picture"},
      {"prev", "Previous picture"},
      {"active_print", "Buy prints of this picture"},
      {"copyright", "Copyright information"},
  };
  // Linear search over the table; a command not in it, such as kCalendarDayCommand, gets an empty
  // hint.
  for (const auto& [name, hint] : kHints)
    if (name == command) return hint;
  return {};
}

std::string ByteSizeText(uint64_t bytes) {
  char text[64];
  const double b = static_cast<double>(bytes);
  // The thresholds are powers of 1024. For example, 1536 bytes gives "1.50 KB" and 2621440 bytes
  // gives "2.50 MB".
  if (bytes < 1024)
    std::snprintf(text, sizeof text, "%0.0f bytes", b);
  else if (bytes < 1024 * 1024)
    std::snprintf(text, sizeof text, "%0.2f KB", b / 1024);
  else if (bytes < (uint64_t{1} << 30))
    std::snprintf(text, sizeof text, "%0.2f MB", b / (1024 * 1024));
  else
    std::snprintf(text, sizeof text, "%0.2f GB", b / (uint64_t{1} << 30));
  return text;
}

std::string ImageCaption(const TXImageObject& picture) {
  if (!picture.HasPicture()) return "Image";
  return "Image " + std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()) + " pix, " +
         ByteSizeText(picture.Bytes().size());
}

void FinishEditedPicture(TXFotoItem& record, const std::string& title) {
  record.SetUseInfo(true);
  // Reuses the record's info section when it has one, else creates it, so the title always has
  // somewhere to go.
  TXFotoInfoObject& info = record.Info() ? *record.Info() : *record.CreateInfo();
  info.ImageName().Set(0, title);
  // The old thumbnail is cleared before a new one is made from the record's picture data.
  record.Thn().Clear();
  MakeThumbnailObject(record.Data(), kThumbnailBackground, kThumbnailBox, kThumbnailBox, record.Thn());
}

TXCommandResult StoreEditedPicture(TXAppSession& session, int index, const TXFotoItem& edited) {
  TXFotoCollection& fotos = session.Pack().Fotos();
  // Checked against Count, not PictureCount, so the trailing empty slot is a valid target.
  if (index < 0 || index >= fotos.Count())
    return TXCommandResult::Failed("no picture number " + std::to_string(index + 1));
  TXFotoItem& foto = fotos.Item(index);
  foto.Assign(edited);
  // A stored record always ends up with a display section.
  if (!foto.Display()) foto.CreateDisplay();
  session.Project().SetModified(true);
  // A picture loaded into the empty slot gets a new empty slot behind it.
  if (PictureCount(fotos) == fotos.Count()) session.Pack().Prj().ApplyDefaults(*fotos.Add());
  return TXCommandResult::Ok();
}

}  // namespace kelo
