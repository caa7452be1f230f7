#pragma once

// TXImageObject: a picture as it is stored, the encoded file bytes exactly as
// they came (JPEG, PNG, bitmap, icon) with the DataClass of the graphic kind
// that decodes them ("TJPEGImage", "TPngImage", "TBitmap", "TIcon") and the
// picture's pixel size. Its published properties are those of its bases
// (Name, Compressed, DataClass, FileName, Version, Size, TimeStamp, Width,
// Height); the bytes travel as the "Data"/"CData" binary property or as a filer
// extra, like any stream object's.
//
// Pictures are not kept decoded: the converters (imaging/image_converters.h)
// decode them when they are drawn or converted. Width and Height are stored, not
// recomputed on load.
//
// Every load reports false and leaves the object cleared, with the reason in the
// error record.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/stream.h"
#include "streams/stream_object.h"

#include "imaging/encoded_picture.h"
#include "persist/color_constants.h"

namespace kelo {

class TXGraphic;

class TXImageObject : public TXCustomSizeStreamObject {
  KELO_PERSISTENT(TXImageObject)
 public:
  // Bytes and a DataClass: every drawing and converting operation tests this first.
  bool HasPicture() const { return !IsEmpty() && !DataClass().empty(); }
  // DataClass is exactly "TIcon".
  bool IsIcon() const;
  // DataClass is "TIcon" or "TPngImage".
  bool HasTransparency() const;

  // Clears, then takes the source: another image object (all properties), an
  // image item (its Data); any other source fails.
  bool LoadFromObject(const TXPersistent& source) override;
  // Clears, then takes a graphic: its class name, its encoded bytes (the bytes it
  // was loaded from, or its pixels encoded in its format) and its size.
  bool LoadFromGraphic(const TXGraphic& graphic);
  // Decodes the whole stream (from its first byte) as the named kind; only a
  // complete decode keeps the bytes, with the decoded size.
  bool LoadFromStream(std::string_view dataClass, TXStream& source) override;
  // Decodes the file with the kind its extension names and keeps the file's
  // bytes unchanged, with the decoder's class and the decoded size.
  bool LoadFromFile(const std::string& fileName) override;
  // Clears, then takes an encoded picture (kind, bytes and size) as it is.
  void TakeEncoded(const TXEncodedPicture& picture);

 private:
  // The graphic's class and size with its encoded bytes.
  void TakePicture(const TXGraphic& graphic, std::vector<uint8_t> bytes);
};

// `thumbnail` becomes the JPEG thumbnail of `picture` fitted inside the box on
// the background (imaging/thumbnail.h). A picture that does not decode, or
// none, leaves the thumbnail empty; the answer says whether a thumbnail was made.
bool MakeThumbnailObject(const TXImageObject& picture, TXColor background, int boxWidth, int boxHeight,
                         TXImageObject& thumbnail);

}  // namespace kelo
