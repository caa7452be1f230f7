/*
 * Defines the persistent classes of the calendar's settings, tables of contents and quick notes,
 * and the functions that turn them into file bytes and back. The settings are a component whose
 * published properties are written as indented XML with every value included, then deflated. They
 * are read back through DecodeObjectTextFile and ReadRootText. A table of contents and a
 * quick-notes object each own an item collection. Their filers add one "Data" group pointing at
 * the root and that collection. WriteContainer and ReadContainer run a filer over a stream and
 * judge success by both the filer's result and the recorded error code.
 */
#include "package/calendar_files.h"

#include "core/errors.h"
#include "persist/object_text.h"
#include "persist/property_copy.h"
#include "persist/xml_object_format.h"
#include "persist/zlib_codec.h"

namespace kelo {

// --- settings

const TXClassInfo& TXKeloIni::StaticClass() {
  using I = TXKeloIni;
  // Each property pairs a file name with a member and, for numbers and flags, the default that
  // ResetPublished restores. The strings get no default here. DocVer's declared 0 is replaced by
  // Clear, so a fresh object holds 1.
  static const TXClassInfo info = TXClassBuilder<I, TXComponent>("TXKeloIni")
                                      .String("DocType", &I::m_docType)
                                      .Int("DocVer", &I::m_docVer, 0)
                                      .Int("lgID", &I::m_lgID, 9)
                                      .String("Edition", &I::m_edition)
                                      .Bool("ShowCalendar", &I::m_showCalendar, true)
                                      .Bool("ShowNotes", &I::m_showNotes, true)
                                      .Bool("ShowIcons", &I::m_showIcons, true)
                                      .Int("ChangeMinutes", &I::m_changeMinutes, 0)
                                      .Bool("Shuffle", &I::m_shuffle, false)
                                      .Int("FirstDayOfWeek", &I::m_firstDayOfWeek, 1)
                                      .Bool("StartWithSession", &I::m_startWithSession, true)
                                      .String("Package", &I::m_package)
                                      .Build();
  return info;
}

// The qualified call binds to this class's Clear, so the settings start from the declared defaults
// plus the document name, version and edition set there.
TXKeloIni::TXKeloIni() { TXKeloIni::Clear(); }

void TXKeloIni::Clear() {
  // Resetting comes first so the three assignments below overwrite the declared defaults instead
  // of being undone by them.
  ResetPublished(*this);
  // A new settings file names its document and edition: values of its own, not the declared
  // defaults, so that they are written.
  m_docType = "KeloIni";
  m_docVer = 1;
  m_edition = "Trivanto";
}

bool TXKeloIni::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

// --- tables of contents

const TXClassInfo& TXTocItem::StaticClass() {
  using T = TXTocItem;
  static const TXClassInfo info = TXClassBuilder<T, TXPersistentItem>("TXTocItem")
                                      .String("Caption", &T::m_caption)
                                      .String("Kind", &T::m_kind)
                                      .String("URL", &T::m_url)
                                      .Bool("Enabled", &T::m_enabled, true)
                                      .Build();
  return info;
}

bool TXTocItem::AssignFrom(const TXPersistent& source) {
  return AssignPublishedAfter<TXTocItem, TXPersistentItem>(*this, source);
}

void TXTocItem::Clear() { ResetPublishedAfter<TXTocItem, TXPersistentItem>(*this); }

const TXClassInfo& TXTocCollection::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXTocCollection, TXOwnedCollection>("TXTocCollection").Build();
  return info;
}

// Ties the collection to TXTocItem, so Add creates table-of-contents entries, and to the owner
// passed in, which TXTocData sets to itself.
TXTocCollection::TXTocCollection(TXPersistent* owner) : TXOwnedCollection(TXTocItem::StaticClass(), owner) {}

const TXClassInfo& TXTocData::StaticClass() {
  using T = TXTocData;
  static const TXClassInfo info = TXClassBuilder<T, TXFilerableObject>("TXTocData")
                                      .String("Title", &T::m_title)
                                      .String("Edition", &T::m_edition)
                                      .String("Publisher", &T::m_publisher)
                                      .Build();
  return info;
}

// The collection is created once with this object as owner and lives as long as it; Clear and
// AssignFrom only change its entries.
TXTocData::TXTocData() : m_items(std::make_unique<TXTocCollection>(this)) {}
TXTocData::~TXTocData() = default;

// The items are stored as the collection's own entries, not as a property.
bool TXTocData::AssignFrom(const TXPersistent& source) {
  // The entries are copied only after the published properties were, so a failed assign returns
  // false with the entries unchanged.
  if (!AssignPublishedAfter<TXTocData, TXFilerableObject>(*this, source)) return false;
  m_items->Assign(*static_cast<const TXTocData&>(source).m_items);
  return true;
}

void TXTocData::Clear() {
  ResetPublishedAfter<TXTocData, TXFilerableObject>(*this);
  // The property reset does not reach the collection, so its entries are emptied separately.
  m_items->Clear();
}

// --- quick notes

const TXClassInfo& TXQuickNoteItem::StaticClass() {
  using N = TXQuickNoteItem;
  static const TXClassInfo info = TXClassBuilder<N, TXPersistentItem>("TXQuickNoteItem")
                                      .String("Text", &N::m_text)
                                      .Color("Color", &N::m_color, 0)
                                      .Int("Left", &N::m_left, 0)
                                      .Int("Top", &N::m_top, 0)
                                      .Int("Width", &N::m_width, 0)
                                      .Int("Height", &N::m_height, 0)
                                      .Float("Created", &N::m_created, 0.0)
                                      .Bool("Visible", &N::m_visible, true)
                                      .Build();
  return info;
}

bool TXQuickNoteItem::AssignFrom(const TXPersistent& source) {
  return AssignPublishedAfter<TXQuickNoteItem, TXPersistentItem>(*this, source);
}

void TXQuickNoteItem::Clear() { ResetPublishedAfter<TXQuickNoteItem, TXPersistentItem>(*this); }

const TXClassInfo& TXQuickNoteCollection::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXQuickNoteCollection, TXOwnedCollection>("TXQuickNoteCollection").Build();
  return info;
}

TXQuickNoteCollection::TXQuickNoteCollection(TXPersistent* owner)
    : TXOwnedCollection(TXQuickNoteItem::StaticClass(), owner) {}

const TXClassInfo& TXQuickNotes::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXQuickNotes, TXFilerableObject>("TXQuickNotes").String("Title", &TXQuickNotes::m_title).Build();
  return info;
}

// As with TXTocData, the notes collection is owned by this object for its whole life and only its
// entries change.
TXQuickNotes::TXQuickNotes() : m_notes(std::make_unique<TXQuickNoteCollection>(this)) {}
TXQuickNotes::~TXQuickNotes() = default;

// The notes are stored as the collection's own entries, not as a property.
bool TXQuickNotes::AssignFrom(const TXPersistent& source) {
  if (!AssignPublishedAfter<TXQuickNotes, TXFilerableObject>(*this, source)) return false;
  m_notes->Assign(*static_cast<const TXQuickNotes&>(source).m_notes);
  return true;
}

void TXQuickNotes::Clear() {
  ResetPublishedAfter<TXQuickNotes, TXFilerableObject>(*this);
  m_notes->Clear();
}

// --- the files of the tables of contents and notes

namespace {

// Saves `root` with filer class F into a memory stream and hands over its bytes. `bytes` is
// replaced only on success; on failure it keeps what it held.
template <class F>
bool WriteContainer(TXPersistent& root, std::vector<uint8_t>& bytes) {
  TXMemoryStream stream;
  // Clearing the error state first means the check below sees only errors raised by this save; a
  // code left from an earlier operation would otherwise fail the write.
  errors::Clear();
  // A save can return true yet have recorded an error, so both are checked.
  if (!TXFiler::SaveObjectToStream(stream, FilerClass<F>(), root) || errors::LastCode() != ecNone) return false;
  bytes = stream.TakeBytes();
  return true;
}

template <class F>
bool ReadContainer(TXStream& stream, TXPersistent& root) {
  // The same reset as when writing, so LastCode reflects this load only.
  errors::Clear();
  // The filer reads on past a group that fails; a file of the calendar counts
  // only when it was read whole.
  return TXFiler::LoadObjectFromStream(stream, FilerClass<F>(), root) &&
         (errors::LastCode() == ecNone || errors::LastCode() == ecSkipped);
}

}  // namespace

TXTocFiler::TXTocFiler() { SetSignature({{250, 250, 0, 0, 0}, "TocItem"}); }

void TXTocFiler::Setup(TXPersistent* root, int selector, const TXOptionSet& options) {
  // The base setup runs first. The "Data" group is then added only for a TXTocData root, with the
  // root and its entry collection; any other root gets no data group.
  TXRStreamFiler::Setup(root, selector, options);
  if (auto* toc = dynamic_cast<TXTocData*>(root))
    Groups().Add<TXRStreamFilerGroup>(toc, &toc->Items(), nullptr, "Data");
}

TXQuickNotesFiler::TXQuickNotesFiler() { SetSignature({{3000, 0, 0, 0, 0}, "QuickNote"}); }

void TXQuickNotesFiler::Setup(TXPersistent* root, int selector, const TXOptionSet& options) {
  // As for tables of contents, but with the notes collection of a TXQuickNotes root.
  TXRStreamFiler::Setup(root, selector, options);
  if (auto* notes = dynamic_cast<TXQuickNotes*>(root))
    Groups().Add<TXRStreamFilerGroup>(notes, &notes->Notes(), nullptr, "Data");
}

bool WriteTocFile(TXTocData& toc, std::vector<uint8_t>& bytes) { return WriteContainer<TXTocFiler>(toc, bytes); }
bool ReadTocFile(TXStream& stream, TXTocData& toc) { return ReadContainer<TXTocFiler>(stream, toc); }
bool WriteQuickNotesFile(TXQuickNotes& notes, std::vector<uint8_t>& bytes) {
  return WriteContainer<TXQuickNotesFiler>(notes, bytes);
}
bool ReadQuickNotesFile(TXStream& stream, TXQuickNotes& notes) {
  return ReadContainer<TXQuickNotesFiler>(stream, notes);
}

bool WriteKeloIniFile(const TXKeloIni& settings, std::vector<uint8_t>& bytes) {
  std::string text;
  // Every value is written, so that the file shows what can be set.
  if (!WriteXmlObject(settings, text, {.indent = true, .writeDefaults = true})) return false;
  // Emptied only after the XML was written, so a failed XML write leaves the caller's bytes as
  // they were.
  bytes.clear();
  // Level -1 asks zlib for its default compression. When deflating fails, Fail is called with
  // ecWrite and the message, and its result becomes the return value.
  return ZDeflate(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), -1, bytes) ||
         Fail(ecWrite, 0, "cannot compress the calendar's settings");
}

bool ReadKeloIniFile(std::span<const uint8_t> bytes, TXKeloIni& settings) {
  std::string text;
  // Decoding must succeed before the text is parsed; if it fails, ReadRootText is not called and
  // `settings` is left as it was.
  return DecodeObjectTextFile(bytes, text) && ReadRootText(text, settings);
}

// Registers the settings class and the root and item classes of both kinds of file with the given
// registry.
void RegisterCalendarFileClasses(TXClassRegistry& registry) {
  registry.Register<TXKeloIni>();
  registry.Register<TXTocItem>();
  registry.Register<TXTocData>();
  registry.Register<TXQuickNoteItem>();
  registry.Register<TXQuickNotes>();
}

}  // namespace kelo
