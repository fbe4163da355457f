#pragma once

#include <functional>

#include "core/Connection.h"

// The logic of the main window's commands on the connection list. The window gives the selected
// entry and the steps that touch its own widgets and timers.

// Kill: closes the selected entry's connection, refreshes (refresh), then shows "Successfully killed
// <address>" or "Couldn't kill <address>" in the status bar. Nothing happens without a selection.
// Returns whether the connection was closed.
bool KillSelectedConnection(const TConnection* selected, const std::function<void()>& refresh);

// What the Nuke command asks of the main window.
struct NukeSteps {
    std::function<void()> begin;         // stop the timers, disable the countdown, busy cursor
    std::function<void()> processEvents; // keep the window responsive between closes
    std::function<void()> end;           // normal cursor, countdown back as the settings say
    std::function<void()> refresh;       // the refresh command
    std::function<void()> startTimers;
};

// Nuke: after the user confirms, tries to close every entry of ConnectionList, showing the progress
// and then "Nuke complete: Killed <n> out of <count>". Returns the number closed, or -1 when the user
// cancelled (nothing changed then).
int NukeConnections(const NukeSteps& steps);
