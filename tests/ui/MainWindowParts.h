#pragma once

// The main window's widgets, timers and menus, found by their object names as the window names them.
// A lookup fails the test when the window has no such child or more than one.
#include <QLabel>
#include <QObject>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include "controls/toolbars/AdvStatusBar.h"
#include "controls/toolbars/LED.h"
#include "ui/TrayPacer.h"
#include "ui/unStatBarCust.h"

class TTrayIcon;

namespace MainWindowParts {

template <class T> T* part(const QObject* window, const char* name)
{
    const QList<T*> found = window->findChildren<T*>(QString::fromLatin1(name));
    EXPECT_EQ(found.size(), 1) << "the main window's children named " << name;
    return found.isEmpty() ? nullptr : found.first();
}

// ----- Status area and tray -----
inline TAdvStatusBar* stat(const QObject* w)
{
    return part<TAdvStatusBar>(w, "stat");
}
inline QWidget* panLights(const QObject* w)
{
    return part<QWidget>(w, "panLights");
}
inline TLED* ledRcvd(const QObject* w)
{
    return part<TLED>(w, "ledRcvd");
}
inline TLED* ledSent(const QObject* w)
{
    return part<TLED>(w, "ledSent");
}
inline QLabel* imgServer(const QObject* w)
{
    return part<QLabel>(w, "imgServer");
}
inline QLabel* imgRadar(const QObject* w)
{
    return part<QLabel>(w, "imgRadar");
}
inline QTimer* radarTimer(const QObject* w)
{
    return part<QTimer>(w, "radarTimer");
}
inline QTimer* lightsTimer(const QObject* w)
{
    return part<QTimer>(w, "lightsTimer");
}
inline TfrmStatCust* frmStatCust(const QObject* w)
{
    return part<TfrmStatCust>(w, "frmStatCust");
}
// The tray icon's header brings D-Bus in: the tests that reach the icon include it themselves.
template <class Icon = TTrayIcon> Icon* tray(const QObject* w)
{
    return part<Icon>(w, "tray");
}
inline TrayFlash* trayFlash(const QObject* w)
{
    return part<TrayFlash>(w, "trayFlash");
}
inline BalloonQueue* balloons(const QObject* w)
{
    return part<BalloonQueue>(w, "balloons");
}

// ----- Connection list pane -----

// ----- Commands, menus, toolbar and layout -----

// ----- Frame: timers, info panel, save dialog -----

} // namespace MainWindowParts
