#pragma once

// The status server on the program's own wiring: the main window on a scripted connection table
// (MainWindowFixture), the server listening on 127.0.0.1 on a free port with shortened time-outs,
// and outside clients (curl, wrk, chromium) run while this thread keeps the event loop going, as
// the program's own loop would.
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include "core/WebPassword.h"
#include "names/LookupCache.h"
#include "names/NameService.h"
#include "stats/forms/unWebServ.h"
#include "tests/support/HttpProbe.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/support/TestSettings.h"

namespace StatusServerFixture {

// What an outside program wrote and how it ended.
struct ProcessRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool finished = false;
};

// Runs a program to its end (at most limitMs) while the event loop runs.
inline ProcessRun RunServing(const QString& program, const QStringList& arguments, int limitMs = 30000)
{
    QProcess process;
    process.start(program, arguments);
    ProcessRun run;
    if (!process.waitForStarted(10000)) {
        run.err = process.errorString().toUtf8();
        return run;
    }
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        run.err = "timed out";
    } else {
        run.finished = true;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    run.out = process.readAllStandardOutput();
    run.err += process.readAllStandardError();
    return run;
}

// Keeps the event loop going until done() or the limit (ms); true when done() came.
template <typename Done> bool ServeUntil(Done done, int limitMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class StatusServerTest : public MainWindowFixture::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        limits.requestTime = std::chrono::milliseconds(1500);
        limits.idleTime = std::chrono::milliseconds(1500);
        limits.pageTime = std::chrono::milliseconds(5000);
        limits.badLoginDelay = std::chrono::milliseconds(300);
        limits.lingerTime = std::chrono::milliseconds(300);
        program->setStatusServerOptions(QStringLiteral("127.0.0.1"), limits, 0);
        // As the start-up routine does: the program follows changed settings (the server command
        // applies them through the store).
        QObject::connect(&program->settings(), &SettingsStore::changed, program.get(),
            &Program::ApplySettings, Qt::UniqueConnection);
        program->facts().setLocalHostName(QStringLiteral("testhost"));
        program->facts().setLocalAddress(QStringLiteral("127.0.0.1"));
        TestSettings().wsUsername = QStringLiteral("qrv");
        TestSettings().wsPasswordHash = WebPassword::hash(QStringLiteral("s3cret"), 1000);
        TestSettings().wsNeedAuth = false;
        // No name lookups: the kept page is built again when one ends, which a test of the kept
        // page must not meet at a random moment. A refresh asks the cache again for the rows it
        // finds, so the rows' addresses are in it already.
        TestSettings().autoresolve = false;
        QFile seed(home.home() + QStringLiteral("seed-cache.dat"));
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        for (int host = 1; host <= 1000; ++host) {
            const QString address = QStringLiteral("10.0.%1.%2").arg(host / 256).arg(host % 256);
            seed.write((address + QStringLiteral("=host-%1.test\r\n").arg(host)).toUtf8());
        }
        seed.close();
        ASSERT_TRUE(DNSCache().load(seed.fileName()));
    }
    void TearDown() override
    {
        DNSCache().clear();
        QLocale::setDefault(QLocale::c());
        MainWindowTest::TearDown();
    }

    // The main window's "Quorvel Server" command, then what was freed goes.
    void toggleServer()
    {
        window->QuorvelServer1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TfrmWebServ* web() const { return program->webServWindow(); }
    int port() const { return program->statusServerPort(); }
    QString url(const QString& path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:") + QString::number(port()) + path;
    }

    // curl with the arguments, the answer's head and body in out (-i).
    ProcessRun curl(const QStringList& arguments)
    {
        return RunServing(QStringLiteral("/usr/bin/curl"),
            QStringList { QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("--max-time"),
                QStringLiteral("20") }
                + arguments);
    }
    static int statusOf(const ProcessRun& run)
    {
        const QList<QByteArray> words = run.out.left(run.out.indexOf('\r')).split(' ');
        return words.size() > 1 ? words[1].toInt() : 0;
    }
    static QByteArray bodyOf(const ProcessRun& run)
    {
        const qsizetype end = run.out.indexOf("\r\n\r\n");
        return end < 0 ? QByteArray() : run.out.mid(end + 4);
    }
    static QByteArray headerOf(const ProcessRun& run, const QByteArray& name)
    {
        const qsizetype end = run.out.indexOf("\r\n\r\n");
        for (const QByteArray& line : run.out.left(end).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }

    StatusHttpServer::Limits limits;
};

} // namespace StatusServerFixture
