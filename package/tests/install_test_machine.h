/*
 * Declares a fake install machine that runs install scripts against one temporary folder and
 * records what it is asked. Each registry override forwards to the registry file member and passes
 * the root handle as that call's last argument. Other requests either go to the folder or are kept
 * in the public members. A test sets modes and confirmAnswer before running a script, then checks
 * questions, calls, failures, settings, registry and the undo log. The private stamp map holds
 * file stamps by path, as they were written.
 */
#pragma once

// An install machine over a temporary folder, for the script tests: the
// prefixes point into the folder, the registry is a registry file in it,
// shortcuts and groups are files and folders below "links/<FolderID>/", and
// settings values, programs, messages and questions are recorded.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/registry_file.h"
#include "package/install_machine.h"
#include "package/install_script.h"
#include "testing/temp_folder.h"

namespace kelo::test {

using test_support::TXTempFolder;

// Registers the classes the install tests read and write.
void RegisterInstallTestClasses();

// Tests use it through TXInstallMachine's overrides, and read or set its public fields directly,
// so they see exactly what the script did.
class TXTestMachine : public TXInstallMachine {
 public:
  explicit TXTestMachine(const std::filesystem::path& root);

  std::filesystem::path Root() const { return m_root; }
  std::string Read(const std::string& relative) const;  // a file below the root; empty when missing
  bool Exists(const std::string& relative) const;

  // The conditions Modes reports until a script calls SetModes: always, plus the not-reinstall and
  // not-old bits. A test that needs other conditions sets this field before it runs the script.
  TXUIConditions modes = kCondAlways | CondBit(cdNotReinstall) | CondBit(cdNotOld);
  bool confirmAnswer = true;
  std::vector<std::string> questions;
  std::vector<std::string> calls;  // programs, messages, profiles, system parameters
  struct Failure {
    std::string item;
    int32_t code;
    bool aborting;
  };
  // One entry per ShowFailure report, in the order the reports arrive.
  std::vector<Failure> failures;
  std::map<std::string, std::string> settings;  // "file|object|class|value" -> text
  // Backs all six Reg* overrides below. Each override returns the registry file's result unchanged
  // and only moves root to the last argument.
  TXRegistryFile registry;
  TXUndo undo;  // the undo log, in recording order

  // Modes and SetModes share the public modes field, so a mode the script sets is seen by the test
  // and by later Modes calls.
  TXUIConditions Modes() const override { return modes; }
  void SetModes(TXUIConditions m) override { modes = m; }
  bool MapPath(const std::string& scriptPath, std::string& path) override;
  std::string ExpandText(const std::string& text) override;
  bool FolderExists(const std::string& path) override;
  bool CreateFolder(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;
  std::optional<TXInstalledFile> FileInfo(const std::string& path) override;
  bool WriteFile(const std::string& path, std::span<const uint8_t> bytes, const TXFileStamp& stamp) override;
  bool CopyFile(const std::string& source, const std::string& target) override;
  bool RenameFile(const std::string& source, const std::string& target) override;
  bool DeleteFile(const std::string& path) override;
  std::optional<std::vector<std::string>> ListFiles(const std::string& folder, bool subFolders) override;
  bool RegKeyExists(uint32_t root, const std::string& key) override { return registry.KeyExists(key, root); }
  bool RegCreateKey(uint32_t root, const std::string& key) override { return registry.CreateKey(key, root); }
  bool RegDeleteKey(uint32_t root, const std::string& key) override { return registry.DeleteKey(key, root); }
  std::optional<TXRegValue> RegReadValue(uint32_t root, const std::string& key, const std::string& name) override {
    return registry.Read(key, name, root);
  }
  bool RegWriteValue(uint32_t root, const std::string& key, const std::string& name,
                     const TXRegValue& value) override {
    return registry.Write(key, name, value, root);
  }
  bool RegDeleteValue(uint32_t root, const std::string& key, const std::string& name) override {
    return registry.DeleteValue(key, name, root);
  }
  bool CreateGroup(int32_t folderID, const std::string& groupName) override;
  bool RemoveGroup(int32_t folderID, const std::string& groupName) override;
  bool CreateShortcut(const TXShortcut& shortcut) override;
  bool DeleteShortcut(int32_t folderID, const std::string& linkName) override;
  std::optional<std::string> ReadSettingsValue(const std::string& file, const std::string& objectName,
                                               const std::string& objectClass, const std::string& valueName) override;
  bool WriteSettingsValue(const std::string& file, const std::string& objectName, const std::string& objectClass,
                          const std::string& valueName, const std::string& value) override;
  bool DeleteSettingsValue(const std::string& file, const std::string& objectName, const std::string& objectClass,
                           const std::string& valueName) override;
  bool WriteProfile(TXUISysProfileType type, const std::string& file, const std::string& section,
                    const std::string& key, const std::string& value) override;
  bool RunProgram(const std::string& path, const std::string& parameters, const std::string& workingFolder,
                  bool minimized) override;
  bool SendWindowMessage(const TXWindowMessage& message) override;
  bool SystemParameters(uint32_t action, uint32_t uiParam, TXUISysParametersOptions options) override;
  bool Confirm(const std::string& question) override;
  void ShowFailure(const TXUICustomItem& item, const TXErrorData& error, bool aborting) override;
  // Takes ownership of each item and appends it, so the log keeps the order in which the script
  // recorded its steps.
  void RecordUndo(std::unique_ptr<TXUICustomItem> item) override { undo.Append(std::move(item)); }

 private:
  std::string LinkPath(int32_t folderID, const std::string& name) const;

  std::filesystem::path m_root;
  std::map<std::string, TXFileStamp> m_stamps;  // by path, as written
};

}  // namespace kelo::test
