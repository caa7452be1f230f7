/*
 * Builds the project's picture list as a wrapping grid of fixed-size slots. Reload makes one slot
 * per entry of the project's picture collection; entries at or past PictureCount are empty slots.
 * Arrange places the slots in rows that fit the viewport. A slot's buttons and clicks post queued
 * calls back to the list's MoveLeft, MoveRight, Delete or Edit. Each of these runs a project
 * command, reports any error through the prompt service, rebuilds every slot and then calls
 * onChanged. Edit either imports new files (empty slot) or opens the editor, made once and kept,
 * and stores its result.
 */
#include "app/gui/image_list.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "app/commands/image_editing.h"
#include "app/commands/project_commands.h"
#include "app/gui/image_editor.h"

namespace kelo {

namespace {

constexpr int kSlotWidth = 192;
constexpr int kSlotHeight = 168;
constexpr int kSpacing = 6;

// The icon gets a light glyph for the Normal state and a dark one for Disabled, so a button turned
// off by canLeft, canRight or empty looks greyed.
QToolButton* glyphButton(TXGlyph glyph, const char* hint, QWidget* parent) {
  auto* b = new QToolButton(parent);
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(DrawGlyph(glyph, QColor(0xe8, 0xe8, 0xe8))), QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(DrawGlyph(glyph, QColor(0x70, 0x70, 0x70))), QIcon::Disabled);
  b->setIcon(icon);
  b->setIconSize(QSize(12, 12));
  b->setToolTip(hint);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

// Delete is an X of two round-capped lines. Left is a filled triangle with its tip at x=2; any
// other glyph is mirrored, with its tip at x=10.
QImage DrawGlyph(TXGlyph glyph, QColor color) {
  QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (glyph == TXGlyph::Delete) {
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2.5, 2.5), QPointF(9.5, 9.5));
    p.drawLine(QPointF(9.5, 2.5), QPointF(2.5, 9.5));
  } else {
    QPainterPath arrow;
    if (glyph == TXGlyph::Left) {
      arrow.moveTo(2, 6);
      arrow.lineTo(9, 1);
      arrow.lineTo(9, 11);
    } else {
      arrow.moveTo(10, 6);
      arrow.lineTo(3, 1);
      arrow.lineTo(3, 11);
    }
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(arrow);
  }
  return image;
}

TXFotoPubImageFrm::TXFotoPubImageFrm(TXFotoPubImagesFrm& list, int index, const std::string& name,
                                     const QImage& thumbnail, bool canLeft, bool canRight, bool empty,
                                     QWidget* parent)
    : QFrame(parent), m_list(list), m_index(index), m_empty(empty) {
  setFixedSize(kSlotWidth, kSlotHeight);
  setFrameShape(QFrame::StyledPanel);
  setCursor(Qt::PointingHandCursor);
  auto* title = new QLabel(this);
  title->setGeometry(6, 3, 118, 17);
  // The name is elided to 118 pixels, the label's own width, so a long name ends in an ellipsis
  // instead of running under the buttons that start at x=124.
  title->setText(title->fontMetrics().elidedText(QString::fromStdString(name), Qt::ElideRight, 118));
  auto* picture = new QLabel(this);
  picture->setGeometry(6, 26, 180, 130);
  picture->setAlignment(Qt::AlignCenter);
  picture->setWordWrap(true);
  // A picture whose bytes fail to decode also shows the load text, but its delete button stays
  // enabled, because that depends only on `empty`.
  if (empty || thumbnail.isNull()) {
    picture->setText(kClickToLoadText);
  } else {
    picture->setPixmap(QPixmap::fromImage(
        thumbnail.scaled(180, 130, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  }
  picture->setAutoFillBackground(true);
  picture->setBackgroundRole(QPalette::Button);
  m_left = glyphButton(TXGlyph::Left, "Move left", this);
  m_left->setGeometry(124, 3, 18, 18);
  m_right = glyphButton(TXGlyph::Right, "Move right", this);
  m_right->setGeometry(144, 3, 18, 18);
  m_delete = glyphButton(TXGlyph::Delete, "Delete image", this);
  m_delete->setGeometry(168, 3, 18, 18);
  m_left->setEnabled(canLeft);
  m_right->setEnabled(canRight);
  m_delete->setEnabled(!empty);
  // The list is built again after each of these: they run once the click is over.
  connect(m_left, &QToolButton::clicked, this, [this] {
    // The queued call captures the list and the index by value, not `this`: the Reload it triggers
    // deletes this slot, so the call must never reach back into it.
    QMetaObject::invokeMethod(&m_list, [l = &m_list, i = m_index] { l->MoveLeft(i); }, Qt::QueuedConnection);
  });
  connect(m_right, &QToolButton::clicked, this, [this] {
    QMetaObject::invokeMethod(&m_list, [l = &m_list, i = m_index] { l->MoveRight(i); }, Qt::QueuedConnection);
  });
  connect(m_delete, &QToolButton::clicked, this, [this] {
    QMetaObject::invokeMethod(&m_list, [l = &m_list, i = m_index] { l->Delete(i); }, Qt::QueuedConnection);
  });
}

void TXFotoPubImageFrm::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The click also runs later, because Edit can open a modal window and rebuild the list, which
  // must not happen inside this slot's own event handler.
  QMetaObject::invokeMethod(&m_list, [l = &m_list, i = m_index] { l->Edit(i); }, Qt::QueuedConnection);
}

TXFotoPubImagesFrm::TXFotoPubImagesFrm(TXAppSession& session, const TXGuiServices& services, QWidget* parent)
    : QScrollArea(parent), m_session(session), m_services(services), m_panel(new QWidget) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidget(m_panel);
  // The panel is not resized by the scroll area; Arrange sets its size from the slot count.
  setWidgetResizable(false);
}

TXFotoPubImagesFrm::~TXFotoPubImagesFrm() = default;

void TXFotoPubImagesFrm::Clear() {
  for (TXFotoPubImageFrm* slot : m_slots) {
    // Hiding takes the slot off screen at once; the object itself is freed later by the event
    // loop.
    slot->hide();
    slot->deleteLater();
  }
  m_slots.clear();
  Arrange();
}

void TXFotoPubImagesFrm::Reload() {
  Clear();
  if (!m_session.ProjectOpen()) return;
  TXFotoCollection& fotos = m_session.Pack().Fotos();
  const int pictures = PictureCount(fotos);
  for (int i = 0; i < fotos.Count(); ++i) {
    TXFotoItem& foto = fotos.Item(i);
    const bool empty = i >= pictures;
    QImage thumbnail;
    if (!empty) {
      const auto bytes = foto.Thn().Bytes();
      // The stored thumbnail is used when present. Otherwise the full picture data is decoded in
      // its place.
      if (bytes.empty()) {
        const auto data = foto.Data().Bytes();
        thumbnail.loadFromData(data.data(), static_cast<int>(data.size()));
      } else {
        thumbnail.loadFromData(bytes.data(), static_cast<int>(bytes.size()));
      }
    }
    const std::string name = empty || !foto.Info() ? std::string() : foto.Info()->ImageName().Get(0, true);
    auto* slot = new TXFotoPubImageFrm(*this, i, name,
                                       thumbnail, CanMoveLeft(m_session, i), CanMoveRight(m_session, i), empty,
                                       m_panel);
    slot->show();
    m_slots.push_back(slot);
  }
  Arrange();
}

void TXFotoPubImagesFrm::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  Arrange();
}

void TXFotoPubImagesFrm::Arrange() {
  // Example: a 600-pixel viewport gives perRow = (600-6)/198 = 3. Slot 4 then sits at (204, 180),
  // and 7 slots make 3 rows with a panel height of 6+3*174 = 528. The minimum width always leaves
  // room for one column.
  const int width = std::max(viewport()->width(), kSlotWidth + 2 * kSpacing);
  const int perRow = std::max(1, (width - kSpacing) / (kSlotWidth + kSpacing));
  int i = 0;
  for (TXFotoPubImageFrm* slot : m_slots) {
    slot->move(kSpacing + (i % perRow) * (kSlotWidth + kSpacing), kSpacing + (i / perRow) * (kSlotHeight + kSpacing));
    ++i;
  }
  const int rows = (static_cast<int>(m_slots.size()) + perRow - 1) / perRow;
  m_panel->resize(width, kSpacing + rows * (kSlotHeight + kSpacing));
}

void TXFotoPubImagesFrm::Tell(const std::string& text) {
  // An empty error text means success. Errors are dropped when there is no prompt service.
  if (!text.empty() && m_services.prompt) m_services.prompt->Tell(TXMessageIcon::Error, text);
}

void TXFotoPubImagesFrm::MoveLeft(int index) {
  // When the move isn't allowed, nothing is rebuilt and onChanged isn't called.
  if (!CanMoveLeft(m_session, index)) return;
  Tell(MovePictureLeft(m_session, index).error);
  Reload();
  if (onChanged) onChanged();
}

void TXFotoPubImagesFrm::MoveRight(int index) {
  if (!CanMoveRight(m_session, index)) return;
  Tell(MovePictureRight(m_session, index).error);
  Reload();
  if (onChanged) onChanged();
}

void TXFotoPubImagesFrm::Delete(int index) {
  // Only picture slots can be deleted. Without a prompt service nothing is deleted, since no "Yes"
  // can be given.
  if (index < 0 || index >= PictureCount(m_session.Pack().Fotos())) return;
  if (!m_services.prompt ||
      m_services.prompt->Ask(TXMessageIcon::Question, kDeleteImageText, buttons::YesNo()) != mrYes)
    return;
  Tell(RemovePictures(m_session, {index}).error);
  Reload();
  if (onChanged) onChanged();
}

TXEditImageFr& TXFotoPubImagesFrm::Editor() {
  // The editor is parented to the top-level window and reused by every later edit.
  if (!m_editor) m_editor = new TXEditImageFr(m_session, m_services, window());
  return *m_editor;
}

void TXFotoPubImagesFrm::Edit(int index) {
  if (!m_session.ProjectOpen() || index < 0 || index >= m_session.Pack().Fotos().Count()) return;
  // onLoad is called before either branch, even when the user then cancels.
  if (onLoad) onLoad();
  if (index >= PictureCount(m_session.Pack().Fotos())) {
    const std::vector<std::string> files =
        m_services.chooseFiles
            ? m_services.chooseFiles({"Load Images",
                                      "Pictures (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff)|*.jpg;*.jpeg;*.png;"
                                      "*.bmp;*.gif;*.tif;*.tiff",
                                      "", false, true})
            : std::vector<std::string>{};
    // A cancelled choice, or no chooser service, leaves the list untouched.
    if (files.empty()) return;
    // The import runs synchronously on this thread, so the wait cursor covers it.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    TXCommandResult r = AddPictures(m_session, files, ImportOptionsFromSettings(m_session));
    QGuiApplication::restoreOverrideCursor();
    Tell(r.error);
  } else {
    TXEditImageFr& editor = Editor();
    // Closing the editor without OK stores nothing and skips the rebuild.
    if (!editor.Edit(index)) return;
    Tell(StoreEditedPicture(m_session, index, editor.Result()).error);
  }
  // The list is rebuilt even after a reported error, so it shows whatever the project now holds.
  Reload();
  if (onChanged) onChanged();
}

}  // namespace kelo
