#pragma once

#include <QColor>
#include <QFont>

#include "framework/FontDesc.h"

// A font description as a QFont and its colour, and back.
namespace FontQt {

// The QFont of a description: family, size in points (kept from base when not positive) and style.
QFont toQFont(const TFontDesc& desc, const QFont& base = QFont());
// The description's colour (system colours from the application palette).
QColor colorOf(const TFontDesc& desc);
// A description of a QFont with the given colour and character set.
TFontDesc fromQFont(const QFont& font, TColor color = clWindowText, int charset = 1);

} // namespace FontQt
