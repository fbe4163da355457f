#pragma once

#include <functional>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "ui/logic/StatusPanels.h"

class ConnectionTable;
class QLabel;
class QMainWindow;
class LightsTimer;
class QTimer;
class SettingsStore;
class TAdvStatusBar;
class TLED;
class TfrmStatCust;
class TfrmStats;
struct RunState;

// What the status area asks of the window it sits in.
class StatusAreaHost {
public:
    virtual ~StatusAreaHost() = default;
    // Whether the countdown is held by the Pause button (the status text then says so).
    virtual bool refreshPaused() const = 0;
    // Whether the program sits in the tray (the radar then stays still).
    virtual bool inTray() const = 0;
};

// The main window's status area: the status bar `stat` with its eight panels (0 status text,
// 1 local address, 2 host name, 3 ICMP counts, 4 lights, 5 rates, 6 pending lookups / connection
// counts, 7 server picture), the send/receive lights over panel 4 and the rates they measure, the
// radar that turns during a refresh, the status server's picture over panel 7, the hint of what is
// under the pointer in panel 0 and the customisation window a double-click on the bar opens.
// Everything here runs on the GUI thread.
class TMainStatusArea final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainStatusArea)

public:
    static constexpr int kPanelCount = 8;

    // Builds the bar and installs it at the bottom of window, which owns its widgets (this object
    // too). table gives the status text that comes back when a hint ends; run tells when shut-down
    // has begun (the panels then keep their places); host is asked for the pause and the tray;
    // store keeps which panels show.
    TMainStatusArea(QMainWindow& window, const ConnectionTable& table, const RunState& run,
        StatusAreaHost& host, SettingsStore& store);
    ~TMainStatusArea() override;

    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    // Seven blanks and text in status panel 0.
    void SetStatusText(const QString& text);
    // Whether the status text is wider than the first panel shows it. A tooltip over the panel then
    // gives the whole text.
    bool statusTextCut() const;
    // The Panels flags (LoadPanelSettings reads them once at start-up, before the first layout).
    const StatusPanels::Flags& panelFlags() const { return m_panelFlags; }
    void setPanelFlags(const StatusPanels::Flags& flags) { m_panelFlags = flags; }
    void LoadPanelSettings();
    bool SavePanelSettings();
    // Widths of the panels, the lights panel and the server picture over them, the lights timer.
    void LayoutStatusPanels();
    // Repaints the bar at once (a long command shows its status text before it goes on).
    void repaintNow();
    // Whether a status-bar panel shows the send/receive lights (the lights timer runs only then).
    bool lightsShown() const { return m_panelFlags[StatusPanels::kLights]; }

    // The lights timer: stopped with the program's timers, started again only while a panel shows
    // the lights; its interval in milliseconds.
    void stopLights();
    void startLights();
    void setLightsInterval(int ms);
    // What the lights show now: lit or not, and the byte count in their tool tips.
    struct Lights {
        bool sentLit = false;
        QString sentHint;
        bool receivedLit = false;
        QString receivedHint;
    };
    Lights lights() const;

    // The statistics window whose byte counters the lights read and whose ICMP counts panel 3 shows
    // (not owned; may be null: the lights then stay out).
    void setStatsWindow(TfrmStats* stats);
    TfrmStats* statsWindow() const;
    // One tick of the lights timer (tests run it by hand): each lamp lights when its counter moved
    // since the last reading; the rates are the change over the time between the two readings.
    void lightsTimerTimer();

    // A refresh begins (the radar turns) and has ended (the radar stops after its turn, the panels
    // are laid out again).
    void refreshStarted();
    void refreshEnded();
    // One tick of the radar; the random source gives 0..n-1 (tests pass their own).
    void radarTimerTimer();
    void setRadarRandom(std::function<int(int)> random) { m_radarRandom = std::move(random); }
    const StatusPanels::Radar& radar() const { return m_radar; }
    int radarFrame() const { return m_radarFrame; }

    // The status server's picture over panel 7 (the server calls it when it starts or stops).
    void setServerRunning(bool running);
    // The server picture by number: 2 stopped, 3 running, 5 a request arrives, 6 the request is
    // recorded, 7 the page goes out; -1 none. serverPicture() tells which is shown.
    void setServerPicture(int image);
    int serverPicture() const { return m_serverPicture; }
    // Repaints the server picture at once (before a start or stop that may take a moment).
    void repaintServerPicture();
    // The server picture's tool tip (the status server sets its address there).
    void setServerHint(const QString& hint);

    // The customisation window, placed for a double-click at a global point.
    void showStatCustAt(QPoint globalCursor);

signals:
    // A double-click on the lights asks for the statistics window.
    void netStatsRequested();
    // A double-click on the status server's picture (its window, or starting it).
    void serverPictureDoubleClicked();
    // The lights tick set the lights anew (the view bar copies them).
    void lightsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showHint(const QString& hint);

    QMainWindow& m_window;
    const ConnectionTable& m_table;
    const RunState& m_run;
    StatusAreaHost& m_host;
    SettingsStore& m_store;

    TAdvStatusBar* stat = nullptr;
    QWidget* panLights = nullptr;
    TLED* ledRcvd = nullptr;
    TLED* ledSent = nullptr;
    QLabel* imgServer = nullptr;
    QLabel* imgRadar = nullptr;
    LightsTimer* lightsTimer = nullptr;
    QTimer* radarTimer = nullptr;
    QPointer<TfrmStatCust> frmStatCust;

    StatusPanels::Flags m_panelFlags;
    QPointer<TfrmStats> m_stats;
    StatusPanels::Radar m_radar;
    int m_radarFrame = 1;
    bool m_refreshEnded = true;
    std::function<int(int)> m_radarRandom;
    // Takes the statistics window's counters as the last reading, when they are one.
    void keepSample();
    // Reads the counters and shows them: the rates span spanMs, or with -1 the time since the
    // last reading.
    void lightsTick(int spanMs);

    // The last reading of the byte counters, and when it was taken (Clock::tickCount).
    bool m_sampled = false;
    quint64 m_keptSent = 0;
    quint64 m_keptReceived = 0;
    qint64 m_sampleTick = 0;
    // The counts the lamps' hints show.
    quint64 m_hintSent = 0;
    quint64 m_hintReceived = 0;
    int m_serverPicture = 2;
};
