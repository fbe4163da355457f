#pragma once

#include <functional>

#include <QIcon>
#include <QString>

#include "core/ProgramsIni.h"

class Launcher;
class QMenu;
class TMenuImageVector;

// The Programs menu (the drop-down of the Programs button, `progspop`): one item per line of
// programs.ini, then "&Edit programs..." and "&Run...". Clicking an item starts its value by the
// rules of core/ProgramsIni.h, never through a shell.

struct ProgramsMenuHooks {
    // "&Edit programs...": edits the programs (the main window adds one with the program editor).
    // Empty: the item is disabled.
    std::function<void()> editPrograms;
    // "&Run...". Empty: the Run box (ui/frmRun.h) over the menu's window.
    std::function<void()> runDialog;
    // Called after an item opened a URL (the program then minimises).
    std::function<void()> minimize;
    // The menu's image list (ImageList3), when it has one: refilled with one image per program
    // item that has one (its file's icon; the web image for URLs), by the items' image indexes.
    TMenuImageVector* images = nullptr;
};

// Empties menu and fills it from the file at iniPath: items "progMenu"+i (i from 0, file order)
// with the caption as text, the value as status tip and tool tip and the value's icon; a
// separator when there was at least one line; "&Edit programs..." ("editprogsitem1"); a
// separator; "&Run..." ("runDialog1"). An item whose value cannot be started is disabled. A file
// that is not the user's alone, or cannot be read, gives no items and is reported (Problems).
// launcher must outlive the menu's actions.
void FillProgramsMenu(
    QMenu* menu, const QString& iniPath, Launcher& launcher, const ProgramsMenuHooks& hooks = {});

// What clicking an item with this value does: starts it; after a URL calls minimize. A start that
// fails is said in a message box. False when nothing was started.
bool RunProgramsItem(const QString& value, Launcher& launcher, const std::function<void()>& minimize = {});

// The icon of a plan: a web icon for URLs, else the icon of the file's type (QMimeDatabase and
// the icon theme). Cached by path and modification time.
QIcon ProgramLaunchIcon(const ProgramLaunch& plan);
