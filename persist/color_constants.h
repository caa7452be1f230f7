#pragma once

// Colour values: 32 bits with red in the low byte, then green, then blue.
// Values with the high byte 0xFF are system colours (the low byte is the
// system colour index); kNoColor means "no colour". The named constants are
// the toolkit's standard colour names that form text may use for colour
// properties (clBlack, clWhite, clNone, clBackground, ...).

#include <cstdint>

#include "persist/reflection.h"

namespace kelo {

using TXColor = int32_t;

inline constexpr TXColor kNoColor = 0x1FFFFFFF;
inline constexpr TXColor kDefaultColor = 0x20000000;

// Colour names with their values; ColorConstants() is declared in reflection.h.
// Cursor names (crDefault, crHandPoint, ...) for cursor properties.
const TXIntConstants& CursorConstants();

}  // namespace kelo
