#pragma once

// Filers: objects that save a root object and the collections hanging from it
// to a string, a stream or a file, and load them back, through a list of
// filer groups. A filer lives for one operation:
//
//   create -> Setup(root, selector, options) (the filer class adds its groups)
//          -> BeforeLoad / BeforeSave -> the operation -> AfterLoad / AfterSave -> free
//
// which is what the static helpers (TXFiler::LoadObjectFromFile and friends)
// do. Operations return bool; the reason of a failure is in the thread's error
// record (4 a file could not be opened or created, 31 a file to load does not
// exist, 44 load failed, 45 save failed), raised as EXError when the raise flag
// is set. Groups never own the objects they are bound to.
//
// Concrete filers: TXMLFiler (persist/xml_filer.h), TXTextFiler (below), the
// stream filer over containers.

#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress.h"
#include "core/stream.h"
#include "persist/collection.h"
#include "persist/object_list.h"
#include "persist/persistent.h"

namespace kelo {

// A set of small integers 0..255 (stored as 32 bytes where a format keeps it).
using TXOptionSet = std::bitset<256>;
TXOptionSet MakeOptions(std::initializer_list<int> members);

// Load modes.
inline constexpr int lmReplace = 0;      // clear every group's collection, then load
inline constexpr int lmMerge = 1;        // load on top of what is there
inline constexpr int lmAlternative = 2;  // the filer class's alternative load path

class TXFiler;

class TXFilerGroup {
 public:
  TXFilerGroup();
  virtual ~TXFilerGroup();
  TXFilerGroup(const TXFilerGroup&) = delete;
  TXFilerGroup& operator=(const TXFilerGroup&) = delete;

  TXFiler* Filer() const { return m_filer; }
  const std::string& Name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }

  // The bound object and collection or object list (each may be null).
  TXPersistent* Object() const { return m_object; }
  TXOwnedCollection* Collection() const { return m_collection; }
  TXObjectList* List() const { return m_list; }
  void Bind(TXPersistent* object, TXOwnedCollection* collection, TXObjectList* list = nullptr);
  // The elements of the bound collection or object list.
  int ElementCount() const;
  TXPersistent& Element(int index) const;

  // Element names to load; empty: all.
  std::vector<std::string>& NameFilter() { return m_nameFilter; }
  const std::vector<std::string>& NameFilter() const { return m_nameFilter; }
  bool PassesNameFilter(std::string_view name) const;

  // Their meaning is the filer class's. Defaults: read {1, 2, 3, 4}, write {1, 3}.
  TXOptionSet& ReadOptions() { return m_readOptions; }
  TXOptionSet& WriteOptions() { return m_writeOptions; }
  const TXOptionSet& ReadOptions() const { return m_readOptions; }
  const TXOptionSet& WriteOptions() const { return m_writeOptions; }

  // Calls ClearHook, then empties the bound collection or object list.
  void Clear();

  // Hooks (all succeed or do nothing by default), in the order filer classes call them.
  virtual bool AfterReadText(TXStream& text);    // may transform an object's text after reading
  virtual bool BeforeWriteText(TXStream& text);  // ... before writing
  virtual void ClearHook();
  virtual bool BeforeReadObject();
  virtual bool AfterReadObject();  // validation of the group object
  virtual bool BeforeWriteObject();
  virtual bool AfterReadItem(TXPersistent& item);
  virtual bool BeforeWriteItem(TXPersistent& item);
  virtual bool AfterReadGroup();
  virtual bool BeforeWriteGroup();

 private:
  friend class TXFilerGroupList;
  TXFiler* m_filer = nullptr;
  std::string m_name;
  TXPersistent* m_object = nullptr;
  TXOwnedCollection* m_collection = nullptr;
  TXObjectList* m_list = nullptr;
  std::vector<std::string> m_nameFilter;
  TXOptionSet m_readOptions;
  TXOptionSet m_writeOptions;
};

// The filer's owning list of groups.
class TXFilerGroupList {
 public:
  explicit TXFilerGroupList(TXFiler& filer) : m_filer(filer) {}

  // Binds the group and appends it.
  TXFilerGroup& AddGroup(std::unique_ptr<TXFilerGroup> group, TXPersistent* object,
                         TXOwnedCollection* collection = nullptr, TXObjectList* list = nullptr,
                         std::string name = {});
  template <class G>
  G& Add(TXPersistent* object, TXOwnedCollection* collection = nullptr, TXObjectList* list = nullptr,
         std::string name = {}) {
    return static_cast<G&>(AddGroup(std::make_unique<G>(), object, collection, list, std::move(name)));
  }

  int Count() const { return static_cast<int>(m_groups.size()); }
  TXFilerGroup& operator[](int index) const { return *m_groups.at(static_cast<size_t>(index)); }
  TXFilerGroup* Find(std::string_view name) const;  // case-insensitive
  void Clear() { m_groups.clear(); }
  auto begin() const { return m_groups.begin(); }
  auto end() const { return m_groups.end(); }

 private:
  TXFiler& m_filer;
  std::vector<std::unique_ptr<TXFilerGroup>> m_groups;
};

using TXFilerClass = std::function<std::unique_ptr<TXFiler>()>;
template <class F>
TXFilerClass FilerClass() {
  return [] { return std::make_unique<F>(); };
}

// The arguments every static helper takes besides source and object.
struct TXFilerParams {
  bool raise = false;
  TXProgress* progress = nullptr;
  TXOptionSet options;
  int selector = 0;
};

class TXFiler {
 public:
  TXFiler();
  virtual ~TXFiler();
  TXFiler(const TXFiler&) = delete;
  TXFiler& operator=(const TXFiler&) = delete;

  TXPersistent* Root() const { return m_root; }
  int Selector() const { return m_selector; }
  const TXOptionSet& Options() const { return m_options; }
  TXFilerGroupList& Groups() { return m_groups; }
  const TXFilerGroupList& Groups() const { return m_groups; }
  int LoadMode() const { return m_loadMode; }
  void SetLoadMode(int mode) { m_loadMode = mode; }
  int64_t BaseOffset() const { return m_baseOffset; }
  void SetBaseOffset(int64_t offset) { m_baseOffset = offset; }

  virtual bool BeforeLoad(TXProgress* progress = nullptr, bool raise = false);
  virtual bool AfterLoad(TXProgress* progress = nullptr, bool raise = false);
  virtual bool BeforeSave(TXProgress* progress = nullptr, bool raise = false);
  virtual bool AfterSave(TXProgress* progress = nullptr, bool raise = false);

  // Stores root, selector and options and empties the group list; filer
  // classes add their groups here.
  virtual void Setup(TXPersistent* root, int selector, const TXOptionSet& options);

  // Loading. The string and raw-string forms wrap the bytes in a stream and
  // call the stream form; all of them finish the progress object.
  virtual bool LoadFromString(std::string_view text, TXProgress* progress = nullptr, bool raise = false);
  virtual bool LoadFromRawString(std::span<const uint8_t> bytes, TXProgress* progress = nullptr, bool raise = false);
  // Abstract here: fails with ecRead.
  virtual bool LoadFromStream(TXStream& stream, TXProgress* progress = nullptr, bool raise = false);
  // The alternative load path (mode 2); no filer of this library provides one.
  virtual bool LoadAltFromString(std::string_view text, TXProgress* progress = nullptr, bool raise = false);
  virtual bool LoadAltFromRawString(std::span<const uint8_t> bytes, TXProgress* progress = nullptr,
                                    bool raise = false);
  virtual bool LoadAltFromStream(TXStream& stream, TXProgress* progress = nullptr, bool raise = false);
  virtual bool LoadFromStringByMode(std::string_view text, TXProgress* progress = nullptr, bool raise = false);
  virtual bool LoadFromRawStringByMode(std::span<const uint8_t> bytes, TXProgress* progress = nullptr,
                                       bool raise = false);

  // Saving. SaveToString gives UTF-8 text.
  virtual bool SaveToString(std::string& text, TXProgress* progress = nullptr, bool raise = false);
  virtual bool SaveToRawString(std::vector<uint8_t>& bytes, TXProgress* progress = nullptr, bool raise = false);
  // Abstract here: fails with ecWrite.
  virtual bool SaveToStream(TXStream& stream, TXProgress* progress = nullptr, bool raise = false);
  // Abstract here: fail with ecWrite (the stream filer provides them).
  virtual bool UpdateFile(const std::string& path, TXProgress* progress = nullptr, bool raise = false);
  virtual bool AppendToFile(const std::string& path, TXProgress* progress = nullptr, bool raise = false);

  // Mode 0 clears every group (also when the stream then turns out to be
  // unreadable) and loads, 1 loads, 2 takes the alternative path; any other
  // mode fails with ecRead.
  bool LoadFromStreamByMode(TXStream& stream, TXProgress* progress = nullptr, bool raise = false);
  // Opens the file read-only and loads it by mode; ecSystem (4) when it cannot be opened.
  bool LoadFromFile(const std::string& path, TXProgress* progress = nullptr, bool raise = false);
  // Saves into a new file beside `path` that replaces it only when the save
  // succeeded, so the old file is never left half-written; ecSystem (4) when
  // the file cannot be created.
  bool SaveToFile(const std::string& path, TXProgress* progress = nullptr, bool raise = false);
  // Clears every group.
  void ClearGroups();

  // One operation with a new filer of `filerClass`, set up with the object.
  static bool LoadObjectFromStream(TXStream& stream, const TXFilerClass& filerClass, TXPersistent& obj,
                                   const TXFilerParams& params = {});
  static bool LoadObjectFromRawString(std::span<const uint8_t> bytes, const TXFilerClass& filerClass,
                                      TXPersistent& obj, const TXFilerParams& params = {});
  // ecFileNotFound (31) with the file name when the file does not exist.
  static bool LoadObjectFromFile(const std::string& path, const TXFilerClass& filerClass, TXPersistent& obj,
                                 const TXFilerParams& params = {});
  static bool SaveObjectToStream(TXStream& stream, const TXFilerClass& filerClass, TXPersistent& obj,
                                 const TXFilerParams& params = {});
  static bool SaveObjectToFile(const std::string& path, const TXFilerClass& filerClass, TXPersistent& obj,
                               const TXFilerParams& params = {});

 protected:
  // Forgets what the previous operation left behind; called before every load and save.
  virtual void ResetTransient() {}
  // Runs one operation: exceptions become a false result (ecRead or ecWrite
  // when nothing else was recorded), the progress object is finished, and a
  // failure is raised when `raise` is set.
  bool Run(int32_t failCode, TXProgress* progress, bool raise, const std::function<bool()>& op);

 private:
  TXPersistent* m_root = nullptr;
  int m_selector = 0;
  TXOptionSet m_options;
  TXFilerGroupList m_groups;
  int m_loadMode = lmReplace;
  int64_t m_baseOffset = 0;
};

// A filer whose save result is the concatenation, in group order, of each
// group's object text followed by one text per element of its collection or
// object list (object texts in the current form). Loading splits such a text
// at the start of each object text (a line beginning "<?xml" or "object ")
// and reads the pieces back in the same order: the group object first when
// write option 1 is set, then one element per piece.
class TXTextFilerGroup : public TXFilerGroup {
 public:
  TXTextFilerGroup();
};

class TXTextFiler : public TXFiler {
 public:
  // Adds one TXTextFilerGroup bound to the root object; filer classes that
  // store collections beside it bind further groups.
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override;
  bool LoadFromStream(TXStream& stream, TXProgress* progress = nullptr, bool raise = false) override;
  bool SaveToStream(TXStream& stream, TXProgress* progress = nullptr, bool raise = false) override;
};

}  // namespace kelo
