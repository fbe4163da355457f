#pragma once

class LocalNetBIOS;
class QMenu;
class TfrmMain;

// The main window's hidden Debug menu of test commands. It stays hidden until Shift+F8 (a
// window-level shortcut, so it works while the menu is hidden), which shows or hides it. The
// item that would show stored passwords is not part of it.
// netBIOS: the local machine's NetBIOS facts (getMACaddress, getWorkgroup). Returns the menu.
QMenu* InstallDebugMenu(TfrmMain& window, const LocalNetBIOS& netBIOS);
