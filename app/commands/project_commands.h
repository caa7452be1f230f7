#pragma once

// One headless command per user action on the project. Each answers a
// TXCommandResult: success, or failure with a message for the user. An empty
// message means the project manager has already told the user through the
// session's project messages (New, Open and Save failures). No command prints;
// the desktop windows and the command line show the results their own way.
//
// Pictures are numbered from 0 here. The pictures of an open project are
// followed by one empty slot, as in the image list; the commands keep it last.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/build_command.h"
#include "app/commands/session.h"
#include "imaging/calendar_colors.h"
#include "imaging/image_object.h"
#include "imaging/picture_import.h"

namespace kelo {

struct TXCommandResult {
  bool ok = true;
  std::string error;  // for the user; empty when already told

  static TXCommandResult Ok() { return {}; }
  static TXCommandResult Failed(std::string message = {}) { return {false, std::move(message)}; }
  // `what` followed by ": " and the last recorded error's text, if there is one.
  static TXCommandResult FailedWithCause(std::string what);
  explicit operator bool() const { return ok; }
};

// The largest logo picture.
inline constexpr int kLogoMaxWidth = 300;
inline constexpr int kLogoMaxHeight = 150;
inline constexpr const char* kLogoTooLargeText = "Maximum allowed image size is 300x150 pixels.";
inline constexpr const char* kLogoBillboard = "Desktop4";

// The author's logo: a picture file (at most 300 x 150) with its link and hint.
// With a `picture` (already read and checked by LoadLogo, and alive until the
// change is applied) its bytes are stored and the file is not read again.
struct TXLogoChange {
  std::string file{};
  std::string link = "http://";
  std::string hint{};
  const TXImageObject* picture = nullptr;
};

// The information a user may change; a field left empty is kept.
struct TXInformationChange {
  std::optional<std::string> title{};  // the calendar's title (project only)
  std::optional<std::string> author{};
  std::optional<std::string> web{};
  std::optional<std::string> copyright{};
  std::optional<std::string> imageName{};
  std::optional<std::string> printLink{};
  std::optional<std::string> commercialLink{};
  std::optional<std::string> license{};      // the licence text
  std::optional<std::string> licenseFile{};  // a text file whose whole text becomes the licence
  std::optional<bool> forceCopyright{};      // the copyright pop-up of the whole calendar
  std::optional<TXLogoChange> logo{};
  bool clearLogo = false;
};

// --- the project document ---

// The pictures of the pack without the empty slot at the end.
int PictureCount(const TXFotoCollection& fotos);

// Makes a new project titled `title` with the calendar information `info`; with
// a `file` it is saved there at once, never over a file that exists.
TXCommandResult NewProject(TXAppSession& session, const std::string& title, const TXInformationChange& info = {},
                           const std::string& file = {});
// Opens `file` (with an empty name the file-name service chooses) and adds the
// empty slot at the end.
TXCommandResult OpenProject(TXAppSession& session, const std::string& file = {});
TXCommandResult SaveProject(TXAppSession& session);
// Saves under a name the file-name service chooses.
TXCommandResult SaveProjectAs(TXAppSession& session);
// Closes the project (asking to save a modified one); a failure is a cancel.
TXCommandResult CloseProject(TXAppSession& session);
// Reads what can be read of the damaged project `damaged` into a new project
// saved as `output` (a file that must not exist); `losses` names what was lost.
TXCommandResult SalvageProject(TXAppSession& session, const std::string& damaged, const std::string& output,
                               std::vector<std::string>& losses);

// --- pictures ---

// The import options of the settings (resize size and compression).
TXImportOptions ImportOptionsFromSettings(TXAppSession& session);
inline constexpr const char* kErrorLoadingFileText = "Error loading file ";
// The image editor's "Load": imports the file with the options into the
// picture's data and thumbnail. A file that cannot be imported leaves the
// picture as it was; the error then reads "Error loading file " and the name.
TXCommandResult LoadPicture(const std::string& file, const TXImportOptions& options, TXFotoItem& picture);
// Imports the files in order before the empty slot; each picture follows the
// calendar's information. `added` hears of every picture taken, in order. The
// files are imported several at once; when one cannot be imported, nothing is
// added and the error names the first such file.
TXCommandResult AddPictures(TXAppSession& session, const std::vector<std::string>& files,
                            const TXImportOptions& options,
                            const std::function<void(const std::string& file, const TXEncodedPicture&)>& added = {});
// Removes the pictures (duplicates counted once); nothing is removed when one
// number is not a picture.
TXCommandResult RemovePictures(TXAppSession& session, std::vector<int> indexes);
// Moves a picture to another place among the pictures. Moving a picture onto
// its own place changes nothing and leaves the project unmodified.
TXCommandResult MovePicture(TXAppSession& session, int from, int to);
// The image list's move buttons of the slot at `index` (the empty slot
// included): nothing at the ends, and then the project stays unmodified.
bool CanMoveLeft(const TXAppSession& session, int index);
bool CanMoveRight(const TXAppSession& session, int index);
TXCommandResult MovePictureLeft(TXAppSession& session, int index);
TXCommandResult MovePictureRight(TXAppSession& session, int index);

// --- information ---

// The menu's "Calendar Title": the header's title and group title.
TXCommandResult SetCalendarTitle(TXAppSession& session, const std::string& title);
// Changes the calendar's title (the header's title only, as the command line
// always has) and information; pictures that follow the
// calendar's information follow the change.
TXCommandResult SetProjectInformation(TXAppSession& session, const TXInformationChange& change);
// Changes one picture's own information; the picture no longer follows the
// calendar's information.
TXCommandResult SetPictureInformation(TXAppSession& session, int index, const TXInformationChange& change);
// Whether a picture of this size may be a logo.
constexpr bool LogoFits(int width, int height) { return width <= kLogoMaxWidth && height <= kLogoMaxHeight; }
// Loads a logo picture (the information frame's "Load"): the file's bytes as
// read once, at most 300 x 150. A failure leaves `logo` unchanged.
TXCommandResult LoadLogo(const std::string& file, TXImageObject& logo);
// Makes the logo billboard "Desktop4" of an advert set: the one advert shows
// `logo` with its link and hint.
TXCommandResult PutLogo(TXAdvData& adverts, const TXImageObject& logo, const std::string& link,
                        const std::string& hint);
// Puts the logo into an advert set as the "Desktop4" billboard. A picture
// larger than 300 x 150 or a file that cannot be read changes nothing. The
// stored picture holds the file's bytes as read once.
TXCommandResult SetLogo(TXAdvData& adverts, const TXLogoChange& logo);
// Empties the logo billboard.
void ClearLogo(TXAdvData& adverts);
// The logo of an advert set's "Desktop4" billboard: its picture bytes, link
// and hint. False (and `logo` empty) when the set shows no logo.
bool FindLogo(const TXAdvData& adverts, TXImageObject& logo, std::string& link, std::string& hint);
// The whole text of `file` as the licence; a file that cannot be read changes nothing.
TXCommandResult SetLicense(TXFotoInfoObject& info, const std::string& file);

// --- calendar colours (".dcl" files) ---

// Reads a colour file into `colors`; a file that cannot be read or holds
// something else changes nothing.
TXCommandResult LoadColors(const std::string& file, TXCalendarColors& colors);
// Writes the colours as a colour file, replacing `file` whole or not at all.
TXCommandResult SaveColors(const std::string& file, const TXCalendarColors& colors);

// --- build ---

// Builds an installer of the edition from the open project: the checks, the
// output file from the services, the build and its messages.
TXCommandResult BuildInstaller(TXAppSession& session, TXEdition edition, const TXBuildServices& services);

}  // namespace kelo
