// startup_bench: a fresh qrv5 start to its first painted list, against `ss -tanp` over the same
// connections, and the program's memory per row.
//
// It runs in a private network namespace of its own (it needs root for that): the table holds only
// the connections it makes, and the program's name lookups never leave the machine. For each count
// N given (--conns, default 0,20000), connfarm (--connfarm or $CONNFARM; the shared tools' by
// default) holds N loopback connections (2 N table rows), and each of --runs rounds (default 7)
// times, one after the other:
// - a fresh program process, started as qrv5 starts (the instance lock, the application, the
//   Program's StartUp with its first refresh, the main window shown) on the offscreen platform, in
//   a new data and settings folder (a new user's first start: default settings, so the log is on
//   and every connection is new), to the end of the first paint of the list that holds rows;
// - `ss -tanp` with its output thrown away (the same table with the owning processes).
// It prints the medians and their ratio, "startup/ss <ratio>". The child also reports its resident
// memory at that paint and the bytes of the rows' texts as UTF-16 (every column of every row as the
// list shows them): with a count of 0 in the same run, "bytes/row" is the growth above the empty
// program per row, and "/floor" its ratio to those texts.
//
//     startup_bench [--conns 0,20000,40000] [--runs 7] [--connfarm PATH]
#include <sched.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "app/Program.h"
#include "framework/widgets/Application.h"
#include "framework/widgets/GuiSeams.h"
#include "platform/SingleInstance.h"
#include "ui/main/main.h"

using namespace Qt::StringLiterals;

namespace {

qint64 monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

qint64 residentKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- the child: the program's start, watched for the list's first paint ----

// Reports the end of the first paint of the connection list that holds at least minRows rows, then
// ends the process.
class FirstPaintWatch final : public QObject {
public:
    explicit FirstPaintWatch(int minRows)
        : m_minRows(minRows)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_seen || event->type() != QEvent::Paint)
            return false;
        auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
        if (!view || view->viewport() != watched || view->objectName() != u"lv"_s || !view->model()
            || view->model()->rowCount() < m_minRows)
            return false;
        m_seen = true;
        // Queued: runs once this paint and the flush of the window's backing store are done.
        QTimer::singleShot(0, view, [view] { report(view); });
        return false;
    }

private:
    static void report(QAbstractItemView* view)
    {
        const qint64 painted = monotonicNs();
        const qint64 rss = residentKb();
        const QAbstractItemModel* model = view->model();
        qint64 textBytes = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            for (int c = 0; c < model->columnCount(); ++c)
                textBytes
                    += model->index(r, c).data(Qt::DisplayRole).toString().size() * qint64(sizeof(QChar));
        }
        std::printf("painted %lld rows %d rss_kb %lld text_bytes %lld\n", static_cast<long long>(painted),
            model->rowCount(), static_cast<long long>(rss), static_cast<long long>(textBytes));
        std::fflush(stdout);
        std::_Exit(0);
    }
    int m_minRows = 0;
    bool m_seen = false;
};

int runChild(int argc, char** argv, int minRows)
{
    SingleInstance guard;
    if (!guard.acquire()) {
        std::fprintf(stderr, "startup_bench: no instance lock\n");
        return 2;
    }
    TApplication app(argc, argv);
    SetProgramNames();
    QApplication::setQuitOnLastWindowClosed(false);
    GuiSeams::install();
    FirstPaintWatch watch(minRows);
    app.installEventFilter(&watch);
    QTimer::singleShot(300000, &app, [] {
        std::fprintf(stderr, "startup_bench: no painted list within 300 s\n");
        std::_Exit(3);
    });
    Program program;
    program.StartUp();
    program.mainWindow().show();
    return app.exec();
}

// ---- the parent ----

struct ChildResult {
    double ms = -1;
    int rows = 0;
    qint64 rssKb = 0;
    qint64 textBytes = 0;
};

ChildResult startOnce(const QString& self, int minRows)
{
    QTemporaryDir dir;
    for (const QString& sub : { u"home"_s, u"config"_s, u"runtime"_s })
        QDir(dir.path()).mkdir(sub);
    QFile::setPermissions(
        dir.path() + u"/runtime"_s, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"QRV_HOME"_s, dir.path() + u"/home"_s);
    env.insert(u"QRV_CONFIG"_s, dir.path() + u"/config"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, dir.path() + u"/config"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, dir.path() + u"/runtime"_s);
    env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    env.remove(u"DISPLAY"_s);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    const qint64 start = monotonicNs();
    child.start(self, { u"--child"_s, QString::number(minRows) });
    ChildResult result;
    if (!child.waitForFinished(310000)) {
        child.kill();
        child.waitForFinished();
        return result;
    }
    const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
    if (words.size() < 8 || words[0] != "painted")
        return result;
    result.ms = double(words[1].toLongLong() - start) / 1e6;
    result.rows = words[3].toInt();
    result.rssKb = words[5].toLongLong();
    result.textBytes = words[7].toLongLong();
    return result;
}

double ssOnce()
{
    QProcess ss;
    ss.setStandardOutputFile(QProcess::nullDevice());
    ss.setStandardErrorFile(QProcess::nullDevice());
    const qint64 start = monotonicNs();
    ss.start(u"ss"_s, { u"-tanp"_s });
    ss.waitForFinished(120000);
    return double(monotonicNs() - start) / 1e6;
}

int tableRows()
{
    QProcess ss;
    ss.start(u"ss"_s, { u"-tanH"_s });
    ss.waitForFinished(120000);
    return int(ss.readAllStandardOutput().count('\n'));
}

// Holds count connections through connfarm until stop().
class Farm final {
public:
    bool start(const QString& tool, int count)
    {
        if (count == 0)
            return true;
        const QString ready = m_dir.path() + u"/ready"_s;
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(
            u"/usr/bin/python3"_s, { tool, u"--conns"_s, QString::number(count), u"--ready"_s, ready });
        for (int i = 0; i < 3000 && !QFile::exists(ready); ++i) {
            if (m_process.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(100);
        }
        return QFile::exists(ready);
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGTERM);
        m_process.waitForFinished(60000);
    }
    ~Farm() { stop(); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// A network namespace of this process's own with loopback up: the children and connfarm inherit it.
bool enterPrivateNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0) {
        std::perror("startup_bench: unshare(CLONE_NEWNET) (needs root)");
        return false;
    }
    return QProcess::execute(u"ip"_s, { u"link"_s, u"set"_s, u"lo"_s, u"up"_s }) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, std::atoi(argv[2]));

    QCoreApplication app(argc, argv);
    QList<int> counts { 0, 20000 };
    int runs = 7;
    QString farmTool = qEnvironmentVariable("CONNFARM", u"/work/shared/tools/connfarm"_s);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--conns"_s) {
            counts.clear();
            for (const QString& n : args[i + 1].split(u','))
                counts.append(n.toInt());
        } else if (args[i] == u"--runs"_s) {
            runs = std::max(1, args[i + 1].toInt());
        } else if (args[i] == u"--connfarm"_s) {
            farmTool = args[i + 1];
        }
    }
    if (!enterPrivateNetwork())
        return 1;
    const QString self = QCoreApplication::applicationFilePath();

    std::printf("%7s %7s %10s %9s %11s %8s %10s %10s %7s\n", "conns", "rows", "startup_ms", "ss_ms",
        "startup/ss", "rss_mb", "bytes/row", "floor/row", "/floor");
    double emptyRssKb = -1;
    int emptyRows = 0;
    for (const int count : counts) {
        // What the last count left (time-wait rows) goes first.
        for (int i = 0; i < 90 && tableRows() > 0; ++i)
            QThread::msleep(1000);
        Farm farm;
        if (!farm.start(farmTool, count)) {
            std::fprintf(stderr, "startup_bench: connfarm did not get %d connections ready\n", count);
            return 1;
        }
        std::vector<double> starts, sss, rss, texts;
        int rows = 0;
        for (int r = 0; r < runs; ++r) {
            const ChildResult child = startOnce(self, count > 0 ? 1 : 0);
            if (child.ms < 0) {
                std::fprintf(stderr, "startup_bench: the program did not paint its list\n");
                return 1;
            }
            starts.push_back(child.ms);
            rss.push_back(double(child.rssKb));
            texts.push_back(double(child.textBytes));
            rows = child.rows;
            sss.push_back(ssOnce());
        }
        farm.stop();
        const double startMs = median(starts);
        const double ssMs = median(sss);
        const double rssKb = median(rss);
        if (count == 0) {
            emptyRssKb = rssKb;
            emptyRows = rows;
        }
        std::printf(
            "%7d %7d %10.1f %9.1f %11.2f %8.1f", count, rows, startMs, ssMs, startMs / ssMs, rssKb / 1024);
        if (emptyRssKb >= 0 && rows > emptyRows * 10) {
            const double perRow = (rssKb - emptyRssKb) * 1024 / (rows - emptyRows);
            const double floor = median(texts) / rows;
            std::printf(" %10.0f %10.0f %7.2f", perRow, floor, perRow / floor);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
