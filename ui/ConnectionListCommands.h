#pragma once

// The commands on the connection list's selection: Kill, Nuke, the copy items, port information,
// Recognize as, the lookups, the connection and process information windows, save and print. They
// live beside the list pane whose selection they act on; the command table (ui/MainMenus) binds the
// actions to them. The logic lives in core/ConnectionCommands and core/RowTexts; this part gives it
// the selection, the questions, the clipboard and the windows.
#include <memory>

#include <QObject>

#include "toolkit/export/ListExport.h"
#include "names/LookupTools.h"

class ConnectionTable;
class QFileDialog;
class RuleActions;
struct RulesData;
struct RunState;
class SettingsStore;
struct SettingsValues;
class StartupFacts;
class TablePrintJob;
class TConnectionListPane;
class TfrmConnInfo;
class TfrmPrcInfo;
struct TConnection;

// What the row commands ask of the refresh around them: Kill and Nuke refresh the list and hold
// the countdown while they work, and the commands say what they did in the status line.
class RowCommandsHost {
public:
    virtual ~RowCommandsHost() = default;
    // The refresh command, at once.
    virtual void refreshNow() = 0;
    // The program's timer pair.
    virtual void stopTimers() = 0;
    virtual void startTimers() = 0;
    // Off disables the countdown; on enables it when autorefresh is on.
    virtual void setAutoRefresh(bool on) = 0;
    // On restarts the countdown unless the refresh is paused.
    virtual void tableWantsAutoRefresh(bool on) = 0;
    // The status line's first panel: its text, what it shows now, and a repaint at once (no round of
    // the event loop, which could start a refresh in the middle of a command).
    virtual void setStatusText(const QString& text) = 0;
    virtual QString statusText() const = 0;
    virtual void repaintStatus() = 0;
};

class TConnectionListCommands final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TConnectionListCommands)

public:
    // pane: the list whose selection the commands act on (its window is the parent of the windows
    // and dialogs they open); table: the connection table the rows are entries of; store: the
    // settings the windows read; rules and actions: what the alert and the AutoKill commands work
    // on; run: the program's run state (a command that changes the list waits out a refresh);
    // facts: what start-up found (the table's page header, the print's file); host: the refresh and
    // the status line. None is owned; all outlive the part.
    TConnectionListCommands(TConnectionListPane& pane, ConnectionTable& table, SettingsStore& store,
        RulesData& rules, RuleActions& actions, const RunState& run, StartupFacts& facts,
        RowCommandsHost& host, QObject* parent = nullptr);
    ~TConnectionListCommands() override;

    // A command that changes the connection list is refused while a refresh or the rule check
    // runs (true: refused, the status line says so).
    bool refuseWhileRefreshing();

    // ===== Kill, Nuke and the copy items =====
    bool tb7Click(); // Kill: closes the selected connection, refreshes, reports
    void Killconnection1Click(); // the Kill command
    // After the user confirms, tries to close every connection; the number closed, -1 when cancelled.
    int Nukeconnections1Click();
    void ExtendedKillClick(bool banish);
    // Copy menu items: one field of the selected row to the clipboard.
    void CopyAllClick();
    void CopyHostnameClick();
    void CopyIPClick();
    void Localport3Click();
    void Remoteport3Click();
    void Status3Click();
    void Connectiontimestamp3Click();
    void Recognized3Click();
    void Protocol3Click();
    void LocalAddr3Click();
    void Age3Click();
    void Process3Click();

    // ===== Ports, names and lookups =====
    void LocalPortInfoClick();
    void RemotePortInfoClick();
    void PortInformation1Click();
    void RecognizeAs1Click();
    // The recognized-name editor for a row (the list and the info panel follow the new name).
    void recognizeRow(const TConnection& row);
    // Banish Hostname...: asks for the banish window with the selected row's remote address text
    // (empty without a selection).
    void BanishHostname1Click();
    // Lookup Tools (the menu items): the lookup tools window, empty.
    void lookup1Click();
    // The Lookup button: the lookup tools window for the selected row's remote address and
    // resolved host name (empty without a selected row).
    void tb11Click();
    // The selected row's lookup items (nothing without a selected row): the lookup tools window
    // prefilled for the row, its tool started.
    void LookupCommandClick(LookupCommand command);

    // ===== Alert, connection and process information =====
    void tb2Click(); // Info: the row's alert, or the connection information
    void ViewAlert1Click();
    // The connection information window for entry index of the connection list (shown when
    // show is true); nullptr without such an entry.
    TfrmConnInfo* ShowConnectionInfo(int index, bool show);
    // "Process Info...": the process information window of the selected row.
    void ProcessInfo1Click();
    // The process information window for pid (its commands refresh the list); nullptr, after
    // saying why, when the process's executable can't be found.
    TfrmPrcInfo* ShowProcessInfoWindow(quint32 pid);

    // ===== Save and print (ConnectionListSave.cpp) =====
    // The formats of the save dialog's filters, in their order.
    enum class SaveFormat { WebPage, Text, Document, Spreadsheet, Delimited };
    // "Save Connection Table...": the dialog, then SaveConnectionTable with the chosen filter's
    // format; the dialog's file name is cleared afterwards.
    void Saveconnectionstofile1Click();
    // Writes the rows the list shows, as it shows them, to the file in the format (the name gets the
    // format's extension when it lacks it; an existing other file is replaced only when the user
    // says so). False, after telling the user why, when nothing was written.
    bool SaveConnectionTable(const QString& typed, SaveFormat format);
    // The name a save writes: the typed name, with the format's extension appended when it does
    // not end in it (in any case; a web page may end in .htm or .html, else gets .html).
    static QString SaveTableFileName(const QString& typed, SaveFormat format);
    // "Print Connection Table...": the print dialog, then PrintConnectionTable; cancelling says so
    // in the status line. Refused while a print runs.
    void PrintConnectionTable1Click();
    // Writes the page to ~qrvtmp.htm in the data folder and prints it on the job's printer, on the
    // job's thread: the window, the refresh and the status server go on meanwhile. False, after
    // telling the user why, when the print could not start; a print that fails later says so in a
    // box when it ends.
    bool PrintConnectionTable(std::unique_ptr<TablePrintJob> job);
    // Whether a print of the table runs now.
    bool tablePrinting() const { return m_printJob != nullptr; }
    // The connection table as the list shows it, as a page with this title (no refresh).
    QByteArray ConnectionTablePage(const QString& title) const;
    // The same page saved to a file, written as the rows are read.
    ListExport::Result SaveConnectionTablePage(const QString& fileName, const QString& title) const;

signals:
    // Banish Hostname...: the banish window, its field holding host.
    void banishRequested(const QString& host);
    // Lookup Tools: the lookup tools window, prefilled for address and hostName when either is given.
    void lookupToolsRequested(const QString& address, const QString& hostName);
    // A lookup item on the selected row: shown is its remote address as the list shows it, address
    // the remote address, resolvedHost the resolved remote host.
    void lookupCommandRequested(
        LookupCommand command, const QString& shown, const QString& address, const QString& resolvedHost);
    // A print of the table started (running) or ended: one print at a time.
    void printingChanged(bool running);
    // The user gave a row a recognized name (the info panel shows it).
    void recognizedNameChanged(const QString& name);
    // A process information window ended its process (the list has been refreshed).
    void processEnded();
    // A window the commands opened asks the program to minimise (it opened a web search).
    void minimizeRequested();

private:
    // The parent of the windows and dialogs the commands open: the pane's window.
    QWidget* windowParent() const;

    TConnectionListPane& m_pane;
    ConnectionTable& m_table;
    SettingsStore& m_store;
    // The store's values, kept in place for its lifetime.
    const SettingsValues& m_settings;
    RulesData& m_rules;
    RuleActions& m_actions;
    const RunState& m_run;
    StartupFacts& m_facts;
    RowCommandsHost& m_host;
    QFileDialog* save1 = nullptr; // the save dialog (made when first used: title, filters, the question)
    TablePrintJob* m_printJob = nullptr; // the running print (a child of the part), or none
};
