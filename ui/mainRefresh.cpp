// The refresh command, the countdown and the timer pair of the main window.
#include "ui/main.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "core/SortConnections.h"
#include "core/stools.h"
#include "framework/Clock.h"

using namespace Qt::StringLiterals;

namespace {

// Tray hint prefix, used after a refresh when panel 6 holds no pending text.
const QString kProduct = u"Quorvel Professional 5.2"_s;

// Each refresh or timer step is an optional callable: an empty one is skipped, so a window part
// that never set a step does not stop the refresh.
template <class F, class... Args>
void runStep(const F& step, Args&&... args)
{
    if (step)
        step(std::forward<Args>(args)...);
}

// An unset trayVisible step counts as not in the tray.
bool trayVisible(const TfrmMain& w)
{
    return w.refreshSteps.trayVisible && w.refreshSteps.trayVisible();
}

// Calls from other threads (the status server) are carried over to the GUI thread.
bool onGuiThread(void (*routine)())
{
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object, or already on its thread, the caller goes on; otherwise the
    // routine is queued to the GUI thread and the caller must return at once, and the queued call
    // passes this check.
    if (!app || QThread::currentThread() == app->thread())
        return true;
    QMetaObject::invokeMethod(app, routine, Qt::QueuedConnection);
    return false;
}

} // namespace

void TfrmMain::tb1Click()
{
    // A refresh never re-enters itself, and nothing refreshes once shut-down has begun.
    if (Refreshing || ShuttingDown)
        return;
    RefreshSteps& s = refreshSteps;

    runStep(s.startRadar);
    // Counted before the list changes, so showNewAlerts at the end can tell which alerts this
    // refresh added.
    const int alertsBefore = s.beginAlerts ? s.beginAlerts() : 0;

    if (Settings.checkIPChanges) {
        LocalHostName = GetLocalHostName();
        LocalAddress = GetLocalAddress();
        setPanelText(1, LocalAddress);
        setPanelText(2, LocalHostName);
    }

    // Checked before any list work: the restart step and shut-down end this refresh with nothing
    // half updated.
    if (DailyRestartDue(Clock::tickCount())) {
        runStep(s.restartProgram);
        ShutDownProgram();
        return;
    }

    // Selection and scroll are read before the list is rebuilt so they can be put back after it.
    TConnKey selected = TConnKey::none();
    const bool hadSelection = s.selectedKey && s.selectedKey(selected);
    const int scroll = s.scrollPosition ? s.scrollPosition() : 0;

    SetStatusText(u"Checking connections..."_s);
    // The countdown is held during the refresh and restarted near the end only if auto-refresh is
    // on and Pause is up.
    refresher->stop();
    tb1->setEnabled(false);
    if (trayVisible(*this))
        runStep(s.setTrayHint, u"Checking connections..."_s);

    Refreshing = true;
    runStep(s.beginListUpdate);
    RefreshConnections();
    runStep(s.endListUpdate, ConnectionList.Count());

    if (Settings.showFilterBar)
        runStep(s.applyFilters);
    SortConnectionList();
    runStep(s.checkRules);

    if (scroll != 0)
        runStep(s.restoreScroll, scroll);
    // Read again here, since the steps above may have changed the tray state.
    const bool inTray = trayVisible(*this);
    if (!inTray)
        runStep(s.repaintList);
    Refreshing = false;

    if (!inTray && hadSelection)
        runStep(s.selectKey, selected);
    if (inTray) {
        const QString pending = panelText(6);
        runStep(s.setTrayHint, pending.isEmpty() ? kProduct + u" - "_s + panelText(0) : pending);
    }

    if (Settings.autorefresh && pauseUp())
        refresher->start();
    tb1->setEnabled(true);

    if (s.infoPanelShown && s.infoPanelShown() && !inTray)
        runStep(s.updateInfoPanel);
    runStep(s.showNewAlerts, alertsBefore);
    ++m_refreshCount;
}

void TfrmMain::refresherTimer()
{
    // Each tick shows the value after the decrement: a tag of 5 reads "Refresh in 4 sec" and
    // becomes 4; a tag of 1 reads 0, drops to 0 and triggers the refresh.
    if (refresherTag < 7 && Settings.showCountDown)
        SetStatusText(StatusBaseText + u"     [Refresh in "_s + QString::number(refresherTag - 1) + u" sec]"_s);
    --refresherTag;
    if (refresherTag <= 0) {
        // A stored interval of 0 or less would never count down to a refresh: one second at least.
        refresherTag = qMax(1, Settings.autorefreshtime);
        tb1Click();
    }
    if (Settings.continuousRepaints)
        runStep(refreshSteps.repaintList);
}

void StopTimers()
{
    // Called off the GUI thread, it only queues itself; with no main window it does nothing.
    if (!onGuiThread(&StopTimers) || !frmMain)
        return;
    frmMain->lightsTimer->stop();
    frmMain->refresher->stop();
    runStep(frmMain->timerSteps.stopViewBar);
}

void StartTimers()
{
    if (!onGuiThread(&StartTimers) || !frmMain || ShuttingDown)
        return;
    const auto& t = frmMain->timerSteps;
    if (t.lightsWanted && t.lightsWanted())
        frmMain->lightsTimer->start();
    else
        frmMain->lightsTimer->stop();
    if (Settings.autorefresh && frmMain->pauseUp())
        frmMain->refresher->start();
    runStep(t.startViewBar);
}

void SetAutoRefresh(bool on)
{
    if (!frmMain)
        return;
    // Starting needs the auto-refresh setting and no shut-down under way; stopping is
    // unconditional.
    if (on && Settings.autorefresh && !ShuttingDown)
        frmMain->refresher->start();
    else if (!on)
        frmMain->refresher->stop();
}

void SetStatusText(const QString& text)
{
    if (frmMain)
        frmMain->setPanelText(0, u"       "_s + text);
}
