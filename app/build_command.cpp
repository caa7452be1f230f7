/*
 * Turns the open project into a calendar installer. BuildEdition shows the picture-cap warning,
 * runs Validate, asks for the output file and calls Build. Build exports the project into a fresh
 * TXFotoSaverPack, lets PrepareEdition apply the edition's rules to that copy and hands it to
 * BuildInstaller. Every contact with the user goes through the TXBuildServices members, each
 * tested before use, so the command runs even when none are set. Exceptions are caught and end as
 * false.
 */
#include "app/build_command.h"

#include <exception>

#include "core/errors.h"
#include "package/installer_builder.h"

namespace kelo {

namespace {

// Billboard `name` of `target` becomes a copy of the same billboard of
// `source` (added when missing; emptied when the source has none).
void copyBillboard(TXAdvData& target, const TXAdvData& source, std::string_view name) {
  // Find or add gives a slot and ClearBillboard empties it, so a source without the billboard
  // leaves an empty billboard, not the old content.
  TXBillboardItem* b = target.FindBillboard(name);
  if (!b) b = target.AddBillboard(name, false);
  target.ClearBillboard(name);
  if (const TXBillboardItem* from = source.FindBillboard(name)) {
    b->Assign(*from);
    // The name is set again after Assign so the copy carries the requested name.
    b->SetName(std::string(name));
  }
}

bool emptyLink(const TXStringCollection& link) {
  std::string l = link.Get(0, true);
  return l.empty() || l == "http://";
}

}  // namespace

TXBuildCommand::TXBuildCommand(TXDataModules& modules, TXBuildServices services)
    : m_modules(modules), m_services(std::move(services)) {}

std::string TXBuildCommand::PackageName(const std::string& title, const std::string& author) {
  std::string name;
  // Example: title "A/B" and author "C:D" give "AB by CD".
  for (char c : title + " by " + author) {
    // Characters that file names on Windows cannot hold are dropped.
    if (static_cast<unsigned char>(c) < 32 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
      continue;
    name += c;
  }
  return name;
}

// Only items with non-empty data count, so the image list's empty slot is not a picture.
int TXBuildCommand::PictureCount() const {
  const TXFotoCollection& fotos = m_modules.PrjModule.ProjectPack.Fotos();
  int n = 0;
  for (int i = 0; i < fotos.Count(); ++i)
    if (!fotos.Item(i).Data().IsEmpty()) ++n;
  return n;
}

bool TXBuildCommand::Validate() {
  TXPrjFotoPack& pack = m_modules.PrjModule.ProjectPack;
  auto warn = [this](const char* text) {
    if (m_services.prompt) m_services.prompt->Ask(TXMessageIcon::Warning, text, buttons::Ok());
  };
  try {
    // The saving notice goes out before the checks; an EXError thrown from it ends the check with
    // false.
    m_modules.PrjModule.Project.NotifySaving();
    // The checks stop at the first failure, title before author before pictures, so at most one
    // editor opens.
    if (ProjectTitle(pack).empty()) {
      warn(kNoTitleText);
      if (m_services.editTitle) m_services.editTitle();
      return false;
    }
    if (ProjectAuthor(pack).empty()) {
      warn(kNoAuthorText);
      if (m_services.editInformation) m_services.editInformation();
      return false;
    }
    if (PictureCount() == 0) {
      warn(kNoImageText);
      return false;
    }
    return true;
  } catch (const EXError&) {
    // A listener of the saving notice ended the check; its failure is on record.
    return false;
  } catch (const std::exception& e) {
    errors::SetError(ecGeneral, 0, std::string("the project could not be checked: ") + e.what());
    return false;
  }
}

bool TXBuildCommand::BuildEdition(TXEdition edition) {
  // The image list's empty slot is not a picture: more than 12 pictures warns.
  if (edition != TXEdition::Premium && PictureCount() > kEditionPictureCap && m_services.prompt)
    m_services.prompt->Ask(TXMessageIcon::Information, kOver12Text, {{"Continue", 1}});
  // The warning has only a Continue button and cannot cancel; validation runs after it, so a
  // project with too many pictures and no title shows both messages.
  if (!Validate()) return false;
  // Without a chooser, or when it returns empty, nothing is built and the result is false.
  std::string file = m_services.chooseOutputFile ? m_services.chooseOutputFile() : std::string();
  if (file.empty()) return false;
  return Build(file, edition);
}

void TXBuildCommand::PrepareEdition(TXFotoSaverPack& pack, TXEdition edition, TXPrjFotoPack& project,
                                    const TXAdvData& defaultAdverts) {
  TXFotoCollection& fotos = pack.Fotos();
  // Every package starts with the default billboards.
  for (const char* name : {"Desktop1", "Desktop3"}) {
    copyBillboard(pack.Display().AdvData(), defaultAdverts, name);
    for (int i = 0; i < fotos.Count(); ++i)
      if (TXFotoDisplayObject* d = fotos.Item(i).Display()) copyBillboard(d->AdvData(), defaultAdverts, name);
  }

  // The project's template picture supplies the display and information that Basic and Plus give
  // every picture.
  TXPrjFotoItem& tmpl = project.Prj().Foto();
  // Premium keeps each picture's own information, only flags empty print and commercial links,
  // then clears both default billboards again, so the pack ends with them empty.
  if (edition == TXEdition::Premium) {
    for (int i = 0; i < fotos.Count(); ++i) {
      TXFotoItem& f = fotos.Item(i);
      if (TXFotoInfoObject* info = f.Info()) {
        info->m_printEmpty = emptyLink(info->PrintLink());
        info->m_commercialEmpty = emptyLink(info->CommercialLink());
      }
    }
    for (const char* name : {"Desktop1", "Desktop3"}) {
      pack.Display().AdvData().ClearBillboard(name);
      for (int i = 0; i < fotos.Count(); ++i)
        if (TXFotoDisplayObject* d = fotos.Item(i).Display()) d->AdvData().ClearBillboard(name);
    }
  } else {
    while (fotos.Count() > kEditionPictureCap) fotos.Delete(fotos.Count() - 1);
    // Pictures beyond the cap are deleted from the end, so the first 12 stay; the header count and
    // the name list "0", "1", ... are rebuilt to match.
    pack.Header().m_fotoCount = fotos.Count();
    pack.Header().FotoNames().Clear();
    for (int i = 0; i < fotos.Count(); ++i) pack.Header().FotoNames().Add(std::to_string(i));
    // This normalises the project's own template advert data, not the exported copy.
    if (tmpl.Display()) tmpl.Display()->AdvData().Normalise();
    // Desktop4 of the pack comes from the template; a template without a display leaves it as
    // exported.
    if (tmpl.Display()) copyBillboard(pack.Display().AdvData(), tmpl.Display()->AdvData(), "Desktop4");
    for (int i = 0; i < fotos.Count(); ++i) {
      TXFotoItem& f = fotos.Item(i);
      // The image name is read before the template's information replaces the picture's, then
      // written back so each picture keeps its own name.
      const std::string imageName = f.Info() ? f.Info()->ImageName().Get(0, true) : std::string();
      TXFotoDisplayObject& d = f.CreateDisplay();
      if (tmpl.Display()) d.Assign(*tmpl.Display());
      f.SetUseInfo(true);
      TXFotoInfoObject* info = f.CreateInfo();
      if (tmpl.Info()) info->Assign(*tmpl.Info());
      // Both links count as empty whatever the template holds.
      info->m_printEmpty = true;
      info->m_commercialEmpty = true;
      info->ImageName().Set(0, imageName);
    }
    // Both editions lose Desktop1; only Plus also loses Desktop3, so Basic keeps the default
    // Desktop3.
    pack.Display().AdvData().ClearBillboard("Desktop1");
    if (edition == TXEdition::Plus) pack.Display().AdvData().ClearBillboard("Desktop3");
    // Every picture's own adverts are cleared and marked empty, in display and information alike.
    for (int i = 0; i < fotos.Count(); ++i) {
      TXFotoItem& f = fotos.Item(i);
      f.Display()->AdvData().Clear();
      f.Display()->m_advEmpty = true;
      f.Info()->AdvData().Clear();
      f.Info()->m_advEmpty = true;
    }
  }
  // Every edition leaves the pack with empty code data.
  pack.Info().m_codeData.clear();
}

bool TXBuildCommand::Build(const std::string& file, TXEdition edition) {
  TXPrjFotoPack& project = m_modules.PrjModule.ProjectPack;
  if (m_services.status) m_services.status(kCreatingText);
  // Progress is optional: root stays null without a manager and is then skipped at the end.
  TXProgress* root = m_services.progress ? m_services.progress->Begin(kCreatingText) : nullptr;
  bool ok = false;
  try {
    TXFotoSaverPack pack;
    const std::string name = PackageName(ProjectTitle(project), ProjectAuthor(project));
    const TXSetupModule* setup = m_modules.SetupModule();
    // Without a setup module, or when the export fails, nothing is built and ok stays false
    // without any exception.
    if (setup && project.ExportTo(pack)) {
      PrepareEdition(pack, edition, project, m_modules.PrjModule.AdvProjectPack.Display().AdvData());
      TXInstallerBuildHooks hooks;
      hooks.yield = m_services.yield;
      hooks.progress = root;
      // The flag is true for Plus and Premium and false for Basic.
      ok = BuildInstaller(file, name, pack, edition != TXEdition::Basic, setup->SetupBox.Streams(), setup->Images,
                          hooks);
    }
  } catch (const std::exception& e) {
    // An exception from the export, the preparation or the builder ends as a failed build.
    errors::SetFirstError(ecWrite, 0, e.what());
    ok = false;
  }
  // The cleanup runs on success and failure alike and before the result message, so the status
  // line is already cleared when the user sees it.
  if (root) root->Finish();
  if (m_services.progress) m_services.progress->End();
  if (m_services.status) m_services.status("");
  if (m_services.prompt) {
    if (ok)
      m_services.prompt->Ask(TXMessageIcon::Information, kBuiltText, buttons::Ok());
    else
      m_services.prompt->Ask(TXMessageIcon::Warning, kBuildFailedText, buttons::Ok());
  }
  return ok;
}

}  // namespace kelo
