// The commands on the connection list's selection (save and print are in ConnectionListSave.cpp).
#include "ui/ConnectionListCommands.h"

#include <QApplication>
#include <QClipboard>

#include "core/ConnectionCommands.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/RowTexts.h"
#include "core/Settings.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "names/forms/unPortInfo.h"
#include "names/forms/unRecognize.h"
#include "rules/forms/RulesMenus.h"
#include "rules/unAlerts.h"
#include "ui/ConnectionListPane.h"
#include "ui/MainHelpers.h"
#include "ui/unConnInfo.h"
#include "ui/unPrcInfo.h"

using namespace Qt::StringLiterals;

namespace {

// The host's side of Nuke: timers, busy cursor and the status line between two closes.
class ListNukeHost final : public NukeHost {
public:
    // Holds the program's host only for one Nuke: Nukeconnections1Click makes this object on the
    // stack around NukeConnections, so the referenced host outlives it.
    explicit ListNukeHost(RowCommandsHost& host)
        : m_host(host)
    {
    }
    void begin() override
    {
        // Stopping the timers and the countdown before the first close keeps a timed refresh from
        // starting while the list is being walked.
        m_host.stopTimers();
        m_host.setAutoRefresh(false);
        // The wait cursor is pushed here and popped in end(); a begin() without its end() would
        // leave the busy cursor showing.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // No event loop between two closes: a command or refresh run there would change the list that
    // Nuke walks. The status text is painted at once instead.
    void afterClose() override { m_host.repaintStatus(); }
    void end() override
    {
        QApplication::restoreOverrideCursor();
        m_host.tableWantsAutoRefresh(true); // the countdown again, unless paused
    }
    void refresh() override { m_host.refreshNow(); }
    void startTimers() override { m_host.startTimers(); }

private:
    // Not owned; every call is forwarded to the program's host.
    RowCommandsHost& m_host;
};

// The resolved remote host, else the remote address text.
QString remoteHostName(const TConnection& c)
{
    // For an unresolved connection ResolvedRemoteHost() is empty, so the remote address text in
    // RemoteHost is returned instead.
    return c.ResolvedRemoteHost().isEmpty() ? c.RemoteHost : c.ResolvedRemoteHost();
}

} // namespace

TConnectionListCommands::TConnectionListCommands(TConnectionListPane& pane, ConnectionTable& table,
    SettingsStore& store, RulesData& rules, RuleActions& actions, const RunState& run, StartupFacts& facts,
    RowCommandsHost& host, QObject* parent)
    : QObject(parent)
    , m_pane(pane)
    , m_table(table)
    , m_store(store)
    , m_settings(store.values())
    , m_rules(rules)
    , m_actions(actions)
    , m_run(run)
    , m_facts(facts)
    , m_host(host)
{
    // The object name lets the part be found with QObject::findChild.
    setObjectName(u"listCommands"_s);
}

TConnectionListCommands::~TConnectionListCommands() = default;

QWidget* TConnectionListCommands::windowParent() const
{
    // window() gives the pane's top-level window, so dialogs and info windows open over the main
    // window rather than inside the pane.
    return m_pane.window();
}

bool TConnectionListCommands::refuseWhileRefreshing()
{
    // A command reached from inside a refresh (a dialog of a rule) would change the list the rule
    // check walks: it waits for the user to try again.
    if (!m_run.Refreshing)
        return false;
    // Callers return at once when this is true, so the refused command does nothing beyond this
    // status text.
    m_host.setStatusText(u"Busy checking connections; try again in a moment."_s);
    return true;
}

// ----- Kill, Nuke and the copy items -----

bool TConnectionListCommands::tb7Click()
{
    if (refuseWhileRefreshing())
        return false;
    // The refresh is handed over as a callback, so the core function can refresh the list through
    // the host without knowing it.
    return KillSelectedConnection(m_table, m_pane.selectedConnection(), [this] { m_host.refreshNow(); });
}

void TConnectionListCommands::Killconnection1Click()
{
    // The menu item and the toolbar button share one path; the menu ignores the result.
    tb7Click();
}

int TConnectionListCommands::Nukeconnections1Click()
{
    // A refusal during a refresh and a cancelled question both return -1, so callers cannot tell
    // them apart.
    if (refuseWhileRefreshing())
        return -1;
    // Only OK goes on; Cancel, or closing the box, returns -1 before anything is closed.
    if (MsgBox::show(NukeQuestion(), u"Confirm"_s, MsgBox::kOkCancel | MsgBox::kIconExclamation)
        != MsgBox::kIdOk)
        return -1;
    ListNukeHost host(m_host);
    return NukeConnections(m_table, host);
}

void TConnectionListCommands::ExtendedKillClick(bool banish)
{
    if (refuseWhileRefreshing())
        return;
    const TConnection* c = m_pane.selectedConnection();
    // Without a selection, or when the remote address text is empty, there is nothing to AutoKill,
    // so the command does nothing.
    if (!c || c->RemoteHost.isEmpty())
        return;
    AutoKillCommand(m_rules, c, banish, m_actions);
}

void TConnectionListCommands::CopyAllClick()
{
    // Without a selection the clipboard is left as it was; the same holds for every copy item.
    if (const TConnection* c = m_pane.selectedConnection())
        QApplication::clipboard()->setText(ConnectionInfoText(*c));
}

void TConnectionListCommands::CopyHostnameClick()
{
    if (const TConnection* c = m_pane.selectedConnection())
        QApplication::clipboard()->setText(remoteHostName(*c));
}

void TConnectionListCommands::CopyIPClick()
{
    if (const TConnection* c = m_pane.selectedConnection())
        QApplication::clipboard()->setText(c->RemoteIP);
}

namespace {

// The shared body of the single-field copy items; the field picks which text CopyFieldText gives.
void copyField(const TConnectionListPane& pane, CopyField field)
{
    if (const TConnection* c = pane.selectedConnection())
        QApplication::clipboard()->setText(CopyFieldText(*c, field));
}

} // namespace

void TConnectionListCommands::Localport3Click()
{
    copyField(m_pane, CopyField::LocalPort);
}
void TConnectionListCommands::Remoteport3Click()
{
    copyField(m_pane, CopyField::RemotePort);
}
void TConnectionListCommands::Status3Click()
{
    copyField(m_pane, CopyField::Status);
}
void TConnectionListCommands::Connectiontimestamp3Click()
{
    copyField(m_pane, CopyField::Timestamp);
}
void TConnectionListCommands::Recognized3Click()
{
    copyField(m_pane, CopyField::Recognized);
}
void TConnectionListCommands::Protocol3Click()
{
    copyField(m_pane, CopyField::Protocol);
}
void TConnectionListCommands::LocalAddr3Click()
{
    copyField(m_pane, CopyField::LocalAddr);
}
void TConnectionListCommands::Age3Click()
{
    copyField(m_pane, CopyField::Age);
}
void TConnectionListCommands::Process3Click()
{
    copyField(m_pane, CopyField::Process);
}

// ----- Ports, names and lookups -----

void TConnectionListCommands::LocalPortInfoClick()
{
    // The status line is set only when a row is selected and ShowPortInfo reports failure; without
    // a selection nothing happens.
    if (const TConnection* c = m_pane.selectedConnection(); c && !ShowPortInfo(c->LocalPort))
        m_host.setStatusText(u"The port database could not be opened."_s);
}

void TConnectionListCommands::RemotePortInfoClick()
{
    if (const TConnection* c = m_pane.selectedConnection(); c && !ShowPortInfo(c->RemotePort))
        m_host.setStatusText(u"The port database could not be opened."_s);
}

void TConnectionListCommands::PortInformation1Click()
{
    // The port window opens whether or not a row is selected.
    ShowPortInfoWindow();
}

void TConnectionListCommands::RecognizeAs1Click()
{
    if (refuseWhileRefreshing())
        return;
    if (const TConnection* c = m_pane.selectedConnection())
        recognizeRow(*c);
}

void TConnectionListCommands::recognizeRow(const TConnection& row)
{
    // Checked again here because info windows reach recognizeRow directly through
    // recognizeRequested, not through RecognizeAs1Click.
    if (refuseWhileRefreshing() || row.RemoteHost.isEmpty())
        return;
    TfrmRecog::Context context;
    // The row list is built each time the dialog calls this function, so it sees the connection
    // list as it is then, not as it was at the click.
    context.rows = [this] {
        TConnectionList& list = m_table.list();
        std::vector<TConnection*> rows;
        rows.reserve(size_t(list.Count()));
        for (int i = 0; i < list.Count(); ++i)
            rows.push_back(list.Items(i));
        return rows;
    };
    // Sent as a signal so the info panel, which this part does not hold, can follow the new name.
    context.setRecognizedLabel = [this](const QString& name) { emit recognizedNameChanged(name); };
    context.repaintList = [this] { m_pane.Repaint(); };
    // The dialog copies what it shows from the row before it runs; a refresh meanwhile is harmless.
    const TConnection copy = row;
    RecognizeAs(copy, std::move(context), windowParent());
}

void TConnectionListCommands::BanishHostname1Click()
{
    const TConnection* c = m_pane.selectedConnection();
    emit banishRequested(c ? c->RemoteHost : QString());
}

void TConnectionListCommands::lookup1Click()
{
    emit lookupToolsRequested(QString(), QString());
}

void TConnectionListCommands::tb11Click()
{
    // With no selection the lookup window opens empty, as with lookup1Click.
    const TConnection* c = m_pane.selectedConnection();
    if (!c) {
        emit lookupToolsRequested(QString(), QString());
        return;
    }
    emit lookupToolsRequested(c->RemoteIP, remoteHostName(*c));
}

void TConnectionListCommands::LookupCommandClick(LookupCommand command)
{
    const TConnection* c = m_pane.selectedConnection();
    if (!c)
        return;
    // For an unresolved row, resolvedHost receives the remote address text again, because
    // remoteHostName falls back to RemoteHost.
    emit lookupCommandRequested(command, c->RemoteHost, c->RemoteIP, remoteHostName(*c));
}

// ----- Alert, connection and process information -----

void TConnectionListCommands::tb2Click()
{
    const TConnection* c = m_pane.selectedConnection();
    if (!c)
        return;
    // A row whose RuleIcon is 0 opens the alert view instead of the information window.
    if (c->RuleIcon == 0) {
        ViewAlert1Click();
        return;
    }
    const int index = m_pane.selectedEntry();
    // A non-null result means the window is already filled and shown; only a null result leads to
    // the fallback below.
    if (ShowConnectionInfo(index, true))
        return;
    // The fallback window, from the entry alone.
    auto* form = new TfrmConnInfo(m_settings, windowParent());
    form->fillFallback(*c, index);
    form->show();
}

void TConnectionListCommands::ViewAlert1Click()
{
    if (refuseWhileRefreshing())
        return;
    // The entry the user picked: with the filter bar on, list row N is not entry N.
    const int index = m_pane.selectedEntry();
    // selectedEntry gives -1 without a selection, and the list may have shrunk since; either way
    // nothing is shown.
    if (index >= 0 && index < m_table.list().Count())
        ViewAlertForRow(m_table.list(), m_rules, index, m_actions);
}

TfrmConnInfo* TConnectionListCommands::ShowConnectionInfo(int index, bool show)
{
    // An index outside the list, such as -1, gives no window, and the caller gets nullptr.
    const TConnection* c
        = index >= 0 && index < m_table.list().Count() ? m_table.list().Items(index) : nullptr;
    if (!c)
        return nullptr;
    // Each call makes a new window; several info windows can be open at the same time.
    auto* form = new TfrmConnInfo(m_settings, windowParent());
    form->fill(*c, index);
    // With this as the context object, Qt drops the connections when the part is destroyed, so a
    // window left open never calls into a deleted part.
    connect(
        form, &TfrmConnInfo::processInfoRequested, this, [this](quint32 pid) { ShowProcessInfoWindow(pid); });
    connect(form, &TfrmConnInfo::recognizeRequested, this,
        [this](const TConnection& entry) { recognizeRow(entry); });
    if (show)
        form->show();
    return form;
}

TfrmPrcInfo* TConnectionListCommands::ShowProcessInfoWindow(quint32 pid)
{
    // A null form means the process window could not be made; no signals are connected then.
    TfrmPrcInfo* form
        = ShowProcessInfo(pid, Launcher::instance(), m_settings, m_store.endpoints(), windowParent());
    if (form) {
        connect(form, &TfrmPrcInfo::processEnded, this, [this] {
            // The refresh runs before the signal, so listeners to processEnded see the list
            // without the ended process.
            m_host.refreshNow();
            emit processEnded();
        });
        // Forwarded signal to signal, so the program minimises when the process window opens a web
        // search.
        connect(form, &TfrmPrcInfo::searchOpened, this, &TConnectionListCommands::minimizeRequested);
    }
    return form;
}

void TConnectionListCommands::ProcessInfo1Click()
{
    const int index = m_pane.selectedEntry();
    if (index < 0)
        return;
    // As the connection information window's process button does, without showing that window.
    TfrmConnInfo* form = ShowConnectionInfo(index, false);
    if (!form)
        return;
    // Runs the button's handler as if clicked, and the window is then closed without ever having
    // been shown.
    form->btnProcLookupClick();
    form->close();
}
