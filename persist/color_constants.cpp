/*
 * Builds the two name-to-integer tables that form text may use for colour and cursor properties.
 * Each table is a constexpr array of name/value pairs, wrapped on first use in a function-local
 * static TXIntConstants that also carries a type name, so every call returns the same object.
 */
#include "persist/color_constants.h"

namespace kelo {

namespace {

// System colours: 0xFF000000 + the system colour index.
constexpr int32_t Sys(int index) { return static_cast<int32_t>(0xFF000000u | static_cast<uint32_t>(index)); }

// System entries come from Sys, so Sys(5) gives 0xFF000005, which is negative as an int32_t. Index
// 25 has no entry, and clLtGray and clDkGray repeat the values of clSilver and clGray.
constexpr TXIntConstant kColors[] = {
    {"clBlack", 0x000000},        {"clMaroon", 0x000080},     {"clGreen", 0x008000},
    {"clOlive", 0x008080},        {"clNavy", 0x800000},       {"clPurple", 0x800080},
    {"clTeal", 0x808000},         {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},          {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},         {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},        {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},        {"clMedGray", 0xA4A0A0},    {"clNone", kNoColor},
    {"clDefault", kDefaultColor}, {"clLtGray", 0xC0C0C0},     {"clDkGray", 0x808080},
    {"clScrollBar", Sys(0)},      {"clBackground", Sys(1)},   {"clActiveCaption", Sys(2)},
    {"clInactiveCaption", Sys(3)}, {"clMenu", Sys(4)},        {"clWindow", Sys(5)},
    {"clWindowFrame", Sys(6)},    {"clMenuText", Sys(7)},     {"clWindowText", Sys(8)},
    {"clCaptionText", Sys(9)},    {"clActiveBorder", Sys(10)}, {"clInactiveBorder", Sys(11)},
    {"clAppWorkSpace", Sys(12)},  {"clHighlight", Sys(13)},   {"clHighlightText", Sys(14)},
    {"clBtnFace", Sys(15)},       {"clBtnShadow", Sys(16)},   {"clGrayText", Sys(17)},
    {"clBtnText", Sys(18)},       {"clInactiveCaptionText", Sys(19)}, {"clBtnHighlight", Sys(20)},
    {"cl3DDkShadow", Sys(21)},    {"cl3DLight", Sys(22)},     {"clInfoText", Sys(23)},
    {"clInfoBk", Sys(24)},        {"clHotLight", Sys(26)},    {"clGradientActiveCaption", Sys(27)},
    {"clGradientInactiveCaption", Sys(28)}, {"clMenuHighlight", Sys(29)}, {"clMenuBar", Sys(30)},
};

// Zero is the default cursor and every other value is negative; -5 has no name.
constexpr TXIntConstant kCursors[] = {
    {"crDefault", 0},     {"crNone", -1},      {"crArrow", -2},      {"crCross", -3},
    {"crIBeam", -4},      {"crSizeNESW", -6},  {"crSizeNS", -7},     {"crSizeNWSE", -8},
    {"crSizeWE", -9},     {"crUpArrow", -10},  {"crHourGlass", -11}, {"crDrag", -12},
    {"crNoDrop", -13},    {"crHSplit", -14},   {"crVSplit", -15},    {"crMultiDrag", -16},
    {"crSQLWait", -17},   {"crNo", -18},       {"crAppStart", -19},  {"crHelp", -20},
    {"crHandPoint", -21}, {"crSizeAll", -22},
};

}  // namespace

const TXIntConstants& ColorConstants() {
  // Built once, on the first call, and the same object is returned to every later caller.
  static const TXIntConstants table{"TColor", kColors};
  return table;
}

const TXIntConstants& CursorConstants() {
  // Same pattern as the colour table, under the type name TCursor.
  static const TXIntConstants table{"TCursor", kCursors};
  return table;
}

}  // namespace kelo
