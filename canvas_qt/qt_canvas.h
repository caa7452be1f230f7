#pragma once

// The Qt backend of the page canvas (page/canvas.h): a QPainter over a QImage
// that wraps our bitmap's own memory (no copy; the QImage's ARGB32 layout is
// our blue, green, red, alpha byte order), with fonts and text through Qt.
//
// Qt's fonts need a QGuiApplication. EnsureGuiApplication makes one when the
// process has none: on the display the environment names, or on the offscreen
// platform when there is no display (command line, tests). It must run on the
// main thread before the first canvas is opened.
//
// Fonts: a family "the system has" is an installed family of exactly that
// name (fontconfig's substitutes do not count); what actually draws for a name
// is fontconfig's match (Arial draws as Liberation Sans where that is installed).

#include <memory>
#include <string>

#include "page/canvas.h"

namespace kelo {

void EnsureGuiApplication();

class TXQtCanvasFactory : public IXCanvasFactory {
 public:
  // Makes sure a QGuiApplication exists and installs the font lookup that the
  // page layer's DefaultFontName asks.
  TXQtCanvasFactory();
  std::unique_ptr<IXCanvas> Open(TXBitmap& bitmap) override;
  bool HasFontFamily(const std::string& family) const override;
  std::string ResolvedFamily(const std::string& family) const override;
};

}  // namespace kelo
