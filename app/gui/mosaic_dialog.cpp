/*
 * Builds the dialog that makes a mosaic picture of the open project, and turns its choices into a
 * mosaic request. The constructor lays out twelve picture-and-radio pairs in a grid, three style
 * columns each with a painted sample, the shadow box and the PNG/JPG background choice. It then
 * calls Setup to fill the thumbnails from the project's first records. CreateAndSave reads the
 * widgets, stops early when the project has no usable pictures, and asks for a file name whose
 * filter follows the shadow kind. It adds the primary screen size and the user's number format,
 * then hands everything to CreateMosaic.
 */
#include "app/gui/mosaic_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/commands/mosaic_command.h"
#include "canvas_qt/locale_format.h"
#include "imaging/graphic.h"
#include "imaging/image_converters.h"

namespace kelo {

namespace {

// Every thumbnail label has this fixed size, and setScaledContents stretches each pixmap to 90 by
// 60 whatever its own aspect.
constexpr int kThumbWidth = 90;
constexpr int kThumbHeight = 60;

// A picture control that selects its radio button when clicked.
class TXPictureControl : public QLabel {
 public:
  explicit TXPictureControl(QWidget* parent) : QLabel(parent) {}
  // The radio button a left click checks; while it is null a click only does what a plain QLabel
  // does.
  QRadioButton* radio = nullptr;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The base handler still runs after the radio is checked, so the label's own press handling is
    // kept.
    if (radio && event->button() == Qt::LeftButton) radio->setChecked(true);
    QLabel::mousePressEvent(event);
  }
};

// The thumbnail of a record as a pixmap; null when it has none or it does not decode.
QPixmap ThumbnailPixmap(const TXFotoItem& item) {
  // A record without a thumbnail gets a null pixmap, which leaves its label blank after Setup's
  // clear.
  if (!item.Thn().HasPicture()) return {};
  TXPicture picture;
  // A failed conversion and an empty picture both give a null pixmap rather than an error.
  if (!TXImageObjectToPictureConverter(item.Thn()).Convert(&picture) || picture.Empty()) return {};
  TXBitmap pixels = picture.Graphic()->Pixels();
  // Forcing 32 bits per pixel makes each row match the four-bytes-per-pixel layout the QImage
  // below reads.
  pixels.SetFormat(pf32bit);
  // Blue, green, red, alpha in memory is Qt's ARGB32 on a little-endian machine.
  QImage image(pixels.ScanLine(0), pixels.Width(), pixels.Height(), static_cast<qsizetype>(pixels.Stride()),
               QImage::Format_ARGB32);
  // The QImage only wraps the bitmap's memory, which goes away with the local `pixels`, so copy()
  // gives the pixmap data it owns.
  return QPixmap::fromImage(image.copy());
}

// The small picture of a style: the mosaic as a grid of tiles and the desktop
// preview as a screen, placed as the style places them.
QPixmap StylePicture(TXMosaicStyle style) {
  // The canvas is 56 by 40 pixels, and every rectangle in the switch below is given in these
  // coordinates.
  QPixmap pixmap(56, 40);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  // Draws three columns by four rows of tiles, with the hue stepping 30 degrees per tile: tile 0
  // gets 0 and tile 11 (row 3, column 2) gets 330, so all twelve tiles differ.
  auto grid = [&](QRectF r) {
    // The white pen is for the separator lines drawn after the fills; fillRect does not use it.
    p.setPen(QPen(QColor(255, 255, 255), 1));
    const double w = r.width() / 3, h = r.height() / 4;
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 3; ++col)
        p.fillRect(QRectF(r.left() + col * w, r.top() + row * h, w, h),
                   QColor::fromHsv((row * 3 + col) * 30 % 360, 110, 200));
    // Only the inner boundaries are drawn (columns 1 and 2, rows 1 to 3), so the grid has no outer
    // border.
    for (int col = 1; col < 3; ++col) p.drawLine(QPointF(r.left() + col * w, r.top()), QPointF(r.left() + col * w, r.bottom()));
    for (int row = 1; row < 4; ++row) p.drawLine(QPointF(r.left(), r.top() + row * h), QPointF(r.right(), r.top() + row * h));
  };
  // Draws a blue screen with a light window in its upper right that is 30% of the screen's width
  // and 45% of its height.
  auto screen = [&](QRectF r) {
    p.fillRect(r, QColor(60, 110, 170));
    p.fillRect(QRectF(r.right() - r.width() * 0.35, r.top() + 2, r.width() * 0.3, r.height() * 0.45), QColor(245, 245, 245));
  };
  // Horizontal puts the grid left of the screen, Vertical puts the screen above the grid, and
  // MosaicOnly draws a larger grid alone.
  switch (style) {
    case TXMosaicStyle::Horizontal:
      grid(QRectF(1, 8, 20, 22));
      screen(QRectF(23, 8, 32, 22));
      break;
    case TXMosaicStyle::Vertical:
      screen(QRectF(14, 1, 28, 16));
      grid(QRectF(14, 18, 28, 21));
      break;
    case TXMosaicStyle::MosaicOnly:
      grid(QRectF(13, 2, 30, 36));
      break;
  }
  return pixmap;
}

}  // namespace

TXMosaicDialog::TXMosaicDialog(TXAppSession& session, IXCanvasFactory& canvases, const TXGuiServices& services,
                               QWidget* parent)
    : QDialog(parent), m_session(session), m_canvases(canvases), m_services(services) {
  setWindowTitle("Create Mosaic Illustration");
  auto* layout = new QVBoxLayout(this);

  auto* mainBox = new QGroupBox("Select Main Image", this);
  auto* mainGrid = new QGridLayout(mainBox);
  auto* mainGroup = new QButtonGroup(this);
  // Picture i goes to grid row (i/6)*2 and its radio to the row below. For example, i = 7 puts the
  // picture in row 2, column 1 and the radio in row 3, column 1.
  for (int i = 0; i < kThumbnails; ++i) {
    auto* picture = new TXPictureControl(mainBox);
    picture->setFixedSize(kThumbWidth, kThumbHeight);
    picture->setScaledContents(true);
    picture->setAutoFillBackground(true);
    picture->setBackgroundRole(QPalette::Window);
    picture->setToolTip(QString("Image %1").arg(i + 1));
    auto* radio = new QRadioButton(mainBox);
    picture->radio = radio;
    // The button id is the record index, and the group keeps one radio checked across the whole
    // grid.
    mainGroup->addButton(radio, i);
    const int row = (i / 6) * 2, col = i % 6;
    mainGrid->addWidget(picture, row, col, Qt::AlignCenter);
    mainGrid->addWidget(radio, row + 1, col, Qt::AlignCenter);
    // Setup and MainRecord index these arrays in this same order.
    m_thumbnails[i] = picture;
    m_mainButtons[i] = radio;
  }
  layout->addWidget(mainBox);

  auto* styleBox = new QGroupBox("Mosaic Style", this);
  auto* styleLayout = new QHBoxLayout(styleBox);
  // These two arrays share their indices with m_styles and with the styles array in CreateAndSave;
  // reordering one of them alone would mismatch a label, its picture and the requested style.
  const char* styleNames[] = {"Horizontal placement", "Vertical placement", "Mosaic only"};
  const TXMosaicStyle styles[] = {TXMosaicStyle::Horizontal, TXMosaicStyle::Vertical, TXMosaicStyle::MosaicOnly};
  // The style radios are in no QButtonGroup; they exclude each other because they share the parent
  // styleBox.
  for (int i = 0; i < 3; ++i) {
    auto* column = new QVBoxLayout;
    auto* picture = new QLabel(styleBox);
    picture->setPixmap(StylePicture(styles[i]));
    picture->setAlignment(Qt::AlignCenter);
    m_styles[i] = new QRadioButton(styleNames[i], styleBox);
    column->addWidget(picture);
    column->addWidget(m_styles[i]);
    styleLayout->addLayout(column);
  }
  // Vertical placement is the style checked at start.
  m_styles[1]->setChecked(true);
  layout->addWidget(styleBox);

  m_shadow = new QCheckBox("Drop Shadow", this);
  // The shadow starts ticked, so the background group starts enabled.
  m_shadow->setChecked(true);
  layout->addWidget(m_shadow);
  auto* background = new QGroupBox(this);
  auto* backgroundLayout = new QHBoxLayout(background);
  m_png = new QRadioButton("Transparent background (PNG)", background);
  m_jpg = new QRadioButton("White background (JPG)", background);
  m_png->setChecked(true);
  backgroundLayout->addWidget(m_png);
  backgroundLayout->addWidget(m_jpg);
  layout->addWidget(background);
  // Unticking the shadow disables the PNG/JPG group; CreateAndSave also ignores those radios when
  // the shadow is off.
  connect(m_shadow, &QCheckBox::toggled, background, &QWidget::setEnabled);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // The doubled ampersand shows a literal "&" instead of marking a shortcut key.
  m_create = new QPushButton("Create && Save", this);
  auto* close = new QPushButton("Close", this);
  buttons->addWidget(m_create);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  // The result is dropped here, and the dialog stays open after a save.
  connect(m_create, &QPushButton::clicked, this, [this] { CreateAndSave(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // Setup runs last because it needs m_thumbnails and m_mainButtons filled.
  Setup();
}

void TXMosaicDialog::Setup() {
  const TXFotoCollection& fotos = m_session.Pack().Fotos();
  for (int i = 0; i < kThumbnails; ++i) {
    // Clearing first makes sure no pixmap is left over from an earlier run in a slot past the
    // record count or one whose thumbnail fails.
    m_thumbnails[i]->clear();
    // Only records below kThumbnails are shown. With 5 records, labels 5 to 11 stay empty while
    // their radios stay enabled.
    if (i < fotos.Count()) m_thumbnails[i]->setPixmap(ThumbnailPixmap(fotos.Item(i)));
  }
  // The selection goes back to the first record every time Setup runs.
  m_mainButtons[0]->setChecked(true);
}

int TXMosaicDialog::MainRecord() const {
  for (int i = 0; i < kThumbnails; ++i)
    if (m_mainButtons[i]->isChecked()) return i;
  // This fallback is reached only when no radio in the group is checked.
  return 0;
}

std::string TXMosaicDialog::AskSaveName(bool png) {
  // The png flag chooses both the filter and the default extension of the question.
  return png ? m_services.ChooseFile({"Save Mosaic Illustration", kMosaicPngFilter, "png", true, false})
             : m_services.ChooseFile({"Save Mosaic Illustration", kMosaicJpegFilter, "jpg", true, false});
}

bool TXMosaicDialog::CreateAndSave() {
  TXMosaicRequest request;
  // This must keep the constructor's order of the style radios.
  const TXMosaicStyle styles[] = {TXMosaicStyle::Horizontal, TXMosaicStyle::Vertical, TXMosaicStyle::MosaicOnly};
  for (int i = 0; i < 3; ++i)
    if (m_styles[i]->isChecked()) request.style = styles[i];
  // With the shadow off the result is None whatever the background radios show; otherwise the
  // checked radio picks PNG or JPG.
  request.shadow = !m_shadow->isChecked() ? TXMosaicShadow::None
                   : m_png->isChecked()   ? TXMosaicShadow::Png
                                          : TXMosaicShadow::Jpg;
  // Nothing to ask for when nothing can be made.
  if (MosaicPictureCount(m_session.Pack().Fotos()) == 0) {
    // This message is shown before the save question, so no file name is ever asked for when
    // nothing can be made.
    m_session.Prompt().Tell(TXMessageIcon::Information, kMosaicNoPicturesText);
    return false;
  }
  request.output = AskSaveName(MosaicIsPng(request.shadow));
  // An empty name means the question was cancelled; false is returned with no message.
  if (request.output.empty()) return false;
  request.main = MainRecord();
  // PrimaryScreenSize fills the work area through the pointer and returns the screen size.
  request.preview.screen = PrimaryScreenSize(&request.preview.workArea);
  TXDDefaultFormat format;
  UserFormat(format);
  // The request holds a pointer to this local, which stays valid because CreateMosaic is called
  // inside this scope.
  request.preview.format = &format;
  const TXCommandResult result = CreateMosaic(m_session, m_canvases, request);
  // Only a failure is told; a successful save shows nothing.
  if (!result) m_session.Prompt().Tell(TXMessageIcon::Error, result.error);
  return result.ok;
}

}  // namespace kelo
