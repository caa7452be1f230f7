#pragma once

// The photo package: the content the Kelo desktop calendar shows.
//
//   TXFotoPack       header, display, info, Kelo section and pictures
//   TXFotoSaverPack  + config, saver and transitions: what installers and
//                    ".wfp" files carry (package/foto_pack_filer.h)
//   TXPrjFotoPack    + the project defaults (TXFotoPrjObject); the content of
//                    a calendar project, whose pictures keep project data
//
// Sections and pictures are owned by their pack and are not published
// properties of it: the package filer stores them section by section.
// ExportTo turns project content into a saver pack for output.

#include <memory>

#include "package/foto_item.h"
#include "package/foto_sections.h"
#include "persist/stream_filer_groups.h"
#include "persist/string_list.h"

namespace kelo {

// A pack is a descriptor component: the package filer stores its layout
// descriptor (TXL, all types 0) in the "XXL" group.
class TXFotoPack : public TXLC {
  KELO_PERSISTENT(TXFotoPack)
 public:
  TXFotoPack();
  ~TXFotoPack() override;

  TXFotoPackHeader& Header() const { return *m_header; }
  TXFotoDisplay& Display() const { return *m_display; }
  TXFotoInfo& Info() const { return *m_info; }
  TXFotoKelo& Kelo() const { return *m_kelo; }
  TXFotoCollection& Fotos() const { return *m_fotos; }

  // Header, display, info and Kelo section cleared, no pictures.
  void Clear() override;

 protected:
  // Sub-packs choose the item class of their pictures.
  explicit TXFotoPack(const TXClassInfo& fotoClass);

 private:
  std::unique_ptr<TXFotoPackHeader> m_header;
  std::unique_ptr<TXFotoDisplay> m_display;
  std::unique_ptr<TXFotoInfo> m_info;
  std::unique_ptr<TXFotoKelo> m_kelo;
  std::unique_ptr<TXFotoCollection> m_fotos;
};

class TXFotoSaverPack : public TXFotoPack {
  KELO_PERSISTENT(TXFotoSaverPack)
 public:
  TXFotoSaverPack();
  ~TXFotoSaverPack() override;

  TXFotoConfig& Config() const { return *m_config; }
  TXFotoSaver& Saver() const { return *m_saver; }
  TXFotoTransitions& Transitions() const { return *m_transitions; }

  // Also config, saver and transitions; the transitions' language becomes 9.
  void Clear() override;

 protected:
  explicit TXFotoSaverPack(const TXClassInfo& fotoClass);

 private:
  std::unique_ptr<TXFotoConfig> m_config;
  std::unique_ptr<TXFotoSaver> m_saver;
  std::unique_ptr<TXFotoTransitions> m_transitions;
};

// The project defaults: the project's languages and the template picture.
class TXFotoPrjObject : public TXFilerableObject {
  KELO_PERSISTENT(TXFotoPrjObject)
 public:
  TXFotoPrjObject();
  ~TXFotoPrjObject() override;

  TXLocaleIDStringList& LgIDs() const { return *m_lgIDs; }
  // The template: UseInfo set, UseKelo clear, info and display objects present.
  TXPrjFotoItem& Foto() const { return *m_foto; }

  // The template copied into a picture: the display object with its
  // advertisement data normalised and AdvEmpty; from the info object the
  // author, author web and caption, web and caption and licence texts, the
  // advertisement data (normalised) and AdvEmpty. Missing objects are made
  // first (the info object only while the picture's UseInfo is set).
  void ApplyDefaults(TXFotoItem& item) const;

  bool AssignFrom(const TXPersistent& source) override;
  // LgIDs holds the single entry "0", also the default language; the template is cleared.
  void Clear() override;

 private:
  std::unique_ptr<TXLocaleIDStringList> m_lgIDs;
  std::unique_ptr<TXPrjFotoItem> m_foto;
};

class TXPrjFotoPack : public TXFotoSaverPack {
  KELO_PERSISTENT(TXPrjFotoPack)
 public:
  TXPrjFotoPack();
  ~TXPrjFotoPack() override;

  TXFotoPrjObject& Prj() const { return *m_prj; }

  // Also resets the project object.
  void Clear() override;

  // The project content as a package for output: `target` is cleared and
  // gets copies of the sections and pictures; pictures without data are
  // dropped, the others named ID + "!" + n (n from 0), listed in FotoNames and
  // given a 192 x 192 thumbnail on dark grey. False when anything fails (the
  // target is then left as far as it got).
  bool ExportTo(TXFotoSaverPack& target) const;

 private:
  std::unique_ptr<TXFotoPrjObject> m_prj;
};

}  // namespace kelo
