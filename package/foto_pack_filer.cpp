/*
 * Reads and writes photo packs as groups in a container. Setup turns the part selector and option
 * set into a list of groups, each tied to a pack section or to the picture collection, and marks
 * every one as required. On writing, each group stores its object's record plus extras: thumbnail
 * bytes, advertisement data as advert files, and licence texts. On reading, the extras are bound
 * to scratch streams and turned into objects once the base read has finished. After a strict load,
 * LoadFromStream checks the header's picture count against the pictures that were read.
 */
#include "package/foto_pack_filer.h"

#include <deque>
#include <string>

#include "core/errors.h"
#include "core/text.h"
#include "package/adv_filer.h"
#include "persist/object_text.h"

namespace kelo {

namespace {

// The cast holds because the groups in this file are only added by TXFotoPackFiler and its
// subclass.
const TXFotoPackFiler& FilerOf(const TXFilerGroup& group) { return static_cast<const TXFotoPackFiler&>(*group.Filer()); }

std::string TextOf(const TXMemoryStream& stream) { return std::string(stream.Bytes().begin(), stream.Bytes().end()); }

// An advertisement data extra: written with the advert filer from `adv`.
bool WriteAdvExtra(TXAdvData& adv, TXRStream& container) {
  TXMemoryStream bytes;
  // False when saving the advert data fails or the container item cannot be written.
  return SaveAdvData(adv, bytes) && container.WriteItem(-2, bytes);
}

// Reads an advert file read into `bytes` (nothing when the file had no such
// entry) into `adv`.
bool ReadAdvExtra(TXMemoryStream& bytes, TXAdvData& adv) {
  // Empty bytes mean the file had no such entry; `adv` is left as it is, and that counts as
  // success.
  if (bytes.Bytes().empty()) return true;
  bytes.SetPosition(0);
  return LoadAdvData(adv, bytes);
}

// Advertisement data after reading is normalised unless the filer says not to.
void NormaliseRead(const TXFotoPackFiler& filer, TXAdvData& adv) {
  if (!filer.NoNormalisation()) adv.Normalise();
}

// An object's record read into `bytes` (empty data: no record), copied into `target`.
bool AssignRecord(const TXMemoryStream& bytes, TXPersistent& target) {
  // No record leaves `target` untouched.
  if (bytes.Bytes().empty()) return true;
  std::unique_ptr<TXPersistent> read = TextToObject(TextOf(bytes));
  if (read && target.Assign(*read)) return true;
  // An error code set earlier, by the parse or the assign, is kept; ecRead is only set when
  // nothing more specific was reported.
  if (errors::LastCode() == ecNone) Fail(ecRead, 0, "a picture's " + target.ClassName() + " record cannot be read");
  return false;
}

// "Header": the header's record and its Thn bytes as "ThnData".
class TXFotoPackHeaderFilerGroup : public TXRStreamFilerGroup {
 public:
  TXFotoPackHeaderFilerGroup() { SetName("Header"); }

  bool BeforeReadObject() override {
    // Emptied first, so a header without "ThnData" does not keep thumbnail bytes from before.
    Header().Thn().DataStream().Clear();
    return true;
  }

 protected:
  // Registering and binding the same stream lets the Thn bytes be written and read directly,
  // without a scratch copy.
  void RegisterObjectExtras() override { DataIndex().Register("ThnData", &Header().Thn().DataStream()); }
  void BindObjectExtras() override { DataIndex().Bind("ThnData", &Header().Thn().DataStream()); }

 private:
  TXFotoPackHeader& Header() const { return static_cast<TXFotoPackHeader&>(*Object()); }
};

// "Display", "Info", "Kelo", and "Project" for the template's display: a
// record and advertisement data as the extra `extra`.
class TXAdvSectionFilerGroup : public TXRStreamFilerGroup {
 public:
  // The advertisement data stored beside the group object.
  virtual TXAdvData& Adv() const { return static_cast<TXAdvSection&>(*Object()).AdvData(); }
  void SetExtraName(std::string name) { m_extra = std::move(name); }

 protected:
  // Registered without a target, so writing goes through WriteUnboundObjectExtra, which serialises
  // the current Adv() at that moment.
  void RegisterObjectExtras() override { DataIndex().Register(m_extra, {}); }
  bool WriteUnboundObjectExtra(TXRStream& container, TXDataIndexItem&) override {
    return WriteAdvExtra(Adv(), container);
  }
  void BindObjectExtras() override {
    m_bytes.Clear();
    DataIndex().Bind(m_extra, &m_bytes);
  }
  bool ReadObjectExtras(TXRStream& container) override {
    // Cleared before the read, so an absent extra leaves the bytes empty and the advertisement
    // data unchanged.
    m_bytes.Clear();
    return TXRStreamFilerGroup::ReadObjectExtras(container) && ReadAdvExtra(m_bytes, Adv());
  }
  bool AfterReadGroup() override {
    // Runs once the whole group has been read, so it normalises whatever the extra loaded.
    NormaliseRead(FilerOf(*this), Adv());
    return true;
  }

 private:
  std::string m_extra = "AdvData";
  TXMemoryStream m_bytes;
};

// "Project": the project object; its extra is the template's display advertisement data.
class TXPrjFotoPackFilerGroup : public TXAdvSectionFilerGroup {
 public:
  TXPrjFotoPackFilerGroup() {
    SetName("Project");
    SetExtraName("DisplayAdvData");
  }
  TXAdvData& Adv() const override {
    // Dereferences the template's Display() without a check, so the template must hold a display
    // object whenever this group runs.
    return static_cast<TXFotoPrjObject&>(*Object()).Foto().Display()->AdvData();
  }
};

// "Images": the pictures with their objects and advertisement data.
class TXFotoFilerGroup : public TXRThnImageFilerGroup {
 public:
  std::string ElementLabel(size_t number) const override { return "picture " + std::to_string(number); }

  // Pictures are stored with the collection's store-project-data flag.
  bool BeforeWriteItem(TXPersistent& item) override {
    auto* fotos = dynamic_cast<TXFotoCollection*>(Collection());
    // A collection that is not a TXFotoCollection writes every picture without project data.
    static_cast<TXFotoItem&>(item).SetStorePrj(fotos && fotos->StoreProjectData());
    return true;
  }

 protected:
  void RegisterItemExtras(TXPersistent& item) override {
    TXRThnImageFilerGroup::RegisterItemExtras(item);
    auto& foto = static_cast<TXFotoItem&>(item);
    auto record = [&](const char* name, TXPersistent* obj) {
      // A picture that lacks an object still gets its entry, bound to the empty stream, so readers
      // find empty data and AssignRecord treats it as no record.
      if (obj)
        DataIndex().Register(name, obj);
      else
        DataIndex().Register(name, &m_empty);
    };
    record("Display", foto.Display());
    record("Info", foto.Info());
    record("Kelo", foto.Kelo());
    if (foto.Display()) DataIndex().Register("DisplayAdvData", {});
    if (TXFotoInfoObject* info = foto.Info()) {
      DataIndex().Register("InfoAdvData", {});
      TXColorStringCollection& licenses = info->License();
      for (int i = 0; i < licenses.Count(); ++i)
        DataIndex().Register("License", &licenses.Item(i), licenses.Item(i).LgID());
    }
    if (foto.Kelo()) DataIndex().Register("KeloAdvData", {});
  }

  bool WriteUnboundItemExtra(TXPersistent& item, TXRStream& container, TXDataIndexItem& entry) override {
    auto& foto = static_cast<TXFotoItem&>(item);
    if (entry.Name() == "DisplayAdvData" && foto.Display()) return WriteAdvExtra(foto.Display()->AdvData(), container);
    if (entry.Name() == "InfoAdvData" && foto.Info()) return WriteAdvExtra(foto.Info()->AdvData(), container);
    if (entry.Name() == "KeloAdvData" && foto.Kelo()) return WriteAdvExtra(foto.Kelo()->AdvData(), container);
    // An entry with no matching object is skipped in the container.
    return container.SkipItem();
  }

  void BindItemExtras(TXPersistent& item) override {
    auto& foto = static_cast<TXFotoItem&>(item);
    const TXFotoPackFiler& filer = FilerOf(*this);
    TXDataIndex& index = DataIndex();
    // In thumbnails-only mode, "Data", "Display" and "DisplayAdvData" stay unbound, so the picture
    // bytes and display are not read.
    if (!filer.ThumbnailsOnly()) {
      foto.Data().DataStream().Clear();
      index.Bind("Data", &foto.Data().DataStream());
      index.Bind("Display", &m_display);
      index.Bind("DisplayAdvData", &m_displayAdv);
    }
    foto.Thn().DataStream().Clear();
    index.Bind("ThnData", &foto.Thn().DataStream());
    // Information is read only when both the picture and the filer's options ask for it; the same
    // holds for Kelo below.
    if (foto.UseInfo() && filer.WithInfo()) {
      index.Bind("Info", &m_info);
      index.Bind("InfoAdvData", &m_infoAdv);
      TXDataIndexCollection& entries = index.DataIndex();
      for (int i = 0; i < entries.Count(); ++i) {
        if (entries.Item(i).Name() != "License") continue;
        // A deque keeps earlier elements in place while more are appended, so the texts already
        // bound stay valid.
        License& license = m_licenses.emplace_back();
        license.lg = entries.Item(i).LgID();
        entries.Item(i).Bind(&license.text);
      }
    }
    if (foto.UseKelo() && filer.WithKelo()) {
      index.Bind("Kelo", &m_kelo);
      index.Bind("KeloAdvData", &m_keloAdv);
    }
  }

  bool ReadItemExtras(TXPersistent& item, TXRStream& container, size_t table) override {
    // Every scratch stream is emptied for each picture, so one picture's extras never carry over
    // to the next.
    for (TXMemoryStream* s : {&m_display, &m_displayAdv, &m_info, &m_infoAdv, &m_kelo, &m_keloAdv}) s->Clear();
    m_licenses.clear();
    auto& foto = static_cast<TXFotoItem&>(item);
    const TXFotoPackFiler& filer = FilerOf(*this);
    if (!TXRThnImageFilerGroup::ReadItemExtras(item, container, table)) return false;
    if (!filer.ThumbnailsOnly()) foto.NoteThumbnailRead();

    if (!filer.ThumbnailsOnly()) {
      TXFotoDisplayObject& display = foto.CreateDisplay();
      // Reading stops at the first object that fails, leaving the later objects of this picture
      // unread.
      if (!AssignRecord(m_display, display) || !ReadAdvExtra(m_displayAdv, display.AdvData())) return false;
      NormaliseRead(filer, display.AdvData());
    }
    if (foto.UseInfo() && filer.WithInfo()) {
      TXFotoInfoObject& info = *foto.CreateInfo();
      if (!AssignRecord(m_info, info) || !ReadAdvExtra(m_infoAdv, info.AdvData())) return false;
      NormaliseRead(filer, info.AdvData());
      ReadLicenses(info.License());
    }
    if (foto.UseKelo() && filer.WithKelo()) {
      TXFotoKeloObject& kelo = *foto.CreateKelo();
      if (!AssignRecord(m_kelo, kelo) || !ReadAdvExtra(m_keloAdv, kelo.AdvData())) return false;
      NormaliseRead(filer, kelo.AdvData());
    }
    return true;
  }

 private:
  // The "License" entries in order into the licence texts 0, 1, ... The entries
  // hold Windows-1252 text; a text of the record that says the same in
  // Windows-1252 is kept as it is, so characters outside it are not lost.
  void ReadLicenses(TXColorStringCollection& licenses) {
    for (size_t k = 0; k < m_licenses.size(); ++k) {
      const std::string& read = m_licenses[k].text.Text();
      const int i = static_cast<int>(k);
      // Licence entries beyond the record's count are appended, in the entry's language.
      if (i >= licenses.Count()) licenses.Add()->SetLgID(m_licenses[k].lg);
      TXColorStringItem& item = licenses.Item(i);
      // When the record's own text, taken through Windows-1252 and back, equals the entry, the
      // record's text is kept; otherwise the entry's text replaces it.
      if (AnsiToUtf8(Utf8ToAnsi(item.Text())) != read) item.SetText(read);
    }
  }

  struct License {
    uint32_t lg = 0;
    TXStringItem text;
  };
  TXMemoryStream m_empty;
  TXMemoryStream m_display, m_displayAdv, m_info, m_infoAdv, m_kelo, m_keloAdv;
  std::deque<License> m_licenses;
};

}  // namespace

// --- TXFotoPackFiler

TXFotoPackFiler::TXFotoPackFiler() {
  SetSignature({{6000, 6000, 0, 0, 0}, "FotoPack"});
  // Loads are strict unless a caller turns this off.
  SetStrict(true);
}

bool TXFotoPackFiler::LoadFromStream(TXStream& stream, TXProgress* progress, bool raise) {
  if (!TXRLStreamFiler::LoadFromStream(stream, progress, raise)) return false;
  // Non-strict loads skip the picture-count check.
  if (!Strict()) return true;
  auto* pack = dynamic_cast<TXFotoPack*>(Root());
  const TXFilerGroup* images = Groups().Find("Images");
  const TXFilerGroup* header = Groups().Find("Header");
  // The check applies only to a full replace load that reads both "Header" and every picture; in
  // any other case the counts may rightly differ.
  if (!pack || !images || !header || !images->NameFilter().empty() || LoadMode() != lmReplace) return true;
  const int32_t stored = pack->Header().m_fotoCount;
  // A count of 0 or below means the header does not count its pictures. With a stored 5 and 3
  // read, the load fails unless it is salvaging.
  if (stored <= 0 || stored == pack->Fotos().Count()) return true;
  if (std::vector<std::string>* report = SalvageReport()) {
    // Pictures that did not read are in the report already; these are the ones
    // the file no longer holds at all.
    const auto* group = dynamic_cast<const TXRStreamFilerGroup*>(images);
    const auto held = static_cast<int32_t>(group ? group->ElementsStored() : 0);
    // With 3 records held and 5 counted, the report says "picture records 4 to 5 of the 5 …".
    if (held < stored)
      report->push_back("picture records " + std::to_string(held + 1) + " to " + std::to_string(stored) + " of the " +
                        std::to_string(stored) + " the header counts are not in the file");
    return true;
  }
  Fail(ecDamaged, stored,
       "section \"Images\": the header counts " + std::to_string(stored) + " pictures, the file holds " +
           std::to_string(pack->Fotos().Count()));
  // With `raise`, the error just recorded is thrown instead of only returning false.
  if (raise) errors::Raise();
  return false;
}

void TXFotoPackFiler::SetReadOptions(int selector, const TXOptionSet& options) {
  m_options = options;
  // An empty set becomes {selector} when the selector is in range. For example, selector 4 gives
  // {4}, which turns on WithInfo. Out-of-range selectors leave the set empty.
  if (m_options.none() && selector >= 0 && selector < static_cast<int>(m_options.size())) m_options.set(selector);
}

void TXFotoPackFiler::Setup(TXPersistent* root, int selector, const TXOptionSet& options) {
  TXRLStreamFiler::Setup(root, selector, options);
  SetReadOptions(selector, options);
  if (auto* pack = dynamic_cast<TXFotoPack*>(root)) AddPackGroups(*pack, selector, false);
  // Runs after all groups are added, so every group set up is required.
  RequireEveryGroup();
}

void TXFotoPackFiler::RequireEveryGroup() {
  std::vector<std::string> names;
  for (const auto& g : Groups()) names.push_back(g->Name());
  SetRequiredGroups(std::move(names));
}

void TXFotoPackFiler::AddPackGroups(TXFotoPack& pack, int selector, bool all) {
  auto* saver = dynamic_cast<TXFotoSaverPack*>(&pack);
  // Traced cases: selector 3 gives "Header" and "Display" but not "Images"; selector 2 gives
  // "Header" and "Images". Config and the saver groups also need a saver pack.
  const bool whole = all || selector == 0 || selector == 10;
  const bool header = whole || (selector >= 1 && selector <= 5) || selector == 8 || selector == 9;
  const bool display = whole || (selector >= 3 && selector <= 5) || selector == 9;
  const bool info = whole || selector == 4 || selector == 5;
  const bool kelo = whole || selector == 5;
  const bool config = saver && (whole || selector == 8);
  const bool saverGroups = saver && (whole || selector == 9);
  const bool images = whole || selector == 2;

  auto section = [&](TXAdvSection& obj, const char* name) {
    auto& group = Groups().Add<TXAdvSectionFilerGroup>(&obj, nullptr, nullptr, name);
    // Index 2 of each section group's read options is cleared while only thumbnails are read.
    group.ReadOptions()[2] = !ThumbnailsOnly();
  };
  if (header) Groups().Add<TXFotoPackHeaderFilerGroup>(&pack.Header());
  if (display) section(pack.Display(), "Display");
  if (info) section(pack.Info(), "Info");
  if (kelo) section(pack.Kelo(), "Kelo");
  if (config) Groups().Add<TXRStreamFilerGroup>(&saver->Config(), nullptr, nullptr, "Config");
  if (saverGroups) {
    Groups().Add<TXRStreamFilerGroup>(&saver->Saver());  // the unnamed group
    Groups().Add<TXRImageFilerGroup>(&saver->Transitions(), &saver->Transitions().Images(), nullptr, "Transitions");
  }
  if (images) {
    // The group has no object of its own; it reads and writes the collection's items.
    auto& group = Groups().Add<TXFotoFilerGroup>(nullptr, &pack.Fotos());
    group.SetName("Images");
  }
}

// --- TXPrjFotoPackFiler

TXPrjFotoPackFiler::TXPrjFotoPackFiler() { SetSignature({}); }

void TXPrjFotoPackFiler::Setup(TXPersistent* root, int selector, const TXOptionSet& options) {
  TXRLStreamFiler::Setup(root, selector, options);
  SetReadOptions(selector, options);
  auto* pack = dynamic_cast<TXPrjFotoPack*>(root);
  // A root that is not a project pack gets only the base groups and no required list.
  if (!pack) return;
  // Added before the pack groups, so "Project" comes first; `true` below adds every pack group,
  // whatever the selector.
  auto& project = Groups().Add<TXPrjFotoPackFilerGroup>(&pack->Prj());
  project.ReadOptions()[2] = !ThumbnailsOnly();
  AddPackGroups(*pack, selector, true);
  RequireEveryGroup();
}

}  // namespace kelo
