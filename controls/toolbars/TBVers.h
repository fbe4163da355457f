#pragma once

#include <QString>

// The text of the read-only Version property of docks, toolbars and buttons (writes are ignored).
inline QString ToolbarVersionText()
{
    return QStringLiteral("Toolbar version 1.78");
}
