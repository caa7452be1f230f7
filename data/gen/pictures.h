#pragma once

// The program's own pictures, drawn here and encoded with the program's codecs.

#include <cstdint>
#include <vector>

#include "data/gen/drawing.h"

namespace kelo::gen {

inline constexpr int kLampSize = 64;
inline constexpr int kBannerWidth = 473;
inline constexpr int kBannerHeight = 60;
inline constexpr int kAdvertWidth = 240;
inline constexpr int kAdvertHeight = 65;

// A round, glossy status lamp of that colour on a see-through ground (PNG).
bool DrawLamp(const TXRgba& color, std::vector<uint8_t>& png);

// The installer's banner: the installer's blue with the calendar's name (JPEG).
bool DrawBanner(std::vector<uint8_t>& jpeg);

// The pictures of the default adverts: 0 the calendars advert, 1 the
// publisher advert (PNG with rounded, see-through corners).
bool DrawAdvert(int which, std::vector<uint8_t>& png);

// The mosaic illustration's drop-shadow frames, soft shadows on a see-through
// ground around the places of the pictures they frame (PNG): 0 "horz"
// (1517 x 533), 1 "vert" (930 x 1352), 2 "mosaic" (930 x 828).
inline constexpr int kShadowFrameCount = 3;
const char* ShadowFrameName(int which);
bool DrawShadowFrame(int which, std::vector<uint8_t>& png);

}  // namespace kelo::gen
