/*
 * Ties the calendar project pack to the content-neutral project manager through three callbacks
 * and one notification subscription. A new project gets its defaults in InitProject. Loading first
 * sniffs the container header to choose the current or the first-format reader, then converts
 * first-format content. Saving is driven by the manager: its saving notification refreshes the
 * header, then WriteProject writes the temporary file and reads it back to verify it. After a new
 * or opened project, the loaded notification normalises advert data and tidies the pictures.
 */
#include "app/kelo_project.h"

#include <algorithm>

#include "core/errors.h"
#include "core/text.h"
#include "imaging/calendar_colors.h"
#include "imaging/thumbnail.h"
#include "package/adv_filer.h"
#include "persist/container_block.h"
#include "persist/container_format.h"
#include "persist/object_text.h"
#include "persist/zlib_codec.h"

namespace kelo {

int ProjectZlibLevel() {
  // A function-local static, so the filer is built and the level worked out only on the first
  // call.
  static const int level = NormalZlibLevel(ZlibLevel(TXPrsPrjFotoPackFiler().CompressionLevel()));
  return level;
}

namespace {

// Turns a false result into a raise of the error already on record.
void check(bool ok) {
  if (!ok) errors::Raise();
}

}  // namespace

uint32_t ProjectFormatOf(TXStream& stream) {
  const int64_t start = stream.Position();
  uint8_t record[container::header::kSize];
  const bool read = stream.ReadExact(record, sizeof record);
  // The position is restored whether or not the read succeeded, so the loader that follows starts
  // at the header itself.
  stream.SetPosition(start);
  // A short stream or an unsound header gives 0, which LoadPack treats as the current format.
  if (!read || !container::RecordIsSound(record, container::kMagicFile)) return 0;
  return container::GetU32(record + container::header::kSignatureValues);
}

TXFotoDisplayObject& TemplateDisplay(TXPrjFotoPack& pack) {
  TXPrjFotoItem& t = pack.Prj().Foto();
  return t.Display() ? *t.Display() : t.CreateDisplay();
}

TXFotoInfoObject& TemplateInfo(TXPrjFotoPack& pack) {
  TXPrjFotoItem& t = pack.Prj().Foto();
  // Asking for the template info also switches its use on, so whatever is written into it counts.
  if (!t.UseInfo()) t.SetUseInfo(true);
  return t.Info() ? *t.Info() : *t.CreateInfo();
}

std::string ProjectTitle(const TXPrjFotoPack& pack) { return Trim(pack.Header().Title().Get(0, true)); }

std::string ProjectAuthor(const TXPrjFotoPack& pack) {
  const TXFotoInfoObject* info = pack.Prj().Foto().Info();
  // Empty when the template has no info object.
  return info ? Trim(info->Author().Get(0, true)) : std::string();
}

TXKeloProject::TXKeloProject(TXProjectManager& manager, TXPrjFotoPack& pack, TXProjectDefaults defaults)
    : m_manager(manager), m_pack(pack), m_defaults(std::move(defaults)) {
  // Each callback captures this; the destructor clears them, so the manager never calls into a
  // destroyed object.
  m_manager.OnInitProject = [this](TXProjectManager&) { InitProject(); };
  m_manager.OnLoadProject = [this](TXProjectManager&, TXStream& s) { ReadProject(s); };
  m_manager.OnSaveProject = [this](TXProjectManager&, const std::string& f) { WriteProject(f); };
  m_manager.Notifications().Subscribe(TXProjectAspect::StaticClass(),
                                      ObserverCallback::Of<&TXKeloProject::OnNotification>(this));
}

TXKeloProject::~TXKeloProject() {
  m_manager.Notifications().UnsubscribeObject(this);
  m_manager.OnInitProject = nullptr;
  m_manager.OnLoadProject = nullptr;
  m_manager.OnSaveProject = nullptr;
}

void TXKeloProject::OnNotification(TXNotification& n) {
  // The manager dispatches the saving notification before OnSaveProject, so the header is
  // refreshed before WriteProject runs.
  if (n.As<TXProjectSavingAspect>())
    RefreshHeader();
  else if (n.As<TXProjectLoadedAspect>())
    ProjectLoaded();
}

void TXKeloProject::TidyPictures(TXPrjFotoPack& pack) {
  TXFotoCollection& fotos = pack.Fotos();
  // Deleting from the end keeps the indices of items not yet visited valid: with 3 pictures and
  // index 1 empty, indices 2 and then 1 are visited, and 1 is deleted.
  for (int i = fotos.Count() - 1; i >= 0; --i)
    if (fotos.Item(i).Data().IsEmpty()) fotos.Delete(i);
  for (int i = 0; i < fotos.Count(); ++i) {
    TXFotoItem& f = fotos.Item(i);
    f.SetUseInfo(true);
    f.SetUseKelo(false);
    if (!f.Info()) f.CreateInfo();
    if (!f.Display()) f.CreateDisplay();
  }
}

void TXKeloProject::InitProject() {
  m_pack.Clear();
  TXFotoPackHeader& header = m_pack.Header();
  header.m_fotoPackType = fpDFoto;

  TXFotoDisplay& display = m_pack.Display();
  check(LoadCalendarColorsText(m_defaults.colorsText, display.Colors()));
  TXFotoDisplayObject& tDisplay = TemplateDisplay(m_pack);
  // The template takes the pack's colours only after they loaded successfully.
  tDisplay.Colors().Assign(display.Colors());

  header.SetUseAdvValue(fpaForceFotoPack);
  display.m_sponsor = fpsForceFotoPack;

  display.AdvData().Clear();
  TXSpanStream adv(m_defaults.advFile);
  check(LoadAdvData(display.AdvData(), adv));
  // The two billboards are removed before the adverts are copied, so the template never holds them
  // either.
  display.AdvData().DeleteBillboard("Desktop1");
  display.AdvData().DeleteBillboard("Desktop3");
  tDisplay.AdvData().Assign(display.AdvData());

  tDisplay.Copyright().Set(0, "Copyright ©");
  TXFotoInfoObject& tInfo = TemplateInfo(m_pack);
  tInfo.AuthorWeb().Set(0, "http://");
  tInfo.License().Set(0, m_defaults.licenseText);

  TidyPictures(m_pack);
}

bool TXKeloProject::LoadPack(TXStream& stream, std::vector<std::string>* salvage) {
  TXFilerParams params;
  params.selector = kProjectSelector;
  params.options = MakeOptions({0, 10});
  // The header's first signature value tells the two formats apart, so that a
  // damaged project of the current format reports its own damage and is never
  // read again as a project of the first format.
  const bool first = ProjectFormatOf(stream) == 1;
  // A factory, so the loader builds its own filer; a null salvage means strict reading, where any
  // unreadable part fails the load.
  auto filerClass = [first, salvage]() -> std::unique_ptr<TXFiler> {
    std::unique_ptr<TXRStreamFiler> filer;
    if (first)
      filer = std::make_unique<TXPrsPrjFotoPackFiler1>();
    else
      filer = std::make_unique<TXPrsPrjFotoPackFiler>();
    filer->SetSalvage(salvage);
    return filer;
  };
  // The pictures' stored streams are checked all at once, on every core.
  TXKnownPackedForms checkAhead(true);
  if (!TXFiler::LoadObjectFromStream(stream, filerClass, m_pack, params)) {
    // A loader may fail without recording anything; a generic read error is set so the caller
    // always has a message to report.
    if (errors::LastCode() == ecNone) errors::SetError(ecRead, 0, "the file is no calendar project");
    return false;
  }
  if (first) ConvertFirstFormat();
  // Whatever the file held, the pack type and language 0 are forced, the same way RefreshHeader
  // does before a save.
  m_pack.Header().m_fotoPackType = fpDFoto;
  m_pack.Header().SelectLanguage(0);
  return true;
}

void TXKeloProject::ReadProject(TXStream& stream) {
  if (LoadPack(stream, nullptr)) return;
  // Nothing of a project that failed to load stays behind to be saved.
  const TXErrorData failure = errors::Current();
  // The load's failure is the one reported; a failing InitProject (a raise, a
  // library's exception) only makes sure nothing is left.
  try {
    InitProject();
  } catch (const std::exception&) {
    m_pack.Clear();
  }
  errors::SetError(failure.code, failure.detail, failure.text);
  errors::Raise();
}

bool TXKeloProject::SalvageProject(TXStream& stream, std::vector<std::string>& losses) {
  // The defaults come first, so any section the salvage skips keeps a new project's content.
  InitProject();
  if (!LoadPack(stream, &losses)) return false;
  // Called directly because salvage does not go through the manager's loaded notification.
  ProjectLoaded();
  return true;
}

void TXKeloProject::ConvertFirstFormat() {
  // A project of the first format: its first picture carried the defaults.
  if (m_pack.Fotos().Count() > 0) {
    TXFotoItem& first = m_pack.Fotos().Item(0);
    TXFotoDisplayObject& tDisplay = TemplateDisplay(m_pack);
    // The first picture's display is copied as a whole, then adverts and colours are overwritten
    // with the pack's own.
    if (first.Display()) tDisplay.Assign(*first.Display());
    tDisplay.AdvData().Assign(m_pack.Display().AdvData());
    tDisplay.Colors().Assign(m_pack.Display().Colors());
    TXFotoInfoObject& tInfo = TemplateInfo(m_pack);
    if (const TXFotoInfoObject* info = first.Info()) {
      tInfo.Author().Assign(info->Author());
      tInfo.AuthorWeb().Assign(info->AuthorWeb());
      tInfo.AuthorWebCaption().Assign(info->AuthorWebCaption());
      tInfo.Web().Assign(info->WebCaption());
      tInfo.License().Assign(info->License());
      tInfo.AdvData().Assign(info->AdvData());
    }
    tInfo.AdvData().Normalise();
    // Every picture takes the template defaults and is marked to use the default image data.
    for (int i = 0; i < m_pack.Fotos().Count(); ++i) {
      TXFotoItem& f = m_pack.Fotos().Item(i);
      m_pack.Prj().ApplyDefaults(f);
      f.Prj().m_useDefaultImageData = true;
    }
  }
}

void TXKeloProject::WriteProject(const std::string& fileName) {
  TXFilerParams params;
  params.selector = kProjectSelector;
  // With raise set, a failing save throws instead of returning.
  params.raise = true;
  {
    TXFileStream file;
    if (!file.Open(fileName, FileMode::Create)) errors::Raise();
    // The pictures' advert files and records are mostly alike: each is compressed once.
    TXCompressOnce once;
    TXFiler::SaveObjectToStream(file, FilerClass<TXPrsPrjFotoPackFiler>(), m_pack, params);
    // The inner block closes the file before VerifyProjectFile opens it again.
    if (!file.Sync()) errors::Raise();
  }
  VerifyProjectFile(fileName);
}

void TXKeloProject::VerifyProjectFile(const std::string& fileName) const {
  auto refuse = [](const std::string& why) {
    // An error code already on record is kept; otherwise the failure is reported as a write error.
    errors::SetError(errors::LastCode() != ecNone ? errors::LastCode() : ecWrite, 0,
                     "the saved project does not read back as it was written (" + why + ")");
    errors::Raise();
  };
  // The pictures were written from their packed forms (made or checked when
  // they were read): a stored stream that is such a form byte for byte, with
  // its CRC, is taken as it is instead of being inflated again. Any other
  // reads and is checked in full.
  TXKnownPackedForms written;
  for (int i = 0; i < m_pack.Fotos().Count(); ++i) {
    const TXFotoItem& foto = m_pack.Fotos().Item(i);
    written.Add(foto.Data().DataStream().SharedPacked());
    written.Add(foto.Thn().DataStream().SharedPacked());
  }
  TXPrjFotoPack copy;
  TXFileStream file;
  TXFilerParams params;
  params.selector = kProjectSelector;
  params.options = MakeOptions({0, 10});
  if (!file.Open(fileName, FileMode::Read) ||
      !TXFiler::LoadObjectFromStream(file, FilerClass<TXPrsPrjFotoPackFiler>(), copy, params))
    refuse(errors::LastText());
  // Clears anything the read-back left behind, so later refusals report ecWrite rather than a
  // stale code.
  errors::Clear();
  const TXFotoCollection& saved = m_pack.Fotos();
  const TXFotoCollection& read = copy.Fotos();
  // Counts are compared first, so the loop below indexes read only within its range.
  if (read.Count() != saved.Count()) refuse("pictures");
  for (int i = 0; i < saved.Count(); ++i)
    if (!read.Item(i).Data().DataStream().SameContent(saved.Item(i).Data().DataStream()))
      refuse("picture " + std::to_string(i + 1));
  // Every text the user gave: the header's, and the calendar's information.
  const TXPrjFotoItem& a = m_pack.Prj().Foto();
  const TXPrjFotoItem& b = copy.Prj().Foto();
  if (ObjectToText(m_pack.Header()) != ObjectToText(copy.Header())) refuse("header");
  // The info objects must both be missing, or both be present with equal text.
  if ((a.Info() == nullptr) != (b.Info() == nullptr) ||
      (a.Info() && ObjectToText(*a.Info()) != ObjectToText(*b.Info())))
    refuse("information");
  if ((a.Display() == nullptr) != (b.Display() == nullptr) ||
      (a.Display() && ObjectToText(*a.Display()) != ObjectToText(*b.Display())))
    refuse("display");
}

void TXKeloProject::RefreshHeader() {
  TXFotoPackHeader& h = m_pack.Header();
  h.m_fotoPackType = fpDFoto;
  h.SelectLanguage(0);
  h.m_packDate = 0;
  h.m_groupDate = 0;
  h.m_expires = 0;
  h.m_publisherID = "xx";
  h.m_publisher = ProjectAuthor(m_pack);
  // For example, title "Title" and author "Author" give the id "Title_Author".
  h.m_id = ProjectTitle(m_pack) + "_" + h.m_publisher;
  TXFotoCollection& fotos = m_pack.Fotos();
  if (fotos.Count() > 0)
    MakeThumbnailObject(fotos.Item(0).Thn(), kHeaderThumbnailBackground, kHeaderThumbnailWidth,
                        kHeaderThumbnailHeight, h.Thn());
  h.SetUseAdvValue(fpaForceFotoPack);
  m_pack.Display().m_sponsor = fpsForceFotoPack;
  h.FotoNames().Clear();
  // The names are collected before any empty slot is added, so only existing pictures are named.
  for (int i = 0; i < fotos.Count(); ++i) h.FotoNames().Add(fotos.Item(i).DisplayName());
  // With no pictures, one is added, so the last item always exists for the defaults; then there
  // are no names and the count is 1.
  if (fotos.Count() == 0) fotos.Add();
  m_pack.Prj().ApplyDefaults(fotos.Item(fotos.Count() - 1));
  // Every picture record, the empty slot included: a load checks it.
  h.m_fotoCount = fotos.Count();
}

void TXKeloProject::ProjectLoaded() {
  // Reading with selector 10 leaves advert data as stored; both sets are normalised here.
  TemplateDisplay(m_pack).AdvData().Normalise();
  m_pack.Display().AdvData().Normalise();
  TidyPictures(m_pack);
}

}  // namespace kelo
