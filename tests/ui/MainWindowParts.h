#pragma once

// The main window's widgets, timers and menus, found by their object names as the window names them.
// A lookup fails the test when the window has no such child or more than one.
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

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

} // namespace MainWindowParts
