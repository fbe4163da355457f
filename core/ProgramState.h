#pragma once

#include <QString>
#include <QtGlobal>

// The program-wide state of the running monitor. GUI thread only. (StatusBaseText and the
// connection counts live with the connection table, ConnectionTable.h.)

// What the program found out about itself and the machine when it started, owned by the program
// and handed to the parts that read it. The data folder is given when the object is made (the
// program gives Paths::ExeDir()); the start-up routine sets the rest, and the refresh takes the
// local address and host name again when checkIPChanges is on.
class StartupFacts {
public:
    explicit StartupFacts(QString exeDir);

    // The data folder with its trailing "/": base of every data file, log and temporary file.
    const QString& ExeDir() const { return m_exeDir; }
    // The daily log of this run: ExeDir + "Logs/" + the start date as "mmm-dd-yy" + ".txt".
    const QString& LogFileName() const { return m_logFileName; }
    // Dotted address of the interface that carries the default route; empty when there is none.
    const QString& LocalAddress() const { return m_localAddress; }
    // The host name (at most 128 characters); empty on failure.
    const QString& LocalHostName() const { return m_localHostName; }
    // The counterparts of the Windows and system folders ("/" and "/usr/bin").
    const QString& WindowsDir() const { return m_windowsDir; }
    const QString& SystemDir() const { return m_systemDir; }
    // Monotonic milliseconds taken at start-up: base of the uptime and of the daily restart.
    qint64 StartTick() const { return m_startTick; }

    void setLogFileName(const QString& name) { m_logFileName = name; }
    void setLocalAddress(const QString& address) { m_localAddress = address; }
    void setLocalHostName(const QString& name) { m_localHostName = name; }
    void setSystemFolders(const QString& windowsDir, const QString& systemDir);
    void setStartTick(qint64 tick) { m_startTick = tick; }

private:
    QString m_exeDir;
    QString m_logFileName;
    QString m_localAddress;
    QString m_localHostName;
    QString m_windowsDir;
    QString m_systemDir;
    qint64 m_startTick = 0;
};

// The state of one run of the program, owned by the program (an Owned<RunState>; a new program
// starts from these values). The accessors below reach the current owner's; there must be one.
struct RunState {
    // True from program start until the start-up routine ends.
    bool StartingUp = true;
    // True while the refresh command polls and repaints. Commands that change the connection list
    // do nothing while it is set.
    bool Refreshing = false;
    // Set as the first step of shut-down.
    bool ShuttingDown = false;
};
bool& StartingUp();
bool& Refreshing();
bool& ShuttingDown();

// Minutes of uptime after which the daily restart runs (when stopMemLeaks is on).
constexpr qint64 kDailyRestartMinutes = 1440;
// True when the daily restart is due: stopMemLeaks on and at least 1440 whole minutes since
// startTick on the monotonic clock.
bool DailyRestartDue(bool stopMemLeaks, qint64 startTick, qint64 nowTick);
