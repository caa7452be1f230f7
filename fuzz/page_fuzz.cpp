// Stored page: the form text of a desktop layout page (plain or deflated, as
// `render-page --layout` reads a file), loaded, laid out for a small screen
// with a photo, the calendar colours and the control icons, and painted.
//
// The painter draws fills, shapes and text through a canvas; here that is a
// small software canvas (fills and gradients exact, shapes as their filled
// boxes, text as blocks of ink) so that the target needs no Qt and the paint
// pipeline around the canvas (placement, effects, composition) is fuzzed too.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/stream.h"
#include "desktop/layout_preview.h"
#include "fuzz/fuzz_support.h"
#include "imaging/codec_jpeg.h"
#include "page/canvas.h"
#include "page/item_parts.h"
#include "page/page_object.h"
#include "persist/object_text.h"

namespace kelo {
namespace {

// The largest text height the canvas measures, in pixels: a fuzzed font
// height is not a reason to measure beyond any screen.
constexpr int64_t kMaxTextHeight = 1 << 16;

class SoftCanvas : public IXCanvas {
 public:
  explicit SoftCanvas(TXBitmap& bitmap) : m_bitmap(bitmap) { ResetClip(); }

  void SetClip(const TXRect& r) override { m_clip = r.Intersect(Whole()); }
  void ResetClip() override { m_clip = Whole(); }
  void FillRect(const TXRect& r, TXColor color, uint8_t alpha, bool replace) override {
    const TXRect area = r.Intersect(m_clip);
    if (area.Empty()) return;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) Put(x, y, color, alpha, replace);
  }
  void FillGradient(const TXRect& r, const TXGradientObject& gradient, bool vertical) override {
    const TXRect area = r.Intersect(m_clip);
    if (area.Empty()) return;
    const double span = std::max(1, vertical ? r.Height() : r.Width());
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        Put(x, y, gradient.ColorAt(((vertical ? y - r.top : x - r.left) + 0.5) / span), 255, false);
  }
  void DrawShape(TXShapeType, const TXRect& box, int32_t, const TXPen& pen, const TXColor* brush) override {
    // Right and bottom inclusive.
    const TXRect filled{box.left, box.top, box.right + (box.right < INT32_MAX), box.bottom + (box.bottom < INT32_MAX)};
    if (brush) FillRect(filled, *brush, 255, false);
    if (pen.width > 0) {
      const int w = std::min(pen.width, std::max(filled.Width(), filled.Height()));
      FillRect({filled.left, filled.top, filled.right, filled.top + w}, pen.color, 255, false);
      FillRect({filled.left, filled.bottom - w, filled.right, filled.bottom}, pen.color, 255, false);
    }
  }
  TXSize MeasureText(const TXFontRequest& font, std::string_view text) override {
    const int64_t height = std::min<int64_t>(std::llabs(int64_t{font.pixelHeight}) + 1, kMaxTextHeight);
    const int64_t width = std::min<int64_t>(static_cast<int64_t>(text.size()) * (height / 2 + 1), INT32_MAX / 2);
    return {static_cast<int>(width), static_cast<int>(height)};
  }
  void DrawText(const TXRect& r, const TXFontRequest&, std::string_view text, TXColor color, TXAlignment) override {
    if (!text.empty()) FillRect(r, color, 160, false);
  }

 private:
  TXRect Whole() const { return {0, 0, m_bitmap.Width(), m_bitmap.Height()}; }
  void Put(int x, int y, TXColor color, uint8_t alpha, bool replace) {
    uint8_t* p = m_bitmap.Pixel(x, y);
    const auto bits = static_cast<uint32_t>(color);
    const uint8_t rgb[3] = {static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
                            static_cast<uint8_t>(bits)};
    for (int i = 0; i < 3; ++i)
      p[i] = replace ? rgb[i] : static_cast<uint8_t>((rgb[i] * alpha + p[i] * (255 - alpha)) / 255);
    if (m_bitmap.Format() == pf32bit) p[3] = replace ? alpha : static_cast<uint8_t>(alpha + p[3] * (255 - alpha) / 255);
  }

  TXBitmap& m_bitmap;
  TXRect m_clip;
};

class SoftCanvasFactory : public IXCanvasFactory {
 public:
  std::unique_ptr<IXCanvas> Open(TXBitmap& bitmap) override { return std::make_unique<SoftCanvas>(bitmap); }
  bool HasFontFamily(const std::string& family) const override { return family == "Arial" || family == "Tahoma"; }
  std::string ResolvedFamily(const std::string& family) const override {
    return HasFontFamily(family) ? family : "Arial";
  }
};

// A small JPEG picture of one colour.
void SetPicture(TXImageObject& image, int width, int height, uint8_t shade) {
  TXBitmap bitmap(pf24bit);
  bitmap.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) std::fill_n(bitmap.Pixel(x, y), 3, static_cast<uint8_t>(shade + x + y));
  std::vector<uint8_t> bytes;
  TXMemoryStream stream;
  if (EncodeJpeg(bitmap, 80, bytes)) stream.Bytes() = std::move(bytes);
  if (!image.LoadFromStream("TJPEGImage", stream)) std::abort();
}

// What every input is laid out with: a photo, and the controls with their icons.
struct Job {
  TXImageObject photo;
  TXHitCollection controls;
  TXImageCollection icons;
  Job() {
    SetPicture(photo, 24, 16, 40);
    FillControlHits(controls);
    for (int i = 0; i < controls.Count(); ++i) {
      TXImageItem& icon = *icons.Add();
      icon.SetName(controls.Hit(i).Name());
      SetPicture(icon.Data(), 8, 8, static_cast<uint8_t>(20 * i));
    }
  }
};

}  // namespace
}  // namespace kelo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelo;
  fuzz::RegisterAllClasses();
  static const Job job;
  std::string text;
  TXPageObject page;
  errors::Clear();
  if (!DecodeObjectTextFile(std::span(data, size), text) || !LoadStoredPage(text, page)) return 0;
  // The page as it would be stored again, then laid out and painted.
  StoredPageText(page);
  TXLayoutPreviewJob preview;
  preview.screen = {96, 64};
  preview.workArea = {0, 0, 96, 58};
  preview.photo = &job.photo;
  preview.controls = &job.controls;
  preview.icons = &job.icons;
  SoftCanvasFactory canvases;
  TXBitmap bitmap;
  TXHitAreas hits;
  RenderLayoutPreview(page, preview, canvases, bitmap, hits);
  return 0;
}
