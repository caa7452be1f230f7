/*
 * Saves and loads groups of persistent objects through a record container, one item table per
 * element, with an optional object table first in the group. An item table holds a name string,
 * the element text under an id that names its kind, a data index and the extras it lists.
 * TXRStreamFiler opens the container over a stream or file, checks or writes a format signature
 * and runs each group's SaveGroup or LoadGroup in turn. Within a group the data index is shared
 * state, cleared for every table, and m_entryCount carries a table's entry count between steps. A
 * load failure is fatal, skipped or collected in a salvage report, depending on the strict and
 * salvage settings.
 */
#include "persist/stream_filer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/errors.h"
#include "core/text.h"
#include "persist/component.h"
#include "persist/form_text.h"
#include "persist/object_text.h"
#include "persist/stream_filer_format.h"
#include "persist/xml_object_format.h"

namespace kelo {

namespace {

// How an element of a group is stored: its text entry's id.
enum ElementText : int32_t {
  // The values double as entry ids: WriteItem stores the element text under its kind, and ReadItem
  // reads entry 1's id back to choose how to rebuild the element.
  etObject = stream_filer::kEntryObjectText,
  etCollectionItem = stream_filer::kEntryItemText,
  etComponent = stream_filer::kEntryComponentText,
};

ElementText elementTextOf(const TXPersistent& element) {
  // The collection item test comes first, so an object that is both kinds is stored as a
  // collection item.
  if (dynamic_cast<const TXCollectionItem*>(&element)) return etCollectionItem;
  if (dynamic_cast<const TXComponent*>(&element)) return etComponent;
  return etObject;
}

// A collection item or other object goes into a wrapper naming its class; a
// component is its own root.
bool elementToText(const TXPersistent& element, ElementText kind, TXStream& text) {
  if (kind == etComponent) return CurrentObjectTextHooks().writeStream(element, text);
  return ObjectToStream(element, text);
}

std::string filerNameOf(const TXPersistent& element) {
  auto* filerable = dynamic_cast<const IXFilerable*>(&element);
  // An element that is not IXFilerable gets an empty name.
  return filerable ? filerable->GetFilerName() : std::string();
}

void setFilerIndex(TXPersistent& element, size_t table) {
  if (auto* filerable = dynamic_cast<IXFilerable*>(&element)) filerable->SetFilerIndex(static_cast<int32_t>(table));
}

void handEmbedFlag(TXPersistent& obj, bool embed) {
  // Objects that are not IXDataStorable ignore the embed option.
  if (auto* storable = dynamic_cast<IXDataStorable*>(&obj)) storable->SetEmbedData(embed);
}

std::string textOf(TXMemoryStream& stream) {
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

// A component stored as its own root names its class in form text; its XML
// text does not, so the table's name entry carries the class then.
bool isFormText(std::string_view text) { return !text.empty() && text.front() == 'o'; }

// Form text names its class itself; XML text relies on the class stored in the table's name entry.
// The object comes from the class registry and is rejected unless it is a TXComponent, so text
// naming any other class fails before ReadRootText runs.
std::unique_ptr<TXPersistent> componentFromText(const std::string& text, const std::string& storedClass) {
  const std::string className = isFormText(text) ? FormTextClassName(text) : storedClass;
  std::unique_ptr<TXPersistent> obj = ClassRegistry().Create(className);
  if (!dynamic_cast<TXComponent*>(obj.get())) {
    Fail(ecRead, 0, "the component text names no known component class (\"" + className + "\")");
    return nullptr;
  }
  if (!ReadRootText(text, *obj)) return nullptr;
  return obj;
}

// Puts `what` in front of the recorded failure: "picture 3: item CRC mismatch ...".
void nameFailure(const std::string& what) {
  // Keeps the recorded code, or uses ecRead when none was set, and an empty text becomes "cannot
  // be read". Example: with no error recorded and what = section "x", the result is ecRead with
  // the text section "x": cannot be read.
  const TXErrorData e = errors::Current();
  errors::SetError(e.code != ecNone ? e.code : ecRead, e.detail,
                   what + ": " + (e.text.empty() ? std::string("cannot be read") : e.text));
}

std::string sectionLabel(const std::string& name) { return "section \"" + name + "\""; }

}  // namespace

// --- TXRStreamFilerGroup ---

TXRStreamFilerGroup::TXRStreamFilerGroup() : m_dataIndex(std::make_unique<TXDataIndex>()) {
  // Passes options 1, 2 and 4 to MakeOptions. The code below reads them as the object table, the
  // object extras and the item extras. Options 3 and 5, the embed flags, are not among them.
  WriteOptions() = MakeOptions({1, 2, 4});
}

TXRStreamFilerGroup::~TXRStreamFilerGroup() = default;

// Both the write option and a bound object are needed. The same test decides on load whether table
// 0 belongs to the object or to the first element.
bool TXRStreamFilerGroup::HasObjectTable() const { return WriteOptions()[1] && Object() != nullptr; }

std::string TXRStreamFilerGroup::ElementLabel(size_t number) const {
  // number counts from 1 among the elements, as LoadElements passes it.
  return "item " + std::to_string(number) + " of " + sectionLabel(Name());
}

// These hooks register extras before writing and bind them after reading. They are empty here, so
// by default the data index lists nothing and nothing gets bound.
void TXRStreamFilerGroup::RegisterObjectExtras() {}
void TXRStreamFilerGroup::BindObjectExtras() {}
void TXRStreamFilerGroup::RegisterItemExtras(TXPersistent&) {}
void TXRStreamFilerGroup::BindItemExtras(TXPersistent&) {}

// An index entry with no bound target still has a place in the table; by default the container
// moves past it with SkipItem.
bool TXRStreamFilerGroup::WriteUnboundObjectExtra(TXRStream& container, TXDataIndexItem&) {
  return container.SkipItem();
}

bool TXRStreamFilerGroup::WriteUnboundItemExtra(TXPersistent&, TXRStream& container, TXDataIndexItem&) {
  return container.SkipItem();
}

// --- saving ---

bool TXRStreamFilerGroup::SaveGroup(TXRStream& container, TXProgress* progress) {
  if (!container.CanWrite()) return Fail(ecWrite, 0, "the container is not open for writing");
  if (!BeforeWriteGroup()) return Fail(ecWrite, 0, "group \"" + Name() + "\" refused to be written");
  // The group is added only when the container does not already hold it, so saving into an
  // existing container puts new tables into the group it finds.
  if (!container.FindGroup(Name()) && !container.AddGroup(Name())) return false;
  const int elements = ElementCount();
  // One progress step per element plus one for the object table. Example: 5 elements give a
  // maximum of 6, and the extra step is reserved even when there is no object table.
  ProgressMaximum(progress, static_cast<uint32_t>(elements) + 1);
  if (HasObjectTable()) {
    ProgressStepSection(progress);
    if (!WriteObjectTable(container)) return false;
  }
  // The loop stops at the first element that fails and leaves the error that element recorded.
  for (int i = 0; i < elements; ++i)
    if (!WriteItem(Element(i), container, ProgressStepSection(progress))) return false;
  return true;
}

// Writes the data index text first, then one entry per index item in index order: a memory stream
// as data, a string item as a string entry, an object as its object text, and anything else
// through the unbound hook. item is null for the object table.
bool TXRStreamFilerGroup::WriteExtras(TXRStream& container, TXPersistent* item) {
  TXMemoryStream indexText;
  if (!ObjectToStream(DataIndex(), indexText) || !container.WriteItem(stream_filer::kEntryDataIndex, indexText)) return false;
  TXDataIndexCollection& index = DataIndex().DataIndex();
  for (int i = 0; i < index.Count(); ++i) {
    TXDataIndexItem& entry = index.Item(i);
    const TXDataIndexTarget& target = entry.Target();
    bool ok;
    // The target is a variant of pointers. A null pointer of any kind falls through every test to
    // the unbound branch.
    if (auto* stream = std::get_if<TXMemoryStream*>(&target); stream && *stream) {
      ok = container.WriteItem(stream_filer::kEntryData, **stream);
    } else if (auto* text = std::get_if<TXStringItem*>(&target); text && *text) {
      ok = container.WriteStringItem(stream_filer::kEntryString, (*text)->Text());
    } else if (auto* obj = std::get_if<TXPersistent*>(&target); obj && *obj) {
      TXMemoryStream objectText;
      ok = ObjectToStream(**obj, objectText) && container.WriteItem(stream_filer::kEntryObjectText, objectText);
    } else {
      ok = item ? WriteUnboundItemExtra(*item, container, entry) : WriteUnboundObjectExtra(container, entry);
    }
    if (!ok) return false;
  }
  return true;
}

bool TXRStreamFilerGroup::WriteObjectExtras(TXRStream& container) { return WriteExtras(container, nullptr); }

bool TXRStreamFilerGroup::WriteItemExtras(TXPersistent& item, TXRStream& container) {
  return WriteExtras(container, &item);
}

bool TXRStreamFilerGroup::WriteObjectTable(TXRStream& container) {
  TXPersistent& obj = *Object();
  if (!BeforeWriteObject()) return Fail(ecWrite, 0, "the object of group \"" + Name() + "\" refused to be written");
  // The index is cleared and rebased before the hook registers extras, so no entry of an earlier
  // table stays in it.
  DataIndex().Clear();
  DataIndex().DataIndex().SetBase(m_objectExtrasBase);
  DataIndex().SetExtrasEnabled(WriteOptions()[2]);
  if (DataIndex().ExtrasEnabled()) RegisterObjectExtras();
  // The entry count is the base plus the registered extras and must fit 16 bits. Example: base 2
  // with 65534 extras gives 65536 and fails.
  const int count = m_objectExtrasBase + DataIndex().DataIndex().Count();
  if (count > UINT16_MAX) return Fail(ecWrite, count, "too many extras in group \"" + Name() + "\"");
  m_entryCount = static_cast<uint16_t>(count);

  // Embed option 3 reaches the object before its text is made, so the text reflects it.
  handEmbedFlag(obj, WriteOptions()[3]);
  TXMemoryStream text;
  if (!ObjectToStream(obj, text)) return false;
  // Rewound so BeforeWriteText sees the text from its start.
  text.SetPosition(0);
  if (!BeforeWriteText(text)) return Fail(ecWrite, 0, "the text of group \"" + Name() + "\" was refused");
  // The object text is entry 0 and the data index entry 1, which is where ReadObjectExtras looks
  // for it. EndItemTable closes the table even when extras are off.
  return container.BeginItemTable(Name(), m_objectTableKind, m_entryCount) && container.WriteItem(etObject, text) &&
         (!DataIndex().ExtrasEnabled() || WriteObjectExtras(container)) && container.EndItemTable();
}

bool TXRStreamFilerGroup::WriteItem(TXPersistent& item, TXRStream& container, TXProgress* progress) {
  DataIndex().Clear();
  // Embed option 5 is handed to each element before its text is made.
  handEmbedFlag(item, WriteOptions()[5]);
  if (!BeforeWriteItem(item)) return Fail(ecWrite, 0, "an element of group \"" + Name() + "\" refused to be written");
  DataIndex().DataIndex().SetBase(m_itemExtrasBase);
  DataIndex().SetExtrasEnabled(WriteOptions()[4]);
  if (DataIndex().ExtrasEnabled()) RegisterItemExtras(item);
  const int count = m_itemExtrasBase + DataIndex().DataIndex().Count();
  if (count > UINT16_MAX) return Fail(ecWrite, count, "too many extras in group \"" + Name() + "\"");
  m_entryCount = static_cast<uint16_t>(count);

  const ElementText kind = elementTextOf(item);
  TXMemoryStream text;
  if (!elementToText(item, kind, text)) return false;
  text.SetPosition(0);
  if (!BeforeWriteText(text)) return Fail(ecWrite, 0, "an element's text in group \"" + Name() + "\" was refused");
  ProgressMaximum(progress, 10);
  std::string name = filerNameOf(item);
  // A component's name entry holds its class only when its text is XML, because form text names
  // its class itself. Other elements store their filer name.
  if (kind == etComponent) name = isFormText(textOf(text)) ? std::string() : item.ClassName();
  // Entry layout: 0 is the name, 1 the element text under its kind id, 2 the data index, then the
  // extras. ReadItem and ReadItemExtras rely on these positions.
  if (!container.BeginItemTable(Name(), m_itemTableKind, m_entryCount) || !container.WriteStringItem(stream_filer::kEntryString, name) ||
      !container.WriteItem(kind, text))
    return false;
  ProgressPosition(progress, 8);  // the extras take the last fifth
  if ((DataIndex().ExtrasEnabled() && !WriteItemExtras(item, container)) || !container.EndItemTable()) return false;
  // The filer index is the table just ended, the last one in the group; ReadItem sets the same
  // table index on load.
  setFilerIndex(item, container.FindGroup(Name())->tables.size() - 1);
  ProgressPosition(progress, 10);
  return true;
}

// --- loading ---

bool TXRStreamFilerGroup::ReadText(TXRStream& container, size_t table, size_t entry, int32_t expectedId,
                                   TXMemoryStream& text) {
  // A zero expectedId reads whatever entry is there. ReadItem passes zero and learns the element
  // kind afterwards from the entry's id.
  const bool ok = expectedId ? container.ReadItem(Name(), table, entry, expectedId, text)
                             : container.ReadItem(Name(), table, entry, text);
  if (!ok) return false;
  // The table's entry count is kept in m_entryCount.
  m_entryCount = container.LastEntryCount();
  // The text is rewound both before and after the hook, so the hook and the caller each read it
  // from the start.
  text.SetPosition(0);
  if (!AfterReadText(text)) return Fail(ecRead, 0, "a text of group \"" + Name() + "\" was refused");
  text.SetPosition(0);
  return true;
}

bool TXRStreamFilerGroup::ReadDataIndex(TXRStream& container, size_t table, size_t entry) {
  DataIndex().Clear();
  const TXRHeaderObject& t = container.FindGroup(Name())->tables[table];
  // A table written without extras holds no data index: nothing to read.
  if (entry >= t.Count() || t.entries[entry].id == 0) return true;
  TXMemoryStream text;
  if (!container.ReadItem(Name(), table, entry, stream_filer::ExpectedId(stream_filer::kEntryDataIndex), text)) return false;
  const std::string s = textOf(text);
  // The entry's text must name the TXDataIndex class, compared with SameText, before it is loaded
  // into the shared index.
  if (!SameText(ObjectTextClassName(s), TXDataIndex::StaticClass().Name()))
    return Fail(ecRead, 0, "entry " + std::to_string(entry) + " of group \"" + Name() + "\" is no data index");
  return LoadObjectTextInto(DataIndex(), s);
}

bool TXRStreamFilerGroup::ReadBoundExtras(TXRStream& container, size_t table) {
  TXDataIndexCollection& index = DataIndex().DataIndex();
  for (int i = 0; i < index.Count(); ++i) {
    const TXDataIndexItem& entry = index.Item(i);
    // Only entries a Bind hook bound and that have a positive stored index are read. The data
    // index must therefore be read and bound before this runs.
    if (!entry.Bound() || entry.Idx() <= 0) continue;
    const auto at = static_cast<size_t>(entry.Idx());
    const TXDataIndexTarget& target = entry.Target();
    if (auto* stream = std::get_if<TXMemoryStream*>(&target); stream && *stream) {
      (*stream)->Clear();
      if (!container.ReadItem(Name(), table, at, **stream)) return false;
      (*stream)->SetPosition(0);
    } else if (auto* text = std::get_if<TXStringItem*>(&target); text && *text) {
      std::string value;
      if (!container.ReadStringItem(Name(), table, at, value)) return false;
      (*text)->SetText(value);
    } else if (auto* obj = std::get_if<TXPersistent*>(&target); obj && *obj) {
      TXMemoryStream objectText;
      if (!container.ReadItem(Name(), table, at, objectText)) return false;
      std::unique_ptr<TXPersistent> read = TextToObject(textOf(objectText));
      if (!read) return false;
      // The object extra is rebuilt from its text and then assigned into the bound target, so the
      // target object stays the same instance.
      if (!(*obj)->Assign(*read))
        return Fail(ecRead, 0, "extra \"" + entry.Name() + "\" of group \"" + Name() + "\" cannot be assigned");
    }
  }
  return true;
}

bool TXRStreamFilerGroup::ReadObjectExtras(TXRStream& container) {
  // Object tables keep the data index at entry 1, behind the object text.
  if (!ReadDataIndex(container, 0, 1)) return false;
  BindObjectExtras();
  return ReadBoundExtras(container, 0);
}

bool TXRStreamFilerGroup::ReadItemExtras(TXPersistent& item, TXRStream& container, size_t table) {
  // Item tables keep it at entry 2, behind the name and the element text.
  if (!ReadDataIndex(container, table, 2)) return false;
  BindItemExtras(item);
  return ReadBoundExtras(container, table);
}

bool TXRStreamFilerGroup::ReadObjectTable(TXRStream& container) {
  if (!BeforeReadObject()) return Fail(ecRead, 0, "the object of group \"" + Name() + "\" refused to be read");
  TXMemoryStream text;
  if (!ReadText(container, 0, 0, -etObject, text)) return false;
  if (!LoadObjectTextInto(*Object(), textOf(text))) return false;
  if (!AfterReadObject()) {
    // A refusal that recorded no error of its own is given one, so the caller finds a code.
    if (errors::LastCode() == ecNone) Fail(ecRead, 0, "the object of group \"" + Name() + "\" was refused");
    return false;
  }
  // Read option 2 decides whether the object's extras are read.
  return !ReadOptions()[2] || ReadObjectExtras(container);
}

// Takes back an element that ReadItem added: a collection item is deleted by its index, and
// anything else is removed from the list.
void TXRStreamFilerGroup::RemoveElement(TXPersistent& element) {
  if (auto* item = dynamic_cast<TXCollectionItem*>(&element); item && Collection())
    Collection()->Delete(item->Index());
  else if (List())
    List()->Delete(List()->IndexOf(element));
}

bool TXRStreamFilerGroup::ReadItem(TXRStream& container, size_t table, TXProgress* progress) {
  const TXRHeaderObject& t = container.FindGroup(Name())->tables[table];
  // With a name filter set, the name entry is read first. An element outside the filter is
  // reported as ecSkipped, which LoadElements does not count as a failure.
  if (!NameFilter().empty()) {
    std::string name;
    if (!container.ReadStringItem(Name(), table, 0, stream_filer::ExpectedId(stream_filer::kEntryString), name)) return false;
    if (!PassesNameFilter(name)) {
      errors::SetError(ecSkipped, 0, "\"" + name + "\" is not in the name filter");
      return false;
    }
  }
  // Two steps: one for the element and one for its extras.
  ProgressMaximum(progress, 2);
  TXMemoryStream text;
  if (!ReadText(container, table, 1, 0, text)) return false;
  // A table with a single entry yields kind 0, which matches no element kind.
  const int32_t kind = t.Count() > 1 ? t.entries[1].id : 0;

  TXPersistent* element = nullptr;
  if (Collection()) {
    element = CollectionItemFromStream(*Collection(), text);
  } else if (List()) {
    const std::string s = textOf(text);
    std::string storedClass;
    // The stored class is read only for a component whose text is not form text; this mirrors
    // WriteItem, which leaves the name empty for form text.
    if (kind == etComponent && !isFormText(s) && !container.ReadStringItem(Name(), table, 0, storedClass))
      return false;
    std::unique_ptr<TXPersistent> made = kind == etComponent ? componentFromText(s, storedClass) : TextToObject(s);
    if (made) {
      TXPersistent* raw = made.get();
      // element stays null when Add returns a negative index.
      if (List()->Add(std::move(made)) >= 0) element = raw;
    }
  }
  if (!element) {
    if (errors::LastCode() == ecNone) Fail(ecRead, 0, "an element of group \"" + Name() + "\" cannot be read");
    return false;
  }
  // The filer index is set before AfterReadItem, so the hook can see it.
  setFilerIndex(*element, table);
  if (!AfterReadItem(*element)) {
    // A refused element is removed again, and so is one whose extras fail below, so a failed read
    // leaves no partly read element in the group.
    RemoveElement(*element);
    return Fail(ecRead, 0, "an element of group \"" + Name() + "\" was refused");
  }
  ProgressStep(progress);
  if (ReadOptions()[4] && !ReadItemExtras(*element, container, table)) {
    RemoveElement(*element);
    return false;
  }
  ProgressStep(progress);
  return true;
}

bool TXRStreamFilerGroup::LoadElements(TXRStream& container, size_t start, TXProgress* progress) {
  auto* filer = dynamic_cast<TXRStreamFiler*>(Filer());
  std::vector<std::string>* salvage = filer ? filer->SalvageReport() : nullptr;
  const size_t tables = container.FindGroup(Name())->tables.size();
  // Example: 6 tables with an object table (start 1) give 5 stored elements.
  m_elementsStored = tables > start ? tables - start : 0;
  ProgressMaximum(progress, static_cast<uint32_t>(tables > start ? tables - start : 1));
  for (size_t i = start; i < tables; ++i) {
    // The error record is saved so that a skipped or salvaged element can restore it afterwards.
    const TXErrorData before = errors::Current();
    if (ReadItem(container, i, ProgressStepSection(progress))) continue;
    if (errors::LastCode() != ecSkipped) {
      // Table i is reported as item i - start + 1, so the first element is item 1.
      nameFailure(ElementLabel(i - start + 1));
      // Without a salvage report the first real failure ends the load.
      if (!salvage) return false;
      salvage->push_back(errors::LastText());
    }
    // A skipped element is no failure, and a salvaged one is in the report: the
    // record is as it was.
    errors::SetError(before.code, before.detail, before.text);
  }
  return true;
}

bool TXRStreamFilerGroup::LoadGroup(TXRStream& container, TXProgress* progress) {
  if (!container.CanRead()) return Fail(ecRead, 0, "the container is not open for reading");
  const TXRGroupObject* group = container.FindGroup(Name());
  if (!group) return false;  // a group the container does not hold is no error

  // Write option 1 says whether this group's files have an object table, read
  // option 1 whether to read it.
  const size_t start = HasObjectTable() ? 1 : 0;
  // Table 0 is read only when read option 1 is also set. Either way, elements still start after
  // it.
  if (start == 1 && ReadOptions()[1] && !ReadObjectTable(container)) {
    nameFailure(sectionLabel(Name()));
    return false;
  }
  // A group with neither a collection nor a list loads only its object.
  if ((Collection() || List()) && !LoadElements(container, start, progress)) return false;
  if (!AfterReadGroup()) {
    if (errors::LastCode() == ecNone) Fail(ecRead, 0, "the section was refused");
    nameFailure(sectionLabel(Name()));
    return false;
  }
  return true;
}

// --- TXRStreamFiler ---

TXRStreamFiler::TXRStreamFiler() = default;

TXRStreamFiler::~TXRStreamFiler() = default;

// By default every container is a TXQStream.
std::unique_ptr<TXRStream> TXRStreamFiler::CreateContainer() const { return std::make_unique<TXQStream>(); }

std::unique_ptr<TXRStream> TXRStreamFiler::NewContainer() const {
  std::unique_ptr<TXRStream> container = CreateContainer();
  container->SetCompressionLevel(m_level);
  // The check calls back into this filer, so the filer must outlive the container.
  container->SetSignatureCheck([this](const TXRStream& c) { return CheckSignature(c); });
  return container;
}

bool TXRStreamFiler::CheckSignature(const TXRStream& container) const {
  // An empty signature accepts any file. Otherwise the values must match, and the name only when
  // one is set.
  if (m_signature.IsEmpty()) return true;
  const TXFormatSignature& found = container.Signature();
  return found.values == m_signature.values && (m_signature.name.empty() || found.name == m_signature.name);
}

bool TXRStreamFiler::WriteSignature(TXRStream& container) const {
  return m_signature.IsEmpty() || container.SetSignature(m_signature);
}

bool TXRStreamFiler::LoadGroups(TXRStream& container, TXProgress* progress) {
  ProgressMaximum(progress, static_cast<uint32_t>(std::max(Groups().Count(), 1)));
  // Groups that are not stream-filer groups are passed over. An exception from a group's load
  // becomes that section's error.
  for (const auto& g : Groups()) {
    TXProgress* step = ProgressStepSection(progress);
    auto* group = dynamic_cast<TXRStreamFilerGroup*>(g.get());
    if (!group) continue;
    bool ok = false;
    try {
      ok = group->LoadGroup(container, step);
    } catch (const EXError& e) {
      errors::SetError(e.code(), 0, sectionLabel(group->Name()) + " failed");
    } catch (const std::exception& e) {
      // A library's exception (out of memory included) fails the section with its cause.
      Fail(ecRead, 0, sectionLabel(group->Name()) + " failed: " + e.what());
    }
    if (ok) continue;
    // A group the container lacks is passed over unless it is in m_required. A required one is
    // reported when salvaging, ignored when not strict, and otherwise fails as damaged.
    if (!container.FindGroup(group->Name())) {
      // A group the container does not hold is no failure, unless it is required.
      if (std::find(m_required.begin(), m_required.end(), group->Name()) == m_required.end()) continue;
      if (m_salvage) {
        m_salvage->push_back(sectionLabel(group->Name()) + " is missing");
        continue;
      }
      if (!m_strict) continue;
      return Fail(ecDamaged, 0, sectionLabel(group->Name()) + " is missing");
    }
    // A group that failed is reported and skipped when salvaging, ends the load when strict, and
    // is otherwise passed over.
    if (m_salvage) {
      m_salvage->push_back(errors::LastText());
      continue;
    }
    if (m_strict) return false;
  }
  return true;
}

bool TXRStreamFiler::SaveGroups(TXRStream& container, TXProgress* progress) {
  ProgressMaximum(progress, static_cast<uint32_t>(std::max(Groups().Count(), 1)));
  bool all = true;
  // Unlike loading, saving goes on past a failed group. The result is false if any group failed.
  for (const auto& g : Groups()) {
    TXProgress* step = ProgressStepSection(progress);
    auto* group = dynamic_cast<TXRStreamFilerGroup*>(g.get());
    if (!group) continue;
    bool ok = false;
    try {
      ok = group->SaveGroup(container, step);
    } catch (const EXError& e) {
      errors::SetError(e.code(), 0, "group \"" + group->Name() + "\" failed");
    } catch (const std::exception& e) {
      Fail(ecWrite, 0, "group \"" + group->Name() + "\" failed: " + e.what());
    }
    // A failure that recorded no error is given one.
    if (!ok && errors::LastCode() == ecNone) Fail(ecWrite, 0, "group \"" + group->Name() + "\" was not saved");
    all = all && ok;
  }
  return all;
}

bool TXRStreamFiler::LoadFromStream(TXStream& stream, TXProgress* progress, bool raise) {
  return Run(ecRead, progress, raise, [&] {
    std::unique_ptr<TXRStream> container = NewContainer();
    // Damaged records are kept only when a salvage report is wanted.
    container->SetKeepDamaged(m_salvage != nullptr);
    // Opening takes 20 parts of the progress, and the groups take the other 80.
    if (!container->OpenStream(ofReadable, stream, false, ProgressSection(progress, 20), BaseOffset())) {
      if (m_strict && errors::LastCode() == ecDamaged)
        errors::SetError(ecDamaged, errors::LastDetail(),
                         "the file is cut short or damaged (" + errors::LastText() + ")");
      return false;
    }
    // A salvaged load reports where the unreadable records begin and goes on with what was read.
    if (m_salvage && container->IsDamaged())
      m_salvage->push_back("the records from byte " + std::to_string(container->WritePosition()) +
                           " on cannot be read: " + errors::LastText());
    // A container without its end record was cut short: what it lost is unknown.
    if (m_strict && !m_salvage && !container->IsComplete())
      return Fail(ecNoEndRecord, 0, "the file is cut short (it has no end record)");
    // A cut-short file that is not also damaged gets its own report line when salvaging.
    if (m_salvage && !container->IsComplete() && !container->IsDamaged())
      m_salvage->push_back("the file is cut short: what followed byte " + std::to_string(container->WritePosition()) +
                           " is lost");
    // Every stored stream is checked at once on every core, ahead of the
    // groups' reads, when the caller asks for it; a stream that fails is read
    // again in its turn and fails the load there, as it would without.
    if (TXKnownPackedForms* known = TXKnownPackedForms::Active(); known && !m_salvage && known->TakePrecheck())
      known->Precheck(stream, container->StoredZlibItems(), container->InflateLimit());
    return LoadGroups(*container, ProgressSection(progress, 80));
  });
}

bool TXRStreamFiler::SaveToStream(TXStream& stream, TXProgress* progress, bool raise) {
  return Run(ecWrite, progress, raise, [&] {
    std::unique_ptr<TXRStream> container = NewContainer();
    // The signature is written right after the container opens, before any group.
    return container->OpenStream(ofCreate | ofWritable, stream, false, nullptr, BaseOffset()) &&
           WriteSignature(*container) && SaveGroups(*container, progress);
  });
}

bool TXRStreamFiler::SaveIntoFile(const std::string& path, TXProgress* progress, bool raise, bool append) {
  std::error_code ec;
  // A failed existence check counts as a missing file, and the path is then saved fresh with
  // SaveToFile.
  if (!std::filesystem::exists(path, ec)) return SaveToFile(path, progress, raise);
  return Run(ecWrite, progress, raise, [&] {
    std::unique_ptr<TXRStream> container = NewContainer();
    // append opens the existing container for appending; otherwise it is opened for reading and
    // writing in place.
    const bool open = append ? container->OpenFileForAppend(ofAppend | ofReadable | ofWritable, path, false,
                                                            ProgressSection(progress, 20), BaseOffset())
                             : container->OpenFile(ofReadable | ofWritable, path, false,
                                                   ProgressSection(progress, 20), BaseOffset());
    return open && SaveGroups(*container, ProgressSection(progress, 80));
  });
}

bool TXRStreamFiler::UpdateFile(const std::string& path, TXProgress* progress, bool raise) {
  // Saves the groups into the existing file in place.
  return SaveIntoFile(path, progress, raise, false);
}

bool TXRStreamFiler::AppendToFile(const std::string& path, TXProgress* progress, bool raise) {
  // Saves the groups by appending to the existing file.
  return SaveIntoFile(path, progress, raise, true);
}

}  // namespace kelo
