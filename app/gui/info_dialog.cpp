/*
 * Builds the information dialog for either the calendar (a negative picture) or one picture, and
 * turns what the user enters into a TXInformationChange. The constructor lays out the controls and
 * then fills them from the pack's info and display objects, falling back to the template's when a
 * picture has none of its own. The Load and Clear handlers replace the logo bytes or the licence
 * held in members. Change reads the controls and the held logo back. Colours chosen in the colours
 * dialog stay in m_colors until ApplyColors writes them into the pack.
 */
#include "app/gui/info_dialog.h"

#include <QCheckBox>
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
#include "core/text_file.h"
#include "package/adv_data.h"

namespace kelo {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A null placeholder leaves the edit without one; the author and logo link fields use that.
QLineEdit* edit(const char* placeholder) {
  auto* e = new QLineEdit;
  if (placeholder) e->setPlaceholderText(placeholder);
  return e;
}

constexpr const char* kForceCopyrightText =
    "If this option is checked, copyright information window will open automatically the first time each image is "
    "displayed. If left unchecked (default) copyright information will be accessible through a desktop link.";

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
  m_web->setText("http://");
  m_copyright = edit("Copyright \u00a9");
  m_copyright->setText("Copyright \u00a9");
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
  m_logoLink->setText("http://");
  m_logoHint = edit("Click here to visit my website");
  auto* load = new QPushButton("Load");
  auto* clear = new QPushButton("Clear");
  m_logo = new QLabel;
  // The label is fixed at the logo's maximum size, so loading or clearing a logo never reflows the
  // dialog.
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
  // An empty path from the chooser leaves the current logo as it is.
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
  // The colours dialog is made once as a child of this dialog, and EditColors reuses it on every
  // click.
  m_colorsDialog = new TXCalendarColorsDialog(services, false, true, this);
  connect(colors, &QPushButton::clicked, this, [this] { EditColors(); });

  if (project) {
    auto* copyrightBox = new QGroupBox("Copyright Display Options");
    auto* copyrightLayout = new QVBoxLayout(copyrightBox);
    m_forceCopyright = new QCheckBox("Force Copyright display pop-up");
    auto* explanation = new QLabel(kForceCopyrightText);
    explanation->setWordWrap(true);
    copyrightLayout->addWidget(m_forceCopyright);
    copyrightLayout->addWidget(explanation);
    right->addWidget(copyrightBox);
  } else {
    auto* commercialBox = new QGroupBox("Commercial Licensing Link");
    auto* commercialLayout = new QVBoxLayout(commercialBox);
    m_commercial = edit("http://");
    commercialLayout->addWidget(m_commercial);
    right->addWidget(commercialBox);
    auto* printsBox = new QGroupBox("Buy Prints Link");
    auto* printsLayout = new QVBoxLayout(printsBox);
    m_prints = edit("http://");
    printsLayout->addWidget(m_prints);
    right->addWidget(printsBox);
  }
  auto* licenseBox = new QGroupBox(project ? "Default License" : "License");
  auto* licenseGrid = new QGridLayout(licenseBox);
  auto* loadLicense = new QPushButton("Load");
  auto* clearLicense = new QPushButton("Clear");
  m_license = new QPlainTextEdit;
  m_license->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  licenseGrid->addWidget(loadLicense, 0, 0);
  licenseGrid->addWidget(clearLicense, 0, 1);
  licenseGrid->setColumnStretch(2, 1);
  licenseGrid->addWidget(m_license, 1, 0, 1, 3);
  right->addWidget(licenseBox);
  // As with the logo, an empty path from the chooser leaves the licence untouched.
  connect(loadLicense, &QPushButton::clicked, this, [this] {
    const std::string file = m_services.ChooseFile({"Load License", kLicenseFilter, "txt", false, false});
    if (!file.empty()) LoadLicenseFile(file);
  });
  connect(clearLicense, &QPushButton::clicked, this, [this] { ClearLicense(); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // Only the picture form gets this button, because it copies the calendar's own values into the
  // fields.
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
    m_forceCopyright->setChecked(session.Pack().Header().m_forceCopyright);
  } else {
    TXFotoItem& foto = session.Pack().Fotos().Item(picture);
    // A picture without its own info takes the template's, so its print and commercial links come
    // from the template too. Display() falls back the same way for the display object.
    TXFotoInfoObject& info = foto.Info() ? *foto.Info() : TemplateInfo(session.Pack());
    Fill(info, Display());
    m_prints->setText(q(info.PrintLink().Get(0, true)));
    m_commercial->setText(q(info.CommercialLink().Get(0, true)));
  }
}

void TXImageInfoDialog::Fill(TXFotoInfoObject& info, TXFotoDisplayObject& display) {
  m_author->setText(q(info.Author().Get(0, true)));
  m_web->setText(q(info.AuthorWeb().Get(0, true)));
  m_copyright->setText(q(display.Copyright().Get(0, true)));
  ShowLicense(info.License().Get(0, true));
  std::string link = "http://";
  std::string hint;
  m_logoFile.clear();
  FindLogo(display.AdvData(), m_logoImage, link, hint);
  m_logoLink->setText(q(link));
  m_logoHint->setText(q(hint));
  m_colorsChosen = false;
  ShowLogo();
}

// Used whenever the stored colours are needed. In the calendar form, or for a picture without a
// display object, this is the template's display.
TXFotoDisplayObject& TXImageInfoDialog::Display() const {
  if (m_picture < 0) return TemplateDisplay(m_session.Pack());
  TXFotoItem& foto = m_session.Pack().Fotos().Item(m_picture);
  return foto.Display() ? *foto.Display() : TemplateDisplay(m_session.Pack());
}

// The colours dialog starts from the colours chosen so far, or else from the stored ones, and a
// freshly defaulted set serves as its defaults. An accepted result lands only in m_colors; nothing
// in the pack changes here. Without an exec service the click does nothing.
void TXImageInfoDialog::EditColors() {
  TXCalendarColors defaults;
  defaults.SetDefaults();
  m_colorsDialog->Setup(m_colorsChosen ? m_colors : Display().Colors(), defaults, false);
  if (m_services.exec && m_services.exec(*m_colorsDialog)) {
    m_colors.AssignFrom(m_colorsDialog->Colors());
    m_colorsChosen = true;
  }
}

// Does nothing unless colours were chosen. For a picture it writes to the display that
// CreateDisplay returns. If the colours are equal to the stored ones, the project is not marked
// modified.
void TXImageInfoDialog::ApplyColors() {
  if (!m_colorsChosen) return;
  TXFotoDisplayObject& display =
      m_picture < 0 ? TemplateDisplay(m_session.Pack()) : m_session.Pack().Fotos().Item(m_picture).CreateDisplay();
  if (display.Colors() == m_colors) return;
  display.Colors().AssignFrom(m_colors);
  m_session.Project().SetModified(true);
}

// Fill clears m_colorsChosen, so the flag is set again afterwards. This makes the template's
// colours count as a choice, and ApplyColors then copies them onto the picture. The print and
// commercial link fields are not touched.
void TXImageInfoDialog::LoadDefaultValues() {
  Fill(TemplateInfo(m_session.Pack()), TemplateDisplay(m_session.Pack()));
  m_colors.AssignFrom(TemplateDisplay(m_session.Pack()).Colors());
  m_colorsChosen = true;
}

bool TXImageInfoDialog::LoadLogoFile(const std::string& file) {
  TXImageObject logo;
  // A failed load leaves m_logoImage and m_logoFile as they were.
  if (TXCommandResult r = LoadLogo(file, logo); !r) {
    // A picture too large gets the short message the dialog's caption promises.
    const QSize size = QImageReader(QString::fromStdString(file)).size();
    const bool tooLarge = size.isValid() && !LogoFits(size.width(), size.height());
    if (m_services.prompt)
      m_services.prompt->Tell(TXMessageIcon::Warning, tooLarge ? kLogoTooLargeText : kErrorLoadingFileText + file);
    return false;
  }
  // The file path is kept with the bytes so that Change can report where a newly loaded logo came
  // from.
  m_logoImage.AssignFrom(logo);
  m_logoFile = file;
  ShowLogo();
  return true;
}

// With no picture held, Change reports clearLogo instead of a logo.
void TXImageInfoDialog::ClearLogoPicture() {
  m_logoFile.clear();
  m_logoImage.Clear();
  ShowLogo();
}

bool TXImageInfoDialog::LoadLicenseFile(const std::string& file) {
  std::string text;
  // On a read failure, both the editor and m_licenseText keep their previous text.
  if (!ReadTextFile(file, text)) {
    if (m_services.prompt) m_services.prompt->Tell(TXMessageIcon::Warning, kErrorLoadingFileText + file);
    return false;
  }
  ShowLicense(text);
  return true;
}

// This only empties the editor. Change then sees text that differs from m_licenseShown and reports
// the empty text instead of m_licenseText.
void TXImageInfoDialog::ClearLicense() { m_license->clear(); }

void TXImageInfoDialog::ShowLicense(const std::string& text) {
  m_licenseText = text;
  m_license->setPlainText(q(text));
  // The editor's own rendering of the text is recorded because it can differ from the raw text.
  // Change compares against this to tell an untouched licence from an edited one.
  m_licenseShown = m_license->toPlainText();
}

// Decodes the held bytes for display. Bytes that are present but cannot be decoded show a distinct
// notice instead of "(no logo)".
void TXImageInfoDialog::ShowLogo() {
  QImage image;
  if (m_logoImage.HasPicture()) {
    const auto bytes = m_logoImage.Bytes();
    image.loadFromData(bytes.data(), static_cast<int>(bytes.size()));
  }
  if (!image.isNull()) {
    m_logo->setPixmap(QPixmap::fromImage(image));
    m_logo->setText({});
  } else {
    m_logo->setPixmap({});
    m_logo->setText(m_logoImage.HasPicture() ? "(the logo cannot be shown)" : "(no logo)");
  }
}

// Fields that exist in only one form are read only when their control exists; the rest keep
// TXInformationChange's defaults. The logo change points at m_logoImage, so the change must be
// used while the dialog still exists.
TXInformationChange TXImageInfoDialog::Change() const {
  TXInformationChange c;
  c.author = m_author->text().toStdString();
  c.web = m_web->text().toStdString();
  c.copyright = m_copyright->text().toStdString();
  const QString license = m_license->toPlainText();
  // If the editor still shows exactly what ShowLicense put in it, the stored or loaded text goes
  // back byte for byte. Any edit sends the editor's text instead.
  c.license = license == m_licenseShown ? m_licenseText : license.toStdString();
  if (m_forceCopyright) c.forceCopyright = m_forceCopyright->isChecked();
  if (m_prints) c.printLink = m_prints->text().toStdString();
  if (m_commercial) c.commercialLink = m_commercial->text().toStdString();
  if (m_logoImage.HasPicture()) {
    c.logo = TXLogoChange{m_logoFile, m_logoLink->text().toStdString(), m_logoHint->text().toStdString(), &m_logoImage};
  } else {
    c.clearLogo = true;
  }
  return c;
}

}  // namespace kelo
