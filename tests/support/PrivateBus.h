#pragma once

// A private D-Bus session bus for one test: a `dbus-daemon --session` of its own on a socket in a
// temporary folder, stopped by its pid when the object goes. Peers and clients connect to address()
// with QDBusConnection::connectToBus, so the desktop's own bus is never touched.
// dbus-daemon is installed by scripts/setup; without it address() is empty.

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class PrivateBus final {
public:
    PrivateBus()
    {
        if (!m_dir.isValid())
            return;
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                QStringLiteral("--address=unix:path=") + m_dir.filePath(QStringLiteral("bus")),
                QStringLiteral("--print-address=1") });
        if (!m_daemon.waitForStarted(10000))
            return;
        QDeadlineTimer deadline(20000);
        while (!m_daemon.canReadLine() && !deadline.hasExpired() && m_daemon.state() == QProcess::Running)
            m_daemon.waitForReadyRead(500);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(10000))
            m_daemon.kill();
        m_daemon.waitForFinished(10000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // The bus address, empty when the daemon could not be started.
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};
