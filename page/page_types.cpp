/*
 * Holds the page layer's shared value helpers: the stored-name tables of the page enumerations,
 * rounding and saturation into 32 bits, page-unit scaling and line splitting. Each enum table is
 * built once on its first call and returned by reference, so every caller shares one instance.
 * ScaleUnits and ScaleUnitsMin1 both end in RoundEven, so every scaled value gets ties-to-even
 * rounding and saturation.
 */
#include "page/page_types.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace kelo {

// Each generated function keeps its table in a function-local static that is initialised once, on
// the first call. The names are listed in enumerator order, so a name's position equals the value
// of its enumerator in page_types.h.
#define KELO_ENUM(Func, Type, ...)                              \
  const TXEnumInfo& Func() {                                    \
    static const TXEnumInfo info{Type, {__VA_ARGS__}};          \
    return info;                                                \
  }

KELO_ENUM(MeasureUnitsEnum, "TXMeasureUnits", "muPixels", "muHiMetric", "muHiEnglish", "muMilimeters",
          "muCenimeters", "muInches", "muTwips", "muPoints", "muScreen")
KELO_ENUM(ShadowStyleEnum, "TXShadowStyle", "ssFlat", "ssBlur")
KELO_ENUM(BorderStyleEnum, "TXBorderStyle", "bsFlat", "bsLowered", "bsRaised", "bsGradientLowered",
          "bsGradientFlat", "bsGradientRaised", "bsBlendLowered", "bsBlendRaised")
KELO_ENUM(ImagePositionEnum, "TXImagePosition", "ipDefault", "ipCustom", "ipBestFit", "ipStretch", "ipFitWidth",
          "ipFitHeight", "ipCenter", "ipTile", "ipColorOnly")
KELO_ENUM(ImageStyleEnum, "TXImageStyle", "isFlat", "isBlendLowered", "isBlendRaised")
KELO_ENUM(ShapeTypeEnum, "TXShapeType", "stRectangle", "stRoundRect", "stEllipse")
KELO_ENUM(AlignmentEnum, "TAlignment", "taLeftJustify", "taRightJustify", "taCenter")
KELO_ENUM(TextStyleEnum, "TXTextStyle", "tsFlat", "tsBlendLowered", "tsBlendRaised")
KELO_ENUM(HitTypeEnum, "TXHitType", "xhtNone", "xhtWeb", "xhtCommand", "xhtCustom")
KELO_ENUM(FontQualityEnum, "TFontQuality", "fqDefault", "fqDraft", "fqProof", "fqNonAntialiased",
          "fqAntialiased", "fqClearType")
KELO_ENUM(FontStyleEnum, "TFontStyle", "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut")
KELO_ENUM(MonthTypeEnum, "TXMonthType", "mtBox", "mtClearBox", "mtHorzLine", "mtClearHorzLine", "mtVertLine",
          "mtClearVertLine")
KELO_ENUM(MonthLengthEnum, "TXMonthLength", "mtLong", "mtShort")
KELO_ENUM(DayLengthEnum, "TXDayLength", "dtLong", "dtShort", "dtLetter")
KELO_ENUM(VScheduleTypeEnum, "TXVScheduleType", "vstBox", "vstClearBox")
KELO_ENUM(VSchedulePartEnum, "TXVSchedulePart", "vspQNote", "vspJournals", "vspJournal")

#undef KELO_ENUM

int32_t RoundEven(double v) {
  // The default floating-point rounding mode rounds ties to even; values beyond
  // 32 bits (only a damaged layout has them) saturate.
  const double r = std::nearbyint(v);
  // The test is a negated comparison because every comparison with NaN is false, so NaN falls into
  // this branch instead of slipping past both checks.
  if (!(r >= INT32_MIN)) return INT32_MIN;  // also NaN
  if (r > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(r);
}

// For example, 3,000,000,000 becomes 2,147,483,647 and -3,000,000,000 becomes -2,147,483,648.
int32_t Saturate32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// At 96 dpi, 1000 units give 1000 x 96 / 2540 = 37.8, which rounds to 38.
int32_t ScaleUnits(int32_t v, int32_t dpi) {
  if (dpi == 0) return v;
  // Exact for ties: v x dpi / 2540 is a half only when the quotient is exactly one.
  return RoundEven(static_cast<double>(v) * dpi / 2540.0);
}

// A 1-unit shift at 96 dpi scales to 0.038 and rounds to 0, so it is returned as 1 (or -1 for -1),
// and a small non-zero offset still moves a pixel; 0 stays 0.
int32_t ScaleUnitsMin1(int32_t v, int32_t dpi) {
  const int32_t s = ScaleUnits(v, dpi);
  if (s == 0 && v != 0) return v > 0 ? 1 : -1;
  return s;
}

// Empty text yields no lines, and a final terminator adds none. Consecutive terminators do add
// lines: a CR LF LF b gives "a", "" and "b", and LF CR counts as two terminators.
std::vector<std::string> TextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    // The bounds check keeps text[end + 1] in range when a CR ends the text.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

}  // namespace kelo
