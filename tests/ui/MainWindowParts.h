#pragma once

// The main window's widgets, timers and menus, found by their object names as the window names them.
// A lookup fails the test when the window has no such child or more than one.
#include <QFileDialog>
#include <QObject>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include "ui/InfoPanel.h"

class TAdvListView;

namespace MainWindowParts {

template <class T> T* part(const QObject* window, const char* name)
{
    const QList<T*> found = window->findChildren<T*>(QString::fromLatin1(name));
    EXPECT_EQ(found.size(), 1) << "the main window's children named " << name;
    return found.isEmpty() ? nullptr : found.first();
}

// ----- Status area and tray -----

// ----- Connection list pane -----

// The connection list (in the window's list pane).
inline TAdvListView* listView(const QObject* window)
{
    return part<TAdvListView>(window, "lv");
}

// ----- Commands, menus, toolbar and layout -----

// ----- Frame: timers, info panel, save dialog -----

// The 1-second countdown to the next refresh.
inline QTimer* refreshCountdown(const QObject* w)
{
    return part<QTimer>(w, "refresher");
}
// The one-shot start-up timer (none before the first showing: use findChild to ask).
inline QTimer* startUpTimer(const QObject* w)
{
    return part<QTimer>(w, "runonce");
}
// The save dialog of "Save Connection Table..." (made when first used).
inline QFileDialog* saveDialog(const QObject* w)
{
    return part<QFileDialog>(w, "save1");
}
// The info panel, once the program has placed it.
inline TInfoPanel* infoPanel(const QObject* w)
{
    return part<TInfoPanel>(w, "infoPanel");
}

} // namespace MainWindowParts
