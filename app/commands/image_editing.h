#pragma once

// The image editor's rules, headless: where the picture and its two screen
// frames sit in the picture panel and in the full-screen preview, the caption
// of the "Image" group, and how an edited picture record comes back into the
// project.
//
// The frames show which part of the picture a 4:3 and a 16:9 screen show: each
// is the largest rectangle of that shape inside the picture's displayed
// rectangle, centred in it (the spare space halved toward zero).

#include <cstdint>
#include <string>
#include <string_view>

#include "app/commands/project_commands.h"
#include "app/commands/session.h"
#include "imaging/bitmap.h"

namespace kelo {

struct TXPictureFrames {
  TXRect picture;   // where the picture is drawn
  TXRect area4_3;   // the lime frame
  TXRect area16_9;  // the fuchsia frame
};

// The picture panel: the picture fitted inside the panel (never enlarged) at
// its top-left, and the frames inside that rectangle.
TXPictureFrames PanelFrames(TXSize picture, TXSize panel);
// The full-screen preview: the picture covers the screen (0 x 0 for a picture
// without a size), drawn from the top-left; the frames are fitted inside that
// covering size and centred on the screen.
TXPictureFrames ScreenFrames(TXSize picture, TXSize screen);

// The hover hint of a desktop control (its command, as the layout's control
// hits name them); empty for a command without one.
std::string ControlHint(std::string_view command);
inline constexpr const char* kCalendarDayCommand = "calendar_day";

// "Image" for a record without a picture, else "Image 1920x1280 pix, 2.50 MB".
std::string ImageCaption(const TXImageObject& picture);
// "%0.0f bytes" below 1024, then KB, MB and GB with two decimals.
std::string ByteSizeText(uint64_t bytes);

// The image editor's result: the title as the record's name for the default
// language (its info section made when missing) and the thumbnail made again
// from its picture (none for a record without one).
void FinishEditedPicture(TXFotoItem& record, const std::string& title);

// Puts an edited copy of picture `index` back: the picture, its thumbnail, its
// name and information; the project is modified. When the picture was the
// empty slot at the end, a new empty slot follows it.
TXCommandResult StoreEditedPicture(TXAppSession& session, int index, const TXFotoItem& edited);

inline constexpr const char* kImageSettingsCaption = "Image Settings";

}  // namespace kelo
