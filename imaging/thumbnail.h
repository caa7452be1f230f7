#pragma once

// Thumbnails: a picture fitted inside a box (never enlarged), drawn with the
// Lanczos radius-3 kernel over a background colour that shows through its
// transparent pixels, and stored as a JPEG with the codec's default settings.

#include <cstdint>
#include <span>
#include <string_view>

#include "imaging/bitmap.h"
#include "imaging/encoded_picture.h"
#include "imaging/graphic.h"

namespace kelo {

// The per-image thumbnail of a calendar picture.
inline constexpr int kThumbnailBox = 192;
inline constexpr TXColor kThumbnailBackground = 0x444444;
// The package header's picture, made from the first picture's thumbnail.
inline constexpr int kHeaderThumbnailWidth = 150;
inline constexpr int kHeaderThumbnailHeight = 100;
inline constexpr TXColor kHeaderThumbnailBackground = clWhite;

// Makes the thumbnail of an encoded picture of kind `dataClass`. An empty
// dataClass gives an empty thumbnail (true). On failure out is empty and the
// reason is in the error record.
bool MakeThumbnail(std::string_view dataClass, std::span<const uint8_t> bytes, TXColor background, int boxWidth,
                   int boxHeight, TXEncodedPicture& out);
// The same for a picture already decoded.
bool MakeThumbnail(const TXGraphic& picture, TXColor background, int boxWidth, int boxHeight, TXEncodedPicture& out);

}  // namespace kelo
