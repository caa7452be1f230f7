/*
 * Draws the desktop calendar's control icons into a 32 x 32 raster and encodes each as PNG. Each
 * icon is a name paired with a drawing function. DrawControlIcon finds the name, paints the shared
 * rounded tile, lets the function paint its white sign over it and encodes the result. Several
 * signs cut shapes out by painting tile colour over white, so the order of calls inside each
 * function matters. The icon table is built once on first use and also fixes the order of the
 * names.
 */
#include "data/gen/control_icons.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>

#include "data/gen/drawing.h"
#include "imaging/codec_png.h"

namespace kelo::gen {

namespace {

using TXPoint = std::pair<double, double>;

const TXRgba kTile = Rgb(38, 44, 56, 0.85);
const TXRgba kSign = Rgb(255, 255, 255);
constexpr double kS = kControlIconSize;

// Even-odd point-in-polygon test.
bool InPolygon(const std::vector<TXPoint>& poly, double x, double y) {
  bool inside = false;
  // j trails i by one and starts at the last point, so every edge, including the closing one from
  // last to first, is tested once.
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const auto [xi, yi] = poly[i];
    const auto [xj, yj] = poly[j];
    // Toggles for each edge that straddles the horizontal line through y and crosses it right of
    // x; an odd count means inside. The straddle test excludes horizontal edges, so yj - yi is
    // never zero here.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

void Polygon(TXRaster& r, std::vector<TXPoint> poly) {
  // The lambda owns a copy of the polygon and is tested over the whole icon area rather than the
  // polygon's bounds.
  r.Fill([poly](double x, double y) { return InPolygon(poly, x, y); }, Solid(kSign), 0, 0, kS, kS);
}

void Ring(TXRaster& r, double cx, double cy, double outer, double inner) {
  // Pixels whose distance from the centre lies between the inner and outer radius are filled; only
  // the ring's bounding square is scanned.
  r.Fill([=](double x, double y) {
    const double d = std::hypot(x - cx, y - cy);
    return d <= outer && d >= inner;
  }, Solid(kSign), cx - outer, cy - outer, cx + outer, cy + outer);
}

// Four bars of width w along the rectangle's edges; each corner is covered by two bars.
void Frame(TXRaster& r, double x0, double y0, double x1, double y1, double w) {
  r.FillRect(x0, y0, x1, y0 + w, Solid(kSign));
  r.FillRect(x0, y1 - w, x1, y1, Solid(kSign));
  r.FillRect(x0, y0, x0 + w, y1, Solid(kSign));
  r.FillRect(x1 - w, y0, x1, y1, Solid(kSign));
}

// Ten points alternate outer and inner radius every 36 degrees, starting at angle -pi/2, the point
// of smallest y, which gives a five-pointed star.
std::vector<TXPoint> Star(double cx, double cy, double outer, double inner) {
  std::vector<TXPoint> points;
  for (int i = 0; i < 10; ++i) {
    const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const double rad = i % 2 == 0 ? outer : inner;
    points.emplace_back(cx + rad * std::cos(a), cy + rad * std::sin(a));
  }
  return points;
}

struct TXIcon {
  std::string_view name;
  std::function<void(TXRaster&)> sign;
};

const std::vector<TXIcon>& Icons() {
  static const std::vector<TXIcon> icons = {
      {"buy", [](TXRaster& r) {  // a shopping cart
         Polygon(r, {{6, 9}, {26, 9}, {23, 19}, {10, 19}});
         r.FillRect(4, 7, 9, 9, Solid(kSign));
         r.FillEllipse(12, 23, 2.2, 2.2, Solid(kSign));
         r.FillEllipse(21, 23, 2.2, 2.2, Solid(kSign));
       }},
      {"menu", [](TXRaster& r) {
         for (double y : {9.0, 15.0, 21.0}) r.FillRoundRect(7, y, 25, y + 3, 1.5, Solid(kSign));
       }},
      {"toggle_icons", [](TXRaster& r) {
         for (double x : {8.0, 17.0})
           for (double y : {8.0, 17.0}) r.FillRoundRect(x, y, x + 7, y + 7, 1.5, Solid(kSign));
       }},
      {"toggle_calendar", [](TXRaster& r) {
         Frame(r, 7, 8, 25, 25, 1.5);
         r.FillRect(7, 8, 25, 12, Solid(kSign));
         for (int row = 0; row < 3; ++row)
           for (int col = 0; col < 3; ++col) r.FillRect(10 + col * 5, 14 + row * 3.5, 12.5 + col * 5, 16 + row * 3.5, Solid(kSign));
       }},
      {"toggle_notes", [](TXRaster& r) {
         Polygon(r, {{8, 6}, {20, 6}, {25, 11}, {25, 26}, {8, 26}});
         // Lines painted in the tile colour read as text lines cut out of the white page.
         for (double y : {13.0, 17.0, 21.0}) r.FillRect(11, y, 22, y + 1.5, Solid(kTile));
       }},
      {"next", [](TXRaster& r) { Polygon(r, {{11, 7}, {24, 16}, {11, 25}}); }},
      {"prev", [](TXRaster& r) { Polygon(r, {{21, 7}, {8, 16}, {21, 25}}); }},
      {"featured", [](TXRaster& r) { Polygon(r, Star(16, 16.5, 10, 4.2)); }},
      {"active_print", [](TXRaster& r) {
         r.FillRect(10, 6, 22, 12, Solid(kSign));
         r.FillRoundRect(5, 12, 27, 22, 2, Solid(kSign));
         r.FillRect(10, 19, 22, 27, Solid(kSign));
         // A tile-coloured slot cut into the printed sheet.
         r.FillRect(12, 22, 20, 23, Solid(kTile));
       }},
      {"active_home", [](TXRaster& r) {
         Polygon(r, {{16, 5}, {28, 16}, {4, 16}});
         r.FillRect(8, 15, 24, 26, Solid(kSign));
         // The door is cut out in tile colour after the wall; the roof and the wall overlap
         // between y 15 and 16.
         r.FillRect(14, 19, 18, 26, Solid(kTile));
       }},
      {"gps", [](TXRaster& r) {  // a map pin
         r.FillEllipse(16, 12, 7, 7, Solid(kSign));
         Polygon(r, {{10, 15}, {22, 15}, {16, 27}});
         r.FillEllipse(16, 12, 2.8, 2.8, Solid(kTile));
       }},
      {"copyright", [](TXRaster& r) {
         Ring(r, 16, 16, 11, 9);
         Ring(r, 16, 16, 5.5, 3.8);
         // Covering the right side of the inner ring with tile colour opens it into a C.
         r.FillRect(19, 13.5, 22, 18.5, Solid(kTile));
       }},
      {"dpr", [](TXRaster& r) {  // a screen on its stand
         Frame(r, 5, 7, 27, 22, 2);
         r.FillRect(14, 22, 18, 25, Solid(kSign));
         r.FillRect(10, 25, 22, 27, Solid(kSign));
       }},
      {"music", [](TXRaster& r) {
         r.FillEllipse(11, 23, 4, 3, Solid(kSign));
         r.FillEllipse(22, 21, 4, 3, Solid(kSign));
         r.FillRect(13.5, 8, 15.5, 23, Solid(kSign));
         r.FillRect(24.5, 6, 26.5, 21, Solid(kSign));
         Polygon(r, {{13.5, 8}, {26.5, 6}, {26.5, 10}, {13.5, 12}});
       }},
      {"photo", [](TXRaster& r) {  // a camera
         r.FillRoundRect(5, 10, 27, 25, 2.5, Solid(kSign));
         r.FillRect(11, 7, 19, 10, Solid(kSign));
         // The lens is a tile-coloured disc with a smaller white disc painted over it; each fill
         // paints over the one before.
         r.FillEllipse(16, 17.5, 5, 5, Solid(kTile));
         r.FillEllipse(16, 17.5, 3, 3, Solid(kSign));
       }},
      {"radio", [](TXRaster& r) {
         Polygon(r, {{9, 11}, {23, 5}, {23.8, 6.8}, {12, 11}});
         r.FillRoundRect(5, 11, 27, 26, 2.5, Solid(kSign));
         r.FillEllipse(12, 18.5, 4, 4, Solid(kTile));
         // Tile-coloured bars cut a speaker grille into the body.
         for (double y : {15.0, 18.0, 21.0}) r.FillRect(19, y, 24, y + 1.5, Solid(kTile));
       }},
  };
  return icons;
}

}  // namespace

std::span<const std::string_view> ControlIconNames() {
  // Built once from the icon table; the views point at the table's string literals, which live for
  // the whole program.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> n;
    for (const TXIcon& icon : Icons()) n.push_back(icon.name);
    return n;
  }();
  return names;
}

bool DrawControlIcon(std::string_view name, std::vector<uint8_t>& png) {
  for (const TXIcon& icon : Icons()) {
    // Names are compared exactly, case included; an unknown name falls through to false.
    if (icon.name != name) continue;
    TXRaster raster(kControlIconSize, kControlIconSize);
    // The tile keeps a one-unit margin on each side with corner radius 7; pixels outside it stay
    // as the raster began.
    raster.FillRoundRect(1, 1, kS - 1, kS - 1, 7, Solid(kTile));
    icon.sign(raster);
    const TXBitmap pixels = raster.ToBitmap();
    return EncodePng(pixels, true, png);
  }
  return false;
}

}  // namespace kelo::gen
