#pragma once

#include <functional>

#include "core/Connection.h"

class ConnectionTable;

// The logic of the main window's commands on the connection list. The window gives the selected
// entry and does what touches its own widgets, timers and event loop; the texts go to the status
// bar through the table's statusText signal.

// Kill: closes the selected entry's connection, refreshes (refresh), then shows "Successfully killed
// <address>" or "Couldn't kill <address>: <why>" (KillFailureText) in the status bar. Nothing
// happens without a selection. Returns whether the connection was closed.
bool KillSelectedConnection(
    ConnectionTable& table, const TConnection* selected, const std::function<void()>& refresh);

// The question the window asks before a Nuke.
QString NukeQuestion();

// What the Nuke command asks of the window that runs it.
class NukeHost {
public:
    virtual ~NukeHost() = default;
    virtual void begin() = 0; // stop the timers, disable the countdown, busy cursor
    virtual void afterClose() = 0; // after each close: keep the window responsive
    virtual void end() = 0; // normal cursor, countdown back as the settings say
    virtual void refresh() = 0; // the refresh command
    virtual void startTimers() = 0;
};

// Nuke, once the user confirmed: tries to close every entry of the table's list, showing the
// progress and then "Nuke complete: Killed <n> out of <count>", followed by the capability a close
// needs when the system refused for want of it. Returns the number closed.
int NukeConnections(ConnectionTable& table, NukeHost& host);
