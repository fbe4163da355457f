// The main window's commands, each triggered through its action (or button, or key) on the
// program's own wiring: what it reaches, what it saves, what it refuses in the middle of a refresh;
// the stored placement; closing with and without the question.
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "controls/extended/Placemnt.h"
#include "framework/InputBox.h"
#include "framework/Owned.h"
#include "core/Columns.h"
#include "names/NameService.h"
#include "names/forms/TTracePage.h"
#include "names/forms/unBulk.h"
#include "names/forms/unLookup.h"
#include "names/forms/unPortInfo.h"
#include "names/readport.h"
#include "platform/Paths.h"
#include "core/settingsfile/Registry.h"
#include "rules/RuleActions.h"
#include "controls/extended/ToolEdit.h"
#include "rules/forms/RulesWindows.h"
#include "rules/forms/frmAddProg.h"
#include "rules/forms/frmRecentMessages.h"
#include "rules/unRecentMessages.h"
#include "stats/forms/unStats.h"
#include "tests/names/PortDbBuilder.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/MainWindowParts.h"
#include "ui/MainStatusArea.h"
#include "ui/unAbout2.h"
#include "ui/unConnInfo.h"
#include "ui/options/ProgramsPage.h"
#include "ui/unOptions.h"
#include "ui/unTips.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"
#include "ui/MainStatusArea.h"

using namespace Qt::StringLiterals;
using MainWindowParts::listView;
using namespace MainWindowFixture;
using namespace MainWindowParts;

namespace {

class MainCommandsTest : public MainWindowTest {
protected:
    static bool storedBool(const QString& section, const QString& name)
    {
        const Registry::RegIniFile ini(Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath));
        return ini.readBool(section, name, false);
    }
    static QString placementValue(const QString& name)
    {
        const auto key = Registry::Key::open(
            Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath) + u"\\FormSettings2"_s, false);
        return key ? key->readString(name, QString()) : QString();
    }
};

} // namespace

TEST_F(MainCommandsTest, RefreshRunsOncePerTriggerFromMenuButtonAndKey)
{
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    act("actRefresh")->trigger();
    EXPECT_EQ(window->refreshCount(), 1);
    toolbarButton(window, "tb1")->Click();
    EXPECT_EQ(window->refreshCount(), 2);
    // Ctrl+R refreshes once and never opens the recognize editor.
    showRows({ row(1, 443) }, 0);
    const int before = window->refreshCount();
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(window->refreshCount(), before + 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Regression: Help's "Readme file" and "Quorvel Manual" (F1) opened files that were not shipped and
// said nothing when no program opened them. They open the shipped files (found in the data folder
// first); a file that is missing, or that no program opens, is said in a box.
TEST_F(MainCommandsTest, HelpOpensTheShippedReadmeAndManualOrSaysWhyNot)
{
    const struct {
        const char* action;
        const char16_t* file;
        const char16_t* box; // its caption and text, up to the reason
    } items[] = {
        { "actReadme", u"readme.txt", u"Quorvel: The file readme.txt could not be opened: " },
        { "actManual", u"manual.html", u"Hmmm: The manual (manual.html) could not be opened: " },
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.action);
        const QString path = Paths::ExeDir() + QString::fromUtf16(item.file);
        const QString box = QString::fromUtf16(item.box);
        // Not shipped where the program looks (the tests run beside no shipped data).
        boxes.clear();
        act(item.action)->trigger();
        EXPECT_EQ(boxes.lines, QStringList { box + u"it is not installed with the program"_s });
        // Shipped: opened with the desktop's handler.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        boxes.clear();
        act(item.action)->trigger();
        EXPECT_EQ(launcher.opened.last(), QUrl::fromLocalFile(path));
        EXPECT_TRUE(boxes.lines.isEmpty());
        // No program for it.
        launcher.openResult = false;
        act(item.action)->trigger();
        launcher.openResult = true;
        EXPECT_EQ(boxes.lines, QStringList { box + u"no program on this machine opens it"_s });
        // The handler fails after it started.
        boxes.clear();
        launcher.handlerFailure = u"/usr/bin/xdg-open: 882: x-terminal-emulator: not found"_s;
        act(item.action)->trigger();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !boxes.lines.isEmpty(); }, 5000));
        EXPECT_EQ(boxes.lines, QStringList { box + launcher.handlerFailure });
        launcher.handlerFailure.clear();
        QFile::remove(path);
    }
}

TEST_F(MainCommandsTest, KillShortcutClosesTheSelectedConnectionOnce)
{
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    showRows({ row(1, 443), row(2, 80) }, 1);
    ASSERT_TRUE(act("actKill")->isEnabled());
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    ASSERT_EQ(source.closed.size(), 1u);
    EXPECT_EQ(source.closed[0].remotePort, row(2, 80).remotePort);
    // Ctrl+I is the Info button, also while the context menu has opened once.
    emit popupMenu(window, "cmenu1")->aboutToShow();
    listView(window)->SetItemIndex(0);
    window->lvChange();
    QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier);
    const auto forms = window->findChildren<TfrmConnInfo*>();
    ASSERT_EQ(forms.size(), 1);
    EXPECT_EQ(forms[0]->windowTitle(), u"Connection Info (#1)"_s);
}

TEST_F(MainCommandsTest, ListCommandsAreRefusedWhileARefreshRuns)
{
    showRows({ row(1, 443) }, 0);
    boxes.answer = MsgBox::kIdOk;
    Refreshing() = true;
    act("actKill")->trigger();
    act("actNuke")->trigger();
    act("actAutoKill")->trigger();
    Refreshing() = false;
    EXPECT_TRUE(source.closed.empty());
    EXPECT_TRUE(boxes.all.isEmpty()); // not even the Nuke question
    EXPECT_EQ(RuleList().Count(), 0);
    EXPECT_EQ(
        window->statusArea().panelText(0), u"       Busy checking connections; try again in a moment."_s);
}

TEST_F(MainCommandsTest, ASettingSwitchedDuringARefreshRefreshesRightAfterIt)
{
    Refreshing() = true;
    act("actShowUDP")->trigger();
    EXPECT_EQ(window->refreshCount(), 0);
    Refreshing() = false;
    window->tb1Click(); // the refresh that was running ends
    EXPECT_EQ(window->refreshCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->refreshCount() == 2; }, 5000));
}

// A toggle's write follows a moment later (a burst of changes is written once).
TEST_F(MainCommandsTest, ViewTogglesSwitchSaveAndRefresh)
{
    struct Case {
        const char* item;
        const bool* setting;
        const char* stored;
    };
    const Case cases[] = { { "actShowUDP", &Settings().showUDPs, "showUDPs" },
        { "actShowTCP", &Settings().showlistens, "showlistens" },
        { "actShortNames", &Settings().useShortNames, "useShortNames" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const int before = window->refreshCount();
        act(c.item)->trigger();
        EXPECT_TRUE(*c.setting);
        EXPECT_TRUE(
            QTest::qWaitFor([&c] { return storedBool(u"Settings"_s, QString::fromLatin1(c.stored)); }, 5000));
        EXPECT_EQ(window->refreshCount(), before + 1);
        act(c.item)->trigger();
        EXPECT_FALSE(*c.setting);
        EXPECT_TRUE(QTest::qWaitFor(
            [&c] { return !storedBool(u"Settings"_s, QString::fromLatin1(c.stored)); }, 5000));
    }
}

// The window reads and sets the program's own settings, endpoints and run state, also while a newer
// owner of such objects exists (a second program, another window's fixture).
TEST_F(MainCommandsTest, TheWindowWorksOnTheProgramsObjectsNotTheNewestOnes)
{
    SettingsStore& own = program->settings();
    TestEndpoints().faqUrl = u"https://example.org/faq"_s; // the program's
    SettingsStore newer;
    TestSettings().showUDPs = true; // the newer store's
    TestEndpoints().faqUrl.clear();
    Owned<RunState> newerRun;
    newerRun.get().StartingUp = false;
    newerRun.get().Refreshing = true;
    ASSERT_FALSE(own.values().showUDPs);

    act("actShowUDP")->trigger();
    EXPECT_TRUE(own.values().showUDPs);
    EXPECT_TRUE(newer.values().showUDPs);
    emit menu(window, "mnuView")->aboutToShow();
    EXPECT_TRUE(act("actShowUDP")->isChecked());

    emit menu(window, "mnuHelp")->aboutToShow();
    EXPECT_TRUE(act("actFaq")->isVisible());
    EXPECT_EQ(act("actFaq")->data().toString(), u"https://example.org/faq"_s);

    EXPECT_FALSE(commands->refuseWhileRefreshing());
    program->runState().Refreshing = true;
    EXPECT_TRUE(commands->refuseWhileRefreshing());
    program->runState().Refreshing = false;
}

TEST_F(MainCommandsTest, EnableLoggingIsSaved)
{
    QAction* enable = menu(window, "mnuLogs")->findChild<QAction*>(u"enLogsdItem1mm"_s);
    ASSERT_NE(enable, nullptr);
    enable->trigger(); // queued to after the menu
    EXPECT_TRUE(QTest::qWaitFor([] { return Settings().lDoLog; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([] { return storedBool(u"Logging"_s, u"lDoLog"_s); }, 5000));
}

// The tips window's box becomes showTips through the window's settings store and is saved; as it
// only records what the user left, the running program is not told to follow the settings again.
TEST_F(MainCommandsTest, ClosingTheTipsWindowStoresItsBox)
{
    ASSERT_FALSE(Settings().showTips);
    int changes = 0;
    QObject::connect(&program->settings(), &SettingsStore::changed, [&changes] { ++changes; });
    act("actTips")->trigger();
    ASSERT_FALSE(frmTips.isNull());
    frmTips->chkShowTips->setChecked(true);
    frmTips->close();
    EXPECT_TRUE(Settings().showTips);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return storedBool(u"Settings"_s, u"showTips"_s); }, 5000));
}

TEST_F(MainCommandsTest, ClearDNSCacheAsksInTheWindowAndClearsOnYes)
{
    // One line, loaded: a lookup of its own could end (and, finding no name, take its line away)
    // between the two questions.
    DNSCache().clear();
    {
        QFile file(dnsCacheFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("10.9.8.7=host.example\n");
    }
    ASSERT_TRUE(DNSCache().load(dnsCacheFile()));
    ASSERT_EQ(DNSCache().count(), 1);
    boxes.answer = MsgBox::kIdNo;
    act("actClearCache")->trigger();
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(boxes.all[0].caption, u"Confirm"_s);
    EXPECT_EQ(boxes.all[0].flags, unsigned(MsgBox::kYesNo | MsgBox::kIconExclamation));
    EXPECT_TRUE(boxes.all[0].text.startsWith(u"The Cache has 1 entries."_s))
        << boxes.all[0].text.toStdString();
    EXPECT_EQ(DNSCache().count(), 1);

    boxes.answer = MsgBox::kIdYes;
    act("actClearCache")->trigger();
    EXPECT_EQ(boxes.all.size(), 2); // the question only: the write succeeded
    EXPECT_EQ(DNSCache().count(), 0);
    EXPECT_TRUE(QFile::exists(dnsCacheFile()));
}

TEST_F(MainCommandsTest, EditDNSCacheOpensTheFileOrSaysWhyNot)
{
    act("actEditCache")->trigger();
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0], QUrl::fromLocalFile(dnsCacheFile()));
    EXPECT_TRUE(boxes.all.isEmpty());

    launcher.openResult = false;
    act("actEditCache")->trigger();
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(boxes.all[0].caption, u"Error"_s);
    EXPECT_EQ(boxes.all[0].text, u"Could not open "_s + dnsCacheFile() + u" in a text editor."_s);
}

TEST_F(MainCommandsTest, WindowsOpenFromTheirCommands)
{
    showRows({ row(1, 443) }, 0);
    act("actNetStats")->trigger();
    ASSERT_NE(window->statusArea().statsWindow(), nullptr);
    EXPECT_TRUE(window->statusArea().statsWindow()->isVisible());
    window->statusArea().statsWindow()->hide();
    toolbarButton(window, "tb9")->Click();
    EXPECT_TRUE(window->statusArea().statsWindow()->isVisible());

    CreateRulesWindows(
        window, program->table().list(), program->rulesData(), program->actions()); // as start-up does
    act("actRecentMessages")->trigger();
    ASSERT_NE(frmRecentMessages, nullptr);
    EXPECT_TRUE(frmRecentMessages->isVisible());

    act("actPortInformation")->trigger();
    EXPECT_TRUE(PortInfoForm().isVisible());

    act("actAbout")->trigger();
    ASSERT_FALSE(frmAbout2.isNull());
    EXPECT_TRUE(frmAbout2->isVisible());
    frmAbout2->close();
}

TEST_F(MainCommandsTest, CopyItemsPutTheSelectedRowOnTheClipboard)
{
    showRows({ row(1, 443), row(7, 8080) }, 1);
    QApplication::clipboard()->clear();
    act("actCopyIP")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), u"10.0.0.7"_s);
    act("actCopyRemotePort")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), u"8080"_s);
    act("actCopyAll")->trigger();
    const QString block = QApplication::clipboard()->text();
    EXPECT_TRUE(block.contains(u"IP: 10.0.0.7\r\n"_s)) << block.toStdString();
    EXPECT_TRUE(block.contains(u"Remote port: 8080\r\n"_s));
    // Without a selection nothing is copied.
    listView(window)->SetItemIndex(-1);
    QApplication::clipboard()->setText(u"kept"_s);
    act("actCopyIP")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), u"kept"_s);
}

TEST_F(MainCommandsTest, ShowColumnsSavesAndAppliesEvenTheLastColumn)
{
    LoadColumns(TestColumnSettings(), true, SettingsReg());
    window->listPane().applyColumns();
    QMenu* columns = window->findChild<QMenu*>(u"mnuColumns"_s);
    emit columns->aboutToShow();
    for (QAction* item : columns->actions()) {
        if (item->isChecked())
            item->trigger(); // unchecks
    }
    for (int n = 0; n < kColumnCount; ++n) {
        EXPECT_FALSE(TestColumnSettings().visible[size_t(n)]) << n;
        EXPECT_EQ(listView(window)->ColumnWidth(
                      listView(window)->ColumnIndexOfCaption(QString::fromUtf16(ColumnInfoOf(n).caption))),
            0);
    }
    const Registry::RegIniFile ini(Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath));
    EXPECT_FALSE(ini.readBool(u"Columns"_s, QString::fromUtf16(ColumnInfoOf(10).visibleName), true));
    columns->actions()[4]->trigger(); // Status back
    EXPECT_TRUE(TestColumnSettings().visible[4]);
    EXPECT_GT(listView(window)->ColumnWidth(listView(window)->ColumnIndexOfCaption(u"Status"_s)), 0);
}

TEST_F(MainCommandsTest, ToolbarButtonItemsShowAndHideTheirButtons)
{
    QMenu* buttons = window->findChild<QMenu*>(u"mnuToolbarButtons"_s);
    QAction* kill = buttons->findChild<QAction*>(u"mnuToolbarButtons_tb7"_s);
    ASSERT_NE(kill, nullptr);
    emit buttons->aboutToShow();
    EXPECT_TRUE(kill->isChecked());
    kill->trigger();
    EXPECT_TRUE(toolbarButton(window, "tb7")->isHidden());
    emit menu(window, "custToolbarPop")->aboutToShow();
    EXPECT_FALSE(menu(window, "custToolbarPop")->findChild<QAction*>(u"custToolbarPop_tb7"_s)->isChecked());
    menu(window, "custToolbarPop")->findChild<QAction*>(u"custToolbarPop_tb7"_s)->trigger();
    EXPECT_FALSE(toolbarButton(window, "tb7")->isHidden());

    act("actShowToolbar")->trigger();
    EXPECT_TRUE(toolbar(window)->isHidden());
    act("actShowToolbar")->trigger();
    EXPECT_FALSE(toolbar(window)->isHidden());
}

TEST_F(MainCommandsTest, FilterAndOnTopReleaseEachOtherAndMayBothBeUp)
{
    // The filter row's first-use box was answered before.
    SettingsReg().writeString(u"DontShowAgain"_s, u"filterbar"_s, u"1"_s);
    window->show();
    toolbarButton(window, "tbOnTop")->Click();
    EXPECT_TRUE(toolbarButton(window, "tbOnTop")->Down());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    toolbarButton(window, "tbFilter")->Click();
    EXPECT_TRUE(toolbarButton(window, "tbFilter")->Down());
    EXPECT_FALSE(toolbarButton(window, "tbOnTop")->Down());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(act("actFilter")->isChecked());
    EXPECT_FALSE(act("actOnTop")->isChecked());
    EXPECT_TRUE(listView(window)->FilterBar());
    EXPECT_TRUE(act("actShowFilterBar")->isChecked());
    // On Top releases Filter; the filter row stays until the user hides it.
    toolbarButton(window, "tbOnTop")->Click();
    EXPECT_FALSE(toolbarButton(window, "tbFilter")->Down());
    EXPECT_TRUE(listView(window)->FilterBar());
    toolbarButton(window, "tbOnTop")->Click();
    toolbarButton(window, "tbFilter")->Click(); // down again: the row stays shown
    EXPECT_TRUE(listView(window)->FilterBar());
    toolbarButton(window, "tbFilter")->Click();
    EXPECT_FALSE(toolbarButton(window, "tbFilter")->Down());
    EXPECT_FALSE(toolbarButton(window, "tbOnTop")->Down());
    EXPECT_FALSE(listView(window)->FilterBar());
    EXPECT_FALSE(act("actShowFilterBar")->isChecked());
    // The View menu's item shows and hides the row and puts the button down and up with it.
    act("actShowFilterBar")->trigger();
    EXPECT_TRUE(listView(window)->FilterBar());
    EXPECT_TRUE(toolbarButton(window, "tbFilter")->Down());
    act("actShowFilterBar")->trigger();
    EXPECT_FALSE(listView(window)->FilterBar());
    EXPECT_FALSE(toolbarButton(window, "tbFilter")->Down());
    EXPECT_TRUE(window->isVisible());
}

// File > Import / Resolve bulk IP list...: a new modal window each time; the refresh and the lights
// wait while it is open and run again once it is closed; an ended lookup counts in the window, not
// in the status bar.
TEST_F(MainCommandsTest, BulkImportStopsTheTimersWhileItsWindowIsOpen)
{
    TestSettings().autorefresh = true;
    program->ApplySettings();
    ASSERT_TRUE(MainWindowParts::refreshCountdown(window)->isActive());
    window->statusArea().setPanelText(6, u"before"_s);
    QList<TfrmBulk*> opened;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QTimer::singleShot(0, window, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* bulk = qobject_cast<TfrmBulk*>(modal);
            if (!bulk) {
                ADD_FAILURE() << "no bulk lookup window";
                if (modal)
                    modal->close();
                return;
            }
            opened.append(bulk);
            EXPECT_EQ(bulk->windowTitle(), u"Resolve bulk IPs"_s);
            EXPECT_EQ(bulk->pages->currentWidget(), bulk->tsDefault);
            EXPECT_FALSE(MainWindowParts::refreshCountdown(window)->isActive());
            EXPECT_FALSE(lightsTimer(window)->isActive());
            program->table().UpdatePendingStatus(); // a lookup ended
            EXPECT_EQ(bulk->l5->text(), u"1"_s);
            EXPECT_EQ(window->statusArea().panelText(6), u"before"_s);
            bulk->close();
        });
        act("actBulkImport")->trigger();
        ASSERT_EQ(opened.size(), round + 1);
        EXPECT_TRUE(MainWindowParts::refreshCountdown(window)->isActive());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(window->findChildren<TfrmBulk*>().isEmpty());
    }
    // Closed, the window no longer takes the count: the status bar shows it again.
    program->table().UpdatePendingStatus();
    EXPECT_NE(window->statusArea().panelText(6), u"before"_s);
}

TEST_F(MainCommandsTest, LookupToolsItemAndButtonShowTheLookupWindow)
{
    act("actLookupTools")->trigger();
    TfrmLookup& lookup = program->lookupWindow();
    EXPECT_TRUE(lookup.isVisible());
    EXPECT_EQ(lookup.currentTab(), TfrmLookup::kTraceTab);
    lookup.close();
    EXPECT_FALSE(lookup.isVisible());
    ASSERT_TRUE(toolbarButton(window, "tb11")->isEnabled());
    toolbarButton(window, "tb11")->Click();
    EXPECT_TRUE(lookup.isVisible());
    EXPECT_EQ(&program->lookupWindow(), &lookup) << "one window for the whole run";
    lookup.close();
}

// "Look&up" on the toolbar opens the window for the selected row (its remote address and resolved
// host name); the menu's "Lookup Tools" opens it as it is. Its own caption, hint and mnemonic.
TEST_F(MainCommandsTest, LookupButtonPrefillsTheToolsForTheSelectedRow)
{
    TToolbarButton* lookupButton = toolbarButton(window, "tb11");
    EXPECT_EQ(lookupButton->Caption(), u"Look&up"_s);
    EXPECT_EQ(lookupButton->toolTip(), u"Start Lookup Tools"_s);
    EXPECT_EQ(lookupButton->shortcut(), QKeySequence::mnemonic(u"Look&up"_s));
    showRows({ row(2, 443) }, 0);
    window->listPane().selectedConnection()->setResolvedRemoteHost(u"www.example.test"_s);
    lookupButton->Click();
    TfrmLookup& lookup = program->lookupWindow();
    EXPECT_TRUE(lookup.isVisible());
    EXPECT_EQ(lookup.currentTab(), TfrmLookup::kTraceTab);
    EXPECT_EQ(lookup.cboNbLookup->currentText(), u"10.0.0.2"_s);
    EXPECT_EQ(lookup.cboWhoisQuery->currentText(), u"example.test"_s);
    EXPECT_EQ(lookup.cboWhoisServer->currentText(), u"whois.networksolutions.com"_s);
    EXPECT_EQ(lookup.cboFingerQuery->currentText(), u"www@example.test"_s);
    EXPECT_EQ(lookup.cboDnsQuery->currentText(), u"www.example.test"_s);
    EXPECT_EQ(lookup.cboNetspyAddr->currentText(), u"www.example.test"_s);
    lookup.close();

    // The menu item leaves the fields as they are.
    lookup.cboDnsQuery->setCurrentText(u"typed.example"_s);
    act("actLookupTools")->trigger();
    EXPECT_EQ(lookup.cboDnsQuery->currentText(), u"typed.example"_s);
    lookup.close();
    // Without a selected row the button opens the window as the menu item does.
    listView(window)->SetItemIndex(-1);
    window->lvChange();
    lookupButton->Click();
    EXPECT_TRUE(lookup.isVisible());
    EXPECT_EQ(lookup.cboDnsQuery->currentText(), u"typed.example"_s);
    lookup.close();
}

TEST_F(MainCommandsTest, TraceRouteItemTracesTheRowsAddressOnTheLookupWindowsPage)
{
    // A row whose remote end is a loopback address: the trace stays on this machine.
    showRows({ TestTcpRow(1, 443, 0x7F000000u, NetTables::kTcpEstablished) }, 0);
    const TConnection* c = window->listPane().selectedConnection();
    ASSERT_NE(c, nullptr);
    emit menu(window, "mnuConnection")->aboutToShow();
    act("actTraceRoute")->trigger();
    TfrmLookup& lookup = program->lookupWindow();
    auto* trace = lookup.TracePageHost()->findChild<TTracePage*>();
    ASSERT_NE(trace, nullptr);
    EXPECT_TRUE(lookup.isVisible());
    EXPECT_EQ(trace->cboTraceAddr->currentText(), c->RemoteHost);
    QDeadlineTimer deadline(15000);
    while (trace->Tracing() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    ASSERT_FALSE(trace->Tracing());
    const QString status = lookup.StatusText(0);
    if (trace->trLv->topLevelItemCount() == 0)
        GTEST_SKIP() << "no ICMP socket for this user: " << status.toStdString();
    EXPECT_EQ(status, u"Trace completed in 1 hop."_s);
    ASSERT_EQ(trace->trLv->topLevelItemCount(), 1);
    EXPECT_EQ(trace->trLv->topLevelItem(0)->text(TTracePage::ColStatus), u"EchoReply"_s);
    lookup.close();
}

TEST_F(MainCommandsTest, RowLookupItemsPrefillTheirToolAndStartIt)
{
    showRows({ row(1, 443), row(4, 80) }, 1);
    const TConnection* c = window->listPane().selectedConnection();
    ASSERT_NE(c, nullptr);
    for (const char* name : { "actTraceRoute", "actNbLookup" }) {
        emit menu(window, "mnuConnection")->aboutToShow();
        EXPECT_TRUE(act(name)->isEnabled()) << name;
    }
    TfrmLookup& lookup = program->lookupWindow();
    QSignalSpy address(&lookup, &TfrmLookup::traceAddressPrefilled);
    QSignalSpy start(&lookup, &TfrmLookup::traceStartRequested);
    // The rows' remote addresses are not the test's own: no probe leaves for them.
    auto* trace = lookup.TracePageHost()->findChild<TTracePage*>();
    ASSERT_NE(trace, nullptr);
    QObject::disconnect(&lookup, &TfrmLookup::traceStartRequested, trace, nullptr);
    act("actTraceRoute")->trigger();
    EXPECT_EQ(trace->cboTraceAddr->currentText(), c->RemoteHost);
    EXPECT_TRUE(lookup.isVisible());
    EXPECT_EQ(lookup.currentTab(), TfrmLookup::kTraceTab);
    ASSERT_EQ(address.size(), 1);
    EXPECT_EQ(address[0][0].toString(), c->RemoteHost);
    EXPECT_EQ(start.size(), 1);

    // Other...: the server typed; Cancel does nothing.
    QString prompt;
    const auto old = InputBox::setHandler([&](const QString& caption, const QString& text, QString&) {
        prompt = caption + u'|' + text;
        return false;
    });
    lookup.cboWhoisQuery->setCurrentText(u"untouched"_s);
    act("actWhoisOther")->trigger();
    EXPECT_EQ(prompt, u"WHOIS|Enter WHOIS server"_s);
    EXPECT_EQ(lookup.cboWhoisQuery->currentText(), u"untouched"_s);
    InputBox::setHandler(old);

    // The others ask the registries: what the window is told, without asking them.
    QObject::disconnect(commands, &TConnectionListCommands::lookupCommandRequested, nullptr, nullptr);
    QSignalSpy requests(commands, &TConnectionListCommands::lookupCommandRequested);
    for (const char* name :
        { "actWhoisARIN", "actWhoisRIPE", "actWhoisAPNIC", "actWhoisNetworkSolutions", "actNbLookup" })
        act(name)->trigger();
    ASSERT_EQ(requests.size(), 5);
    const LookupCommand expected[] = { LookupCommand::Arin, LookupCommand::Ripe, LookupCommand::Apnic,
        LookupCommand::NetworkSolutions, LookupCommand::NbLookup };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(requests[i][0].value<LookupCommand>(), expected[i]);
        EXPECT_EQ(requests[i][1].toString(), c->RemoteHost);
        EXPECT_EQ(requests[i][2].toString(), u"10.0.0.4"_s);
    }
    // Without a selected row nothing is asked.
    listView(window)->SetItemIndex(-1);
    window->lvChange();
    commands->LookupCommandClick(LookupCommand::Arin);
    EXPECT_EQ(requests.size(), 5);
    lookup.close();
}

TEST_F(MainCommandsTest, ProgramsButtonFillsItsMenuFromProgramsIni)
{
    QFile ini(home.home() + u"programs.ini"_s);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Programs]\r\nEditor=/usr/bin/env -i true\r\n");
    ini.close();
    ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(toolbarButton(window, "tb8")->isEnabled());
    window->FillProgramsPop();
    QAction* item = popupMenu(window, "progspop")->findChild<QAction*>(u"progMenu0"_s);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), u"Editor"_s);
    item->trigger();
    ASSERT_EQ(launcher.runs.size(), 1);
    EXPECT_EQ(launcher.runs[0], (QStringList { u"/usr/bin/env"_s, u"-i"_s, u"true"_s }));
}

TEST_F(MainCommandsTest, EditProgramsOpensTheProgramsPageWhoseAddTheMenuThenLists)
{
    window->FillProgramsPop();
    QAction* edit = popupMenu(window, "progspop")->findChild<QAction*>(u"editprogsitem1"_s);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isEnabled());
    bool shown = false;
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < 500 && !shown; ++i) {
            if (auto* editor = qobject_cast<TfrmAddProg*>(QApplication::activeModalWidget())) {
                shown = true;
                editor->edtName->setText(u"Top"_s);
                editor->edtEXE->setText(u"/usr/bin/top -d 5"_s);
                editor->btnOK->click();
                return;
            }
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    });
    // The Options dialog opens on its Programs page, without waiting; its Add button opens the editor.
    edit->trigger();
    TfrmOptions* options = program->optionsWindow();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->currentPage(), TfrmOptions::ProgramsPage);
    options->page<TProgramsPage>()->btnProgAdd->click();
    ASSERT_TRUE(shown);
    ASSERT_EQ(options->page<TProgramsPage>()->programsLV->topLevelItemCount(), 1);
    EXPECT_EQ(options->page<TProgramsPage>()->programsLV->topLevelItem(0)->text(0), u"Top"_s);
    options->close();
    window->FillProgramsPop();
    QAction* item = popupMenu(window, "progspop")->findChild<QAction*>(u"progMenu0"_s);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), u"Top"_s);
    item->trigger();
    ASSERT_EQ(launcher.runs.size(), 1);
    EXPECT_EQ(launcher.runs[0], (QStringList { u"/usr/bin/top"_s, u"-d"_s, u"5"_s }));
}

TEST_F(MainCommandsTest, ShutDownShowsOnlyWithASessionManager)
{
    emit menu(window, "mnuTools")->aboutToShow();
    EXPECT_FALSE(act("actShutDown")->isVisible());
    power.present = true;
    emit menu(window, "mnuTools")->aboutToShow();
    EXPECT_TRUE(act("actShutDown")->isVisible());
}

TEST_F(MainCommandsTest, ClosingAsksWhenWantedAndShutsDownOnce)
{
    TestSettings().confirmExit = true;
    window->show();
    boxes.answer = MsgBox::kIdCancel;
    act("actExit")->trigger();
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(boxes.all[0].text, u"Exit Quorvel?"_s);
    EXPECT_EQ(boxes.all[0].caption, u"Confirm"_s);
    EXPECT_EQ(boxes.all[0].flags, unsigned(MsgBox::kOkCancel | MsgBox::kIconQuestion));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(ShuttingDown());

    boxes.answer = MsgBox::kIdOk;
    toolbarButton(window, "tb6")->Click();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(ShuttingDown());
    window->close(); // a second close during or after shut-down asks nothing and ends nothing twice
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(boxes.all.size(), 2);
}

TEST_F(MainCommandsTest, ClosingWithoutTheQuestion)
{
    TestSettings().confirmExit = false;
    window->show();
    window->close();
    EXPECT_TRUE(boxes.all.isEmpty());
    EXPECT_EQ(finished, 1);
}

TEST_F(MainCommandsTest, PlacementAndToolbarAreStoredAndRestored)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->move(123, 145);
    toolbarButton(window, "tb9")->hide();
    window->close(); // saves through FormStorage1
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(placementValue(u"tb9_Visible"_s), u"False"_s);
    EXPECT_EQ(placementValue(u"tb1_Visible"_s), u"True"_s);
    EXPECT_EQ(placementValue(u"toolbar_DockedTo"_s), u"Dock1"_s);
    EXPECT_FALSE(placementValue(u"NormPos"_s).isEmpty());

    // The next run's window comes back where it was, with the button still hidden.
    program.reset();
    program = std::make_unique<Program>();
    window = &program->mainWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(toolbarButton(window, "tb9")->isHidden());
    EXPECT_FALSE(toolbarButton(window, "tb1")->isHidden());
    EXPECT_EQ(toolbar(window)->DockedTo(), dock(window, "Dock1"));
    EXPECT_EQ(formStorage(window)->Placement().normal.topLeft(), QPoint(123, 145))
        << placementValue(u"NormPos"_s).toStdString();
}

// The stored toolbar brings the Pause button back as it was saved; the restore then shows it only
// while the countdown runs.
TEST_F(MainCommandsTest, TheRestoredPauseButtonFollowsAutoRefresh)
{
    for (const bool autorefresh : { false, true }) {
        SCOPED_TRACE(autorefresh);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->setPauseVisible(!autorefresh);
        window->close();
        EXPECT_EQ(placementValue(u"tbPause_Visible"_s), autorefresh ? u"False"_s : u"True"_s);

        program.reset();
        program = std::make_unique<Program>();
        window = &program->mainWindow();
        TestSettings().autorefresh = autorefresh;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_EQ(window->pauseVisible(), autorefresh);
    }
}

// Regression: a floating toolbar stored an empty dock, so the next run floated it.
TEST_F(MainCommandsTest, AFloatingToolbarComesBackOnTheDockStoredBefore)
{
    // One run ends with the toolbar on the bottom dock, the next with it floating.
    auto nextRun = [this] {
        program.reset();
        program = std::make_unique<Program>();
        window = &program->mainWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    toolbar(window)->SetDockedTo(dock(window, "Dock2"));
    window->close();
    EXPECT_EQ(placementValue(u"toolbar_DockedTo"_s), u"Dock2"_s);

    nextRun();
    EXPECT_EQ(toolbar(window)->DockedTo(), dock(window, "Dock2"));
    toolbar(window)->SetDockedTo(nullptr);
    ASSERT_TRUE(toolbar(window)->Floating());
    window->close();
    EXPECT_EQ(placementValue(u"toolbar_DockedTo"_s), u"Dock2"_s);

    nextRun();
    EXPECT_EQ(toolbar(window)->DockedTo(), dock(window, "Dock2"));
    EXPECT_FALSE(toolbar(window)->Floating());
}

TEST_F(MainCommandsTest, FirstShowingStartsRunonceOnceAndFollowsTheStartSettings)
{
    TestSettings().wasMAXd = true;
    TestSettings().startintray = true;
    TestSettings().showTips = true;
    window->ShowStartUpTips(); // the end of the start-up routine
    ASSERT_FALSE(frmTips.isNull());
    window->show();
    ASSERT_NE(MainWindowParts::startUpTimer(window), nullptr);
    EXPECT_TRUE(MainWindowParts::startUpTimer(window)->isActive());
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    ASSERT_FALSE(frmTips.isNull());
    EXPECT_TRUE(frmTips->isVisible());
    frmTips->close();
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->runonceCount() == 1; }, 5000));
    EXPECT_TRUE(window->isMinimized());
    // Later showings do not start it again.
    window->hide();
    window->showNormal();
    QTest::qWait(100);
    EXPECT_FALSE(MainWindowParts::startUpTimer(window)->isActive());
    EXPECT_EQ(window->runonceCount(), 1);
}

// Regression: a click on a trojan of the port window did not minimise the program (nothing
// connected the window to the program).
TEST_F(MainCommandsTest, ATrojanClickedInThePortWindowMinimisesTheProgram)
{
    PortDbBuilder db;
    db.add(31337, { "Elite", "", "Back door", "**Back Orifice%%http://troj.example/bo", "", "", "" });
    ASSERT_TRUE(PortDbBuilder::write(Paths::ExeDir() + u"portdb.ppd"_s, db.bytes()));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(ShowPortInfo(31337));
    TfrmPortInfo& form = PortInfoForm();
    ASSERT_EQ(form.tlb->count(), 1);
    form.tlb->setCurrentRow(0);
    form.tlbClick();
    EXPECT_EQ(launcher.urls, QStringList { u"http://troj.example/bo"_s });
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->isMinimized() || !window->isVisible(); }, 5000));
    form.hide();
}

// Regression: without the port database "Show Port Shortnames" did nothing but write one line on
// stderr; the user hears of it in the status bar and the recent messages.
TEST_F(MainCommandsTest, ShortNamesWithoutThePortDatabaseSayWhy)
{
    const QString problem = PortNameCache().problem();
    ASSERT_FALSE(problem.isEmpty()) << "no port database is shipped next to the tests";
    TestSettings().useShortNames = false;
    act("actShortNames")->trigger();
    EXPECT_TRUE(Settings().useShortNames);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->statusArea().panelText(0).contains(problem); }, 5000));
    EXPECT_TRUE(RecentMessages().text().contains(problem));
    // Switching them off says nothing more.
    const QString messages = RecentMessages().text();
    act("actShortNames")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(RecentMessages().text(), messages);
}

// Regression: every showing of the main window (a restore from minimised included) made a new
// tips window; a showing only brings an open one to the front.
TEST_F(MainCommandsTest, ShowingTheWindowOpensNoTipsWindowAndRaisesAnOpenOne)
{
    TestSettings().showTips = true;
    const auto tipsWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<TfrmTips*>(w) && !w->testAttribute(Qt::WA_WState_Hidden) ? 1 : 0;
        return n;
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->showMinimized();
    window->showNormal();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frmTips.isNull());
    EXPECT_EQ(tipsWindows(), 0);

    window->ShowStartUpTips();
    ASSERT_FALSE(frmTips.isNull());
    const QPointer<TfrmTips> first = frmTips;
    first->hide();
    window->hide();
    window->show();
    window->showMinimized();
    window->showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(frmTips, first);
    EXPECT_LE(tipsWindows(), 1);
    first->close();
}

TEST_F(MainCommandsTest, RightButtonOnTheToolbarOpensTheButtonsMenuUpAndLeftOfTheCursor)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QPoint at(5, 5);
    QTest::mouseRelease(toolbarButton(window, "tb9"), Qt::RightButton, Qt::NoModifier, at);
    ASSERT_TRUE(QTest::qWaitFor([this] { return menu(window, "custToolbarPop")->isVisible(); }, 5000));
    EXPECT_EQ(
        menu(window, "custToolbarPop")->pos(), toolbarButton(window, "tb9")->mapToGlobal(at) - QPoint(8, 8));
    menu(window, "custToolbarPop")->hide();
}

TEST_F(MainCommandsTest, InfoShowsTheAlertOfARowClosedByARuleOrTheConnectionInformation)
{
    CreateRulesWindows(window, program->table().list(), program->rulesData(), program->actions());
    showRows({ row(1, 443) }, 0);
    toolbarButton(window, "tb2")->Click();
    ASSERT_EQ(window->findChildren<TfrmConnInfo*>().size(), 1);
    EXPECT_EQ(window->findChild<TfrmConnInfo*>()->infRPort->text(), u"443"_s);
    // Double-clicking a row is the Info button.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::mouseDClick(
        listView(window)->viewport(), Qt::LeftButton, {}, listView(window)->GetCellRect(0, 1).center());
    EXPECT_EQ(window->findChildren<TfrmConnInfo*>().size(), 2);
}

TEST_F(MainCommandsTest, HighlightedButtonCaptionsTurnBlueUnderTheCursor)
{
    TestSettings().TBhighlight = true;
    emit toolbarButton(window, "tb1")->OnMouseEnter();
    EXPECT_EQ(toolbarButton(window, "tb1")->FontColor(), QColor(0, 0, 255));
    emit toolbarButton(window, "tb1")->OnMouseExit();
    EXPECT_FALSE(toolbarButton(window, "tb1")->FontColor().isValid());
    TestSettings().TBhighlight = false;
    emit toolbarButton(window, "tb1")->OnMouseEnter();
    EXPECT_FALSE(toolbarButton(window, "tb1")->FontColor().isValid());
}

TEST_F(MainCommandsTest, ExtendedKillAddsTheRuleAndClosesTheConnection)
{
    showRows({ row(1, 443), row(2, 80) }, 1);
    emit menu(window, "mnuConnection")->aboutToShow();
    act("actAutoKill")->trigger();
    ASSERT_EQ(RuleList().Count(), 1);
    EXPECT_EQ(RuleList().Items(0)->ipTrig, u"10.0.0.2"_s);
    EXPECT_TRUE(RuleList().Items(0)->killConn);
    ASSERT_EQ(source.closed.size(), 1u);
    EXPECT_EQ(source.closed[0].remotePort, row(2, 80).remotePort);
    ASSERT_FALSE(boxes.all.isEmpty());
    EXPECT_EQ(boxes.all.last().caption, u"Rule Added"_s);
}

TEST_F(MainCommandsTest, EveryToolbarButtonFitsTheStartUpWidth)
{
    window->resize(770, 510);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->setPauseVisible(true);
    QApplication::processEvents(); // the dock arranges from the event loop
    for (QWidget* control : toolbar(window)->InsertionOrder()) {
        const QRect r(control->mapTo(window, QPoint(0, 0)), control->size());
        EXPECT_LE(r.right(), window->width()) << control->objectName().toStdString();
        if (qobject_cast<TToolbarButton*>(control)) {
            EXPECT_GE(control->width(), 23) << control->objectName().toStdString();
        }
    }
}
