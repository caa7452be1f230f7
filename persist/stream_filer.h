#pragma once

// The stream filer: stores a root object and the collections hanging from it in
// a container (persist/container_stream.h). Each filer group becomes one named
// group of the container; the group's object is stored as the group's first
// item table, and each element of its bound collection or object list as one
// further item table. Every table holds the element's object text plus
// optional extras (data streams, strings, other objects) located through a data
// index (persist/stream_filer_index.h):
//
//   table            entry 0            entry 1            entry 2          from the extras base on
//   group object     -3 object text     -6 data index      extras (base 2)
//   collection item  -1 filer name      -4 item text       -6 data index    extras (base 3)
//   component        -1 (empty)         -5 component text  -6 data index    extras (base 3)
//   other object     -1 filer name      -3 object text     -6 data index    extras (base 3)
//
// Extras are -2 data streams, -1 strings and -3 objects' texts. A table always
// declares (extras base + registered extras) entries; an entry not written (the
// data index when extras are off) stays all zero.
//
// Read options of a stream group (default {1, 2, 3, 4}): 1 read the group
// object, 2 its extras, 4 each item's extras. Write options (default {1, 2, 4}):
// 1 write the group object, 2 its extras, 3 let the group object embed its
// binary data in its own text, 4 write each item's extras, 5 let each item
// embed its binary data.
//
// Errors: 41 the container's signature or a CRC, 43 an unsupported descriptor,
// 44 a table, entry or text could not be read or a hook refused, 45 a table or
// entry could not be written or a hook refused, -1 an element skipped by the
// name filter (not a failure). A group that fails leaves its code in the
// thread's error record and the filer goes on with the next group: loading and
// saving return false only when the container cannot be opened (or its
// signature is refused), so callers that care inspect the recorded code.
//
// Two stricter ways of loading sit beside that lenient walk:
// - strict (SetStrict): all or nothing. The container must end with its end
//   record, and the first group object or element that cannot be read whole
//   fails the load, with a message naming the section ("section \"Display\"")
//   or the element ("picture 3" for a picture, "item 3 of section \"G\"" for
//   others) and the cause. Callers then discard what was read.
// - salvage (SetSalvage): whatever can be read is kept. The records before a
//   structural fault of the container are read, an element that cannot be read
//   is left out and the walk goes on with the next one, and every loss is
//   described in the report, one line each.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "persist/container_stream.h"
#include "persist/filer.h"
#include "persist/stream_filer_index.h"

namespace kelo {

class TXRStreamFilerGroup : public TXFilerGroup {
 public:
  TXRStreamFilerGroup();
  ~TXRStreamFilerGroup() override;

  uint32_t ObjectTableKind() const { return m_objectTableKind; }
  uint32_t ItemTableKind() const { return m_itemTableKind; }
  void SetTableKinds(uint32_t objectTable, uint32_t itemTable) {
    m_objectTableKind = objectTable;
    m_itemTableKind = itemTable;
  }
  uint16_t ObjectExtrasBase() const { return m_objectExtrasBase; }
  uint16_t ItemExtrasBase() const { return m_itemExtrasBase; }
  // The entry count of the table being processed.
  uint16_t EntryCount() const { return m_entryCount; }
  TXDataIndex& DataIndex() const { return *m_dataIndex; }

  // Whether this group's tables start with a group object table: write option 1
  // and a bound object.
  bool HasObjectTable() const;
  // How messages name the element stored `number`-th (from 1) in this group.
  virtual std::string ElementLabel(size_t number) const;
  // How many element tables the container held for this group in the last load
  // (read or not).
  size_t ElementsStored() const { return m_elementsStored; }

  // The group's part of a save and a load (called by TXRStreamFiler for each
  // group in order). Saving writes the object table and one table per element;
  // loading reads them back. False (with the code recorded) when the group
  // failed; a group missing from the container is skipped (false, nothing recorded).
  virtual bool SaveGroup(TXRStream& container, TXProgress* progress);
  virtual bool LoadGroup(TXRStream& container, TXProgress* progress);

 protected:
  // Hooks, empty here: register the extras to write (DataIndex().Register) and
  // bind the extras to read (DataIndex().Bind) for the group object and for an
  // element.
  virtual void RegisterObjectExtras();
  virtual void BindObjectExtras();
  virtual void RegisterItemExtras(TXPersistent& item);
  virtual void BindItemExtras(TXPersistent& item);
  // Writes an extra whose target is none of stream, string or object into the
  // open table (for example with another filer); the base writes an empty entry.
  virtual bool WriteUnboundObjectExtra(TXRStream& container, TXDataIndexItem& entry);
  virtual bool WriteUnboundItemExtra(TXPersistent& item, TXRStream& container, TXDataIndexItem& entry);

  virtual bool ReadObjectExtras(TXRStream& container);
  virtual bool ReadObjectTable(TXRStream& container);
  virtual bool WriteObjectExtras(TXRStream& container);
  virtual bool WriteObjectTable(TXRStream& container);
  virtual bool ReadItemExtras(TXPersistent& item, TXRStream& container, size_t table);
  virtual bool WriteItemExtras(TXPersistent& item, TXRStream& container);
  // Reads the element stored in `table` into the bound collection or list.
  virtual bool ReadItem(TXRStream& container, size_t table, TXProgress* progress);
  virtual bool WriteItem(TXPersistent& item, TXRStream& container, TXProgress* progress);

  void SetExtrasBases(uint16_t objectBase, uint16_t itemBase) {
    m_objectExtrasBase = objectBase;
    m_itemExtrasBase = itemBase;
  }

 private:
  // Reads entry `entry` of `table` (which must have |id| == expectedId) into `text`
  // and passes it through the after-read hook.
  bool ReadText(TXRStream& container, size_t table, size_t entry, int32_t expectedId, TXMemoryStream& text);
  // Reads the data index at `entry` of `table` into DataIndex(); true with no
  // entries when the table holds none.
  bool ReadDataIndex(TXRStream& container, size_t table, size_t entry);
  // Reads the bound extras of the data index from `table`.
  bool ReadBoundExtras(TXRStream& container, size_t table);
  // Writes the data index and then every registered extra into the open table.
  bool WriteExtras(TXRStream& container, TXPersistent* item);
  // Removes an element read by ReadItem again.
  void RemoveElement(TXPersistent& element);
  // Reads the elements of tables `start` on; a failing element fails the group
  // unless the filer salvages, which leaves it out and reports it.
  bool LoadElements(TXRStream& container, size_t start, TXProgress* progress);

  uint32_t m_objectTableKind = 3;
  uint32_t m_itemTableKind = 4;
  uint16_t m_objectExtrasBase = 2;
  uint16_t m_itemExtrasBase = 3;
  uint16_t m_entryCount = 0;
  size_t m_elementsStored = 0;
  std::unique_ptr<TXDataIndex> m_dataIndex;
};

class TXRStreamFiler : public TXFiler {
 public:
  TXRStreamFiler();
  ~TXRStreamFiler() override;

  // Written into the header of new containers and expected from the containers
  // read; an empty signature writes nothing and accepts any container.
  const TXFormatSignature& Signature() const { return m_signature; }
  void SetSignature(const TXFormatSignature& signature) { m_signature = signature; }
  // The level of the compressed entries of the containers it writes.
  void SetCompressionLevel(TXZCompressionLevel level) { m_level = level; }
  TXZCompressionLevel CompressionLevel() const { return m_level; }

  bool LoadFromStream(TXStream& stream, TXProgress* progress = nullptr, bool raise = false) override;
  bool SaveToStream(TXStream& stream, TXProgress* progress = nullptr, bool raise = false) override;
  // An existing file is opened read/write, its groups and tables are read, and
  // every group is saved into it (existing groups get their new tables behind
  // the data; missing groups are added). A missing file is saved as SaveToFile.
  bool UpdateFile(const std::string& path, TXProgress* progress = nullptr, bool raise = false) override;
  // An existing file gets every group saved as a new group behind its data; a
  // missing file is saved as SaveToFile.
  bool AppendToFile(const std::string& path, TXProgress* progress = nullptr, bool raise = false) override;

  // True when the signature is empty, or the five values match and (when the
  // filer's name is not empty) the name does.
  bool CheckSignature(const TXRStream& container) const;
  // Writes the signature into the header of an open container (when not empty).
  bool WriteSignature(TXRStream& container) const;
  // All-or-nothing loading (see the top of this file); off by default.
  void SetStrict(bool strict) { m_strict = strict; }
  bool Strict() const { return m_strict; }
  // Groups (by name) that a strict load requires the container to hold; by
  // default a group the container lacks is skipped.
  void SetRequiredGroups(std::vector<std::string> names) { m_required = std::move(names); }
  // Salvaging loads: `report` (not owned; null turns salvaging off) receives one
  // line per loss. Salvaging overrides strictness.
  void SetSalvage(std::vector<std::string>* report) { m_salvage = report; }
  std::vector<std::string>* SalvageReport() const { return m_salvage; }

  // Load or save every stream group in order. Saving goes on past a failing
  // group and returns false when any failed. Loading goes on past a failing
  // group and returns true, except in strict mode, where the first failing
  // group ends the walk with false.
  bool LoadGroups(TXRStream& container, TXProgress* progress);
  bool SaveGroups(TXRStream& container, TXProgress* progress);

 protected:
  // The container class this filer reads and writes.
  virtual std::unique_ptr<TXRStream> CreateContainer() const;

 private:
  // Opens a container on a file with `open`, then saves every group into it.
  bool SaveIntoFile(const std::string& path, TXProgress* progress, bool raise, bool append);
  std::unique_ptr<TXRStream> NewContainer() const;

  TXFormatSignature m_signature;
  TXZCompressionLevel m_level = zcDefault;
  bool m_strict = false;
  std::vector<std::string> m_required;
  std::vector<std::string>* m_salvage = nullptr;
};

}  // namespace kelo
