// The script items as stored classes: published fields with their defaults,
// Assign, Clear, DisplayText and ExpandPaths. What the items do is in
// install_execute.cpp.

#include "package/install_items.h"

#include "core/macros.h"
#include "streams/stream_object.h"

namespace kelo {

namespace {

// Copies the fields of class C when the source is one; the caller has copied the base's.
template <class C, class F>
void CopyIf(const TXPersistent& source, F copy) {
  if (auto* s = dynamic_cast<const C*>(&source)) copy(*s);
}

// A script folder or key and a name in it, with one "\" between them.
std::string JoinScriptPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
  return folder + "\\" + name;
}

}  // namespace

// --- TXUICustomItem

const TXClassInfo& TXUICustomItem::StaticClass() {
  using T = TXUICustomItem;
  static const TXClassInfo info = TXClassBuilder<T, TXLocalizedPersistent>("TXUICustomItem")
      .String("Name", &T::Name, &T::SetName)
      .Int("LogIdx", &T::m_logIdx, 0)
      .Enum("ErrorOptions", &T::m_errorOptions, ErrorOptionsEnum(), eoIgnore)
      .Enum("Section", &T::m_section, SectionEnum(), isNone)
      .Int("Component", &T::m_component, 0)
      .Bool("IsUndo", &T::m_isUndo, false)
      .Bool("SaveUndo", &T::m_saveUndo, false)
      .Set("Condition", &T::m_condition, ConditionEnum(), kCondAlways)
      .String("UpgFromVer", &T::m_upgFromVer)
      .String("UpgToVer", &T::m_upgToVer)
      // The language is stored too: the setup program chooses items by it.
      .Int("LgID", &T::LgID, &T::SetLgID, 0)
      .Build();
  return info;
}

bool TXUICustomItem::Applies(TXUIConditions modes) const {
  return (m_condition & kCondAlways) != 0 || (m_condition & modes) != 0;
}

bool TXUICustomItem::Execute(TXInstallMachine&, std::unique_ptr<TXUICustomItem>&) { return true; }

bool TXUICustomItem::AssignFrom(const TXPersistent& source) {
  auto* s = dynamic_cast<const TXUICustomItem*>(&source);
  if (!s) return false;
  SetName(s->Name());
  SetLgID(s->LgID());
  m_logIdx = s->m_logIdx;
  m_errorOptions = s->m_errorOptions;
  m_section = s->m_section;
  m_component = s->m_component;
  m_isUndo = s->m_isUndo;
  m_saveUndo = s->m_saveUndo;
  m_condition = s->m_condition;
  m_upgFromVer = s->m_upgFromVer;
  m_upgToVer = s->m_upgToVer;
  return true;
}

void TXUICustomItem::Clear() {
  SetName("");
  SetLgID(0);
  m_logIdx = 0;
  m_errorOptions = eoIgnore;
  m_section = ClassSection();
  m_component = 0;
  m_isUndo = false;
  m_saveUndo = false;
  m_condition = kCondAlways;
  m_upgFromVer.clear();
  m_upgToVer.clear();
}

// --- texts and components

const TXClassInfo& TXUITextItem::StaticClass() {
  using T = TXUITextItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomItem>("TXUITextItem")
      .String("Text", &T::m_text)
      .String("TextName", &T::m_textName)
      .Build();
  return info;
}

bool TXUITextItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomItem::AssignFrom(source)) return false;
  CopyIf<TXUITextItem>(source, [this](const TXUITextItem& s) {
    m_text = s.m_text;
    m_textName = s.m_textName;
  });
  return true;
}

void TXUITextItem::Clear() {
  TXUICustomItem::Clear();
  m_text.clear();
  m_textName.clear();
}

const TXClassInfo& TXUIComponentItem::StaticClass() {
  using T = TXUIComponentItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomItem>("TXUIComponentItem")
      .Enum("Section", static_cast<TXUISection T::*>(&TXUICustomItem::m_section), SectionEnum(), isComponent)
      .String("Title", &T::m_title)
      .String("Description", &T::m_description)
      .Bool("Required", &T::m_required, false)
      .Int("AppIdx", &T::m_appIdx, 0)
      .Int("Idx", &T::m_idx, 0)
      .Build();
  return info;
}

bool TXUIComponentItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomItem::AssignFrom(source)) return false;
  CopyIf<TXUIComponentItem>(source, [this](const TXUIComponentItem& s) {
    m_title = s.m_title;
    m_description = s.m_description;
    m_required = s.m_required;
    m_appIdx = s.m_appIdx;
    m_idx = s.m_idx;
  });
  return true;
}

void TXUIComponentItem::Clear() {
  TXUICustomItem::Clear();
  m_title.clear();
  m_description.clear();
  m_required = false;
  m_appIdx = 0;
  m_idx = 0;
}

// --- folders

const TXClassInfo& TXUIFolderItem::StaticClass() {
  using T = TXUIFolderItem;
  static const TXClassInfo info =
      TXClassBuilder<T, TXUICustomItem>("TXUIFolderItem").String("FolderName", &T::m_folderName).Build();
  return info;
}

void TXUIFolderItem::ExpandPaths() { m_folderName = Expand(m_folderName); }

bool TXUIFolderItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomItem::AssignFrom(source)) return false;
  CopyIf<TXUIFolderItem>(source, [this](const TXUIFolderItem& s) { m_folderName = s.m_folderName; });
  return true;
}

void TXUIFolderItem::Clear() {
  TXUICustomItem::Clear();
  m_folderName.clear();
}

const TXClassInfo& TXUIDelFolderItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXUIDelFolderItem, TXUIFolderItem>("TXUIDelFolderItem").Build();
  return info;
}

// --- files

const TXClassInfo& TXUICustomFileItem::StaticClass() {
  using T = TXUICustomFileItem;
  static const TXClassInfo info =
      TXClassBuilder<T, TXUICustomItem>("TXUICustomFileItem").String("FileName", &T::m_fileName).Build();
  return info;
}

void TXUICustomFileItem::ExpandPaths() { m_fileName = Expand(m_fileName); }

bool TXUICustomFileItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomItem::AssignFrom(source)) return false;
  CopyIf<TXUICustomFileItem>(source, [this](const TXUICustomFileItem& s) { m_fileName = s.m_fileName; });
  return true;
}

void TXUICustomFileItem::Clear() {
  TXUICustomItem::Clear();
  m_fileName.clear();
}

const TXClassInfo& TXUIFileItem::StaticClass() {
  using T = TXUIFileItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomFileItem>("TXUIFileItem")
      .Enum("Options", &T::m_options, FileOptionsEnum(), optfNone)
      .Object("Data", &T::m_data)
      .Build();
  return info;
}

TXUIFileItem::TXUIFileItem() : m_data(std::make_unique<TXStreamObject>()) {}

TXUIFileItem::~TXUIFileItem() = default;

void TXUIFileItem::SetStoreData(bool store) { m_data->SetStoreData(store); }

bool TXUIFileItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomFileItem::AssignFrom(source)) return false;
  CopyIf<TXUIFileItem>(source, [this](const TXUIFileItem& s) {
    m_options = s.m_options;
    m_data->Assign(*s.m_data);
    m_dataEntry = s.m_dataEntry;
  });
  return true;
}

void TXUIFileItem::Clear() {
  TXUICustomFileItem::Clear();
  m_options = optfNone;
  m_data->Clear();
  m_dataEntry = 0;
}

const TXClassInfo& TXUITextFileItem::StaticClass() {
  using T = TXUITextFileItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomFileItem>("TXUITextFileItem")
      .String("TextName", &T::m_textName)
      .Enum("Options", &T::m_options, FileOptionsEnum(), optfNone)
      .Build();
  return info;
}

bool TXUITextFileItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomFileItem::AssignFrom(source)) return false;
  CopyIf<TXUITextFileItem>(source, [this](const TXUITextFileItem& s) {
    m_textName = s.m_textName;
    m_options = s.m_options;
    m_text = s.m_text;
  });
  return true;
}

void TXUITextFileItem::Clear() {
  TXUICustomFileItem::Clear();
  m_textName.clear();
  m_options = optfNone;
  m_text.clear();
}

const TXClassInfo& TXUICopyFileItem::StaticClass() {
  using T = TXUICopyFileItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomFileItem>("TXUICopyFileItem")
      .String("SourceName", &T::m_sourceName)
      .Enum("Options", &T::m_options, FileOptionsEnum(), optfNone)
      .Build();
  return info;
}

void TXUICopyFileItem::ExpandPaths() {
  TXUICustomFileItem::ExpandPaths();
  m_sourceName = Expand(m_sourceName);
}

bool TXUICopyFileItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomFileItem::AssignFrom(source)) return false;
  CopyIf<TXUICopyFileItem>(source, [this](const TXUICopyFileItem& s) {
    m_sourceName = s.m_sourceName;
    m_options = s.m_options;
  });
  return true;
}

void TXUICopyFileItem::Clear() {
  TXUICustomFileItem::Clear();
  m_sourceName.clear();
  m_options = optfNone;
}

const TXClassInfo& TXUIDelFileItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXUIDelFileItem, TXUICustomFileItem>("TXUIDelFileItem").Build();
  return info;
}

const TXClassInfo& TXUIRenameFileItem::StaticClass() {
  using T = TXUIRenameFileItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomFileItem>("TXUIRenameFileItem")
      .String("SourceName", &T::m_sourceName)
      .Enum("Options", &T::m_options, FileOptionsEnum(), optfNone)
      .Build();
  return info;
}

void TXUIRenameFileItem::ExpandPaths() {
  TXUICustomFileItem::ExpandPaths();
  m_sourceName = Expand(m_sourceName);
}

bool TXUIRenameFileItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomFileItem::AssignFrom(source)) return false;
  CopyIf<TXUIRenameFileItem>(source, [this](const TXUIRenameFileItem& s) {
    m_sourceName = s.m_sourceName;
    m_options = s.m_options;
  });
  return true;
}

void TXUIRenameFileItem::Clear() {
  TXUICustomFileItem::Clear();
  m_sourceName.clear();
  m_options = optfNone;
}

// --- files of a folder

const TXClassInfo& TXUICustomFilesItem::StaticClass() {
  using T = TXUICustomFilesItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomItem>("TXUICustomFilesItem")
      .Bool("IncludeSubFolders", &T::m_includeSubFolders, false)
      .String("FolderName", &T::m_folderName)
      .String("Filter", &T::m_filter)
      .Build();
  return info;
}

void TXUICustomFilesItem::ExpandPaths() { m_folderName = Expand(m_folderName); }

std::string TXUICustomFilesItem::DisplayText() const {
  return m_filter.empty() ? m_folderName : JoinScriptPath(m_folderName, m_filter);
}

bool TXUICustomFilesItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomItem::AssignFrom(source)) return false;
  CopyIf<TXUICustomFilesItem>(source, [this](const TXUICustomFilesItem& s) {
    m_includeSubFolders = s.m_includeSubFolders;
    m_folderName = s.m_folderName;
    m_filter = s.m_filter;
  });
  return true;
}

void TXUICustomFilesItem::Clear() {
  TXUICustomItem::Clear();
  m_includeSubFolders = false;
  m_folderName.clear();
  m_filter.clear();
}

const TXClassInfo& TXUICopyFilesItem::StaticClass() {
  using T = TXUICopyFilesItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomFilesItem>("TXUICopyFilesItem")
      .String("SourceFolder", &T::m_sourceFolder)
      .Enum("Options", &T::m_options, FileOptionsEnum(), optfNone)
      .Build();
  return info;
}

void TXUICopyFilesItem::ExpandPaths() {
  TXUICustomFilesItem::ExpandPaths();
  m_sourceFolder = Expand(m_sourceFolder);
}

bool TXUICopyFilesItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomFilesItem::AssignFrom(source)) return false;
  CopyIf<TXUICopyFilesItem>(source, [this](const TXUICopyFilesItem& s) {
    m_sourceFolder = s.m_sourceFolder;
    m_options = s.m_options;
  });
  return true;
}

void TXUICopyFilesItem::Clear() {
  TXUICustomFilesItem::Clear();
  m_sourceFolder.clear();
  m_options = optfNone;
}

const TXClassInfo& TXUIDelFilesItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXUIDelFilesItem, TXUICustomFilesItem>("TXUIDelFilesItem").Build();
  return info;
}

const TXClassInfo& TXUIRenameFilesItem::StaticClass() {
  using T = TXUIRenameFilesItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomFilesItem>("TXUIRenameFilesItem")
      .String("SourceFilter", &T::m_sourceFilter)
      .Enum("Options", &T::m_options, FileOptionsEnum(), optfNone)
      .Build();
  return info;
}

bool TXUIRenameFilesItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomFilesItem::AssignFrom(source)) return false;
  CopyIf<TXUIRenameFilesItem>(source, [this](const TXUIRenameFilesItem& s) {
    m_sourceFilter = s.m_sourceFilter;
    m_options = s.m_options;
  });
  return true;
}

void TXUIRenameFilesItem::Clear() {
  TXUICustomFilesItem::Clear();
  m_sourceFilter.clear();
  m_options = optfNone;
}

// --- program groups and shortcuts

const TXClassInfo& TXUICustomGroupItem::StaticClass() {
  using T = TXUICustomGroupItem;
  static const TXClassInfo info =
      TXClassBuilder<T, TXUICustomItem>("TXUICustomGroupItem").Int("FolderID", &T::m_folderID, 0).Build();
  return info;
}

bool TXUICustomGroupItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomItem::AssignFrom(source)) return false;
  CopyIf<TXUICustomGroupItem>(source, [this](const TXUICustomGroupItem& s) { m_folderID = s.m_folderID; });
  return true;
}

void TXUICustomGroupItem::Clear() {
  TXUICustomItem::Clear();
  m_folderID = ClassFolderID();
}

// The group and shortcut classes start with FolderID 2; redeclaring the
// property with that default keeps a stored 0 (the desktop) from being
// mistaken for "not written".
const TXClassInfo& TXUIGroupItem::StaticClass() {
  using T = TXUIGroupItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomGroupItem>("TXUIGroupItem")
      .Int("FolderID", static_cast<int32_t T::*>(&TXUICustomGroupItem::m_folderID), kFolderPrograms)
      .String("GroupName", &T::m_groupName)
      .Build();
  return info;
}

bool TXUIGroupItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomGroupItem::AssignFrom(source)) return false;
  CopyIf<TXUIGroupItem>(source, [this](const TXUIGroupItem& s) { m_groupName = s.m_groupName; });
  return true;
}

void TXUIGroupItem::Clear() {
  TXUICustomGroupItem::Clear();
  m_groupName.clear();
}

const TXClassInfo& TXUIDelGroupItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXUIDelGroupItem, TXUIGroupItem>("TXUIDelGroupItem").Build();
  return info;
}

const TXClassInfo& TXUIIconItem::StaticClass() {
  using T = TXUIIconItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomGroupItem>("TXUIIconItem")
      .Int("FolderID", static_cast<int32_t T::*>(&TXUICustomGroupItem::m_folderID), kFolderPrograms)
      .Int("IconIndex", &T::m_iconIndex, 0)
      .Bool("IsDesktop", &T::m_isDesktop, false)
      .String("LinkName", &T::m_linkName)
      .String("Description", &T::m_description)
      .String("FileName", &T::m_fileName)
      .String("Parameters", &T::m_parameters)
      .String("WorkingFolder", &T::m_workingFolder)
      .Build();
  return info;
}

void TXUIIconItem::ExpandPaths() {
  m_fileName = Expand(m_fileName);
  m_workingFolder = Expand(m_workingFolder);
}

bool TXUIIconItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomGroupItem::AssignFrom(source)) return false;
  CopyIf<TXUIIconItem>(source, [this](const TXUIIconItem& s) {
    m_iconIndex = s.m_iconIndex;
    m_isDesktop = s.m_isDesktop;
    m_linkName = s.m_linkName;
    m_description = s.m_description;
    m_fileName = s.m_fileName;
    m_parameters = s.m_parameters;
    m_workingFolder = s.m_workingFolder;
  });
  return true;
}

void TXUIIconItem::Clear() {
  TXUICustomGroupItem::Clear();
  m_iconIndex = 0;
  m_isDesktop = false;
  m_linkName.clear();
  m_description.clear();
  m_fileName.clear();
  m_parameters.clear();
  m_workingFolder.clear();
}

const TXClassInfo& TXUIDelIconItem::StaticClass() {
  using T = TXUIDelIconItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomGroupItem>("TXUIDelIconItem")
      .Int("FolderID", static_cast<int32_t T::*>(&TXUICustomGroupItem::m_folderID), kFolderPrograms)
      .String("LinkName", &T::m_linkName)
      .Build();
  return info;
}

bool TXUIDelIconItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomGroupItem::AssignFrom(source)) return false;
  CopyIf<TXUIDelIconItem>(source, [this](const TXUIDelIconItem& s) { m_linkName = s.m_linkName; });
  return true;
}

void TXUIDelIconItem::Clear() {
  TXUICustomGroupItem::Clear();
  m_linkName.clear();
}

// --- settings files

const TXClassInfo& TXUICustomXIniItem::StaticClass() {
  using T = TXUICustomXIniItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomItem>("TXUICustomXIniItem")
      .String("FileName", &T::m_fileName)
      .String("ObjectName", &T::m_objectName)
      .String("ObjectClass", &T::m_objectClass)
      .String("ValueName", &T::m_valueName)
      .Build();
  return info;
}

void TXUICustomXIniItem::ExpandPaths() { m_fileName = Expand(m_fileName); }

bool TXUICustomXIniItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomItem::AssignFrom(source)) return false;
  CopyIf<TXUICustomXIniItem>(source, [this](const TXUICustomXIniItem& s) {
    m_fileName = s.m_fileName;
    m_objectName = s.m_objectName;
    m_objectClass = s.m_objectClass;
    m_valueName = s.m_valueName;
  });
  return true;
}

void TXUICustomXIniItem::Clear() {
  TXUICustomItem::Clear();
  m_fileName.clear();
  m_objectName.clear();
  m_objectClass.clear();
  m_valueName.clear();
}

const TXClassInfo& TXUIXIniItem::StaticClass() {
  using T = TXUIXIniItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomXIniItem>("TXUIXIniItem")
      .String("Value", &T::m_value)
      .Enum("Options", &T::m_options, XIniOptionsEnum(), optxNone)
      .Build();
  return info;
}

bool TXUIXIniItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomXIniItem::AssignFrom(source)) return false;
  CopyIf<TXUIXIniItem>(source, [this](const TXUIXIniItem& s) {
    m_value = s.m_value;
    m_options = s.m_options;
  });
  return true;
}

void TXUIXIniItem::Clear() {
  TXUICustomXIniItem::Clear();
  m_value.clear();
  m_options = optxNone;
}

const TXClassInfo& TXUIDelXIniItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXUIDelXIniItem, TXUICustomXIniItem>("TXUIDelXIniItem").Build();
  return info;
}

// --- registry

const TXClassInfo& TXUICustomRegItem::StaticClass() {
  using T = TXUICustomRegItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomItem>("TXUICustomRegItem")
      .Int("RootID", &T::m_rootID, kHKeyCurrentUser)
      .Enum("Options", &T::m_options, RegOptionsEnum(), optrNone)
      .String("KeyName", &T::m_keyName)
      .Build();
  return info;
}

bool TXUICustomRegItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomItem::AssignFrom(source)) return false;
  CopyIf<TXUICustomRegItem>(source, [this](const TXUICustomRegItem& s) {
    m_rootID = s.m_rootID;
    m_options = s.m_options;
    m_keyName = s.m_keyName;
  });
  return true;
}

void TXUICustomRegItem::Clear() {
  TXUICustomItem::Clear();
  m_rootID = kHKeyCurrentUser;
  m_options = optrNone;
  m_keyName.clear();
}

const TXClassInfo& TXUIRegKeyItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXUIRegKeyItem, TXUICustomRegItem>("TXUIRegKeyItem").Build();
  return info;
}

const TXClassInfo& TXUIDelRegKeyItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXUIDelRegKeyItem, TXUICustomRegItem>("TXUIDelRegKeyItem").Build();
  return info;
}

const TXClassInfo& TXUICustomRegValItem::StaticClass() {
  using T = TXUICustomRegValItem;
  static const TXClassInfo info =
      TXClassBuilder<T, TXUICustomRegItem>("TXUICustomRegValItem").String("ValueName", &T::m_valueName).Build();
  return info;
}

std::string TXUICustomRegValItem::DisplayText() const { return JoinScriptPath(m_keyName, m_valueName); }

bool TXUICustomRegValItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomRegItem::AssignFrom(source)) return false;
  CopyIf<TXUICustomRegValItem>(source, [this](const TXUICustomRegValItem& s) { m_valueName = s.m_valueName; });
  return true;
}

void TXUICustomRegValItem::Clear() {
  TXUICustomRegItem::Clear();
  m_valueName.clear();
}

const TXClassInfo& TXUIRegValItem::StaticClass() {
  using T = TXUIRegValItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomRegValItem>("TXUIRegValItem")
      .String("Value", &T::m_value)
      .Enum("ValueType", &T::m_valueType, RegValuesEnum(), optrBoolean)
      .Build();
  return info;
}

bool TXUIRegValItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomRegValItem::AssignFrom(source)) return false;
  CopyIf<TXUIRegValItem>(source, [this](const TXUIRegValItem& s) {
    m_value = s.m_value;
    m_valueType = s.m_valueType;
  });
  return true;
}

void TXUIRegValItem::Clear() {
  TXUICustomRegValItem::Clear();
  m_value.clear();
  m_valueType = optrBoolean;
}

const TXClassInfo& TXUIDelRegValItem::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXUIDelRegValItem, TXUICustomRegValItem>("TXUIDelRegValItem").Build();
  return info;
}

// --- programs, system parameters, ini profiles, messages

const TXClassInfo& TXUIExecuteItem::StaticClass() {
  using T = TXUIExecuteItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomFileItem>("TXUIExecuteItem")
      .String("Parameters", &T::m_parameters)
      .String("WorkingFolder", &T::m_workingFolder)
      .Bool("RunMinimized", &T::m_runMinimized, false)
      .Build();
  return info;
}

void TXUIExecuteItem::ExpandPaths() {
  TXUICustomFileItem::ExpandPaths();
  m_workingFolder = Expand(m_workingFolder);
}

bool TXUIExecuteItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomFileItem::AssignFrom(source)) return false;
  CopyIf<TXUIExecuteItem>(source, [this](const TXUIExecuteItem& s) {
    m_parameters = s.m_parameters;
    m_workingFolder = s.m_workingFolder;
    m_runMinimized = s.m_runMinimized;
  });
  return true;
}

void TXUIExecuteItem::Clear() {
  TXUICustomFileItem::Clear();
  m_parameters.clear();
  m_workingFolder.clear();
  m_runMinimized = false;
}

const TXClassInfo& TXUISysParametersItem::StaticClass() {
  using T = TXUISysParametersItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomItem>("TXUISysParametersItem")
      .Enum("Options", &T::m_options, SysParametersOptionsEnum(), optsNone)
      .Int("Action", &T::m_action, 0)
      .Int("uiParam", &T::m_uiParam, 0)
      .Build();
  return info;
}

std::string TXUISysParametersItem::DisplayText() const {
  return Name().empty() ? "SystemParameters " + std::to_string(m_action) : Name();
}

bool TXUISysParametersItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomItem::AssignFrom(source)) return false;
  CopyIf<TXUISysParametersItem>(source, [this](const TXUISysParametersItem& s) {
    m_options = s.m_options;
    m_action = s.m_action;
    m_uiParam = s.m_uiParam;
  });
  return true;
}

void TXUISysParametersItem::Clear() {
  TXUICustomItem::Clear();
  m_options = optsNone;
  m_action = 0;
  m_uiParam = 0;
}

const TXClassInfo& TXUISysProfilesItem::StaticClass() {
  using T = TXUISysProfilesItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomItem>("TXUISysProfilesItem")
      .Enum("ProfileType", &T::m_profileType, SysProfileTypeEnum(), optProfileString)
      .String("SectionName", &T::m_sectionName)
      .String("KeyName", &T::m_keyName)
      .String("Value", &T::m_value)
      .String("FileName", &T::m_fileName)
      .Build();
  return info;
}

void TXUISysProfilesItem::ExpandPaths() { m_fileName = Expand(m_fileName); }

std::string TXUISysProfilesItem::DisplayText() const {
  std::string text = m_fileName.empty() ? std::string() : m_fileName + " ";
  text += "[" + m_sectionName + "]";
  if (!m_keyName.empty()) text += " " + m_keyName;
  return text;
}

bool TXUISysProfilesItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomItem::AssignFrom(source)) return false;
  CopyIf<TXUISysProfilesItem>(source, [this](const TXUISysProfilesItem& s) {
    m_profileType = s.m_profileType;
    m_sectionName = s.m_sectionName;
    m_keyName = s.m_keyName;
    m_value = s.m_value;
    m_fileName = s.m_fileName;
  });
  return true;
}

void TXUISysProfilesItem::Clear() {
  TXUICustomItem::Clear();
  m_profileType = optProfileString;
  m_sectionName.clear();
  m_keyName.clear();
  m_value.clear();
  m_fileName.clear();
}

const TXClassInfo& TXUIMessageItem::StaticClass() {
  using T = TXUIMessageItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomItem>("TXUIMessageItem")
      .String("WndClass", &T::m_wndClass)
      .String("WndTitle", &T::m_wndTitle)
      .String("MsgName", &T::m_msgName)
      .Int("WndMsg", &T::m_wndMsg, 0)
      .Int("Timeout", &T::m_timeout, 0)
      .Int("wParam", &T::m_wParam, 0)
      .Int("lParam", &T::m_lParam, 0)
      .Enum("Options", &T::m_options, MessageOptionsEnum(), optmPost)
      .Bool("Broadcast", &T::m_broadcast, false)
      .Build();
  return info;
}

std::string TXUIMessageItem::DisplayText() const {
  std::string message = m_msgName.empty() ? std::to_string(m_wndMsg) : m_msgName;
  if (m_broadcast) return message;
  return message + " to " + (m_wndTitle.empty() ? m_wndClass : m_wndTitle);
}

bool TXUIMessageItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomItem::AssignFrom(source)) return false;
  CopyIf<TXUIMessageItem>(source, [this](const TXUIMessageItem& s) {
    m_wndClass = s.m_wndClass;
    m_wndTitle = s.m_wndTitle;
    m_msgName = s.m_msgName;
    m_wndMsg = s.m_wndMsg;
    m_timeout = s.m_timeout;
    m_wParam = s.m_wParam;
    m_lParam = s.m_lParam;
    m_options = s.m_options;
    m_broadcast = s.m_broadcast;
  });
  return true;
}

void TXUIMessageItem::Clear() {
  TXUICustomItem::Clear();
  m_wndClass.clear();
  m_wndTitle.clear();
  m_msgName.clear();
  m_wndMsg = 0;
  m_timeout = 0;
  m_wParam = 0;
  m_lParam = 0;
  m_options = optmPost;
  m_broadcast = false;
}

// --- version searches

const TXClassInfo& TXUICustomSearchVersionItem::StaticClass() {
  using T = TXUICustomSearchVersionItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomItem>("TXUICustomSearchVersionItem")
      .Enum("Section", static_cast<TXUISection T::*>(&TXUICustomItem::m_section), SectionEnum(), isSearch)
      .String("FileName", &T::m_fileName)
      .String("FromVersion", &T::m_fromVersion)
      .String("ToVersion", &T::m_toVersion)
      .Set("Find", &T::m_find, SearchOptionsEnum(), 0)
      .Set("Options", &T::m_options, SearchCheckOptionsEnum(), 0)
      .Build();
  return info;
}

void TXUICustomSearchVersionItem::ExpandPaths() { m_fileName = Expand(m_fileName); }

bool TXUICustomSearchVersionItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomItem::AssignFrom(source)) return false;
  CopyIf<TXUICustomSearchVersionItem>(source, [this](const TXUICustomSearchVersionItem& s) {
    m_fileName = s.m_fileName;
    m_fromVersion = s.m_fromVersion;
    m_toVersion = s.m_toVersion;
    m_find = s.m_find;
    m_options = s.m_options;
  });
  return true;
}

void TXUICustomSearchVersionItem::Clear() {
  TXUICustomItem::Clear();
  m_fileName.clear();
  m_fromVersion.clear();
  m_toVersion.clear();
  m_find = 0;
  m_options = 0;
}

const TXClassInfo& TXUIFolderSearchVersionItem::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXUIFolderSearchVersionItem, TXUICustomSearchVersionItem>("TXUIFolderSearchVersionItem").Build();
  return info;
}

const TXClassInfo& TXUIRegSearchVersionItem::StaticClass() {
  using T = TXUIRegSearchVersionItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomSearchVersionItem>("TXUIRegSearchVersionItem")
      .Int("RootID", &T::m_rootID, kHKeyCurrentUser)
      .String("KeyName", &T::m_keyName)
      .String("ValueName", &T::m_valueName)
      .Build();
  return info;
}

std::string TXUIRegSearchVersionItem::DisplayText() const { return JoinScriptPath(m_keyName, m_valueName); }

bool TXUIRegSearchVersionItem::AssignFrom(const TXPersistent& source) {
  if (!TXUICustomSearchVersionItem::AssignFrom(source)) return false;
  CopyIf<TXUIRegSearchVersionItem>(source, [this](const TXUIRegSearchVersionItem& s) {
    m_rootID = s.m_rootID;
    m_keyName = s.m_keyName;
    m_valueName = s.m_valueName;
  });
  return true;
}

void TXUIRegSearchVersionItem::Clear() {
  TXUICustomSearchVersionItem::Clear();
  m_rootID = kHKeyCurrentUser;
  m_keyName.clear();
  m_valueName.clear();
}

}  // namespace kelo
