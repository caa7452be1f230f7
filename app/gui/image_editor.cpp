/*
 * Edits one picture record of the project in a dialog: its title, the picture, a panel showing the
 * picture with the 4:3 and 16:9 visible frames, a full-screen preview, JPG export and the image
 * information. The dialog works on m_record, a copy of the project's item, and hands it back
 * through Result. Slow work runs one job at a time on a worker thread through RunJob, and each job
 * returns a closure that Finished runs on the GUI thread. m_generation changes with each new edit,
 * close or cancel, and a closure whose captured generation is stale does nothing.
 */
#include "app/gui/image_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

#include "app/gui/image_preview.h"
#include "app/gui/info_dialog.h"
#include "canvas_qt/locale_format.h"
#include "imaging/graphic.h"

namespace kelo {

namespace {

constexpr int kPanelWidth = 480;
constexpr int kPanelHeight = 316;
const QColor kLime(0, 255, 0);
const QColor kFuchsia(255, 0, 255);

// TXRect holds edges, while QRect wants an origin and a size.
QRect ToQRect(const TXRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Our 32-bit bitmap (blue, green, red, alpha in memory) as a QImage of its own.
QImage ToQImage(const TXBitmap& bitmap, QImage::Format format) {
  // Only non-empty 32-bit bitmaps convert; anything else gives a null image. copy() gives the
  // QImage its own pixels, so it no longer points into the bitmap's memory.
  if (bitmap.Empty() || bitmap.Format() != pf32bit) return {};
  return QImage(bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), static_cast<qsizetype>(bitmap.Stride()), format)
      .copy();
}

// The picture decoded for the panel, reduced to at most twice the panel's
// size (sharp on a high-density screen, small for a 50-megapixel photo).
QImage PanelImage(const TXImageObject& data) {
  if (!data.HasPicture()) return {};
  TXPicture picture;
  if (!picture.LoadFromBytes(data.DataClass(), data.Bytes()) || picture.Empty()) return {};
  TXBitmap pixels = picture.Graphic()->Pixels();
  pixels.SetFormat(pf32bit);
  const QImage image = ToQImage(pixels, picture.Graphic()->Transparent() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // A 4000x3000 photo is larger than 960x632 and is scaled to 842x632, keeping 4:3; a 900x600
  // picture is returned as it is.
  if (image.width() <= 2 * kPanelWidth && image.height() <= 2 * kPanelHeight) return image;
  return image.scaled(2 * kPanelWidth, 2 * kPanelHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QLabel* Legend(const QColor& color, const char* text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setText(QString("<span style=\"color:%1\">&#9632;</span> %2").arg(color.name(), text));
  return label;
}

}  // namespace

// --- the picture panel

TXEditPicturePanel::TXEditPicturePanel(QWidget* parent) : QWidget(parent) {
  setFixedSize(kPanelWidth, kPanelHeight);
  setToolTip("Show Full Screen");
  setCursor(Qt::PointingHandCursor);
}

void TXEditPicturePanel::SetPicture(const QImage& shown, TXSize size) {
  m_shown = shown;
  m_size = size;
  update();
}

// The frames are worked out from the picture's size at each paint and click, so they follow
// SetPicture at once.
TXPictureFrames TXEditPicturePanel::Frames() const { return PanelFrames(m_size, {width(), height()}); }

void TXEditPicturePanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  const TXPictureFrames f = Frames();
  // An empty picture frame paints only the background. With a known size but no decoded image yet,
  // the two frames are still drawn.
  if (f.picture.Empty()) return;
  if (!m_shown.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(ToQRect(f.picture), m_shown);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kLime, 1));
  // adjusted keeps the one-pixel pen inside the frame's right and bottom edges.
  p.drawRect(ToQRect(f.area4_3).adjusted(0, 0, -1, -1));
  p.setPen(QPen(kFuchsia, 1));
  p.drawRect(ToQRect(f.area16_9).adjusted(0, 0, -1, -1));
}

void TXEditPicturePanel::mouseReleaseEvent(QMouseEvent* event) {
  // Only a left click inside the drawn picture opens the full screen, and only when onClick is
  // set.
  if (event->button() == Qt::LeftButton && ToQRect(Frames().picture).contains(event->position().toPoint()) && onClick)
    onClick();
}

// --- the window

TXEditImageFr::TXEditImageFr(TXAppSession& session, const TXGuiServices& services, QWidget* parent)
    : QDialog(parent), m_session(session), m_services(services) {
  setWindowTitle(kImageSettingsCaption);
  // screen can be replaced; it returns the screen size and fills the work area.
  screen = [](TXRect* workArea) { return PrimaryScreenSize(workArea); };
  auto* layout = new QVBoxLayout(this);

  auto* titleGroup = new QGroupBox("Image Title", this);
  auto* titleLayout = new QVBoxLayout(titleGroup);
  m_title = new QLineEdit(titleGroup);
  titleLayout->addWidget(m_title);
  layout->addWidget(titleGroup);

  m_imageGroup = new QGroupBox("Image", this);
  auto* imageLayout = new QVBoxLayout(m_imageGroup);
  auto* imageButtons = new QHBoxLayout;
  m_load = new QPushButton("Load", m_imageGroup);
  m_clear = new QPushButton("Clear", m_imageGroup);
  imageButtons->addWidget(m_load);
  imageButtons->addWidget(m_clear);
  imageButtons->addStretch();
  imageButtons->addWidget(Legend(kLime, "4:3 Display Visible Area", m_imageGroup));
  imageButtons->addWidget(Legend(kFuchsia, "16:9 Display Visible Area", m_imageGroup));
  imageLayout->addLayout(imageButtons);
  m_panel = new TXEditPicturePanel(m_imageGroup);
  imageLayout->addWidget(m_panel, 0, Qt::AlignHCenter);
  m_keepProportions = new QCheckBox(kKeepProportionsText, m_imageGroup);
  m_keepProportions->setToolTip(
      "Loading stretches a picture to the resize size of the image import options; checked, it keeps its "
      "proportions, fills that size and crops what overflows around the centre.");
  imageLayout->addWidget(m_keepProportions);
  m_progress = new QProgressBar(m_imageGroup);
  m_progress->setRange(0, 0);  // busy, without a measure
  m_progress->setTextVisible(false);
  m_progress->setMaximumHeight(8);
  m_progress->setVisible(false);
  imageLayout->addWidget(m_progress);
  layout->addWidget(m_imageGroup);

  auto* previewGroup = new QGroupBox("Preview Options", this);
  auto* previewLayout = new QHBoxLayout(previewGroup);
  m_look = new QComboBox(previewGroup);
  m_look->addItems({"Show Basic", "Show Plus", "Show Premium"});
  m_full = new QPushButton("Show Full Screen", previewGroup);
  m_export = new QPushButton("Export JPG", previewGroup);
  previewLayout->addWidget(m_look);
  previewLayout->addWidget(m_full);
  previewLayout->addWidget(m_export);
  layout->addWidget(previewGroup);

  auto* premiumGroup = new QGroupBox("Premium Build Extra Settings", this);
  auto* premiumLayout = new QHBoxLayout(premiumGroup);
  m_about = new QPushButton(kAboutThisImageText, premiumGroup);
  premiumLayout->addWidget(m_about);
  layout->addWidget(premiumGroup);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  m_ok = new QPushButton("OK", this);
  m_ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  buttons->addWidget(m_ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  m_previewWindow = new TXFotoPubImagePreviewFrm(this);

  connect(m_load, &QPushButton::clicked, this, [this] { ChooseAndLoad(); });
  connect(m_clear, &QPushButton::clicked, this, [this] { ClearPicture(); });
  connect(m_full, &QPushButton::clicked, this, [this] { ShowFullScreen(); });
  connect(m_export, &QPushButton::clicked, this, [this] { ChooseAndExport(); });
  connect(m_about, &QPushButton::clicked, this, [this] { AboutThisImage(); });
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_keepProportions, &QCheckBox::toggled, this, [this](bool on) {
    // Writes only on a real change. Setup also blocks this signal while it sets the box from the
    // settings.
    if (m_session.Settings().Project().KeepProportions() == on) return;
    m_session.Settings().Project().SetKeepProportions(on);
    m_session.Settings().Changed();  // the settings file is written at once
  });
  m_panel->onClick = [this] { ShowFullScreen(); };
  // Each finished job's closure runs from here, on the GUI thread.
  connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] { Finished(); });
}

TXEditImageFr::~TXEditImageFr() {
  if (m_busy) {
    m_watcher.waitForFinished();  // the job holds nothing of the window, but its thread must end first
    // Balances the wait cursor SetBusy set, since no Finished call follows here.
    QGuiApplication::restoreOverrideCursor();
  }
}

bool TXEditImageFr::Edit(int index) {
  Setup(index);
  // Without an exec service, the edit counts as cancelled.
  const bool ok = m_services.exec && m_services.exec(*this);
  m_previewWindow->close();
  ++m_generation;  // a job still running belongs to no edit now
  // The stale job then ends, and its closure sees the old generation and does nothing.
  WaitIdle();
  return ok;
}

void TXEditImageFr::Setup(int index) {
  // A new generation discards the results of jobs left from the previous edit.
  ++m_generation;
  m_index = index;
  // Drops any preview kept from an earlier edit.
  m_preview = TXBitmap(pf32bit);
  const TXFotoCollection& fotos = m_session.Pack().Fotos();
  // An index outside the pictures edits an empty record, as for a new slot.
  if (index >= 0 && index < fotos.Count()) {
    m_record.Assign(fotos.Item(index));
  } else {
    m_record.Clear();
  }
  // Info and Display are created when missing, so the code below and later calls can dereference
  // them.
  if (!m_record.Info()) m_record.CreateInfo();
  if (!m_record.Display()) m_record.CreateDisplay();
  m_title->setText(QString::fromStdString(m_record.Info()->ImageName().Get(0, true)));
  {
    // Blocks toggled, so loading the box from the settings does not write the settings back.
    const QSignalBlocker block(m_keepProportions);
    m_keepProportions->setChecked(m_session.Settings().Project().KeepProportions());
  }
  ShowPanelPicture();
}

const TXFotoItem& TXEditImageFr::Result() {
  // The edited title goes into the record only here, when Result is called.
  FinishEditedPicture(m_record, m_title->text().toStdString());
  return m_record;
}

void TXEditImageFr::SetPreviewDate(int year, int month, int day) {
  m_year = year;
  m_month = month;
  m_day = day;
}

void TXEditImageFr::reject() {
  ++m_generation;  // what a running job brings is not wanted any more
  QDialog::reject();
}

// --- jobs

void TXEditImageFr::RunJob(std::function<std::function<void()>()> work) {
  // Only one job runs at a time: an earlier job is waited for, and its closure run, before the new
  // job starts.
  WaitIdle();
  SetBusy(true);
  m_watcher.setFuture(QtConcurrent::run(std::move(work)));
}

void TXEditImageFr::Finished() {
  // Ignores the finished signal that arrives after WaitIdle has already handled the job, so each
  // closure runs once.
  if (!m_busy || !m_watcher.isFinished()) return;
  const std::function<void()> done = m_watcher.result();
  // Busy is cleared before the closure runs, so a closure may start a further job.
  SetBusy(false);
  if (done) done();
}

void TXEditImageFr::WaitIdle() {
  if (!m_busy) return;
  // Blocks the GUI thread until the worker ends.
  m_watcher.waitForFinished();
  Finished();
}

void TXEditImageFr::SetBusy(bool busy) {
  // The cursor is set or restored only on a change, which keeps Qt's override stack balanced.
  if (busy != m_busy) {
    m_busy = busy;
    if (busy)
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QGuiApplication::restoreOverrideCursor();
    m_progress->setVisible(busy);
  }
  UpdateButtons();
}

void TXEditImageFr::UpdateButtons() {
  // Every button but Cancel is disabled while a job runs.
  for (QPushButton* b : {m_load, m_clear, m_full, m_export, m_ok}) b->setEnabled(!m_busy);
  // The information belongs to a picture of the project, not to the empty slot.
  m_about->setEnabled(!m_busy && m_index >= 0 && m_index < PictureCount(m_session.Pack().Fotos()));
}

// --- the picture

void TXEditImageFr::Refresh() {
  m_imageGroup->setTitle(QString::fromStdString(ImageCaption(m_record.Data())));
  m_panel->update();
}

void TXEditImageFr::ShowPanelPicture() {
  const TXSize size{m_record.Data().Width(), m_record.Data().Height()};
  // The panel gets the size at once, so its frames show before the picture is decoded.
  m_panel->SetPicture({}, size);
  m_imageGroup->setTitle(QString::fromStdString(ImageCaption(m_record.Data())));
  UpdateButtons();
  if (!m_record.Data().HasPicture()) return;
  // The job decodes its own copy of the data, not m_record, which the GUI thread may change
  // meanwhile.
  auto data = std::make_shared<TXImageObject>();
  data->Assign(m_record.Data());
  RunJob([this, data, size, generation = m_generation]() -> std::function<void()> {
    QImage shown = PanelImage(*data);
    return [this, shown, size, generation] {
      // The panel is updated only if no newer edit, cancel or close came in between.
      if (generation == m_generation) m_panel->SetPicture(shown, size);
    };
  });
}

void TXEditImageFr::ChooseAndLoad() {
  const std::string file = m_services.ChooseFile(
      {"Load Image", "Pictures (*.jpg *.jpeg *.png *.bmp *.ico)|*.jpg;*.jpeg;*.png;*.bmp;*.ico", "", false, false});
  if (!file.empty()) LoadFile(file);
}

void TXEditImageFr::LoadFile(const std::string& file) {
  // The options are read on the GUI thread before the job starts.
  const TXImportOptions options = ImportOptionsFromSettings(m_session);
  // Imported apart: the record takes the picture only when all went well.
  auto loaded = std::make_shared<TXFotoItem>();
  RunJob([this, file, options, loaded, generation = m_generation]() -> std::function<void()> {
    const TXCommandResult result = LoadPicture(file, options, *loaded);
    QImage shown = result ? PanelImage(loaded->Data()) : QImage();
    return [this, result, loaded, shown, generation] {
      if (generation != m_generation) return;
      if (!result) {
        if (m_services.prompt) m_services.prompt->Tell(TXMessageIcon::Warning, result.error);
        return;
      }
      // Only the data and the thumbnail come from the import; the title and the rest of the record
      // stay.
      m_record.Data().Assign(loaded->Data());
      m_record.Thn().Assign(loaded->Thn());
      m_panel->SetPicture(shown, {m_record.Data().Width(), m_record.Data().Height()});
      Refresh();
      m_ok->setFocus();
    };
  });
}

void TXEditImageFr::ClearPicture() {
  // Waits first, so a running load ends and its result is applied before the clear.
  WaitIdle();
  m_record.Data().Clear();
  m_record.Thn().Clear();
  m_panel->SetPicture({}, {0, 0});
  Refresh();
}

// The combo's order has to match TXPreviewLook's values, because the index is cast in both
// directions.
void TXEditImageFr::SetLook(TXPreviewLook look) { m_look->setCurrentIndex(static_cast<int>(look)); }

// --- the preview

bool TXEditImageFr::PrepareRender(TXPreviewJob& job) {
  TXPreviewRequest request;
  request.look = static_cast<TXPreviewLook>(m_look->currentIndex());
  request.screen = screen(&request.workArea);
  request.year = m_year;
  request.month = m_month;
  request.day = m_day;
  // request.format points at this local, so it is valid only while Prepare runs.
  TXDDefaultFormat format;
  UserFormat(format);
  request.format = &format;
  const TXCommandResult r = job.Prepare(m_session.Modules(), m_record, request);
  if (!r && m_services.prompt) m_services.prompt->Tell(TXMessageIcon::Warning, r.error);
  // A failed Prepare shows its error and returns before any job starts.
  return r.ok;
}

void TXEditImageFr::ShowFullScreen() {
  WaitIdle();
  m_preview = TXBitmap(pf32bit);  // an earlier desktop is never shown again
  auto job = std::make_shared<TXPreviewJob>();
  if (!PrepareRender(*job)) return;
  TXRect workArea;
  const TXSize screenSize = screen(&workArea);
  const TXSize picture{m_record.Data().Width(), m_record.Data().Height()};
  // The job holds the canvas factory by reference; the destructor waits for the worker, so the
  // factory outlives the job.
  IXCanvasFactory& canvases = m_canvases;
  RunJob([this, job, &canvases, screenSize, workArea, picture, generation = m_generation]() -> std::function<void()> {
    auto desktop = std::make_shared<TXBitmap>();
    TXHitAreas hits;
    const TXCommandResult result = job->Render(canvases, *desktop, hits);
    // The conversion runs on the worker thread, leaving only the display for the GUI thread.
    QImage shown = result ? ToQImage(*desktop, QImage::Format_RGB32) : QImage();
    return [this, result, desktop, hits, shown, screenSize, workArea, picture, generation] {
      if (generation != m_generation) return;
      if (!result) {
        if (m_services.prompt) m_services.prompt->Tell(TXMessageIcon::Warning, result.error + "; nothing is shown.");
        return;
      }
      m_preview = std::move(*desktop);
      const QScreen* primary = QGuiApplication::primaryScreen();
      // The preview is placed at the primary screen's top-left, or at 0,0 when there is no primary
      // screen.
      const QPoint origin = primary ? primary->geometry().topLeft() : QPoint();
      m_previewWindow->ShowDesktop(shown, hits, picture, screenSize, workArea, origin);
    };
  });
}

void TXEditImageFr::ChooseAndExport() {
  const std::string file = m_services.ChooseFile({"Export JPG", kExportJpgFilter, "jpg", true, false});
  if (!file.empty()) ExportJpg(file);
}

void TXEditImageFr::ExportJpg(const std::string& file) {
  WaitIdle();
  m_preview = TXBitmap(pf32bit);
  auto job = std::make_shared<TXPreviewJob>();
  if (!PrepareRender(*job)) return;
  IXCanvasFactory& canvases = m_canvases;
  RunJob([this, job, &canvases, file, generation = m_generation]() -> std::function<void()> {
    auto desktop = std::make_shared<TXBitmap>();
    TXHitAreas hits;
    TXCommandResult result = job->Render(canvases, *desktop, hits);
    if (result) {
      result = ExportDesktopJpeg(*desktop, file);
    } else {
      result.error += "; nothing was written.";
    }
    return [this, result, desktop, generation] {
      if (generation != m_generation) return;
      if (!result) {
        if (m_services.prompt) m_services.prompt->Tell(TXMessageIcon::Warning, result.error);
        return;
      }
      // A successful export also keeps the rendered desktop as m_preview.
      m_preview = std::move(*desktop);
    };
  });
}

void TXEditImageFr::AboutThisImage() {
  WaitIdle();
  if (m_index < 0 || m_index >= PictureCount(m_session.Pack().Fotos())) return;
  // The information dialog and its commands work on the project's picture: the
  // edited copy stands in its place meanwhile, so that what the dialog changes
  // belongs to the copy and reaches the project only with the editor's OK.
  TXFotoItem& slot = m_session.Pack().Fotos().Item(m_index);
  TXFotoItem saved;
  // The project's own item is copied out, to be put back afterwards.
  saved.Assign(slot);
  // The modified flag is kept too, because swapping the copy in and out may mark the project as
  // changed.
  const bool modified = m_session.Project().Modified();
  slot.Assign(m_record);
  TXCommandResult r;
  bool changed = false;
  {
    // The dialog is scoped, so it is destroyed before the slot is restored.
    TXImageInfoDialog dialog(m_session, m_services, m_index, this);
    dialog.setWindowTitle("About This Image");
    if (m_services.exec && m_services.exec(dialog)) {
      r = SetPictureInformation(m_session, m_index, dialog.Change());
      // The colours are applied only when setting the information succeeded.
      if (r) dialog.ApplyColors();
      // changed is set on OK even when setting the information failed, so the copy takes whatever
      // the slot holds at that point.
      changed = true;
    }
  }
  if (changed) m_record.Assign(slot);
  slot.Assign(saved);
  // Restores the flag, so the swap by itself never leaves the project marked as modified.
  if (m_session.Project().Modified() != modified) m_session.Project().SetModified(modified);
  // An error from setting the information is shown only after the project's item is back in place.
  if (!r.error.empty() && m_services.prompt) m_services.prompt->Tell(TXMessageIcon::Error, r.error);
}

}  // namespace kelo
