#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "platform/Paths.h"
#include "core/settingsfile/Registry.h"

// Points QRV_HOME, QRV_CONFIG, XDG_CONFIG_HOME (where the autostart entry goes) and
// QRV_HOSTS_FILE (the hosts file banish writes to; <folder>/hosts, not made) at a fresh
// temporary folder for the life of the object, so a test never touches the user's or the
// system's files. Restores the environment afterwards.
class TempHome final {
public:
    TempHome()
        : m_oldHome(qgetenv("QRV_HOME"))
        , m_oldConfig(qgetenv("QRV_CONFIG"))
        , m_oldXdgConfig(qgetenv("XDG_CONFIG_HOME"))
        , m_oldHostsFile(qgetenv("QRV_HOSTS_FILE"))
    {
        qputenv("QRV_HOME", (m_dir.path() + QStringLiteral("/home")).toLocal8Bit());
        qputenv("QRV_CONFIG", (m_dir.path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/xdg-config")).toLocal8Bit());
        qputenv("QRV_HOSTS_FILE", hostsFile().toLocal8Bit());
        Paths::resetForTesting();
        Registry::resetForTesting();
    }
    ~TempHome()
    {
        restore("QRV_HOME", m_oldHome);
        restore("QRV_CONFIG", m_oldConfig);
        restore("XDG_CONFIG_HOME", m_oldXdgConfig);
        restore("QRV_HOSTS_FILE", m_oldHostsFile);
        Paths::resetForTesting();
        Registry::resetForTesting();
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString home() const { return Paths::ExeDir(); }
    // The hosts file banish writes to while this object lives (absent until a test makes it).
    QString hostsFile() const { return m_dir.path() + QStringLiteral("/hosts"); }

private:
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
    QByteArray m_oldXdgConfig;
    QByteArray m_oldHostsFile;
};
