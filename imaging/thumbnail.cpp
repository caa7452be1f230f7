/*
 * Makes a JPEG thumbnail from either encoded bytes or a decoded graphic. The byte form loads the
 * picture and passes it to the graphic form. The graphic form turns the picture upright, fits it
 * inside the box, draws it over the background with the import kernel and encodes it at the
 * codec's default quality. Both forms clear out first and fill it only after encoding succeeds.
 */
#include "imaging/thumbnail.h"

#include "core/errors.h"
#include "imaging/codec_jpeg.h"
#include "imaging/filter_kernel.h"
#include "imaging/orientation.h"
#include "imaging/placement.h"

namespace kelo {

bool MakeThumbnail(std::string_view dataClass, std::span<const uint8_t> bytes, TXColor background, int boxWidth,
                   int boxHeight, TXEncodedPicture& out) {
  out.Clear();
  // No class means no picture, so the result is empty and the call succeeds.
  if (dataClass.empty()) return true;
  TXPicture picture;
  if (!picture.LoadFromBytes(dataClass, bytes)) return false;
  return MakeThumbnail(*picture.Graphic(), background, boxWidth, boxHeight, out);
}

bool MakeThumbnail(const TXGraphic& picture, TXColor background, int boxWidth, int boxHeight, TXEncodedPicture& out) {
  out.Clear();
  // The thumbnail stands upright as the camera recorded it, as imported pictures do.
  TXBitmap turned;
  const TXBitmap* upright = UprightPixels(picture, turned);
  if (!upright) return Fail(ecWrite, 0, "cannot turn the picture upright");
  const TXPictureRef source{*upright, picture.Transparent()};
  const TXSize size = FitInside(upright->Width(), upright->Height(), boxWidth, boxHeight);
  if (size.width <= 0 || size.height <= 0) return Fail(ecWrite, 0, "the thumbnail would be empty");

  // The size has the picture's proportions, so the background shows only through
  // transparent pixels.
  TXBitmap bitmap(pf24bit);
  if (!bitmap.SetSize(size.width, size.height)) return false;
  bitmap.Fill(background);
  if (!DrawPicture(bitmap, bitmap.Bounds(), source, &ImportKernel(), bitmap.Bounds())) return false;

  TXEncodedPicture thumbnail{std::string(kJpegClass), {}, size.width, size.height};
  if (!EncodeJpeg(bitmap, kJpegDefaultQuality, thumbnail.bytes)) return false;
  // Filled only here, so a failed draw or encode leaves out cleared.
  out = std::move(thumbnail);
  return true;
}

}  // namespace kelo
