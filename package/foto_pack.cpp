/*
 * Builds the three pack levels out of owned section objects. Each constructor creates its sections
 * and then runs its own level's Clear. Each Clear resets the base sections before its own, so a
 * derived pack is reset layer by layer. TXFotoPrjObject holds the project's languages and a
 * template picture, and copies the template's defaults into pictures. ExportTo turns a project
 * pack into a saver pack: it drops pictures without data, then names and numbers the rest.
 */
#include "package/foto_pack.h"

#include <exception>
#include <string>


namespace kelo {


// --- TXFotoPack

const TXClassInfo& TXFotoPack::StaticClass() {
  // Built once, on the first call, as a function-local static; later calls return the same
  // registration.
  static const TXClassInfo info = TXClassBuilder<TXFotoPack, TXLC>("TXFotoPack").Build();
  return info;
}

// Plain packs hold TXFotoItem pictures; derived packs pass their own item class through the
// protected constructor.
TXFotoPack::TXFotoPack() : TXFotoPack(TXFotoItem::StaticClass()) {}

TXFotoPack::TXFotoPack(const TXClassInfo& fotoClass)
    : m_header(std::make_unique<TXFotoPackHeader>()),
      m_display(std::make_unique<TXFotoDisplay>()),
      m_info(std::make_unique<TXFotoInfo>()),
      m_kelo(std::make_unique<TXFotoKelo>()),
      m_fotos(std::make_unique<TXFotoCollection>(fotoClass, this)) {
  // Each level's constructor repeats this, so building a TXPrjFotoPack clears the base sections
  // three times, once per level.
  TXFotoPack::Clear();
}

TXFotoPack::~TXFotoPack() = default;

void TXFotoPack::Clear() {
  m_header->Clear();
  m_display->Clear();
  m_info->Clear();
  m_kelo->Clear();
  m_fotos->Clear();
}

// --- TXFotoSaverPack

const TXClassInfo& TXFotoSaverPack::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXFotoSaverPack, TXFotoPack>("TXFotoSaverPack").Build();
  return info;
}

TXFotoSaverPack::TXFotoSaverPack() : TXFotoSaverPack(TXFotoItem::StaticClass()) {}

TXFotoSaverPack::TXFotoSaverPack(const TXClassInfo& fotoClass)
    : TXFotoPack(fotoClass),
      m_config(std::make_unique<TXFotoConfig>()),
      m_saver(std::make_unique<TXFotoSaver>()),
      m_transitions(std::make_unique<TXFotoTransitions>()) {
  TXFotoSaverPack::Clear();
}

TXFotoSaverPack::~TXFotoSaverPack() = default;

void TXFotoSaverPack::Clear() {
  TXFotoPack::Clear();
  m_config->Clear();
  m_saver->Clear();
  m_transitions->Clear();
  // Set after the transitions are cleared, so the clear cannot undo it.
  m_transitions->Transitions().SetDefaultLgID(kSectionLgID);
}

// --- TXFotoPrjObject

const TXClassInfo& TXFotoPrjObject::StaticClass() {
  // Publishes LgIDs and Foto as named sub-objects, so they are persisted with the project object.
  static const TXClassInfo info = TXClassBuilder<TXFotoPrjObject, TXFilerableObject>("TXFotoPrjObject")
      .Object("LgIDs", &TXFotoPrjObject::m_lgIDs)
      .Object("Foto", &TXFotoPrjObject::m_foto)
      .Build();
  return info;
}

TXFotoPrjObject::TXFotoPrjObject()
    : m_lgIDs(std::make_unique<TXLocaleIDStringList>()), m_foto(std::make_unique<TXPrjFotoItem>()) {
  TXFotoPrjObject::Clear();
}

TXFotoPrjObject::~TXFotoPrjObject() = default;

void TXFotoPrjObject::ApplyDefaults(TXFotoItem& item) const {
  // Missing info and display objects are created first, so both copies below have somewhere to go.
  if (!item.Info()) item.CreateInfo();
  if (!item.Display()) item.CreateDisplay();

  // The display is copied only when the template has one; the advertisement data is normalised
  // after the copy, and AdvEmpty is taken from the source last.
  if (const TXFotoDisplayObject* source = m_foto->Display()) {
    TXFotoDisplayObject& display = *item.Display();
    display.Assign(*source);
    display.AdvData().Normalise();
    display.m_advEmpty = source->m_advEmpty;
  }

  const TXFotoInfoObject* source = m_foto->Info();
  TXFotoInfoObject* info = item.Info();
  // The info copy goes field by field, so any info field not listed here keeps the picture's own
  // value.
  if (!source || !info) return;
  info->Author().Assign(source->Author());
  info->AuthorWeb().Assign(source->AuthorWeb());
  info->AuthorWebCaption().Assign(source->AuthorWebCaption());
  info->Web().Assign(source->Web());
  info->WebCaption().Assign(source->WebCaption());
  info->License().Assign(source->License());
  info->AdvData().Assign(source->AdvData());
  info->AdvData().Normalise();
  info->m_advEmpty = source->m_advEmpty;
}

bool TXFotoPrjObject::AssignFrom(const TXPersistent& source) {
  // Sources of any other type are refused with false; assigning an object to itself changes
  // nothing and succeeds.
  auto* src = dynamic_cast<const TXFotoPrjObject*>(&source);
  if (!src) return false;
  if (src == this) return true;
  TXFilerableObject::AssignFrom(source);
  m_lgIDs->Assign(*src->m_lgIDs);
  m_foto->Assign(*src->m_foto);
  return true;
}

void TXFotoPrjObject::Clear() {
  TXFilerableObject::Clear();
  // A cleared project has exactly one language, "0", which is also its default.
  m_lgIDs->SetLines({"0"});
  m_lgIDs->SetDefaultLgID(0);
  m_foto->Clear();
}

// --- TXPrjFotoPack

const TXClassInfo& TXPrjFotoPack::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXPrjFotoPack, TXFotoSaverPack>("TXPrjFotoPack").Build();
  return info;
}

TXPrjFotoPack::TXPrjFotoPack()
    : TXFotoSaverPack(TXPrjFotoItem::StaticClass()), m_prj(std::make_unique<TXFotoPrjObject>()) {
  // BeforeWriteItem in the filer copies this flag onto every picture as it is written, so project
  // pictures keep their project data.
  Fotos().SetStoreProjectData(true);
  TXPrjFotoPack::Clear();
}

TXPrjFotoPack::~TXPrjFotoPack() = default;

void TXPrjFotoPack::Clear() {
  TXFotoSaverPack::Clear();
  m_prj->Clear();
}

bool TXPrjFotoPack::ExportTo(TXFotoSaverPack& target) const {
  try {
    // The target starts empty, so nothing from an earlier export survives.
    target.Clear();
    TXFotoPackHeader& header = target.Header();
    header.Assign(Header());
    // FotoNames is rebuilt below from the pictures that survive, so the copied list is dropped.
    header.FotoNames().Clear();
    target.Display().Assign(Display());
    target.Info().Assign(Info());
    target.Kelo().Assign(Kelo());
    target.Config().Assign(Config());
    target.Saver().Assign(Saver());
    target.Transitions().Assign(Transitions());
    TXFotoCollection& fotos = target.Fotos();
    fotos.Assign(Fotos());

    // Walks backwards so that a deletion never shifts a picture not yet visited. With three
    // pictures and index 1 empty, index 2 is checked first, then 1 is deleted, then 0 is checked
    // unchanged.
    for (int i = fotos.Count() - 1; i >= 0; --i)
      if (fotos.Item(i).Data().IsEmpty()) fotos.Delete(i);

    // Survivors are renumbered from 0. With header ID "P" and two pictures left, they become "P!0"
    // and "P!1", and FotoNames holds "0" and "1".
    for (int n = 0; n < fotos.Count(); ++n) {
      TXFotoItem& foto = fotos.Item(n);
      const std::string number = std::to_string(n);
      header.FotoNames().Add(number);
      foto.SetName(header.m_id + "!" + number);
      // The project's thumbnail when it is the one made from these bytes (the
      // same bytes again); a picture that does not decode gets an empty one.
      if (!foto.ThumbnailCurrent()) foto.MakeThumbnail();
    }
    // This count is what a strict load checks the "Images" group against.
    header.m_fotoCount = fotos.Count();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kelo
