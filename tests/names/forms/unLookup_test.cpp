// The lookup tools window, offscreen: its pages, the prefill, the buttons' rules, the tools run
// against peers on 127.0.0.1, closing mid-run, and the stored histories.
#include "names/forms/unLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "controls/extended/AnswerMemo.h"
#include "core/Settings.h"
#include "framework/InputBox.h"
#include "framework/MessageBox.h"
#include "framework/Problems.h"
#include "names/LookupCache.h"
#include "tests/names/FakeResolver.h"
#include "tests/names/FakeWhoisServer.h"
#include "tests/names/SocketPeers.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

class LookupWindowTest : public ::testing::Test {
protected:
    LookupWindowTest()
    {
        QFile ini(dir.filePath(u"OnlineTools.ini"_s));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[OnlineTools]\r\nSecond=https://second.test/\r\nFirst=\r\n");
        ini.close();
        window = std::make_unique<TfrmLookup>(
            cache, launcher, dir.filePath(u"OnlineTools.ini"_s), store.sections(u"Combos"_s));
    }
    ~LookupWindowTest() override { window.reset(); }

    QStringList memoLines(const QPlainTextEdit* memo) const { return memo->toPlainText().split(u'\n'); }
    bool waitTool(int tab)
    {
        QSignalSpy spy(window.get(), &TfrmLookup::toolFinished);
        return waitFor([&] {
            for (const QList<QVariant>& args : spy)
                if (args.at(0).toInt() == tab)
                    return true;
            return false;
        });
    }

    TempHome home;
    QTemporaryDir dir;
    FakeResolver resolver;
    NameCache cache { NameCache::Options { resolver.resolver(), 4, {} } };
    RecordingLauncher launcher;
    MessageBoxRecorder boxes;
    // Where the program's settings store keeps the window's histories.
    SettingsStore store;
    std::unique_ptr<TfrmLookup> window;
};

} // namespace

TEST_F(LookupWindowTest, EightTabsEachShowingItsPage)
{
    const QStringList captions = { u"TraceRoute"_s, u"WhoIs"_s, u"Finger"_s, u"NS lookup"_s, u"WebSearch"_s,
        u"Server Version"_s, u"NB Lookup"_s, u"Online Tools"_s };
    ASSERT_EQ(window->tabs->count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(window->tabs->tabText(i), captions[i]);
        window->tabs->setCurrentIndex(i);
        EXPECT_EQ(window->nb->currentIndex(), i + 1);
    }
    EXPECT_EQ(window->TracePageHost()->objectName(), u"tracePageHost"_s);
    EXPECT_EQ(window->nb->widget(1), window->TracePageHost());
    EXPECT_EQ(window->windowTitle(), u"Lookup Tools"_s);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(LookupWindowTest, ShowLookupToolsPrefillsEveryToolAndShowsTheFirstTab)
{
    QSignalSpy trace(window.get(), &TfrmLookup::traceAddressPrefilled);
    window->selectTab(TfrmLookup::kDnsTab);
    window->ShowLookupTools(u"10.1.2.3"_s, u"www.example.com"_s);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->currentTab(), TfrmLookup::kTraceTab);
    ASSERT_EQ(trace.size(), 1);
    EXPECT_EQ(trace[0][0].toString(), u"10.1.2.3"_s);
    EXPECT_EQ(window->cboWhoisQuery->currentText(), u"example.com"_s);
    EXPECT_EQ(window->cboWhoisServer->currentText(), u"whois.networksolutions.com"_s);
    EXPECT_EQ(window->cboFingerQuery->currentText(), u"www@example.com"_s);
    EXPECT_EQ(window->cboDnsQuery->currentText(), u"www.example.com"_s);
    EXPECT_EQ(window->webQuery->text(), u"www.example.com"_s);
    EXPECT_EQ(window->cboNetspyAddr->currentText(), u"www.example.com"_s);
    EXPECT_EQ(window->cboNbLookup->currentText(), u"10.1.2.3"_s);
    // Empty arguments change nothing.
    window->ShowLookupTools(QString(), QString());
    EXPECT_EQ(trace.size(), 1);
    EXPECT_EQ(window->cboWhoisQuery->currentText(), u"example.com"_s);
}

TEST_F(LookupWindowTest, ButtonsFollowTheirTextsAndEnterPressesThem)
{
    window->show();
    window->cboDnsQuery->setCurrentText(QString());
    EXPECT_FALSE(window->btnDnsGo->isEnabled());
    window->cboWhoisQuery->setCurrentText(u"x"_s);
    window->cboWhoisServer->setCurrentText(QString());
    EXPECT_FALSE(window->btnWhoisGo->isEnabled());
    window->cboWhoisServer->setCurrentText(u"whois.test"_s);
    EXPECT_TRUE(window->btnWhoisGo->isEnabled());

    window->selectTab(TfrmLookup::kWebTab);
    window->webQuery->setText(u"a b&c#"_s);
    QTest::keyClick(window->webQuery, Qt::Key_Return);
    ASSERT_EQ(launcher.urls.size(), 1);
    EXPECT_EQ(launcher.urls[0], u"https://www.google.com/search?q=a+b%26c%23"_s);
    EXPECT_TRUE(window->isVisible()) << "Enter must not close the window";
}

TEST_F(LookupWindowTest, WebSearchOpensTheChosenPortalAndMinimisesTheProgram)
{
    QSignalSpy minimize(window.get(), &TfrmLookup::minimizeProgram);
    window->webQuery->setText(u"50% off"_s);
    window->webRg[5]->setChecked(true);
    window->webBtnGo->click();
    ASSERT_EQ(launcher.urls.size(), 1);
    EXPECT_EQ(launcher.urls[0], u"https://www.bing.com/search?q=50%25+off"_s);
    EXPECT_EQ(minimize.size(), 1);
}

TEST_F(LookupWindowTest, OnlineToolsListInFileOrderAndOpen)
{
    ASSERT_EQ(window->olb->count(), 2);
    EXPECT_EQ(window->olb->item(0)->text(), u"Second"_s);
    EXPECT_EQ(window->olb->item(1)->text(), u"First"_s);
    window->olbClick(window->olb->item(1));
    window->olbClick(window->olb->item(0));
    EXPECT_EQ(launcher.urls, (QStringList { u"https://www.google.com/"_s, u"https://second.test/"_s }));

    QFile ini(dir.filePath(u"OnlineTools.ini"_s));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[OnlineTools]\r\nOnly=https://only.test/\r\n");
    ini.close();
    window->btnReloadTools->click();
    ASSERT_EQ(window->olb->count(), 1);
    EXPECT_EQ(window->olb->item(0)->text(), u"Only"_s);
    window->btnEditTools->click();
    EXPECT_EQ(launcher.opened.last(), QUrl::fromLocalFile(dir.filePath(u"OnlineTools.ini"_s)));
}

// Regression: with no list of the user's own, "Edit Online Tools..." opened a file that does not
// exist, and a file no program opens looked opened. The user's own list is made first (a copy of the
// shipped one, mode 0600); what cannot be opened is said in a box.
TEST_F(LookupWindowTest, EditingOnlineToolsMakesTheUsersOwnListAndSaysWhatCannotBeOpened)
{
    const QString own = dir.filePath(u"own/OnlineTools.ini"_s);
    TfrmLookup fresh(cache, launcher, own, store.sections(u"Combos"_s));
    fresh.btnEditTools->click();
    ASSERT_TRUE(QFile::exists(own));
    EXPECT_EQ(QFile(own).permissions()
            & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
    EXPECT_EQ(launcher.opened.last(), QUrl::fromLocalFile(own));
    EXPECT_TRUE(boxes.lines.isEmpty());
    // A list the user changed is kept as it is.
    QFile edited(own);
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write("[OnlineTools]\nMine=https://mine.test/\n");
    edited.close();
    fresh.btnEditTools->click();
    fresh.btnReloadTools->click();
    ASSERT_EQ(fresh.olb->count(), 1);
    EXPECT_EQ(fresh.olb->item(0)->text(), u"Mine"_s);

    launcher.openResult = false;
    fresh.btnEditTools->click();
    launcher.openResult = true;
    launcher.handlerFailure = u"/usr/bin/xdg-open: 882: x-terminal-emulator: not found"_s;
    fresh.btnEditTools->click();
    EXPECT_TRUE(QTest::qWaitFor([this] { return boxes.lines.size() == 2; }, 5000));
    EXPECT_EQ(boxes.lines,
        (QStringList { u"Quorvel: The online tools list "_s + own
                + u" could not be opened: no program on this machine opens it"_s,
            u"Quorvel: The online tools list "_s + own
                + u" could not be opened: /usr/bin/xdg-open: 882: x-terminal-emulator: not found"_s }));
}

// An online tools file that is there but cannot be read (a FIFO, a folder, a device, a file too
// large): the list is empty and the user is told which file and why, at once and on Reload.
TEST_F(LookupWindowTest, AnUnreadableOnlineToolsFileIsReported)
{
    QStringList problems;
    const Problems::Sink old = Problems::setSink([&](const QString& text) { problems.append(text); });
    for (const HostileFiles::Case& c : HostileFiles::all()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir other;
        const QString file = HostileFiles::make(other.filePath(u"OnlineTools.ini"_s), c.kind);
        ASSERT_FALSE(file.isEmpty());
        problems.clear();
        TfrmLookup tools(cache, launcher, file, store.sections(u"Combos"_s));
        EXPECT_EQ(tools.olb->count(), 0);
        tools.btnReloadTools->click();
        ASSERT_EQ(problems.size(), 2);
        EXPECT_TRUE(problems[0].startsWith(u"Could not read "_s + file + u": "_s))
            << problems[0].toStdString();
        EXPECT_GT(problems[0].size(), (u"Could not read "_s + file + u": "_s).size() + 3)
            << "with the reason";
    }
    // The readable file of the fixture, and a missing one, are no problem.
    problems.clear();
    window->btnReloadTools->click();
    TfrmLookup none(cache, launcher, dir.filePath(u"none.ini"_s), store.sections(u"Combos"_s));
    EXPECT_TRUE(problems.isEmpty());
    Problems::setSink(old);
}

TEST_F(LookupWindowTest, WhoisRunsAgainstTheServerTypedAndReturnsItsButton)
{
    FakeWhoisServer server(QByteArray("% answer\r\n"));
    window->show();
    window->cboWhoisQuery->setCurrentText(u"example.com"_s);
    window->cboWhoisServer->setCurrentText(u"127.0.0.1:"_s + QString::number(server.port()));
    window->btnWhoisGo->click();
    EXPECT_EQ(window->btnWhoisGo->text(), u"S&top"_s);
    EXPECT_FALSE(window->cboWhoisQuery->isEnabled());
    ASSERT_TRUE(waitTool(TfrmLookup::kWhoisTab));
    EXPECT_EQ(server.queries(), QList<QByteArray> { "example.com\r\n" });
    EXPECT_TRUE(memoLines(window->Memo1).contains(u"% answer"_s));
    EXPECT_EQ(window->btnWhoisGo->text(), u"&Go"_s);
    EXPECT_TRUE(window->cboWhoisQuery->isEnabled());
    EXPECT_EQ(window->StatusText(0), u"Disconnected"_s);
    EXPECT_EQ(window->cboWhoisQuery->itemText(0), u"example.com"_s);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A port that is not a number: nothing is asked, nothing is shown, the button stays.
    window->cboWhoisServer->setCurrentText(u"127.0.0.1:4x"_s);
    window->btnWhoisGo->click();
    EXPECT_EQ(window->btnWhoisGo->text(), u"&Go"_s);
    EXPECT_TRUE(window->Memo1->toPlainText().isEmpty());
    EXPECT_EQ(server.connections(), 1);
}

namespace {

// The window's event loop as the user feels it, from a timer that asks for a tick every frame
// (16 ms) while the test waits: the largest stretch of the thread's own CPU time between two ticks
// (work done without coming back to the loop, which a busy machine does not lengthen), and the
// largest gap between ticks on the clock (which a busy machine does).
class FrameWatch {
public:
    FrameWatch()
    {
        m_timer.setInterval(16);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_largest = qMax(m_largest, m_since.restart());
            const qint64 cpu = threadCpuMs();
            m_largestBusy = qMax(m_largestBusy, cpu - m_cpuAtTick);
            m_cpuAtTick = cpu;
        });
        m_since.start();
        m_cpuAtTick = threadCpuMs();
        m_timer.start();
    }
    qint64 largestBusyMs() const { return qMax(m_largestBusy, threadCpuMs() - m_cpuAtTick); }
    qint64 largestGapMs() const { return qMax(m_largest, m_since.elapsed()); }

private:
    static qint64 threadCpuMs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_largest = 0;
    qint64 m_largestBusy = 0;
    qint64 m_cpuAtTick = 0;
};

// A window does a frame's work at a time; a loaded machine is given far more than that, but nothing
// near the seconds a peer could take from it. On the clock, a loaded machine may keep the window
// from running for a while: only a wait of many seconds (a read that blocks) is a fault there.
// AddressSanitizer multiplies the cost of fresh memory: the frame that takes in the line of 3.5 MB
// below (its bytes copied, then decoded into a new text of 7 MB) took about 130 ms of the thread's
// time without it and up to 1,024 ms with it while the machine's other CPUs were busy.
// GCC says so with __SANITIZE_ADDRESS__, clang with __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QRV_TEST_UNDER_ASAN
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QRV_TEST_UNDER_ASAN)
constexpr qint64 kGenerousFrameMs = 3000;
#else
constexpr qint64 kGenerousFrameMs = 1000;
#endif
constexpr qint64 kLongestWaitMs = 15000;

} // namespace

// Peers that send as fast as the loopback carries: endless short lines (every line once cost a
// signal, a memo append and three status labels, all inside one read loop) and one line of
// megabytes (laid out whole at every paint). The window keeps answering, the memo keeps a bounded
// number of lines and characters and says that the rest was cut, and a cut line is copied whole.
TEST_F(LookupWindowTest, AFastLargeAnswerNeverHoldsTheWindow)
{
    const QByteArray longLine = QByteArray(3500 * 1024, 'a') + "\r\n";
    const struct {
        const char* what;
        int tab;
        FakeWhoisServer::Mode mode;
        qsizetype maxLines; // what the memo may keep
        qsizetype maxChars; // what it may lay out
    } cases[] = {
        { "whois, endless short lines", TfrmLookup::kWhoisTab, FakeWhoisServer::Mode::EndlessLines, 20010,
            100000 },
        { "finger, endless short lines", TfrmLookup::kFingerTab, FakeWhoisServer::Mode::EndlessLines, 20010,
            100000 },
        { "server version, one long line", TfrmLookup::kServerTab, FakeWhoisServer::Mode::Answer, 10, 5000 },
    };
    window->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWhoisServer server(longLine, c.mode);
        // The byte cap as it always was: a peer may send this much, in lines as short as it likes.
        LookupTools::Limits limits;
        limits.maxBytes = 512 * 1024 + longLine.size();
        window->whois->setLimits(limits);
        window->finger->setLimits(limits);
        window->probe->setLimits(limits);
        window->finger->setPort(server.port());
        window->probe->setPort(server.port());
        TAnswerMemo* memo = c.tab == TfrmLookup::kWhoisTab ? window->Memo1
            : c.tab == TfrmLookup::kFingerTab              ? window->memFinger
                                                           : window->memNetspy;
        QSignalSpy finished(window.get(), &TfrmLookup::toolFinished);
        FrameWatch frames;
        window->selectTab(c.tab);
        if (c.tab == TfrmLookup::kWhoisTab) {
            window->cboWhoisQuery->setCurrentText(u"q"_s);
            window->cboWhoisServer->setCurrentText(u"127.0.0.1:"_s + QString::number(server.port()));
            window->btnWhoisGo->click();
        } else if (c.tab == TfrmLookup::kFingerTab) {
            window->cboFingerQuery->setCurrentText(u"joe@127.0.0.1"_s);
            window->btnFingerGo->click();
        } else {
            window->cboNetspyAddr->setCurrentText(u"127.0.0.1"_s);
            window->btnNetspyGo->click();
        }
        ASSERT_TRUE(waitFor([&] { return !finished.isEmpty() && memo->waitingLines() == 0; }, 120000));
        EXPECT_LT(frames.largestBusyMs(), kGenerousFrameMs);
        EXPECT_LT(frames.largestGapMs(), kLongestWaitMs);
        const QStringList lines = memo->lines();
        EXPECT_LE(lines.size(), c.maxLines);
        EXPECT_LE(memo->document()->characterCount(), c.maxChars);
        if (c.mode == FakeWhoisServer::Mode::EndlessLines) {
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
                return l.contains(u"the rest of the answer was cut"_s, Qt::CaseInsensitive);
            })) << lines.mid(lines.size() - 4).join(u'|').toStdString();
        } else {
            // Shown cut; the copy of the whole memo keeps every character of the line.
            ASSERT_TRUE(lines.contains(QString(3500 * 1024, u'a')));
            memo->selectAll();
            memo->copy();
            EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QString(3500 * 1024, u'a')));
            QGuiApplication::clipboard()->clear();
        }
    }
}

// Finger and Server Version: the button waits for a query, becomes the Stop while the tool runs,
// and Stop ends the query at once.
TEST_F(LookupWindowTest, FingerAndServerVersionHaveAStop)
{
    FakeWhoisServer silent(QByteArray(), FakeWhoisServer::Mode::Silent);
    window->finger->setPort(silent.port());
    window->probe->setPort(silent.port());
    window->show();
    const struct {
        int tab;
        QComboBox* query;
        QPushButton* button;
        QString query_text;
        QString caption;
    } cases[] = {
        { TfrmLookup::kFingerTab, window->cboFingerQuery, window->btnFingerGo, u"joe@127.0.0.1"_s,
            u"&Finger"_s },
        { TfrmLookup::kServerTab, window->cboNetspyAddr, window->btnNetspyGo, u"127.0.0.1"_s,
            u"&Find Server Version"_s },
    };
    int connections = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        window->selectTab(c.tab);
        c.query->setCurrentText(QString());
        EXPECT_FALSE(c.button->isEnabled());
        c.query->setCurrentText(c.query_text);
        EXPECT_TRUE(c.button->isEnabled());
        c.button->click();
        EXPECT_EQ(c.button->text(), u"S&top"_s);
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        ASSERT_TRUE(waitFor([&] { return silent.connections() == connections + 1; }));
        ++connections;
        QSignalSpy finished(window.get(), &TfrmLookup::toolFinished);
        c.button->click();
        EXPECT_EQ(finished.size(), 1);
        EXPECT_EQ(c.button->text(), c.caption);
        EXPECT_TRUE(c.button->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(LookupWindowTest, WhoisHelpAsksForAServerOrSendsTheHelpQuery)
{
    window->cboWhoisServer->setCurrentText(QString());
    window->btnWhoisHelp->click();
    EXPECT_EQ(boxes.lines, QStringList { u"Help: Please type a server into the server field"_s });
    FakeWhoisServer server(QByteArray("usage\r\n"));
    window->cboWhoisServer->setCurrentText(u"127.0.0.1:"_s + QString::number(server.port()));
    window->btnWhoisHelp->click();
    ASSERT_TRUE(waitTool(TfrmLookup::kWhoisTab));
    EXPECT_EQ(server.queries(), QList<QByteArray> { "help\r\n" });
}

TEST_F(LookupWindowTest, FingerWithoutAtOnlyExplains)
{
    window->cboFingerQuery->setCurrentText(u"joe"_s);
    window->btnFingerGo->click();
    ASSERT_EQ(boxes.lines.size(), 1);
    EXPECT_TRUE(boxes.lines[0].startsWith(u"Error: "_s));
    EXPECT_TRUE(boxes.lines[0].contains(u"user@server"_s));
    EXPECT_FALSE(window->finger->running());
    EXPECT_TRUE(window->memFinger->toPlainText().isEmpty());
}

TEST_F(LookupWindowTest, ClosingMidRunEndsTheToolsAndTheyRunAgainAfterwards)
{
    FakeWhoisServer silent(QByteArray(), FakeWhoisServer::Mode::Silent);
    QSignalSpy closing(window.get(), &TfrmLookup::closing);
    window->show();
    window->cboWhoisQuery->setCurrentText(u"q"_s);
    window->cboWhoisServer->setCurrentText(u"127.0.0.1:"_s + QString::number(silent.port()));
    window->btnWhoisGo->click();
    ASSERT_TRUE(waitFor([&] { return silent.connections() == 1; }));
    window->close();
    EXPECT_EQ(closing.size(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->whois->running());
    EXPECT_EQ(window->btnWhoisGo->text(), u"&Go"_s);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    FakeWhoisServer server(QByteArray("again\r\n"));
    window->show();
    window->cboWhoisServer->setCurrentText(u"127.0.0.1:"_s + QString::number(server.port()));
    window->btnWhoisGo->click();
    ASSERT_TRUE(waitTool(TfrmLookup::kWhoisTab));
    EXPECT_TRUE(memoLines(window->Memo1).contains(u"again"_s));
}

TEST_F(LookupWindowTest, ServerVersionShowsTheHeaders)
{
    FakeWhoisServer server(QByteArray("HTTP/1.0 200 OK\r\nServer: Peer/9\r\n\r\n"));
    window->probe->setPort(server.port());
    window->cboNetspyAddr->setCurrentText(u"127.0.0.1"_s);
    window->btnNetspyGo->click();
    // While it runs, the button is its Stop.
    EXPECT_EQ(window->btnNetspyGo->text(), u"S&top"_s);
    EXPECT_TRUE(window->btnNetspyGo->isEnabled());
    ASSERT_TRUE(waitTool(TfrmLookup::kServerTab));
    EXPECT_TRUE(memoLines(window->memNetspy).contains(u"Server: Peer/9"_s));
    EXPECT_EQ(window->btnNetspyGo->text(), u"&Find Server Version"_s);
    EXPECT_TRUE(window->btnNetspyGo->isEnabled());
}

TEST_F(LookupWindowTest, SimpleDnsOfAnAddressRefreshesItsCacheLine)
{
    resolver.setAnswer(u"127.0.0.1"_s, u"cached.example"_s);
    cache.ResolveHostName(u"127.0.0.1"_s);
    ASSERT_TRUE(waitFor([&] { return cache.CacheValueOf(u"127.0.0.1"_s) == u"cached.example"_s; }));
    window->cboDnsType->setCurrentIndex(0);
    window->cboDnsQuery->setCurrentText(u"127.0.0.1"_s);
    window->btnDnsGo->click();
    EXPECT_EQ(cache.CacheIndexOf(u"127.0.0.1"_s), -1) << "the address's line is gone at once";
    ASSERT_TRUE(waitTool(TfrmLookup::kDnsTab));
    const QStringList lines = memoLines(window->memDns);
    ASSERT_EQ(lines.size(), 5) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0], u"IP      : 127.0.0.1"_s);
    EXPECT_EQ(lines[1], u"Hostname: cached.example"_s);
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], u"Refreshing cache name record..."_s);
    EXPECT_TRUE(lines[4].startsWith(u"Hostname: "_s));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LookupWindowTest, TypedDnsQueryShowsItsRequestAndTheError)
{
    window->setDnsServer(u"127.0.0.1"_s);
    window->cboDnsType->setCurrentIndex(1);
    window->cboDnsQuery->setCurrentText(u"bad..name"_s);
    window->btnDnsGo->click();
    const QStringList lines = memoLines(window->memDns);
    EXPECT_TRUE(lines.contains(u"Error #13"_s)) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(u"Request ID         : 1"_s)) << lines.join(u'|').toStdString();
    EXPECT_EQ(window->cboDnsQuery->itemText(0), u"bad..name"_s);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LookupWindowTest, NbLookupItemFillsTheAddressAndRunsTheQuery)
{
    window->setNbtstatOptions({ closedPort(true), 1, 200, 1000 });
    window->RunCommand(LookupCommand::NbLookup, u"host.test"_s, u"127.0.0.1"_s, u"host.test"_s);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->currentTab(), TfrmLookup::kNbTab);
    EXPECT_EQ(window->cboNbLookup->currentText(), u"127.0.0.1"_s);
    EXPECT_FALSE(window->btnNBLgo->isEnabled());
    EXPECT_EQ(memoLines(window->memNbLookup),
        (QStringList { u"[127.0.0.1]"_s, u"Connecting ..."_s, u"Waiting for response..."_s }));
    ASSERT_TRUE(waitTool(TfrmLookup::kNbTab));
    // Nothing answers on the port: the node-status text says the host was not found, after the
    // address asked.
    EXPECT_EQ(memoLines(window->memNbLookup),
        (QStringList { u"[127.0.0.1]"_s, QString(), u"Node IpAddress: [127.0.0.1] Scope Id: []"_s,
            u"    Host not found."_s }));
    EXPECT_TRUE(window->btnNBLgo->isEnabled());
}

TEST_F(LookupWindowTest, OtherAsksForTheServerAndQueriesTheResolvedHost)
{
    FakeWhoisServer server(QByteArray("ok\r\n"));
    QString asked;
    const auto old = InputBox::setHandler([&](const QString& caption, const QString& prompt, QString& value) {
        asked = caption + u'|' + prompt + u'|' + value;
        value = u"127.0.0.1:"_s + QString::number(server.port());
        return true;
    });
    window->RunCommand(LookupCommand::Other, u"shown"_s, u"10.0.0.9"_s, u"host.example.org"_s);
    EXPECT_EQ(asked, u"WHOIS|Enter WHOIS server|whois.networksolutions.com"_s);
    EXPECT_EQ(window->currentTab(), TfrmLookup::kWhoisTab);
    ASSERT_TRUE(waitTool(TfrmLookup::kWhoisTab));
    EXPECT_EQ(server.queries(), QList<QByteArray> { "host.example.org\r\n" });

    // Cancel does nothing.
    InputBox::setHandler([](const QString&, const QString&, QString&) { return false; });
    window->cboWhoisQuery->setCurrentText(u"kept"_s);
    window->RunCommand(LookupCommand::Other, u"shown"_s, u"10.0.0.9"_s, u"other.example.org"_s);
    EXPECT_EQ(window->cboWhoisQuery->currentText(), u"kept"_s);
    EXPECT_EQ(server.connections(), 1);
    InputBox::setHandler(old);
}

TEST_F(LookupWindowTest, TraceRouteItemPrefillsAndStartsTheTracePage)
{
    QSignalSpy address(window.get(), &TfrmLookup::traceAddressPrefilled);
    QSignalSpy start(window.get(), &TfrmLookup::traceStartRequested);
    window->RunCommand(
        LookupCommand::TraceRoute, u"host.example.org"_s, u"10.0.0.9"_s, u"host.example.org"_s);
    EXPECT_EQ(window->currentTab(), TfrmLookup::kTraceTab);
    ASSERT_EQ(address.size(), 1);
    EXPECT_EQ(address[0][0].toString(), u"host.example.org"_s);
    EXPECT_EQ(start.size(), 1);
}

TEST_F(LookupWindowTest, HistoriesAndChoicesAreKeptBetweenRuns)
{
    window->show();
    // Each query box's history, as its tool's button leaves it (the typed text on top).
    const struct {
        QComboBox* TfrmLookup::*box;
        QStringList history;
    } histories[] = {
        { &TfrmLookup::cboDnsQuery, { u"kept.example"_s, u"older.example"_s } },
        { &TfrmLookup::cboFingerQuery, { u"joe@kept.test"_s } },
        { &TfrmLookup::cboNbLookup, { u"10.9.8.7"_s } },
        { &TfrmLookup::cboNetspyAddr, { u"web.kept.test"_s } },
        { &TfrmLookup::cboWhoisQuery, { u"kept.test"_s, u"192.0.2.9"_s } },
    };
    for (const auto& h : histories)
        (window.get()->*h.box)->addItems(h.history);
    window->cboDnsType->setCurrentIndex(3);
    window->cboWhoisServer->setCurrentText(u"whois.kept.test"_s);
    window->close();
    window.reset();
    window = std::make_unique<TfrmLookup>(
        cache, launcher, dir.filePath(u"OnlineTools.ini"_s), store.sections(u"Combos"_s));
    window->show();
    for (const auto& h : histories) {
        QComboBox* box = window.get()->*h.box;
        SCOPED_TRACE(box->objectName().toStdString());
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
        EXPECT_EQ(items, h.history);
    }
    EXPECT_EQ(window->cboDnsType->currentIndex(), 3);
    EXPECT_EQ(window->cboWhoisServer->currentText(), u"whois.kept.test"_s);
}

// The DNS page's "Simple" query against the system resolver, inside a private network and mount
// namespace whose hosts file the test writes and whose name server (127.0.0.1) does not answer:
// the test runs itself again there (LookupWindowInNamespaceChild).
TEST(LookupWindowInNamespace, SimpleDnsQueriesOfTheSystemResolver)
{
    PrivateNetwork::Child child;
    child.unshareOptions = { u"--mount"_s, u"--map-root-user"_s };
    child.files = {
        { u"/etc/resolv.conf"_s, "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n" },
        { u"/etc/hosts"_s,
            "127.0.0.1 localhost\n"
            "127.0.0.7 a\xE2\x80\xAE"
            "moc.evil\n" },
    };
    child.script = uR"(exec "$1" --gtest_filter='LookupWindowInNamespaceChild.*')"_s;
    child.arguments = { QCoreApplication::applicationFilePath() };
    PrivateNetwork::expectChildTestsPass(child, 1);
}

// BEGIN: inside the namespace

class LookupWindowInNamespaceChild : public LookupWindowTest { };

TEST_F(LookupWindowInNamespaceChild, SimpleQueryShowsWhatWasNotFound)
{
    window->cboDnsType->setCurrentIndex(0);
    // A name that does not resolve: said so with the reason, never shown as an address.
    window->cboDnsQuery->setCurrentText(u"not-a-host"_s);
    window->btnDnsGo->click();
    ASSERT_TRUE(waitTool(TfrmLookup::kDnsTab));
    QStringList lines = memoLines(window->memDns);
    ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0], u"Hostname: not-a-host"_s);
    EXPECT_TRUE(lines[1].startsWith(u"IP      : not found ("_s)) << lines[1].toStdString();
    EXPECT_FALSE(lines[1].contains(u"255.255.255.255"_s)) << lines[1].toStdString();

    // An address's name from the hosts file, with what would reorder it taken out.
    window->cboDnsQuery->setCurrentText(u"127.0.0.7"_s);
    window->btnDnsGo->click();
    ASSERT_TRUE(waitTool(TfrmLookup::kDnsTab));
    lines = memoLines(window->memDns);
    ASSERT_EQ(lines.size(), 5) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[4], u"Hostname: amoc.evil"_s);

    // A name from the hosts file: its address.
    window->cboDnsQuery->setCurrentText(u"localhost"_s);
    window->btnDnsGo->click();
    ASSERT_TRUE(waitTool(TfrmLookup::kDnsTab));
    EXPECT_EQ(memoLines(window->memDns).value(1), u"IP      : 127.0.0.1"_s);
}
