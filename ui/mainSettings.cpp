// The main window follows the settings: the countdown, the Pause button and the timer intervals; and
// the store its commands set them through.
#include "ui/main.h"

#include <QTimer>

#include "core/ProgramState.h"
#include "core/Settings.h"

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

SettingsStore& TfrmMain::settingsStore() const
{
    if (!m_settingsStore)
        qFatal("the main window changed a setting with no settings store set");
    return *m_settingsStore;
}

void TfrmMain::applyTimerSettings()
{
    // The countdown and the Pause button.
    if (Settings().autorefresh && pauseUp() && !ShuttingDown())
        refresher->start();
    else
        refresher->stop();
    refresherTag = qMax(1, Settings().autorefreshtime);
    setPauseVisible(Settings().autorefresh);
    // Timer intervals.
    lightsTimer->setInterval(ClampTimerMs(Settings().ledUpdateTime, 300));
}
