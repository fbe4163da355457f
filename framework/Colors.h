#pragma once

#include <optional>

#include <QString>
#include <QtGlobal>

// The toolkit's colour values: 0x00BBGGRR for a plain colour, 0x80000000 + index for a system
// colour (resolved from the palette when drawn), clNone for no colour and clDefault for the
// control's own default. Conversion to QColor lives in framework/widgets/ColorsQt.h.
using TColor = quint32;

constexpr TColor kSystemColorFlag = 0x80000000u;

constexpr TColor RGB(int r, int g, int b)
{
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}

// clang-format off
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clScrollBar = kSystemColorFlag | 0;
constexpr TColor clBackground = kSystemColorFlag | 1;
constexpr TColor clActiveCaption = kSystemColorFlag | 2;
constexpr TColor clInactiveCaption = kSystemColorFlag | 3;
constexpr TColor clMenu = kSystemColorFlag | 4;
constexpr TColor clWindow = kSystemColorFlag | 5;
constexpr TColor clWindowFrame = kSystemColorFlag | 6;
constexpr TColor clMenuText = kSystemColorFlag | 7;
constexpr TColor clWindowText = kSystemColorFlag | 8;
constexpr TColor clCaptionText = kSystemColorFlag | 9;
constexpr TColor clActiveBorder = kSystemColorFlag | 10;
constexpr TColor clInactiveBorder = kSystemColorFlag | 11;
constexpr TColor clAppWorkSpace = kSystemColorFlag | 12;
constexpr TColor clHighlight = kSystemColorFlag | 13;
constexpr TColor clHighlightText = kSystemColorFlag | 14;
constexpr TColor clBtnFace = kSystemColorFlag | 15;
constexpr TColor clBtnShadow = kSystemColorFlag | 16;
constexpr TColor clGrayText = kSystemColorFlag | 17;
constexpr TColor clBtnText = kSystemColorFlag | 18;
constexpr TColor clInactiveCaptionText = kSystemColorFlag | 19;
constexpr TColor clBtnHighlight = kSystemColorFlag | 20;
constexpr TColor cl3DDkShadow = kSystemColorFlag | 21;
constexpr TColor cl3DLight = kSystemColorFlag | 22;
constexpr TColor clInfoText = kSystemColorFlag | 23;
constexpr TColor clInfoBk = kSystemColorFlag | 24;
constexpr TColor clHotLight = kSystemColorFlag | 26;
constexpr TColor clGradientActiveCaption = kSystemColorFlag | 27;
constexpr TColor clGradientInactiveCaption = kSystemColorFlag | 28;
constexpr TColor clMenuHighlight = kSystemColorFlag | 29;
constexpr TColor clMenuBar = kSystemColorFlag | 30;
// clang-format on

constexpr bool isSystemColor(TColor color)
{
    return (color & kSystemColorFlag) != 0;
}

// The system colour's index (COLOR_BTNFACE is 15, ...).
constexpr int systemColorIndex(TColor color)
{
    return int(color & 0xFF);
}

constexpr int GetRValue(TColor color)
{
    return int(color & 0xFF);
}
constexpr int GetGValue(TColor color)
{
    return int((color >> 8) & 0xFF);
}
constexpr int GetBValue(TColor color)
{
    return int((color >> 16) & 0xFF);
}

// The constant's name ("clBtnFace") for a named colour, else the hex text "$00BBGGRR"
// (eight upper-case digits).
QString ColorToString(TColor color);
// A constant's name (any case), a hex text "$hhhhhhhh" or "0xhhhhhhhh", or a decimal number
// (negative for system colours, as stored by older versions). nullopt for anything else.
std::optional<TColor> StringToColor(const QString& text);
// The colour of a constant's name, nullopt when the name is not one.
std::optional<TColor> IdentToColor(const QString& name);
