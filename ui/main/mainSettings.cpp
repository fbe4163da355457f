// The main window follows the settings: the countdown, the Pause button and the timer intervals; and
// the store its commands set them through.
#include "ui/main/main.h"

#include <QTimer>

#include "core/ProgramState.h"
#include "core/Settings.h"
#include "ui/MainStatusArea.h"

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

void TfrmMain::applyTimerSettings(const SettingSet& changed)
{
    // The countdown and the Pause button: the countdown starts again only when it changed.
    if (changed.contains(Setting::autorefresh) || changed.contains(Setting::autorefreshtime)) {
        if (m_settings.autorefresh && pauseUp() && !m_run.ShuttingDown)
            refresher->start();
        else
            refresher->stop();
        refresherTag = HeldToRange(Setting::autorefreshtime, m_settings.autorefreshtime);
        setPauseVisible(m_settings.autorefresh);
    }
    // Timer intervals.
    if (changed.contains(Setting::ledUpdateTime))
        m_statusArea->setLightsInterval(ClampTimerMs(m_settings.ledUpdateTime, 300));
}
