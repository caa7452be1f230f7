#include "app/gui/info_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kelo_project.h"
#include "package/adv_data.h"

namespace kelo {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QLineEdit* edit(const char* placeholder) {
  auto* e = new QLineEdit;
  if (placeholder) e->setPlaceholderText(placeholder);
  return e;
}

bool hasLogo(const TXAdvData& adverts) {
  const TXBillboardItem* board = adverts.FindBillboard(kLogoBillboard);
  return board && !board->IsEmpty();
}

}  // namespace

TXImageInfoDialog::TXImageInfoDialog(TXAppSession& session, const TXGuiServices& services, int picture,
                                     QWidget* parent)
    : QDialog(parent), m_session(session), m_services(services), m_picture(picture) {
  const bool project = picture < 0;
  setWindowTitle(project ? "About Calendar" : "About This Image");
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  columns->addLayout(left);
  columns->addLayout(right);

  auto* authorBox = new QGroupBox(project ? "Author/Publisher" : "Author");
  auto* authorGrid = new QGridLayout(authorBox);
  m_author = edit(nullptr);
  m_web = edit("http://");
  m_copyright = edit("Copyright \u00a9");
  authorGrid->addWidget(new QLabel("Name"), 0, 0);
  authorGrid->addWidget(m_author, 0, 1);
  authorGrid->addWidget(new QLabel("Web"), 1, 0);
  authorGrid->addWidget(m_web, 1, 1);
  authorGrid->addWidget(new QLabel("Copyright"), 2, 0);
  authorGrid->addWidget(m_copyright, 2, 1);
  left->addWidget(authorBox);

  auto* logoBox = new QGroupBox(project ? "Logo/Ad (max. size 300x150 pix)" : "Author's Logo/Ad (max. size 300x150 pix)");
  auto* logoGrid = new QGridLayout(logoBox);
  m_logoLink = edit(nullptr);
  m_logoHint = edit("Click here to visit my website");
  auto* load = new QPushButton("Load");
  auto* clear = new QPushButton("Clear");
  m_logo = new QLabel;
  m_logo->setFixedSize(kLogoMaxWidth, kLogoMaxHeight);
  m_logo->setAlignment(Qt::AlignCenter);
  m_logo->setFrameShape(QFrame::StyledPanel);
  logoGrid->addWidget(new QLabel("Link"), 0, 0);
  logoGrid->addWidget(m_logoLink, 0, 1, 1, 2);
  logoGrid->addWidget(new QLabel("Hint"), 1, 0);
  logoGrid->addWidget(m_logoHint, 1, 1, 1, 2);
  logoGrid->addWidget(load, 2, 1);
  logoGrid->addWidget(clear, 2, 2);
  logoGrid->addWidget(m_logo, 3, 0, 1, 3, Qt::AlignCenter);
  left->addWidget(logoBox);
  connect(load, &QPushButton::clicked, this, [this] {
    const std::string file = m_services.ChooseFile(
        {"Load Logo", "Pictures (*.jpg *.jpeg *.png *.bmp *.gif)|*.jpg;*.jpeg;*.png;*.bmp;*.gif", "", false, false});
    if (!file.empty()) LoadLogoFile(file);
  });
  connect(clear, &QPushButton::clicked, this, [this] { ClearLogoPicture(); });

  auto* colorsBox = new QGroupBox("Calendar Colors");
  auto* colorsLayout = new QVBoxLayout(colorsBox);
  auto* colors = new QPushButton(project ? "Edit Calendar Colors" : "Edit Colors for this Image");
  colorsLayout->addWidget(colors);
  left->addWidget(colorsBox);
  m_colorsDialog = new TXCalendarColorsDialog(services, false, true, this);
  connect(colors, &QPushButton::clicked, this, [this] { EditColors(); });

  if (!project) {
    auto* printsBox = new QGroupBox("Buy Prints Link");
    auto* printsLayout = new QVBoxLayout(printsBox);
    m_prints = edit("http://");
    printsLayout->addWidget(m_prints);
    right->addWidget(printsBox);
  }
  auto* licenseBox = new QGroupBox(project ? "Default License" : "License");
  auto* licenseLayout = new QVBoxLayout(licenseBox);
  auto* loadLicense = new QPushButton("Load");
  m_license = new QPlainTextEdit;
  m_license->setReadOnly(true);
  licenseLayout->addWidget(loadLicense, 0, Qt::AlignLeft);
  licenseLayout->addWidget(m_license);
  right->addWidget(licenseBox);
  connect(loadLicense, &QPushButton::clicked, this, [this] {
    const std::string file = m_services.ChooseFile({"Load License", "Text Files (*.txt)|*.txt", "txt", false, false});
    if (!file.empty()) LoadLicenseFile(file);
  });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  if (!project) {
    QPushButton* defaults = buttons->addButton("Load Default Values", QDialogButtonBox::ResetRole);
    connect(defaults, &QPushButton::clicked, this, [this] { LoadDefaultValues(); });
  }
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addWidget(buttons);

  if (project) {
    Fill(TemplateInfo(session.Pack()), TemplateDisplay(session.Pack()));
  } else {
    TXFotoItem& foto = session.Pack().Fotos().Item(picture);
    TXFotoInfoObject& info = foto.Info() ? *foto.Info() : TemplateInfo(session.Pack());
    Fill(info, foto.Display() ? *foto.Display() : TemplateDisplay(session.Pack()));
    m_prints->setText(q(info.PrintLink().Get(0, true)));
  }
}

void TXImageInfoDialog::Fill(TXFotoInfoObject& info, TXFotoDisplayObject& display) {
  m_author->setText(q(info.Author().Get(0, true)));
  m_web->setText(q(info.AuthorWeb().Get(0, true)));
  m_copyright->setText(q(display.Copyright().Get(0, true)));
  m_license->setPlainText(q(info.License().Get(0, true)));
  m_logoLink->setText("http://");
  m_hadLogo = hasLogo(display.AdvData());
  m_logoFile.clear();
  m_licenseFile.clear();
  m_logoCleared = false;
  m_logoImage.Clear();
  m_colorsChosen = false;
  ShowLogo();
}

TXFotoDisplayObject& TXImageInfoDialog::Display() const {
  if (m_picture < 0) return TemplateDisplay(m_session.Pack());
  TXFotoItem& foto = m_session.Pack().Fotos().Item(m_picture);
  return foto.Display() ? *foto.Display() : TemplateDisplay(m_session.Pack());
}

void TXImageInfoDialog::EditColors() {
  TXCalendarColors defaults;
  defaults.SetDefaults();
  m_colorsDialog->Setup(m_colorsChosen ? m_colors : Display().Colors(), defaults, false);
  if (m_services.exec && m_services.exec(*m_colorsDialog)) {
    m_colors.AssignFrom(m_colorsDialog->Colors());
    m_colorsChosen = true;
  }
}

void TXImageInfoDialog::ApplyColors() {
  if (!m_colorsChosen) return;
  TXFotoDisplayObject& display =
      m_picture < 0 ? TemplateDisplay(m_session.Pack()) : m_session.Pack().Fotos().Item(m_picture).CreateDisplay();
  if (display.Colors() == m_colors) return;
  display.Colors().AssignFrom(m_colors);
  m_session.Project().SetModified(true);
}

void TXImageInfoDialog::LoadDefaultValues() {
  Fill(TemplateInfo(m_session.Pack()), TemplateDisplay(m_session.Pack()));
  m_colors.AssignFrom(TemplateDisplay(m_session.Pack()).Colors());
  m_colorsChosen = true;
  if (m_prints) m_prints->setText(q(TemplateInfo(m_session.Pack()).PrintLink().Get(0, true)));
}

bool TXImageInfoDialog::LoadLogoFile(const std::string& file) {
  TXImageObject logo;
  if (TXCommandResult r = LoadLogo(file, logo); !r) {
    // A picture too large gets the short message the dialog's caption promises.
    const QSize size = QImageReader(QString::fromStdString(file)).size();
    const bool tooLarge = size.isValid() && !LogoFits(size.width(), size.height());
    if (m_services.prompt) m_services.prompt->Tell(TXMessageIcon::Error, tooLarge ? kLogoTooLargeText : r.error);
    return false;
  }
  m_logoImage.AssignFrom(logo);
  m_logoFile = file;
  m_logoCleared = false;
  ShowLogo();
  return true;
}

void TXImageInfoDialog::ClearLogoPicture() {
  m_logoFile.clear();
  m_logoImage.Clear();
  m_logoCleared = true;
  ShowLogo();
}

bool TXImageInfoDialog::LoadLicenseFile(const std::string& file) {
  TXFotoInfoObject probe;
  if (TXCommandResult r = SetLicense(probe, file); !r) {
    if (m_services.prompt) m_services.prompt->Tell(TXMessageIcon::Error, r.error);
    return false;
  }
  m_licenseFile = file;
  m_license->setPlainText(q(probe.License().Get(0, true)));
  return true;
}

void TXImageInfoDialog::ShowLogo() {
  if (!m_logoFile.empty()) {
    QImage image;
    const auto bytes = m_logoImage.Bytes();
    image.loadFromData(bytes.data(), static_cast<int>(bytes.size()));
    m_logo->setPixmap(QPixmap::fromImage(image));
    m_logo->setText({});
  } else {
    m_logo->setPixmap({});
    m_logo->setText(m_hadLogo && !m_logoCleared ? "(the logo is kept)" : "(no logo)");
  }
}

TXInformationChange TXImageInfoDialog::Change() const {
  TXInformationChange c;
  c.author = m_author->text().toStdString();
  c.web = m_web->text().toStdString();
  c.copyright = m_copyright->text().toStdString();
  if (m_prints) c.printLink = m_prints->text().toStdString();
  if (!m_licenseFile.empty()) c.licenseFile = m_licenseFile;
  if (!m_logoFile.empty()) {
    c.logo = TXLogoChange{m_logoFile, m_logoLink->text().toStdString(), m_logoHint->text().toStdString()};
  } else if (m_logoCleared) {
    c.clearLogo = true;
  }
  return c;
}

}  // namespace kelo
