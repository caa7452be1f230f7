/*
 * Describes the settings classes to the persistence layer, and reads and writes the settings file.
 * Each StaticClass lists a class's published properties with their defaults, and Clear and
 * AssignFrom mostly hand the work to ResetPublished and AssignPublished. TXPrsKeloIni owns the
 * project options and the window state. ReadText picks form text or XML, and m_loading keeps
 * OnChange quiet while a text is read.
 */
#include "app/settings.h"

#include <sys/stat.h>

#include "core/errors.h"
#include "core/macros.h"
#include "core/stream.h"
#include "persist/form_text.h"
#include "persist/object_text.h"
#include "persist/property_copy.h"
#include "persist/xml_object_format.h"

namespace kelo {

// The names follow the order in which TXWindowState declares its values, with wsNormal first.
const TXEnumInfo& WindowStateEnum() {
  static const TXEnumInfo info{"TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}};
  return info;
}

// --- TXSizeObject

const TXClassInfo& TXSizeObject::StaticClass() {
  // With kNoDefault neither value counts as a default to leave out, so a 0 x 0 size is stored like
  // any other.
  static const TXClassInfo info = TXClassBuilder<TXSizeObject, TXPersistent>("TXSizeObject")
      .Int("Width", &TXSizeObject::m_width, kNoDefault)
      .Int("Height", &TXSizeObject::m_height, kNoDefault)
      .Build();
  return info;
}

bool TXSizeObject::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

// --- TXWindowScreenState

const TXClassInfo& TXWindowScreenState::StaticClass() {
  using W = TXWindowScreenState;
  static const TXClassInfo info = TXClassBuilder<W, TXPersistent>("TXWindowScreenState")
      .Int("Scaling", &W::m_scaling, 0)
      .Int("DesktopWidth", &W::m_desktopWidth, 0)
      .Int("DesktopHeight", &W::m_desktopHeight, 0)
      .Enum("WindowState", &W::m_windowState, WindowStateEnum(), wsNormal)
      .Int("Width", &W::m_width, 0)
      .Int("Height", &W::m_height, 0)
      .Int("Left", &W::m_left, 0)
      .Int("Top", &W::m_top, 0)
      .Build();
  return info;
}

void TXWindowScreenState::Clear() { ResetPublished(*this); }

bool TXWindowScreenState::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

// --- the project options

const TXClassInfo& TXProjectIniObject::StaticClass() {
  using P = TXProjectIniObject;
  static const TXClassInfo info = TXClassBuilder<P, TXPersistent>("TXProjectIniObject")
      .Object("RecentFiles", &P::m_recentFiles)
      .String("ProjectFolder", &P::m_projectFolder)
      .String("TemplateFolder", &P::m_templateFolder)
      .String("ImportFolder", &P::m_importFolder)
      .String("ExportFolder", &P::m_exportFolder)
      .String("InstallFolder", &P::m_installFolder)
      .Build();
  return info;
}

// Both m_recentFiles and m_documentsFolder are set up before the body runs, so Clear finds a list
// to empty and a folder to copy.
TXProjectIniObject::TXProjectIniObject(std::string documentsFolder) : m_documentsFolder(std::move(documentsFolder)) {
  TXProjectIniObject::Clear();
}

// By hand: the folders reset to the documents folder, a default of this machine, not of the class.
void TXProjectIniObject::Clear() {
  m_recentFiles->Clear();
  // With documents folder D, all five folders become D. An empty documents folder leaves all five
  // empty.
  m_projectFolder = m_templateFolder = m_importFolder = m_exportFolder = m_installFolder = m_documentsFolder;
}

bool TXProjectIniObject::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

const TXClassInfo& TXPrsKeloProjectIniObject::StaticClass() {
  using P = TXPrsKeloProjectIniObject;
  // Builds on the TXProjectIniObject description and adds the image options, with AutoResize as a
  // nested size object.
  static const TXClassInfo info = TXClassBuilder<P, TXProjectIniObject>("TXPrsKeloProjectIniObject")
      .Object("AutoResize", &P::m_autoResize)
      .Bool("AutoCompress", &P::m_autoCompress, std::nullopt)  // always written
      .Bool("KeepProportions", &P::m_keepProportions, false)
      .Build();
  return info;
}

// Only forwards the folder. The base constructor has already cleared the list and set the folders,
// and the image options come from the member initializers: 1920 x 1280, with compression on.
TXPrsKeloProjectIniObject::TXPrsKeloProjectIniObject(std::string documentsFolder)
    : TXProjectIniObject(std::move(documentsFolder)) {}

// --- TXPrsKeloIni

const TXClassInfo& TXPrsKeloIni::StaticClass() {
  using I = TXPrsKeloIni;
  static const TXClassInfo info = TXClassBuilder<I, TXComponent>("TXPrsKeloIni")
      .String("DocType", &I::m_docType)
      .Int("DocVer", &I::m_docVer, 0)
      .Int("lgID", &I::m_lgID, 9)
      .Object("Project", &I::m_project)
      .Object("MainState", &I::m_mainState)
      .Build();
  return info;
}

namespace {

// Expand hands back its input when the macro is unknown, so an unchanged result leaves the folders
// empty rather than holding the literal text.
std::string DocumentsFolder() {
  std::string folder = Expand("<mydoc>");
  return folder == "<mydoc>" ? std::string() : folder;  // the folder macros are not set up
}

}  // namespace

// Passing an empty string and passing nothing both end in the expansion. A non-empty folder is
// moved in as given.
TXPrsKeloIni::TXPrsKeloIni(std::string documentsFolder)
    : m_project(std::make_unique<TXPrsKeloProjectIniObject>(documentsFolder.empty() ? DocumentsFolder()
                                                                                     : std::move(documentsFolder))) {}

// An equal value calls nothing, so setting 9 on a new object notifies no one.
void TXPrsKeloIni::SetLgID(uint32_t lg) {
  if (lg == m_lgID) return;
  m_lgID = lg;
  Changed();
}

void TXPrsKeloIni::Clear() { ResetPublished(*this); }

bool TXPrsKeloIni::AssignFrom(const TXPersistent& source) { return AssignPublished(*this, source); }

void TXPrsKeloIni::Changed() {
  if (!m_loading && OnChange) OnChange(*this);
}

// The flag is cleared after either reader, whatever it answered.
bool TXPrsKeloIni::ReadText(std::string text) {
  m_loading = true;
  bool ok;
  if (text.starts_with("object")) {
    // The first line names this object, whatever component the file was written for.
    size_t end = text.find_first_of("\r\n");
    std::string head = "object " + (Name().empty() ? std::string() : Name() + ": ") + ClassName();
    // For an object named Ini, a first line "object Old: TOther" becomes "object Ini: " plus this
    // class name, and the rest of the text is kept. With no name it becomes "object " plus the
    // class name. A text with no line break is replaced whole.
    text.replace(0, end == std::string::npos ? text.size() : end, head);
    ok = ReadFormText(text, *this);
  } else {
    ok = ReadXmlObject(*this, text);
  }
  m_loading = false;
  return ok;
}

bool TXPrsKeloIni::LoadFromFile(const std::string& path, bool* firstRun) {
  // Reset runs before the existence test, so a missing file still leaves the defaults. firstRun
  // may be null.
  Reset();
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (firstRun) *firstRun = !exists;
  if (!exists) return false;
  std::string text;
  return ReadObjectTextFile(path, text) && ReadText(std::move(text));
}

std::string TXPrsKeloIni::FileText() const {
  TXXmlWriteOptions options;
  options.indent = true;
  return XmlObjectText(*this, options);
}

bool TXPrsKeloIni::SaveToFile(const std::string& path) const {
  std::string text = FileText();
  return WriteFileAtomic(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// The project options base class is registered before the class built on it.
void RegisterSettingsClasses(TXClassRegistry& registry) {
  registry.Register<TXSizeObject>();
  registry.Register<TXWindowScreenState>();
  registry.Register<TXProjectIniObject>();
  registry.Register<TXPrsKeloProjectIniObject>();
  registry.Register<TXPrsKeloIni>();
}

}  // namespace kelo
