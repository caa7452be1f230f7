/*
 * Saves a root object and the collections bound to its filer groups to strings, streams and files,
 * and loads them back. Each public load or save goes through Run, which resets transient state,
 * turns exceptions into the thread's error record, finishes the progress object and raises once on
 * request. String forms wrap the bytes in a span stream and call the stream form, and file forms
 * open a file stream. The static helpers build a filer from a filer class, call Setup and then
 * BeforeX, the operation and AfterX. TXTextFiler reads and writes concatenated object texts group
 * by group and calls the group hooks around each object.
 */
#include "persist/filer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/text.h"
#include "persist/object_text.h"
#include "persist/xml_object_format.h"

namespace kelo {

// Members outside 0..255 are dropped without error, so MakeOptions({1, 300}) yields a set holding
// only 1.
TXOptionSet MakeOptions(std::initializer_list<int> members) {
  TXOptionSet set;
  for (int m : members)
    if (m >= 0 && m < 256) set.set(static_cast<size_t>(m));
  return set;
}

// --- TXFilerGroup

TXFilerGroup::TXFilerGroup() : m_readOptions(MakeOptions({1, 2, 3, 4})), m_writeOptions(MakeOptions({1, 3})) {}

TXFilerGroup::~TXFilerGroup() = default;

// All three pointers are overwritten on each call, so any one not passed becomes null; the group
// stores them and does not take ownership.
void TXFilerGroup::Bind(TXPersistent* object, TXOwnedCollection* collection, TXObjectList* list) {
  m_object = object;
  m_collection = collection;
  m_list = list;
}

// When both are bound, the collection wins and the list is not counted; with neither bound the
// count is 0.
int TXFilerGroup::ElementCount() const {
  if (m_collection) return m_collection->Count();
  if (m_list) return m_list->Count();
  return 0;
}

// Uses the same precedence as ElementCount, so valid indexes are 0..ElementCount()-1 of whichever
// container is counted there.
TXPersistent& TXFilerGroup::Element(int index) const {
  if (m_collection) return m_collection->Item(index);
  return m_list->Item(index);
}

// An empty filter admits every name; otherwise the name must match one entry, compared with
// SameText as Find does.
bool TXFilerGroup::PassesNameFilter(std::string_view name) const {
  if (m_nameFilter.empty()) return true;
  for (const std::string& n : m_nameFilter)
    if (SameText(n, name)) return true;
  return false;
}

// ClearHook runs first, so an override still sees the elements; when both a collection and a list
// are bound, both are emptied.
void TXFilerGroup::Clear() {
  ClearHook();
  if (m_collection) m_collection->Clear();
  if (m_list) m_list->Clear();
}

// The default hooks all succeed, so a group that overrides none lets each step continue; a false
// return from any of them stops the text filer's load or save.
bool TXFilerGroup::AfterReadText(TXStream&) { return true; }
bool TXFilerGroup::BeforeWriteText(TXStream&) { return true; }
void TXFilerGroup::ClearHook() {}
bool TXFilerGroup::BeforeReadObject() { return true; }
bool TXFilerGroup::AfterReadObject() { return true; }
bool TXFilerGroup::BeforeWriteObject() { return true; }
bool TXFilerGroup::AfterReadItem(TXPersistent&) { return true; }
bool TXFilerGroup::BeforeWriteItem(TXPersistent&) { return true; }
bool TXFilerGroup::AfterReadGroup() { return true; }
bool TXFilerGroup::BeforeWriteGroup() { return true; }

// --- TXFilerGroupList

TXFilerGroup& TXFilerGroupList::AddGroup(std::unique_ptr<TXFilerGroup> group, TXPersistent* object,
                                         TXOwnedCollection* collection, TXObjectList* list, std::string name) {
  // m_filer is set through friendship, and Bind runs before the group is appended; an empty name
  // keeps whatever the group's constructor set, for example "Text" for TXTextFilerGroup.
  group->m_filer = &m_filer;
  group->Bind(object, collection, list);
  if (!name.empty()) group->SetName(std::move(name));
  m_groups.push_back(std::move(group));
  // The group sits behind a unique_ptr, so this reference stays valid when later groups grow the
  // vector, until the list is cleared.
  return *m_groups.back();
}

// The first match in insertion order is returned, so a later group with a duplicate name is never
// found; null when nothing matches.
TXFilerGroup* TXFilerGroupList::Find(std::string_view name) const {
  for (const auto& g : m_groups)
    if (SameText(g->Name(), name)) return g.get();
  return nullptr;
}

// --- TXFiler

TXFiler::TXFiler() : m_groups(*this) {}

TXFiler::~TXFiler() = default;

// The default lifecycle hooks succeed; WithFiler chains them with &&, so a false one skips the
// operation or the after-hook.
bool TXFiler::BeforeLoad(TXProgress*, bool) { return true; }
bool TXFiler::AfterLoad(TXProgress*, bool) { return true; }
bool TXFiler::BeforeSave(TXProgress*, bool) { return true; }
bool TXFiler::AfterSave(TXProgress*, bool) { return true; }

// Clearing destroys the groups of any earlier Setup, so references from Add become invalid;
// overrides call this first and add their groups after it.
void TXFiler::Setup(TXPersistent* root, int selector, const TXOptionSet& options) {
  m_root = root;
  m_selector = selector;
  m_options = options;
  m_groups.Clear();
}

// Shared by every load and save entry point; `op` is called with raise false inside, so raising
// happens here once, after progress is finished.
bool TXFiler::Run(int32_t failCode, TXProgress* progress, bool raise, const std::function<bool()>& op) {
  ResetTransient();
  bool ok = false;
  try {
    ok = op();
  } catch (const EXError& e) {
    errors::SetFirstError(e.code());
  } catch (const std::exception& e) {
    // A library's exception (out of memory included) fails the run with its cause.
    errors::SetFirstError(failCode, 0, std::string(failCode == ecWrite ? "save failed: " : "load failed: ") + e.what());
  }
  // A false result that recorded nothing still leaves a reason: if op returns false and LastCode
  // is ecNone under ecWrite, the record becomes ecWrite with "save failed".
  if (!ok && errors::LastCode() == ecNone) Fail(failCode, 0, failCode == ecWrite ? "save failed" : "load failed");
  // Runs on success and on failure alike, before any raise.
  ProgressFinish(progress);
  if (!ok && raise) errors::Raise();
  return ok;
}

namespace {

// A view over the string's own storage with no copy; it is valid only while `text` lives.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

bool TXFiler::LoadFromString(std::string_view text, TXProgress* progress, bool raise) {
  return LoadFromRawString(Bytes(text), progress, raise);
}

// The span stream only lasts for the lambda call, which is all the stream form needs.
bool TXFiler::LoadFromRawString(std::span<const uint8_t> bytes, TXProgress* progress, bool raise) {
  return Run(ecRead, progress, raise, [&] {
    TXSpanStream stream(bytes);
    return LoadFromStream(stream, progress, false);
  });
}

// The base class has no format; the result of Fail is returned as is.
bool TXFiler::LoadFromStream(TXStream&, TXProgress*, bool raise) {
  bool ok = Fail(ecRead, 0, "this filer cannot load");
  if (raise) errors::Raise();
  return ok;
}

bool TXFiler::LoadAltFromString(std::string_view text, TXProgress* progress, bool raise) {
  return LoadAltFromRawString(Bytes(text), progress, raise);
}

bool TXFiler::LoadAltFromRawString(std::span<const uint8_t> bytes, TXProgress* progress, bool raise) {
  return Run(ecRead, progress, raise, [&] {
    TXSpanStream stream(bytes);
    return LoadAltFromStream(stream, progress, false);
  });
}

bool TXFiler::LoadAltFromStream(TXStream&, TXProgress*, bool raise) {
  bool ok = Fail(ecRead, 0, "this filer has no alternative load");
  if (raise) errors::Raise();
  return ok;
}

bool TXFiler::LoadFromStringByMode(std::string_view text, TXProgress* progress, bool raise) {
  return LoadFromRawStringByMode(Bytes(text), progress, raise);
}

bool TXFiler::LoadFromRawStringByMode(std::span<const uint8_t> bytes, TXProgress* progress, bool raise) {
  return Run(ecRead, progress, raise, [&] {
    TXSpanStream stream(bytes);
    return LoadFromStreamByMode(stream, progress, false);
  });
}

// On failure `text` is left untouched.
bool TXFiler::SaveToString(std::string& text, TXProgress* progress, bool raise) {
  std::vector<uint8_t> bytes;
  if (!SaveToRawString(bytes, progress, raise)) return false;
  text.assign(bytes.begin(), bytes.end());  // object texts are UTF-8 already
  return true;
}

// `bytes` is assigned only after SaveToStream succeeds, so a failed save leaves the caller's
// vector as it was.
bool TXFiler::SaveToRawString(std::vector<uint8_t>& bytes, TXProgress* progress, bool raise) {
  return Run(ecWrite, progress, raise, [&] {
    TXMemoryStream stream;
    if (!SaveToStream(stream, progress, false)) return false;
    bytes = stream.TakeBytes();
    return true;
  });
}

bool TXFiler::SaveToStream(TXStream&, TXProgress*, bool raise) {
  bool ok = Fail(ecWrite, 0, "this filer cannot save");
  if (raise) errors::Raise();
  return ok;
}

bool TXFiler::UpdateFile(const std::string& path, TXProgress*, bool raise) {
  bool ok = Fail(ecWrite, 0, "this filer cannot update \"" + path + "\"");
  if (raise) errors::Raise();
  return ok;
}

bool TXFiler::AppendToFile(const std::string& path, TXProgress*, bool raise) {
  bool ok = Fail(ecWrite, 0, "this filer cannot append to \"" + path + "\"");
  if (raise) errors::Raise();
  return ok;
}

// Each group's Clear runs its ClearHook before emptying its containers.
void TXFiler::ClearGroups() {
  for (const auto& g : m_groups) g->Clear();
}

// This form does not go through Run, so exceptions and progress finishing are left to the callers
// that wrap it. Mode 3, for example, fails with ecRead, detail 3 and "unknown load mode 3".
bool TXFiler::LoadFromStreamByMode(TXStream& stream, TXProgress* progress, bool raise) {
  bool ok;
  switch (m_loadMode) {
    case lmReplace:
      // Clearing happens before any byte is read, so an unreadable stream leaves the groups empty.
      ClearGroups();
      ok = LoadFromStream(stream, progress, false);
      break;
    case lmMerge: ok = LoadFromStream(stream, progress, false); break;
    case lmAlternative: ok = LoadAltFromStream(stream, progress, false); break;
    default: ok = Fail(ecRead, m_loadMode, "unknown load mode " + std::to_string(m_loadMode));
  }
  if (!ok && raise) errors::Raise();
  return ok;
}

bool TXFiler::LoadFromFile(const std::string& path, TXProgress* progress, bool raise) {
  return Run(ecRead, progress, raise, [&] {
    TXFileStream file;
    // The open failure is recorded again as ecSystem with the detail and text that are in the
    // error record at that point.
    if (!file.Open(path, FileMode::Read)) return Fail(ecSystem, errors::LastDetail(), errors::LastText());
    return LoadFromStreamByMode(file, progress, false);
  });
}

bool TXFiler::SaveToFile(const std::string& path, TXProgress* progress, bool raise) {
  return Run(ecWrite, progress, raise, [&] {
    std::string tempPath;
    TXFileStream file;
    // The temporary file sits beside the target, so the rename below stays within one directory.
    if (!CreateTemporaryBeside(path, file, tempPath)) return false;
    bool ok = SaveToStream(file, progress, false);
    // Syncing before the rename makes sure the new content is written before it replaces the old
    // file; errno carries the cause.
    if (ok && !file.Sync()) ok = Fail(ecWrite, errno, "cannot write \"" + path + "\"");
    file.Close();
    if (ok && ::rename(tempPath.c_str(), path.c_str()) != 0)
      ok = Fail(ecSystem, errno, "cannot replace \"" + path + "\": " + std::strerror(errno));
    // The temporary file is removed after any failure, including a failed rename, and the old file
    // is kept as it was.
    if (!ok) ::unlink(tempPath.c_str());
    return ok;
  });
}

// --- the static helpers

namespace {

// The error record is cleared first, so the ecNone check below only sees this operation. The filer
// is destroyed when the try block ends, and && skips the operation and AfterX once a step fails.
bool WithFiler(const TXFilerClass& filerClass, TXPersistent& obj, const TXFilerParams& params, bool load,
               const std::function<bool(TXFiler&)>& op) {
  errors::Clear();
  bool ok = false;
  try {
    std::unique_ptr<TXFiler> filer = filerClass();
    filer->Setup(&obj, params.selector, params.options);
    if (load) {
      ok = filer->BeforeLoad(params.progress, false) && op(*filer) && filer->AfterLoad(params.progress, false);
    } else {
      ok = filer->BeforeSave(params.progress, false) && op(*filer) && filer->AfterSave(params.progress, false);
    }
  } catch (const EXError& e) {
    errors::SetFirstError(e.code());
  } catch (const std::exception& e) {
    errors::SetFirstError(load ? ecRead : ecWrite, 0, std::string(load ? "load failed: " : "save failed: ") + e.what());
  }
  if (!ok && errors::LastCode() == ecNone) Fail(load ? ecRead : ecWrite, 0, load ? "load failed" : "save failed");
  if (!ok && params.raise) errors::Raise();
  return ok;
}

}  // namespace

bool TXFiler::LoadObjectFromStream(TXStream& stream, const TXFilerClass& filerClass, TXPersistent& obj,
                                   const TXFilerParams& params) {
  return WithFiler(filerClass, obj, params, true,
                   [&](TXFiler& f) { return f.LoadFromStreamByMode(stream, params.progress, false); });
}

bool TXFiler::LoadObjectFromRawString(std::span<const uint8_t> bytes, const TXFilerClass& filerClass,
                                      TXPersistent& obj, const TXFilerParams& params) {
  return WithFiler(filerClass, obj, params, true,
                   [&](TXFiler& f) { return f.LoadFromRawStringByMode(bytes, params.progress, false); });
}

bool TXFiler::LoadObjectFromFile(const std::string& path, const TXFilerClass& filerClass, TXPersistent& obj,
                                 const TXFilerParams& params) {
  struct stat st;
  // A stat that fails for any reason takes this branch, before any filer is created.
  if (::stat(path.c_str(), &st) != 0) {
    // Clearing first leaves only ecFileNotFound, with the path as its text.
    errors::Clear();
    Fail(ecFileNotFound, 0, path);
    if (params.raise) errors::Raise();
    return false;
  }
  return WithFiler(filerClass, obj, params, true,
                   [&](TXFiler& f) { return f.LoadFromFile(path, params.progress, false); });
}

bool TXFiler::SaveObjectToStream(TXStream& stream, const TXFilerClass& filerClass, TXPersistent& obj,
                                 const TXFilerParams& params) {
  return WithFiler(filerClass, obj, params, false,
                   [&](TXFiler& f) { return f.SaveToStream(stream, params.progress, false); });
}

bool TXFiler::SaveObjectToFile(const std::string& path, const TXFilerClass& filerClass, TXPersistent& obj,
                               const TXFilerParams& params) {
  return WithFiler(filerClass, obj, params, false,
                   [&](TXFiler& f) { return f.SaveToFile(path, params.progress, false); });
}

// --- TXTextFiler

TXTextFilerGroup::TXTextFilerGroup() { SetName("Text"); }

// The base Setup has emptied the list, so this text group bound to the root comes first, with no
// collection or list.
void TXTextFiler::Setup(TXPersistent* root, int selector, const TXOptionSet& options) {
  TXFiler::Setup(root, selector, options);
  Groups().Add<TXTextFilerGroup>(root);
}

namespace {

// The pieces of a concatenation of object texts: each begins at a line that
// begins with "<?xml" or "object " (nested blocks of form text are indented).
// Inside an XML text, up to its closing "</objects>", no piece begins: a
// stored string may hold line breaks followed by either word (a "<" of the
// string is written as "&lt;", so the closing tag cannot come from a string).
std::vector<std::string_view> SplitObjectTexts(std::string_view text) {
  // Byte offsets where pieces begin; any text before the first start belongs to no piece and is
  // dropped.
  std::vector<size_t> starts;
  bool inXml = false;
  for (size_t pos = 0; pos < text.size();) {
    // `line` runs to the end of the text, and starts_with only tests the beginning of the current
    // line; an XML text may start with a UTF-8 byte order mark.
    std::string_view line = text.substr(pos);
    const bool xml = line.starts_with("<?xml") || line.starts_with("\xEF\xBB\xBF<?xml");
    if (!inXml && (xml || line.starts_with("object "))) {
      starts.push_back(pos);
      inXml = xml;
    }
    size_t next = text.find('\n', pos);
    // The closing tag is only searched for within the current line, and that line may be the one
    // that opened the XML text.
    if (inXml && line.substr(0, next == std::string_view::npos ? line.size() : next - pos).find("</objects>") !=
                     std::string_view::npos)
      inXml = false;
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
  std::vector<std::string_view> pieces;
  for (size_t i = 0; i < starts.size(); ++i) {
    // For example "object A\n  x\nobject B\n" gives starts {0, 13} and the pieces "object A\n
    // x\n" and "object B\n".
    size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    pieces.push_back(text.substr(starts[i], end - starts[i]));
  }
  return pieces;
}

// The text of one object, passed through the group's after-read hook.
bool ReadPiece(TXFilerGroup& group, std::string_view piece, std::string& text) {
  // The piece is copied into a stream the hook may rewrite in place.
  TXMemoryStream stream(std::vector<uint8_t>(piece.begin(), piece.end()));
  if (!group.AfterReadText(stream)) return Fail(ecRead, 0, "the group refused an object text");
  // The hook may leave the position anywhere, so it is reset before the text is read.
  stream.SetPosition(0);
  return ReadStreamText(stream, text);
}

}  // namespace

// The whole stream is read into one string, and its pieces are taken in group order through the
// shared cursor `next`; a failed read stops before any group.
bool TXTextFiler::LoadFromStream(TXStream& stream, TXProgress* progress, bool raise) {
  std::string all;
  bool ok = ReadStreamText(stream, all);
  std::vector<std::string_view> pieces = SplitObjectTexts(all);
  size_t next = 0;
  ProgressMaximum(progress, static_cast<uint32_t>(pieces.size()));
  std::string text;
  for (const auto& g : Groups()) {
    if (!ok) break;
    // Write option 1, not a read option, is tested, which matches how SaveToStream decided to
    // write the group object.
    if (g->WriteOptions().test(1) && g->Object() && next < pieces.size()) {
      ok = g->BeforeReadObject() && ReadPiece(*g, pieces[next++], text) && LoadObjectTextInto(*g->Object(), text) &&
           g->AfterReadObject();
      ProgressStep(progress);
    }
    // A group with a collection or list takes every remaining piece, so groups after it receive
    // none and only their AfterReadGroup runs.
    for (; ok && next < pieces.size() && (g->Collection() || g->List()); ++next) {
      ok = ReadPiece(*g, pieces[next], text);
      TXPersistent* element = nullptr;
      if (ok && g->Collection()) {
        TXSpanStream piece(Bytes(text));
        element = CollectionItemFromStream(*g->Collection(), piece);
      } else if (ok) {
        std::unique_ptr<TXPersistent> obj = TextToObject(text);
        element = obj.get();
        // A failed Add or an unparsable text leaves `element` null, which fails the load below.
        if (obj && g->List()->Add(std::move(obj)) < 0) element = nullptr;
      }
      ok = element && g->AfterReadItem(*element);
      ProgressStep(progress);
    }
    // Runs for each group reached while the load is still good.
    ok = ok && g->AfterReadGroup();
  }
  if (!ok && errors::LastCode() == ecNone) Fail(ecRead, 0, "the object texts cannot be read");
  if (!ok && raise) errors::Raise();
  return ok;
}

bool TXTextFiler::SaveToStream(TXStream& stream, TXProgress* progress, bool raise) {
  bool ok = true;
  // The object is first serialized to memory and rewound, so the hook sees its text from the
  // start. It is rewound again after the hook and then copied, and the copy must cover the whole
  // size.
  auto write = [&](TXFilerGroup& g, const TXPersistent& obj) {
    TXMemoryStream text;
    ok = ObjectToStream(obj, text) && text.SetPosition(0) && g.BeforeWriteText(text) && text.SetPosition(0) &&
         stream.CopyFrom(text) == text.Size();
  };
  for (const auto& g : Groups()) {
    // Each group's BeforeWriteGroup runs before any of its content, and a false one stops the
    // save.
    if (!(ok = g->BeforeWriteGroup())) break;
    // The extra step is the group-object slot; it is counted even when write option 1 is clear.
    ProgressMaximum(progress, static_cast<uint32_t>(g->ElementCount() + 1));
    if (g->WriteOptions().test(1) && g->Object()) {
      ok = g->BeforeWriteObject();
      if (ok) write(*g, *g->Object());
      ProgressStep(progress);
    }
    for (int i = 0; ok && i < g->ElementCount(); ++i) {
      ok = g->BeforeWriteItem(g->Element(i));
      if (ok) write(*g, g->Element(i));
      ProgressStep(progress);
    }
    // After a failure, later groups are not written.
    if (!ok) break;
  }
  if (!ok && errors::LastCode() == ecNone) Fail(ecWrite, 0, "the object texts cannot be written");
  if (!ok && raise) errors::Raise();
  return ok;
}

}  // namespace kelo
