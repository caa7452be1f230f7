#pragma once

// The install script: what a calendar installer does on the computer it runs
// on. TXInstallData is the stored root: it owns the script (TXInstall) and the
// language data streams. A script has the installer's look (TXUIDesignObject),
// the applications it installs (TXUIAppItem) and an ordered list of items
// (install_items.h). TXUndo holds the undo counterparts the setup program
// records while it installs.
//
// The item list is not a published property: the install filer
// (install_filer.h) stores it item by item, each file's bytes beside its item.
//
// Ownership: the item list owns its items, the application collection its
// entries, the design object its picture; freeing the install data frees all.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/stream.h"
#include "package/install_items.h"
#include "persist/collection.h"
#include "persist/localized.h"
#include "persist/object_list.h"
#include "persist/string_list.h"

namespace kelo {

class TXImageObject;
class TXStreamCollection;

// The owning, ordered item list of a script. Entries that are not script items
// (a damaged container could name other classes) answer null from Item.
class TXUIObjectList : public TXObjectList {
  KELO_PERSISTENT(TXUIObjectList)
 public:
  TXUICustomItem* Item(int index) const { return dynamic_cast<TXUICustomItem*>(&TXObjectList::Item(index)); }
};

// The installer's look: banner colours and the banner picture.
class TXUIDesignObject : public TXPersistent {
  KELO_PERSISTENT(TXUIDesignObject)
 public:
  TXUIDesignObject();
  ~TXUIDesignObject() override;

  TXImageObject& TopImage() const { return *m_topImage; }
  // Sets the colours to 0 and empties the picture.
  void Clear() override;
  bool AssignFrom(const TXPersistent& source) override;

  int32_t m_topColor1 = 0;
  int32_t m_topColor2 = 0;
  int32_t m_fontColor = 0;
  int32_t m_shadowColor = 0;
  std::unique_ptr<TXImageObject> m_topImage;
};

// A name/value entry of an application's uninstall information. The name is
// published beside the text, so that it survives the form text, which stores
// no display names of collection items.
class TXUIInfoItem : public TXStringItem {
  KELO_PERSISTENT(TXUIInfoItem)
 public:
  const std::string& Name() const { return m_name; }
  void SetName(std::string_view name) { m_name = name; }
  std::string DisplayName() const override { return m_name; }
  void SetDisplayName(std::string_view name) override { m_name = name; }

 private:
  std::string m_name;
};
using TXUIInfoCollection = TXLocalizedCollectionOf<TXUIInfoItem>;

// One installed application.
class TXUIAppItem : public TXCollectionItem {
  KELO_PERSISTENT(TXUIAppItem)
 public:
  TXUIAppItem();
  ~TXUIAppItem() override;

  std::string DisplayName() const override { return m_title; }
  bool AssignFrom(const TXPersistent& source) override;
  // Sets LaunchOperation to "open" and empties CleanFolders, UIInfo and
  // TitleExtension (and every other field).
  void Clear() override;

  bool m_optSaveLog = false;
  bool m_optCleanFolders = false;
  bool m_optRequired = false;
  bool m_optShowComponentsTitle = false;
  uint8_t m_appIdx = 0;
  uint8_t m_logIdx = 0;
  std::string m_title;
  std::string m_logTitle;
  std::string m_icon;
  std::string m_version;
  std::string m_mutex;       // one name per CR LF line
  std::string m_mutexTitle;
  std::string m_wndTitle;    // one name per CR LF line
  std::string m_folder;
  std::string m_launchOperation = "open";
  std::string m_launch;
  std::string m_launchParams;
  std::string m_uiExe;
  std::string m_uiLog;
  std::unique_ptr<TXStringList> m_cleanFolders;
  std::unique_ptr<TXUIInfoCollection> m_uiInfo;
  std::unique_ptr<TXStringCollection> m_titleExtension;
};

class TXUIAppCollection : public TXOwnedCollection {
  KELO_PERSISTENT(TXUIAppCollection)
 public:
  explicit TXUIAppCollection(TXPersistent* owner = nullptr);
  TXUIAppItem& Item(int index) const { return static_cast<TXUIAppItem&>(TXOwnedCollection::Item(index)); }
  TXUIAppItem& Add() { return static_cast<TXUIAppItem&>(*TXOwnedCollection::Add()); }
};

class TXCustomUI : public TXLocalizedPersistent, public IXDataStorable {
  KELO_PERSISTENT(TXCustomUI)
 public:
  TXCustomUI();
  ~TXCustomUI() override;

  // Whether the script's text carries the banner picture's bytes (a filer that
  // stores them beside the text clears it).
  void SetEmbedData(bool embed) override;

  TXUIDesignObject& Design() const { return *m_design; }
  TXUIAppCollection& AppItems() const { return *m_appItems; }
  TXUIObjectList& Items() const { return *m_items; }

  // Appends an item to the item list and returns it.
  template <class T>
  T& Append(std::unique_ptr<T> item) {
    T& ref = *item;
    m_items->Add(std::move(item));
    return ref;
  }

  // Resets the three options, empties the design picture, the applications and the items.
  void Clear() override;
  // Copies the name, language, design, applications, options and a copy of every item.
  bool AssignFrom(const TXPersistent& source) override;

  bool m_optAdminRequired = false;
  bool m_optSilent = false;
  bool m_optRestart = false;

 private:
  std::unique_ptr<TXUIDesignObject> m_design;
  std::unique_ptr<TXUIAppCollection> m_appItems;
  std::unique_ptr<TXUIObjectList> m_items;
};

// An undo script: the undo counterparts recorded while installing, carried out
// in reverse order to uninstall.
class TXUndo : public TXCustomUI {
  KELO_PERSISTENT(TXUndo)
};

// The fields an undo counterpart takes over from the item it undoes.
struct TXUIUndoOrigin {
  TXUISection section = isNone;
  uint32_t lgID = 0;
  TXUIConditions condition = kCondAlways;
  bool isUndo = true;
  uint8_t component = 0;

  // Of an item: its section, language and component, [cdAlways], IsUndo.
  static TXUIUndoOrigin Of(const TXUICustomItem& item);
};

class TXInstall : public TXCustomUI {
  KELO_PERSISTENT(TXInstall)
 public:
  TXInstall();
  ~TXInstall() override;

  TXLocaleIDStringList& LgIDs() const { return *m_lgIDs; }

  // --- item factories: each makes the item with its Section and the given
  // fields (language and Condition keep their defaults); New... returns it,
  // Add... appends it to this script and returns it.
  static std::unique_ptr<TXUIFolderItem> NewFolderItem(TXUIErrorOptions errorOptions, bool saveUndo,
                                                       const std::string& folderName);
  // Data: the whole stream from its first byte; DataClass the lower-case
  // extension of fileName with its dot; Size the byte count. Nothing when the
  // stream cannot be read.
  static std::unique_ptr<TXUIFileItem> NewFileItem(TXUIErrorOptions errorOptions, bool saveUndo, TXStream& data,
                                                   double timeStamp, const std::string& version,
                                                   TXUIFileOptions options, const std::string& fileName);
  // ErrorOptions eoIgnore; the text (UTF-8) as given.
  static std::unique_ptr<TXUITextItem> NewTextItem(uint32_t lgID, const std::string& text,
                                                   const std::string& textName);
  static std::unique_ptr<TXUITextFileItem> NewTextFileItem(TXUIErrorOptions errorOptions, bool saveUndo,
                                                           TXUIFileOptions options, const std::string& textName,
                                                           const std::string& fileName);
  static std::unique_ptr<TXUIGroupItem> NewGroupItem(TXUIErrorOptions errorOptions, bool saveUndo,
                                                     const std::string& groupName, int32_t folderID);
  static std::unique_ptr<TXUIIconItem> NewIconItem(TXUIErrorOptions errorOptions, bool saveUndo, bool isDesktop,
                                                   int32_t iconIndex, const std::string& workingFolder,
                                                   const std::string& parameters, const std::string& fileName,
                                                   const std::string& description, const std::string& linkName,
                                                   int32_t folderID);
  static std::unique_ptr<TXUIDelIconItem> NewDelIconItem(TXUIErrorOptions errorOptions, int32_t folderID,
                                                         const std::string& linkName);
  static std::unique_ptr<TXUIRegKeyItem> NewRegKeyItem(TXUIErrorOptions errorOptions, bool saveUndo,
                                                       const std::string& keyName, TXUIRegOptions options,
                                                       uint32_t rootID);
  static std::unique_ptr<TXUIRegValItem> NewRegValItem(TXUIErrorOptions errorOptions, bool saveUndo,
                                                       TXUIRegValues valueType, const std::string& value,
                                                       const std::string& valueName, const std::string& keyName,
                                                       TXUIRegOptions options, uint32_t rootID);
  static std::unique_ptr<TXUIDelRegValItem> NewDelRegValItem(TXUIErrorOptions errorOptions, uint32_t rootID,
                                                             const std::string& valueName,
                                                             const std::string& keyName, TXUIRegOptions options);

  // --- undo factories: as above, plus the section, language, condition, undo
  // flag and component of the origin.
  static std::unique_ptr<TXUIDelFolderItem> NewDelFolderItem(TXUIErrorOptions errorOptions,
                                                             const TXUIUndoOrigin& origin,
                                                             const std::string& folderName);
  static std::unique_ptr<TXUIDelFileItem> NewDelFileItem(TXUIErrorOptions errorOptions, const TXUIUndoOrigin& origin,
                                                         const std::string& fileName);
  static std::unique_ptr<TXUIDelFilesItem> NewDelFilesItem(TXUIErrorOptions errorOptions,
                                                           const TXUIUndoOrigin& origin, bool includeSubFolders,
                                                           const std::string& folderName, const std::string& filter);
  static std::unique_ptr<TXUIDelXIniItem> NewDelXIniItem(TXUIErrorOptions errorOptions, const TXUIUndoOrigin& origin,
                                                         const std::string& fileName, const std::string& objectName,
                                                         const std::string& objectClass,
                                                         const std::string& valueName);
  static std::unique_ptr<TXUIDelRegKeyItem> NewDelRegKeyItem(TXUIErrorOptions errorOptions,
                                                             const TXUIUndoOrigin& origin, const std::string& keyName,
                                                             TXUIRegOptions options, uint32_t rootID);
  static std::unique_ptr<TXUIDelRegValItem> NewDelRegValItem(TXUIErrorOptions errorOptions,
                                                             const TXUIUndoOrigin& origin, uint32_t rootID,
                                                             const std::string& valueName,
                                                             const std::string& keyName, TXUIRegOptions options);
  static std::unique_ptr<TXUIDelGroupItem> NewDelGroupItem(TXUIErrorOptions errorOptions,
                                                           const TXUIUndoOrigin& origin, const std::string& groupName,
                                                           int32_t folderID);
  static std::unique_ptr<TXUIDelIconItem> NewDelIconItem(TXUIErrorOptions errorOptions, const TXUIUndoOrigin& origin,
                                                         int32_t folderID, const std::string& linkName);

  template <class... A>
  TXUIFolderItem& AddFolderItem(A&&... a) { return Append(NewFolderItem(std::forward<A>(a)...)); }
  // Null when the data stream cannot be read.
  template <class... A>
  TXUIFileItem* AddFileItem(A&&... a) {
    auto item = NewFileItem(std::forward<A>(a)...);
    return item ? &Append(std::move(item)) : nullptr;
  }
  template <class... A>
  TXUITextItem& AddTextItem(A&&... a) { return Append(NewTextItem(std::forward<A>(a)...)); }
  template <class... A>
  TXUITextFileItem& AddTextFileItem(A&&... a) { return Append(NewTextFileItem(std::forward<A>(a)...)); }
  template <class... A>
  TXUIGroupItem& AddGroupItem(A&&... a) { return Append(NewGroupItem(std::forward<A>(a)...)); }
  template <class... A>
  TXUIIconItem& AddIconItem(A&&... a) { return Append(NewIconItem(std::forward<A>(a)...)); }
  template <class... A>
  TXUIDelIconItem& AddDelIconItem(A&&... a) { return Append(NewDelIconItem(std::forward<A>(a)...)); }
  template <class... A>
  TXUIRegKeyItem& AddRegKeyItem(A&&... a) { return Append(NewRegKeyItem(std::forward<A>(a)...)); }
  template <class... A>
  TXUIRegValItem& AddRegValItem(A&&... a) { return Append(NewRegValItem(std::forward<A>(a)...)); }
  template <class... A>
  TXUIDelRegValItem& AddDelRegValItem(A&&... a) { return Append(NewDelRegValItem(std::forward<A>(a)...)); }

  // --- derived lists

  // Rebuilds the five section lists from the item list, then gives every text
  // file item of the general list its text (LicenseText of its language and
  // TextName). Runs after every Assign and after the install filer read the
  // script. The lists hold pointers into the item list, valid until it changes.
  void SortSections();
  const std::vector<TXUICustomItem*>& TextItems() const { return m_textItems; }
  const std::vector<TXUICustomItem*>& ComponentItems() const { return m_componentItems; }
  const std::vector<TXUICustomItem*>& SearchItems() const { return m_searchItems; }
  const std::vector<TXUICustomItem*>& UpgradeItems() const { return m_upgradeItems; }
  const std::vector<TXUICustomItem*>& GeneralItems() const { return m_generalItems; }

  // The text for a text file item of language `lg` and name `textName`: the
  // text of the first text item (in list order) of that TextName whose
  // language b satisfies lg >= 0 and b = lg; or b = 0; or lg = 0 and b is the
  // user-interface language. Empty when none.
  std::string LicenseText(int64_t lg, const std::string& textName) const;
  // The user-interface language the texts are shown in (the program's or the
  // setup program's current language); English (9) unless set. Not stored.
  uint32_t UILanguage() const { return m_uiLgID; }
  void SetUILanguage(uint32_t lg) { m_uiLgID = lg; }

  void Clear() override;
  // TXCustomUI's copy plus this class's fields, then SortSections.
  bool AssignFrom(const TXPersistent& source) override;

  std::string m_title;
  std::string m_updateTitle;
  std::string m_defaultFolderName;
  std::string m_defaultGroupName;
  std::string m_defaultFolderExt;
  std::string m_uiExt;
  bool m_optShowApps = false;
  bool m_optAppDemo = false;
  bool m_optAppUpdate = false;
  bool m_optAppAddOn = false;
  bool m_optShowCreateDesktopShortcut = true;

 private:
  std::unique_ptr<TXLocaleIDStringList> m_lgIDs;
  uint32_t m_uiLgID = 9;
  std::vector<TXUICustomItem*> m_textItems;
  std::vector<TXUICustomItem*> m_componentItems;
  std::vector<TXUICustomItem*> m_searchItems;
  std::vector<TXUICustomItem*> m_upgradeItems;
  std::vector<TXUICustomItem*> m_generalItems;
};

// The stored root of an install container: the script and the language data
// streams (group "Languages"; the builder leaves them empty).
class TXInstallData : public TXPersistent {
  KELO_PERSISTENT(TXInstallData)
 public:
  TXInstallData();
  ~TXInstallData() override;

  TXInstall& Install() const { return *m_install; }
  TXStreamCollection& Languages() const { return *m_languages; }

  void Clear() override;

 private:
  std::unique_ptr<TXInstall> m_install;
  std::unique_ptr<TXStreamCollection> m_languages;
};

// Registers the install script's classes (called by RegisterPackageClasses).
void RegisterInstallClasses(TXClassRegistry& registry);

}  // namespace kelo
