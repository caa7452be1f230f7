#pragma once

// The information dialogs: "About Calendar" (the calendar's information, on the
// template) and "About This Image" (one picture's own). Author, web, copyright,
// the logo with its link and hint, the colours and the licence; the calendar's
// copyright pop-up (project) or the commercial and print links (picture). The
// dialog only gathers the change; the commands apply it.

#include <QDialog>
#include <QString>
#include <optional>

#include "app/commands/project_commands.h"
#include "app/gui/colors_dialog.h"
#include "app/gui/gui_services.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kelo {

inline constexpr const char* kLicenseFilter = "Text Files (*.txt)|*.txt";

class TXImageInfoDialog : public QDialog {
 public:
  // `picture` < 0: the calendar's information.
  TXImageInfoDialog(TXAppSession& session, const TXGuiServices& services, int picture, QWidget* parent = nullptr);

  // Fills the controls from the calendar's information, its logo included
  // ("Load Default Values"); the picture's own links stay.
  void LoadDefaultValues();
  // Loads a logo file, its bytes read once: refused (with the message) beyond
  // 300 x 150 or when it cannot be read; the previous logo then stays.
  bool LoadLogoFile(const std::string& file);
  void ClearLogoPicture();
  // Replaces the licence text with the file's text; a file that cannot be
  // read keeps the text (with the message).
  bool LoadLicenseFile(const std::string& file);
  void ClearLicense();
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
  QLineEdit* CommercialLinkEdit() const { return m_commercial; }
  QCheckBox* ForceCopyrightCheck() const { return m_forceCopyright; }
  QPlainTextEdit* LicenseEdit() const { return m_license; }
  QLabel* LogoPicture() const { return m_logo; }
  // The logo OK stores: empty when there is none.
  const TXImageObject& Logo() const { return m_logoImage; }

 private:
  void Fill(TXFotoInfoObject& info, TXFotoDisplayObject& display);
  void ShowLicense(const std::string& text);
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
  QLineEdit* m_commercial = nullptr;
  QCheckBox* m_forceCopyright = nullptr;
  QLabel* m_logo;
  QPlainTextEdit* m_license;
  // The licence as stored or read, kept byte for byte (line ends included)
  // unless the text is edited.
  std::string m_licenseText;
  QString m_licenseShown;
  std::string m_logoFile;     // the file of a newly loaded logo
  TXImageObject m_logoImage;  // the logo's bytes, as stored or as read once from its file
  TXCalendarColorsDialog* m_colorsDialog;
  TXCalendarColors m_colors;
  bool m_colorsChosen = false;
};

}  // namespace kelo
