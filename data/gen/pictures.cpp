/*
 * Draws the program's status lamps, installer banner and default advert pictures on a TXRaster
 * from a shared set of colours, then encodes them as PNG or, for the banner, JPEG. The shadow
 * frames are not drawn with shapes. Each of their pixels gets an alpha computed directly from
 * Gaussian-blurred rectangles around the places listed in kShadowFrames, written straight into a
 * 32-bit bitmap. DrawShadowFrame and ShadowFrameName reject indexes outside that table, while
 * DrawAdvert takes any index other than 0 as the publisher advert.
 */
#include "data/gen/pictures.h"

#include <array>
#include <cmath>
#include <string>

#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"

namespace kelo::gen {

namespace {

// The installer's colours: the banner blue (red 41, green 92, blue 163) and the
// light text colour (223, 235, 246).
const TXRgba kBlue = Rgb(41, 92, 163);
const TXRgba kDeepBlue = Rgb(20, 50, 104);
const TXRgba kLight = Rgb(223, 235, 246);
const TXRgba kWhite = Rgb(255, 255, 255);
const TXRgba kRed = Rgb(200, 48, 48);

// t is the share of white or black mixed in; 0 leaves the colour unchanged.
TXRgba Lighter(const TXRgba& c, double t) { return Mix(c, kWhite, t); }
TXRgba Darker(const TXRgba& c, double t) { return Mix(c, Rgb(0, 0, 0), t); }

// A small wall calendar: a white sheet with a red top band, two rings and a
// grid of days, one of them marked.
void DrawCalendarIcon(TXRaster& canvas, double x, double y, double w, double h) {
  // Layers are painted back to front: a shadow shifted 1.5 right and 2.5 down, then the sheet,
  // then the red band.
  canvas.FillRoundRect(x + 1.5, y + 2.5, x + w + 1.5, y + h + 2.5, 4, Solid(Rgb(0, 0, 0, 0.25)));  // shadow
  canvas.FillRoundRect(x, y, x + w, y + h, 4, Solid(kWhite));
  canvas.FillRoundRect(x, y, x + w, y + h * 0.28, 4, Solid(kRed));
  // The band's rounded rectangle also rounds its bottom corners; this square strip from 18 % to 28
  // % of the height squares them off again.
  canvas.FillRect(x, y + h * 0.18, x + w, y + h * 0.28, Solid(kRed));
  for (double rx : {x + w * 0.3, x + w * 0.7})
    canvas.FillRoundRect(rx - 1.5, y - 3, rx + 1.5, y + 5, 1.5, Solid(Rgb(90, 90, 90)));
  const int cols = 4, rows = 3;
  // The grid takes 76 % of the width and 52 % of the height. For a 38 x 42 icon each cell is 7.22
  // x 7.28, inset by one pixel on every side to leave gaps.
  const double gx = x + w * 0.12, gy = y + h * 0.38, cw = w * 0.76 / cols, ch = h * 0.52 / rows;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      bool marked = r == 1 && c == 2;
      canvas.FillRect(gx + c * cw + 1, gy + r * ch + 1, gx + (c + 1) * cw - 1, gy + (r + 1) * ch - 1,
                      Solid(marked ? kRed : Rgb(176, 190, 210)));
    }
  }
}

// The share of a blurred unit step between a and b at x (a Gaussian of that sigma).
double Blurred(double x, double a, double b, double sigma) {
  // With k = 1 / (sigma * sqrt 2), the difference of the two error functions is the box from a to
  // b convolved with a Gaussian. It is about 1 well inside, 0 well outside, and 0.5 on the edge of
  // a wide box, since erf(0) - erf(-large) = 1.
  const double k = 1.0 / (sigma * std::sqrt(2.0));
  return 0.5 * (std::erf((x - a) * k) - std::erf((x - b) * k));
}

struct TXShadowFrame {
  const char* name;
  int width, height;
  // Each place is a rectangle in frame pixels, and each one adds its own cast and all-round
  // shadow.
  std::vector<std::array<double, 4>> places;  // left, top, right, bottom
};

const TXShadowFrame kShadowFrames[kShadowFrameCount] = {
    {"horz", 1517, 533, {{10, 10, 580, 517}, {599, 10, 1499, 517}}},
    {"vert", 930, 1352, {{10, 10, 910, 517}, {10, 534, 910, 1334}}},
    {"mosaic", 930, 828, {{10, 10, 910, 810}}},
};

bool EncodePngPicture(const TXRaster& canvas, std::vector<uint8_t>& png) {
  return EncodePng(canvas.ToBitmap(), true, png);
}

}  // namespace

bool DrawLamp(const TXRgba& color, std::vector<uint8_t>& png) {
  TXRaster canvas(kLampSize, kLampSize);
  // For the 64-pixel lamp, c is 32 and r is 29, which leaves 3 pixels for the shadow and the
  // anti-aliased edge.
  const double c = kLampSize / 2.0, r = kLampSize / 2.0 - 3;
  canvas.FillEllipse(c, c + 1.5, r + 1, r + 1, Solid(Rgb(0, 0, 0, 0.22)));  // soft ground shadow
  canvas.FillEllipse(c, c, r, r, Solid(Darker(color, 0.45)));               // rim
  // The body is 1.5 pixels smaller than the rim and lit from a point up and to the left of the
  // centre.
  canvas.FillEllipse(c, c, r - 1.5, r - 1.5,
                     RadialGradient(Lighter(color, 0.5), Darker(color, 0.08), c - r * 0.3, c - r * 0.35, r * 1.5));
  // The gloss: a pale ellipse over the upper half, fading downwards.
  canvas.FillEllipse(c, c - r * 0.45, r * 0.62, r * 0.4,
                     VerticalGradient(Rgb(255, 255, 255, 0.8), Rgb(255, 255, 255, 0.05), c - r * 0.85, c - r * 0.05));
  return EncodePngPicture(canvas, png);
}

bool DrawBanner(std::vector<uint8_t>& jpeg) {
  TXRaster canvas(kBannerWidth, kBannerHeight);
  canvas.FillRect(0, 0, kBannerWidth, kBannerHeight,
                  VerticalGradient(Lighter(kBlue, 0.12), kDeepBlue, 0, kBannerHeight));
  // Soft diagonal bands of light.
  for (int i = 0; i < 5; ++i) {
    // Each band is 22 pixels wide across and leans left by 0.6 pixels per row. The first band
    // spans x 250 to 272 at the top and 214 to 236 at y 60, and the fill box from x0 - 40 to x0 +
    // 30 holds all of it.
    double x0 = 250 + i * 48;
    canvas.Fill([&](double x, double y) { return x - x0 + y * 0.6 >= 0 && x - x0 + y * 0.6 < 22; },
                Solid(Rgb(255, 255, 255, 0.05 + 0.01 * i)), x0 - 40, 0, x0 + 30, kBannerHeight);
  }
  DrawCalendarIcon(canvas, 14, 10, 38, 42);
  canvas.DrawText(66, 9, 3, "KELO CALENDAR", Solid(kLight));
  canvas.DrawText(67, 39, 2, "DESKTOP CALENDAR SETUP", Solid(Lighter(kBlue, 0.55)));
  // A thin light line along the bottom edge.
  canvas.FillRect(0, kBannerHeight - 2, kBannerWidth, kBannerHeight, Solid(Rgb(255, 255, 255, 0.35)));
  return EncodeJpeg(canvas.ToBitmap(), 90, jpeg);
}

bool DrawAdvert(int which, std::vector<uint8_t>& png) {
  TXRaster canvas(kAdvertWidth, kAdvertHeight);
  // Only 0 picks blue; any other value gives the orange publisher colours.
  const TXRgba top = which == 0 ? Lighter(kBlue, 0.2) : Rgb(214, 122, 32);
  const TXRgba bottom = which == 0 ? kDeepBlue : Rgb(150, 62, 14);
  // This is a white, 85 % opaque rim two pixels wide; the inner radius of 7 is the outer 9 less
  // that width, so the corners stay concentric.
  canvas.FillRoundRect(0, 0, kAdvertWidth, kAdvertHeight, 9, Solid(Rgb(255, 255, 255, 0.85)));
  canvas.FillRoundRect(2, 2, kAdvertWidth - 2, kAdvertHeight - 2, 7,
                       VerticalGradient(top, bottom, 2, kAdvertHeight - 2));
  if (which == 0) {
    DrawCalendarIcon(canvas, 12, 12, 36, 40);
    canvas.DrawText(62, 12, 2, "MORE DESKTOP", Solid(kWhite));
    canvas.DrawText(62, 30, 2, "CALENDARS", Solid(kWhite));
    canvas.DrawText(62, 50, 1, "NORVANE CALENDAR GALLERY", Solid(kLight));
  } else {
    // A camera: body, lens and flash.
    canvas.FillRoundRect(10, 20, 50, 50, 5, Solid(Rgb(40, 40, 44)));
    canvas.FillRoundRect(18, 15, 32, 22, 2, Solid(Rgb(40, 40, 44)));
    canvas.FillEllipse(30, 35, 11, 11, Solid(Rgb(200, 200, 210)));
    canvas.FillEllipse(30, 35, 7.5, 7.5, RadialGradient(Rgb(90, 140, 220), Rgb(10, 20, 60), 28, 33, 9));
    canvas.FillRect(41, 24, 47, 28, Solid(Rgb(250, 230, 120)));
    canvas.DrawText(62, 12, 2, "MAKE YOUR OWN", Solid(kWhite));
    canvas.DrawText(62, 30, 2, "CALENDAR", Solid(kWhite));
    canvas.DrawText(62, 50, 1, "WITH KELO CALENDAR PUBLISHER", Solid(Rgb(255, 236, 210)));
  }
  return EncodePngPicture(canvas, png);
}

const char* ShadowFrameName(int which) {
  // An index outside 0..kShadowFrameCount - 1 gives an empty name.
  return which >= 0 && which < kShadowFrameCount ? kShadowFrames[which].name : "";
}

bool DrawShadowFrame(int which, std::vector<uint8_t>& png) {
  if (which < 0 || which >= kShadowFrameCount) return false;
  const TXShadowFrame& frame = kShadowFrames[which];
  // Each place casts a soft shadow down and to the right and a faint one all
  // round; shadows of neighbouring places overlap as two layers would.
  constexpr double kDx = 4, kDy = 5, kCastSigma = 4.5, kCastAlpha = 0.5, kRoundSigma = 2.5, kRoundAlpha = 0.22;
  TXBitmap bitmap(pf32bit);
  // A failed SetSize ends the call with false before any pixel is touched.
  if (!bitmap.SetSize(frame.width, frame.height)) return false;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      double clear = 1.0;
      for (const auto& r : frame.places) {
        const double cast =
            kCastAlpha * Blurred(px, r[0] + kDx, r[2] + kDx, kCastSigma) * Blurred(py, r[1] + kDy, r[3] + kDy, kCastSigma);
        const double round =
            kRoundAlpha * Blurred(px, r[0], r[2], kRoundSigma) * Blurred(py, r[1], r[3], kRoundSigma);
        // Each layer lets through 1 minus its alpha, and the layers multiply, so overlaps darken
        // as stacked layers would. Well inside one place's cast shadow, cast is 0.5 and round
        // 0.22, so clear is 0.5 * 0.78 = 0.39.
        clear *= (1.0 - cast) * (1.0 - round);
      }
      uint8_t* p = bitmap.Pixel(x, y);
      p[0] = p[1] = p[2] = 0;
      // The shadow is pure black and only alpha varies: the clear value of 0.39 above becomes
      // alpha 0.61, written as 156.
      p[3] = static_cast<uint8_t>(std::lround((1.0 - clear) * 255.0));
    }
  }
  return EncodePng(bitmap, true, png);
}

}  // namespace kelo::gen
