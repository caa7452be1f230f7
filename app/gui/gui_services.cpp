/*
 * The Qt side of the services the windows use to ask the user. UseDialogs fills the function slots
 * of TXGuiServices with Qt file dialogs, a text question, a modal run and the package query, and
 * ChooseFile reduces any chooser to one file. TXMessageBoxPrompt maps prompt buttons onto
 * QMessageBox roles and maps the clicked button back to its result. TXCommonProjectMessages turns
 * project failures into error boxes that append the last recorded error text.
 */
#include "app/gui/gui_services.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "core/errors.h"

namespace kelo {

std::string TXGuiServices::ChooseFile(const TXFileQuestion& q) const {
  // With no chooser set, or when the question is cancelled, the answer is empty; when several
  // files come back, only the first is kept.
  if (!chooseFiles) return {};
  std::vector<std::string> files = chooseFiles(q);
  return files.empty() ? std::string() : files.front();
}

std::string QtFilter(const std::string& filter) {
  std::string out;
  size_t start = 0;
  bool description = true;
  // Walks the parts between "|" signs, keeping the first and every second part after it as
  // descriptions and dropping the patterns, because Qt reads the patterns from the parentheses. "A
  // (*.a)|*.a|B (*.b)|*.b" gives "A (*.a);;B (*.b)". An empty filter gives an empty string. The
  // loop ends once start passes the end.
  while (start <= filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    if (description) {
      if (!out.empty()) out += ";;";
      out += filter.substr(start, bar - start);
    }
    description = !description;
    start = bar + 1;
  }
  return out;
}

std::string WithDefaultExt(const std::string& file, const std::string& ext) {
  if (file.empty() || ext.empty()) return file;
  const QString name = QFileInfo(QString::fromStdString(file)).fileName();
  // Only the file name is checked, so a dot in a folder name does not count: "/x.d/y" becomes
  // "/x.d/y.dcl", while "a.txt" stays as it is.
  return name.contains('.') ? file : file + "." + ext;
}

int TXMessageBoxPrompt::Ask(TXMessageIcon icon, const std::string& text, const std::vector<TXPromptButton>& buttons) {
  QMessageBox box(m_parent);
  switch (icon) {
    case TXMessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case TXMessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case TXMessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case TXMessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
  }
  box.setWindowTitle(QApplication::applicationDisplayName());
  QString shown = QString::fromStdString(text);
  shown.replace("\r\n", "\n");
  box.setText(shown);
  std::vector<std::pair<QAbstractButton*, int>> answers;
  for (const TXPromptButton& b : buttons) {
    // Cancel buttons take the reject role, No buttons the no role, and every other result the
    // accept role.
    const QMessageBox::ButtonRole role = b.result == mrCancel ? QMessageBox::RejectRole
                                         : b.result == mrNo   ? QMessageBox::NoRole
                                                              : QMessageBox::AcceptRole;
    answers.emplace_back(box.addButton(QString::fromStdString(b.caption), role), b.result);
  }
  // With no buttons listed, the box shows Qt's own OK.
  if (buttons.empty()) box.addButton(QMessageBox::Ok);
  box.exec();
  for (const auto& [button, result] : answers) {
    if (box.clickedButton() == button) return result;
  }
  // A box closed without any listed button answers mrCancel, or mrOk when only the built-in OK was
  // offered.
  return buttons.empty() ? mrOk : mrCancel;
}

std::string TXServiceFileNames::OpenFileName() {
  return m_services.ChooseFile({"Open Project", kProjectOpenFilter, "prskelo", false, false});
}

std::string TXServiceFileNames::SaveFileName() {
  return m_services.ChooseFile({"Save Project As", kProjectSaveFilter, "prskelo", true, false});
}

int TXCommonProjectMessages::AskToSave(const std::string& fileName) {
  // An empty name means a project that has never been saved.
  const std::string name = fileName.empty() ? std::string("the new project") : "\"" + fileName + "\"";
  return m_prompt.Ask(TXMessageIcon::Question, "Save the changes to " + name + "?", buttons::YesNoCancel());
}

void TXCommonProjectMessages::NewFailed() { Fail("The new project could not be created."); }

void TXCommonProjectMessages::LoadingFailed(const std::string& fileName) {
  Fail("The project \"" + fileName + "\" could not be opened.");
}

void TXCommonProjectMessages::SavingFailed(const std::string& fileName) {
  Fail("The project \"" + fileName + "\" could not be saved.");
}

void TXCommonProjectMessages::Fail(const std::string& text) {
  const std::string why = errors::LastText();
  // The last recorded error text, when there is one, goes on a second line.
  m_prompt.Tell(TXMessageIcon::Error, why.empty() ? text : text + "\r\n" + why);
}

void UseDialogs(TXGuiServices& services, QWidget* parent) {
  services.chooseFiles = [parent](const TXFileQuestion& q) {
    std::vector<std::string> out;
    const QString caption = QString::fromStdString(q.caption);
    const QString filter = QString::fromStdString(QtFilter(q.filter));
    const QString initial = QString::fromStdString(q.initial);
    if (q.save) {
      QFileDialog dialog(parent, caption, initial, filter);
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setDefaultSuffix(QString::fromStdString(q.defaultExt));
      // Overwrite confirmation is kept on. The extension is added again below in case the chosen
      // name came back without one.
      dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
      if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        out.push_back(WithDefaultExt(dialog.selectedFiles().front().toStdString(), q.defaultExt));
    } else if (q.multiple) {
      for (const QString& f : QFileDialog::getOpenFileNames(parent, caption, initial, filter))
        out.push_back(f.toStdString());
    } else {
      const QString f = QFileDialog::getOpenFileName(parent, caption, initial, filter);
      if (!f.isEmpty()) out.push_back(f.toStdString());
    }
    return out;
  };
  services.askText = [parent](const std::string& caption, const std::string& text) -> std::optional<std::string> {
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, QString::fromStdString(caption), QString(),
                                                 QLineEdit::Normal, QString::fromStdString(text), &ok);
    // Cancel gives nullopt, which keeps a cancelled question apart from an accepted empty text.
    if (!ok) return std::nullopt;
    return answer.toStdString();
  };
  services.exec = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
  services.queryPackages = [](std::string& error) {
    // A wait cursor covers the blocking query, which is given a 20-second limit, and it is
    // restored before the answer or the error is returned.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<std::string> answer = AskPackageSystem("apt-cache", std::chrono::seconds(20), error);
    QGuiApplication::restoreOverrideCursor();
    return answer;
  };
}

}  // namespace kelo
