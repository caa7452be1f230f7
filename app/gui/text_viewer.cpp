#include "app/gui/text_viewer.h"

#include <QDialogButtonBox>
#include <QPalette>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/rtf_text.h"

namespace kelo {

TXTextViewer::TXTextViewer(const std::string& caption, std::string_view rtf, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromStdString(caption));
  resize(640, 560);
  m_browser = new QTextBrowser;
  m_browser->setReadOnly(true);
  // The texts hold no links to follow; nothing is fetched for them.
  m_browser->setOpenLinks(false);
  // The texts are written for paper: dark text and blue headings on white,
  // whatever the program's dark style.
  QPalette paper = m_browser->palette();
  paper.setColor(QPalette::Base, Qt::white);
  paper.setColor(QPalette::Text, Qt::black);
  m_browser->setPalette(paper);
  m_browser->setHtml(QString::fromStdString(RtfToHtml(rtf)));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_browser);
  layout->addWidget(buttons);
}

}  // namespace kelo
