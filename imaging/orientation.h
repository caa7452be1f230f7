#pragma once

// Camera orientation: the EXIF orientation tag of a JPEG file and the turn or flip
// that makes the picture stand upright.
//
// Orientation values (how the stored pixels must be changed to stand upright):
//   1 as stored        2 mirrored left-right      3 turned 180 degrees
//   4 mirrored top-bottom                          5 mirrored along the main diagonal
//   6 turned 90 degrees clockwise                  7 mirrored along the other diagonal
//   8 turned 90 degrees counter-clockwise

#include <cstdint>
#include <span>

#include "imaging/bitmap.h"
#include "imaging/graphic.h"

namespace kelo {

// The orientation recorded in a JPEG file's EXIF block: 1 when there is none or
// it cannot be read. Reads only the markers before the first scan, with every
// offset checked against the data.
int JpegOrientation(std::span<const uint8_t> bytes);

// Turns or flips the bitmap as the orientation says (values outside 2..8 change
// nothing). Fails only when memory for the turned copy cannot be had.
bool ApplyOrientation(TXBitmap& bitmap, int orientation);

// The graphic's pixels standing upright: its own bitmap unless it is a JPEG whose
// camera recorded a turn, then `turned`, filled here. Null only when memory for
// the turned copy cannot be had.
const TXBitmap* UprightPixels(const TXGraphic& graphic, TXBitmap& turned);

}  // namespace kelo
