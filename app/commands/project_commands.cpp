#include "app/commands/project_commands.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "core/errors.h"
#include "core/file_lock.h"
#include "core/file_names.h"
#include "core/stream.h"
#include "core/text_file.h"
#include "imaging/codec_jpeg.h"
#include "imaging/graphic.h"
#include "imaging/image_object.h"
#include "imaging/parallel.h"
#include "imaging/thumbnail.h"
#include "package/adv_part_data.h"
#include "persist/container_block.h"

namespace kelo {

TXCommandResult TXCommandResult::FailedWithCause(std::string what) {
  if (!errors::LastText().empty()) what += ": " + errors::LastText();
  return Failed(std::move(what));
}

namespace {

// The calendar's information (or a picture's) applied to an info and a display
// object. The logo and licence files are read, and the new logo billboard made
// aside, first: when one cannot be used, nothing changes.
TXCommandResult applyInformation(const TXInformationChange& c, TXFotoInfoObject& info, TXFotoDisplayObject& display) {
  std::string license;
  if (c.licenseFile && !ReadTextFile(*c.licenseFile, license))
    return TXCommandResult::Failed("cannot use the licence file: " + errors::LastText());
  TXAdvData logoAdverts;
  if (c.logo) {
    TXImageObject read;
    const TXImageObject* logo = c.logo->picture;
    if (!logo) {
      if (TXCommandResult r = LoadLogo(c.logo->file, read); !r) return r;
      logo = &read;
    }
    if (TXCommandResult r = PutLogo(logoAdverts, *logo, c.logo->link, c.logo->hint); !r) return r;
  }
  if (c.author) info.Author().Set(0, *c.author);
  if (c.web) info.AuthorWeb().Set(0, *c.web);
  if (c.copyright) display.Copyright().Set(0, *c.copyright);
  if (c.imageName) info.ImageName().Set(0, *c.imageName);
  if (c.printLink) {
    info.PrintLink().Set(0, *c.printLink);
    info.m_printEmpty = c.printLink->empty();
  }
  if (c.commercialLink) {
    info.CommercialLink().Set(0, *c.commercialLink);
    info.m_commercialEmpty = c.commercialLink->empty();
  }
  if (c.license) info.License().Set(0, *c.license);
  if (c.licenseFile) info.License().Set(0, license);
  if (c.clearLogo) ClearLogo(display.AdvData());
  if (c.logo) {
    TXAdvData& adverts = display.AdvData();
    TXBillboardItem* board = adverts.FindBillboard(kLogoBillboard);
    if (!board) board = adverts.AddBillboard(kLogoBillboard, false);
    board->AssignFrom(*logoAdverts.FindBillboard(kLogoBillboard));
  }
  return TXCommandResult::Ok();
}

// Pictures with no empty slot behind them get one.
void addEmptySlot(TXAppSession& session) {
  TXFotoCollection& fotos = session.Pack().Fotos();
  if (PictureCount(fotos) == fotos.Count()) session.Pack().Prj().ApplyDefaults(*fotos.Add());
}

TXCommandResult save(TXAppSession& session) {
  return session.Project().Save() ? TXCommandResult::Ok() : TXCommandResult::Failed();
}

bool validPicture(const TXAppSession& session, int index) {
  const TXFotoCollection& fotos = const_cast<TXAppSession&>(session).Pack().Fotos();
  return index >= 0 && index < PictureCount(fotos);
}

std::string noPicture(TXAppSession& session, int index) {
  return "no picture number " + std::to_string(index + 1) + " (the project has " +
         std::to_string(PictureCount(session.Pack().Fotos())) + ")";
}

}  // namespace

int PictureCount(const TXFotoCollection& fotos) {
  // The header refresh before every save brings the last entry in line with the
  // calendar's information, so the empty slot is never counted as a picture.
  int n = fotos.Count();
  return n > 0 && fotos.Item(n - 1).Data().IsEmpty() ? n - 1 : n;
}

TXCommandResult NewProject(TXAppSession& session, const std::string& title, const TXInformationChange& info,
                           const std::string& file) {
  if (!file.empty() && PathExists(file)) return TXCommandResult::Failed("\"" + file + "\" already exists");
  if (!session.Loaded()) return TXCommandResult::Failed("the program's carried files cannot be read");
  if (!session.Project().New()) return TXCommandResult::Failed();
  session.Pack().Header().Title().Set(0, title);
  if (TXCommandResult r = applyInformation(info, TemplateInfo(session.Pack()), TemplateDisplay(session.Pack())); !r)
    return r;
  session.Project().SetModified(true);
  TXCommandResult result;
  if (!file.empty()) {
    session.Project().SetFileName(file);
    session.Project().SetNewFileOnly(true);  // another program may have made the file meanwhile
    result = save(session);
    session.Project().SetNewFileOnly(false);  // later saves replace the project's own file
  }
  // The image list's empty slot, after the save so that the file holds no picture.
  addEmptySlot(session);
  return result;
}

TXCommandResult OpenProject(TXAppSession& session, const std::string& file) {
  if (!file.empty() && !PathExists(file)) return TXCommandResult::Failed("no project \"" + file + "\"");
  errors::Clear();
  if (!session.Project().Open(file)) return TXCommandResult::Failed();
  addEmptySlot(session);
  return TXCommandResult::Ok();
}

TXCommandResult SaveProject(TXAppSession& session) { return save(session); }

TXCommandResult SaveProjectAs(TXAppSession& session) {
  return session.Project().SaveAs() ? TXCommandResult::Ok() : TXCommandResult::Failed();
}

TXCommandResult CloseProject(TXAppSession& session) {
  return session.Project().Close() ? TXCommandResult::Ok() : TXCommandResult::Failed();
}

TXCommandResult SalvageProject(TXAppSession& session, const std::string& damaged, const std::string& output,
                               std::vector<std::string>& losses) {
  losses.clear();
  if (!PathExists(damaged)) return TXCommandResult::Failed("no project \"" + damaged + "\"");
  if (PathExists(output))
    return TXCommandResult::Failed("\"" + output + "\" already exists; the salvaged project needs a new file");
  if (!session.Loaded()) return TXCommandResult::Failed("the program's carried files cannot be read");
  // The damaged file is only read, under a shared lock, and never written.
  TXFileLock lock;
  errors::Clear();
  if (!lock.Lock(damaged, false, std::chrono::seconds(5)))
    return TXCommandResult::Failed(errors::LastDetail() == EWOULDBLOCK ? std::string(kProjectInUseText)
                                                                       : "cannot open \"" + damaged + "\"");
  TXFileStream file;
  if (!file.Open(damaged, FileMode::Read)) return TXCommandResult::Failed("cannot open \"" + damaged + "\"");
  if (!session.Project().New()) return TXCommandResult::Failed();
  if (!session.Document().SalvageProject(file, losses))
    return TXCommandResult::Failed("\"" + damaged + "\" holds no readable calendar project");
  file.Close();
  addEmptySlot(session);
  session.Project().SetFileName(output);
  session.Project().SetNewFileOnly(true);  // never over a file made meanwhile
  session.Project().SetModified(true);
  TXCommandResult result = save(session);
  session.Project().SetNewFileOnly(false);  // later saves replace the project's own file
  return result;
}

TXImportOptions ImportOptionsFromSettings(TXAppSession& session) {
  const TXPrsKeloProjectIniObject& settings = session.Settings().Project();
  TXImportOptions options;
  options.resize = {settings.AutoResize().Width(), settings.AutoResize().Height()};
  options.autoCompress = settings.AutoCompress();
  options.fit = settings.KeepProportions() ? TXImportFit::Cover : TXImportFit::Stretch;
  return options;
}

namespace {

// How much work importing a file is, to start the largest first: a JPEG's
// pixel count, read from the header at its start (decoding and resampling go by
// the pixels, not by how well the file compresses), else the file's size.
uint64_t importWork(const std::string& file) {
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(file, ec);
  if (ec) return 0;
  if (TXGraphicRegistry::Instance().ClassForExtension(FileExtension(file)) != kJpegClass) return size;
  // The frame header follows the metadata segments, which stay within 64 KB each.
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(size, 256 * 1024)));
  TXFileStream stream;
  TXSize pixels;
  if (!stream.Open(file, FileMode::Read) || !stream.ReadExact(head.data(), head.size()) ||
      !ReadJpegSize(head, pixels)) {
    errors::Clear();
    return size;
  }
  return static_cast<uint64_t>(pixels.width) * static_cast<uint64_t>(pixels.height);
}

// An imported picture as a record's data, with its thumbnail.
void takePicture(TXFotoItem& f, const TXEncodedPicture& picture) {
  f.Data().TakeEncoded(picture);
  f.MakeThumbnail();
}

}  // namespace

TXCommandResult LoadPicture(const std::string& file, const TXImportOptions& options, TXFotoItem& picture) {
  // Imported apart first, so that a failure leaves the record as it was.
  TXEncodedPicture imported;
  if (!ImportPictureFile(file, options, imported)) return TXCommandResult::Failed(kErrorLoadingFileText + file);
  takePicture(picture, imported);
  return TXCommandResult::Ok();
}

TXCommandResult AddPictures(TXAppSession& session, const std::vector<std::string>& files,
                            const TXImportOptions& options,
                            const std::function<void(const std::string& file, const TXEncodedPicture&)>& added) {
  // Every file is imported (with its thumbnail) before the project is touched,
  // several at once on a small pool: one picture per worker, so no more decoded
  // pictures are alive than there are workers. The first file in order that
  // cannot be imported fails the whole command; files after it in order that
  // have not started yet are not started.
  // The worker also compresses the picture and its thumbnail as the project
  // file stores them, so that the save copies those streams instead of
  // deflating every new picture on one thread after the pool (the same bytes).
  struct Imported {
    TXEncodedPicture picture;
    TXEncodedPicture thumbnail;
    std::shared_ptr<const TXPackedBytes> picturePacked, thumbnailPacked;
    bool ok = false;
    TXErrorData error;
  };
  const int level = ProjectZlibLevel();
  const auto pack = [level](const TXEncodedPicture& encoded) -> std::shared_ptr<const TXPackedBytes> {
    if (!encoded.HasPicture()) return nullptr;
    TXMemoryStream stream(encoded.bytes);
    return PackBytes(stream, level);  // null when it fails: the save compresses the picture itself
  };
  std::vector<Imported> imported(files.size());
  // The largest imports start first, so that no worker is left alone with a big
  // photo at the end while the others have nothing to do.
  std::vector<uint64_t> work(files.size(), 0);
  for (size_t i = 0; i < files.size(); ++i) work[i] = importWork(files[i]);
  std::vector<size_t> order(files.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return work[a] > work[b]; });
  std::atomic<size_t> firstFailed{files.size()};
  ParallelTasks(static_cast<int>(files.size()), 0, [&](int task) {
    const size_t i = order[static_cast<size_t>(task)];
    if (i > firstFailed.load()) return;
    Imported& one = imported[i];
    errors::Clear();
    if (!ImportPictureFile(files[i], options, one.picture)) {
      one.error = errors::Current();
      size_t seen = firstFailed.load();
      while (i < seen && !firstFailed.compare_exchange_weak(seen, i)) {
      }
      return;
    }
    // A thumbnail that cannot be made stays empty, as the picture slot shows it.
    // The picture is compressed beside it when this worker has a core to spare
    // (the last pictures, once the other workers have nothing left to start).
    // The thumbnail's large bitmaps are made on this thread, whose freed memory
    // is already paged in.
    ParallelTasks(2, 0, [&](int part) {
      if (part == 1) {
        one.picturePacked = pack(one.picture);
        return;
      }
      MakeThumbnail(one.picture.dataClass, one.picture.bytes, kThumbnailBackground, kThumbnailBox, kThumbnailBox,
                    one.thumbnail);
      one.thumbnailPacked = pack(one.thumbnail);
    });
    one.ok = true;
  });
  if (const size_t bad = firstFailed.load(); bad < files.size()) {
    errors::SetError(imported[bad].error.code, imported[bad].error.detail, imported[bad].error.text);
    return TXCommandResult::Failed("cannot import \"" + files[bad] + "\"");
  }

  addEmptySlot(session);
  TXFotoCollection& fotos = session.Pack().Fotos();
  // Pictures keep their order; an empty slot left at the end stays last.
  for (size_t i = 0; i < files.size(); ++i) {
    const Imported& one = imported[i];
    TXFotoItem* f = fotos.Add();
    fotos.Move(fotos.Count() - 1, PictureCount(fotos) - 1);  // before the empty slot
    f->SetName(std::filesystem::path(files[i]).stem().string());
    f->Data().TakeEncoded(one.picture);
    f->Thn().TakeEncoded(one.thumbnail);
    if (one.picturePacked) f->Data().DataStream().SetPacked(one.picturePacked);
    if (one.thumbnailPacked) f->Thn().DataStream().SetPacked(one.thumbnailPacked);
    f->SetUseInfo(true);
    f->CreateInfo();
    f->CreateDisplay();
    session.Pack().Prj().ApplyDefaults(*f);
    f->Prj().m_useDefaultImageData = true;
    session.Project().SetModified(true);
    if (added) added(files[i], one.picture);
  }
  return TXCommandResult::Ok();
}

TXCommandResult RemovePictures(TXAppSession& session, std::vector<int> indexes) {
  for (int index : indexes)
    if (!validPicture(session, index)) return TXCommandResult::Failed(noPicture(session, index));
  std::sort(indexes.rbegin(), indexes.rend());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  for (int index : indexes) session.Pack().Fotos().Delete(index);
  if (!indexes.empty()) session.Project().SetModified(true);
  addEmptySlot(session);
  return TXCommandResult::Ok();
}

TXCommandResult MovePicture(TXAppSession& session, int from, int to) {
  if (!validPicture(session, from) || !validPicture(session, to))
    return TXCommandResult::Failed("picture numbers run from 1 to " +
                                   std::to_string(PictureCount(session.Pack().Fotos())));
  if (from == to) return TXCommandResult::Ok();
  session.Pack().Fotos().Move(from, to);
  session.Project().SetModified(true);
  return TXCommandResult::Ok();
}

bool CanMoveLeft(const TXAppSession& session, int index) {
  // The first slot and the empty slot stay where they are.
  return index > 0 && validPicture(session, index);
}

bool CanMoveRight(const TXAppSession& session, int index) {
  // The last picture never moves past the empty slot.
  return validPicture(session, index) && validPicture(session, index + 1);
}

TXCommandResult MovePictureLeft(TXAppSession& session, int index) {
  return CanMoveLeft(session, index) ? MovePicture(session, index, index - 1) : TXCommandResult::Ok();
}

TXCommandResult MovePictureRight(TXAppSession& session, int index) {
  return CanMoveRight(session, index) ? MovePicture(session, index, index + 1) : TXCommandResult::Ok();
}

TXCommandResult SetCalendarTitle(TXAppSession& session, const std::string& title) {
  session.Pack().Header().Title().Set(0, title);
  session.Pack().Header().GroupTitle().Set(0, title);
  session.Project().SetModified(true);
  return TXCommandResult::Ok();
}

TXCommandResult SetProjectInformation(TXAppSession& session, const TXInformationChange& change) {
  TXCommandResult r = applyInformation(change, TemplateInfo(session.Pack()), TemplateDisplay(session.Pack()));
  if (!r) return r;
  if (change.title) session.Pack().Header().Title().Set(0, *change.title);
  if (change.forceCopyright) session.Pack().Header().m_forceCopyright = *change.forceCopyright;
  // Pictures that follow the calendar's information follow the change.
  TXFotoCollection& fotos = session.Pack().Fotos();
  for (int i = 0; i < fotos.Count(); ++i)
    if (fotos.Item(i).Prj().m_useDefaultImageData) session.Pack().Prj().ApplyDefaults(fotos.Item(i));
  session.Project().NotifySaving();  // the header shows the new title and author at once
  session.Project().SetModified(true);
  return r;
}

TXCommandResult SetPictureInformation(TXAppSession& session, int index, const TXInformationChange& change) {
  if (change.title) return TXCommandResult::Failed("the title belongs to the calendar, not to a picture");
  if (!validPicture(session, index)) return TXCommandResult::Failed(noPicture(session, index));
  TXFotoItem& f = session.Pack().Fotos().Item(index);
  f.SetUseInfo(true);
  TXFotoInfoObject& info = f.Info() ? *f.Info() : *f.CreateInfo();
  TXFotoDisplayObject& display = f.Display() ? *f.Display() : f.CreateDisplay();
  TXCommandResult r = applyInformation(change, info, display);
  if (!r) return r;
  // The picture now has information of its own (shown by Premium installers).
  f.Prj().m_useDefaultImageData = false;
  session.Project().SetModified(true);
  return r;
}

TXCommandResult LoadLogo(const std::string& file, TXImageObject& logo) {
  TXImageObject loaded;
  if (!loaded.LoadFromFile(file)) return TXCommandResult::Failed("cannot load the logo \"" + file + "\"");
  if (!LogoFits(loaded.Width(), loaded.Height()))
    return TXCommandResult::Failed("the logo is " + std::to_string(loaded.Width()) + " x " +
                                   std::to_string(loaded.Height()) + " pixels; a logo may be at most 300 x 150");
  logo.LoadFromObject(loaded);
  return TXCommandResult::Ok();
}

TXCommandResult PutLogo(TXAdvData& adverts, const TXImageObject& logo, const std::string& link,
                        const std::string& hint) {
  TXBillboardItem* board = adverts.FindBillboard(kLogoBillboard);
  if (!board) board = adverts.AddBillboard(kLogoBillboard, false);
  adverts.ClearBillboard(kLogoBillboard);
  if (!AddPictureAdvert(*board, "Logo", logo, link, hint)) return TXCommandResult::Failed("cannot make the logo advert");
  return TXCommandResult::Ok();
}

TXCommandResult SetLogo(TXAdvData& adverts, const TXLogoChange& change) {
  TXImageObject logo;
  if (TXCommandResult r = LoadLogo(change.file, logo); !r) return r;
  return PutLogo(adverts, logo, change.link, change.hint);
}

void ClearLogo(TXAdvData& adverts) {
  if (adverts.FindBillboard(kLogoBillboard)) adverts.ClearBillboard(kLogoBillboard);
}

bool FindLogo(const TXAdvData& adverts, TXImageObject& logo, std::string& link, std::string& hint) {
  logo.Clear();
  const TXBillboardItem* board = adverts.FindBillboard(kLogoBillboard);
  if (!board) return false;
  for (int i = 0; i < board->Ads().Count(); ++i) {
    const auto* map = dynamic_cast<const TXSimpleMapObject*>(board->Ads().Item(i).Part().Data());
    if (!map || !map->HasPicture()) continue;
    link = map->Hit().m_link;
    hint = map->Hit().m_hint;
    return logo.LoadFromObject(*map);
  }
  return false;
}

TXCommandResult SetLicense(TXFotoInfoObject& info, const std::string& file) {
  std::string text;
  if (!ReadTextFile(file, text)) return TXCommandResult::Failed("cannot use the licence file: " + errors::LastText());
  info.License().Set(0, text);
  return TXCommandResult::Ok();
}

TXCommandResult LoadColors(const std::string& file, TXCalendarColors& colors) {
  errors::Clear();
  if (!LoadCalendarColorsFile(file, colors)) {
    std::string why = errors::LastText();
    return TXCommandResult::Failed("cannot read the colours \"" + file + "\"" + (why.empty() ? "" : ": " + why));
  }
  return TXCommandResult::Ok();
}

TXCommandResult SaveColors(const std::string& file, const TXCalendarColors& colors) {
  errors::Clear();
  if (!SaveCalendarColorsFile(file, colors)) {
    std::string why = errors::LastText();
    return TXCommandResult::Failed("cannot write the colours \"" + file + "\"" + (why.empty() ? "" : ": " + why));
  }
  return TXCommandResult::Ok();
}

TXCommandResult BuildInstaller(TXAppSession& session, TXEdition edition, const TXBuildServices& services) {
  if (!session.Loaded()) return TXCommandResult::Failed("the program's carried files cannot be read");
  errors::Clear();
  if (!session.Modules().SetupModule())
    return TXCommandResult::Failed("the program's carried files cannot be read: " + errors::LastText());
  TXBuildServices withPrompt = services;
  if (!withPrompt.prompt) withPrompt.prompt = &session.Prompt();
  TXBuildCommand command(session.Modules(), withPrompt);
  errors::Clear();
  if (command.BuildEdition(edition)) return TXCommandResult::Ok();
  return TXCommandResult::Failed(errors::LastText());
}

}  // namespace kelo
