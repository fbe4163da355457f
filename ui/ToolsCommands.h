#pragma once

#include <QString>

#include "platform/ConsoleCommands.h"

class QWidget;
class TConnectionListPane;

// The system commands of the main window: the DOS Commands menu (each in a console window of its
// own) and the File menu's routing and local NetBIOS tables.

// A DOS Commands item. Ping asks "Enter address:" first, prefilled with the selected row's remote
// host, and refuses an answer that is not a host name or an address ("Invalid address"). The
// console windows are children of window.
void DosCommandClick(QWidget& window, const TConnectionListPane& pane, ConsoleCommands::Item item);

// File > "Display Routing Table": the busy cursor while the table is read, then the table in a
// simple message window ("Routing Table", 570 x 350). The window does not wait for it.
void DisplayRoutingTableClick(QWidget* parent, int timeoutMs = 0);

// File > "Display Local NetBIOS Table": the node-status text of the local address in a simple
// message window (473 x 400).
void DisplayLocalNetBIOSTableClick(QWidget* parent, const QString& netBIOSText);
