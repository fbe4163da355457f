#pragma once

#include <QColor>
#include <QPalette>

#include "framework/Colors.h"

// The toolkit's colour values as Qt colours. System colours come from the palette's roles.
namespace ColorsQt {

// A plain colour as it is; a system colour from the palette (the application's when none is
// given); clNone as transparent; clDefault as an invalid colour (the caller's default applies).
QColor toQColor(TColor color);
QColor toQColor(TColor color, const QPalette& palette);
// The plain colour value of a Qt colour (alpha dropped).
TColor fromQColor(const QColor& color);

// The palette group and role that stand for a system colour index. False for an unknown index.
bool systemColorRole(int index, QPalette::ColorGroup* group, QPalette::ColorRole* role);

} // namespace ColorsQt
