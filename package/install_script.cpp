/*
 * Describes the install script's classes to the persistence layer and builds the script's items.
 * Each StaticClass builds its class information once, naming the published properties with their
 * defaults. TXInstall keeps raw pointers to its items sorted into section lists, which
 * SortSections rebuilds after every Clear or AssignFrom; it also fills each text file item from
 * the matching licence text. The New factories create items with their section, error options and
 * undo flag already set, and the undo factories copy the identity of the item being reversed.
 * RegisterInstallClasses makes every class known to a registry.
 */
#include "package/install_script.h"

#include "core/text.h"
#include "imaging/image_object.h"
#include "persist/property_copy.h"
#include "streams/stream_items.h"

namespace kelo {

namespace {

// The lower-case extension of a script path with its dot; empty when the last
// name has none. Script paths may use either separator.
std::string LowerExtension(const std::string& path) {
  // Both searches run over the whole path, so a dot in a folder name must be told apart from one
  // in the last name. For "<install>Docs\Read.Me.TXT" the last dot lies past the last "\" and the
  // result is ".txt". For "Old.v2\readme" the dot lies before the separator and the result is
  // empty.
  size_t dot = path.find_last_of('.');
  size_t sep = path.find_last_of("\\/");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
  // A trailing dot, as in "notes.", gives "." rather than an empty text.
  return LowerCase(path.substr(dot));
}

template <class T>
std::unique_ptr<T> MakeItem(TXUISection section, TXUIErrorOptions errorOptions, bool saveUndo) {
  // Shared by the install factories: a fresh item gets only its section, error options and undo
  // flag, and the calling factory fills in the rest.
  auto item = std::make_unique<T>();
  item->m_section = section;
  item->m_errorOptions = errorOptions;
  item->m_saveUndo = saveUndo;
  return item;
}

template <class T>
std::unique_ptr<T> MakeUndoItem(TXUIErrorOptions errorOptions, const TXUIUndoOrigin& origin) {
  // Undo counterparts never save undo of their own. They take section, language id, condition,
  // undo mark and component from the origin rather than from the factory's arguments.
  auto item = MakeItem<T>(origin.section, errorOptions, false);
  item->SetLgID(origin.lgID);
  item->m_condition = origin.condition;
  item->m_isUndo = origin.isUndo;
  item->m_component = origin.component;
  return item;
}

}  // namespace

// --- TXUIObjectList

const TXClassInfo& TXUIObjectList::StaticClass() {
  // A function-local static: the description is built on the first call and then reused. The list
  // class adds no published properties of its own.
  static const TXClassInfo info = TXClassBuilder<TXUIObjectList, TXObjectList>("TXUIObjectList").Build();
  return info;
}

// --- TXUIDesignObject

const TXClassInfo& TXUIDesignObject::StaticClass() {
  using T = TXUIDesignObject;
  // The four colours default to 0. TopImage is a sub-object created by the constructor below;
  // SetEmbedData switches its store-data flag.
  static const TXClassInfo info = TXClassBuilder<T, TXPersistent>("TXUIDesignObject")
      .Color("TopColor1", &T::m_topColor1, 0)
      .Color("TopColor2", &T::m_topColor2, 0)
      .Color("FontColor", &T::m_fontColor, 0)
      .Color("ShadowColor", &T::m_shadowColor, 0)
      .Object("TopImage", &T::m_topImage)
      .Build();
  return info;
}

// The top image is set at construction, so TopImage() in SetEmbedData always has an image to
// reach.
TXUIDesignObject::TXUIDesignObject() : m_topImage(std::make_unique<TXImageObject>()) {}

TXUIDesignObject::~TXUIDesignObject() = default;

void TXUIDesignObject::Clear() { ResetPublished(*this); }

bool TXUIDesignObject::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

// --- applications

const TXClassInfo& TXUIInfoItem::StaticClass() {
  using T = TXUIInfoItem;
  // Name is published through its getter and setter rather than through a field.
  static const TXClassInfo info =
      TXClassBuilder<T, TXStringItem>("TXUIInfoItem").String("Name", &T::Name, &T::SetName).Build();
  return info;
}

const TXClassInfo& TXUIAppItem::StaticClass() {
  using T = TXUIAppItem;
  // All option flags default to false, both indexes to 0 and LaunchOperation to "open"; the other
  // texts get no default here. CleanFolders, UIInfo and TitleExtension are owned sub-objects made
  // by the constructor.
  static const TXClassInfo info = TXClassBuilder<T, TXCollectionItem>("TXUIAppItem")
      .Bool("optSaveLog", &T::m_optSaveLog, false)
      .Bool("optCleanFolders", &T::m_optCleanFolders, false)
      .Bool("optRequired", &T::m_optRequired, false)
      .Bool("optShowComponentsTitle", &T::m_optShowComponentsTitle, false)
      .Int("AppIdx", &T::m_appIdx, 0)
      .Int("LogIdx", &T::m_logIdx, 0)
      .String("Title", &T::m_title)
      .String("LogTitle", &T::m_logTitle)
      .String("Icon", &T::m_icon)
      .String("Version", &T::m_version)
      .String("Mutex", &T::m_mutex)
      .String("MutexTitle", &T::m_mutexTitle)
      .String("WndTitle", &T::m_wndTitle)
      .String("Folder", &T::m_folder)
      .String("LaunchOperation", &T::m_launchOperation, std::string("open"))
      .String("Launch", &T::m_launch)
      .String("LaunchParams", &T::m_launchParams)
      .String("UIExe", &T::m_uiExe)
      .String("UILog", &T::m_uiLog)
      .Object("CleanFolders", &T::m_cleanFolders)
      .Object("UIInfo", &T::m_uiInfo)
      .Object("TitleExtension", &T::m_titleExtension)
      .Build();
  return info;
}

// The two collections receive this item as their owner; the clean-folder list takes no owner.
TXUIAppItem::TXUIAppItem()
    : m_cleanFolders(std::make_unique<TXStringList>()),
      m_uiInfo(std::make_unique<TXUIInfoCollection>(this)),
      m_titleExtension(std::make_unique<TXStringCollection>(this)) {}

TXUIAppItem::~TXUIAppItem() = default;

bool TXUIAppItem::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

void TXUIAppItem::Clear() { ResetPublished(*this); }

const TXClassInfo& TXUIAppCollection::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXUIAppCollection, TXOwnedCollection>("TXUIAppCollection").Build();
  return info;
}

// Passes TXUIAppItem's class information, so this collection holds app items.
TXUIAppCollection::TXUIAppCollection(TXPersistent* owner) : TXOwnedCollection(TXUIAppItem::StaticClass(), owner) {}

// --- TXCustomUI, TXUndo

const TXClassInfo& TXCustomUI::StaticClass() {
  using T = TXCustomUI;
  // Design and AppItems are published sub-objects. The item list is kept outside this description
  // and handled by Clear and AssignFrom below.
  static const TXClassInfo info = TXClassBuilder<T, TXLocalizedPersistent>("TXCustomUI")
      .String("Name", &T::Name, &T::SetName)
      .Object("Design", &T::m_design)
      .Object("AppItems", &T::m_appItems)
      .Bool("optAdminRequired", &T::m_optAdminRequired, false)
      .Bool("optSilent", &T::m_optSilent, false)
      .Bool("optRestart", &T::m_optRestart, false)
      .Build();
  return info;
}

// All three sub-objects exist from construction on, and this file never resets them to null.
TXCustomUI::TXCustomUI()
    : m_design(std::make_unique<TXUIDesignObject>()),
      m_appItems(std::make_unique<TXUIAppCollection>(this)),
      m_items(std::make_unique<TXUIObjectList>()) {}

TXCustomUI::~TXCustomUI() = default;

// Whether the design's top image stores its data is forwarded to that image.
void TXCustomUI::SetEmbedData(bool embed) { m_design->TopImage().SetStoreData(embed); }

// The item list is not published (the install filer stores it item by item): cleared and copied here,
// as is the language id an ancestor publishes.
void TXCustomUI::Clear() {
  // The published fields are reset first, then the unpublished item list; TXInstall::Clear relies
  // on the list being empty when it re-sorts.
  ResetPublished(*this);
  m_items->Clear();
}

bool TXCustomUI::AssignFrom(const TXPersistent& source) {
  // A failed published copy returns at once, leaving the language id and the items as they were.
  if (!AssignPublished(*this, source)) return false;
  // Precondition: the source is a TXCustomUI or a class derived from it.
  auto& s = static_cast<const TXCustomUI&>(source);
  SetLgID(s.LgID());
  // Replaces this script's items with copies taken from the source's list.
  m_items->Assign(*s.m_items);
  return true;
}

const TXClassInfo& TXUndo::StaticClass() {
  // TXUndo publishes nothing beyond TXCustomUI.
  static const TXClassInfo info = TXClassBuilder<TXUndo, TXCustomUI>("TXUndo").Build();
  return info;
}

// --- TXInstall

TXUIUndoOrigin TXUIUndoOrigin::Of(const TXUICustomItem& item) {
  // The counterpart keeps the item's section, language id and component. It takes kCondAlways
  // instead of the item's own condition and is marked as undo.
  return TXUIUndoOrigin{item.m_section, item.LgID(), kCondAlways, true, item.m_component};
}

const TXClassInfo& TXInstall::StaticClass() {
  using T = TXInstall;
  // Only optShowCreateDesktopShortcut defaults to true; the other flags default to false. LgIDs is
  // an owned list created in the constructor.
  static const TXClassInfo info = TXClassBuilder<T, TXCustomUI>("TXInstall")
      .Object("LgIDs", &T::m_lgIDs)
      .String("Title", &T::m_title)
      .String("UpdateTitle", &T::m_updateTitle)
      .String("DefaultFolderName", &T::m_defaultFolderName)
      .String("DefaultGroupName", &T::m_defaultGroupName)
      .String("DefaultFolderExt", &T::m_defaultFolderExt)
      .String("UIExt", &T::m_uiExt)
      .Bool("optShowApps", &T::m_optShowApps, false)
      .Bool("optAppDemo", &T::m_optAppDemo, false)
      .Bool("optAppUpdate", &T::m_optAppUpdate, false)
      .Bool("optAppAddOn", &T::m_optAppAddOn, false)
      .Bool("optShowCreateDesktopShortcut", &T::m_optShowCreateDesktopShortcut, true)
      .Build();
  return info;
}

TXInstall::TXInstall() : m_lgIDs(std::make_unique<TXLocaleIDStringList>()) {}

TXInstall::~TXInstall() = default;

void TXInstall::Clear() {
  // The base Clear empties the item list, so the section lists must be rebuilt at once; they hold
  // raw pointers into that list and would dangle otherwise.
  TXCustomUI::Clear();
  SortSections();
}

bool TXInstall::AssignFrom(const TXPersistent& source) {
  // The published fields are TXCustomUI's copy; the interface language is not published.
  if (!TXCustomUI::AssignFrom(source)) return false;
  // m_uiLgID is copied only from another TXInstall; any other TXCustomUI source leaves it
  // unchanged.
  if (auto* s = dynamic_cast<const TXInstall*>(&source)) m_uiLgID = s->m_uiLgID;
  // The items were replaced, so the section pointers have to be rebuilt.
  SortSections();
  return true;
}

void TXInstall::SortSections() {
  // The five lists point into Items() and stay valid only until that list next changes.
  for (auto* list : {&m_textItems, &m_componentItems, &m_searchItems, &m_upgradeItems, &m_generalItems})
    list->clear();
  // Null entries are skipped, and list order is kept within each section.
  for (int i = 0; i < Items().Count(); ++i) {
    TXUICustomItem* item = Items().Item(i);
    if (!item) continue;
    switch (item->m_section) {
      case isText:
        m_textItems.push_back(item);
        break;
      case isComponent:
        m_componentItems.push_back(item);
        break;
      case isSearch:
        m_searchItems.push_back(item);
        break;
      case isUpgrade:
        m_upgradeItems.push_back(item);
        break;
      // Every other section, such as isFolder, isFile, isGroup, isIcon and isReg, goes to the
      // general list. Text file items are made with isFile, so they land here.
      default:
        m_generalItems.push_back(item);
        break;
    }
  }
  // Runs after the sorting, so every text file item in the general list gets its text, looked up
  // by the item's own language id and text name.
  for (TXUICustomItem* item : m_generalItems)
    if (auto* textFile = dynamic_cast<TXUITextFileItem*>(item))
      textFile->m_text = LicenseText(textFile->LgID(), textFile->m_textName);
}

std::string TXInstall::LicenseText(int64_t lg, const std::string& textName) const {
  // Scans the whole item list in order and returns the first match. An earlier language-neutral
  // text therefore wins over a later exact match: with lg 7 and texts of ids 0 then 7, the text
  // with id 0 is returned.
  for (int i = 0; i < Items().Count(); ++i) {
    auto* text = dynamic_cast<const TXUITextItem*>(Items().Item(i));
    if (!text || text->m_section != isText || text->m_textName != textName) continue;
    int64_t b = text->LgID();
    // There are three ways to match: the id equals lg when lg is not negative; the text is neutral
    // (id 0); or lg is 0 and the text has the interface language. A negative lg therefore matches
    // only neutral texts.
    if ((lg >= 0 && b == lg) || b == 0 || (lg == 0 && b == m_uiLgID)) return text->m_text;
  }
  // Empty when no text item of that name matches.
  return {};
}

// --- factories

std::unique_ptr<TXUIFolderItem> TXInstall::NewFolderItem(TXUIErrorOptions errorOptions, bool saveUndo,
                                                         const std::string& folderName) {
  // The section set here decides which list SortSections puts the item in; isFolder puts it among
  // the general items.
  auto item = MakeItem<TXUIFolderItem>(isFolder, errorOptions, saveUndo);
  item->m_folderName = folderName;
  return item;
}

std::unique_ptr<TXUIFileItem> TXInstall::NewFileItem(TXUIErrorOptions errorOptions, bool saveUndo, TXStream& data,
                                                     double timeStamp, const std::string& version,
                                                     TXUIFileOptions options, const std::string& fileName) {
  auto item = MakeItem<TXUIFileItem>(isFile, errorOptions, saveUndo);
  item->m_options = options;
  item->m_fileName = fileName;
  // LoadFromStream copies the whole stream from its first byte and sets Size.
  if (!item->Data().LoadFromStream(LowerExtension(fileName), data)) return nullptr;
  // Version and time stamp are set after the load, from the caller's values.
  item->Data().SetVersion(version);
  item->Data().SetTimeStamp(timeStamp);
  return item;
}

std::unique_ptr<TXUITextItem> TXInstall::NewTextItem(uint32_t lgID, const std::string& text,
                                                     const std::string& textName) {
  // Texts take eoIgnore, save no undo and use section isText, which is where SortSections and
  // LicenseText look for them.
  auto item = MakeItem<TXUITextItem>(isText, eoIgnore, false);
  item->SetLgID(lgID);
  item->m_text = text;
  item->m_textName = textName;
  return item;
}

std::unique_ptr<TXUITextFileItem> TXInstall::NewTextFileItem(TXUIErrorOptions errorOptions, bool saveUndo,
                                                             TXUIFileOptions options, const std::string& textName,
                                                             const std::string& fileName) {
  // The text itself is not set here. SortSections fills it from the text named textName in the
  // item's language, and in this file that happens only on TXInstall's Clear or AssignFrom.
  auto item = MakeItem<TXUITextFileItem>(isFile, errorOptions, saveUndo);
  item->m_options = options;
  item->m_textName = textName;
  item->m_fileName = fileName;
  return item;
}

std::unique_ptr<TXUIGroupItem> TXInstall::NewGroupItem(TXUIErrorOptions errorOptions, bool saveUndo,
                                                       const std::string& groupName, int32_t folderID) {
  auto item = MakeItem<TXUIGroupItem>(isGroup, errorOptions, saveUndo);
  item->m_groupName = groupName;
  item->m_folderID = folderID;
  return item;
}

std::unique_ptr<TXUIIconItem> TXInstall::NewIconItem(TXUIErrorOptions errorOptions, bool saveUndo, bool isDesktop,
                                                     int32_t iconIndex, const std::string& workingFolder,
                                                     const std::string& parameters, const std::string& fileName,
                                                     const std::string& description, const std::string& linkName,
                                                     int32_t folderID) {
  auto item = MakeItem<TXUIIconItem>(isIcon, errorOptions, saveUndo);
  item->m_isDesktop = isDesktop;
  item->m_iconIndex = iconIndex;
  item->m_workingFolder = workingFolder;
  item->m_parameters = parameters;
  item->m_fileName = fileName;
  item->m_description = description;
  item->m_linkName = linkName;
  item->m_folderID = folderID;
  return item;
}

std::unique_ptr<TXUIDelIconItem> TXInstall::NewDelIconItem(TXUIErrorOptions errorOptions, int32_t folderID,
                                                           const std::string& linkName) {
  // Deleting a shortcut saves no undo of its own; the section is isIcon, as for shortcut items.
  auto item = MakeItem<TXUIDelIconItem>(isIcon, errorOptions, false);
  item->m_folderID = folderID;
  item->m_linkName = linkName;
  return item;
}

std::unique_ptr<TXUIRegKeyItem> TXInstall::NewRegKeyItem(TXUIErrorOptions errorOptions, bool saveUndo,
                                                         const std::string& keyName, TXUIRegOptions options,
                                                         uint32_t rootID) {
  // Registry key, value and value-deletion items all use section isReg.
  auto item = MakeItem<TXUIRegKeyItem>(isReg, errorOptions, saveUndo);
  item->m_keyName = keyName;
  item->m_options = options;
  item->m_rootID = rootID;
  return item;
}

std::unique_ptr<TXUIRegValItem> TXInstall::NewRegValItem(TXUIErrorOptions errorOptions, bool saveUndo,
                                                         TXUIRegValues valueType, const std::string& value,
                                                         const std::string& valueName, const std::string& keyName,
                                                         TXUIRegOptions options, uint32_t rootID) {
  auto item = MakeItem<TXUIRegValItem>(isReg, errorOptions, saveUndo);
  item->m_valueType = valueType;
  item->m_value = value;
  item->m_valueName = valueName;
  item->m_keyName = keyName;
  item->m_options = options;
  item->m_rootID = rootID;
  return item;
}

std::unique_ptr<TXUIDelRegValItem> TXInstall::NewDelRegValItem(TXUIErrorOptions errorOptions, uint32_t rootID,
                                                               const std::string& valueName,
                                                               const std::string& keyName, TXUIRegOptions options) {
  // Like the non-undo NewDelIconItem, this overload never saves undo.
  auto item = MakeItem<TXUIDelRegValItem>(isReg, errorOptions, false);
  item->m_rootID = rootID;
  item->m_valueName = valueName;
  item->m_keyName = keyName;
  item->m_options = options;
  return item;
}

// --- undo factories

std::unique_ptr<TXUIDelFolderItem> TXInstall::NewDelFolderItem(TXUIErrorOptions errorOptions,
                                                               const TXUIUndoOrigin& origin,
                                                               const std::string& folderName) {
  // In the undo factories, section and identity come from origin through MakeUndoItem; only the
  // thing to remove is set here.
  auto item = MakeUndoItem<TXUIDelFolderItem>(errorOptions, origin);
  item->m_folderName = folderName;
  return item;
}

std::unique_ptr<TXUIDelFileItem> TXInstall::NewDelFileItem(TXUIErrorOptions errorOptions,
                                                           const TXUIUndoOrigin& origin,
                                                           const std::string& fileName) {
  auto item = MakeUndoItem<TXUIDelFileItem>(errorOptions, origin);
  item->m_fileName = fileName;
  return item;
}

std::unique_ptr<TXUIDelFilesItem> TXInstall::NewDelFilesItem(TXUIErrorOptions errorOptions,
                                                             const TXUIUndoOrigin& origin, bool includeSubFolders,
                                                             const std::string& folderName,
                                                             const std::string& filter) {
  // The flag and filter are stored as given; how the filter is matched is decided when the item
  // runs.
  auto item = MakeUndoItem<TXUIDelFilesItem>(errorOptions, origin);
  item->m_includeSubFolders = includeSubFolders;
  item->m_folderName = folderName;
  item->m_filter = filter;
  return item;
}

std::unique_ptr<TXUIDelXIniItem> TXInstall::NewDelXIniItem(TXUIErrorOptions errorOptions,
                                                           const TXUIUndoOrigin& origin, const std::string& fileName,
                                                           const std::string& objectName,
                                                           const std::string& objectClass,
                                                           const std::string& valueName) {
  auto item = MakeUndoItem<TXUIDelXIniItem>(errorOptions, origin);
  item->m_fileName = fileName;
  item->m_objectName = objectName;
  item->m_objectClass = objectClass;
  item->m_valueName = valueName;
  return item;
}

std::unique_ptr<TXUIDelRegKeyItem> TXInstall::NewDelRegKeyItem(TXUIErrorOptions errorOptions,
                                                               const TXUIUndoOrigin& origin,
                                                               const std::string& keyName, TXUIRegOptions options,
                                                               uint32_t rootID) {
  // The key name, options and root are stored as given, so the counterpart removes the same key
  // its origin created.
  auto item = MakeUndoItem<TXUIDelRegKeyItem>(errorOptions, origin);
  item->m_keyName = keyName;
  item->m_options = options;
  item->m_rootID = rootID;
  return item;
}

std::unique_ptr<TXUIDelRegValItem> TXInstall::NewDelRegValItem(TXUIErrorOptions errorOptions,
                                                               const TXUIUndoOrigin& origin, uint32_t rootID,
                                                               const std::string& valueName,
                                                               const std::string& keyName, TXUIRegOptions options) {
  auto item = MakeUndoItem<TXUIDelRegValItem>(errorOptions, origin);
  item->m_rootID = rootID;
  item->m_valueName = valueName;
  item->m_keyName = keyName;
  item->m_options = options;
  return item;
}

std::unique_ptr<TXUIDelGroupItem> TXInstall::NewDelGroupItem(TXUIErrorOptions errorOptions,
                                                             const TXUIUndoOrigin& origin,
                                                             const std::string& groupName, int32_t folderID) {
  // folderID names the special folder the group lies in, as for the group item it reverses.
  auto item = MakeUndoItem<TXUIDelGroupItem>(errorOptions, origin);
  item->m_groupName = groupName;
  item->m_folderID = folderID;
  return item;
}

std::unique_ptr<TXUIDelIconItem> TXInstall::NewDelIconItem(TXUIErrorOptions errorOptions,
                                                           const TXUIUndoOrigin& origin, int32_t folderID,
                                                           const std::string& linkName) {
  // Same fields as the non-undo NewDelIconItem, but the section and identity come from origin.
  auto item = MakeUndoItem<TXUIDelIconItem>(errorOptions, origin);
  item->m_folderID = folderID;
  item->m_linkName = linkName;
  return item;
}

// --- TXInstallData

const TXClassInfo& TXInstallData::StaticClass() {
  // Publishes no properties; the install and the language streams are plain owned members.
  static const TXClassInfo info = TXClassBuilder<TXInstallData, TXPersistent>("TXInstallData").Build();
  return info;
}

TXInstallData::TXInstallData()
    : m_install(std::make_unique<TXInstall>()), m_languages(std::make_unique<TXStreamCollection>()) {
  // Clearing at once runs SortSections, so the new install's section lists exist before first use.
  m_install->Clear();
}

TXInstallData::~TXInstallData() = default;

void TXInstallData::Clear() {
  // Clearing the install also re-sorts its sections; the language collection is cleared after it.
  m_install->Clear();
  m_languages->Clear();
}

void RegisterInstallClasses(TXClassRegistry& registry) {
  // Items, in the order of their class table.
  registry.Register<TXUICustomItem>();
  registry.Register<TXUITextItem>();
  registry.Register<TXUIComponentItem>();
  registry.Register<TXUIFolderItem>();
  registry.Register<TXUIDelFolderItem>();
  // Each Custom class is registered just before the classes named after it, such as
  // TXUICustomFileItem before TXUIFileItem and TXUITextFileItem.
  registry.Register<TXUICustomFileItem>();
  registry.Register<TXUIFileItem>();
  registry.Register<TXUITextFileItem>();
  registry.Register<TXUICopyFileItem>();
  registry.Register<TXUIDelFileItem>();
  registry.Register<TXUIRenameFileItem>();
  registry.Register<TXUICustomFilesItem>();
  registry.Register<TXUICopyFilesItem>();
  registry.Register<TXUIDelFilesItem>();
  registry.Register<TXUIRenameFilesItem>();
  registry.Register<TXUICustomGroupItem>();
  registry.Register<TXUIGroupItem>();
  registry.Register<TXUIDelGroupItem>();
  registry.Register<TXUIIconItem>();
  registry.Register<TXUIDelIconItem>();
  registry.Register<TXUICustomXIniItem>();
  registry.Register<TXUIXIniItem>();
  registry.Register<TXUIDelXIniItem>();
  registry.Register<TXUICustomRegItem>();
  registry.Register<TXUIRegKeyItem>();
  registry.Register<TXUIDelRegKeyItem>();
  registry.Register<TXUICustomRegValItem>();
  registry.Register<TXUIRegValItem>();
  registry.Register<TXUIDelRegValItem>();
  registry.Register<TXUIExecuteItem>();
  registry.Register<TXUISysParametersItem>();
  registry.Register<TXUISysProfilesItem>();
  registry.Register<TXUIMessageItem>();
  registry.Register<TXUICustomSearchVersionItem>();
  registry.Register<TXUIFolderSearchVersionItem>();
  registry.Register<TXUIRegSearchVersionItem>();
  // The script and its parts.
  registry.Register<TXUIObjectList>();
  // The script classes follow the items; TXCustomUI comes before TXUndo and TXInstall, which its
  // StaticClass names as their base.
  registry.Register<TXUIDesignObject>();
  registry.Register<TXUIInfoItem>();
  registry.Register<TXUIAppItem>();
  registry.Register<TXUIAppCollection>();
  registry.Register<TXCustomUI>();
  registry.Register<TXUndo>();
  registry.Register<TXInstall>();
  registry.Register<TXInstallData>();
}

}  // namespace kelo
