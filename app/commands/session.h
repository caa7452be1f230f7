#pragma once

// The application session: everything one run of the program works with. The
// classes, the settings (through the wizard), the data modules with the project
// manager and the project pack, and the services through which the commands
// ask the user: the user prompt, the project messages and the file names. The
// desktop program and the command line each make one session and drive the
// same commands (app/commands/project_commands.h) over it.

#include "app/app_wizard.h"
#include "app/data_modules.h"
#include "app/user_prompt.h"
#include "core/macros.h"
#include "core/registry_file.h"

namespace kelo {

// A prompt that shows nothing and answers each question with its first button.
class TXFirstButtonPrompt : public TXUserPrompt {
 public:
  int Ask(TXMessageIcon, const std::string&, const std::vector<TXPromptButton>& buttons) override {
    return buttons.empty() ? mrOk : buttons.front().result;
  }
};

class TXAppSession {
 public:
  // `locking`: how an opened project file is locked (app/project_manager.h):
  // exclusively by a session that saves it, shared by one that only reads it.
  explicit TXAppSession(TXProjectLocking locking = TXProjectLocking::plExclusive);
  ~TXAppSession();
  TXAppSession(const TXAppSession&) = delete;
  TXAppSession& operator=(const TXAppSession&) = delete;

  // The services; not owned, they must outlive their use. Without them the
  // session is silent: no message, no file name, first-button answers.
  void SetPrompt(TXUserPrompt* prompt) { m_prompt = prompt; }
  void SetMessages(TXProjectMessages* messages) { Project().SetMessages(messages); }
  void SetFileNames(TXProjectFileNames* names) { Project().SetFileNames(names); }
  TXUserPrompt& Prompt() { return m_prompt ? *m_prompt : m_silentPrompt; }

  // Reads the settings (the wizard's start sequence without arguments); false
  // when the data folder cannot be used.
  bool LoadSettings() { return m_wizard.Start({}); }
  TXAppWizard& Wizard() { return m_wizard; }
  TXPrsKeloIni& Settings() { return m_wizard.Settings(); }

  TXDataModules& Modules() { return m_modules; }
  // Whether every carried file was read; commands that make or build a
  // project need them.
  bool Loaded() const { return m_modules.Loaded(); }
  TXProjectManager& Project() { return m_modules.PrjModule.Project; }
  TXPrjFotoPack& Pack() { return m_modules.PrjModule.ProjectPack; }
  TXKeloProject& Document() { return m_modules.Project(); }

  // Whether a project is open: from the project initialisation of New and
  // Open (even when the file then fails to read) until the project is closed.
  bool ProjectOpen() const { return m_projectOpen; }
  // The 12-image notice: true once per new or opened project, when it holds
  // exactly 12 pictures and the empty slot (the notice is then disarmed).
  bool TakeTwelveImageNotice();

 private:
  void OnClosed(TXNotification& n);

  TXAPSystem m_system;
  TXRegistryFile m_registry;
  TXAppWizard m_wizard{m_registry};
  TXDataModules m_modules;
  TXUserPrompt* m_prompt = nullptr;
  TXFirstButtonPrompt m_silentPrompt;
  bool m_projectOpen = false;
  bool m_noticeArmed = false;
};

inline constexpr const char* kTwelveImageText =
    "You already loaded 12 images which is a limit for Basic and Plus version builds.\r\n"
    "You can continue adding images if you plan to create PREMIUM version.";

}  // namespace kelo
