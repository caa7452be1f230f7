/*
 * Registers each page class that form text may name with the class registry, grouped as the page's
 * parts (gradients, fonts, hit areas), the design items, the defaults, and the page with its
 * stored forms. It also tests whether a class counts as a design item, which is the test a stored
 * page applies to the class names of its item entries.
 */
#include "page/page_classes.h"

#include "page/defaults.h"
#include "page/design_item.h"
#include "page/page_object.h"

namespace kelo {

void RegisterPageClasses(TXClassRegistry& registry) {
  registry.Register<TXGradientStop>();
  registry.Register<TXGradientObject>();
  registry.Register<TXFontObject>();
  registry.Register<TXHitItem>();
  registry.Register<TXHitCollection>();

  // The design items; TXDesignItem itself is registered too, so a name resolves for the base class
  // as well as for each derived item.
  registry.Register<TXDesignItem>();
  registry.Register<TXDGroupItem>();
  registry.Register<TXDSpaceItem>();
  registry.Register<TXDShadowItem>();
  registry.Register<TXDBorderItem>();
  registry.Register<TXDImageItem>();
  registry.Register<TXDBgItem>();
  registry.Register<TXDLiveImageItem>();
  registry.Register<TXDShapeItem>();
  registry.Register<TXDRichTextItem>();
  registry.Register<TXDTextItem>();
  registry.Register<TXDMonthTextItem>();
  registry.Register<TXDWeekMonthItem>();
  registry.Register<TXDMonthItem>();
  registry.Register<TXDCustomVScheduleItem>();
  registry.Register<TXDVScheduleItem>();

  registry.Register<TXDDefaultItem>();
  registry.Register<TXDDefaultDate>();
  registry.Register<TXDDefaultFormat>();
  registry.Register<TXDDefaultVisible>();
  registry.Register<TXDDefaultAlpha>();
  registry.Register<TXDDefaultNotesAlpha>();
  registry.Register<TXDDefaultBg>();
  registry.Register<TXDDefaultImage>();
  registry.Register<TXDDefaultLiveImage>();
  registry.Register<TXDDefaultBorderColor>();
  registry.Register<TXDDefaultMonthColor>();
  registry.Register<TXDDefaultBorderStyle>();
  registry.Register<TXDDefaultMonthStyle>();
  registry.Register<TXDDefaultFontStyle>();
  registry.Register<TXDDefaultBlendContrast>();

  registry.Register<TXPageObject>();
  registry.Register<TXDesignObjectItem>();
  registry.Register<TXDesignObjectCollection>();
  registry.Register<TXStoredPageObject>();
  registry.Register<TXStoredPage>();
}

// Goes by inheritance, so TXDesignItem and any registered class derived from it pass, not only the
// ones listed above.
bool IsDesignItemClass(const TXClassInfo& info) { return info.InheritsFrom(TXDesignItem::StaticClass()); }

}  // namespace kelo
