// The info panel and the connection and process information windows on the program's own
// wiring: the pages of a scripted row and of a live loopback connection of a child process, the
// process commands (terminate, restart, folder, web search) and their refusals, the location page
// filled by a whois server on the loopback interface, collapse and close.
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include "controls/extended/AnswerMemo.h"
#include "framework/widgets/DesignScale.h"
#include "names/LookupCache.h"
#include "names/NBLookupThreadUnit.h"
#include "names/NameService.h"
#include "names/PortDbFormat.h"
#include "names/WhoisText.h"
#include "tests/names/FakeWhoisServer.h"
#include "tests/names/PortDbBuilder.h"
#include "tests/support/FakeNetTableSource.h"
#include "tests/support/LiveSockets.h"
#include "tests/support/QuietProgram.h"
#include "tests/support/RunningCopy.h"
#include "tests/support/Unprivileged.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/MainWindowParts.h"
#include "stats/forms/unStats.h"
#include "ui/ConnectionPage.h"
#include "ui/InfoPanel.h"
#include "ui/MainStatusArea.h"
#include "ui/unConnInfo.h"
#include "ui/unPrcInfo.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"

using namespace Qt::StringLiterals;
using MainWindowParts::listView;
using namespace MainWindowFixture;
using namespace MainWindowParts;

namespace {

// What the lower part of the window's split holds beyond the bottom dock and the info panel: a
// band of nothing, which the list should have had.
int emptyBand(const TfrmMain* window)
{
    const QWidget* bottom = MainWindowParts::part<QWidget>(window, "bottomColumn");
    const TDock* dock = MainWindowParts::dock(window, "Dock2");
    const QWidget* place = MainWindowParts::infoPanelPlace(window);
    return bottom->height() - (dock->isVisible() ? dock->height() : 0)
        - (place->isVisible() ? place->height() : 0);
}

class InfoPanelTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        panel = MainWindowParts::infoPanel(window);
        ASSERT_NE(panel, nullptr);
        window->resize(900, 700);
        window->show();
        TestEndpoints().searchBaseUrl = u"https://search.test/"_s;
    }

    // A row of the scripted table owned by pid.
    static NetTables::TcpRow ownedRow(int host, int remotePort, quint32 pid)
    {
        NetTables::TcpRow r = row(host, remotePort);
        r.pid = pid;
        return r;
    }

    void showPage(int page)
    {
        panel->setCurrentPage(page);
        window->UpdateInfoPanel(true);
    }

    // Selects the established entry from local port to remote port; false when the list has none.
    bool selectConnection(int localPort, int remotePort)
    {
        for (int i = 0; i < ConnectionList().Count(); ++i) {
            const TConnection* c = ConnectionList().Items(i);
            if (c->LocalPort == localPort && c->RemotePort == remotePort
                && c->State == NetTables::kTcpEstablished && window->listPane().rowOfEntry(i) >= 0) {
                listView(window)->SetItemIndex(window->listPane().rowOfEntry(i));
                window->lvChange();
                return true;
            }
        }
        return false;
    }

    TInfoPanel* panel = nullptr;
};

// A caption as a button or a menu item shows it: a lone "&" is not shown and marks the next letter
// as the mnemonic, "&&" shows one "&".
QString shownCaption(const QString& caption)
{
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && i + 1 < caption.size())
            ++i;
        shown += caption.at(i);
    }
    return shown;
}

TEST_F(InfoPanelTest, ConnectionPageOfAScriptedRow)
{
    // The names the rows resolve to, in the name cache before the refresh that finds them.
    QFile seed(home.home() + u"seed-cache.dat"_s);
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write("10.0.0.1=one.example.test\r\n10.0.0.2=two.example.test\r\n127.0.0.1=here.example.test\r\n");
    seed.close();
    ASSERT_TRUE(DNSCache().load(seed.fileName()));
    const auto forget = qScopeGuard([] { DNSCache().clear(); });
    TestSettings().autoresolve = true;

    showRows({ row(1, 443), row(2, 80) }, 1);
    showPage(TInfoPanel::ConnectionPage);
    EXPECT_EQ(panel->infIP->text(), u"10.0.0.2"_s);
    EXPECT_EQ(panel->infHostname->text(), u"two.example.test"_s);
    EXPECT_EQ(panel->infLocalIP->text(), u"127.0.0.1"_s);
    EXPECT_EQ(panel->infLocalHostname->text(), u"here.example.test"_s);
    EXPECT_EQ(panel->infLPort->text(), u"40002"_s);
    EXPECT_EQ(panel->infRPort->text(), u"80"_s);
    EXPECT_EQ(panel->infProto->text(), u"TCP"_s);
    EXPECT_EQ(panel->infState->text(), u"Established"_s);
    EXPECT_EQ(panel->infStateDesc->toPlainText(), u"Connection has been established."_s);
    EXPECT_EQ(panel->lblRecognizedText->text(), u"Click here to recognize this connection"_s);
    EXPECT_EQ(panel->lblRecognizedText->textFormat(), Qt::PlainText);
    EXPECT_EQ(panel->lblInfoRuleStatus->text(), u"(No rules triggered)"_s);
    EXPECT_FALSE(panel->lblInfoViewAlert->isVisible());
    EXPECT_EQ(panel->lblAwareSince->text(), u"10:15:30 AM   [Age: 0 sec]"_s);
    // A row without an owning process says so.
    EXPECT_EQ(panel->infProc->text(), u"(no owning process)"_s);

    // Without a resolved name the address stands in the host fields.
    TestSettings().autoresolve = false;
    showRows({ row(3, 22) }, 0);
    EXPECT_EQ(panel->infHostname->text(), u"10.0.0.3"_s);
    EXPECT_EQ(panel->infLocalHostname->text(), u"127.0.0.1"_s);

    // The page follows the selection and is kept current across refreshes.
    showRows({ row(1, 443), row(2, 80) }, 1);
    EXPECT_EQ(panel->infIP->text(), u"10.0.0.2"_s);
    listView(window)->SetItemIndex(0);
    window->lvChange();
    EXPECT_EQ(panel->infIP->text(), u"10.0.0.1"_s);
    tick += 65000;
    now = now.addSecs(65);
    window->tb1Click();
    EXPECT_EQ(panel->lblAwareSince->text(), u"10:15:30 AM   [Age: 1 min 5 sec]"_s);
}

TEST_F(InfoPanelTest, TheProcessFieldSaysWhetherTheSocketHasAnOwnerThisUserMaySee)
{
    struct Case {
        const char* what;
        quint32 pid;
        bool ownerHidden;
        bool useAdvApi;
        QString shown;
    };
    const Case cases[] = {
        { "no owner at all", 0, false, true, u"(no owning process)"_s },
        { "an owner this user may not see", 0, true, true,
            u"(another user's process: seeing it needs cap_sys_ptrace and cap_dac_read_search)"_s },
        { "owners not asked for", 0, true, false, u"Unknown"_s },
    };
    for (const Case& c : cases) {
        TestSettings().useAdvApi = c.useAdvApi;
        NetTables::TcpRow r = row(1, 443);
        r.pid = c.pid;
        r.ownerHidden = c.ownerHidden;
        showRows({}, -1); // a new entry for the row
        showRows({ r }, 0);
        showPage(TInfoPanel::ConnectionPage);
        EXPECT_EQ(panel->infProc->text(), c.shown) << c.what;
    }
}

TEST_F(InfoPanelTest, ARuleMetShowsTheViewAlertLink)
{
    showRows({ row(1, 443) }, 0);
    TConnection* c = window->listPane().selectedConnection();
    c->RuleIndex = 3;
    c->RuleIcon = 10;
    showPage(TInfoPanel::ConnectionPage);
    EXPECT_EQ(panel->lblInfoRuleStatus->text(), u"Rule Tripped: 3"_s);
    EXPECT_TRUE(panel->lblInfoViewAlert->isVisible());
    EXPECT_TRUE(panel->imgInfoViewAlertIcon->isVisible());
}

TEST_F(InfoPanelTest, ASocketWithoutOwnerCannotBeTerminated)
{
    showRows({ row(1, 443) }, 0);
    showPage(TInfoPanel::ProcessPage);
    EXPECT_FALSE(panel->tbPrcTerminate->isEnabled());
    EXPECT_FALSE(panel->tbPrcRestart->isEnabled());
    EXPECT_FALSE(panel->tbPrcOpenFolder->isEnabled());
    EXPECT_TRUE(panel->lblPrcNote->isVisible());
    EXPECT_TRUE(panel->lblPrcNote->text().startsWith(u"This connection has no owning process"_s));
    // Asked anyway, the command refuses and nothing is signalled (pid 0 would be our own group).
    panel->tbPrcTerminateClick();
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(boxes.all[0].caption, u"Error"_s);
    EXPECT_EQ(window->refreshCount(), 1);
}

TEST_F(InfoPanelTest, PortPageFromAFixtureDatabase)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(u"portdb.ppd"_s);
    ASSERT_TRUE(PortDbBuilder::write(db,
        PortDbBuilder()
            .add(443,
                { "https", "", "HTTP over TLS|second line",
                    "**Trojan A%%http://a.test/**Trojan B%%https://b.test/", "", "", "\"a note\"" })
            .add(40001, { "local", "", "a local service", "", "", "", "" })
            .bytes()));
    panel->setPortDatabase(db);
    showRows({ row(1, 443), row(2, 9999) }, 0);
    showPage(TInfoPanel::PortPage);
    EXPECT_EQ(panel->memRemotePortInfo->toPlainText(),
        u"Port 443\n[https]\nHTTP over TLS\nsecond line\n\na note"_s);
    EXPECT_EQ(panel->lblRportTroj->text(), u"Trojans using Port 443:"_s);
    ASSERT_EQ(panel->lstRportTrojs->count(), 2);
    EXPECT_EQ(panel->lstRportTrojs->item(0)->text(), u"Trojan A"_s);
    EXPECT_EQ(panel->lstRportTrojs->item(1)->text(), u"Trojan B"_s);
    EXPECT_EQ(panel->rportStrHolder, QStringList({ u"http://a.test/"_s, u"https://b.test/"_s }));
    EXPECT_TRUE(panel->lstRportTrojs->isVisible());
    // A port without trojans hides the label and the list.
    EXPECT_EQ(panel->memLocalPortInfo->toPlainText(), u"Port 40001\n[local]\na local service\n\n"_s);
    EXPECT_FALSE(panel->lstLPortTrojs->isVisible());
    EXPECT_FALSE(panel->lblLportTroj->isVisible());
    // Clicking a trojan opens its link.
    emit panel->lstRportTrojs->itemClicked(panel->lstRportTrojs->item(1));
    ASSERT_EQ(launcher.urls.size(), 1);
    EXPECT_EQ(launcher.urls[0], u"https://b.test/"_s);

    // A port that is not found clears the previous port's trojans.
    listView(window)->SetItemIndex(1);
    window->lvChange();
    EXPECT_EQ(panel->memRemotePortInfo->toPlainText(), u"Port 9999 not found."_s);
    EXPECT_EQ(panel->lstRportTrojs->count(), 0);
    EXPECT_FALSE(panel->lstRportTrojs->isVisible());
    EXPECT_TRUE(panel->rportStrHolder.isEmpty());
}

TEST_F(InfoPanelTest, LiveLoopbackConnectionOfAChildProcess)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QProcess child;
    child.start(u"/usr/bin/python3"_s,
        { u"-c"_s,
            u"import socket,sys,time\n"
            "s=socket.create_connection(('127.0.0.1',int(sys.argv[1])))\n"
            "print(s.getsockname()[1],flush=True)\n"
            "time.sleep(1000)"_s,
            QString::number(server.serverPort()) });
    ASSERT_TRUE(child.waitForStarted(5000));
    ASSERT_TRUE(child.waitForReadyRead(10000));
    const int childPort = child.readLine().trimmed().toInt();
    ASSERT_GT(childPort, 0);
    ASSERT_TRUE(server.waitForNewConnection(5000));

    program->table().setSource(nullptr); // the system's own tables
    TestSettings().useAdvApi = true;
    window->tb1Click();
    ASSERT_TRUE(selectConnection(childPort, server.serverPort()));
    const TConnection* c = window->listPane().selectedConnection();
    ASSERT_EQ(c->ProcessID, quint32(child.processId()));
    const QString exe
        = QFileInfo(u"/proc/"_s + QString::number(child.processId()) + u"/exe"_s).symLinkTarget();

    showPage(TInfoPanel::ConnectionPage);
    EXPECT_EQ(panel->infIP->text(), u"127.0.0.1"_s);
    EXPECT_EQ(panel->infRPort->text(), QString::number(server.serverPort()));
    EXPECT_EQ(panel->infLPort->text(), QString::number(childPort));
    EXPECT_EQ(panel->infProc->text(), QFileInfo(exe).fileName());

    showPage(TInfoPanel::ProcessPage);
    EXPECT_EQ(panel->edPrcExePath->text(), exe);
    EXPECT_EQ(panel->edPrcExeFile->text(), QFileInfo(exe).fileName());
    EXPECT_EQ(panel->tbPrcGoogle->text(), u"Google for "_s + QFileInfo(exe).fileName());
    EXPECT_TRUE(panel->tbPrcTerminate->isEnabled());
    EXPECT_TRUE(panel->tbPrcRestart->isEnabled());
    EXPECT_FALSE(panel->lblPrcNote->isVisible());

    // Open Containing Folder opens the executable's folder.
    panel->tbPrcOpenFolder->click();
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0], QUrl::fromLocalFile(QFileInfo(exe).absolutePath()));

    // Cancel leaves it running; OK ends it and refreshes.
    TestSettings().DontWarnOnTerminate = false;
    boxes.answer = MsgBox::kIdCancel;
    panel->tbPrcTerminate->click();
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(boxes.all[0].caption, u"Confirm"_s);
    EXPECT_TRUE(boxes.all[0].text.startsWith(u"Killing a process can cause undesired results"_s));
    EXPECT_FALSE(child.waitForFinished(200));
    boxes.answer = MsgBox::kIdOk;
    const int refreshes = window->refreshCount();
    panel->tbPrcTerminate->click();
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(window->refreshCount(), refreshes + 1);
}

TEST_F(InfoPanelTest, ASocketWhoseOwnerThisUserMayNotSeeIsNotCalledOwnerless)
{
    // A child process this user may not look into: it makes itself non-dumpable, so no other
    // process of its user may read its sockets (and root runs the refresh as an ordinary user).
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QProcess child;
    child.start(u"/usr/bin/python3"_s,
        { u"-c"_s,
            u"import ctypes,socket,sys,time\n"
            "ctypes.CDLL(None).prctl(4,0,0,0,0)\n" // PR_SET_DUMPABLE 0
            "s=socket.create_connection(('127.0.0.1',int(sys.argv[1])))\n"
            "print(s.getsockname()[1],flush=True)\n"
            "time.sleep(1000)"_s,
            QString::number(server.serverPort()) });
    ASSERT_TRUE(child.waitForStarted(5000));
    ASSERT_TRUE(child.waitForReadyRead(10000));
    const int childPort = child.readLine().trimmed().toInt();
    ASSERT_GT(childPort, 0);
    ASSERT_TRUE(server.waitForNewConnection(5000));
    // A time-wait socket, which no process holds any more.
    const LiveSockets::Fd listener = LiveSockets::tcpListener();
    const int listenerPort = LiveSockets::localPort(listener.get());
    int waitingPort = 0;
    {
        auto [client, accepted] = LiveSockets::tcpPair(listener.get());
        waitingPort = LiveSockets::localPort(client.get());
        client.reset(); // the side that closes first waits
        accepted.reset();
    }
    auto tables = NetTables::makeLinuxSource();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto r
                = LiveSockets::findTcp(tables->tcpTable(false), quint16(waitingPort), quint16(listenerPort));
            return r && r->state == NetTables::kTcpTimeWait;
        },
        10000));

    program->table().setSource(nullptr); // the system's own tables
    TestSettings().useAdvApi = true;
    {
        AsUnprivilegedUser user;
        window->tb1Click();
    }
    const auto select = [&](int localPort, int remotePort) -> const TConnection* {
        for (int i = 0; i < ConnectionList().Count(); ++i) {
            const TConnection* c = ConnectionList().Items(i);
            if (c->LocalPort == localPort && c->RemotePort == remotePort
                && window->listPane().rowOfEntry(i) >= 0) {
                listView(window)->SetItemIndex(window->listPane().rowOfEntry(i));
                window->lvChange();
                return c;
            }
        }
        return nullptr;
    };
    showPage(TInfoPanel::ConnectionPage);
    const TConnection* hidden = select(childPort, server.serverPort());
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->ProcessID, 0u);
    EXPECT_EQ(panel->infProc->text(),
        u"(another user's process: seeing it needs cap_sys_ptrace and cap_dac_read_search)"_s);
    const TConnection* waiting = select(waitingPort, listenerPort);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->State, NetTables::kTcpTimeWait);
    EXPECT_EQ(panel->infProc->text(), u"(no owning process)"_s);
    child.kill();
    child.waitForFinished(5000);
}

TEST_F(InfoPanelTest, RestartStartsTheSameExecutableWithTheSameArguments)
{
    QTemporaryDir dir;
    RunningCopy copy(u"/bin/sleep"_s, dir.filePath(u"qrv sleeper"_s), { "1000", "5s" });
    ASSERT_GT(copy.pid(), 0);
    RetakeProcessSnapshot();
    TestSettings().DontWarnOnTerminate = true;
    launcher.startForReal = true;
    showRows({ ownedRow(1, 443, quint32(copy.pid())) }, 0);
    showPage(TInfoPanel::ProcessPage);
    ASSERT_TRUE(panel->tbPrcRestart->isEnabled()) << panel->shownProcess().restartRefusal().toStdString();
    const int refreshes = window->refreshCount();
    panel->tbPrcRestart->click();
    EXPECT_TRUE(boxes.all.isEmpty());
    int status = 0;
    ASSERT_EQ(::waitpid(copy.pid(), &status, 0), copy.pid());
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The same file (a blank in its name) with the same arguments, as a list, in its folder.
    ASSERT_EQ(launcher.runs.size(), 1);
    EXPECT_EQ(launcher.runs[0], QStringList({ dir.filePath(u"qrv sleeper"_s), u"1000"_s, u"5s"_s }));
    EXPECT_EQ(launcher.folders, QStringList { QDir::currentPath() });
    EXPECT_EQ(window->refreshCount(), refreshes + 1);
    // It runs on: nothing to say once the watch has looked.
    ASSERT_EQ(launcher.started.size(), 1);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return qApp->findChildren<QTimer*>(u"restartWatch"_s).isEmpty(); }, 10000));
    EXPECT_TRUE(boxes.all.isEmpty());
    EXPECT_EQ(::kill(pid_t(launcher.started[0]), SIGKILL), 0) << "the new copy runs";
}

// A process started in a folder of its own by a relative path with relative arguments ("./x
// ../out"), as a user starts a script: the new copy starts in that folder, so the same words mean
// the same files. A copy that cannot start, or that ends within a second, is reported.
TEST_F(InfoPanelTest, RestartOfAProcessStartedByARelativePath)
{
    // Writes its process id to the file $1; with $2 given, ends at once when that file is there
    // (a second start), else makes it; then runs until killed.
    const QByteArray script = "#!/usr/bin/python3\n"
                              "import os, sys, time\n"
                              "if len(sys.argv) > 2:\n"
                              "    if os.path.exists(sys.argv[2]):\n"
                              "        sys.exit(3)\n"
                              "    open(sys.argv[2], 'w').close()\n"
                              "open(sys.argv[1] + '.tmp', 'w').write(str(os.getpid()))\n"
                              "os.rename(sys.argv[1] + '.tmp', sys.argv[1])\n"
                              "time.sleep(1000)\n";
    enum class Then { Runs, EndsAtOnce, FolderGone };
    const struct {
        const char* what;
        QStringList arguments;
        Then then;
    } cases[] = {
        { "runs in its folder", { u"../pid"_s }, Then::Runs },
        { "the new copy ends at once", { u"../pid"_s, u"../started"_s }, Then::EndsAtOnce },
        { "its folder is gone", { u"../pid"_s }, Then::FolderGone },
    };
    TestSettings().DontWarnOnTerminate = true;
    launcher.startForReal = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"work"_s);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + u"/x.py"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess first;
        first.setWorkingDirectory(folder);
        first.start(u"./x.py"_s, c.arguments);
        ASSERT_TRUE(first.waitForStarted(10000));
        const QString pidFile = dir.filePath(u"pid"_s);
        const auto pidIn = [&] {
            QFile f(pidFile);
            return f.open(QIODevice::ReadOnly) ? f.readAll().toLongLong() : 0;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return pidIn() == first.processId(); }, 10000));
        RetakeProcessSnapshot();
        // A connection of its own for each case.
        showRows({ ownedRow(int(&c - cases) + 1, 443, quint32(first.processId())) }, 0);
        showPage(TInfoPanel::ProcessPage);
        ASSERT_TRUE(panel->tbPrcRestart->isEnabled()) << panel->shownProcess().restartRefusal().toStdString();
        if (c.then == Then::FolderGone) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
        }
        boxes.all.clear();
        launcher.started.clear();
        panel->tbPrcRestart->click();
        ASSERT_TRUE(first.waitForFinished(10000));
        EXPECT_EQ(launcher.folders.last(), folder);
        switch (c.then) {
        case Then::Runs:
            // The copy found its script and its file where the first one did.
            ASSERT_EQ(launcher.started.size(), 1);
            EXPECT_TRUE(QTest::qWaitFor([&] { return pidIn() == launcher.started[0]; }, 10000));
            ASSERT_TRUE(
                QTest::qWaitFor([] { return qApp->findChildren<QTimer*>(u"restartWatch"_s).isEmpty(); }));
            EXPECT_TRUE(boxes.all.isEmpty());
            EXPECT_EQ(::kill(pid_t(launcher.started[0]), SIGKILL), 0);
            break;
        case Then::EndsAtOnce:
            ASSERT_EQ(launcher.started.size(), 1);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.all.isEmpty(); }, 10000));
            EXPECT_EQ(boxes.all[0].caption, u"Error"_s);
            EXPECT_EQ(boxes.all[0].text,
                u"The new process "_s + QString::number(launcher.started[0]) + u" of "_s
                    + panel->shownProcess().exePath() + u" ended within a second of its start."_s);
            break;
        case Then::FolderGone:
            EXPECT_TRUE(launcher.started.isEmpty());
            ASSERT_EQ(boxes.all.size(), 1);
            EXPECT_EQ(boxes.all[0].caption, u"Error"_s);
            EXPECT_TRUE(boxes.all[0].text.startsWith(
                u"Could not start "_s + panel->shownProcess().exePath() + u": "_s))
                << boxes.all[0].text.toStdString();
            EXPECT_TRUE(boxes.all[0].text.contains(u"No such file or directory"_s))
                << boxes.all[0].text.toStdString();
            break;
        }
    }
}

TEST_F(InfoPanelTest, AnEndedProcessIsRefused)
{
    QTemporaryDir dir;
    auto copy = std::make_unique<RunningCopy>(
        u"/bin/sleep"_s, dir.filePath(u"sleeper"_s), std::vector<std::string> { "1000" });
    const pid_t pid = copy->pid();
    ASSERT_GT(pid, 0);
    RetakeProcessSnapshot();
    TestSettings().DontWarnOnTerminate = true;
    showRows({ ownedRow(1, 443, quint32(pid)) }, 0);
    showPage(TInfoPanel::ProcessPage);
    ASSERT_TRUE(panel->tbPrcTerminate->isEnabled());
    copy.reset(); // ended and reaped: its id may go to another process
    panel->tbPrcTerminate->click();
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(boxes.all[0].caption, u"Error"_s);
    EXPECT_EQ(boxes.all[0].flags & MsgBox::kIconError, unsigned(MsgBox::kIconError));
    EXPECT_EQ(boxes.all[0].text, u"Process "_s + QString::number(pid) + u" has ended."_s);
    EXPECT_TRUE(launcher.runs.isEmpty());
}

TEST_F(InfoPanelTest, WebSearchForTheProcessIsEncoded)
{
    QTemporaryDir dir;
    RunningCopy copy(u"/bin/sleep"_s, dir.filePath(u"a b&q=c#d+%e"_s), { "1000" });
    ASSERT_GT(copy.pid(), 0);
    RetakeProcessSnapshot();
    showRows({ ownedRow(1, 443, quint32(copy.pid())) }, 0);
    showPage(TInfoPanel::ProcessPage);
    // The name's "&" shows as it stands and gives the button no mnemonic.
    EXPECT_EQ(shownCaption(panel->tbPrcGoogle->text()), u"Google for a b&q=c#d+%e"_s);
    EXPECT_TRUE(QKeySequence::mnemonic(panel->tbPrcGoogle->text()).isEmpty());
    panel->tbPrcGoogle->click();
    ASSERT_EQ(launcher.urls.size(), 1);
    EXPECT_EQ(launcher.urls[0],
        u"https://search.test/search?hl=en&lr=&ie=UTF-8&oe=UTF-8&q=a%20b%26q%3Dc%23d%2B%25e&btnG=Google+Search"_s);
    // Without a search address the button is hidden.
    TestEndpoints().searchBaseUrl.clear();
    showPage(TInfoPanel::ProcessPage);
    EXPECT_FALSE(panel->tbPrcGoogle->isVisible());
}

TEST_F(InfoPanelTest, LocationPageFilledByAWhoisServer)
{
    FakeWhoisServer whois(
        "NetRange: 10.0.0.0 - 10.255.255.255\r\nOrgName:   Test Net <b>x</b>\r\nCountry: ZZ\r\n");
    IPLookupOptions ip;
    ip.server = Whois::Endpoint { u"127.0.0.1"_s, whois.port() };
    panel->setLookupOptions(ip, {});
    showRows({ row(1, 443) }, 0);
    // The row's host as the page shows it: with a name, the domain lookup may ask for it; with
    // only the address, it may not.
    const struct {
        QString host;
        QString label;
        bool domainLookup;
    } hosts[] = {
        { u"gw.example.test"_s, u"gw.example.test\n(10.0.0.1)"_s, true },
        { u"10.0.0.1"_s, u"10.0.0.1\n(10.0.0.1)"_s, false },
    };
    for (const auto& h : hosts) {
        window->listPane().selectedConnection()->setResolvedRemoteHost(h.host);
        showPage(TInfoPanel::LocationPage);
        EXPECT_EQ(panel->lblIPLookup->text(), h.label);
        EXPECT_EQ(panel->btnDomainLookup->isEnabled(), h.domainLookup) << h.host.toStdString();
    }
    panel->btnIPLookup->click();
    // The window never waits: the answer arrives later, every line as the server sent it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return PendingLookups() == 0; }, 15000));
    EXPECT_EQ(panel->memLocationResult1->toPlainText(),
        u"NetRange: 10.0.0.0 - 10.255.255.255\nOrgName:   Test Net <b>x</b>\nCountry: ZZ"_s);
    EXPECT_EQ(whois.queries(), QList<QByteArray> { "10.0.0.1\r\n" });
}

// Answers as a whois server may send them: one line that is not UTF-8 among UTF-8 ones (each line
// is read on its own), characters that would reorder what the user reads (taken out), one line
// of megabytes (shown cut; a copy of it from the memo keeps it whole, as clicking a line selects
// it) and endless short lines (cut after the memo's line limit, which it says).
TEST_F(InfoPanelTest, LocationPageShowsAnyAnswerSafely)
{
    const QString longValue(3500 * 1024, u'a');
    const struct {
        const char* what;
        QByteArray answer;
        QStringList lines; // the memo's lines in full, or its first ones
        qsizetype maxChars; // what the memo may lay out
        bool cut;
    } cases[] = {
        { "one line of Latin-1",
            "OrgName: gr\xC3\xBC\xC3\x9F\r\nCity: M\xFCnchen\r\nCountry: \xC3\x96sterreich\r\n",
            { u"OrgName: gr\u00fc\u00df"_s, u"City: M\u00fcnchen"_s, u"Country: \u00d6sterreich"_s }, 1000,
            false },
        { "bidirectional and control characters", "OrgName: a\xE2\x80\xAEmoc.evil\x07\tx\r\n",
            { u"OrgName: amoc.evil\tx"_s }, 1000, false },
        { "one line of megabytes", "Descr: " + QByteArray(3500 * 1024, 'a') + "\r\n",
            { u"Descr: "_s + longValue }, 5000, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWhoisServer whois(c.answer);
        IPLookupOptions ip;
        ip.server = Whois::Endpoint { u"127.0.0.1"_s, whois.port() };
        panel->setLookupOptions(ip, {});
        showRows({ row(1, 443) }, 0);
        showPage(TInfoPanel::LocationPage);
        panel->btnIPLookup->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return PendingLookups() == 0 && panel->memLocationResult1->waitingLines() == 0; }, 30000));
        EXPECT_EQ(panel->memLocationResult1->lines(), c.lines);
        EXPECT_LE(panel->memLocationResult1->document()->characterCount(), c.maxChars);
    }
    // Clicking the long line selects its value for copying: the copy holds all of it.
    QTextCursor line(panel->memLocationResult1->document()->firstBlock());
    panel->memLocationResult1->setTextCursor(line);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel->memLocationResult1->viewport(), &release);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->memLocationResult1->textCursor().hasSelection(); }));
    panel->memLocationResult1->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), longValue);

    // Endless short lines: the whole answer within the byte cap, but only the memo's lines kept.
    FakeWhoisServer endless(QByteArray("x\n").repeated(100000));
    IPLookupOptions ip;
    ip.server = Whois::Endpoint { u"127.0.0.1"_s, endless.port() };
    panel->setLookupOptions(ip, {});
    panel->btnIPLookup->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return PendingLookups() == 0 && panel->memLocationResult1->waitingLines() == 0; }, 30000));
    const QStringList lines = panel->memLocationResult1->lines();
    ASSERT_EQ(lines.size(), Whois::kMaxAnswerLines + 1);
    EXPECT_EQ(lines.last(), u"The rest of the answer was cut: it has more than 20,000 lines"_s);
}

TEST_F(InfoPanelTest, WhoisAutomaticAsksOnTheLocationPage)
{
    FakeWhoisServer whois("Country: ZZ\r\n");
    IPLookupOptions ip;
    ip.server = Whois::Endpoint { u"127.0.0.1"_s, whois.port() };
    panel->setLookupOptions(ip, {});
    showRows({ row(1, 443) }, 0);
    showPage(TInfoPanel::ConnectionPage);
    // A row without a domain: asked by its address.
    window->listPane().selectedConnection()->setResolvedRemoteHost(u"10.0.0.1"_s);
    window->action(u"actWhoisAuto"_s)->trigger();
    EXPECT_EQ(panel->currentPage(), int(TInfoPanel::LocationPage));
    EXPECT_TRUE(panel->isOpen());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return panel->memLocationResult1->toPlainText().contains(u"Country: ZZ"_s); }, 15000));
    ASSERT_EQ(whois.queries().size(), 1);
    EXPECT_TRUE(whois.queries()[0].contains("10.0.0.1"));
    EXPECT_TRUE(QTest::qWaitFor([] { return PendingLookups() == 0; }, 15000));
    // A host name without a dot: the domain lookup, which says so at once.
    window->listPane().selectedConnection()->setResolvedRemoteHost(u"intranet"_s);
    window->action(u"actWhoisAuto"_s)->trigger();
    EXPECT_EQ(panel->memLocationResult1->toPlainText(), u"Invalid Domain name: intranet"_s);
    EXPECT_EQ(whois.queries().size(), 1);
}

TEST_F(InfoPanelTest, DomainLookupOfAHostWithoutADot)
{
    showRows({ row(1, 443) }, 0);
    window->listPane().selectedConnection()->setResolvedRemoteHost(u"intranet"_s);
    showPage(TInfoPanel::LocationPage);
    EXPECT_TRUE(panel->btnDomainLookup->isEnabled());
    panel->btnDomainLookup->click();
    EXPECT_EQ(panel->memLocationResult1->toPlainText(), u"Invalid Domain name: intranet"_s);
}

TEST_F(InfoPanelTest, SystemPageShowsTheSystemInformation)
{
    showRows({ row(1, 443) }, 0);
    showPage(TInfoPanel::SystemPage);
    const QString text = panel->memSysInfo->toPlainText();
    EXPECT_TRUE(text.contains(u"Computer Name                  : "_s + program->facts().LocalHostName()))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"Local IP                       : "_s + program->facts().LocalAddress()));
    // Before the NetBIOS lookup has ended the workgroup is unknown.
    EXPECT_TRUE(text.contains(u"Workgroup                      : UNKNOWN"_s));
}

// Through the program's wiring: the NetBIOS lookup of the local address that nothing answers
// (the usual case on Linux) keeps the adapter's own MAC address, and the page shows it; the TCP
// and UDP counters are read for the page whichever page the statistics window shows.
TEST_F(InfoPanelTest, SystemPageShowsTheKeptMacAndTheCountersWhateverTheStatisticsShow)
{
    showRows({ row(1, 443) }, 0);
    program->facts().setLocalAddress(u"127.0.0.1"_s);
    QSignalSpy looked(&program->localNetBIOS(), &LocalNetBIOS::finished);
    emit window->localNetBIOSLookupDue();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !looked.isEmpty(); }, 30000));
    ASSERT_EQ(program->localNetBIOS().facts().MACAddress, u"00-00-00-00-00-00"_s) << "the loopback's own";

    TfrmStats* stats = window->statusArea().statsWindow();
    ASSERT_NE(stats, nullptr);
    stats->pages()->setCurrentIndex(StatsPages::kInterfacePage);
    stats->newstatTimerTimer(); // the window's own reading: its page and the ICMP page only
    showPage(TInfoPanel::SystemPage);
    const QStringList lines = panel->memSysInfo->toPlainText().split(u'\n');
    const auto valueOf = [&](const QString& label) {
        for (const QString& l : lines)
            if (l.startsWith(label))
                return l.mid(33);
        return u"<missing>"_s;
    };
    EXPECT_EQ(valueOf(u"MAC Address"_s), u"00-00-00-00-00-00"_s);
    const QRegularExpression count(u"^[0-9][0-9,.\u00a0\u202f']*$"_s);
    for (const QString& label : { u"TCP Cumulative # of connections"_s, u"UDP Number of Addresses"_s,
             u"Established connections"_s, u"TCP Active Opens"_s })
        EXPECT_TRUE(count.match(valueOf(label)).hasMatch())
            << label.toStdString() << ": " << valueOf(label).toStdString();
}

TEST_F(InfoPanelTest, CollapseKeepsTheOpenHeightAndATabChangeOpens)
{
    showRows({ row(1, 443) }, 0);
    window->setInfoPanelOpen(true);
    QCoreApplication::processEvents();
    const int open = infoPanelPlace(window)->height();
    const int list = listView(window)->height();
    EXPECT_EQ(emptyBand(window), 0);
    panel->btnInfoPanUpDown->click();
    EXPECT_EQ(panel->btnInfoPanUpDown->text(), u"Up"_s);
    EXPECT_FALSE(Settings().InfoPanelUp);
    EXPECT_EQ(Settings().infoPanHeight, open);
    QCoreApplication::processEvents();
    EXPECT_LE(infoPanelPlace(window)->height(), TInfoPanel::kCollapsedHeight);
    // The list takes the height the panel gave up, with no empty band between them.
    EXPECT_EQ(listView(window)->height(), list + open - TInfoPanel::kCollapsedHeight);
    EXPECT_EQ(emptyBand(window), 0);
    panel->setCurrentPage(TInfoPanel::SystemPage);
    EXPECT_EQ(panel->btnInfoPanUpDown->text(), u"Down"_s);
    EXPECT_TRUE(Settings().InfoPanelUp);
    EXPECT_FALSE(panel->memSysInfo->toPlainText().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(infoPanelPlace(window)->height(), open);
    EXPECT_EQ(listView(window)->height(), list);

    // "X" and Show InfoPan flip the panel; closed, the list takes all of its height.
    panel->tbCloseInfoPan->click();
    EXPECT_FALSE(infoPanelPlace(window)->isVisible());
    EXPECT_FALSE(act("actShowInfoPan")->isChecked());
    QCoreApplication::processEvents();
    EXPECT_EQ(listView(window)->height(), list + open);
    EXPECT_EQ(emptyBand(window), 0);
    act("actShowInfoPan")->trigger();
    EXPECT_TRUE(infoPanelPlace(window)->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(infoPanelPlace(window)->height(), open);
    EXPECT_EQ(listView(window)->height(), list);
}

TEST_F(InfoPanelTest, ConnectionInfoWindowAndItsFallback)
{
    showRows({ row(1, 443), row(2, 80) }, 1);
    commands->tb2Click();
    auto* form = window->findChild<TfrmConnInfo*>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), u"Connection Info (#2)"_s);
    EXPECT_EQ(form->infIP->text(), u"10.0.0.2"_s);
    EXPECT_EQ(form->infRPort->text(), u"80"_s);
    EXPECT_EQ(form->lblRecognizedText->text(), u"Click here to recognize this connection"_s);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    QTest::keyClick(form, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChild<TfrmConnInfo*>(), nullptr);

    // The fallback filler: no process id, its button disabled, the age in the clock form.
    TfrmConnInfo fallback(program->settings().values());
    const TConnection entry = *window->listPane().selectedConnection();
    now = now.addSecs(3 * 3600 + 5);
    fallback.fillFallback(entry, 1);
    EXPECT_EQ(fallback.windowTitle(), u"Connection Info (#2)"_s);
    EXPECT_FALSE(fallback.btnProcLookup->isEnabled());
    EXPECT_EQ(fallback.infProc->property("tag").toUInt(), 0u);
    EXPECT_EQ(fallback.lblAwareSince->text(), u"Age: 03:00:05"_s);
    EXPECT_EQ(fallback.infStateDesc->toPlainText(), entry.StateText());
}

TEST_F(InfoPanelTest, ProcessInfoWindowFromTheConnectionMenu)
{
    QTemporaryDir dir;
    RunningCopy copy(u"/bin/sleep"_s, dir.filePath(u"info&sleeper"_s), { "1000" });
    ASSERT_GT(copy.pid(), 0);
    RetakeProcessSnapshot();
    showRows({ ownedRow(1, 443, quint32(copy.pid())) }, 0);
    emit menu(window, "mnuConnection")->aboutToShow();
    ASSERT_TRUE(act("actProcessInfo")->isEnabled());
    act("actProcessInfo")->trigger();
    auto* form = window->findChild<TfrmPrcInfo*>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), u"Process Information"_s);
    EXPECT_EQ(form->edPrcExePath->text(), dir.filePath(u"info&sleeper"_s));
    EXPECT_EQ(form->edPrcExeFile->text(), u"info&sleeper"_s);
    emit form->popActions->aboutToShow();
    EXPECT_EQ(shownCaption(form->GoogleFor->text()), u"Google Search: info&sleeper"_s);
    EXPECT_TRUE(form->actTerminate->isEnabled());

    TestSettings().DontWarnOnTerminate = true;
    form->actTerminate->trigger();
    int status = 0;
    ASSERT_EQ(::waitpid(copy.pid(), &status, 0), copy.pid());
    EXPECT_TRUE(WIFSIGNALED(status));
    QTest::keyClick(form, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChild<TfrmPrcInfo*>(), nullptr);

    // A process whose file can't be found gives no window.
    EXPECT_EQ(commands->ShowProcessInfoWindow(0x7ffffff0u), nullptr);
    ASSERT_FALSE(boxes.all.isEmpty());
    EXPECT_EQ(boxes.all.last().caption, u"Error"_s);
}

TEST(FileIcons, NamesByTypeAndByExtension)
{
    QTemporaryDir dir;
    const QString txt = dir.filePath(u"notes.txt"_s);
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain text\n");
    f.close();
    EXPECT_EQ(GetFileIconNames(txt).fallback, u"text-x-generic"_s);
    EXPECT_EQ(GetFileIconNames(u"/bin/sleep"_s).name, u"application-x-executable"_s);
    const QString desktop = dir.filePath(u"tool.desktop"_s);
    QFile d(desktop);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write("[Desktop Entry]\nName=Tool\nIcon=tool-icon\n");
    d.close();
    EXPECT_EQ(GetFileIconNames(desktop).name, u"tool-icon"_s);
    // A missing file: the table by extension.
    const std::pair<const char16_t*, const char16_t*> table[] = {
        { u"/nowhere/a.TXT", u"text-x-generic" },
        { u"/nowhere/a.exe", u"application-x-executable" },
        { u"/nowhere/a.com", u"application-x-executable" },
        { u"/nowhere/a.bat", u"text-x-script" },
        { u"/nowhere/a.ini", u"text-x-generic" },
        { u"/nowhere/a.doc", u"x-office-document" },
        { u"/nowhere/a.hlp", u"help-contents" },
        { u"/nowhere/a.ttf", u"font-x-generic" },
        { u"/nowhere/a.dll", u"application-x-sharedlib" },
        { u"/nowhere/a.xyz", u"unknown" },
    };
    for (const auto& [path, icon] : table) {
        const FileIconNames names = GetFileIconNames(QString::fromUtf16(path));
        EXPECT_TRUE(names.name.isEmpty());
        EXPECT_EQ(names.fallback, QString::fromUtf16(icon)) << QString::fromUtf16(path).toStdString();
    }
}

TEST(TerminateTexts, SystemTextsAndTheProcessGone)
{
    EXPECT_EQ(TerminateErrorText(12, EPERM), u"Operation not permitted"_s);
    EXPECT_EQ(TerminateErrorText(12, ESRCH), u"Process 12 has ended."_s);
    EXPECT_TRUE(TerminateErrorText(12, ESTALE).startsWith(u"Process 12 is no longer the process shown"_s));
}

TEST(MemoSelection, FromTheColon)
{
    EXPECT_EQ(LocationSelectionStart(u"OrgName:    Test"_s), 12);
    EXPECT_EQ(LocationSelectionStart(u"no colon"_s), -1);
    EXPECT_EQ(SystemSelectionStart(u"Local IP   : 1.2.3.4"_s), 13);
    EXPECT_EQ(SystemSelectionStart(u"x:"_s), 2);
}

} // namespace

namespace {

TEST_F(InfoPanelTest, SplitterMoveAndWindowResizeKeepThePanelHeight)
{
    showRows({ row(1, 443) }, 0);
    window->resize(900, 700);
    window->setInfoPanelOpen(true);
    QCoreApplication::processEvents();
    // Dragging the splitter while open keeps the new height.
    const QList<int> sizes = splitter(window)->sizes();
    splitter(window)->setSizes({ sizes[0] - 40, sizes[1] + 40 });
    emit splitter(window)->splitterMoved(sizes[0] - 40, 1);
    EXPECT_EQ(Settings().infoPanHeight, infoPanelPlace(window)->height());
    // A window too low for the panel: the panel gets the window's height less 100.
    TestSettings().infoPanHeight = 400;
    window->resize(900, 450);
    QCoreApplication::processEvents();
    EXPECT_EQ(Settings().infoPanHeight, window->height() - 100);
}

} // namespace

namespace {

// The process list as a /proc tree of the test's own, for the length of a test.
struct FakeProcessList {
    explicit FakeProcessList(const QString& root)
    {
        CurrentProcessSnapshot() = Processes::ProcessSnapshot(root);
    }
    ~FakeProcessList()
    {
        CurrentProcessSnapshot() = Processes::ProcessSnapshot();
        RetakeProcessSnapshot();
    }
};

TEST_F(InfoPanelTest, AProcessWhoseIdNowBelongsToAnotherIsRefused)
{
    QTemporaryDir dir;
    RunningCopy copy(u"/bin/sleep"_s, dir.filePath(u"sleeper"_s), { "1000" });
    ASSERT_GT(copy.pid(), 0);
    // The last refresh saw an earlier process under this id: another start time.
    QTemporaryDir proc;
    const QString pid = QString::number(copy.pid());
    ASSERT_TRUE(QDir(proc.path()).mkpath(pid));
    QFile stat(proc.filePath(pid + u"/stat"_s));
    ASSERT_TRUE(stat.open(QIODevice::WriteOnly));
    stat.write(pid.toLatin1() + " (sleeper) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 1 0 0\n");
    stat.close();
    ASSERT_TRUE(QFile::link(dir.filePath(u"sleeper"_s), proc.filePath(pid + u"/exe"_s)));
    FakeProcessList list(proc.path());
    TestSettings().DontWarnOnTerminate = true;
    showRows({ ownedRow(1, 443, quint32(copy.pid())) }, 0);
    showPage(TInfoPanel::ProcessPage);
    EXPECT_FALSE(panel->tbPrcTerminate->isEnabled());
    EXPECT_FALSE(panel->tbPrcRestart->isEnabled());
    EXPECT_TRUE(
        panel->lblPrcNote->text().startsWith(u"Process "_s + pid + u" is no longer the process shown"_s))
        << panel->lblPrcNote->text().toStdString();
    panel->tbPrcTerminateClick();
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(boxes.all[0].caption, u"Error"_s);
    EXPECT_EQ(boxes.all[0].text, panel->lblPrcNote->text());
    // The process that has the id now was left alone.
    EXPECT_EQ(::waitpid(copy.pid(), nullptr, WNOHANG), 0);
    EXPECT_EQ(::kill(copy.pid(), 0), 0);
}

} // namespace

namespace {

TEST_F(InfoPanelTest, FocusQueryItemsStartALookupOfTheirNetwork)
{
    FakeWhoisServer whois("Test Org TESTORG (NET-10-0-0-0-1) 10.0.0.0 - 10.255.255.255\r\n"
                          "AT&T Services ATT (NET-10-0-0-0-2) 10.0.0.0 - 10.0.255.255\r\n");
    IPLookupOptions ip;
    ip.server = Whois::Endpoint { u"127.0.0.1"_s, whois.port() };
    panel->setLookupOptions(ip, {});
    showRows({ row(1, 443) }, 0);
    showPage(TInfoPanel::LocationPage);
    EXPECT_FALSE(panel->tbFocusQuery->isVisible());
    panel->btnIPLookup->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->tbFocusQuery->isVisible(); }, 15000));
    const QList<QAction*> items = panel->popFocusQuery->actions();
    ASSERT_EQ(items.size(), 2);
    // The organisation's "&" shows as it stands.
    EXPECT_EQ(shownCaption(items[1]->text()), u"AT&T Services ATT"_s);
    EXPECT_EQ(items[1]->statusTip(), u"NET-10-0-0-0-2"_s);
    ASSERT_TRUE(QTest::qWaitFor([] { return PendingLookups() == 0; }, 15000));
    items[1]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return whois.queries().size() == 2; }, 15000));
    EXPECT_TRUE(whois.queries()[1].contains("NET-10-0-0-0-2"));
    EXPECT_TRUE(QTest::qWaitFor([] { return PendingLookups() == 0; }, 15000));
}

TEST_F(InfoPanelTest, SettingsOpenOrCollapseThePanel)
{
    TestSettings().InfoPanelUp = false;
    program->ApplySettings();
    EXPECT_FALSE(panel->isOpen());
    EXPECT_EQ(panel->btnInfoPanUpDown->text(), u"Up"_s);
    EXPECT_EQ(infoPanelPlace(window)->maximumHeight(), TInfoPanel::kCollapsedHeight);
    TestSettings().InfoPanelUp = true;
    program->ApplySettings();
    EXPECT_TRUE(panel->isOpen());
    EXPECT_EQ(panel->btnInfoPanUpDown->text(), u"Down"_s);
}

} // namespace

namespace {

// The program started as the user starts it (its start-up routine, then the window shown at the size
// start-up gives it), on a scripted table.
class InfoPanelStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source.tcp.rows = { TestTcpRow(1, 443), TestTcpRow(2, 80), TestTcpRow(3, 22) };
        ASSERT_TRUE(SaveSettings());
    }
    TfrmMain& start()
    {
        TfrmMain& window = quiet.start(&source).mainWindow();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return window;
    }
    // The splitter dragged until the panel is height high, as the user drags it.
    static void dragPanelTo(TfrmMain& window, int height)
    {
        QSplitter* split = splitter(&window);
        QSplitterHandle* handle = split->handle(1);
        const QPoint grip(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(0, infoPanelPlace(&window)->height() - height));
        QTest::mouseRelease(
            handle, Qt::LeftButton, {}, grip + QPoint(0, infoPanelPlace(&window)->height() - height));
    }

    NetTables::FakeNetTableSource source;
    QuietProgram quiet;
};

TEST_F(InfoPanelStartTest, TheFirstStartFillsThePanelAndGivesTheListAtLeastItsHeight)
{
    TfrmMain& window = start();
    EXPECT_EQ(window.size(), DesignScale::scaled(QSize(770, 510)));
    // Row 1 is selected and the panel shows it before any refresh.
    TInfoPanel* panel = MainWindowParts::infoPanel(&window);
    ASSERT_EQ(
        window.listPane().selectedConnection(), ConnectionList().Items(window.listPane().entryOfRow(0)));
    EXPECT_EQ(panel->infIP->text(), u"10.0.0.1"_s);
    EXPECT_EQ(panel->infRPort->text(), u"443"_s);
    EXPECT_EQ(panel->infState->text(), u"Established"_s);
    // The panel has its first height, and the list at least as much.
    EXPECT_EQ(infoPanelPlace(&window)->height(), 251);
    EXPECT_GE(listView(&window)->height(), infoPanelPlace(&window)->height());
    EXPECT_EQ(emptyBand(&window), 0);
}

TEST_F(InfoPanelStartTest, TheSplitComesBackAtTheNextStart)
{
    struct Case {
        const char* what;
        int height; // the panel dragged to about this height
        bool collapse;
    };
    const Case cases[] = {
        { "a lower panel", 160, false },
        { "a higher panel", 330, false },
        { "collapsed after the drag", 200, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmMain& window = start();
        dragPanelTo(window, c.height);
        const int dragged = infoPanelPlace(&window)->height();
        EXPECT_NEAR(dragged, c.height, 2) << "the handle follows the pointer";
        EXPECT_EQ(Settings().infoPanHeight, dragged);
        if (c.collapse)
            MainWindowParts::infoPanel(&window)->btnInfoPanUpDown->click();
        QCoreApplication::processEvents();
        const int list = listView(&window)->height();
        quiet.program->ShutDownProgram();
        quiet.program.reset();

        TfrmMain& again = start();
        EXPECT_EQ(MainWindowParts::infoPanel(&again)->isOpen(), !c.collapse);
        EXPECT_EQ(infoPanelPlace(&again)->height(), c.collapse ? TInfoPanel::kCollapsedHeight : dragged);
        EXPECT_EQ(listView(&again)->height(), list);
        EXPECT_EQ(emptyBand(&again), 0);
        // Opened again, the panel has the dragged height.
        if (c.collapse) {
            MainWindowParts::infoPanel(&again)->btnInfoPanUpDown->click();
            QCoreApplication::processEvents();
            EXPECT_EQ(infoPanelPlace(&again)->height(), dragged);
        }
        quiet.program->ShutDownProgram();
        quiet.program.reset();
        // The next case starts from the first start's layout.
        TestSettings() = SettingsValues {};
        ASSERT_TRUE(SaveSettings());
    }
}

} // namespace
