#pragma once

// Converters: small objects made for one conversion of a picture, shared through
// counted references (std::shared_ptr). Each is constructed with its source and
// asked once to Convert into a target:
//
//   converter                          source            target
//   TXGraphicToImageObjectConverter    a graphic         image object
//   TXImageObjectToPictureConverter    image object      picture
//   TXSizeObjectToPictureConverter     sized stream obj  picture
//   TXImageObjectToBitmapConverter     image object      bitmap
//   TXImageObjectToThnConverter        image object      image object (its thumbnail)
//
// Failures follow the pictures' rules: converting into a picture leaves the
// picture as it was, into a bitmap leaves a 0 x 0 bitmap, making a thumbnail
// leaves the target cleared. Convert answers false then (the reason is in the
// error record), and also for a target of another kind than the converter makes
// (which is left untouched).

#include <variant>

#include "imaging/bitmap.h"
#include "imaging/graphic.h"
#include "imaging/image_object.h"
#include "imaging/placement.h"

namespace kelo {

using TXConvertTarget = std::variant<TXImageObject*, TXPicture*, TXBitmap*>;

class IXConverter {
 public:
  virtual ~IXConverter() = default;
  virtual bool Convert(TXConvertTarget target) = 0;
};

// Target cleared; DataClass = the graphic's class name; its encoded bytes; Size;
// Width and Height = the graphic's size.
class TXGraphicToImageObjectConverter : public IXConverter {
 public:
  explicit TXGraphicToImageObjectConverter(const TXGraphic& source) : m_source(source) {}
  bool Convert(TXConvertTarget target) override;

 private:
  const TXGraphic& m_source;
};

// When the source has a picture, decodes it with the kind its DataClass names
// into the picture; a picture that does not decode leaves the target unchanged.
class TXSizeObjectToPictureConverter : public IXConverter {
 public:
  explicit TXSizeObjectToPictureConverter(const TXCustomSizeStreamObject& source) : m_source(source) {}
  bool Convert(TXConvertTarget target) override;

 private:
  const TXCustomSizeStreamObject& m_source;
};

class TXImageObjectToPictureConverter : public TXSizeObjectToPictureConverter {
 public:
  explicit TXImageObjectToPictureConverter(const TXImageObject& source) : TXSizeObjectToPictureConverter(source) {}
};

// When the source has a picture: the bitmap (keeping its pixel format) becomes
// the stored Width x Height, not the decoded size, and the decoded picture is
// drawn unscaled at its top-left (blended when transparent, over zeros). When the
// picture does not decode, or the stored size is unusable, the bitmap is 0 x 0.
class TXImageObjectToBitmapConverter : public IXConverter {
 public:
  explicit TXImageObjectToBitmapConverter(const TXImageObject& source) : m_source(source) {}
  bool Convert(TXConvertTarget target) override;

 private:
  const TXImageObject& m_source;
};

// The thumbnail (imaging/thumbnail.h) of the source: fitted inside the box over
// the background, stored as a "TJPEGImage". A source without DataClass gives a
// cleared target.
class TXImageObjectToThnConverter : public IXConverter {
 public:
  TXImageObjectToThnConverter(const TXImageObject& source, TXColor background, int boxWidth, int boxHeight)
      : m_source(source), m_background(background), m_boxWidth(boxWidth), m_boxHeight(boxHeight) {}
  bool Convert(TXConvertTarget target) override;

 private:
  const TXImageObject& m_source;
  TXColor m_background;
  int m_boxWidth;
  int m_boxHeight;
};

// Draws an image object into r: nothing without a picture; an icon straight from
// its bytes at r's size (the best image of the file); any other picture decoded
// and placed by `mode` (imaging/placement.h).
bool DrawImageObject(TXBitmap& target, const TXRect& r, const TXImageObject& image, TXPlacement mode,
                     const TXPlaceOptions& options);

}  // namespace kelo
