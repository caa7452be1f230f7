/*
 * Builds a mosaic of a project's pictures and composes it with a desktop preview, either plain or
 * inside a shadow frame. MakeMosaicBitmap tiles the pictures onto white. LoadMosaicShadows reads
 * the three frame pictures and checks their sizes. ComposeMosaic checks its inputs and leaves
 * layout to Compose, which cuts the mosaic, frames or pads it, resamples it and the preview into
 * fixed rectangles, and blends onto white for JPEG. WriteMosaic picks the encoder from the shadow
 * kind. Outputs are reset to an empty 32-bit bitmap first and replaced only on success.
 */
#include "desktop/mosaic.h"

#include <algorithm>
#include <vector>

#include "core/errors.h"
#include "core/stream.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"
#include "imaging/filter_kernel.h"
#include "imaging/image_converters.h"
#include "imaging/placement.h"

namespace kelo {

namespace {

// Where the mosaic and the preview go in each frame.
constexpr int kFrameMargin = 10;
// In the vertical frame the mosaic starts below the preview rectangle, which ends at row 517.
constexpr int kVertMosaicTop = 534;
// Rectangles are left, top, right, bottom. The framed horizontal layout uses the same 570 x 507
// mosaic area and 900 x 507 preview area as the plain one, 10 pixels in from the edge, with a
// 19-pixel gap between them.
constexpr TXRect kHorzMosaicRect{10, 10, 580, 517};
constexpr TXRect kHorzPreviewRect{599, 10, 1499, 517};
constexpr TXRect kVertPreviewRect{10, 10, 910, 517};
constexpr TXRect kPlainHorzMosaicRect{0, 0, 570, 507};
constexpr TXRect kPlainHorzPreviewRect{570, 0, 1470, 507};

// Replaces `b` with a fresh 32-bit bitmap; a false SetSize is the only failure.
bool NewBitmap(TXBitmap& b, int width, int height) {
  b = TXBitmap(pf32bit);
  return b.SetSize(width, height);
}

// The first `rows` rows of the picture (all of it when it is shorter).
bool TopRows(const TXBitmap& picture, int rows, TXBitmap& out) {
  // The height is min(rows, picture height), and the rows are copied unscaled.
  if (!NewBitmap(out, picture.Width(), std::min(rows, picture.Height()))) return false;
  DrawBitmap(out, 0, 0, picture, TXDrawMode::Copy, out.Bounds());
  return true;
}

// The mosaic cut or extended on white to exactly 900 x 800.
bool FullMosaic(const TXBitmap& mosaic, TXBitmap& out) {
  // A taller mosaic is clipped at the bottom; a shorter one leaves white below it.
  if (!NewBitmap(out, kMosaicWidth, kMosaicMaxHeight)) return false;
  out.Fill(clWhite);
  DrawBitmap(out, 0, 0, mosaic, TXDrawMode::Copy, out.Bounds());
  return true;
}

bool Resampled(TXBitmap& target, const TXRect& r, const TXBitmap& picture) {
  // Scales the whole picture into `r` with the import kernel, clipped to the target.
  return DrawPicture(target, r, {picture, false}, &ImportKernel(), target.Bounds());
}

// The shadow frame shortened to the mosaic (see the header), with the mosaic at (10, y0).
bool Frame(const TXBitmap& shadow, const TXBitmap& mosaic, int y0, TXBitmap& out) {
  const int mh = mosaic.Height();
  // The frame shrinks by what the mosaic lacks of the maximum height; a mosaic 400 rows short
  // gives a frame 400 rows shorter.
  const int height = shadow.Height() + mh - kMosaicMaxHeight;
  if (!NewBitmap(out, shadow.Width(), height)) return false;
  DrawBitmap(out, 0, 0, shadow, TXDrawMode::Copy, out.Bounds());
  // The bottom strip: rows 800 + y0 .. sh of the frame, to row y0 + mh.
  const int from = kMosaicMaxHeight + y0;
  // The frame's bottom strip is moved up so that it follows the mosaic's last row. The copy stops
  // at the end of either bitmap, and whole rows are copied because both bitmaps have the shadow's
  // width.
  for (int y = from, to = y0 + mh; y < shadow.Height() && to < out.Height(); ++y, ++to)
    std::copy_n(shadow.ScanLine(y), shadow.Stride(), out.ScanLine(to));
  // The mosaic is drawn last, over the copied frame, 10 pixels from the left.
  DrawBitmap(out, kFrameMargin, y0, mosaic, TXDrawMode::Copy, out.Bounds());
  return true;
}

bool CheckSize(const TXBitmap& b, TXSize size, const char* name) {
  // The format must also be 32-bit; LoadMosaicShadows converts before checking.
  if (b.Size() == size && b.Format() == pf32bit) return true;
  return Fail(ecGeneral, 0,
              std::string("the shadow picture \"") + name + "\" must be " + std::to_string(size.width) + " x " +
                  std::to_string(size.height));
}

bool Compose(TXMosaicStyle style, TXMosaicShadow shadow, const TXBitmap& fullMosaic, const TXBitmap& preview,
             const TXMosaicShadows& shadows, TXBitmap& out) {
  TXBitmap mosaic;
  // Cut to at most the maximum height; `mh` is the height actually kept.
  if (!TopRows(fullMosaic, kMosaicMaxHeight, mosaic)) return false;
  const int mh = mosaic.Height();
  TXBitmap framed;
  if (shadow == TXMosaicShadow::None) {
    switch (style) {
      case TXMosaicStyle::MosaicOnly:
        out = std::move(mosaic);
        return true;
      case TXMosaicStyle::Vertical:
        // The preview sits on top at its fixed size, with the mosaic below it.
        if (!NewBitmap(out, kMosaicWidth, kMosaicPreviewHeight + mh)) return false;
        out.Fill(clWhite);
        DrawBitmap(out, 0, kMosaicPreviewHeight, mosaic, TXDrawMode::Copy, out.Bounds());
        return Resampled(out, TXRect::FromSize(0, 0, kMosaicPreviewWidth, kMosaicPreviewHeight), preview);
      case TXMosaicStyle::Horizontal: {
        TXBitmap full;
        // The output is 1470 wide (570 + 900). The mosaic is first padded to the full size, so it
        // always scales by the same factor whatever its height.
        if (!FullMosaic(mosaic, full) || !NewBitmap(out, 1470, kMosaicPreviewHeight)) return false;
        out.Fill(clWhite);
        return Resampled(out, kPlainHorzMosaicRect, full) && Resampled(out, kPlainHorzPreviewRect, preview);
      }
    }
    // Reached only for a style value outside the three cases.
    return false;
  }
  switch (style) {
    case TXMosaicStyle::MosaicOnly:
      // The shadow sizes are checked again here, because TXMosaicShadows can be filled without
      // LoadMosaicShadows.
      if (!CheckSize(shadows.mosaic, kShadowMosaicSize, "mosaic") ||
          !Frame(shadows.mosaic, mosaic, kFrameMargin, framed))
        return false;
      break;
    case TXMosaicStyle::Vertical:
      if (!CheckSize(shadows.vert, kShadowVertSize, "vert") || !Frame(shadows.vert, mosaic, kVertMosaicTop, framed) ||
          !Resampled(framed, kVertPreviewRect, preview))
        return false;
      break;
    case TXMosaicStyle::Horizontal: {
      TXBitmap full;
      if (!CheckSize(shadows.horz, kShadowHorzSize, "horz") || !FullMosaic(mosaic, full)) return false;
      // The horizontal frame is used at full size, not shortened; the padded mosaic and the
      // preview are scaled into it.
      framed = shadows.horz;
      if (!Resampled(framed, kHorzMosaicRect, full) || !Resampled(framed, kHorzPreviewRect, preview)) return false;
      break;
    }
  }
  // Png returns the framed picture as it is; any other shadow kind is blended onto white, since
  // JPEG keeps no transparency.
  if (shadow == TXMosaicShadow::Png) {
    out = std::move(framed);
    return true;
  }
  // Drawn on white.
  if (!NewBitmap(out, framed.Width(), framed.Height())) return false;
  out.Fill(clWhite);
  DrawBitmap(out, 0, 0, framed, TXDrawMode::Blend, out.Bounds());
  return true;
}

}  // namespace

bool LoadMosaicShadows(const TXImageCollection& images, TXMosaicShadows& out) {
  struct Frame {
    const char* name;
    TXSize size;
    TXBitmap* bitmap;
  } frames[] = {{"horz", kShadowHorzSize, &out.horz}, {"vert", kShadowVertSize, &out.vert},
                {"mosaic", kShadowMosaicSize, &out.mosaic}};
  for (const Frame& f : frames) {
    const TXImageItem* item = images.FindByName(f.name);
    TXPicture picture;
    // Stops at the first missing, unreadable or empty frame; frames read before it stay in `out`.
    if (!item || !item->Data().HasPicture() || !TXImageObjectToPictureConverter(item->Data()).Convert(&picture) ||
        picture.Empty())
      return Fail(ecRead, 0, std::string("the shadow picture \"") + f.name + "\" cannot be read");
    *f.bitmap = picture.Graphic()->Pixels();
    // Converted to 32-bit before the size check, which requires that format.
    f.bitmap->SetFormat(pf32bit);
    if (!CheckSize(*f.bitmap, f.size, f.name)) return false;
  }
  return true;
}

bool ParseMosaicStyle(std::string_view text, TXMosaicStyle& style) {
  if (text == "horizontal") style = TXMosaicStyle::Horizontal;
  else if (text == "vertical") style = TXMosaicStyle::Vertical;
  else if (text == "mosaic") style = TXMosaicStyle::MosaicOnly;
  else return false;
  return true;
}

bool ParseMosaicShadow(std::string_view text, TXMosaicShadow& shadow) {
  if (text == "none") shadow = TXMosaicShadow::None;
  else if (text == "png") shadow = TXMosaicShadow::Png;
  else if (text == "jpg") shadow = TXMosaicShadow::Jpg;
  else return false;
  return true;
}

int MosaicPictureCount(const TXFotoCollection& fotos) {
  int n = 0;
  for (int i = 0; i < fotos.Count(); ++i)
    if (fotos.Item(i).Data().HasPicture()) ++n;
  return n;
}

bool MakeMosaicBitmap(const TXFotoCollection& fotos, TXBitmap& out) {
  out = TXBitmap(pf32bit);
  const int n = MosaicPictureCount(fotos);
  if (n == 0) return Fail(ecGeneral, 0, "the project has no pictures to make a mosaic of");
  // (n + columns - 1) / columns rounds up, so a partly filled last row still gets a full tile
  // height.
  const int rows = (n + kMosaicColumns - 1) / kMosaicColumns;
  TXBitmap mosaic(pf32bit);
  // The height can exceed the maximum; Compose cuts the excess later.
  if (!mosaic.SetSize(kMosaicWidth, kMosaicTileHeight * rows)) return false;
  mosaic.Fill(clWhite);
  TXPlaceOptions options;
  options.kernel = &ImportKernel();
  // Cover fills each whole tile, cropping the picture, with white as the brush.
  options.brush = TXBrush::Solid(clWhite);
  int tile = 0;
  for (int i = 0; i < fotos.Count(); ++i) {
    const TXImageObject& picture = fotos.Item(i).Data();
    if (!picture.HasPicture()) continue;  // only pictures take tiles
    // `tile` counts only the pictures drawn, so skipped items leave no gaps.
    const TXRect r = TXRect::FromSize((tile % kMosaicColumns) * kMosaicTileWidth,
                                      (tile / kMosaicColumns) * kMosaicTileHeight, kMosaicTileWidth,
                                      kMosaicTileHeight);
    if (!DrawImageObject(mosaic, r, picture, TXPlacement::Cover, options))
      return Fail(ecGeneral, 0, "picture " + std::to_string(i + 1) + " cannot be drawn: " + errors::LastText());
    ++tile;
  }
  out = std::move(mosaic);
  return true;
}

bool ComposeMosaic(TXMosaicStyle style, TXMosaicShadow shadow, const TXBitmap& mosaic, const TXBitmap& preview,
                   const TXMosaicShadows& shadows, TXBitmap& out) {
  out = TXBitmap(pf32bit);
  if (mosaic.Empty()) return Fail(ecGeneral, 0, "there is no mosaic to compose");
  // A preview is required only for the styles MosaicNeedsPreview names.
  if (MosaicNeedsPreview(style) && preview.Empty()) return Fail(ecGeneral, 0, "there is no desktop preview to compose");
  TXBitmap result;
  if (!Compose(style, shadow, mosaic, preview, shadows, result)) return false;
  out = std::move(result);
  return true;
}

bool WriteMosaic(const TXBitmap& picture, TXMosaicShadow shadow, const std::string& path) {
  std::vector<uint8_t> bytes;
  // PNG when MosaicIsPng says so for the shadow kind, otherwise JPEG at quality 90; either way the
  // file is written through WriteFileAtomic.
  const bool encoded = MosaicIsPng(shadow) ? EncodePng(picture, true, bytes) : EncodeJpeg(picture, 90, bytes);
  if (!encoded) return false;
  return WriteFileAtomic(path, bytes);
}

}  // namespace kelo
