#pragma once

// Resizing a picture file into a new JPEG or PNG picture: the upright picture,
// resampled with the import kernel, in one of four modes. The command line's
// resize and the editor's Export JPG share it.

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/picture_import.h"
#include "imaging/placement.h"

namespace kelo {

// How the picture meets the size asked for:
//   Stretch  exactly the size, proportions lost
//   Fit      inside the size, never enlarged
//   BestFit  inside the size, a smaller picture enlarged first
//   Cover    exactly the size, proportions kept, the overflow cropped (centred)
enum class TXResizeMode { Stretch, Fit, BestFit, Cover };

struct TXResizeRequest {
  TXSize size;
  TXResizeMode mode = TXResizeMode::Stretch;
  bool png = false;  // a lossless PNG keeping transparency; otherwise a JPEG over white
  int quality = kImportQualityCompressed;  // JPEG quality, 1 to 100
};

struct TXResizedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;  // the encoded picture
};

// Loads `path` and resizes it. False with `failure` saying which step failed
// (the error record holds the detail).
bool ResizePictureFile(const std::string& path, const TXResizeRequest& request, TXResizedPicture& result,
                       std::string& failure);

}  // namespace kelo
