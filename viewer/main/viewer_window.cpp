/*
 * Shows one prerendered desktop image in a raster window and answers mouse releases against the
 * hit areas drawn with it. A release inside a day cell or another area sets a note, a web area
 * opens its link, and a release outside every area clears the note. paintEvent redraws the image
 * with any note in a dark box near the bottom left, and Esc closes the window.
 */
#include "viewer/main/viewer_window.h"

#include <QDate>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace kelo {

TXViewerWindow::TXViewerWindow(QImage desktop, TXHitAreas hits) : m_desktop(std::move(desktop)), m_hits(std::move(hits)) {
  setTitle("Kelo Calendar");
}

void TXViewerWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(QRect(QPoint(0, 0), size()), Qt::black);
  painter.drawImage(QPoint(0, 0), m_desktop);
  if (m_note.isEmpty()) return;
  QFont font("Arial");
  font.setPixelSize(22);
  painter.setFont(font);
  // The text wraps within 800 pixels and is padded 16 by 12. The box is then moved so its left
  // edge is 40 pixels from the window's left and its bottom is 40 pixels above the window's
  // bottom.
  const QRect box = painter.fontMetrics().boundingRect(QRect(0, 0, 800, 400), Qt::TextWordWrap, m_note)
                        .adjusted(-16, -12, 16, 12);
  const QRect placed = box.translated(40 - box.left(), height() - box.height() - 40 - box.top());
  painter.fillRect(placed, QColor(0, 0, 0, 180));
  painter.setPen(Qt::white);
  painter.drawText(placed.adjusted(16, 12, -16, -12), Qt::TextWordWrap, m_note);
}

void TXViewerWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) close();
}

void TXViewerWindow::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  for (const TXHitArea& hit : m_hits) {
    // right and bottom are exclusive. The first area in the list that holds the point wins.
    if (p.x() < hit.rect.left || p.x() >= hit.rect.right || p.y() < hit.rect.top || p.y() >= hit.rect.bottom) continue;
    if (hit.command == "calendar_day" && hit.args.size() == 8) {
      const QString date = QString::fromStdString(hit.args);
      // The eight argument characters are read as four year digits, two month digits and two day
      // digits.
      const QDate day(date.left(4).toInt(), date.mid(4, 2).toInt(), date.right(2).toInt());
      m_note = QLocale().toString(day, QLocale::LongFormat);
      m_note += "\n" + (hit.hint.empty() ? QString("No notes for this day.") : QString::fromStdString(hit.hint));
    } else if (hit.kind == xhtWeb && !hit.command.empty()) {
      QDesktopServices::openUrl(QUrl(QString::fromStdString(hit.command)));
      m_note.clear();
    } else {
      m_note = QString::fromStdString(hit.hint.empty() ? hit.command : hit.hint);
    }
    update();
    return;
  }
  // Repaints only when a shown note is actually removed.
  if (!m_note.isEmpty()) {
    m_note.clear();
    update();
  }
}

}  // namespace kelo
