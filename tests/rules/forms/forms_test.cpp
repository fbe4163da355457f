// Offscreen tests of the alert window, the recent-messages window, the log viewer and the menus.
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include "tests/rules/RulesFixture.h"
#include "tests/support/TestSettings.h"
#include "core/Settings.h"
#include "rules/RuleEngine.h"
#include "rules/forms/RulesMenus.h"
#include "rules/forms/RulesWindows.h"
#include "rules/forms/frmAlert.h"
#include "rules/forms/frmLogs.h"
#include "rules/forms/frmRecentMessages.h"

namespace {

class FormsTest : public RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        CreateRulesWindows(nullptr, connections.get(), data(), actions);
        // As the program routes them: alert requests and rule sounds to the rules' windows.
        actions.ShowAlertWindow = [](int position) { ShowAlertWindow(position); };
        actions.PlaySound = [](const QString& fileName) { PlayRuleSound(fileName); };
    }
    void TearDown() override
    {
        delete frmAlert;
        frmAlert = nullptr;
        delete frmRecentMessages;
        frmRecentMessages = nullptr;
        RulesTest::TearDown();
    }
    // One rule matched by one row: a "%" alert through the real evaluation.
    TRule& ruleFor(const QString& host, int rport, const QString& heading = u"Look"_s)
    {
        auto r = std::make_unique<TRule>();
        r->ipTrig = host;
        r->rportTrig = rport;
        r->msgAlertTxt = heading;
        r->killConn = true;
        r->enabled = true;
        TRule& ref = *r;
        RuleList().Add(std::move(r));
        ConnectionList().Add(
            makeRow(u"10.0.0."_s + QString::number(ConnectionList().Count() + 1), host, 1000, rport));
        return ref;
    }
    // One refresh's part of the alerts, as the main window runs it.
    void refresh()
    {
        const int before = BeginAlertRefresh(data().Alerts);
        CheckRules(connections.get(), data(), Settings(), actions, events);
        ShowNewAlerts(before);
    }
};

TEST_F(FormsTest, CaptionCountsAndPagingWraps)
{
    actions.KillConnection = [](const TConnKey&) { return false; };
    ruleFor(u"one.example"_s, 80);
    refresh();
    ASSERT_TRUE(frmAlert->isVisible());
    EXPECT_EQ(frmAlert->windowTitle(), u"Message Alert 1 of 1"_s);
    EXPECT_EQ(frmAlert->lblHeader->text(), u"Look"_s);
    EXPECT_EQ(frmAlert->lblMsg->text(),
        u"Connection has met rule criteria.\n\nConnection: #1 [one.example]\nRule: #0\n"_s);
    EXPECT_EQ(frmAlert->lblActionsTaken->text(), u"- Couldn't kill connection!\n- Showed this Alert\n"_s);
    EXPECT_EQ(frmAlert->lblDate->text(), u"12/12/25 1:05:09 PM"_s);

    ruleFor(u"two.example"_s, 81);
    refresh();
    EXPECT_EQ(frmAlert->windowTitle(), u"Message Alert 2 of 2"_s);
    QTest::mouseClick(frmAlert->btnNext, Qt::LeftButton);
    EXPECT_EQ(frmAlert->windowTitle(), u"Message Alert 1 of 2"_s);
    QTest::mouseClick(frmAlert->btnPrev, Qt::LeftButton);
    EXPECT_EQ(frmAlert->windowTitle(), u"Message Alert 2 of 2"_s);
    QTest::mouseClick(frmAlert->btnPrev, Qt::LeftButton);
    EXPECT_EQ(frmAlert->shownAlert().Host, u"one.example"_s);
}

TEST_F(FormsTest, OnlyHeadedAlertsPopTheWindowUp)
{
    ruleFor(u"quiet.example"_s, 80, QString());
    refresh();
    EXPECT_EQ(AlertList().Count(), 1);
    EXPECT_FALSE(frmAlert->isVisible());
}

TEST_F(FormsTest, OkIgnoresOrDisablesTheAlertsRuleByIdAndKeepsTheBoxes)
{
    TRule& first = ruleFor(u"one.example"_s, 80);
    refresh();
    // The options dialog inserts a rule before it: the alert still means the same rule.
    RuleList().Move(0, 0);
    auto inserted = std::make_unique<TRule>();
    const quint64 insertedId = inserted->Id;
    RuleList().Add(std::move(inserted));
    RuleList().Move(1, 0);
    frmAlert->chkIgnore->setChecked(true);
    QTest::mouseClick(frmAlert->btnOK, Qt::LeftButton);
    EXPECT_TRUE(first.ignored);
    EXPECT_FALSE(RuleList().FindById(insertedId)->ignored);
    EXPECT_FALSE(frmAlert->isVisible());
    EXPECT_TRUE(frmAlert->chkIgnore->isChecked()); // kept for the next alert

    frmAlert->chkIgnore->setChecked(false);
    frmAlert->chkDisable->setChecked(true);
    frmAlert->show();
    QTest::mouseClick(frmAlert->btnOK, Qt::LeftButton);
    EXPECT_FALSE(first.enabled);
    EXPECT_TRUE(RuleList().FindById(insertedId)->enabled == false); // a new rule starts disabled
    // A deleted rule: OK does nothing to any other rule.
    RuleList().Delete(RuleList().IndexOfId(first.Id));
    RuleList().Items(0)->enabled = true;
    frmAlert->show();
    QTest::mouseClick(frmAlert->btnOK, Qt::LeftButton);
    EXPECT_TRUE(RuleList().Items(0)->enabled);
}

TEST_F(FormsTest, EscapeClosesTheWindow)
{
    ruleFor(u"one.example"_s, 80);
    refresh();
    ASSERT_TRUE(frmAlert->isVisible());
    QTest::keyClick(frmAlert, Qt::Key_Escape);
    EXPECT_FALSE(frmAlert->isVisible());
}

TEST_F(FormsTest, KillActsOnTheAlertsOwnConnectionAfterAResort)
{
    std::vector<TConnKey> killed;
    actions.KillConnection = [&](const TConnKey& k) {
        killed.push_back(k);
        return true;
    };
    ruleFor(u"one.example"_s, 80).killConn = false;
    refresh();
    ASSERT_EQ(AlertList().Count(), 1);
    const TConnKey key = ConnectionList()[0]->Key;
    // The refresh re-sorts: another connection is now at the alert's old position.
    ConnectionList().Add(makeRow(u"10.0.0.99"_s, u"bystander.example"_s, 2000, 443));
    ConnectionList()[1]->RuleIcon = -1;
    ConnectionList().Reorder({ 1, 0 });
    frmAlert->actKill->trigger();
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_EQ(killed[0], key);
    EXPECT_TRUE(status.contains(u"Successfully killed one.example"_s));
    EXPECT_EQ(ConnectionList()[1]->RuleIcon, 0);
    EXPECT_EQ(ConnectionList()[0]->RuleIcon, -1);

    // Gone at the next refresh: nothing is killed.
    ConnectionList().Delete(1);
    frmAlert->actKill->trigger();
    EXPECT_EQ(killed.size(), 1u);
    EXPECT_TRUE(status.contains(u"Connection no longer exists"_s));
}

TEST_F(FormsTest, LookupsUseTheStoredAddress)
{
    QStringList runs;
    actions.RunLookupTool
        = [&](int page, const QString& a) { runs.append(QString::number(page) + u' ' + a); };
    ruleFor(u"one.example"_s, 80);
    refresh();
    ConnectionList().Clear(); // the row is gone; the address is still known
    frmAlert->actTraceroute->trigger();
    frmAlert->actWhois->trigger();
    frmAlert->actNBlookup->trigger();
    EXPECT_EQ(runs, (QStringList { u"1 10.0.0.1"_s, u"2 10.0.0.1"_s, u"7 10.0.0.1"_s }));
}

TEST_F(FormsTest, KillIsDisabledForAKilledRowsView)
{
    ConnectionList().Add(makeRow(u"10.0.0.5"_s, u"gone.example"_s, 1, 2));
    ConnectionList()[0]->RuleIcon = 0;
    ViewAlertForRow(connections.get(), data(), 0, actions);
    ASSERT_TRUE(frmAlert->isVisible());
    EXPECT_EQ(frmAlert->lblHeader->text(), u"Killed Connection"_s);
    emit frmAlert->popActions->aboutToShow();
    EXPECT_FALSE(frmAlert->actKill->isEnabled());
    // No rule: OK with both boxes does nothing.
    frmAlert->chkIgnore->setChecked(true);
    frmAlert->chkDisable->setChecked(true);
    RuleList().Add(std::make_unique<TRule>());
    RuleList().Items(0)->enabled = true;
    QTest::mouseClick(frmAlert->btnOK, Qt::LeftButton);
    EXPECT_TRUE(RuleList().Items(0)->enabled);
    EXPECT_FALSE(RuleList().Items(0)->ignored);
}

TEST_F(FormsTest, HostileHostIsShownAsPlainText)
{
    ruleFor(u"<b>x</b>"_s, 80, u"<img src=x>"_s);
    refresh();
    EXPECT_EQ(frmAlert->lblHeader->textFormat(), Qt::PlainText);
    EXPECT_EQ(frmAlert->lblMsg->textFormat(), Qt::PlainText);
    EXPECT_EQ(frmAlert->lblHeader->text(), u"<img src=x>"_s);
    // The hint holds the host name; a tool tip takes text that looks like markup as rich text.
    ASSERT_EQ(frmAlert->shownAlert().Host, u"<b>x</b>"_s);
    const QString tip = frmAlert->toolTip();
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    EXPECT_EQ(shown.toPlainText(), u"<b>x</b>"_s);
}

TEST_F(FormsTest, RecentMessagesShowTheNewestEventsPastTheMemoLimit)
{
    for (int i = 0; i < 400; ++i)
        AddConnectionEvent(data(), Settings(), u"New Connection"_s,
            u"host"_s + QString::number(i) + u' ' + QString(200, u'x'), actions);
    ASSERT_GT(RecentMessages().length(), TfrmRecentMessages::kMemoLimit);
    ShowRecentMessages();
    const QString shown = frmRecentMessages->log->toPlainText();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_LE(shown.size(), TfrmRecentMessages::kMemoLimit);
    EXPECT_TRUE(shown.startsWith(u"New Connection [1:05:09 PM]\nhost399 "_s));
    EXPECT_TRUE(shown.endsWith(u"\n\n"_s)); // whole events only
    EXPECT_TRUE(frmRecentMessages->log->isReadOnly());
    QTest::mouseClick(frmRecentMessages->btnOK, Qt::LeftButton);
    EXPECT_FALSE(frmRecentMessages->isVisible());
}

TEST_F(FormsTest, LogViewerListsDaysNewestFirstAndLoadsTheSelectedOne)
{
    TDailyLog& log = data().log();
    QDir().mkpath(log.dir());
    const QDate today = m_now.date();
    for (int back : { 0, 2, 150, 151 }) {
        QFile f(log.pathFor(today.addDays(-back)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("day " + QByteArray::number(back) + "\r\nline\r\n");
    }
    TfrmLogs viewer(log);
    EXPECT_EQ(viewer.windowTitle(), u"Logs"_s);
    ASSERT_EQ(viewer.lstLogs->count(), 3);
    EXPECT_EQ(viewer.lstLogs->item(0)->text(), u"Dec-12-25"_s);
    EXPECT_EQ(viewer.lstLogs->item(2)->text(), u"Jul-15-25"_s);
    EXPECT_EQ(viewer.memLog->toPlainText(), u"day 0\nline\n"_s);
    viewer.lstLogs->setCurrentRow(1);
    EXPECT_EQ(viewer.memLog->toPlainText(), u"day 2\nline\n"_s);
}

TEST(LogTail, LargeFilesShowTheirLastWholeLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"big.txt"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 1000; ++i)
        f.write("line " + QByteArray::number(i) + "\r\n");
    f.close();
    const QString tail = ReadLogTail(path, 30);
    EXPECT_EQ(tail, u"line 997\r\nline 998\r\nline 999\r\n"_s);
    EXPECT_EQ(ReadLogTail(dir.filePath(u"none"_s), 30), QString());
}

// A FIFO in place of a log shows nothing instead of hanging the viewer; a Latin-1 line keeps
// its letters.
TEST(LogTail, ThingsThatAreNotLogsAndLatin1Lines)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"fifo.txt"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(ReadLogTail(fifo, 30), QString());
    EXPECT_EQ(ReadLogTail(u"/dev/zero"_s, 30), QString());
    const QString path = dir.filePath(u"l1.txt"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Gr\xFC\xDF"
            "e\r\n");
    f.close();
    EXPECT_EQ(ReadLogTail(path, 30), u"Grüße\r\n"_s);
}

TEST_F(FormsTest, LogsMenusListElevenDaysAndSwitchLogging)
{
    TDailyLog& log = data().log();
    QDir().mkpath(log.dir());
    const QDate today = m_now.date();
    for (int back : { 1, 10, 11 }) {
        QFile f(log.pathFor(today.addDays(-back)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QMenu pop;
    QMenu main;
    SettingsStore settings;
    TestSettings().lDoLog = false; // the store's own values
    TLogsMenus menus(settings, data(), &pop, &main);
    QStringList names;
    for (QAction* a : main.actions())
        names.append(a->isSeparator() ? u"-"_s : a->objectName() + u'=' + a->text());
    EXPECT_EQ(names,
        (QStringList { u"logsMenu0mm=Dec-11-25"_s, u"logsMenu1mm=Dec-02-25"_s, u"-"_s,
            u"enLogsdItem1mm=&Enable Logging"_s, u"-"_s, u"showLogsdItem1mm=&Show all Logs..."_s, u"-"_s,
            u"lvLogsdItem1mm=Log &Viewer"_s }));
    EXPECT_EQ(pop.actions().first()->objectName(), u"logsMenu0"_s);
    EXPECT_EQ(pop.actions().first()->toolTip(), log.pathFor(today.addDays(-1)));

    EXPECT_FALSE(main.findChild<QAction*>(u"enLogsdItem1mm"_s)->isChecked());

    // Switching logging on goes through the menus' settings store, writes today's header at once
    // and lists the file.
    int changes = 0;
    QObject::connect(&settings, &SettingsStore::changed, [&changes] { ++changes; });
    main.findChild<QAction*>(u"enLogsdItem1mm"_s)->trigger(); // queued to after the menu
    EXPECT_TRUE(QTest::qWaitFor([&settings] { return settings.values().lDoLog; }, 5000));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(QFile::exists(log.pathFor(today)));
    EXPECT_EQ(main.actions().first()->text(), u"Dec-12-25"_s);
    ASSERT_TRUE(main.findChild<QAction*>(u"enLogsdItem1mm"_s) != nullptr);
    EXPECT_TRUE(main.findChild<QAction*>(u"enLogsdItem1mm"_s)->isChecked());

    pop.actions().first()->trigger();
    ASSERT_EQ(launcher.urls.size(), 1);
    EXPECT_EQ(launcher.urls[0], QUrl::fromLocalFile(log.pathFor(today)));

    // Regression: a log or the log folder that could not be opened was said nowhere, and then only
    // in the status bar; a box says so, as for the other files that cannot be opened. Also when the
    // desktop's handler fails after it started (xdg-open finds no terminal for a text editor).
    launcher.openResult = false;
    boxes.clear();
    pop.actions().first()->trigger();
    main.findChild<QAction*>(u"showLogsdItem1mm"_s)->trigger();
    EXPECT_EQ(boxes.lines,
        (QStringList { u"Quorvel: The log file "_s + log.pathFor(today)
                + u" could not be opened: no program on this machine opens it"_s,
            u"Quorvel: The log folder "_s + log.dir()
                + u" could not be opened: no program on this machine opens it"_s }));
    launcher.openResult = true;
    launcher.handlerFailure = u"/usr/bin/xdg-open: 882: x-terminal-emulator: not found"_s;
    boxes.clear();
    pop.actions().first()->trigger();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !boxes.lines.isEmpty(); }, 5000));
    EXPECT_EQ(boxes.lines,
        QStringList { u"Quorvel: The log file "_s + log.pathFor(today)
            + u" could not be opened: /usr/bin/xdg-open: 882: x-terminal-emulator: not found"_s });
    EXPECT_EQ(boxes.all.value(0).flags, unsigned(MsgBox::kIconExclamation));
    EXPECT_TRUE(problems.isEmpty());
    launcher.handlerFailure.clear();

    // Switching again turns logging off, and the menus say so.
    menus.enLogs1Click();
    EXPECT_FALSE(settings.values().lDoLog);
    EXPECT_FALSE(main.findChild<QAction*>(u"enLogsdItem1mm"_s)->isChecked());
}

// The window frees its menus before the program frees the object that fills them: a rebuild
// then fills only the menus still there.
TEST_F(FormsTest, LogsMenusThatWentAreLeftAlone)
{
    SettingsStore settings;
    auto* pop = new QMenu;
    QMenu main;
    TLogsMenus menus(settings, data(), pop, &main);
    ASSERT_NE(pop->findChild<QAction*>(u"enLogsdItem1"_s), nullptr);
    delete pop;
    menus.BuildLogsMenu();
    EXPECT_NE(main.findChild<QAction*>(u"enLogsdItem1mm"_s), nullptr);
}

TEST_F(FormsTest, RulesMenuItemsCarryIdsAndKeys)
{
    auto r = std::make_unique<TRule>();
    r->ipTrig = u"anyone"_s;
    r->enabled = true;
    RuleList().Add(std::move(r));
    ConnectionList().Add(makeRow(u"10.0.0.1"_s, u"met&co.example"_s, 1, 2));
    ConnectionList().Add(makeRow(u"10.0.0.2"_s, u"other.example"_s, 3, 4));
    ConnectionList()[0]->RuleIcon = 10;
    ConnectionList()[0]->RuleId = RuleList()[0]->Id;
    ConnectionList()[1]->RuleIcon = -1;
    QMenu view, ignored, enabled;
    Rules1Click(&view, &ignored, &enabled, connections.get(), data(), actions);
    ASSERT_EQ(view.actions().size(), 1);
    EXPECT_EQ(view.actions()[0]->objectName(), u"vaDum0"_s);
    EXPECT_EQ(view.actions()[0]->text(), u"met&&co.example"_s); // no mnemonic from outside text
    ASSERT_EQ(enabled.actions().size(), 1);
    EXPECT_EQ(enabled.actions()[0]->objectName(), u"disDum0"_s);
    EXPECT_EQ(enabled.actions()[0]->text(), RuleDescription(*RuleList()[0]));
    EXPECT_TRUE(enabled.actions()[0]->isChecked());

    // A refresh re-sorts while the menu is open: the item still shows its own row's alert.
    ConnectionList().Reorder({ 1, 0 });
    view.actions()[0]->trigger();
    ASSERT_EQ(AlertList().Count(), 1);
    EXPECT_EQ(AlertList().Items(0).Host, u"met&co.example"_s);
    EXPECT_TRUE(frmAlert->isVisible());

    ignored.actions()[0]->trigger();
    EXPECT_TRUE(RuleList()[0]->ignored);
    enabled.actions()[0]->trigger();
    EXPECT_FALSE(RuleList()[0]->enabled);
    TRuleList saved;
    LoadRules(saved, RulesFileName());
    ASSERT_EQ(saved.Count(), 1);
    EXPECT_FALSE(saved[0]->enabled);
}

} // namespace
