#pragma once

// The build command: turns the open project into a calendar installer of one
// of three editions.
//
//   edition   over-12 warning  pictures    per-picture information  settings file
//   Basic     yes              first 12    the template's           no
//   Plus      yes              first 12    the template's           yes
//   Premium   no               all         each picture's own       yes
//
// The command checks title, author and pictures, asks for the output file,
// exports the project into a saver pack, prepares it for the edition and hands
// it to the installer builder. The project itself is changed only by the
// header refresh and the normalisation of the template's advert data.

#include <functional>
#include <string>

#include "app/data_modules.h"
#include "app/user_prompt.h"
#include "core/worker.h"

namespace kelo {

enum class TXEdition { Basic, Plus, Premium };

// What the command needs from whoever runs it.
struct TXBuildServices {
  TXUserPrompt* prompt = nullptr;
  // The output file (the installer save dialog); empty cancels.
  std::function<std::string()> chooseOutputFile;
  // The editors the checks open (actEditCalendarTitle, actEditCalendarInformation).
  std::function<void()> editTitle;
  std::function<void()> editInformation;
  // The status text ("Creating installer..." while building, "" after).
  std::function<void(const std::string&)> status;
  // Progress of the build; may be null.
  TXProgressManager* progress = nullptr;
  // Lets the window repaint at the builder's fixed points; may be empty.
  std::function<void()> yield;
};

inline constexpr const char* kOver12Text =
    "You added more than 12 images to the project. Only the first 12 will be included within \r\n"
    "Basic or Plus version installer. To include all images create PREMIUM version.";
inline constexpr const char* kNoTitleText = "Please enter Calendar Title!";
inline constexpr const char* kNoAuthorText = "Please enter Calendar Information!";
inline constexpr const char* kNoImageText = "Please load at least one image!";
inline constexpr const char* kCreatingText = "Creating installer...";
inline constexpr const char* kBuiltText = "Calendar installer successfully created!";
inline constexpr const char* kBuildFailedText = "Error creating calendar installer!";
inline constexpr int kEditionPictureCap = 12;

class TXBuildCommand {
 public:
  TXBuildCommand(TXDataModules& modules, TXBuildServices services);

  // The command: warning, checks, output file, build. True when an installer
  // was written.
  bool BuildEdition(TXEdition edition);
  // Title, author and at least one picture; warns and opens the editor when one
  // is missing.
  bool Validate();
  // Builds the installer into `file` and tells the user the result.
  bool Build(const std::string& file, TXEdition edition);

  // "<title> by <author>" without the characters file names cannot hold.
  static std::string PackageName(const std::string& title, const std::string& author);
  // The edition's rules applied to an exported pack.
  static void PrepareEdition(TXFotoSaverPack& pack, TXEdition edition, TXPrjFotoPack& project,
                             const TXAdvData& defaultAdverts);

 private:
  int PictureCount() const;
  TXDataModules& m_modules;
  TXBuildServices m_services;
};

}  // namespace kelo
