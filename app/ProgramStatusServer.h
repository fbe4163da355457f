#pragma once

// Program's adapter for the status server: its window's host and the main window's server control.
// A private part of the program's wiring, made and owned by Program (app/Program.cpp).

#include <algorithm>
#include <QUrl>

#include "app/Program.h"
#include "core/Columns.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "framework/Launcher.h"
#include "names/NameService.h"
#include "platform/Uptime.h"
#include "rules/unLog.h"
#include "stats/ConnectionRows.h"
#include "stats/StatusPage.h"
#include "stats/forms/unStats.h"
#include "stats/forms/unWebServ.h"
#include "ui/ConnectionListPane.h"
#include "ui/MainStatusArea.h"
#include "ui/MainTray.h"
#include "ui/main/main.h"

// The status server's side of the program: what its window asks of the main window, the log and
// the models, and what the main window's server commands ask of it.
class Program::StatusServer final : public WebServHost, public StatusServerControl {
public:
    explicit StatusServer(Program& program)
        : m_program(program)
    {
    }

    void setServerPicture(int image) override { m_program.m_statusArea->setServerPicture(image); }
    void setServerHint(const QString& hint) override { m_program.m_statusArea->setServerHint(hint); }
    void setStatusText(const QString& text) override { m_program.m_window->SetStatusText(text); }
    void addLogLines(const QStringList& lines) override
    {
        const TLogBatch batch(m_program.m_rulesData.get().log()); // the day's file opened once for them all
        for (const QString& line : lines)
            m_program.m_events->addLogLine(line);
    }
    quint64 pageGeneration() const override { return m_program.m_pageGeneration; }
    QByteArray buildPage(const StatusPageOptions& options, const QDateTime& at) override
    {
        PageFacts facts;
        facts.hostName = m_program.m_facts.LocalHostName();
        facts.address = m_program.m_facts.LocalAddress();
        facts.now = at;
        // A page built ahead shows the uptimes as they will be then.
        const qint64 ahead = std::max<qint64>(0, Clock::now().msecsTo(at));
        facts.programUptimeSeconds = (Clock::tickCount() + ahead - m_program.m_facts.StartTick()) / 1000;
        facts.systemUptimeSeconds = (Uptime::systemUptimeMs() + ahead) / 1000;
        // The rows the list shows, as it shows them, from the models (never from the list view).
        const QList<ListExport::ShownColumn> shown = ShownConnectionColumns(m_program.m_settings->columns());
        ConnectionRows rows(m_program.m_table->list(), m_program.m_listPane->connectionFilter(),
            *m_program.m_names, m_program.m_settings->values(), facts.now);
        rows.onlyColumns(shown);
        StatusPageStats stats;
        if (const TfrmStats* window = m_program.m_statusArea->statsWindow()) {
            stats.snapshot = &window->counters();
            stats.adapter = window->adapter();
        }
        return StatusPageText(facts, options, shown, rows, stats);
    }
    void stopServer() override { m_program.m_window->QuorvelServer1Click(); }
    void showReport(const QUrl& url) override
    {
        Launcher::instance().openUrl(url);
        m_program.m_tray->MinimizeToTray();
    }

    bool serverRunning() const override { return m_program.m_webServ && m_program.m_webServ->running(); }
    QString serverFailure() const override { return m_program.m_serverFailure; }
    void showServerWindow() override
    {
        TfrmWebServ* window = m_program.m_webServ;
        if (!window)
            return;
        if (window->isMinimized())
            window->showNormal();
        window->show();
        window->raise();
        window->activateWindow();
    }

private:
    Program& m_program;
};
