#include "package/adv_filer.h"

#include <charconv>
#include <deque>
#include <string>

#include "core/errors.h"
#include "package/adv_part_data.h"
#include "package/nested_filer.h"

namespace kelo {

namespace {

// The part of an advert that an extra's name stands for ("Part", "ExPart",
// "Part<n>", "ExPart<n>"); null when the name stands for none.
TXAdPart* PartForExtra(const TXAdItem& ad, std::string_view name) {
  const bool expanded = name.starts_with("ExPart");
  std::string_view rest = name.substr(expanded ? 6 : 4);
  if (!expanded && !name.starts_with("Part")) return nullptr;
  if (rest.empty()) return expanded ? &ad.ExPart() : &ad.Part();
  int index = -1;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
  if (ec != std::errc() || end != rest.data() + rest.size()) return nullptr;
  const TXAdParts& parts = expanded ? ad.ExParts() : ad.Parts();
  return index >= 0 && index < parts.Count() ? &parts.Item(index) : nullptr;
}

// One billboard: its TXAdsData as the group object, its adverts as items.
class TXBillboardFilerGroup : public TXRStreamFilerGroup {
 public:
  explicit TXBillboardFilerGroup(TXBillboardItem& billboard) {
    SetName(billboard.Name());
    SetTableKinds(ObjectTableKind(), 900);
    Bind(&billboard.AdsData(), &billboard.Ads());
  }

 protected:
  void RegisterItemExtras(TXPersistent& item) override {
    auto& ad = static_cast<TXAdItem&>(item);
    auto add = [&](const TXAdPart& part, const std::string& name) {
      if (part.Data()) DataIndex().Register(name, {});
    };
    add(ad.Part(), "Part");
    add(ad.ExPart(), "ExPart");
    for (int i = 0; i < ad.Parts().Count(); ++i) add(ad.Parts().Item(i), "Part" + std::to_string(i));
    for (int i = 0; i < ad.ExParts().Count(); ++i) add(ad.ExParts().Item(i), "ExPart" + std::to_string(i));
  }

  // A part's data object in a container of its own.
  bool WriteUnboundItemExtra(TXPersistent& item, TXRStream& container, TXDataIndexItem& entry) override {
    TXAdPart* part = PartForExtra(static_cast<TXAdItem&>(item), entry.Name());
    if (!part || !part->Data()) return container.SkipItem();
    TXMemoryStream data;
    return SaveAdPartData(*part->Data(), part->Format(), data) && container.WriteItem(-2, data);
  }

  void BindItemExtras(TXPersistent& item) override {
    auto& ad = static_cast<TXAdItem&>(item);
    TXDataIndexCollection& index = DataIndex().DataIndex();
    for (int i = 0; i < index.Count(); ++i) {
      TXDataIndexItem& entry = index.Item(i);
      if (TXAdPart* part = PartForExtra(ad, entry.Name())) {
        m_pending.push_back({part, {}});
        entry.Bind(&m_pending.back().bytes);
      }
    }
  }

  bool ReadItemExtras(TXPersistent& item, TXRStream& container, size_t table) override {
    auto& ad = static_cast<TXAdItem&>(item);
    m_pending.clear();
    bool ok = TXRStreamFilerGroup::ReadItemExtras(item, container, table);
    for (PendingPart& p : m_pending) {
      if (!ok) break;
      if (p.part->Format() == 0) continue;
      p.part->RecreateData();
      if (p.part->Data()) ok = LoadAdPartData(*p.part->Data(), p.part->Format(), p.bytes);
    }
    m_pending.clear();
    // An advert whose pictures cannot be read stays, cleared (and so never
    // shown); the reason stays recorded.
    if (!ok) ad.Clear();
    return true;
  }

 private:
  struct PendingPart {
    TXAdPart* part;
    TXMemoryStream bytes;
  };
  std::deque<PendingPart> m_pending;
};

// The "Data" group: the TXAdvData record, followed by the billboard groups.
class TXAdvDataFilerGroup : public TXRStreamFilerGroup {
 public:
  TXAdvDataFilerGroup() { SetName("Data"); }

  // What the file holds replaces everything: nothing of the old data stays
  // behind where the file leaves a value at its default.
  bool BeforeReadObject() override {
    Object()->Clear();
    return true;
  }

  bool SaveGroup(TXRStream& container, TXProgress* progress) override {
    auto& adv = static_cast<TXAdvData&>(*Object());
    TXBillboardCollection& billboards = adv.Billboards();
    for (int i = 0; i < billboards.Count(); ++i) adv.BillboardNames().Add(billboards.Item(i).Name());
    ProgressMaximum(progress, static_cast<uint32_t>(billboards.Count()) + 1);
    bool ok = TXRStreamFilerGroup::SaveGroup(container, ProgressStepSection(progress));
    for (int i = 0; ok && i < billboards.Count(); ++i) {
      TXBillboardFilerGroup group(billboards.Item(i));
      ok = group.SaveGroup(container, ProgressStepSection(progress));
    }
    return ok;
  }

  bool LoadGroup(TXRStream& container, TXProgress* progress) override {
    auto& adv = static_cast<TXAdvData&>(*Object());
    if (!TXRStreamFilerGroup::LoadGroup(container, ProgressSection(progress, 10))) return false;
    adv.Billboards().Clear();
    const std::vector<std::string> names = adv.BillboardNames().Lines();
    for (const std::string& name : names) adv.AddBillboard(name, true);
    TXProgress* rest = ProgressSection(progress, 90);
    ProgressMaximum(rest, static_cast<uint32_t>(adv.Billboards().Count()));
    bool ok = true;
    for (int i = 0; i < adv.Billboards().Count(); ++i) {
      TXBillboardFilerGroup group(adv.Billboards().Item(i));
      const TXErrorData before = errors::Current();
      if (group.LoadGroup(container, ProgressStepSection(rest))) continue;
      // A billboard the file has no group for stays empty; any other failure
      // leaves what was read and counts.
      if (container.FindGroup(group.Name()))
        ok = false;
      else
        errors::SetError(before.code, before.detail, before.text);
    }
    adv.SelectCurrentParts();
    return ok;
  }
};

}  // namespace

TXAdvFiler::TXAdvFiler() { SetSignature({{900, 900, 0, 0, 0}, "Ads"}); }

void TXAdvFiler::Setup(TXPersistent* root, int selector, const TXOptionSet& options) {
  TXRStreamFiler::Setup(root, selector, options);
  if (auto* adv = dynamic_cast<TXAdvData*>(root)) Groups().Add<TXAdvDataFilerGroup>(adv);
}

bool SaveAdvData(TXAdvData& adv, TXStream& stream) {
  return RunNestedFiler([&] { return TXFiler::SaveObjectToStream(stream, FilerClass<TXAdvFiler>(), adv); });
}

bool LoadAdvData(TXAdvData& adv, TXStream& stream) {
  return RunNestedFiler([&] { return TXFiler::LoadObjectFromStream(stream, FilerClass<TXAdvFiler>(), adv); });
}

}  // namespace kelo
