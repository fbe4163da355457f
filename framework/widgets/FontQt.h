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
// The family the desktop draws for `family`: the family itself when it is installed (its letter case
// as given), else the one the desktop puts in its place ("Tahoma" is drawn in "DejaVu Sans" where
// it is missing). Empty for an empty name.
QString installedFamily(const QString& family);

} // namespace FontQt
