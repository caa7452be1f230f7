#pragma once

// The full-screen desktop preview ("TXFotoPubImagePreviewFrm"): a borderless
// window over the primary screen's work area showing a rendered desktop in the
// screen's own coordinates, with the lime 4:3 and fuchsia 16:9 frames of the
// picture. Moving the mouse over a day or a control shows its hint; a click or
// a key pressed here (Esc among them) closes it on its release.

#include <QImage>
#include <QWidget>

#include "app/commands/image_editing.h"
#include "page/item_parts.h"

namespace kelo {

class TXFotoPubImagePreviewFrm : public QWidget {
 public:
  explicit TXFotoPubImagePreviewFrm(QWidget* parent = nullptr);

  // The desktop of `screen`'s size with its clickable areas; `picture` is the
  // picture's stored size (for the frames); the window takes `workArea` (in
  // screen coordinates, empty: the whole screen) on the screen at `origin`.
  void ShowDesktop(const QImage& desktop, const TXHitAreas& hits, TXSize picture, TXSize screen,
                   const TXRect& workArea, QPoint origin = {});

  // The hint of the area under a point of the window; empty when none.
  QString HintAt(QPoint windowPoint) const;
  const TXPictureFrames& Frames() const { return m_frames; }
  const QImage& Desktop() const { return m_desktop; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  QImage m_desktop;
  TXHitAreas m_hits;
  TXPictureFrames m_frames;
  QPoint m_offset;  // where the screen's top-left lies in the window
  bool m_keyDown = false;  // a key went down here (not the one that opened it)
};

}  // namespace kelo
