/*
 * Turns a loaded desktop layout page into one screen-sized picture. RenderLayoutPreview resizes
 * the page and sets its margins from the work area. It adds photo, advert and month-colour
 * defaults, patches the page's existing "Format" and "Date" defaults, and adds control items
 * through AddControlItems. It then applies the defaults in a fixed order before painting and
 * collecting the hits. AdvertDefault turns one advert's current part into a live image default.
 * The page is changed in place; RenderDesktopPreview loads a fresh one for each render.
 */
#include "desktop/layout_preview.h"

#include "core/errors.h"
#include "desktop/foto_design_ini.h"
#include "package/adv_part_data.h"
#include "page/page_painter.h"

namespace kelo {

int AddControlItems(TXPageObject& page, const TXHitCollection& hits, const TXImageCollection& icons) {
  TXDesignItem* spacer = page.Items().Find("ControlSpacer");
  // Without a spacer the page is left untouched and no controls are added.
  if (!spacer) return 0;
  // A step of 36 is the 32-pixel icon plus a 4-pixel gap.
  constexpr int kSize = 32, kStep = kSize + 4;
  int shift = 0;
  for (int i = 0; i < hits.Count(); ++i) {
    const TXHitItem& hit = hits.Hit(i);
    auto control = std::make_unique<TXDLiveImageItem>();
    control->SetName("Control");
    control->SetWidth(kSize);
    control->SetHeight(kSize);
    control->SetScaled(false);
    // The ground is drawn in the key colour, so where the icon does not cover it, it is keyed out.
    control->m_bgColor = kMagenta;
    control->SetTransparentColor(kMagenta);
    control->m_imageStyle = isFlat;
    control->SetAlpha(128);
    // When no icon has the entry's display name, the control is still added, with no picture but
    // with its hit.
    if (const TXImageItem* icon = icons.FindByName(hit.DisplayName())) {
      control->Image().Assign(icon->Data());
      control->Image().SetWidth(kSize);
      control->Image().SetHeight(kSize);
    }
    control->Hit().Assign(hit);
    // Every anchor is copied from the spacer; only the right distance grows. The third control,
    // for example, gets the spacer's AlR plus 72.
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
  // `shift` is 36 per control, trailing gap included, so three controls make the spacer 108 wide;
  // with none it is 0 wide and hidden.
  spacer->SetWidth(shift);
  spacer->SetVisible(hits.Count() > 0);
  if (TXDesignItem* video = page.Items().Find("VideoSpacer")) video->SetHeight(kSize);
  return hits.Count();
}

namespace {

// The default that shows an advert's current part: stretched into its place,
// pressed into the page when the advert is blended, else at its opacity.
std::unique_ptr<TXDDefaultLiveImage> AdvertDefault(const TXAdItem& ad, int n) {
  auto def = std::make_unique<TXDDefaultLiveImage>();
  def->SetName("DefaultAd" + std::to_string(n));
  def->m_visible = true;
  def->m_imagePosition = ipStretch;
  def->m_imageStyle = isFlat;
  def->m_alpha = 255;
  const TXAdPart* part = ad.CurrentPart();
  // A picture part gives the default its image. A map part sets blending or opacity and a web
  // link. A part that is neither, or no current part, leaves a visible default with no image.
  if (auto* picture = part ? dynamic_cast<const TXImageObject*>(part->Data()) : nullptr)
    def->Image().Assign(*picture);
  if (auto* map = part ? dynamic_cast<const TXSimpleMapObject*>(part->Data()) : nullptr) {
    if (map->m_blend) {
      def->m_imageStyle = isBlendRaised;
      def->m_blendContrast = map->m_blendContrast;
    } else {
      // Clamped before narrowing, so 300 becomes 255 and -5 becomes 0 instead of wrapping.
      def->m_alpha = static_cast<uint8_t>(std::clamp(map->m_alpha, 0, 255));
    }
    // A web hit is set only when the map has a link.
    if (!map->Hit().m_link.empty()) {
      def->Hit().m_hit = xhtWeb;
      def->Hit().m_command = map->Hit().m_link;
      def->Hit().m_hint = map->Hit().m_hint;
    }
  }
  return def;
}

}  // namespace

bool RenderLayoutPreview(TXPageObject& page, const TXLayoutPreviewJob& job, IXCanvasFactory& canvases,
                         TXBitmap& target, TXHitAreas& hits) {
  // Fails before the page is touched.
  if (!CheckPictureSize(job.screen.width, job.screen.height, "screen")) return false;
  page.SetDPI(0);
  page.ResizeProportionally(job.screen.width, job.screen.height);
  // An empty work area means the whole screen. Each margin is the screen outside the work area, at
  // least 0; a 1920 x 1080 screen with work area bottom 1040 gives a bottom margin of 40.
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
  // `applied` keeps the defaults added here in the order they are added, for the application pass
  // below.
  std::vector<const TXDDefaultItem*> applied{&defaults.Add(std::move(foto))};
  if (job.adverts) {
    // Only adverts of these categories and subcategories are chosen. A missing billboard or no
    // chosen advert adds no "DefaultAdN", so that item gets no advert default.
    const TXAdValueSet categories = AdSetOf({adcStandard, adcAlert, adcUpdate});
    const TXAdValueSet subCategories = AdSetOf({adsNone, adsLive});
    for (int n = 1; n <= 4; ++n) {
      TXBillboardItem* board = job.adverts->FindBillboard("Desktop" + std::to_string(n));
      const TXAdItem* ad = board ? job.adverts->ChooseAdvert(*board, "", categories, subCategories) : nullptr;
      if (ad) applied.push_back(&defaults.Add(AdvertDefault(*ad, n)));
    }
  }
  auto month = std::make_unique<TXDDefaultMonthColor>();
  month->SetName("DefaultMonth");
  if (job.colors) month->CalendarColors().Assign(*job.colors);
  else month->CalendarColors().SetDefaults();
  // The month border takes the calendar's background colour.
  month->m_borderColor = month->CalendarColors().Color(TXCalendarColors::ciBg);
  applied.push_back(&defaults.Add(std::move(month)));
  // "Format" and "Date" are not added; the page's own defaults are changed when they exist with
  // the right type, and otherwise the job's values are ignored.
  if (job.format)
    if (auto* format = dynamic_cast<TXDDefaultFormat*>(defaults.Find("Format"))) {
      format->m_longMonthNames = job.format->m_longMonthNames;
      format->m_shortMonthNames = job.format->m_shortMonthNames;
      format->m_longDayNames = job.format->m_longDayNames;
      format->m_shortDayNames = job.format->m_shortDayNames;
      format->m_firstDayOfWeek = job.format->m_firstDayOfWeek;
    }
  // The date is set only when a year is given; day and month are copied as they are.
  if (job.year > 0)
    if (auto* date = dynamic_cast<TXDDefaultDate*>(defaults.Find("Date"))) {
      date->m_day = job.day;
      date->m_month = job.month;
      date->m_year = job.year;
    }

  if (job.controls && job.icons) AddControlItems(page, *job.controls, *job.icons);

  // A fresh design object carries Clear's values, with the calendar's visibility taken from the
  // job.
  TXFotoDesignIniObject design;
  design.ShowCalendar().m_visible = job.showCalendar;
  design.ApplyVisibility(page);
  // The order is fixed: design visibility first, then the photo, advert and month defaults in the
  // order added, then the design styles.
  for (const TXDDefaultItem* def : applied) page.ApplyDefault(*def);
  design.ApplyStyles(page);

  TXPagePainter painter(canvases);
  if (!painter.Render(page, target)) return false;
  // Hits are collected only after a successful paint.
  hits = page.CollectHits();
  return true;
}

}  // namespace kelo
