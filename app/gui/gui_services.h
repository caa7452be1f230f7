#pragma once

// The services through which the windows ask the user: message boxes, file
// dialogs, a one-line text question and the running of a modal dialog. The
// desktop program fills them with Qt dialogs (DialogServices); tests fill them
// with scripted answers.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/update_check.h"
#include "app/project_manager.h"
#include "app/user_prompt.h"

class QDialog;
class QWidget;

namespace kelo {

// A file question: the caption, the "description|pattern|..." filter, the
// default extension appended when missing, whether the file is written, and
// the file (or folder) the dialog starts at.
struct TXFileQuestion {
  std::string caption;
  std::string filter;
  std::string defaultExt;
  bool save = false;
  bool multiple = false;
  std::string initial{};
};

struct TXGuiServices {
  TXUserPrompt* prompt = nullptr;
  // The chosen files; empty when cancelled.
  std::function<std::vector<std::string>(const TXFileQuestion&)> chooseFiles;
  // A one-line text with its caption and starting text; nothing when cancelled.
  std::function<std::optional<std::string>(const std::string& caption, const std::string& text)> askText;
  // Runs a dialog modally; true when it was accepted.
  std::function<bool(QDialog&)> exec;
  // The update check's question to the package system.
  TXPackageQuery queryPackages;

  std::string ChooseFile(const TXFileQuestion& q) const;
};

// "Project File (*.prskelo)|*.prskelo|..." -> "Project File (*.prskelo);;..."
std::string QtFilter(const std::string& filter);
// The name with the extension appended when it has none.
std::string WithDefaultExt(const std::string& file, const std::string& ext);

// Message boxes: the icon, the fixed buttons with their captions, the answer
// as the modal result (Cancel when the box is closed).
class TXMessageBoxPrompt : public TXUserPrompt {
 public:
  explicit TXMessageBoxPrompt(QWidget* parent) : m_parent(parent) {}
  int Ask(TXMessageIcon icon, const std::string& text, const std::vector<TXPromptButton>& buttons) override;

 private:
  QWidget* m_parent;
};

// The project's file dialogs over the file question of the services.
class TXServiceFileNames : public TXProjectFileNames {
 public:
  explicit TXServiceFileNames(const TXGuiServices& services) : m_services(services) {}
  std::string OpenFileName() override;
  std::string SaveFileName() override;

 private:
  const TXGuiServices& m_services;
};

inline constexpr const char* kProjectOpenFilter = "Project File (*.prskelo)|*.prskelo|Project File (*.prj)|*.prj";
inline constexpr const char* kProjectSaveFilter = "Project File (*.prskelo)|*.prskelo";

// The project's messages as message boxes through the prompt.
class TXCommonProjectMessages : public TXProjectMessages {
 public:
  explicit TXCommonProjectMessages(TXUserPrompt& prompt) : m_prompt(prompt) {}
  int AskToSave(const std::string& fileName) override;
  void NewFailed() override;
  void LoadingFailed(const std::string& fileName) override;
  void SavingFailed(const std::string& fileName) override;

 private:
  void Fail(const std::string& text);
  TXUserPrompt& m_prompt;
};

// The Qt dialogs for everything but the prompt and the project names.
void UseDialogs(TXGuiServices& services, QWidget* parent);

}  // namespace kelo
