/*
 * Carries out the file, shortcut, settings and program operations an installer asks for, using a
 * folder tree under a root path and in-memory records. Script paths pass through MapPath, which
 * turns a known prefix into a folder under the root, and shortcuts become small text files below
 * root/links. Version and time stamps are kept in m_stamps, keyed by the full path; WriteFile sets
 * them, CopyFile and RenameFile carry them along, and DeleteFile drops them. Settings values live
 * in a map, and profile, program, message and system-parameter requests only append a line to
 * calls. Confirm answers from confirmAnswer, and ShowFailure adds to failures.
 */
#include "install_test_machine.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/macros.h"
#include "imaging/image_classes.h"
#include "package/package_classes.h"
#include "streams/stream_classes.h"
#include "persist/persist_classes.h"

namespace kelo::test {

namespace fs = std::filesystem;

namespace {

// Sets an ecSystem error naming the path and returns false, so callers can write `done ||
// Failed(path)` and report success and failure in one expression.
bool Failed(const std::string& what) {
  errors::SetError(ecSystem, 0, what);
  return false;
}

// Makes a script path use forward slashes, e.g. "Pictures\\My.WFP" becomes "Pictures/My.WFP".
std::string Slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// Joins the four parts into one map key, e.g. ("a.ini", "obj", "cls", "v") gives
// "a.ini|obj|cls|v".
std::string SettingsKey(const std::string& file, const std::string& object, const std::string& cls,
                        const std::string& value) {
  return file + "|" + object + "|" + cls + "|" + value;
}

}  // namespace

// Fills ClassRegistry with every class family the package tests create by name, so TextToObject
// and ClassRegistry().Create can build the classes that stored text names.
void RegisterInstallTestClasses() {
  RegisterPersistClasses(ClassRegistry());
  RegisterStreamClasses(ClassRegistry());
  RegisterImageClasses(ClassRegistry());
  RegisterPackageClasses(ClassRegistry());
}

// The registry is backed by the file registry.reg directly under the root.
TXTestMachine::TXTestMachine(const fs::path& root) : registry((root / "registry.reg").string()), m_root(root) {}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string rather
// than an error.
std::string TXTestMachine::Read(const std::string& relative) const {
  std::ifstream in(m_root / relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool TXTestMachine::Exists(const std::string& relative) const { return fs::exists(m_root / relative); }

// Only the three prefixes are accepted. For example, "<install>Pictures\\My.WFP" maps to
// root/install/Pictures/My.WFP.
bool TXTestMachine::MapPath(const std::string& scriptPath, std::string& path) {
  static const std::pair<const char*, const char*> kPrefixes[] = {
      {"<install>", "install/"}, {"<ui>", "ui/"}, {"<appdata>", "appdata/"}};
  for (auto [prefix, folder] : kPrefixes) {
    if (scriptPath.rfind(prefix, 0) != 0) continue;
    std::string rest = Slashes(scriptPath.substr(std::string_view(prefix).size()));
    // ".." would leave the prefix's folder.
    if (("/" + rest + "/").find("/../") != std::string::npos) break;
    path = (m_root / folder).string() + rest;
    return true;
  }
  // Reached for an unknown prefix and for a path that climbs with "..", and the script path is
  // kept as the error text.
  errors::SetError(ecGeneral, 0, scriptPath);
  return false;
}

// Unlike MapPath, this replaces prefixes anywhere in the text, leaves backslashes as they are and
// does not expand "<appdata>".
std::string TXTestMachine::ExpandText(const std::string& text) {
  std::string out = ReplaceAll(text, "<group>", "Norvane");
  for (auto [prefix, folder] : {std::pair{"<install>", "install/"}, std::pair{"<ui>", "ui/"}})
    out = ReplaceAll(out, prefix, (m_root / folder).string());
  return out;
}

bool TXTestMachine::FolderExists(const std::string& path) { return fs::is_directory(path); }

// Errors from create_directories are ignored; success is judged by whether the folder exists
// afterwards, so a folder that already exists also counts as created.
bool TXTestMachine::CreateFolder(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return fs::is_directory(path) || Failed(path);
}

bool TXTestMachine::RemoveFolder(const std::string& path) {
  std::error_code ec;
  // A folder that is already gone counts as removed.
  if (!fs::exists(path)) return true;
  return fs::remove(path, ec) || Failed(path);  // fails for a folder that is not empty
}

// Gives nullopt when no regular file is there; a file with no recorded stamp reports a default
// TXInstalledFile.
std::optional<TXInstalledFile> TXTestMachine::FileInfo(const std::string& path) {
  if (!fs::is_regular_file(path)) return std::nullopt;
  auto it = m_stamps.find(path);
  if (it == m_stamps.end()) return TXInstalledFile{};
  return TXInstalledFile{it->second.version, it->second.timeStamp};
}

bool TXTestMachine::WriteFile(const std::string& path, std::span<const uint8_t> bytes, const TXFileStamp& stamp) {
  std::error_code ec;
  // Missing parent folders are created first, and the stamp is recorded only once the write has
  // succeeded.
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) return Failed(path);
  m_stamps[path] = stamp;
  return true;
}

bool TXTestMachine::CopyFile(const std::string& source, const std::string& target) {
  std::error_code ec;
  // An existing target is overwritten, and the source's recorded stamp, if there is one, is copied
  // to the target.
  if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec)) return Failed(target);
  if (auto it = m_stamps.find(source); it != m_stamps.end()) m_stamps[target] = it->second;
  return true;
}

bool TXTestMachine::RenameFile(const std::string& source, const std::string& target) {
  std::error_code ec;
  fs::rename(source, target, ec);
  if (ec) return Failed(target);
  // The stamp moves with the file, so it is recorded under the new path only.
  if (auto it = m_stamps.find(source); it != m_stamps.end()) {
    m_stamps[target] = it->second;
    m_stamps.erase(source);
  }
  return true;
}

// The stamp is dropped whatever happens. Success is judged by the file being gone, so deleting a
// missing file also succeeds.
bool TXTestMachine::DeleteFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  m_stamps.erase(path);
  return !fs::exists(path) || Failed(path);
}

// A missing folder gives an empty list rather than nullopt. Names are relative to the folder with
// forward slashes, e.g. "sub/a.txt", and are sorted so the order does not depend on the directory
// iteration.
std::optional<std::vector<std::string>> TXTestMachine::ListFiles(const std::string& folder, bool subFolders) {
  std::vector<std::string> files;
  if (!fs::is_directory(folder)) return files;
  auto add = [&](const fs::directory_entry& e) {
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder).generic_string());
  };
  if (subFolders)
    for (auto& e : fs::recursive_directory_iterator(folder)) add(e);
  else
    for (auto& e : fs::directory_iterator(folder)) add(e);
  std::sort(files.begin(), files.end());
  return files;
}

// For example, folder ID 2 and "Kelo\\App.lnk" give root/links/2/Kelo/App.lnk.
std::string TXTestMachine::LinkPath(int32_t folderID, const std::string& name) const {
  return (m_root / "links" / std::to_string(folderID)).string() + "/" + Slashes(name);
}

bool TXTestMachine::CreateGroup(int32_t folderID, const std::string& groupName) {
  return CreateFolder(LinkPath(folderID, groupName));
}

// remove_all reports no error when nothing is there, so removing a missing group succeeds.
bool TXTestMachine::RemoveGroup(int32_t folderID, const std::string& groupName) {
  std::error_code ec;
  fs::remove_all(LinkPath(folderID, groupName), ec);
  return !ec || Failed(groupName);
}

// A shortcut becomes a text file of its pipe-joined fields, written with an empty stamp.
bool TXTestMachine::CreateShortcut(const TXShortcut& s) {
  std::string text = s.target + "|" + s.parameters + "|" + s.workingFolder + "|" + s.description + "|" +
                     (s.isDesktop ? "desktop" : "menu");
  return WriteFile(LinkPath(s.folderID, s.linkName), {reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                   {});
}

bool TXTestMachine::DeleteShortcut(int32_t folderID, const std::string& linkName) {
  return DeleteFile(LinkPath(folderID, linkName));
}

// Values are found only under the exact four-part key that WriteSettingsValue used.
std::optional<std::string> TXTestMachine::ReadSettingsValue(const std::string& file, const std::string& objectName,
                                                            const std::string& objectClass,
                                                            const std::string& valueName) {
  auto it = settings.find(SettingsKey(file, objectName, objectClass, valueName));
  if (it == settings.end()) return std::nullopt;
  return it->second;
}

bool TXTestMachine::WriteSettingsValue(const std::string& file, const std::string& objectName,
                                       const std::string& objectClass, const std::string& valueName,
                                       const std::string& value) {
  settings[SettingsKey(file, objectName, objectClass, valueName)] = value;
  return true;
}

bool TXTestMachine::DeleteSettingsValue(const std::string& file, const std::string& objectName,
                                        const std::string& objectClass, const std::string& valueName) {
  settings.erase(SettingsKey(file, objectName, objectClass, valueName));
  return true;
}

// Nothing is written. The request is only recorded in calls for the tests to compare, and it
// always succeeds.
bool TXTestMachine::WriteProfile(TXUISysProfileType type, const std::string& file, const std::string& section,
                                 const std::string& key, const std::string& value) {
  calls.push_back("profile " + std::to_string(type) + " " + file + " [" + section + "] " + key + "=" + value);
  return true;
}

bool TXTestMachine::RunProgram(const std::string& path, const std::string& parameters,
                               const std::string& workingFolder, bool minimized) {
  // For example, ("a", "-x", "w", true) records "run a -x in w minimized".
  calls.push_back("run " + path + " " + parameters + " in " + workingFolder + (minimized ? " minimized" : ""));
  return true;
}

bool TXTestMachine::SendWindowMessage(const TXWindowMessage& m) {
  calls.push_back("message " + m.msgName + " " + std::to_string(m.wndMsg) + " to " + m.wndClass + "/" + m.wndTitle);
  return true;
}

bool TXTestMachine::SystemParameters(uint32_t action, uint32_t uiParam, TXUISysParametersOptions options) {
  calls.push_back("spi " + std::to_string(action) + " " + std::to_string(uiParam) + " " + std::to_string(options));
  return true;
}

// The question is recorded, and the same preset confirmAnswer is returned for every question.
bool TXTestMachine::Confirm(const std::string& question) {
  questions.push_back(question);
  return confirmAnswer;
}

// Records the item's display text, the error code and whether the install was aborting, for the
// tests to check.
void TXTestMachine::ShowFailure(const TXUICustomItem& item, const TXErrorData& error, bool aborting) {
  failures.push_back({item.DisplayText(), error.code, aborting});
}

}  // namespace kelo::test
