#include "app/gui/image_preview.h"

#include <QDate>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace kelo {

namespace {

QRect ToQRect(const TXRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// What an area says on hover: its own hint (an advert's), the day of a
// calendar day in the user's long date format, or the control's hint.
QString AreaHint(const TXHitArea& hit) {
  if (!hit.hint.empty()) return QString::fromStdString(hit.hint);
  if (hit.command == kCalendarDayCommand) {
    const QDate day = QDate::fromString(QString::fromStdString(hit.args), "yyyyMMdd");
    return day.isValid() ? QLocale::system().toString(day, QLocale::LongFormat) : QString();
  }
  return QString::fromStdString(ControlHint(hit.command));
}

}  // namespace

TXFotoPubImagePreviewFrm::TXFotoPubImagePreviewFrm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setWindowTitle("Preview");
  setMouseTracking(true);
  setCursor(Qt::ArrowCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TXFotoPubImagePreviewFrm::ShowDesktop(const QImage& desktop, const TXHitAreas& hits, TXSize picture,
                                           TXSize screen, const TXRect& workArea, QPoint origin) {
  m_desktop = desktop;
  m_hits = hits;
  m_frames = ScreenFrames(picture, screen);
  const TXRect area = workArea.Empty() ? TXRect::FromSize(0, 0, screen.width, screen.height) : workArea;
  // The desktop was laid out in screen coordinates inside the work area: the
  // window covers the work area and shows that part of it in place.
  m_offset = QPoint(-area.left, -area.top);
  m_keyDown = false;
  setGeometry(origin.x() + area.left, origin.y() + area.top, area.Width(), area.Height());
  show();
  raise();
  activateWindow();
  update();
}

QString TXFotoPubImagePreviewFrm::HintAt(QPoint windowPoint) const {
  const QPoint p = windowPoint - m_offset;
  // The last area drawn lies on top.
  for (auto it = m_hits.rbegin(); it != m_hits.rend(); ++it)
    if (ToQRect(it->rect).contains(p)) return AreaHint(*it);
  return {};
}

void TXFotoPubImagePreviewFrm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  p.translate(m_offset);
  p.drawImage(0, 0, m_desktop);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 255, 0), 1));
  p.drawRect(ToQRect(m_frames.area4_3).adjusted(0, 0, -1, -1));
  p.setPen(QPen(QColor(255, 0, 255), 1));
  p.drawRect(ToQRect(m_frames.area16_9).adjusted(0, 0, -1, -1));
}

void TXFotoPubImagePreviewFrm::mouseMoveEvent(QMouseEvent* event) {
  const QString hint = HintAt(event->position().toPoint());
  if (hint.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(event->globalPosition().toPoint(), hint, this);
}

void TXFotoPubImagePreviewFrm::mouseReleaseEvent(QMouseEvent*) { close(); }

void TXFotoPubImagePreviewFrm::keyPressEvent(QKeyEvent*) { m_keyDown = true; }

// The release of the key that pressed "Show Full Screen" may arrive here first:
// only a key pressed here, or Esc, closes.
void TXFotoPubImagePreviewFrm::keyReleaseEvent(QKeyEvent* event) {
  if (m_keyDown || event->key() == Qt::Key_Escape) close();
}

}  // namespace kelo
