/*
 * Runs the DOS Commands menu items and the routing and NetBIOS table displays for the main window.
 * Ping asks for a target and builds a checked command from it. The two workstation items show
 * prepared text in a console window, and every other item runs the command list ConsoleCommands
 * gives for it. The routing table is read by an asynchronous query under a busy cursor and shown
 * in a simple message window when the query finishes.
 */
#include "ui/ToolsCommands.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>

#include "framework/InputBox.h"
#include "framework/MessageBox.h"
#include "platform/RoutingTable.h"
#include "ui/frmConsole.h"
#include "ui/ConnectionListPane.h"
#include "ui/unSimpleMessage.h"

using namespace Qt::StringLiterals;
using ConsoleCommands::Item;

namespace {

// Opens a non-modal message window and returns at once; the window is parented to parent.
void showSimpleMessageWindow(
    QWidget* parent, const QString& text, const QString& caption, int width, int height)
{
    auto* form = new TfrmSimpleMessage(parent);
    form->setObjectName(u"frmSimpleMessage"_s);
    form->setMessage(text, caption, width, height);
    form->show();
}

} // namespace

void DosCommandClick(QWidget& window, const TConnectionListPane& pane, Item item)
{
    switch (item) {
    case Item::Ping: {
        QString target;
        if (const TConnection* c = pane.selectedConnection())
            target = c->ResolvedRemoteHost().isEmpty() ? c->RemoteHost : c->ResolvedRemoteHost();
        // A cancelled prompt runs nothing.
        if (!InputBox::query(u"Ping"_s, u"Enter address:"_s, target))
            return;
        target = target.trimmed();
        const std::optional<CommandRunner::Command> ping = ConsoleCommands::pingCommand(target);
        // A target pingCommand rejects is refused with a message, and nothing runs.
        if (!ping) {
            MsgBox::show(u"Invalid address"_s, u"Ping"_s, MsgBox::kIconError);
            return;
        }
        RunConsoleCommand({ *ping }, &window);
        return;
    }
    case Item::WorkstationStats: {
        auto* console = new TfrmConsole(&window);
        console->showText(
            u"SMB client statistics (/proc/fs/cifs/Stats)"_s, ConsoleCommands::workstationStatsText());
        console->show();
        return;
    }
    case Item::WorkstationConfig: {
        auto* console = new TfrmConsole(&window);
        console->showText(u"Workstation configuration"_s, ConsoleCommands::workstationConfigText());
        console->show();
        return;
    }
    // Every item not handled above runs the command list ConsoleCommands gives for it.
    default:
        RunConsoleCommand(ConsoleCommands::commandsOf(item), &window);
        return;
    }
}

void DisplayRoutingTableClick(QWidget* parent, int timeoutMs)
{
    auto* query = new RoutingTableQuery(parent);
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // The cursor goes back when the query ends, also when its window goes first.
    QObject::connect(query, &QObject::destroyed, [] { QGuiApplication::restoreOverrideCursor(); });
    QObject::connect(query, &RoutingTableQuery::finished, query, [query, parent](const QString& text) {
        query->deleteLater();
        showSimpleMessageWindow(parent, text, u"Routing Table"_s, 570, 350);
    });
    // A timeout of 0 or below uses the query's own default.
    query->start(timeoutMs > 0 ? timeoutMs : RoutingTableQuery::kTimeoutMs);
}

void DisplayLocalNetBIOSTableClick(QWidget* parent, const QString& netBIOSText)
{
    showSimpleMessageWindow(parent, netBIOSText, QString(), 473, 400);
}
