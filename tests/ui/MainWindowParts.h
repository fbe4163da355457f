#pragma once

// The main window's widgets, timers and menus, found by their object names as the window names them.
// A lookup fails the test when the window has no such child or more than one.
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QObject>
#include <QSplitter>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include "controls/extended/ExMenus.h"
#include "controls/extended/Placemnt.h"
#include "controls/listview/AdvListV.h"
#include "controls/smallcontrols/AdvStatusBar.h"
#include "controls/smallcontrols/LED.h"
#include "controls/toolbars/TBCtls.h"
#include "controls/toolbars/TBDock.h"
#include "controls/toolbars/TBTlbr.h"
#include "ui/InfoPanel.h"
#include "ui/logic/LightsTimer.h"
#include "ui/MainMenus.h"
#include "ui/logic/TrayPacer.h"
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
inline LightsTimer* lightsTimer(const QObject* w)
{
    return part<LightsTimer>(w, "lightsTimer");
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

// The connection list (in the window's list pane).
inline TAdvListView* listView(const QObject* window)
{
    return part<TAdvListView>(window, "lv");
}

// ----- Commands, menus, toolbar and layout -----

inline TToolbar* toolbar(const QObject* w)
{
    return part<TToolbar>(w, "toolbar");
}
// tb1..tb11, tbPause, tbFilter, tbOnTop, tbViewbar.
inline TToolbarButton* toolbarButton(const QObject* w, const char* name)
{
    return part<TToolbarButton>(w, name);
}
// The main menu's menus (mnuFile...), their submenus, helppop, custToolbarPop.
inline QMenu* menu(const QObject* w, const char* name)
{
    return part<QMenu>(w, name);
}
// The menus that draw their own items: cmenu1, traypop, progspop, logsPop and their submenus.
inline TExPopupMenu* popupMenu(const QObject* w, const char* name)
{
    return part<TExPopupMenu>(w, name);
}
// Dock1 (the toolbar's) and Dock2 (the bottom one).
inline TDock* dock(const QObject* w, const char* name)
{
    return part<TDock>(w, name);
}
inline QSplitter* splitter(const QObject* w)
{
    return part<QSplitter>(w, "Splitter1");
}
// The info panel's place.
inline QWidget* infoPanelPlace(const QObject* w)
{
    return part<QWidget>(w, "iPan");
}
inline TFormStorage* formStorage(const QObject* w)
{
    return part<TFormStorage>(w, "FormStorage1");
}
// The images the Programs menu draws its items with.
inline const TMenuImageVector* programImages(const QObject* w)
{
    const TMainMenus* menus = part<TMainMenus>(w, "menus");
    return menus ? menus->programImages() : nullptr;
}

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
