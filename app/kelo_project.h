#pragma once

// The calendar project: binds the content-neutral project manager to the
// project content pack (a TXPrjFotoPack) and its project files.
//
// Project files are the project-pack filer's container with the signature
// 2, 6020, 6000, 0, 0 (written and read); files of the first format carry
// 1, 6020, 6000, 0, 0 and are read and converted. Both use selector 10 (all
// groups, advertisement data not normalised while reading).

#include <cstdint>
#include <string>
#include <vector>

#include "app/project_manager.h"
#include "package/foto_pack.h"
#include "package/foto_pack_filer.h"

namespace kelo {

class TXPrsPrjFotoPackFiler : public TXPrjFotoPackFiler {
 public:
  TXPrsPrjFotoPackFiler() { SetSignature({{2, 6020, 6000, 0, 0}, ""}); }
};

class TXPrsPrjFotoPackFiler1 : public TXPrjFotoPackFiler {
 public:
  TXPrsPrjFotoPackFiler1() { SetSignature({{1, 6020, 6000, 0, 0}, ""}); }
  // Files of the first format need not hold every group; they must hold the header.
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override {
    TXPrjFotoPackFiler::Setup(root, selector, options);
    SetRequiredGroups({"Header"});
  }
};

// What a new project starts with: the carried default colours (a ".dcl" text),
// the default advert set (an ".adv" file) and the default licence text.
struct TXProjectDefaults {
  std::string colorsText;
  std::vector<uint8_t> advFile;
  std::string licenseText;
};

inline constexpr int kProjectSelector = 10;

// The zlib level (0..9) at which a project file stores its compressed items,
// the pictures and thumbnails among them.
int ProjectZlibLevel();

class TXKeloProject {
 public:
  // Binds itself to the manager's callbacks and notifications; manager and pack
  // must outlive it.
  TXKeloProject(TXProjectManager& manager, TXPrjFotoPack& pack, TXProjectDefaults defaults);
  ~TXKeloProject();
  TXKeloProject(const TXKeloProject&) = delete;
  TXKeloProject& operator=(const TXKeloProject&) = delete;

  TXProjectManager& Manager() { return m_manager; }
  TXPrjFotoPack& Pack() { return m_pack; }

  // A new project's content: cleared pack, default colours, adverts (without
  // "Desktop1" and "Desktop3"), copyright, author web link and licence on the
  // template, pictures tidied.
  void InitProject();
  // Reads a project file of either format into the pack (version 1 is
  // converted), all or nothing: throws EXError, naming the section or picture
  // and the cause, when any part cannot be read whole; the pack is then a new
  // project's.
  void ReadProject(TXStream& stream);
  // Reads what can be read of a damaged project file into a new project's pack:
  // every section and picture that reads whole. `losses` receives one line per
  // part left out. False when the file holds no readable project at all.
  bool SalvageProject(TXStream& stream, std::vector<std::string>& losses);
  // Writes the pack to `fileName` (the new file that replaces the project), then
  // reads it back whole: every record with its CRC, every object text, every
  // picture's bytes and the texts of the header and the calendar's information
  // must come back as they were. Throws EXError on failure.
  void WriteProject(const std::string& fileName);
  // The read-back check of WriteProject.
  void VerifyProjectFile(const std::string& fileName) const;
  // The header refresh before every save and build.
  void RefreshHeader();
  // After a new or read project: normalise the advert data, tidy the pictures.
  void ProjectLoaded();

  // Pictures without image data are deleted; the others follow the template's
  // information (UseInfo set, UseKelo clear, info and display objects made).
  static void TidyPictures(TXPrjFotoPack& pack);

 private:
  void OnNotification(TXNotification& n);
  // Loads the pack with the reader of the file's format (strict, or salvaging
  // into `salvage` when given); false with the error recorded.
  bool LoadPack(TXStream& stream, std::vector<std::string>* salvage);
  // A project of the first format: its first picture carried the defaults.
  void ConvertFirstFormat();

  TXProjectManager& m_manager;
  TXPrjFotoPack& m_pack;
  TXProjectDefaults m_defaults;
};

// The first signature value of the container header at the stream's position
// (2 the current project format, 1 the first), 0 when no sound header is there;
// the position is kept.
uint32_t ProjectFormatOf(TXStream& stream);

// The template picture's display and info objects, made when missing.
TXFotoDisplayObject& TemplateDisplay(TXPrjFotoPack& pack);
TXFotoInfoObject& TemplateInfo(TXPrjFotoPack& pack);

// The header's title and the template's author in language 0 with fallback,
// trimmed: what the build checks and names the package after.
std::string ProjectTitle(const TXPrjFotoPack& pack);
std::string ProjectAuthor(const TXPrjFotoPack& pack);

}  // namespace kelo
