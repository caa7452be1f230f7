#pragma once

// The settings object and its file "<data>kelopub.ini".
//
// The file is the settings object written in the XML object format, indented
// (the "objects" element holds one "o" for the settings object, whose children
// are its published properties). Reading accepts that XML and form text; a form
// text's first line is rewritten to name this object ("object <Name>: <Class>")
// so a file written for another component name still loads. Files may be
// zlib-deflated.
//
// AutoResize and AutoCompress are set when the object is made; Reset (run
// before every load) leaves them alone, so a file without them keeps them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "persist/component.h"
#include "persist/string_list.h"

namespace kelo {

enum TXWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
const TXEnumInfo& WindowStateEnum();

// A width and a height. Both are always written: 0 x 0 ("no resizing") must
// survive a save and a load.
class TXSizeObject : public TXPersistent {
  KELO_PERSISTENT(TXSizeObject)
 public:
  TXSizeObject() = default;
  TXSizeObject(int32_t width, int32_t height) : m_width(width), m_height(height) {}
  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  void SetSize(int32_t width, int32_t height) {
    m_width = width;
    m_height = height;
  }
  // Either value 0 means "no size".
  bool IsEmpty() const override { return m_width == 0 || m_height == 0; }
  bool AssignFrom(const TXPersistent& source) override;

 private:
  int32_t m_width = 0;
  int32_t m_height = 0;
};

// A stored window placement (kept in the file, not applied to a window).
class TXWindowScreenState : public TXPersistent {
  KELO_PERSISTENT(TXWindowScreenState)
 public:
  int32_t m_scaling = 0;
  int32_t m_desktopWidth = 0;
  int32_t m_desktopHeight = 0;
  TXWindowState m_windowState = wsNormal;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_left = 0;
  int32_t m_top = 0;

  void Clear() override;
  bool AssignFrom(const TXPersistent& source) override;
};

// Recent files and the folders of the project dialogs; the folders default to
// the documents folder given at construction.
class TXProjectIniObject : public TXPersistent {
  KELO_PERSISTENT(TXProjectIniObject)
 public:
  explicit TXProjectIniObject(std::string documentsFolder = {});

  TXStringList& RecentFiles() const { return *m_recentFiles; }
  std::string m_projectFolder;
  std::string m_templateFolder;
  std::string m_importFolder;
  std::string m_exportFolder;
  std::string m_installFolder;

  const std::string& DocumentsFolder() const { return m_documentsFolder; }
  void SetDocumentsFolder(std::string folder) { m_documentsFolder = std::move(folder); }
  // Empties RecentFiles and sets every folder to the documents folder.
  void Clear() override;
  bool AssignFrom(const TXPersistent& source) override;

 private:
  std::unique_ptr<TXStringList> m_recentFiles = std::make_unique<TXStringList>();
  std::string m_documentsFolder;
};

// Adds the image-import options.
class TXPrsKeloProjectIniObject : public TXProjectIniObject {
  KELO_PERSISTENT(TXPrsKeloProjectIniObject)
 public:
  explicit TXPrsKeloProjectIniObject(std::string documentsFolder = {});

  // The size imported images are resampled to; 0 x 0 (either 0): no resizing.
  TXSizeObject& AutoResize() const { return *m_autoResize; }
  // True: re-encode imported images as JPEG quality 80; False: quality 95 when
  // resized, kept as loaded otherwise.
  bool AutoCompress() const { return m_autoCompress; }
  void SetAutoCompress(bool on) { m_autoCompress = on; }
  // True: a resized image keeps its proportions, filling the size and losing
  // what overflows around the centre; False (the default, not written): it is
  // stretched to the size.
  bool KeepProportions() const { return m_keepProportions; }
  void SetKeepProportions(bool on) { m_keepProportions = on; }

 private:
  std::unique_ptr<TXSizeObject> m_autoResize = std::make_unique<TXSizeObject>(1920, 1280);
  bool m_autoCompress = true;
  bool m_keepProportions = false;
};

// The settings object: a component whose published properties are the file.
class TXPrsKeloIni : public TXComponent {
  KELO_PERSISTENT(TXPrsKeloIni)
 public:
  // `documentsFolder` is the folders' default (the value of "<mydoc>"; when
  // empty it is expanded from "<mydoc>").
  explicit TXPrsKeloIni(std::string documentsFolder = {});

  const std::string& DocType() const { return m_docType; }
  int32_t DocVer() const { return m_docVer; }
  uint32_t LgID() const { return m_lgID; }
  void SetLgID(uint32_t lg);
  TXPrsKeloProjectIniObject& Project() const { return *m_project; }
  TXWindowScreenState& MainState() const { return *m_mainState; }

  // lgID 9, document tags, folders, recent files and window state to their
  // defaults (Reset calls it); AutoResize and AutoCompress stay as they are.
  void Clear() override;
  bool AssignFrom(const TXPersistent& source) override;

  // Called after a change made through this object (not during a load).
  std::function<void(TXPrsKeloIni&)> OnChange;
  void Changed();

  // Resets, then reads the file when it exists. Answers false when the file
  // does not exist (firstRun is then set) or cannot be read; values read before
  // a failure remain, and nothing is reported to the user.
  bool LoadFromFile(const std::string& path, bool* firstRun = nullptr);
  // Writes the file (XML, indented) through a temporary file and a rename; on
  // failure the old file stays as it was.
  bool SaveToFile(const std::string& path) const;
  // The file's text.
  std::string FileText() const;
  // Reads a settings text (XML or form text) into this object without resetting it.
  bool ReadText(std::string text);

 private:
  std::string m_docType;
  int32_t m_docVer = 0;
  uint32_t m_lgID = 9;
  std::unique_ptr<TXPrsKeloProjectIniObject> m_project;
  std::unique_ptr<TXWindowScreenState> m_mainState = std::make_unique<TXWindowScreenState>();
  bool m_loading = false;
};

void RegisterSettingsClasses(TXClassRegistry& registry);

}  // namespace kelo
