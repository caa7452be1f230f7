#pragma once

// Importing a picture file as a calendar picture, as the project's import
// options say:
//  - with a resize size, the picture is stretched to exactly that size (its
//    proportions are not kept) with the Lanczos radius-3 kernel and stored as a
//    JPEG of quality 80 (compressed) or 95; with the cover fit it fills that
//    size keeping its proportions instead, the overflow cropped around the
//    centre;
//  - without a resize size but compressed, it is stored as a JPEG of quality 80
//    at its own size;
//  - otherwise the file's bytes are stored unchanged, with the kind that decoded
//    them and the decoded size.
// A re-encoded picture is first turned upright by its camera orientation, so the
// stored size is the upright size. Transparent parts of a re-encoded picture
// become white.

#include <string>

#include "imaging/bitmap.h"
#include "imaging/encoded_picture.h"

namespace kelo {

// How a resized picture meets the resize size.
enum class TXImportFit { Stretch, Cover };

struct TXImportOptions {
  TXSize resize;             // empty (a side of 0) means keep the picture's size
  bool autoCompress = true;  // quality 80 instead of 95, and re-encode even when not resizing
  TXImportFit fit = TXImportFit::Stretch;  // used only when resizing

  bool Resizes() const { return resize.width > 0 && resize.height > 0; }
};

inline constexpr int kImportQualityCompressed = 80;
inline constexpr int kImportQualityFull = 95;

// On success out holds the picture to store; on failure out is unchanged and the
// reason is in the error record.
bool ImportPictureFile(const std::string& path, const TXImportOptions& options, TXEncodedPicture& out);

}  // namespace kelo
