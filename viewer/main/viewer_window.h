#pragma once

// The installed calendar's full-screen window: today's desktop of a picture,
// its days clickable (the date and the day's text shown), Esc closes.

#include <QRasterWindow>
#include <QImage>
#include <QString>

#include "page/item_parts.h"

namespace kelo {

class TXViewerWindow : public QRasterWindow {
 public:
  TXViewerWindow(QImage desktop, TXHitAreas hits);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage m_desktop;
  TXHitAreas m_hits;
  QString m_note;  // what the last click showed
};

}  // namespace kelo
