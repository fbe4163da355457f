#pragma once

// The real qrv5 program started as a process in a temporary data and settings folder (offscreen
// unless a test gives another platform), and what its tests read back: the daily log, its standard
// error and the files it keeps.
#include <csignal>
#include <vector>

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "core/Settings.h"
#include "core/settingsfile/Registry.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TempHome.h"

namespace Qrv5Testing {

using namespace Qt::StringLiterals;

inline const QString kBinary = TestBinaryDir() + QStringLiteral("/app/qrv5");

class Qrv5Process : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(kBinary)) << kBinary.toStdString();
        QDir().mkpath(runtimeDir());
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override
    {
        for (QProcess* p : m_started) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
    }

    QString runtimeDir() const { return home.path() + u"/run"_s; }
    QString xdgConfig() const { return home.path() + u"/xdg"_s; }
    QString autostartFile() const { return xdgConfig() + u"/autostart/qrv5.desktop"_s; }

    // The environment a run gets: the temporary folders, offscreen, no session bus.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QRV_HOME"_s, home.path() + u"/home"_s);
        env.insert(u"QRV_CONFIG"_s, home.path() + u"/config"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir());
        env.insert(u"XDG_CONFIG_HOME"_s, xdgConfig());
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
        return env;
    }

    QProcess* start(bool captureErrors = false) { return start(captureErrors, environment()); }
    QProcess* start(bool captureErrors, const QProcessEnvironment& env, const QString& program = kBinary)
    {
        auto* p = new QProcess;
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(
            captureErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
        p->setReadChannel(QProcess::StandardError);
        p->start(program, {});
        m_started.push_back(p);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // The daily log of the run (the program writes "Started Recording" once it is up).
    QString logText() const
    {
        const QDir logs(home.path() + u"/home/Logs"_s);
        QString text;
        for (const QString& name : logs.entryList({ u"*.txt"_s }, QDir::Files)) {
            QFile file(logs.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    // Waits until the log holds needle more often than `before` times.
    bool waitForLog(const QString& needle, int ms, qsizetype before = 0) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (logText().count(needle) > before)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Values the next run of the program reads.
    void presetSettings(bool runOnWinStart)
    {
        auto key = Registry::Key::open(
            Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath) + u"\\Settings"_s, true);
        ASSERT_TRUE(key);
        key->writeString(u"runOnWinStart"_s, runOnWinStart ? u"1"_s : u"0"_s);
        key->writeString(u"cachedns"_s, u"0"_s);
        key->writeString(u"autorefreshtime"_s, u"not a number"_s);
        key->writeString(u"showSplash"_s, u"0"_s);
        key->writeString(u"showTips"_s, u"0"_s);
        key->writeString(u"checkUpdates"_s, u"0"_s);
        Registry::resetForTesting();
    }

    // A value under the settings key (section "Settings", "FormSettings2", ...) as the next run
    // reads it; a null value reads the stored one back instead (null when there is none).
    static QString settingValue(const QString& section, const QString& name, const QString& value = QString())
    {
        Registry::resetForTesting();
        auto key = Registry::Key::open(Registry::Hive::CurrentUser,
            QString::fromUtf16(kSettingsKeyPath) + u'\\' + section, !value.isNull());
        QString result;
        if (key && !value.isNull()) {
            key->writeString(name, value);
            result = value;
        } else if (key && key->hasValue(name)) {
            result = key->readString(name);
        }
        Registry::resetForTesting();
        return result;
    }

    // Waits until the program's stderr holds needle; errors collects what it wrote.
    static bool waitForErrors(QProcess* p, const QString& needle, int ms, QString& errors)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            errors += QString::fromLocal8Bit(p->readAllStandardError());
            if (errors.contains(needle))
                return true;
            if (p->state() == QProcess::NotRunning)
                return false;
            p->waitForReadyRead(100);
        }
        return false;
    }

    TempHome home;
    std::vector<QProcess*> m_started;
};

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void putFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Copies kept beside a file ("<file>.bad-<date>").
inline QStringList keptCopies(const QString& path)
{
    const QFileInfo info(path);
    return QDir(info.path()).entryList({ info.fileName() + u".bad-*"_s }, QDir::Files);
}

} // namespace Qrv5Testing

using Qrv5Testing::fileBytes;
using Qrv5Testing::kBinary;
using Qrv5Testing::keptCopies;
using Qrv5Testing::putFile;
using Qrv5Testing::Qrv5Process;
