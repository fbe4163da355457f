// The console window, the DOS Commands menu, the routing and NetBIOS tables and the hidden Debug
// menu, in the program's wiring.
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>

#include "framework/widgets/DesignScale.h"
#include "framework/InputBox.h"
#include "names/NBLookupThreadUnit.h"
#include "rules/unLog.h"
#include "platform/ConsoleCommands.h"
#include "tests/support/CaseNames.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"
#include "ui/ToolsCommands.h"
#include "ui/frmConsole.h"
#include "ui/unSimpleMessage.h"

using namespace Qt::StringLiterals;
using MainWindowParts::listView;
using namespace MainWindowFixture;
using Command = CommandRunner::Command;

namespace {

// ----- The console window -----

class ConsoleTest : public ::testing::Test {
protected:
    // `console` is a QPointer, so it is already null when a window has freed itself, as in
    // ClosingEndsWhatRuns. Deleting a null pointer does nothing, so teardown is the same whether
    // or not the window still exists.
    void TearDown() override { delete console.data(); }
    // Starts the commands in a console and waits up to 10 s for it to stop running. Every later
    // check then reads finished output.
    void runToEnd(const QList<Command>& commands)
    {
        console = RunConsoleCommand(commands);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !console->running(); }, 10000));
    }
    // The whole memo: command output interleaved with the "[exit code N]", "[stopped]" or
    // start-failure lines the tests look for.
    QString text() const { return console->Memo1->toPlainText(); }
    QPointer<TfrmConsole> console;
};

// One successful command. Its output comes first and its exit code line last. The title is the
// command line, the memo stays read-only, Stop is disabled once nothing runs, and the window does
// not close by itself.
TEST_F(ConsoleTest, ShowsTheOutputAndTheExitCode)
{
    // Each Command is program, arguments and a package name; the package is what a failed start
    // reports (see AMissingProgramNamesItsPackage).
    runToEnd({ { u"getent"_s, { u"passwd"_s, u"root"_s }, u"libc-bin"_s } });
    EXPECT_TRUE(text().startsWith(u"root:x:0:0:"_s)) << text().toStdString();
    EXPECT_TRUE(text().endsWith(u"[exit code 0]\n"_s)) << text().toStdString();
    EXPECT_EQ(console->windowTitle(), u"getent passwd root"_s);
    EXPECT_TRUE(console->Memo1->isReadOnly());
    EXPECT_FALSE(console->btnStop->isEnabled());
    EXPECT_TRUE(console->isVisible()); // it stays open
}

// Two commands run in order, and a failing one does not stop the next. getent prints nothing for
// an unknown user and exits 2. The echo argument reaches the program literally, so "$(x)" is not
// expanded. The title joins the commands with "; " and single-quotes the argument that holds shell
// characters.
TEST_F(ConsoleTest, RunsEachCommandAndShowsAFailingOnesCode)
{
    runToEnd({ { u"getent"_s, { u"passwd"_s, u"no-such-user-qrv"_s }, {} },
        { u"echo"_s, { u"a;b $(x)"_s }, {} } });
    // The text opens with the exit code line because the getent lookup wrote no output.
    EXPECT_EQ(text(), u"[exit code 2]\na;b $(x)\n[exit code 0]\n"_s);
    EXPECT_EQ(console->windowTitle(), u"getent passwd no-such-user-qrv; echo 'a;b $(x)'"_s);
}

// A program that cannot be started yields a "Could not start <program>: " line naming the Debian
// package from the command's third field.
TEST_F(ConsoleTest, AMissingProgramNamesItsPackage)
{
    runToEnd({ { u"/nonexistent/qrv-ping"_s, { u"-c"_s, u"4"_s }, u"iputils-ping"_s } });
    EXPECT_TRUE(text().startsWith(u"Could not start /nonexistent/qrv-ping: "_s)) << text().toStdString();
    EXPECT_TRUE(text().contains(u"Debian package iputils-ping"_s)) << text().toStdString();
}

// Stop while the first command runs. The rest of the list must be skipped, so "after" never
// appears, and the output ends with "[stopped]".
TEST_F(ConsoleTest, StopEndsARunningCommand)
{
    console = RunConsoleCommand({ { u"sleep"_s, { u"30"_s }, {} }, { u"echo"_s, { u"after"_s }, {} } });
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            // The runner's QProcess child shows that the first command has really started, so Stop
            // acts on a live process.
            const auto* p = console->runner().findChild<QProcess*>();
            return p && p->state() == QProcess::Running;
        },
        5000));
    EXPECT_TRUE(console->btnStop->isEnabled());
    QElapsedTimer clock;
    clock.start();
    console->btnStop->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !console->running(); }, 5000));
    // Far below the 30 s of sleep, so the process was ended rather than left to finish.
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_TRUE(text().contains(u"[stopped]"_s)) << text().toStdString();
    EXPECT_FALSE(text().contains(u"after"_s)); // the rest is skipped
}

// The kill grace is cut to 200 ms. Python ignores SIGTERM here, so the 5 s wait can only pass if
// Stop goes on to kill the process after the grace period.
TEST_F(ConsoleTest, StopKillsAProgramThatIgnoresTerm)
{
    console = new TfrmConsole;
    console->runner().setKillGraceMs(200);
    console->run({ { u"/usr/bin/python3"_s,
        { u"-c"_s,
            u"import signal,time,sys; signal.signal(signal.SIGTERM, signal.SIG_IGN); "
            "print('ready', flush=True); time.sleep(30)"_s },
        {} } });
    // Waiting for "ready" ensures the SIGTERM handler is installed before Stop is pressed;
    // flush=True makes the line reach the memo while Python sleeps.
    ASSERT_TRUE(QTest::qWaitFor([this] { return text().contains(u"ready"_s); }, 10000));
    console->btnStop->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !console->running(); }, 5000));
}

// seq writes 100000 lines, well over 500,000 characters, against a cap of 4000. The memo must stay
// within the cap and still end with the last lines and the exit code, so it is the oldest text
// that gets dropped.
TEST_F(ConsoleTest, KeepsOnlyTheLastOfALongOutput)
{
    console = new TfrmConsole;
    console->setOutputCap(4000);
    console->run({ { u"seq"_s, { u"1"_s, u"100000"_s }, {} } });
    ASSERT_TRUE(QTest::qWaitFor([this] { return !console->running(); }, 10000));
    EXPECT_LE(text().size(), 4000);
    EXPECT_TRUE(text().endsWith(u"99999\n100000\n[exit code 0]\n"_s)) << text().right(100).toStdString();
}

// Closing a console with a running command must end that command and free both the window and its
// QProcess; both QPointers are then observed going null.
TEST_F(ConsoleTest, ClosingEndsWhatRuns)
{
    console = RunConsoleCommand({ { u"sleep"_s, { u"30"_s }, {} } });
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return console->runner().findChild<QProcess*>() != nullptr; }, 5000));
    // Kept as a QPointer so the process's deletion can be seen after the window closes.
    QPointer<QProcess> process = console->runner().findChild<QProcess*>();
    console->close(); // frees itself
    ASSERT_TRUE(QTest::qWaitFor([this] { return console.isNull(); }, 5000));
    EXPECT_TRUE(process.isNull());
}

// ----- The ping target -----

struct PingCase {
    // Used only to name the test case via caseName.
    const char* name;
    // Raw UTF-8 bytes, converted with QString::fromUtf8 in the test.
    const char* target;
    bool valid;
};

class PingTargetTest : public ::testing::TestWithParam<PingCase> { };

// validPingTarget and pingCommand must agree. Every valid target gives "ping -c 4 -- target",
// where "--" ends option parsing, so even an accepted target is never read as an option.
TEST_P(PingTargetTest, OnlyHostNamesAndAddresses)
{
    const QString target = QString::fromUtf8(GetParam().target);
    EXPECT_EQ(ConsoleCommands::validPingTarget(target), GetParam().valid);
    const auto ping = ConsoleCommands::pingCommand(target);
    ASSERT_EQ(ping.has_value(), GetParam().valid);
    if (ping) {
        EXPECT_EQ(ping->program, u"ping"_s);
        EXPECT_EQ(ping->arguments, (QStringList { u"-c"_s, u"4"_s, u"--"_s, target }));
    }
}

// Accepted: a host name, IPv4, IPv6 with a zone, and underscore or dash inside a name. Rejected: a
// leading dash, shell characters, blanks, line feed, empty text, and a non-ASCII letter given as
// UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(Targets, PingTargetTest,
    ::testing::Values(PingCase { "host name", "example.org", true },
        PingCase { "IPv4 address", "192.0.2.1", true }, PingCase { "IPv6 with zone", "fe80::1%eth0", true },
        PingCase { "underscore and dash", "host_1-a.example", true }, PingCase { "option", "-f", false },
        PingCase { "option with value", "-c0", false }, PingCase { "semicolon", "a;b", false },
        PingCase { "blank", "a b", false }, PingCase { "command substitution", "$(x)", false },
        PingCase { "backquotes", "`x`", false }, PingCase { "pipe", "a|b", false },
        PingCase { "line feed", "a\nb", false }, PingCase { "empty", "", false },
        PingCase { "non ASCII letter", "h\xc3\xa9te", false }),
    [](const auto& info) { return caseName(info.param.name); });

// ----- In the main window -----

class ToolsCommandsTest : public MainWindowTest {
protected:
    // Each InputBox call is recorded: the prefilled value and caption as a Box, the prompt in
    // `prompts`. Answers are taken from inputAnswers in order, and an empty list returns false as
    // Cancel would. The previous handler is kept for TearDown.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_oldInput
            = InputBox::setHandler([this](const QString& caption, const QString& prompt, QString& value) {
                  // Box is reused here: its text holds the value the box was prefilled with, not
                  // the answer.
                  questions.append({ value, caption, 0 });
                  prompts.append(prompt);
                  if (inputAnswers.isEmpty())
                      return false;
                  value = inputAnswers.takeFirst();
                  return true;
              });
    }
    // Consoles and simple messages opened by the commands are deleted before the handler is
    // restored and the main window torn down.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<TfrmConsole*>(w) || qobject_cast<TfrmSimpleMessage*>(w))
                delete w;
        }
        InputBox::setHandler(m_oldInput);
        MainWindowTest::TearDown();
    }
    // Only direct children of the main window; the tests expect each console and message a command
    // opens to appear here.
    template <typename T> QList<T*> windows() const
    {
        return window->findChildren<T*>(Qt::FindDirectChildrenOnly);
    }

    QList<Box> questions; // text: the prefilled value
    QStringList prompts;
    QStringList inputAnswers;
    InputBox::Handler m_oldInput;
};

// Every DOS item from 1 to kItemCount is enabled. actDos3 opens a console running getent passwd.
// actDos6 opens a second console whose text the program writes itself.
TEST_F(ToolsCommandsTest, DosCommandsAreEnabledAndOpenConsoles)
{
    for (int i = 1; i <= ConsoleCommands::kItemCount; ++i)
        EXPECT_TRUE(act(("actDos" + std::to_string(i)).c_str())->isEnabled()) << i;
    act("actDos3")->trigger(); // Show User Accounts
    ASSERT_EQ(windows<TfrmConsole>().size(), 1);
    TfrmConsole* console = windows<TfrmConsole>().first();
    EXPECT_EQ(console->windowTitle(), u"getent passwd"_s);
    ASSERT_TRUE(QTest::qWaitFor([console] { return !console->running(); }, 10000));
    EXPECT_TRUE(console->Memo1->toPlainText().contains(u"root:x:0:0:"_s));
    act("actDos6")->trigger(); // Show Workstation Config: the program's own text
    ASSERT_EQ(windows<TfrmConsole>().size(), 2);
    EXPECT_TRUE(windows<TfrmConsole>().last()->Memo1->toPlainText().contains(u"Computer name"_s));
}

// Regression: the captions named the Windows commands ("Show Computers (net view)") while the items
// ran their Linux counterparts. Each caption names what runs: the command its console shows first,
// or for the two the program answers itself, what they read.
TEST_F(ToolsCommandsTest, EachDosCaptionNamesTheCommandThatRuns)
{
    // Per item: the action name, its expected caption and the title its console must show.
    const struct {
        const char* action;
        const char16_t* caption;
        const char16_t* consoleTitle;
    } items[] = {
        { "actDos2", u"Show Computers (smbtree -N)", u"smbtree -N" },
        { "actDos3", u"Show User Accounts (getent passwd)", u"getent passwd" },
        { "actDos4", u"Show Local Groups (getent group)", u"getent group" },
        { "actDos5", u"Show Workstation Stats (/proc/fs/cifs/Stats)",
            u"SMB client statistics (/proc/fs/cifs/Stats)" },
        { "actDos6", u"Show Workstation Config (host, user, domain, kernel)", u"Workstation configuration" },
        { "actDos7", u"Show Server Stats (smbstatus)", u"smbstatus" },
        { "actDos8", u"Show Server Config (testparm -s)", u"testparm -s" },
        { "actDos9", u"Netstat Components Sequence (ss -tuap)", u"ss -tuap" },
        { "actDos10", u"Netstat Routing Table (ip route show)", u"ip route show; ip -6 route show" },
        { "actDos11", u"ARP IP-To-Physical-Address Table (ip neigh show)", u"ip neigh show" },
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.action);
        QAction* action = act(item.action);
        EXPECT_EQ(action->text(), QString::fromUtf16(item.caption));
        // Counting first means each trigger must add exactly one console, and last() is the one it
        // opened.
        const qsizetype before = windows<TfrmConsole>().size();
        action->trigger();
        ASSERT_EQ(windows<TfrmConsole>().size(), before + 1);
        const QString title = windows<TfrmConsole>().last()->windowTitle();
        EXPECT_EQ(title, QString::fromUtf16(item.consoleTitle));
        // The words in the caption's brackets are the command's own (or what is read).
        const QString caption = action->text();
        // The text between the first "(" and the final ")". For example, "Show Server Stats
        // (smbstatus)" gives "smbstatus". A list with commas, as in Workstation Config, names
        // several things and is not a command, so it is skipped.
        const QString named = caption.mid(caption.indexOf(u'(') + 1).chopped(1);
        if (!named.contains(u',')) {
            EXPECT_TRUE(title.contains(named)) << title.toStdString();
        }
    }
    // Workstation Config says what its caption names.
    const QString config = windows<TfrmConsole>().at(4)->Memo1->toPlainText();
    // at(4) is the fifth console opened in the loop, which is actDos6's, since the items run from
    // actDos2 in order.
    for (const char16_t* line : { u"Computer name", u"User name", u"NIS domain", u"Kernel" })
        EXPECT_TRUE(config.contains(QString::fromUtf16(line))) << QString::fromUtf16(line).toStdString();
}

// Ping asks for an address prefilled from the selected row. "-f example.org" starts with a dash
// and holds a blank, so it is refused: no console opens and one "Invalid address" box appears.
TEST_F(ToolsCommandsTest, PingAsksPrefilledAndRefusesAnInvalidTarget)
{
    showRows({ row(1, 443) }, 0);
    inputAnswers = { u"-f example.org"_s };
    act("actDos1")->trigger();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].caption, u"Ping"_s);
    EXPECT_EQ(prompts[0], u"Enter address:"_s);
    EXPECT_EQ(questions[0].text, u"10.0.0.1"_s);
    EXPECT_TRUE(windows<TfrmConsole>().isEmpty());
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(boxes.all[0].text, u"Invalid address"_s);

    // A valid target runs ping in a console (ping itself may be missing: then its package shows).
    inputAnswers = { u"127.0.0.1"_s };
    act("actDos1")->trigger();
    ASSERT_EQ(windows<TfrmConsole>().size(), 1);
    EXPECT_EQ(windows<TfrmConsole>().first()->windowTitle(), u"ping -c 4 -- 127.0.0.1"_s);
    // Stopped so ping does not keep running into the next steps.
    windows<TfrmConsole>().first()->runner().stop();

    // No selection: the prompt starts empty; Cancel runs nothing.
    listView(window)->SetItemIndex(-1);
    // With no selection and no queued answer, the handler returns false as Cancel would, so no
    // second console opens.
    act("actDos1")->trigger();
    EXPECT_EQ(questions.last().text, QString());
    EXPECT_EQ(windows<TfrmConsole>().size(), 1);
}

// The routing table is filled asynchronously. A wait cursor is set at once, the message appears
// later, and the cursor is gone by then. The shown text must begin with the system's own "ip route
// show" output.
TEST_F(ToolsCommandsTest, RoutingTableShowsTheKernelsRoutes)
{
    EXPECT_TRUE(act("actRoutingTable")->isEnabled());
    act("actRoutingTable")->trigger();
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !windows<TfrmSimpleMessage>().isEmpty(); }, 10000));
    TfrmSimpleMessage* shown = windows<TfrmSimpleMessage>().first();
    EXPECT_EQ(shown->windowTitle(), u"Routing Table"_s);
    // The design size passes through DesignScale, so the check holds at any scale.
    EXPECT_EQ(shown->size(), DesignScale::scaled(QSize(570, 350)));
    // Loopback's local route is in every table (IPv6) or the kernel's "ip route" answers for IPv4.
    QProcess ip;
    ip.start(u"ip"_s, { u"route"_s, u"show"_s });
    ASSERT_TRUE(ip.waitForFinished(5000));
    const QString expected = QString::fromLocal8Bit(ip.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(shown->Memo1->toPlainText().startsWith(expected))
        << shown->Memo1->toPlainText().toStdString();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Unlike the routing table, this message appears at once, without waiting, and shows the local
// NetBIOS text exactly as kept in the facts.
TEST_F(ToolsCommandsTest, LocalNetBIOSTableShowsTheKeptText)
{
    EXPECT_TRUE(act("actNetBiosTable")->isEnabled());
    act("actNetBiosTable")->trigger();
    ASSERT_EQ(windows<TfrmSimpleMessage>().size(), 1);
    TfrmSimpleMessage* shown = windows<TfrmSimpleMessage>().first();
    EXPECT_EQ(shown->windowTitle(), u"Message"_s);
    EXPECT_EQ(shown->size(), DesignScale::scaled(QSize(473, 400)));
    EXPECT_EQ(shown->Memo1->toPlainText(), program->localNetBIOS().facts().NetBIOSText);
}

// The Debug menu starts hidden, and Shift+F8 toggles it both ways. The item captions are checked
// in menu order.
TEST_F(ToolsCommandsTest, DebugMenuIsHiddenUntilShiftF8)
{
    auto* debug = window->findChild<QMenu*>(u"mnuDebug"_s);
    ASSERT_NE(debug, nullptr);
    EXPECT_FALSE(debug->menuAction()->isVisible());
    QAction* showHide = window->action(u"actDebugShowHide"_s);
    ASSERT_NE(showHide, nullptr);
    EXPECT_EQ(showHide->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F8));
    showHide->trigger();
    EXPECT_TRUE(debug->menuAction()->isVisible());
    showHide->trigger();
    EXPECT_FALSE(debug->menuAction()->isVisible());
    // Every item; none shows a password.
    QStringList texts;
    for (QAction* a : debug->actions())
        texts.append(a->text());
    EXPECT_EQ(texts,
        (QStringList { u"Turn On Debug Window"_s, u"5_second_proc"_s, u"runningPStime"_s, u"copyLogsOver"_s,
            u"dontShowAgain"_s, u"SecondsToTimeStr"_s, u"SecondsToTimeStr4a"_s, u"GetExternalIP"_s,
            u"NoBrackets"_s, u"GetWhoisServer1"_s, u"getDomainName"_s, u"lft"_s, u"getMACaddress"_s,
            u"getWorkgroup"_s, u"old"_s }));
}

TEST_F(ToolsCommandsTest, DebugItemsShowTheirResults)
{
    auto* debug = window->findChild<QMenu*>(u"mnuDebug"_s);
    const auto item
        = [debug](const char* name) { return debug->findChild<QAction*>(QString::fromLatin1(name)); };
    item("dbgNoBrackets")->trigger();
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(boxes.all.last().text, u"[System Process]"_s);
    // Consumed in order by the next three items. 90061 s is 86400 + 3600 + 60 + 1, that is 1 day,
    // 1 hour, 1 minute and 1 second. The first format drops the seconds; the second keeps them.
    inputAnswers = { u"90061"_s, u"90061"_s, u"www.example.co.uk"_s, u"mail.example.org"_s };
    item("dbgSecondsToTimeStr")->trigger();
    EXPECT_EQ(questions.last().caption, u"SecondsToTimeStr3"_s);
    EXPECT_EQ(prompts.last(), u"Enter number of seconds"_s);
    EXPECT_EQ(boxes.all.last().text, u"1 day 1 hrs 1 min"_s);
    item("dbgSecondsToTimeStr4a")->trigger();
    EXPECT_EQ(questions.last().caption, u"SecondsToTimeStr4"_s);
    EXPECT_EQ(boxes.all.last().text, u"1 days 1 hrs 1 min 1 sec"_s);
    item("dbgGetDomainName")->trigger();
    EXPECT_EQ(prompts.last(), u"Enter hostname:"_s);
    EXPECT_EQ(boxes.all.last().text, u"example.co.uk"_s);
    const qsizetype before = boxes.all.size();
    // Two boxes: the top-level domain of "mail.example.org", then a non-empty server text.
    item("dbgGetWhoisServer")->trigger();
    ASSERT_EQ(boxes.all.size(), before + 2);
    EXPECT_EQ(boxes.all[before].text, u"TLD: org"_s);
    EXPECT_FALSE(boxes.all[before + 1].text.isEmpty());

    // dbgWs shows two boxes, the last window state and then the current one, which is normal here.
    item("dbgWs")->trigger();
    EXPECT_EQ(boxes.all[boxes.all.size() - 2].caption, u"qrv: lastWindowState"_s);
    EXPECT_EQ(boxes.all.last().caption, u"qrv: currentWindowState"_s);
    EXPECT_EQ(boxes.all.last().text, u"wsNormal"_s);

    item("dbgDebugWindow")->trigger();
    auto* debugWindow = window->findChild<TForm*>(u"frmDebug"_s);
    ASSERT_NE(debugWindow, nullptr);
    EXPECT_EQ(debugWindow->windowTitle(), u"Debug Window"_s);
    EXPECT_TRUE(debugWindow->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(debugWindow->isVisible());

    // lft: 61 lines "Test" in the daily log.
    TestSettings().lDoLog = true;
    TestSettings().llTimestamp = false;
    item("dbgLft")->trigger();
    // The daily log for the fixture's current date.
    QFile log(DailyLog().pathFor(now.date()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();

    int tests = 0;
    for (const QByteArray& line : log.readAll().split('\n'))
        tests += line == "Test\r" ? 1 : 0;
    EXPECT_EQ(tests, 61);

    // The NetBIOS facts of the local machine.
    item("dbgGetMACAddress")->trigger();
    EXPECT_EQ(boxes.all.last().caption, u"getMACaddress"_s);
    EXPECT_EQ(boxes.all.last().text, program->localNetBIOS().facts().MACAddress);
    item("dbgGetWorkgroup")->trigger();
    EXPECT_EQ(boxes.all.last().text, program->localNetBIOS().facts().Workgroup);

    QAction* wait = item("dbg5SecondProc");
    // The action is disabled right after trigger returns, so the 5 second procedure does not block
    // the caller.
    wait->trigger();
    EXPECT_FALSE(wait->isEnabled()); // and the window goes on
}

} // namespace
