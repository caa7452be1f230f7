#include "desktop/layout_preview.h"

#include "core/errors.h"
#include "desktop/foto_design_ini.h"
#include "page/page_painter.h"

namespace kelo {

int AddControlItems(TXPageObject& page, const TXHitCollection& hits, const TXImageCollection& icons) {
  TXDesignItem* spacer = page.Items().Find("ControlSpacer");
  if (!spacer) return 0;
  constexpr int kSize = 32, kStep = kSize + 4;
  int shift = 0;
  for (int i = 0; i < hits.Count(); ++i) {
    const TXHitItem& hit = hits.Hit(i);
    auto control = std::make_unique<TXDLiveImageItem>();
    control->SetName("Control");
    control->SetWidth(kSize);
    control->SetHeight(kSize);
    control->SetScaled(false);
    control->m_bgColor = kMagenta;
    control->SetTransparentColor(kMagenta);
    control->m_imageStyle = isFlat;
    control->SetAlpha(128);
    if (const TXImageItem* icon = icons.FindByName(hit.DisplayName())) {
      control->Image().Assign(icon->Data());
      control->Image().SetWidth(kSize);
      control->Image().SetHeight(kSize);
    }
    control->Hit().Assign(hit);
    control->SetAlLTo(spacer->AlLTo());
    control->SetAlTTo(spacer->AlTTo());
    control->SetAlRTo(spacer->AlRTo());
    control->SetAlBTo(spacer->AlBTo());
    control->SetAlL(spacer->AlL());
    control->SetAlT(spacer->AlT());
    control->SetAlR(spacer->AlR() + shift);
    control->SetAlB(spacer->AlB());
    shift += kStep;
    page.AddItem(std::move(control));
  }
  spacer->SetHeight(kSize);
  spacer->SetWidth(shift);
  spacer->SetVisible(hits.Count() > 0);
  if (TXDesignItem* video = page.Items().Find("VideoSpacer")) video->SetHeight(kSize);
  return hits.Count();
}

bool RenderLayoutPreview(TXPageObject& page, const TXLayoutPreviewJob& job, IXCanvasFactory& canvases,
                         TXBitmap& target, TXHitAreas& hits) {
  if (!CheckPictureSize(job.screen.width, job.screen.height, "screen")) return false;
  page.SetDPI(0);
  page.ResizeProportionally(job.screen.width, job.screen.height);
  const TXRect work = job.workArea.Empty() ? TXRect{0, 0, job.screen.width, job.screen.height} : job.workArea;
  page.SetLeftMargin(std::max(0, work.left));
  page.SetTopMargin(std::max(0, work.top));
  page.SetRightMargin(std::max(0, job.screen.width - work.right));
  page.SetBottomMargin(std::max(0, job.screen.height - work.bottom));
  page.SetQuality(1);

  TXDDefaultList& defaults = page.Defaults();
  auto foto = std::make_unique<TXDDefaultImage>();
  foto->SetName("DefaultFoto");
  if (job.photo) foto->Image().Assign(*job.photo);
  foto->m_imagePosition = ipCenter;
  foto->m_imageStyle = isFlat;
  foto->m_blendContrast = 0;
  foto->m_alpha = 255;
  const TXDDefaultItem& fotoDefault = defaults.Add(std::move(foto));
  auto month = std::make_unique<TXDDefaultMonthColor>();
  month->SetName("DefaultMonth");
  if (job.colors) month->CalendarColors().Assign(*job.colors);
  else month->CalendarColors().SetDefaults();
  month->m_borderColor = month->CalendarColors().Color(TXCalendarColors::ciBg);
  const TXDDefaultItem& monthDefault = defaults.Add(std::move(month));

  if (job.controls && job.icons) AddControlItems(page, *job.controls, *job.icons);

  TXFotoDesignIniObject design;
  design.ApplyVisibility(page);
  page.ApplyDefault(fotoDefault);
  page.ApplyDefault(monthDefault);
  design.ApplyStyles(page);

  TXPagePainter painter(canvases);
  if (!painter.Render(page, target)) return false;
  hits = page.CollectHits();
  return true;
}

}  // namespace kelo
