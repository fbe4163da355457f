// The refresh command, the countdown and the timer pair of the main window.
#include "ui/main/main.h"
#include "framework/Product.h"

#include <QAction>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "controls/toolbars/TBCtls.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "core/SortConnections.h"
#include "core/stools.h"
#include "framework/Clock.h"
#include "framework/GuiThread.h"
#include "rules/RuleActions.h"
#include "rules/RulesData.h"
#include "rules/RuleEngine.h"
#include "rules/forms/frmAlert.h"
#include "rules/unAlerts.h"
#include "ui/MainStatusArea.h"

using namespace Qt::StringLiterals;

namespace {

} // namespace

void TfrmMain::tb1Click()
{
    // A refresh never re-enters itself, and nothing refreshes once shut-down has begun.
    if (m_run.Refreshing || m_run.ShuttingDown)
        return;

    emit refreshStarted();
    const int alertsBefore = BeginAlertRefresh(m_rules.Alerts);

    if (m_settings.checkIPChanges) {
        m_facts.setLocalHostName(GetLocalHostName());
        m_facts.setLocalAddress(GetLocalAddress());
        m_statusArea->setPanelText(1, m_facts.LocalAddress());
        m_statusArea->setPanelText(2, m_facts.LocalHostName());
    }

    if (DailyRestartDue(m_settings.stopMemLeaks, m_facts.StartTick(), Clock::tickCount())) {
        emit dailyRestartDue();
        return;
    }

    TConnKey selected = TConnKey::none();
    const bool hadSelection = m_listPane->selectedKey(selected);
    const int scroll = m_listPane->scrollPosition();

    SetStatusText(u"Checking connections..."_s);
    refresher->stop();
    action(u"actRefresh"_s)->setEnabled(false); // and the Refresh button
    if (m_actions.trayIconVisible())
        m_actions.setTrayHint(u"Checking connections..."_s);

    // Poll, sort, rules: the list changes only here. The list view is told which rows went, came
    // and changed, from the table's report of the poll, and repaints only those.
    m_run.Refreshing = true;
    const std::vector<TConnKey> shownBefore = m_listPane->shownKeys();
    m_table.RefreshConnections();
    SortConnectionList(m_table.list(), m_settings);
    // The filters hide rows; the rules below still meet every entry.
    m_listPane->showRefreshedRows(shownBefore);
    const std::vector<int> iconsBefore = m_listPane->shownRuleIcons();
    CheckRules(m_table.list(), m_rules, m_settings, m_actions, m_events);

    // Repaint (the rows whose rule icon changed, and the ages) and selection; while the program
    // sits in the tray only the tray hint follows.
    if (scroll != 0)
        m_listPane->restoreScroll(scroll);
    const bool inTray = m_actions.trayIconVisible();
    if (!inTray)
        m_listPane->repaintAfterRules(iconsBefore);
    m_run.Refreshing = false;

    if (!inTray && hadSelection)
        m_listPane->selectKey(selected);
    // The row under the selection may have changed its state: Info, Kill and the row commands follow.
    lvChange();
    if (inTray) {
        const QString pending = m_statusArea->panelText(6);
        m_actions.setTrayHint(
            pending.isEmpty() ? Product::title() + u" - "_s + m_statusArea->panelText(0) : pending);
    }

    if (m_settings.autorefresh && pauseUp())
        refresher->start();
    action(u"actRefresh"_s)->setEnabled(true);

    // Alerts last: the alert window shows the newest alert when the rules added one.
    ShowNewAlerts(alertsBefore);
    ++m_refreshCount;
    emit refreshed();

    // A command asked for a refresh while this one ran (a setting switched in a rule's dialog).
    if (std::exchange(m_refreshQueued, false))
        QTimer::singleShot(0, this, [this] { tb1Click(); });
}

void TfrmMain::refresherTimer()
{
    if (refresherTag < 7 && m_settings.showCountDown)
        SetStatusText(m_table.StatusBaseText() + u"     [Refresh in "_s + QString::number(refresherTag - 1)
            + u" sec]"_s);
    --refresherTag;
    if (refresherTag <= 0) {
        refresherTag = HeldToRange(Setting::autorefreshtime, m_settings.autorefreshtime); // a second at least
        tb1Click();
    }
    if (m_settings.continuousRepaints)
        m_listPane->Repaint();
}

void TfrmMain::stopTimers()
{
    m_statusArea->stopLights();
    refresher->stop();
    emit timersStopped();
}

void TfrmMain::startTimers()
{
    if (m_run.ShuttingDown)
        return;
    m_statusArea->startLights();
    if (m_settings.autorefresh && pauseUp())
        refresher->start();
    emit timersStarted();
}

void TfrmMain::setAutoRefresh(bool on)
{
    if (on && m_settings.autorefresh && !m_run.ShuttingDown)
        refresher->start();
    else if (!on)
        refresher->stop();
}

void TfrmMain::tableWantsAutoRefresh(bool on)
{
    setAutoRefresh(on && pauseUp());
}

void StopTimers()
{
    // Calls from other threads (the status server) are carried over to the GUI thread.
    GuiThread::run([] {
        if (frmMain)
            frmMain->stopTimers();
    });
}

void StartTimers()
{
    GuiThread::run([] {
        if (frmMain)
            frmMain->startTimers();
    });
}
