/*
 * Implements the page canvas on Qt: TXQtCanvas wraps a 32-bit bitmap's own pixel memory in a
 * QImage and draws into it with a QPainter, and TXQtCanvasFactory opens one canvas per bitmap.
 * Font requests become QFonts through ToQFont, and text is always measured and drawn as one line
 * through Line. The factory constructor makes sure a QGuiApplication exists before any Qt font
 * call and installs QtHasFont as the font lookup, so it must be constructed before fonts are asked
 * about.
 */
#include "canvas_qt/qt_canvas.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdlib>

namespace kelo {

namespace {

// QColor takes red, green, blue in that order; alpha defaults to opaque, so callers that pass only
// a colour draw solid.
QColor ToQColor(TXColor c, int alpha = 255) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c), alpha); }

QFont ToQFont(const TXFontRequest& request) {
  QFont font(QString::fromStdString(request.family));
  // QFont::setPixelSize ignores sizes below 1, so a zero or negative request is raised to 1 pixel
  // rather than leaving the family's default size.
  font.setPixelSize(std::max(1, request.pixelHeight));
  font.setBold(request.bold);
  font.setItalic(request.italic);
  font.setUnderline(request.underline);
  font.setStrikeOut(request.strikeOut);
  font.setStyleStrategy(request.antialias ? QFont::PreferAntialias : QFont::NoAntialias);
  return font;
}

QString Line(std::string_view text) {
  // One line: line breaks count as spaces, as a single-line text shows them.
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Each CR and each LF becomes its own space, so "a\r\nb" turns into "a  b" with two spaces.
  s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return s;
}

class TXQtCanvas : public IXCanvas {
 public:
  // An empty bitmap or one not in pf32bit leaves m_image null and m_painter unset; every drawing
  // method then returns without drawing, while MeasureText still works because it needs no
  // painter. The QImage uses the bitmap's buffer directly, so the bitmap must outlive the canvas.
  explicit TXQtCanvas(TXBitmap& bitmap)
      : m_image(bitmap.Empty() || bitmap.Format() != pf32bit ? QImage()
                                                              : QImage(bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(),
                                                                       static_cast<qsizetype>(bitmap.Stride()),
                                                                       QImage::Format_ARGB32)) {
    if (m_image.isNull()) return;
    // m_painter is declared after m_image, so it is destroyed first and ends painting before the
    // image goes away.
    m_painter = std::make_unique<QPainter>(&m_image);
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
  }

  void SetClip(const TXRect& r) override {
    // TXRect stores left, top, right and bottom, while QRect here takes width and height, so Width
    // and Height convert.
    if (m_painter) m_painter->setClipRect(QRect(r.left, r.top, r.Width(), r.Height()));
  }
  void ResetClip() override {
    if (m_painter) m_painter->setClipping(false);
  }

  void FillRect(const TXRect& r, TXColor color, uint8_t alpha, bool replace) override {
    if (!m_painter || r.Empty()) return;
    // Source mode writes the colour and its alpha straight into the pixels instead of blending;
    // the next call after the fill puts back the default SourceOver for later drawing.
    if (replace) m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(color, alpha));
    if (replace) m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  }

  void FillGradient(const TXRect& r, const TXGradientObject& gradient, bool vertical) override {
    if (!m_painter || r.Empty() || gradient.IsEmpty()) return;
    // The gradient line runs from the top-left corner to the bottom-left when vertical, or to the
    // top-right otherwise.
    QLinearGradient g(r.left, r.top, vertical ? r.left : r.right, vertical ? r.bottom : r.top);
    for (int i = 0; i < gradient.Stops().Count(); ++i) {
      const TXGradientStop& stop = gradient.Stops().Stop(i);
      // Stop positions are percentages: they are clamped to 0..100 and mapped to Qt's 0..1, so 40
      // becomes 0.4 and 150 becomes 1.0.
      g.setColorAt(std::clamp(stop.m_position, 0, 100) / 100.0, ToQColor(stop.m_color));
    }
    m_painter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), g);
  }

  void DrawShape(TXShapeType type, const TXRect& box, int32_t corner, const TXPen& pen, const TXColor* brush) override {
    if (!m_painter) return;
    // A pen width of 0 or less draws no outline; a null brush leaves the inside unfilled.
    m_painter->setPen(pen.width > 0 ? QPen(ToQColor(pen.color), pen.width) : QPen(Qt::NoPen));
    m_painter->setBrush(brush ? QBrush(ToQColor(*brush)) : QBrush(Qt::NoBrush));
    const QRectF r(box.left, box.top, box.Width(), box.Height());
    switch (type) {
      case stRectangle: m_painter->drawRect(r); break;
      // corner is treated as a diameter: corner 10 gives rounded corners of radius 5.
      case stRoundRect: m_painter->drawRoundedRect(r, corner / 2.0, corner / 2.0); break;
      case stEllipse: m_painter->drawEllipse(r); break;
    }
  }

  TXSize MeasureText(const TXFontRequest& font, std::string_view text) override {
    const QFontMetrics metrics(ToQFont(font));
    const QString line = Line(text);
    // The height includes the font's leading, so it is the full line spacing, not just ascent plus
    // descent.
    return {metrics.horizontalAdvance(line), metrics.height() + metrics.leading()};
  }

  void DrawText(const TXRect& r, const TXFontRequest& font, std::string_view text, TXColor color,
                TXAlignment alignment) override {
    if (!m_painter || r.Empty()) return;
    // Empty text measures 0 wide; returning here also keeps the scale below from dividing by zero.
    const TXSize natural = MeasureText(font, text);
    if (natural.width <= 0 || natural.height <= 0) return;
    m_painter->save();
    m_painter->setRenderHint(QPainter::TextAntialiasing, font.antialias);
    m_painter->translate(r.left, r.top);
    // The text laid out at its natural size, stretched into the rectangle.
    m_painter->scale(static_cast<double>(r.Width()) / natural.width, static_cast<double>(r.Height()) / natural.height);
    m_painter->setFont(ToQFont(font));
    m_painter->setPen(ToQColor(color));
    const int align = alignment == taCenter ? Qt::AlignHCenter : alignment == taRightJustify ? Qt::AlignRight
                                                                                              : Qt::AlignLeft;
    m_painter->drawText(QRect(0, 0, natural.width, natural.height),
                        align | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs, Line(text));
    // Restoring undoes the translation, scale, font, pen and hint, so later calls draw unscaled.
    m_painter->restore();
  }

 private:
  QImage m_image;
  std::unique_ptr<QPainter> m_painter;
};

bool QtHasFont(const std::string& family) {
  const QString name = QString::fromStdString(family);
  // Only installed family names are compared, ignoring case: "arial" matches "Arial", but a family
  // reached only by substitution does not.
  for (const QString& f : QFontDatabase::families())
    if (f.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

void EnsureGuiApplication() {
  if (QGuiApplication::instance()) return;
  // Falls back to offscreen only when no platform is set and neither an X11 nor a Wayland display
  // is named; the 0 passed to setenv never overwrites an existing value.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // argc and argv are static because QGuiApplication keeps referring to them for its whole
  // lifetime.
  static int argc = 1;
  static char name[] = "kelopub";
  static char* argv[] = {name, nullptr};
  // Lives until the process ends, like the fonts it serves.
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

TXQtCanvasFactory::TXQtCanvasFactory() {
  EnsureGuiApplication();
  // The application is created first because QFontDatabase, which QtHasFont queries, needs one.
  SetFontAvailableLookup(&QtHasFont);
}

// A canvas is returned even for a bitmap it cannot paint; its drawing calls then do nothing.
std::unique_ptr<IXCanvas> TXQtCanvasFactory::Open(TXBitmap& bitmap) { return std::make_unique<TXQtCanvas>(bitmap); }

bool TXQtCanvasFactory::HasFontFamily(const std::string& family) const { return QtHasFont(family); }

std::string TXQtCanvasFactory::ResolvedFamily(const std::string& family) const {
  // QFontInfo reports the family Qt actually matched for the request, which can differ from the
  // name asked for.
  return QFontInfo(QFont(QString::fromStdString(family))).family().toStdString();
}

}  // namespace kelo
