#pragma once

class ConnectionEventSink;
class LocalNetBIOS;
class QMenu;
class TfrmMain;
struct EndpointValues;

// The main window's hidden Debug menu of test commands. It stays hidden until Shift+F8 (a
// window-level shortcut, so it works while the menu is hidden), which shows or hides it. The
// item that would show stored passwords is not part of it.
// netBIOS: the local machine's NetBIOS facts (getMACaddress, getWorkgroup); endpoints: the
// address-echo service (GetExternalIP); events: the daily log's lines (lft). Returns the menu.
QMenu* InstallDebugMenu(TfrmMain& window, const LocalNetBIOS& netBIOS, const EndpointValues& endpoints,
    ConnectionEventSink& events);
