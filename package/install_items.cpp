// The script items as stored classes: published fields with their defaults,
// Assign, Clear, DisplayText and ExpandPaths. What the items do is in
// install_execute.cpp.

#include "package/install_items.h"

#include "core/macros.h"
#include "persist/property_copy.h"
#include "streams/stream_object.h"

namespace kelo {

namespace {

// Copies the fields of class C when the source is one; the caller has copied the base's.
template <class C, class F>
void CopyIf(const TXPersistent& source, F copy) {
  // The copy runs only when the source's dynamic type is C or derives from it. For any other
  // source nothing happens and the fields of this class keep their values.
  if (auto* s = dynamic_cast<const C*>(&source)) copy(*s);
}

// A script folder or key and a name in it, with one "\" between them.
std::string JoinScriptPath(const std::string& folder, const std::string& name) {
  // No separator is added after an empty folder or one that already ends in either slash. "C:\App"
  // with "x.exe" and "C:\App\" with "x.exe" both give "C:\App\x.exe", and "" gives "x.exe".
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
  // The name is not checked: an empty name gives the folder with a trailing backslash.
  return folder + "\\" + name;
}

}  // namespace

// --- TXUICustomItem

const TXClassInfo& TXUICustomItem::StaticClass() {
  using T = TXUICustomItem;
  // The info is built once, on the first call, and the same object is returned afterwards. Each
  // call publishes one property under its stored name with its default. Name and LgID go through
  // getter and setter pairs, and the rest through member pointers.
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

// An item whose Condition holds kCondAlways runs whatever the modes are. Otherwise it needs one
// mode in common: a Condition of only cdOld runs when the modes include cdOld and not otherwise.
// An empty Condition never applies.
bool TXUICustomItem::Applies(TXUIConditions modes) const {
  return (m_condition & kCondAlways) != 0 || (m_condition & modes) != 0;
}

// This is the base behaviour for items that only describe: it succeeds and leaves undo untouched,
// so no undo counterpart is made.
bool TXUICustomItem::Execute(TXInstallMachine&, std::unique_ptr<TXUICustomItem>&) { return true; }

// Every item class copies and resets its published fields here: the classes
// below add an AssignFrom or Clear only for fields they do not publish. The
// classes that start in another section or folder redeclare Section or
// FolderID with that default.
bool TXUICustomItem::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

void TXUICustomItem::Clear() { ResetPublished(*this); }

// --- texts and components

const TXClassInfo& TXUITextItem::StaticClass() {
  using T = TXUITextItem;
  // A text item publishes its UTF-8 text and its name after the base's fields.
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomItem>("TXUITextItem")
      .String("Text", &T::m_text)
      .String("TextName", &T::m_textName)
      .Build();
  return info;
}

const TXClassInfo& TXUIComponentItem::StaticClass() {
  using T = TXUIComponentItem;
  // Section is redeclared with isComponent, the value the constructor sets, for the reason given
  // above the group classes for FolderID. The cast turns the base's member pointer into one of T
  // for the builder.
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

// --- folders

const TXClassInfo& TXUIFolderItem::StaticClass() {
  using T = TXUIFolderItem;
  static const TXClassInfo info =
      TXClassBuilder<T, TXUICustomItem>("TXUIFolderItem").String("FolderName", &T::m_folderName).Build();
  return info;
}

// The folder name is the only path this class holds; it is replaced by its expanded form in place.
void TXUIFolderItem::ExpandPaths() { m_folderName = Expand(m_folderName); }

const TXClassInfo& TXUIDelFolderItem::StaticClass() {
  // This class publishes no property of its own, so a delete-folder item is stored with the folder
  // item's fields under its own class name.
  static const TXClassInfo info = TXClassBuilder<TXUIDelFolderItem, TXUIFolderItem>("TXUIDelFolderItem").Build();
  return info;
}

// --- files

const TXClassInfo& TXUICustomFileItem::StaticClass() {
  using T = TXUICustomFileItem;
  // FileName is the one field shared by every single-file item; the subclasses publish theirs
  // after it.
  static const TXClassInfo info =
      TXClassBuilder<T, TXUICustomItem>("TXUICustomFileItem").String("FileName", &T::m_fileName).Build();
  return info;
}

void TXUICustomFileItem::ExpandPaths() { m_fileName = Expand(m_fileName); }

const TXClassInfo& TXUIFileItem::StaticClass() {
  using T = TXUIFileItem;
  // Data is published as an object, so the item's bytes travel with its data object unless a filer
  // stores them beside the text.
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomFileItem>("TXUIFileItem")
      .Enum("Options", &T::m_options, FileOptionsEnum(), optfNone)
      .Object("Data", &T::m_data)
      .Build();
  return info;
}

// The data object is created here, so Data() always has an object to dereference for an item made
// through this constructor.
TXUIFileItem::TXUIFileItem() : m_data(std::make_unique<TXStreamObject>()) {}

TXUIFileItem::~TXUIFileItem() = default;

// The flag is passed on to the data object, which owns the bytes.
void TXUIFileItem::SetStoreData(bool store) { m_data->SetStoreData(store); }

// The data entry is not published: it is the filer's, copied and reset here.
bool TXUIFileItem::AssignFrom(const TXPersistent& source) {
  // The published fields are copied first; a failure there returns before the data entry is
  // touched.
  if (!TXUICustomItem::AssignFrom(source)) return false;
  // m_dataWriter is not touched, so a copy never takes over the producer. m_dataEntry is copied
  // only from another file item.
  CopyIf<TXUIFileItem>(source, [this](const TXUIFileItem& s) { m_dataEntry = s.m_dataEntry; });
  return true;
}

void TXUIFileItem::Clear() {
  TXUICustomItem::Clear();
  // 0 stands for no container entry. This field is not published, so ResetPublished does not reach
  // it.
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

// The text itself is not published (the setup program fills it in from the
// text table): copied and reset here.
bool TXUITextFileItem::AssignFrom(const TXPersistent& source) {
  // TXUICustomItem::AssignFrom covers every published field, TextName and Options included. Only
  // the unpublished text needs copying here, and only from another text file item.
  if (!TXUICustomItem::AssignFrom(source)) return false;
  CopyIf<TXUITextFileItem>(source, [this](const TXUITextFileItem& s) { m_text = s.m_text; });
  return true;
}

void TXUITextFileItem::Clear() {
  TXUICustomItem::Clear();
  // Emptying the text keeps a cleared item from writing an old licence until SortSections fills it
  // again.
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

// The base expands FileName first, then the source name follows; no other field of this class is
// expanded.
void TXUICopyFileItem::ExpandPaths() {
  TXUICustomFileItem::ExpandPaths();
  m_sourceName = Expand(m_sourceName);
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

// As for the copy item, both the target and the source names are expanded.
void TXUIRenameFileItem::ExpandPaths() {
  TXUICustomFileItem::ExpandPaths();
  m_sourceName = Expand(m_sourceName);
}

// --- files of a folder

const TXClassInfo& TXUICustomFilesItem::StaticClass() {
  using T = TXUICustomFilesItem;
  // The filter is stored as written; matching is done by MatchesFileFilter, where an empty filter
  // matches every file.
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomItem>("TXUICustomFilesItem")
      .Bool("IncludeSubFolders", &T::m_includeSubFolders, false)
      .String("FolderName", &T::m_folderName)
      .String("Filter", &T::m_filter)
      .Build();
  return info;
}

void TXUICustomFilesItem::ExpandPaths() { m_folderName = Expand(m_folderName); }

std::string TXUICustomFilesItem::DisplayText() const {
  // "C:\Data" with the filter "*.txt" shows "C:\Data\*.txt", while with an empty filter it shows
  // only "C:\Data".
  return m_filter.empty() ? m_folderName : JoinScriptPath(m_folderName, m_filter);
}

const TXClassInfo& TXUICopyFilesItem::StaticClass() {
  using T = TXUICopyFilesItem;
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomFilesItem>("TXUICopyFilesItem")
      .String("SourceFolder", &T::m_sourceFolder)
      .Enum("Options", &T::m_options, FileOptionsEnum(), optfNone)
      .Build();
  return info;
}

// Both folders are expanded, the target through the base; the filter is kept as written.
void TXUICopyFilesItem::ExpandPaths() {
  TXUICustomFilesItem::ExpandPaths();
  m_sourceFolder = Expand(m_sourceFolder);
}

const TXClassInfo& TXUIDelFilesItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXUIDelFilesItem, TXUICustomFilesItem>("TXUIDelFilesItem").Build();
  return info;
}

const TXClassInfo& TXUIRenameFilesItem::StaticClass() {
  using T = TXUIRenameFilesItem;
  // SourceFilter chooses the files and the inherited Filter forms their new names, as
  // RenameByPattern does.
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomFilesItem>("TXUIRenameFilesItem")
      .String("SourceFilter", &T::m_sourceFilter)
      .Enum("Options", &T::m_options, FileOptionsEnum(), optfNone)
      .Build();
  return info;
}

// --- program groups and shortcuts

const TXClassInfo& TXUICustomGroupItem::StaticClass() {
  using T = TXUICustomGroupItem;
  // The base default is 0. The group, icon and delete-icon classes redeclare FolderID with
  // kFolderPrograms to match their constructors.
  static const TXClassInfo info =
      TXClassBuilder<T, TXUICustomItem>("TXUICustomGroupItem").Int("FolderID", &T::m_folderID, 0).Build();
  return info;
}

// The group and shortcut classes start with FolderID 2; redeclaring the
// property with that default keeps a stored 0 (the desktop) from being
// mistaken for "not written".
const TXClassInfo& TXUIGroupItem::StaticClass() {
  using T = TXUIGroupItem;
  // Redeclared with kFolderPrograms, so a FolderID of 0 differs from this class's default and is
  // stored as a value of its own.
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomGroupItem>("TXUIGroupItem")
      .Int("FolderID", static_cast<int32_t T::*>(&TXUICustomGroupItem::m_folderID), kFolderPrograms)
      .String("GroupName", &T::m_groupName)
      .Build();
  return info;
}

const TXClassInfo& TXUIDelGroupItem::StaticClass() {
  // This class inherits the group item's FolderID default and GroupName, and adds nothing.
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

// Only FileName and WorkingFolder are expanded; LinkName, Description and Parameters keep their
// text.
void TXUIIconItem::ExpandPaths() {
  m_fileName = Expand(m_fileName);
  m_workingFolder = Expand(m_workingFolder);
}

const TXClassInfo& TXUIDelIconItem::StaticClass() {
  using T = TXUIDelIconItem;
  // The delete-shortcut item redeclares FolderID like the icon item, so both name the same folder
  // by default.
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomGroupItem>("TXUIDelIconItem")
      .Int("FolderID", static_cast<int32_t T::*>(&TXUICustomGroupItem::m_folderID), kFolderPrograms)
      .String("LinkName", &T::m_linkName)
      .Build();
  return info;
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

// Only the settings file name is a path; the object, class and value names are kept as written.
void TXUICustomXIniItem::ExpandPaths() { m_fileName = Expand(m_fileName); }

const TXClassInfo& TXUIXIniItem::StaticClass() {
  using T = TXUIXIniItem;
  // Options default to optxNone, matching the header's field initialiser.
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomXIniItem>("TXUIXIniItem")
      .String("Value", &T::m_value)
      .Enum("Options", &T::m_options, XIniOptionsEnum(), optxNone)
      .Build();
  return info;
}

const TXClassInfo& TXUIDelXIniItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXUIDelXIniItem, TXUICustomXIniItem>("TXUIDelXIniItem").Build();
  return info;
}

// --- registry

const TXClassInfo& TXUICustomRegItem::StaticClass() {
  using T = TXUICustomRegItem;
  // The RootID default names the same root as the field's initialiser in the header, so a cleared
  // item and a new one agree.
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomItem>("TXUICustomRegItem")
      .Int("RootID", &T::m_rootID, kHKeyCurrentUser)
      .Enum("Options", &T::m_options, RegOptionsEnum(), optrNone)
      .String("KeyName", &T::m_keyName)
      .Build();
  return info;
}

const TXClassInfo& TXUIRegKeyItem::StaticClass() {
  // A key item has only the base registry fields; what it does is in its Execute.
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

// Key "Software\App" and value "Path" give "Software\App\Path". A key ending in a backslash gets
// no second one.
std::string TXUICustomRegValItem::DisplayText() const { return JoinScriptPath(m_keyName, m_valueName); }

const TXClassInfo& TXUIRegValItem::StaticClass() {
  using T = TXUIRegValItem;
  // ValueType defaults to optrBoolean, the same as the header's initialiser; RegValueFromText
  // converts Value by it.
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomRegValItem>("TXUIRegValItem")
      .String("Value", &T::m_value)
      .Enum("ValueType", &T::m_valueType, RegValuesEnum(), optrBoolean)
      .Build();
  return info;
}

const TXClassInfo& TXUIDelRegValItem::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXUIDelRegValItem, TXUICustomRegValItem>("TXUIDelRegValItem").Build();
  return info;
}

// --- programs, system parameters, ini profiles, messages

const TXClassInfo& TXUIExecuteItem::StaticClass() {
  using T = TXUIExecuteItem;
  // This class builds on the single-file item, so FileName is stored before Parameters and
  // WorkingFolder.
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomFileItem>("TXUIExecuteItem")
      .String("Parameters", &T::m_parameters)
      .String("WorkingFolder", &T::m_workingFolder)
      .Bool("RunMinimized", &T::m_runMinimized, false)
      .Build();
  return info;
}

// FileName is expanded through the base, then WorkingFolder; Parameters is left unexpanded.
void TXUIExecuteItem::ExpandPaths() {
  TXUICustomFileItem::ExpandPaths();
  m_workingFolder = Expand(m_workingFolder);
}

const TXClassInfo& TXUISysParametersItem::StaticClass() {
  using T = TXUISysParametersItem;
  // Action and uiParam are stored as plain numbers, and only Options is an enumeration.
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomItem>("TXUISysParametersItem")
      .Enum("Options", &T::m_options, SysParametersOptionsEnum(), optsNone)
      .Int("Action", &T::m_action, 0)
      .Int("uiParam", &T::m_uiParam, 0)
      .Build();
  return info;
}

std::string TXUISysParametersItem::DisplayText() const {
  // An unnamed item with Action 5 shows "SystemParameters 5"; a named one shows its name.
  return Name().empty() ? "SystemParameters " + std::to_string(m_action) : Name();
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
  // The file name comes first only when set: "app.ini", "Main" and "Pos" give "app.ini [Main]
  // Pos", and without a file "[Main] Pos".
  std::string text = m_fileName.empty() ? std::string() : m_fileName + " ";
  text += "[" + m_sectionName + "]";
  // The section alone shows as "[Main]" when KeyName is empty.
  if (!m_keyName.empty()) text += " " + m_keyName;
  return text;
}

const TXClassInfo& TXUIMessageItem::StaticClass() {
  using T = TXUIMessageItem;
  // Options default to optmPost and Broadcast to false, so a message is posted to one window
  // unless told otherwise.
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
  // A named message shows its name; otherwise its number shows, so WndMsg 16 shows "16".
  std::string message = m_msgName.empty() ? std::to_string(m_wndMsg) : m_msgName;
  if (m_broadcast) return message;
  // A broadcast shows no target. Otherwise the title is preferred and the class is the fallback:
  // "16 to Shell" when only the class "Shell" is set.
  return message + " to " + (m_wndTitle.empty() ? m_wndClass : m_wndTitle);
}

// --- version searches

const TXClassInfo& TXUICustomSearchVersionItem::StaticClass() {
  using T = TXUICustomSearchVersionItem;
  // Section is redeclared with isSearch, as the constructor sets. Find and Options default to
  // empty sets, and an empty Options means every part of the version is compared.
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

// Only FileName is expanded; the version bounds are compared as text parts.
void TXUICustomSearchVersionItem::ExpandPaths() { m_fileName = Expand(m_fileName); }

const TXClassInfo& TXUIFolderSearchVersionItem::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXUIFolderSearchVersionItem, TXUICustomSearchVersionItem>("TXUIFolderSearchVersionItem").Build();
  return info;
}

const TXClassInfo& TXUIRegSearchVersionItem::StaticClass() {
  using T = TXUIRegSearchVersionItem;
  // RootID has the same default as the registry items; the key and value name follow the inherited
  // search fields in the stored order.
  static const TXClassInfo info = TXClassBuilder<T, TXUICustomSearchVersionItem>("TXUIRegSearchVersionItem")
      .Int("RootID", &T::m_rootID, kHKeyCurrentUser)
      .String("KeyName", &T::m_keyName)
      .String("ValueName", &T::m_valueName)
      .Build();
  return info;
}

// This shows the same joined key and value as the registry value items, not the inherited file
// name.
std::string TXUIRegSearchVersionItem::DisplayText() const { return JoinScriptPath(m_keyName, m_valueName); }

}  // namespace kelo
