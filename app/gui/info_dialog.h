#pragma once

// The information dialogs: "About Calendar" (the calendar's information, on the
// template) and "About This Image" (one picture's own). Author, web, copyright,
// the logo with its link and hint, the print link and the licence. The dialog
// only gathers the change; the commands apply it.

#include <QDialog>
#include <optional>

#include "app/commands/project_commands.h"
#include "app/gui/colors_dialog.h"
#include "app/gui/gui_services.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kelo {

class TXImageInfoDialog : public QDialog {
 public:
  // `picture` < 0: the calendar's information.
  TXImageInfoDialog(TXAppSession& session, const TXGuiServices& services, int picture, QWidget* parent = nullptr);

  // Fills the controls from the calendar's information ("Load Default Values").
  void LoadDefaultValues();
  // Loads a logo file: refused (with the message) beyond 300 x 150.
  bool LoadLogoFile(const std::string& file);
  void ClearLogoPicture();
  bool LoadLicenseFile(const std::string& file);
  // What OK changes.
  TXInformationChange Change() const;
  // The colours the colours dialog chose, put in place once the rest of the
  // change has succeeded.
  void ApplyColors();
  // The "Calendar Colors" button: the dialog through the services.
  void EditColors();
  TXCalendarColorsDialog& ColorsDialog() const { return *m_colorsDialog; }

  QLineEdit* AuthorEdit() const { return m_author; }
  QLineEdit* WebEdit() const { return m_web; }
  QLineEdit* CopyrightEdit() const { return m_copyright; }
  QLineEdit* LogoLinkEdit() const { return m_logoLink; }
  QLineEdit* LogoHintEdit() const { return m_logoHint; }
  QLineEdit* PrintsLinkEdit() const { return m_prints; }
  const std::string& LogoFile() const { return m_logoFile; }

 private:
  void Fill(TXFotoInfoObject& info, TXFotoDisplayObject& display);
  void ShowLogo();
  // The display object the dialog started from.
  TXFotoDisplayObject& Display() const;

  TXAppSession& m_session;
  const TXGuiServices& m_services;
  int m_picture;
  QLineEdit* m_author;
  QLineEdit* m_web;
  QLineEdit* m_copyright;
  QLineEdit* m_logoLink;
  QLineEdit* m_logoHint;
  QLineEdit* m_prints = nullptr;
  QLabel* m_logo;
  QPlainTextEdit* m_license;
  std::string m_logoFile;     // a newly loaded logo
  TXImageObject m_logoImage;  // its bytes as read once, for the picture shown
  bool m_logoCleared = false;
  bool m_hadLogo = false;
  std::string m_licenseFile;
  TXCalendarColorsDialog* m_colorsDialog;
  TXCalendarColors m_colors;
  bool m_colorsChosen = false;
};

}  // namespace kelo
