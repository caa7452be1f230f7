#pragma once

// The files of the Kelo desktop calendar that every installer carries:
//
//   kelo.ini          the calendar's settings: TXKeloIni as indented XML object
//                     text, deflated with zlib (the installer stores the bytes
//                     as they are)
//   tv.toc,           tables of contents of the calendar's editions: a
//   tv_trivanto.toc   container with the signature 250, 250, 0, 0, 0 "TocItem";
//                     group "Data" holds the TXTocData and one table per entry
//   default.xqnote    the quick notes shown on the desktop: a container with the
//                     signature 3000, 0, 0, 0, 0 "QuickNote"; group "Data" holds
//                     the TXQuickNotes and one table per note

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "persist/collection.h"
#include "persist/component.h"
#include "persist/stream_filer.h"

namespace kelo {

// --- settings

class TXKeloIni : public TXComponent {
  KELO_PERSISTENT(TXKeloIni)
 public:
  TXKeloIni();
  void Clear() override;
  bool AssignFrom(const TXPersistent& source) override;

  std::string m_docType;  // "KeloIni"
  int32_t m_docVer = 0;
  uint32_t m_lgID = 9;
  std::string m_edition;         // the edition whose table of contents applies
  bool m_showCalendar = true;    // the month calendar over the picture
  bool m_showNotes = true;       // the quick notes
  bool m_showIcons = true;       // the control icons
  int32_t m_changeMinutes = 0;   // a new picture every so many minutes; 0: one a day
  bool m_shuffle = false;        // pictures in random order instead of the package's
  int32_t m_firstDayOfWeek = 1;  // 1 Monday .. 7 Sunday
  bool m_startWithSession = true;
  std::string m_package;  // the package shown; empty: every package in Pictures
};

// --- tables of contents

// One entry of an edition's table of contents: a part of the calendar the
// calendar's menu offers.
class TXTocItem : public TXPersistentItem {
  KELO_PERSISTENT(TXTocItem)
 public:
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

  std::string m_caption;  // as the menu shows it
  std::string m_kind;     // "calendar", "notes", "pictures", "link"
  std::string m_url;      // for links
  bool m_enabled = true;
};

class TXTocCollection : public TXOwnedCollection {
  KELO_PERSISTENT(TXTocCollection)
 public:
  explicit TXTocCollection(TXPersistent* owner = nullptr);
  TXTocItem& Item(int index) const { return static_cast<TXTocItem&>(TXOwnedCollection::Item(index)); }
  TXTocItem& Add() { return static_cast<TXTocItem&>(*TXOwnedCollection::Add()); }
};

// An edition's table of contents: its names and its entries (not published:
// the filer stores them one table each).
class TXTocData : public TXFilerableObject {
  KELO_PERSISTENT(TXTocData)
 public:
  TXTocData();
  ~TXTocData() override;
  TXTocCollection& Items() const { return *m_items; }
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

  std::string m_title;
  std::string m_edition;
  std::string m_publisher;

 private:
  std::unique_ptr<TXTocCollection> m_items;
};

// --- quick notes

class TXQuickNoteItem : public TXPersistentItem {
  KELO_PERSISTENT(TXQuickNoteItem)
 public:
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

  std::string m_text;   // lines separated by CR LF
  int32_t m_color = 0;  // the note's paper, red in the low byte
  int32_t m_left = 0;   // place and size on the desktop, in pixels
  int32_t m_top = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  double m_created = 0;  // date-time
  bool m_visible = true;
};

class TXQuickNoteCollection : public TXOwnedCollection {
  KELO_PERSISTENT(TXQuickNoteCollection)
 public:
  explicit TXQuickNoteCollection(TXPersistent* owner = nullptr);
  TXQuickNoteItem& Item(int index) const { return static_cast<TXQuickNoteItem&>(TXOwnedCollection::Item(index)); }
  TXQuickNoteItem& Add() { return static_cast<TXQuickNoteItem&>(*TXOwnedCollection::Add()); }
};

class TXQuickNotes : public TXFilerableObject {
  KELO_PERSISTENT(TXQuickNotes)
 public:
  TXQuickNotes();
  ~TXQuickNotes() override;
  TXQuickNoteCollection& Notes() const { return *m_notes; }
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

  std::string m_title;

 private:
  std::unique_ptr<TXQuickNoteCollection> m_notes;
};

// --- the files of the tables of contents and notes

// Each file is a container with a signature of its own, holding one group
// "Data": the root object's table and one table per entry.
class TXTocFiler : public TXRStreamFiler {
 public:
  TXTocFiler();
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override;
};

class TXQuickNotesFiler : public TXRStreamFiler {
 public:
  TXQuickNotesFiler();
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override;
};

bool WriteTocFile(TXTocData& toc, std::vector<uint8_t>& bytes);
// False (with the code recorded: 41 another kind of file, 44 damaged) unless
// the whole file was read.
bool ReadTocFile(TXStream& stream, TXTocData& toc);
bool WriteQuickNotesFile(TXQuickNotes& notes, std::vector<uint8_t>& bytes);
bool ReadQuickNotesFile(TXStream& stream, TXQuickNotes& notes);

// The settings as the file holds them: indented XML, deflated.
bool WriteKeloIniFile(const TXKeloIni& settings, std::vector<uint8_t>& bytes);
// Reads a settings file (deflated or plain XML, or form text).
bool ReadKeloIniFile(std::span<const uint8_t> bytes, TXKeloIni& settings);

// Registers the classes of the calendar's files.
void RegisterCalendarFileClasses(TXClassRegistry& registry);

}  // namespace kelo
