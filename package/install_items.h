#pragma once

// The items of an install script: what the setup program does, one action per
// item (folders, files, texts, program groups, shortcuts, settings and ini
// entries, registry keys and values, programs to run, messages), each with
// its undo counterpart where one exists.
//
// Every item is a stored class: its published fields, in the order below, are
// what the install container holds. The fields are public data, the way the
// script's records are: the builder fills them, the filer stores them, the
// setup program reads them.
//
// Carrying an item out: Execute(machine, undo) turns the item's fields into
// calls on the machine (install_machine.h), which does the work on this
// computer. It returns false on failure, with the reason recorded in the
// thread's error record, and never throws. When the item's SaveUndo is set and
// it succeeded, `undo` receives its undo counterpart: the same Section,
// Component and language, IsUndo True, Condition [cdAlways], ErrorOptions
// eoIgnore. Items are made by the factories of TXInstall (install_script.h),
// which set the Section; an item constructed directly has Section isNone
// (except the component and search items, whose class has a section of its own).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/registry_file.h"
#include "package/install_types.h"
#include "persist/container_block.h"
#include "persist/persistent.h"

namespace kelo {

class TXInstallMachine;
class TXStreamObject;

class TXUICustomItem : public TXLocalizedPersistent, public IXDataStorable {
  KELO_PERSISTENT(TXUICustomItem)
 public:
  // Marks whether the item's data goes into its object text (file items pass
  // the flag on to their data object). A filer that stores the data beside the
  // text clears it.
  virtual void SetStoreData(bool) {}
  void SetEmbedData(bool embed) override { SetStoreData(embed); }
  // Replaces the macros in the item's path fields through the application's
  // macro expander (core/macros.h, Expand).
  virtual void ExpandPaths() {}
  // Carries the item out (see the header comment). Items that describe rather
  // than act (texts, components) succeed without doing anything.
  virtual bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo);
  // The item's main path or name, for lists and logs.
  virtual std::string DisplayText() const { return Name(); }
  // Whether the item runs in an installation with these modes: its Condition
  // holds cdAlways or one of the modes.
  bool Applies(TXUIConditions modes) const;

  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

  uint8_t m_logIdx = 0;
  TXUIErrorOptions m_errorOptions = eoIgnore;
  TXUISection m_section = isNone;
  uint8_t m_component = 0;
  bool m_isUndo = false;
  bool m_saveUndo = false;
  TXUIConditions m_condition = kCondAlways;
  std::string m_upgFromVer;
  std::string m_upgToVer;

 protected:
  // The section Clear restores (the class's own section, isNone for most).
  virtual TXUISection ClassSection() const { return isNone; }
};

// --- descriptions

class TXUITextItem : public TXUICustomItem {
  KELO_PERSISTENT(TXUITextItem)
 public:
  std::string DisplayText() const override { return m_textName; }

  std::string m_text;  // UTF-8
  std::string m_textName;
};

class TXUIComponentItem : public TXUICustomItem {
  KELO_PERSISTENT(TXUIComponentItem)
 public:
  TXUIComponentItem() { m_section = isComponent; }
  std::string DisplayText() const override { return m_title; }

  std::string m_title;
  std::string m_description;
  bool m_required = false;
  uint8_t m_appIdx = 0;
  uint8_t m_idx = 0;

 protected:
  TXUISection ClassSection() const override { return isComponent; }
};

// --- folders

class TXUIFolderItem : public TXUICustomItem {
  KELO_PERSISTENT(TXUIFolderItem)
 public:
  // Creates the folder with all missing parents; a failure records
  // ecInstallFolder (20) with the folder name.
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
  void ExpandPaths() override;
  std::string DisplayText() const override { return m_folderName; }

  std::string m_folderName;
};

// Removes the folder when it is empty.
class TXUIDelFolderItem : public TXUIFolderItem {
  KELO_PERSISTENT(TXUIDelFolderItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
};

// --- files

class TXUICustomFileItem : public TXUICustomItem {
  KELO_PERSISTENT(TXUICustomFileItem)
 public:
  void ExpandPaths() override;
  std::string DisplayText() const override { return m_fileName; }

  std::string m_fileName;
};

// Writes Data to FileName, deciding about an existing file by Options.
class TXUIFileItem : public TXUICustomFileItem {
  KELO_PERSISTENT(TXUIFileItem)
 public:
  TXUIFileItem();
  ~TXUIFileItem() override;

  TXStreamObject& Data() const { return *m_data; }
  void SetStoreData(bool store) override;
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

  TXUIFileOptions m_options = optfNone;
  std::unique_ptr<TXStreamObject> m_data;
  // The container entry the data was read from (0: none); not stored.
  int32_t m_dataEntry = 0;
  // When set, the file's bytes are made by this while the item is stored, in
  // place of the data stream's (which stays empty; the builder sets the
  // data's Size to their count). Neither stored nor copied.
  TXBlockProducer m_dataWriter;
};

// Writes the text of the text item named TextName (see TXInstall::LicenseText)
// to FileName, in the ANSI code page (the texts are RTF licences).
class TXUITextFileItem : public TXUICustomFileItem {
  KELO_PERSISTENT(TXUITextFileItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
  bool AssignFrom(const TXPersistent& source) override;
  void Clear() override;

  std::string m_textName;
  TXUIFileOptions m_options = optfNone;
  std::string m_text;  // filled by TXInstall::SortSections; not stored
};

class TXUICopyFileItem : public TXUICustomFileItem {
  KELO_PERSISTENT(TXUICopyFileItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
  void ExpandPaths() override;

  std::string m_sourceName;
  TXUIFileOptions m_options = optfNone;
};

class TXUIDelFileItem : public TXUICustomFileItem {
  KELO_PERSISTENT(TXUIDelFileItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
};

class TXUIRenameFileItem : public TXUICustomFileItem {
  KELO_PERSISTENT(TXUIRenameFileItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
  void ExpandPaths() override;

  std::string m_sourceName;
  TXUIFileOptions m_options = optfNone;
};

// Files of a folder that match a filter: wildcards "*" and "?", several
// patterns separated by ";", compared without regard to case; an empty
// filter matches every file.
class TXUICustomFilesItem : public TXUICustomItem {
  KELO_PERSISTENT(TXUICustomFilesItem)
 public:
  void ExpandPaths() override;
  std::string DisplayText() const override;

  bool m_includeSubFolders = false;
  std::string m_folderName;
  std::string m_filter;
};

// Copies the matching files of SourceFolder into FolderName.
class TXUICopyFilesItem : public TXUICustomFilesItem {
  KELO_PERSISTENT(TXUICopyFilesItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
  void ExpandPaths() override;

  std::string m_sourceFolder;
  TXUIFileOptions m_options = optfNone;
};

class TXUIDelFilesItem : public TXUICustomFilesItem {
  KELO_PERSISTENT(TXUIDelFilesItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
};

// Renames the files of FolderName that match SourceFilter to the names Filter
// forms: in the name and in the extension, "*" takes the rest of the old
// part, "?" the old character at its place, any other character itself
// ("*.tmp" to "*.adv" changes the extension).
class TXUIRenameFilesItem : public TXUICustomFilesItem {
  KELO_PERSISTENT(TXUIRenameFilesItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;

  std::string m_sourceFilter;
  TXUIFileOptions m_options = optfNone;
};

// --- program groups and shortcuts

class TXUICustomGroupItem : public TXUICustomItem {
  KELO_PERSISTENT(TXUICustomGroupItem)
 public:

  int32_t m_folderID = 0;

 protected:
  // The FolderID Clear restores.
  virtual int32_t ClassFolderID() const { return 0; }
};

class TXUIGroupItem : public TXUICustomGroupItem {
  KELO_PERSISTENT(TXUIGroupItem)
 public:
  TXUIGroupItem() { m_folderID = kFolderPrograms; }
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
  std::string DisplayText() const override { return m_groupName; }

  std::string m_groupName;

 protected:
  int32_t ClassFolderID() const override { return kFolderPrograms; }
};

// Removes the group folder when it exists.
class TXUIDelGroupItem : public TXUIGroupItem {
  KELO_PERSISTENT(TXUIDelGroupItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
};

class TXUIIconItem : public TXUICustomGroupItem {
  KELO_PERSISTENT(TXUIIconItem)
 public:
  TXUIIconItem() { m_folderID = kFolderPrograms; }
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
  void ExpandPaths() override;
  std::string DisplayText() const override { return m_linkName; }

  int32_t m_iconIndex = 0;
  bool m_isDesktop = false;
  std::string m_linkName;
  std::string m_description;
  std::string m_fileName;
  std::string m_parameters;
  std::string m_workingFolder;

 protected:
  int32_t ClassFolderID() const override { return kFolderPrograms; }
};

// Deletes the shortcut LinkName of the special folder when it exists.
class TXUIDelIconItem : public TXUICustomGroupItem {
  KELO_PERSISTENT(TXUIDelIconItem)
 public:
  TXUIDelIconItem() { m_folderID = kFolderPrograms; }
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
  std::string DisplayText() const override { return m_linkName; }

  std::string m_linkName;

 protected:
  int32_t ClassFolderID() const override { return kFolderPrograms; }
};

// --- settings files

class TXUICustomXIniItem : public TXUICustomItem {
  KELO_PERSISTENT(TXUICustomXIniItem)
 public:
  void ExpandPaths() override;
  std::string DisplayText() const override { return m_fileName; }

  std::string m_fileName;
  std::string m_objectName;
  std::string m_objectClass;
  std::string m_valueName;
};

// Sets property ValueName of object ObjectName (class ObjectClass) in the
// settings file FileName.
class TXUIXIniItem : public TXUICustomXIniItem {
  KELO_PERSISTENT(TXUIXIniItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;

  std::string m_value;
  TXUIXIniOptions m_options = optxNone;
};

class TXUIDelXIniItem : public TXUICustomXIniItem {
  KELO_PERSISTENT(TXUIDelXIniItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
};

// --- registry

class TXUICustomRegItem : public TXUICustomItem {
  KELO_PERSISTENT(TXUICustomRegItem)
 public:
  std::string DisplayText() const override { return m_keyName; }

  uint32_t m_rootID = 0x80000001;  // HKEY_CURRENT_USER
  TXUIRegOptions m_options = optrNone;
  std::string m_keyName;  // "Software\Norvane\Kelo\"
};

class TXUIRegKeyItem : public TXUICustomRegItem {
  KELO_PERSISTENT(TXUIRegKeyItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
};

// Deletes the key with its values and sub-keys.
class TXUIDelRegKeyItem : public TXUICustomRegItem {
  KELO_PERSISTENT(TXUIDelRegKeyItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
};

class TXUICustomRegValItem : public TXUICustomRegItem {
  KELO_PERSISTENT(TXUICustomRegValItem)
 public:
  std::string DisplayText() const override;

  std::string m_valueName;
};

// Writes the value, converted from its text to ValueType (see RegValueFromText).
class TXUIRegValItem : public TXUICustomRegValItem {
  KELO_PERSISTENT(TXUIRegValItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;

  std::string m_value;
  TXUIRegValues m_valueType = optrBoolean;
};

class TXUIDelRegValItem : public TXUICustomRegValItem {
  KELO_PERSISTENT(TXUIDelRegValItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
};

// --- programs, system parameters, ini profiles, messages

// Starts FileName.
class TXUIExecuteItem : public TXUICustomFileItem {
  KELO_PERSISTENT(TXUIExecuteItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
  void ExpandPaths() override;

  std::string m_parameters;
  std::string m_workingFolder;
  bool m_runMinimized = false;
};

class TXUISysParametersItem : public TXUICustomItem {
  KELO_PERSISTENT(TXUISysParametersItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
  std::string DisplayText() const override;

  TXUISysParametersOptions m_options = optsNone;
  uint32_t m_action = 0;
  uint32_t m_uiParam = 0;
};

// Writes an ini section or string; FileName is used by the private types.
class TXUISysProfilesItem : public TXUICustomItem {
  KELO_PERSISTENT(TXUISysProfilesItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
  void ExpandPaths() override;
  std::string DisplayText() const override;

  TXUISysProfileType m_profileType = optProfileString;
  std::string m_sectionName;
  std::string m_keyName;
  std::string m_value;
  std::string m_fileName;
};

class TXUIMessageItem : public TXUICustomItem {
  KELO_PERSISTENT(TXUIMessageItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
  std::string DisplayText() const override;

  std::string m_wndClass;
  std::string m_wndTitle;
  std::string m_msgName;
  uint32_t m_wndMsg = 0;
  uint32_t m_timeout = 0;
  int32_t m_wParam = 0;
  int32_t m_lParam = 0;
  TXUIMessageOptions m_options = optmPost;
  bool m_broadcast = false;
};

// --- version searches

// Looks for an installed version; when one is found within FromVersion ..
// ToVersion (an empty bound is open), the modes named by Find are set
// (optfOld: cdOld, optfReinstall: cdReinstall, each replacing its "not" mode).
// Options choose the parts compared: optcVersion the first three numbers,
// optcBuild all four; none: all.
class TXUICustomSearchVersionItem : public TXUICustomItem {
  KELO_PERSISTENT(TXUICustomSearchVersionItem)
 public:
  TXUICustomSearchVersionItem() { m_section = isSearch; }
  void ExpandPaths() override;
  std::string DisplayText() const override { return m_fileName; }

  std::string m_fileName;
  std::string m_fromVersion;
  std::string m_toVersion;
  TXUISearchOptions m_find = 0;
  TXUISearchCheckOptions m_options = 0;

 protected:
  TXUISection ClassSection() const override { return isSearch; }
  // Sets the modes for an installed version found (empty: none found).
  void Found(TXInstallMachine& machine, const std::string& version) const;
};

// The version of the installed file FileName.
class TXUIFolderSearchVersionItem : public TXUICustomSearchVersionItem {
  KELO_PERSISTENT(TXUIFolderSearchVersionItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
};

// The version text in a registry value.
class TXUIRegSearchVersionItem : public TXUICustomSearchVersionItem {
  KELO_PERSISTENT(TXUIRegSearchVersionItem)
 public:
  bool Execute(TXInstallMachine& machine, std::unique_ptr<TXUICustomItem>& undo) override;
  std::string DisplayText() const override;

  uint32_t m_rootID = 0x80000001;
  std::string m_keyName;
  std::string m_valueName;
};

// --- helpers the items share, public for the setup program and tests

// Whether a file name matches a filter of the files items.
bool MatchesFileFilter(const std::string& name, const std::string& filter);
// The new name a rename pattern forms from an old name.
std::string RenameByPattern(const std::string& name, const std::string& pattern);
// The typed value of a registry value text: optrBoolean "True"/"False" (any
// case) or a number, as a DWORD 1 or 0; optrString the text; optrFloat a
// number as a double; optrInteger a DWORD (a QWORD when it needs more than 32
// bits); optrDate, optrTime and optrDateTime a date-time value (a double), as a
// number or as "YYYY-MM-DD", "HH:MM[:SS]" or "YYYY-MM-DD HH:MM[:SS]". Nothing
// when the text is not of the type.
std::optional<TXRegValue> RegValueFromText(TXUIRegValues type, const std::string& text);

}  // namespace kelo
