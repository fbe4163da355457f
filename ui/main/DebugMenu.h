#pragma once

class ConnectionEventSink;
class LocalNetBIOS;
class QMenu;
class SettingsStore;
class TfrmMain;

// The main window's hidden Debug menu of test commands. It stays hidden until Shift+F8 (a
// window-level shortcut, so it works while the menu is hidden), which shows or hides it. The
// item that would show stored passwords is not part of it.
// netBIOS: the local machine's NetBIOS facts (getMACaddress, getWorkgroup); settings: the
// address-echo service (GetExternalIP) and the store the information box saves (dontShowAgain);
// events: the daily log's lines (lft). Returns the menu.
QMenu* InstallDebugMenu(
    TfrmMain& window, const LocalNetBIOS& netBIOS, SettingsStore& settings, ConnectionEventSink& events);
