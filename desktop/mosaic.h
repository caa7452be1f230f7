#pragma once

// The mosaic illustration: one promotional picture of a calendar project made
// of its pictures in 300 x 200 tiles (three a row), optionally beside or under
// a desktop preview of one main picture, optionally framed by a soft drop-shadow
// picture, saved as a JPEG (quality 90, on white) or a PNG keeping transparency.
//
// Layouts (the mosaic is cut to at most 800 rows everywhere):
//   MosaicOnly  no shadow   the mosaic
//   Vertical    no shadow   900 x (507 + mosaic height): the preview at 900 x 507
//                           on top, the mosaic below it at y 507
//   Horizontal  no shadow   1470 x 507: the mosaic cut or extended (white) to
//                           900 x 800 and resampled into (0,0)-(570,507), the
//                           preview resampled into (570,0)-(1470,507)
//   MosaicOnly  shadow      framed with "mosaic", the mosaic at (10, 10)
//   Vertical    shadow      framed with "vert", the mosaic at (10, 534), the
//                           preview resampled into (10,10)-(910,517)
//   Horizontal  shadow      "horz" as it is, the 900 x 800 mosaic resampled into
//                           (10,10)-(580,517), the preview into (599,10)-(1499,517)
// Framing with a shadow picture of height sh and a mosaic of height mh at y0:
// the frame's top sh - 800 + mh rows are kept and its bottom strip (rows from
// 800 + y0) moves up to just below the mosaic (row y0 + mh).
// Resampling uses the Lanczos radius-3 kernel; a framed picture with a white
// background is the PNG drawn over white.

#include <string>

#include "imaging/bitmap.h"
#include "imaging/image_items.h"
#include "package/foto_item.h"

namespace kelo {

inline constexpr int kMosaicTileWidth = 300;
inline constexpr int kMosaicTileHeight = 200;
inline constexpr int kMosaicColumns = 3;
inline constexpr int kMosaicWidth = kMosaicTileWidth * kMosaicColumns;
inline constexpr int kMosaicMaxHeight = 800;
inline constexpr int kMosaicPreviewWidth = 900;
inline constexpr int kMosaicPreviewHeight = 507;

enum class TXMosaicStyle { Horizontal, Vertical, MosaicOnly };
// No shadow (a JPEG), a shadow frame on a transparent ground (PNG) or drawn on
// white (JPEG).
enum class TXMosaicShadow { None, Png, Jpg };

// The three shadow frames, decoded (32 bits, straight alpha).
struct TXMosaicShadows {
  TXBitmap horz;    // 1517 x 533
  TXBitmap vert;    // 930 x 1352
  TXBitmap mosaic;  // 930 x 828
};
inline constexpr TXSize kShadowHorzSize{1517, 533};
inline constexpr TXSize kShadowVertSize{930, 1352};
inline constexpr TXSize kShadowMosaicSize{930, 828};

// Decodes the frames "horz", "vert" and "mosaic" of the collection; false (error
// recorded) when one is missing, does not decode or has another size.
bool LoadMosaicShadows(const TXImageCollection& images, TXMosaicShadows& out);

// "horizontal", "vertical", "mosaic"; "none", "png", "jpg". False for anything else.
bool ParseMosaicStyle(std::string_view text, TXMosaicStyle& style);
bool ParseMosaicShadow(std::string_view text, TXMosaicShadow& shadow);

// Whether that style needs a desktop preview of the main picture.
inline bool MosaicNeedsPreview(TXMosaicStyle style) { return style != TXMosaicStyle::MosaicOnly; }
// Whether the output is a PNG (else a JPEG).
inline bool MosaicIsPng(TXMosaicShadow shadow) { return shadow == TXMosaicShadow::Png; }

// The number of records that carry a picture.
int MosaicPictureCount(const TXFotoCollection& fotos);

// The mosaic of the pictures in order, each covering its white 300 x 200 tile
// (centred, the overflow cut); records without a picture take no tile. 900
// wide, 200 per started row of three. False (error recorded, out empty) when
// there is no picture or one cannot be drawn.
bool MakeMosaicBitmap(const TXFotoCollection& fotos, TXBitmap& out);

// Puts the mosaic, the preview (any size; unused by MosaicOnly) and a shadow
// frame together as the style says. The result is 32 bits; for a PNG its fourth
// byte is the alpha, otherwise it is opaque. False (error recorded, out empty)
// when a part is missing or of the wrong size.
bool ComposeMosaic(TXMosaicStyle style, TXMosaicShadow shadow, const TXBitmap& mosaic, const TXBitmap& preview,
                   const TXMosaicShadows& shadows, TXBitmap& out);

// Encodes the composed picture (PNG with alpha, or JPEG at quality 90) and
// writes it through a temporary file: a failure leaves an existing file as it was.
bool WriteMosaic(const TXBitmap& picture, TXMosaicShadow shadow, const std::string& path);

}  // namespace kelo
