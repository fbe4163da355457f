#pragma once

#include <QString>

// The toolbar library's error texts, raised as EInvalidOperation (framework/Exceptions.h).
namespace TBCnst {

inline QString STBDockParentNotAllowed()
{
    return QStringLiteral("A TDock control cannot be placed inside a tool window or another TDock");
}
inline QString STBDockCannotChangePosition()
{
    return QStringLiteral("Cannot change Position of a TDock if it already contains controls");
}
inline QString STBToolwinParentNotAllowed()
{
    return QStringLiteral("A tool window can only be placed on a TDock or directly on the form");
}
inline QString STBToolbarSepParentNotAllowed()
{
    return QStringLiteral("TToolbarSep can only be placed on a TToolbar");
}
// Raised with the control's name when a form is required and none is found.
inline QString SParentRequired(const QString& name)
{
    return QStringLiteral("Control '%1' has no parent window").arg(name);
}

} // namespace TBCnst
