/*
 * Implements loading pictures into an image object. Every load starts with Clear and clears again
 * on failure, so a failed load leaves no partial bytes or stale DataClass. Loads that start from a
 * graphic go through TakePicture, which sets the class, bytes, Size, Width and Height together.
 * Encoded thumbnails arrive through TakeEncoded instead. MakeThumbnailObject joins the thumbnail
 * encoder to TakeEncoded.
 */
#include "imaging/image_object.h"

#include <vector>

#include "imaging/graphic.h"
#include "imaging/image_items.h"
#include "imaging/thumbnail.h"

namespace kelo {

const TXClassInfo& TXImageObject::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXImageObject, TXCustomSizeStreamObject>("TXImageObject").Build();
  return info;
}

bool TXImageObject::IsIcon() const { return IsIconClass(DataClass()); }

bool TXImageObject::HasTransparency() const { return HasTransparencyClass(DataClass()); }

bool TXImageObject::LoadFromObject(const TXPersistent& source) {
  // Loading from itself succeeds without change, because clearing first would destroy the source.
  if (&source == this) return true;
  const TXPersistent* from = nullptr;
  if (dynamic_cast<const TXImageObject*>(&source)) {
    from = &source;
  } else if (auto* item = dynamic_cast<const TXImageItem*>(&source)) {
    from = &item->Data();
  }
  // Clearing before Assign means a missing or failed source cannot leave old bytes behind.
  Clear();
  if (!from || !Assign(*from)) {
    Clear();
    return false;
  }
  return true;
}

bool TXImageObject::LoadFromGraphic(const TXGraphic& graphic) {
  Clear();
  std::vector<uint8_t> bytes;
  if (!graphic.SaveToBytes(bytes)) {
    Clear();
    return false;
  }
  TakePicture(graphic, std::move(bytes));
  return true;
}

bool TXImageObject::LoadFromStream(std::string_view dataClass, TXStream& source) {
  Clear();
  TXPicture picture;
  // The picture is decoded first so that only a decodable stream is stored.
  if (!picture.LoadFromStream(dataClass, source) || !TXCustomSizeStreamObject::LoadFromStream(dataClass, source)) {
    Clear();
    return false;
  }
  // Width and Height come from the decode, not from the stored object's values.
  SetWidth(picture.Width());
  SetHeight(picture.Height());
  return true;
}

bool TXImageObject::LoadFromFile(const std::string& fileName) {
  Clear();
  TXPicture picture;
  if (!picture.LoadFromFile(fileName)) {
    Clear();
    return false;
  }
  // The bytes the decoder read are the file's bytes; reading the file once keeps
  // bytes and size consistent even if the file changes meanwhile.
  TakePicture(*picture.Graphic(), picture.Graphic()->LoadedBytes());
  return true;
}

void TXImageObject::TakePicture(const TXGraphic& graphic, std::vector<uint8_t> bytes) {
  SetDataClass(graphic.ClassName());
  DataStream().Bytes() = std::move(bytes);
  // The position is reset to the start so the next reader begins at the first byte.
  DataStream().SetPosition(0);
  // Size is taken from the stream so it always matches the stored bytes.
  SetSize(DataStream().Size());
  SetWidth(graphic.Width());
  SetHeight(graphic.Height());
}

void TXImageObject::TakeEncoded(const TXEncodedPicture& picture) {
  Clear();
  if (!picture.HasPicture()) return;
  SetDataClass(picture.dataClass);
  DataStream().Bytes() = picture.bytes;
  DataStream().SetPosition(0);
  SetSize(DataStream().Size());
  SetWidth(picture.width);
  SetHeight(picture.height);
}

bool MakeThumbnailObject(const TXImageObject& picture, TXColor background, int boxWidth, int boxHeight,
                         TXImageObject& thumbnail) {
  TXEncodedPicture encoded;
  MakeThumbnail(picture.DataClass(), picture.Bytes(), background, boxWidth, boxHeight, encoded);
  thumbnail.TakeEncoded(encoded);
  // Success is judged by the encoded result, not by the encoder's return value.
  return encoded.HasPicture();
}

}  // namespace kelo
