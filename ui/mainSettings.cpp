// ApplySettings: the running program follows the settings.
#include "ui/main.h"

#include <QTimer>

#include "core/Hooks.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "core/LogLines.h"

ApplySteps applySteps;

namespace {

template <class F>
void runStep(const F& step)
{
    if (step)
        step();
}

} // namespace

int ClampTimerMs(int ms, int fallback)
{
    // A 0 ms timer would spin the GUI thread; a negative one never fires.
    if (ms <= 0)
        return fallback;
    return qMin(ms, 0xFFFF);
}

int ClampPort(int port, int fallback)
{
    return (port >= 1 && port <= 65535) ? port : fallback;
}

void ApplySettings()
{
    if (!frmMain)
        return;

    // 1. The connection list view: grid lines, hot tracking, font.
    runStep(applySteps.listView);

    // 2. The countdown and the Pause button.
    if (Settings.autorefresh && frmMain->pauseUp() && !ShuttingDown)
        frmMain->refresher->start();
    else
        frmMain->refresher->stop();
    frmMain->refresherTag = qMax(1, Settings.autorefreshtime);
    frmMain->setPauseVisible(Settings.autorefresh);

    // 3, 4. The view bar.
    runStep(applySteps.viewBar);

    // 5. The status server.
    runStep(applySteps.webServer);

    // 6. The log.
    if (Settings.lDoLog)
        Hooks::AddLogLine(LogLines::started(Clock::now()));

    // 7. Timer intervals (flat headers belong to the list view step).
    frmMain->lightsTimer->setInterval(ClampTimerMs(Settings.ledUpdateTime, 300));
    runStep(applySteps.statsTimer);

    // 8. The filter bar.
    if (Settings.showFilterBar)
        runStep(applySteps.filterBar);

    // 9. The info panel.
    runStep(applySteps.infoPanel);
}
