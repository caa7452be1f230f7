/*
 * Implements the picture converters and a drawing helper. Each Convert first takes its own pointer
 * out of the TXConvertTarget variant with std::get_if. When the variant holds another kind,
 * WrongTarget records a general error and the target stays untouched. Decoding goes through
 * DecodeInto, which fills a fresh picture and moves it into the destination only after a
 * successful decode. DrawImageObject reuses the picture converter to decode before placing the
 * picture.
 */
#include "imaging/image_converters.h"

#include "core/errors.h"
#include "imaging/thumbnail.h"

namespace kelo {

namespace {

bool WrongTarget() { return Fail(ecGeneral, 0, "the converter cannot make a target of this kind"); }

// Decodes a sized stream object's picture; false (picture untouched) when it has
// none or it does not decode.
bool DecodeInto(const TXCustomSizeStreamObject& source, TXPicture& picture) {
  if (source.IsEmpty() || source.DataClass().empty()) return false;
  TXPicture decoded;
  // Decoding into a local picture means a failed decode leaves the caller's picture unchanged.
  if (!decoded.LoadFromBytes(source.DataClass(), source.Bytes())) return false;
  picture = std::move(decoded);
  return true;
}

}  // namespace

bool TXGraphicToImageObjectConverter::Convert(TXConvertTarget target) {
  auto** image = std::get_if<TXImageObject*>(&target);
  if (!image) return WrongTarget();
  return (*image)->LoadFromGraphic(m_source);
}

bool TXSizeObjectToPictureConverter::Convert(TXConvertTarget target) {
  auto** picture = std::get_if<TXPicture*>(&target);
  if (!picture) return WrongTarget();
  return DecodeInto(m_source, **picture);
}

bool TXImageObjectToBitmapConverter::Convert(TXConvertTarget target) {
  auto** bitmapp = std::get_if<TXBitmap*>(&target);
  if (!bitmapp) return WrongTarget();
  TXBitmap& bitmap = **bitmapp;
  if (!m_source.HasPicture()) return false;
  TXPicture picture;
  // Made in the target's pixel format so the result keeps it, and the target is replaced only once
  // everything succeeds.
  TXBitmap result(bitmap.Format());
  // A stored Width or Height that SetSize rejects, or that yields an empty bitmap, is treated like
  // a failed decode.
  if (!DecodeInto(m_source, picture) || !result.SetSize(m_source.Width(), m_source.Height()) || result.Empty()) {
    bitmap = TXBitmap(bitmap.Format());
    return false;
  }
  const TXGraphic& g = *picture.Graphic();
  // Drawn at 0,0 and clipped to the stored size, so a decoded picture larger than that size is cut
  // off.
  DrawBitmap(result, 0, 0, g.Pixels(), g.Transparent() ? TXDrawMode::Blend : TXDrawMode::Copy, result.Bounds());
  bitmap = std::move(result);
  return true;
}

bool TXImageObjectToThnConverter::Convert(TXConvertTarget target) {
  auto** image = std::get_if<TXImageObject*>(&target);
  if (!image) return WrongTarget();
  TXEncodedPicture result;
  // Whether the thumbnail succeeded is kept and returned after the target has been updated either
  // way.
  const bool ok = MakeThumbnail(m_source.DataClass(), m_source.Bytes(), m_background, m_boxWidth, m_boxHeight, result);
  (*image)->TakeEncoded(result);  // an empty result clears the target
  return ok;
}

bool DrawImageObject(TXBitmap& target, const TXRect& r, const TXImageObject& image, TXPlacement mode,
                     const TXPlaceOptions& options) {
  // Having no picture is not a failure; there is simply nothing to draw.
  if (!image.HasPicture()) return true;
  // Icons skip decoding and are drawn straight from their bytes.
  if (image.IsIcon()) return DrawIcon(target, r, image.Bytes(), target.Bounds());
  TXPicture picture;
  if (!TXImageObjectToPictureConverter(image).Convert(&picture)) return false;
  return DrawPlaced(target, r, RefOf(*picture.Graphic()), mode, options);
}

}  // namespace kelo
