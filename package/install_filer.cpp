/*
 * Sets up the container groups that hold an install script and adapts the generic group's read and
 * write steps to the script. TXInstallFiler::Setup picks the groups from the root's class, and
 * TXInstallFilerGroup handles the data index entries for the banner picture and for file item
 * bytes. An entry registered without a stream gets its bytes from the WriteUnbound overrides. The
 * Bind overrides attach the streams that receive the bytes. While the group is read, foreign items
 * are refused and the sections are sorted at the end. LoadGroup records whether the group was read
 * whole, and LoadFromStream checks this for every script group.
 */
#include "package/install_filer.h"

#include "core/errors.h"
#include "imaging/image_object.h"
#include "package/install_script.h"
#include "persist/stream_filer_format.h"
#include "streams/stream_items.h"

namespace kelo {

// --- TXInstallFilerGroup

TXInstallFilerGroup::TXInstallFilerGroup() { SetName("Data"); }

bool TXInstallFilerGroup::LoadGroup(TXRStream& container, TXProgress* progress) {
  // Keeps the base's result so that TXInstallFiler::LoadFromStream can refuse a script group that
  // failed or was never read.
  m_loaded = TXRStreamFilerGroup::LoadGroup(container, progress);
  return m_loaded;
}

void TXInstallFilerGroup::ClearHook() {
  // Only a TXCustomUI object is cleared; a group object of any other class is left as it is.
  if (auto* script = dynamic_cast<TXCustomUI*>(Object())) script->Clear();
}

bool TXInstallFilerGroup::AfterReadItem(TXPersistent& item) {
  if (dynamic_cast<TXUICustomItem*>(&item)) return true;
  // Refusing the item makes the group load fail, so m_loaded stays false and the whole load is
  // refused.
  return Fail(ecRead, 0, "the install script holds a " + item.ClassName() + ", which is no script item");
}

bool TXInstallFilerGroup::AfterReadGroup() {
  if (auto* install = dynamic_cast<TXInstall*>(Object())) install->SortSections();
  return true;
}

void TXInstallFilerGroup::RegisterObjectExtras() {
  // Registered without a stream, so the bytes come from WriteUnboundObjectExtra; the entry is
  // tagged with the script's language.
  if (auto* script = dynamic_cast<TXCustomUI*>(Object()))
    DataIndex().Register(kTopImageEntry, std::monostate{}, script->LgID());
}

void TXInstallFilerGroup::BindObjectExtras() {
  if (auto* script = dynamic_cast<TXCustomUI*>(Object()))
    DataIndex().Bind(kTopImageEntry, &script->Design().TopImage().DataStream());
}

bool TXInstallFilerGroup::WriteUnboundObjectExtra(TXRStream& container, TXDataIndexItem& entry) {
  auto* script = dynamic_cast<TXCustomUI*>(Object());
  // The base handles every other entry and any group object that is not a script.
  if (!script || entry.Name() != kTopImageEntry) return TXRStreamFilerGroup::WriteUnboundObjectExtra(container, entry);
  return container.WriteItem(kTopImageEntryId, script->Design().TopImage().Bytes());
}

void TXInstallFilerGroup::RegisterItemExtras(TXPersistent& item) {
  auto* file = dynamic_cast<TXUIFileItem*>(&item);
  if (!file) return;
  // Bytes made while they are stored have no stream to write them from.
  if (file->m_dataWriter)
    DataIndex().Register("Data", std::monostate{});
  else
    DataIndex().Register("Data", &file->Data().DataStream());
}

bool TXInstallFilerGroup::WriteUnboundItemExtra(TXPersistent& item, TXRStream& container, TXDataIndexItem& entry) {
  auto* file = dynamic_cast<TXUIFileItem*>(&item);
  if (!file || !file->m_dataWriter || entry.Name() != "Data")
    return TXRStreamFilerGroup::WriteUnboundItemExtra(item, container, entry);
  return container.WriteItem(stream_filer::kEntryData, file->m_dataWriter);
}

void TXInstallFilerGroup::BindItemExtras(TXPersistent& item) {
  auto* file = dynamic_cast<TXUIFileItem*>(&item);
  if (!file) return;
  // Clearing first means that when the container has no "Data" entry the stream stays empty
  // instead of keeping earlier bytes.
  file->Data().DataStream().Clear();
  // m_dataEntry changes only when binding succeeds, so it keeps its value when the entry is
  // absent.
  if (DataIndex().Bind("Data", &file->Data().DataStream()))
    file->m_dataEntry = DataIndex().DataIndex().IndexOf("Data");
}

// --- TXInstallFiler

void TXInstallFiler::Setup(TXPersistent* root, int selector, const TXOptionSet& options) {
  TXRStreamFiler::Setup(root, selector, options);
  // TXInstallData is tested first and gets two groups, Languages before Data; a lone script gets
  // only Data, and any other root gets no groups here.
  if (auto* data = dynamic_cast<TXInstallData*>(root)) {
    Groups().Add<TXLgsFilerGroup>(nullptr, &data->Languages());
    Groups().Add<TXInstallFilerGroup>(&data->Install(), nullptr, &data->Install().Items());
  } else if (auto* script = dynamic_cast<TXCustomUI*>(root)) {
    Groups().Add<TXInstallFilerGroup>(script, nullptr, &script->Items());
  }
}

bool TXInstallFiler::LoadFromStream(TXStream& stream, TXProgress* progress, bool raise) {
  if (!TXRStreamFiler::LoadFromStream(stream, progress, raise)) return false;
  for (const auto& group : Groups()) {
    auto* script = dynamic_cast<TXInstallFilerGroup*>(group.get());
    if (!script || script->Loaded()) continue;
    // An error code already set by the container is kept; only an empty or skipped code is
    // replaced by ecRead.
    if (errors::LastCode() == ecNone || errors::LastCode() == ecSkipped)
      errors::SetError(ecRead, 0, "the container holds no install script");
    if (raise) errors::Raise();
    // The first script group that was not loaded ends the loop, so the result is false even when
    // the base load succeeded.
    return false;
  }
  return true;
}

}  // namespace kelo
