#pragma once

#include <QString>

#include "toolkit/extended/AppUtils.h"

class QWidget;

// Screen and window facts shared by the form placement's files.
namespace PlacemntInternal {

AppUtils::TFormBorderStyle borderStyleOf(const QWidget* form);
// The primary screen's logical pixels per inch, rounded.
int screenPixelsPerInch();
// "(WxH)" of the primary screen.
QString resolution();

} // namespace PlacemntInternal
