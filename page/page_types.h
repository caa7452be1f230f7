#pragma once

// The enumerations of the page design model and their stored names, the unit
// scaling of page values, and a few value helpers shared by the page layer.
//
// Page units become device pixels by v' = round(v x dpi / 2540) for a non-zero
// dpi (page units are then hundredths of a millimetre) and are used unchanged at
// dpi 0 (page units are pixels). Rounding is to nearest, ties to even.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "persist/color_constants.h"
#include "persist/reflection.h"

namespace kelo {

enum TXMeasureUnits : uint8_t {
  muPixels, muHiMetric, muHiEnglish, muMilimeters, muCenimeters, muInches, muTwips, muPoints, muScreen
};
enum TXShadowStyle : uint8_t { ssFlat, ssBlur };
enum TXBorderStyle : uint8_t {
  bsFlat, bsLowered, bsRaised, bsGradientLowered, bsGradientFlat, bsGradientRaised, bsBlendLowered, bsBlendRaised
};
enum TXImagePosition : uint8_t {
  ipDefault, ipCustom, ipBestFit, ipStretch, ipFitWidth, ipFitHeight, ipCenter, ipTile, ipColorOnly
};
enum TXImageStyle : uint8_t { isFlat, isBlendLowered, isBlendRaised };
enum TXShapeType : uint8_t { stRectangle, stRoundRect, stEllipse };
enum TXAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TXTextStyle : uint8_t { tsFlat, tsBlendLowered, tsBlendRaised };
enum TXHitType : uint8_t { xhtNone, xhtWeb, xhtCommand, xhtCustom };
enum TXFontQuality : uint8_t { fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType };
// Font style bits (a set): bit n = element n.
enum TXFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
enum TXMonthType : uint8_t { mtBox, mtClearBox, mtHorzLine, mtClearHorzLine, mtVertLine, mtClearVertLine };
enum TXMonthLength : uint8_t { mtLong, mtShort };
enum TXDayLength : uint8_t { dtLong, dtShort, dtLetter };
enum TXVScheduleType : uint8_t { vstBox, vstClearBox };
enum TXVSchedulePart : uint8_t { vspQNote, vspJournals, vspJournal };

const TXEnumInfo& MeasureUnitsEnum();
const TXEnumInfo& ShadowStyleEnum();
const TXEnumInfo& BorderStyleEnum();
const TXEnumInfo& ImagePositionEnum();
const TXEnumInfo& ImageStyleEnum();
const TXEnumInfo& ShapeTypeEnum();
const TXEnumInfo& AlignmentEnum();
const TXEnumInfo& TextStyleEnum();
const TXEnumInfo& HitTypeEnum();
const TXEnumInfo& FontQualityEnum();
const TXEnumInfo& FontStyleEnum();
const TXEnumInfo& MonthTypeEnum();
const TXEnumInfo& MonthLengthEnum();
const TXEnumInfo& DayLengthEnum();
const TXEnumInfo& VScheduleTypeEnum();
const TXEnumInfo& VSchedulePartEnum();

// Rounds to nearest with ties to even, saturating at the 32-bit limits.
int32_t RoundEven(double v);
// A 64-bit sum or product clamped into 32 bits.
int32_t Saturate32(int64_t v);
// Page units to device pixels at a dpi argument (see above).
int32_t ScaleUnits(int32_t v, int32_t dpi);
// As ScaleUnits, but a non-zero value never scales to 0 (keeps its sign).
int32_t ScaleUnitsMin1(int32_t v, int32_t dpi);

// The lines of a text (CR LF, LF or CR end a line).
std::vector<std::string> TextLines(std::string_view text);

// The key colour and the colour a genuine magenta is drawn as.
inline constexpr TXColor kMagenta = 0xFF00FF;
inline constexpr TXColor kNearMagenta = 0xFE00FF;

}  // namespace kelo
