#pragma once

// The main window's command actions: the mark of a command whose window comes with a later part
// of the program (its items stay disabled), shared by the files that build and update the menus.
#include <QAction>

namespace MainActions {

inline constexpr char kLater[] = "qrvLater";

inline void markLater(QAction* action)
{
    action->setProperty(kLater, true);
    action->setEnabled(false);
}

inline bool isLater(const QAction* action)
{
    return action->property(kLater).toBool();
}

// Enables an action unless its command is not part of the program yet.
inline void enable(QAction* action, bool on)
{
    action->setEnabled(on && !isLater(action));
}

} // namespace MainActions
