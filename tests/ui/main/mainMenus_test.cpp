// The main window's menus: the tree with captions, shortcuts, enabling and checks, and the rules
// that set them when a menu opens, on the program's own wiring.
#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/MainWindowParts.h"
#include "ui/MainImages.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"

using namespace Qt::StringLiterals;
using MainWindowParts::listView;
using namespace MainWindowFixture;
using namespace MainWindowParts;

namespace {

// Fixture for the menu tests. Each test gets a fresh window from MainWindowTest and reads its
// menus, actions and toolbar buttons by object name through the MainWindowParts helpers.
class MainMenusTest : public MainWindowTest {
protected:
    // Flattens every menu into text rows so one test can compare the whole tree with kMenuTree.
    // The menu-bar titles come first in their bar order, then the four popups in a fixed order.
    // That order must match the order of the blocks in kMenuTree, since the comparison goes row by
    // row.
    QStringList allMenus() const
    {
        QStringList rows;
        // Each title's text, mnemonic ampersand included, is the path prefix of its rows, which is
        // why kMenuTree rows begin with "&File", "Rul&es" and so on.
        for (QAction* top : window->menuBar()->actions())
            rows += dumpMenu(top->menu(), top->text());
        // The cast gives the braced list one element type, so it deduces as a list of QMenu*;
        // popupMenu returns the TExPopupMenu subclass while menu returns a plain QMenu*. These
        // popups are prefixed by object name rather than by a caption, hence rows such as
        // "cmenu1|...".
        for (QMenu* m : { static_cast<QMenu*>(popupMenu(window, "cmenu1")),
                 static_cast<QMenu*>(popupMenu(window, "traypop")), menu(window, "helppop"),
                 menu(window, "custToolbarPop") })
            rows += dumpMenu(m, m->objectName());
        return rows;
    }
};

// Every menu with no row selected, fresh settings and no outside address configured. Items whose
// window comes with a later part of the program are disabled; the web pages of Help and the
// RWHOIS submenu hide while their addresses are empty; Shut Down hides without a session manager.
const char kMenuTree[] = R"(
&File|Refresh Connections|Ctrl+R|E
&File|Display Recent Messages||E
&File|-
&File|Quorvel Server [OFF]||E[ ]
&File|Display Routing Table||E
&File|Display Local NetBIOS Table||E
&File|Import / Resolve bulk IP list...||E
&File|-
&File|Save Connection Table...||E
&File|Print Connection Table...||E
&File|-
&File|Exit||E
&Connection|&View Alert||d hidden
&Connection|&Copy Connection Info||d
&Connection/&Copy Connection Info|All information fields||E
&Connection/&Copy Connection Info|Hostname||E
&Connection/&Copy Connection Info|IP||E
&Connection/&Copy Connection Info|Local port||E
&Connection/&Copy Connection Info|Remote port||E
&Connection/&Copy Connection Info|Status||E
&Connection/&Copy Connection Info|Connection &timestamp||E
&Connection/&Copy Connection Info|Recognized||E
&Connection/&Copy Connection Info|Protocol||E
&Connection/&Copy Connection Info|Local Addr||E
&Connection/&Copy Connection Info|Age||E
&Connection/&Copy Connection Info|Process||E
&Connection|Connection &Info...|Ctrl+I|d
&Connection|&Process Info...||d
&Connection|-
&Connection|&Local Port Info||d
&Connection|Re&mote Port Info||d
&Connection|-
&Connection|&Kill Connection|Ctrl+K|d
&Connection|Extended Kill||d
&Connection/Extended Kill|Kill and add Rule to AutoKill||E
&Connection/Extended Kill|Kill and add Rule to AutoKill, plus Banish via hosts file||E
&Connection|-
&Connection|Recogni&ze as...||d
&Connection|TraceR&oute||d
&Connection|&WHOIS||d
&Connection/&WHOIS|Automatic||d hidden
&Connection/&WHOIS|ARIN||E
&Connection/&WHOIS|RIPE||E
&Connection/&WHOIS|APNIC||E
&Connection/&WHOIS|NetworkSolutions||E
&Connection/&WHOIS|Other...||E
&Connection|N&B lookup||d
&View|Show Open UDP Ports||E[ ]
&View|Show Open TCP Ports||E[ ]
&View|Show Port Shortnames||E[ ]
&View|-
&View|Show Filter Bar||E[ ]
&View|Show Toolbar||E[x]
&View|Toolbar Buttons||E
&View/Toolbar Buttons|Refresh||E[x]
&View/Toolbar Buttons|Pause||E[ ]
&View/Toolbar Buttons|Stay On Top||E[x]
&View/Toolbar Buttons|Filter||E[x]
&View/Toolbar Buttons|Info||E[x]
&View/Toolbar Buttons|Kill||E[x]
&View/Toolbar Buttons|Lookup||E[x]
&View/Toolbar Buttons|Tray||E[x]
&View/Toolbar Buttons|Options||E[x]
&View/Toolbar Buttons|Help||E[x]
&View/Toolbar Buttons|Exit||E[x]
&View/Toolbar Buttons|Programs||E[x]
&View/Toolbar Buttons|Net Stats||E[x]
&View/Toolbar Buttons|Logs||E[x]
&View|Show Columns||E
&View/Show Columns|#||E[x]
&View/Show Columns|Remote Addr||E[x]
&View/Show Columns|Local Port||E[x]
&View/Show Columns|Remote Port||E[x]
&View/Show Columns|Status||E[x]
&View/Show Columns|Time||E[ ]
&View/Show Columns|Recognized||E[x]
&View/Show Columns|Protocol||E[ ]
&View/Show Columns|Local Addr||E[ ]
&View/Show Columns|Age||E[x]
&View/Show Columns|Process||E[x]
&View|-
&View|Show Viewbar||E[ ]
&View|Show InfoPan||E[x]
Rul&es|View Alerts||d
Rul&es|Ignored this Session||E
Rul&es|Enabled||E
Rul&es|-
Rul&es|Edit Rules...||E
Lo&gs|&Enable Logging||E[ ]
Lo&gs|&Show all Logs...||E
Lo&gs|Log &Viewer||E
&Tools|Port Information|Ctrl+P|E
&Tools|Network Statistics|Ctrl+S|E
&Tools|Lookup Tools||E
&Tools|-
&Tools|Google Search...|Ctrl+G|E
&Tools|Banish Hostname...||E
&Tools|Send Test Email...||E
&Tools|Get External IP Address||E
&Tools|RWHOIS||d hidden
&Tools/RWHOIS|Other...||E
&Tools|Nuke Connections...|Ctrl+Alt+N|E
&Tools|-
&Tools|Show WebServer status||d
&Tools|-
&Tools|Clear DNS Cache||E
&Tools|Edit DNS Cache||E
&Tools|-
&Tools|Shut Down...||d hidden
&Tools|Run...||E
&Tools|-
&Tools|Options...|Ctrl+O|E
&DOS Commands|Ping||E
&DOS Commands|Show Computers (smbtree -N)||E
&DOS Commands|Show User Accounts (getent passwd)||E
&DOS Commands|Show Local Groups (getent group)||E
&DOS Commands|Show Workstation Stats (/proc/fs/cifs/Stats)||E
&DOS Commands|Show Workstation Config (host, user, domain, kernel)||E
&DOS Commands|Show Server Stats (smbstatus)||E
&DOS Commands|Show Server Config (testparm -s)||E
&DOS Commands|Netstat Components Sequence (ss -tuap)||E
&DOS Commands|Netstat Routing Table (ip route show)||E
&DOS Commands|ARP IP-To-Physical-Address Table (ip neigh show)||E
&Help|Readme file||E
&Help|Quorvel Manual|F1|E
&Help|Tips||E
&Help|-
&Help|Frequently Asked Questions||d hidden
&Help|Quorvel Homepage||d hidden
&Help|Tavmoor Software homepage||d hidden
&Help|Send Feedback to Tavmoor Software||d hidden
&Help|-
&Help|About...||E
De&bug|Turn On Debug Window||E
De&bug|5_second_proc||E
De&bug|runningPStime||E
De&bug|copyLogsOver||E
De&bug|dontShowAgain||E
De&bug|SecondsToTimeStr||E
De&bug|SecondsToTimeStr4a||E
De&bug|GetExternalIP||E
De&bug|NoBrackets||E
De&bug|GetWhoisServer1||E
De&bug|getDomainName||E
De&bug|lft||E
De&bug|getMACaddress||E
De&bug|getWorkgroup||E
De&bug|old||E
De&bug/old|s/h|Shift+F8|E
De&bug/old|ws||E
cmenu1|&View Alert||d hidden
cmenu1|- hidden
cmenu1|Refresh Connections|Ctrl+R|E
cmenu1|&Kill Connection|Ctrl+K|d
cmenu1|-
cmenu1|&Copy Connection Info||d
cmenu1/&Copy Connection Info|All information fields||E
cmenu1/&Copy Connection Info|Hostname||E
cmenu1/&Copy Connection Info|IP||E
cmenu1/&Copy Connection Info|Local port||E
cmenu1/&Copy Connection Info|Remote port||E
cmenu1/&Copy Connection Info|Status||E
cmenu1/&Copy Connection Info|Connection &timestamp||E
cmenu1/&Copy Connection Info|Recognized||E
cmenu1/&Copy Connection Info|Protocol||E
cmenu1/&Copy Connection Info|Local Addr||E
cmenu1/&Copy Connection Info|Age||E
cmenu1/&Copy Connection Info|Process||E
cmenu1|Connection &Info...|Ctrl+I|d
cmenu1|&Process Info...||d
cmenu1|&Local Port Info||d
cmenu1|Re&mote Port Info||d
cmenu1|-
cmenu1|Extended Kill||d
cmenu1/Extended Kill|Kill and add Rule to AutoKill||E
cmenu1/Extended Kill|Kill and add Rule to AutoKill, plus Banish via hosts file||E
cmenu1|Recogni&ze as...||d
cmenu1|TraceR&oute||d
cmenu1|&WHOIS||d
cmenu1/&WHOIS|Automatic||E
cmenu1/&WHOIS|ARIN||E
cmenu1/&WHOIS|RIPE||E
cmenu1/&WHOIS|APNIC||E
cmenu1/&WHOIS|NetworkSolutions||E
cmenu1/&WHOIS|Other...||E
cmenu1|N&B lookup||d
traypop|R&estore||E
traypop|-
traypop|Refresh Connections|Ctrl+R|E
traypop|Options...|Ctrl+O|E
traypop|&Help||E
traypop/&Help|Readme file||E
traypop/&Help|Quorvel Manual|F1|E
traypop/&Help|Tips||E
traypop/&Help|-
traypop/&Help|Frequently Asked Questions||d hidden
traypop/&Help|Quorvel Homepage||d hidden
traypop/&Help|Tavmoor Software homepage||d hidden
traypop/&Help|Send Feedback to Tavmoor Software||d hidden
traypop/&Help|-
traypop/&Help|About...||E
traypop|&Tools||E
traypop/&Tools|Port Information|Ctrl+P|E
traypop/&Tools|Network Statistics|Ctrl+S|E
traypop/&Tools|Lookup Tools||E
traypop/&Tools|-
traypop/&Tools|Google Search...|Ctrl+G|E
traypop/&Tools|Banish Hostname...||E
traypop/&Tools|Send Test Email...||E
traypop/&Tools|Get External IP Address||E
traypop/&Tools|RWHOIS||d hidden
traypop/&Tools/RWHOIS|Other...||E
traypop/&Tools|Nuke Connections...|Ctrl+Alt+N|E
traypop/&Tools|-
traypop/&Tools|Show WebServer status||d
traypop/&Tools|-
traypop/&Tools|Clear DNS Cache||E
traypop/&Tools|Edit DNS Cache||E
traypop/&Tools|-
traypop/&Tools|Shut Down...||d hidden
traypop/&Tools|Run...||E
traypop|&Viewbar||E
traypop/&Viewbar|Show Viewbar||E[ ]
traypop|-
traypop|Exit||E
helppop|Readme file||E
helppop|Quorvel Manual|F1|E
helppop|Tips||E
helppop|-
helppop|Frequently Asked Questions||d hidden
helppop|Quorvel Homepage||d hidden
helppop|Tavmoor Software homepage||d hidden
helppop|Send Feedback to Tavmoor Software||d hidden
helppop|-
helppop|About...||E
custToolbarPop|Refresh||E[x]
custToolbarPop|Pause||E[ ]
custToolbarPop|Stay On Top||E[x]
custToolbarPop|Filter||E[x]
custToolbarPop|Info||E[x]
custToolbarPop|Kill||E[x]
custToolbarPop|Lookup||E[x]
custToolbarPop|Tray||E[x]
custToolbarPop|Options||E[x]
custToolbarPop|Help||E[x]
custToolbarPop|Exit||E[x]
custToolbarPop|Programs||E[x]
custToolbarPop|Net Stats||E[x]
custToolbarPop|Logs||E[x]
)";

} // namespace

// Compares the live menu tree with kMenuTree line by line. Any added, removed, renamed or
// reordered item, and any shortcut, enabling, check or visibility change, shows up as a mismatch.
TEST_F(MainMenusTest, TheMenuTreeWithCaptionsShortcutsAndStates)
{
    // trimmed() drops the newline that follows R"( and the one before )"; without it the first and
    // last expected rows would be empty strings and every row after them would be shifted.
    const QStringList expected = QString::fromUtf8(kMenuTree).trimmed().split(u'\n');
    const QStringList actual = allMenus();
    // Loops to the longer of the two lists, and QStringList::value returns an empty string past
    // the end. A missing row therefore reports as "" against its expected text, and an extra row
    // as its text against "", each tagged with its index.
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i)
        EXPECT_EQ(actual.value(i).toStdString(), expected.value(i).toStdString()) << "row " << i;
}

namespace {

// One selection scenario for RowCommandsFollowTheSelectedRow. The first five fields set up the row
// and the settings; the last six are the expected states.
struct RowCase {
    // Used only as the SCOPED_TRACE label, so a failing expectation names its case.
    const char* name;
    // True selects row 0; false clears the selection with index -1.
    bool select;
    bool listening; // the row has no remote address (a listening port)
    // Written into the row's RuleIcon; -1 leaves the row with no rule icon, while 10, 0 and 1 are
    // the three rule cases that kRowCases names.
    int icon;
    // Written to TestSettings().useAdvApi; only the "no process owners" case sets it false, and
    // only there is Process Info hidden in cmenu1.
    bool advApi;
    // Expected after the Connection menu opened, then after cmenu1 opened.
    bool info;
    // Expected enabling of actKill and of toolbar button tb7; false both with no selection and for
    // a listening row.
    bool kill;
    bool remoteCommands; // Recognize as..., Extended Kill, WHOIS
    // View Alert is expected visible and as the Connection menu's default item only for icon 10.
    bool alertInMenu;
    // In cmenu1 the alert item, its separator and the default-item role appear for all three rule
    // icons 10, 0 and 1, unlike the Connection menu.
    bool alertInContext;
    // Expected visibility of Process Info in cmenu1 only; in the Connection menu it is always
    // visible.
    bool processInContext;
};

// Field order is name, select, listening, icon, advApi, info, kill, remoteCommands, alertInMenu,
// alertInContext, processInContext. For example, "listening" keeps info true but turns kill and
// the remote commands off, because the row has no remote host.
const RowCase kRowCases[] = {
    { "no selection", false, false, -1, true, false, false, false, false, false, true },
    { "established", true, false, -1, true, true, true, true, false, false, true },
    { "listening", true, true, -1, true, true, false, false, false, false, true },
    { "rule met (10)", true, false, 10, true, true, true, true, true, true, true },
    { "closed by a rule (0)", true, false, 0, true, true, true, true, false, true, true },
    { "close failed (1)", true, false, 1, true, true, true, true, false, true, true },
    { "no process owners", true, false, -1, false, true, true, true, false, false, false },
};

} // namespace

TEST_F(MainMenusTest, RowCommandsFollowTheSelectedRow)
{
    // The cases run in one window, one after another, so each case rewrites every setting and row
    // value it depends on.
    for (const RowCase& c : kRowCases) {
        SCOPED_TRACE(c.name);
        // Written before the row is shown and before any menu opens, so the Process Info rule
        // below sees this case's value.
        TestSettings().useAdvApi = c.advApi;
        // Rebuilds a single-row list (remote port 443) for each case, clearing the previous case's
        // edits to the entry. The selection is set explicitly at SetItemIndex below.
        showRows({ row(1, 443) }, -1);
        // The entry is edited in place after showRows; the expectations below rely on lvChange and
        // the menus' aboutToShow handlers reading it afresh.
        ConnectionList().Items(0)->RuleIcon = c.icon;
        // A listening row is modelled by clearing RemoteHost and setting State to 2 on the same
        // entry.
        if (c.listening) {
            ConnectionList().Items(0)->RemoteHost.clear();
            ConnectionList().Items(0)->State = 2;
        }
        listView(window)->SetItemIndex(c.select ? 0 : -1);
        // Calls the list-change handler directly so the toolbar's enabling, checked next, reflects
        // the selection just set.
        window->lvChange();
        // tb2 follows the info rule and tb7 follows the kill rule, the same as the menu actions
        // checked afterwards.
        EXPECT_EQ(toolbarButton(window, "tb2")->isEnabled(), c.info);
        EXPECT_EQ(toolbarButton(window, "tb7")->isEnabled(), c.kill);

        // Emitting aboutToShow runs the menu's per-open rules without putting a popup on screen.
        emit menu(window, "mnuConnection")->aboutToShow();
        EXPECT_EQ(act("actConnInfo")->isEnabled(), c.info);
        EXPECT_EQ(act("actLocalPortInfo")->isEnabled(), c.info);
        // The Copy Connection Info submenu and the port-info item share the info rule, so with no
        // selection all three are disabled.
        EXPECT_EQ(window->findChild<QMenu*>(u"mnuCopy"_s)->isEnabled(), c.info);
        EXPECT_EQ(act("actKill")->isEnabled(), c.kill);
        EXPECT_EQ(act("actRecognize")->isEnabled(), c.remoteCommands);
        EXPECT_EQ(window->findChild<QMenu*>(u"mnuExtKill"_s)->isEnabled(), c.remoteCommands);
        EXPECT_EQ(window->findChild<QMenu*>(u"mnuWhois"_s)->isEnabled(), c.remoteCommands);
        EXPECT_EQ(act("actViewAlert")->isVisible(), c.alertInMenu);
        // Being the default action goes together with being visible, so the Connection menu never
        // defaults to a hidden item.
        EXPECT_EQ(menu(window, "mnuConnection")->defaultAction() == act("actViewAlert"), c.alertInMenu);
        EXPECT_TRUE(act("actProcessInfo")->isVisible()); // always listed in the Connection menu
        // The same QAction is shared by both menus; it is hidden here and shown again after cmenu1
        // opens, so each menu's open handler must set it every time.
        EXPECT_FALSE(act("actWhoisAuto")->isVisible());
        if (c.select) {
            // The port numbers are appended to the captions: 443 comes from row(1, 443), and the
            // local port 40001 is the one the fixture's row gives.
            EXPECT_EQ(act("actLocalPortInfo")->text(), u"&Local Port Info [40001]"_s);
            EXPECT_EQ(act("actRemotePortInfo")->text(), u"Re&mote Port Info [443]"_s);
        }

        // Opened after the Connection menu on purpose: the shared actions are rewritten by
        // cmenu1's rules, and the checks below read the same QAction objects expecting cmenu1's
        // values.
        emit popupMenu(window, "cmenu1")->aboutToShow();
        EXPECT_EQ(act("actViewAlert")->isVisible(), c.alertInContext);
        // The separator after View Alert hides with it, so cmenu1 does not start with a bare
        // separator, as the "cmenu1|- hidden" row in kMenuTree shows.
        EXPECT_EQ(popupMenu(window, "cmenu1")->findChild<QAction*>(u"cmenu1AlertSep"_s)->isVisible(),
            c.alertInContext);
        EXPECT_EQ(popupMenu(window, "cmenu1")->defaultAction() == act("actViewAlert"), c.alertInContext);
        EXPECT_EQ(act("actProcessInfo")->isVisible(), c.processInContext);
        EXPECT_TRUE(act("actWhoisAuto")->isVisible());
        // Enabling is the same in both menus; only visibility and the default item differ between
        // them.
        EXPECT_EQ(act("actConnInfo")->isEnabled(), c.info);
        EXPECT_EQ(act("actKill")->isEnabled(), c.kill);
    }
}

// The list's menu stays as it opened while a refresh runs under it: its own "Automatic" (WHOIS)
// and its rules for View Alert and Process Info are not swapped for the Connection menu's.
TEST_F(MainMenusTest, AnOpenRowMenuKeepsItsItemsThroughARefresh)
{
    // With the advanced setting off, Process Info is hidden in cmenu1 but shown in the Connection
    // menu, so a refresh that applied the wrong menu's rules would be visible in the checks.
    TestSettings().useAdvApi = false;
    showRows({ row(1, 443) }, 0);
    TExPopupMenu* cmenu1 = popupMenu(window, "cmenu1");
    // The popup really opens here, unlike the aboutToShow emits elsewhere, because the rule under
    // test depends on the menu being visible while the refresh runs.
    cmenu1->popup(window->mapToGlobal(QPoint(50, 120)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cmenu1->isVisible(); }));
    EXPECT_TRUE(act("actWhoisAuto")->isVisible());
    EXPECT_FALSE(act("actProcessInfo")->isVisible());
    // The refresh counter proves tb1Click ran a full refresh, so the unchanged items below are not
    // just the result of a refresh that never happened.
    const int refreshes = window->refreshCount();
    window->tb1Click();
    ASSERT_EQ(window->refreshCount(), refreshes + 1);
    EXPECT_TRUE(act("actWhoisAuto")->isVisible()) << "gone from the open menu";
    EXPECT_FALSE(act("actProcessInfo")->isVisible());
    // Once the popup is hidden, the next refresh is expected to apply the Connection menu's rules
    // again.
    cmenu1->hide();
    // Closed, the next refresh follows the Connection menu's rules again.
    window->tb1Click();
    // Automatic WHOIS hides and Process Info shows again, matching the Connection menu after the
    // second refresh.
    EXPECT_FALSE(act("actWhoisAuto")->isVisible());
    EXPECT_TRUE(act("actProcessInfo")->isVisible());
}

// Maps each shortcut's portable text, for example "Ctrl+R", to the object name of the action that
// owns it. A second owner fails with both names in the message.
TEST_F(MainMenusTest, EveryShortcutBelongsToOneAction)
{
    QHash<QString, QString> owner;
    for (QAction* a : window->findChildren<QAction*>()) {
        for (const QKeySequence& key : a->shortcuts()) {
            const QString text = key.toString();
            EXPECT_FALSE(owner.contains(text))
                << text.toStdString() << " on " << a->objectName().toStdString() << " and "
                << owner.value(text).toStdString();
            // The insert comes after the check, so a duplicate key overwrites the earlier owner,
            // but its failure has already been reported.
            owner.insert(text, a->objectName());
        }
    }
    EXPECT_EQ(owner.value(u"Ctrl+R"_s), u"actRefresh"_s);
    // "Recognize as..." must not carry a shortcut at all, so it cannot take Ctrl+R from Refresh.
    EXPECT_TRUE(act("actRecognize")->shortcut().isEmpty());
    // These keys must each have exactly one owner, and are compared as the portable strings that
    // QKeySequence::toString yields, modifier order included.
    for (const char* key : { "Ctrl+I", "Ctrl+K", "Ctrl+P", "Ctrl+S", "Ctrl+G", "Ctrl+O", "Ctrl+Alt+N", "F1" })
        EXPECT_TRUE(owner.contains(QString::fromLatin1(key))) << key;
}

// Regression: the menu bar's titles had no mnemonics, and "Recognize as..." showed Ctrl+R, which only
// refreshes. Each title shows its own text with a letter of it that no other title and no toolbar
// button answers (a key with two owners is taken by each in turn); a shortcut shows on its one
// command only.
TEST_F(MainMenusTest, EachMenuTitleHasAMnemonicOfItsOwn)
{
    // Pairs each title menu's object name with its expected visible text, the text without its
    // ampersand.
    const std::pair<const char*, const char16_t*> titles[]
        = { { "mnuFile", u"File" }, { "mnuConnection", u"Connection" }, { "mnuView", u"View" },
              { "mnuRules", u"Rules" }, { "mnuLogs", u"Logs" }, { "mnuTools", u"Tools" },
              { "mnuDos", u"DOS Commands" }, { "mnuHelp", u"Help" }, { "mnuDebug", u"Debug" } };
    // Fixes the menu bar at exactly these nine titles, so a title added later cannot escape the
    // mnemonic checks.
    ASSERT_EQ(window->menuBar()->actions().size(), qsizetype(std::size(titles)));
    QList<QKeySequence> keys;
    for (const auto& [name, shown] : titles) {
        SCOPED_TRACE(name);
        const QString text = menu(window, name)->menuAction()->text();
        EXPECT_EQ(QString(text).remove(u'&'), QString::fromUtf16(shown));
        // QKeySequence::mnemonic gives Alt plus the letter after the ampersand, so "Rul&es" yields
        // Alt+E; with no ampersand the result is empty and the check that follows fails.
        const QKeySequence key = QKeySequence::mnemonic(text);
        EXPECT_FALSE(key.isEmpty());
        EXPECT_FALSE(keys.contains(key)) << key.toString().toStdString();
        keys.append(key);
    }
    // A toolbar button's shortcut is its caption's mnemonic, as
    // ToolbarButtonsShowTheStateOfTheirMenuCommands checks. For example, "E&xit" gives Alt+X,
    // which must not also be a title's key; buttons with no shortcut pass.
    for (TToolbarButton* b : toolbar(window)->findChildren<TToolbarButton*>()) {
        EXPECT_TRUE(b->shortcut().isEmpty() || !keys.contains(b->shortcut()))
            << b->objectName().toStdString() << " " << b->shortcut().toString().toStdString();
    }

    // Alt and the letter open the menu, each time (the toolbar's Help button leaves Alt+H to it).
    window->show();
    // The window must be active for the Alt key press to reach its menu bar.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // A second press checks that the key opens Help again after the menu was closed, not just on
    // the first press.
    for (int press = 0; press < 2; ++press) {
        // Focus goes back to the list each time, since the open menu held the focus before it was
        // hidden.
        listView(window)->setFocus();
        QTest::keyClick(listView(window), Qt::Key_H, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([this] { return menu(window, "mnuHelp")->isVisible(); }, 5000)) << press;
        menu(window, "mnuHelp")->hide();
    }

    // No action except Refresh may show Ctrl+R, whether written into its caption or drawn as its
    // shortcut text.
    for (QAction* a : window->findChildren<QAction*>()) {
        if (a == act("actRefresh"))
            continue;
        EXPECT_FALSE(a->text().contains(u"Ctrl+R"_s)) << a->objectName().toStdString();
        // Compared in native text form, the form the menus draw, which can differ from the
        // portable form on some platforms.
        EXPECT_NE(TExPopupMenu::ShortCutText(a),
            QKeySequence(Qt::CTRL | Qt::Key_R).toString(QKeySequence::NativeText))
            << a->objectName().toStdString();
    }
}

TEST_F(MainMenusTest, ViewMenuChecksFollowTheSettingsAndTheToolbar)
{
    // The settings are changed before the menu opens; the checks show that the View menu reads
    // them at aboutToShow.
    TestSettings().showUDPs = true;
    TestSettings().useShortNames = true;
    TestSettings().vbEnabled = true;
    // The toolbar widget is hidden directly, with no setting changed, so Show Toolbar's check
    // follows the toolbar's real visibility.
    toolbar(window)->hide();
    emit menu(window, "mnuView")->aboutToShow();
    EXPECT_TRUE(act("actShowUDP")->isChecked());
    EXPECT_FALSE(act("actShowTCP")->isChecked());
    EXPECT_TRUE(act("actShortNames")->isChecked());
    EXPECT_TRUE(act("actShowViewbar")->isChecked());
    EXPECT_FALSE(act("actShowToolbar")->isChecked());
}

TEST_F(MainMenusTest, HelpPagesShowOnceConfiguredAndMinimiseByTheMenuTheyCameFrom)
{
    // Only these three addresses are set; the maker homepage stays empty, so its item must stay
    // hidden throughout.
    TestEndpoints().faqUrl = u"https://example.org/faq"_s;
    TestEndpoints().productHomepageUrl = u"https://example.org/"_s;
    TestEndpoints().feedbackMail = u"team@example.org"_s;
    // The window is shown so that minimising it can be observed.
    window->show();
    struct Case {
        QMenu* menu;
        const char* item;
        // Whether triggering the item is expected to minimise the window.
        bool minimises;
    };
    // The tray menu's Help submenu, found by object name because it hangs under traypop rather
    // than the menu bar.
    QMenu* trayHelp = window->findChild<QMenu*>(u"trayHelp"_s);
    // Minimising depends on both the item and the menu. For example, FAQ minimises from mnuHelp
    // but not from trayHelp, and Homepage minimises from trayHelp but not from helppop.
    const Case cases[] = {
        { menu(window, "mnuHelp"), "actFaq", true },
        { menu(window, "mnuHelp"), "actFeedback", true },
        { trayHelp, "actFaq", false },
        { trayHelp, "actHomepage", true },
        { menu(window, "helppop"), "actHomepage", false },
        { menu(window, "helppop"), "actFeedback", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(qPrintable(c.menu->objectName())) + " " + c.item);
        // Restores the window so each case starts un-minimised, whatever the previous case did.
        window->showNormal();
        // Opening this menu is what makes it the one the item came from, so the item's behaviour
        // is taken from the menu opened last.
        emit c.menu->aboutToShow();
        EXPECT_TRUE(act(c.item)->isVisible());
        EXPECT_FALSE(act("actMakerHomepage")->isVisible()); // not configured
        // launcher records every address the window asks to open; it is cleared so exactly one
        // entry per trigger can be asserted.
        launcher.opened.clear();
        act(c.item)->trigger();
        ASSERT_EQ(launcher.opened.size(), 1);
        // The address opened is the action's data string, so each item's address is carried in its
        // data.
        EXPECT_EQ(launcher.opened[0].toString(), act(c.item)->data().toString());
        EXPECT_EQ(window->isMinimized(), c.minimises);
    }
    // After the loop, launcher holds only the last case, Feedback from helppop, whose address is
    // the mail address turned into a mailto URL.
    EXPECT_EQ(launcher.opened[0], QUrl(u"mailto:team@example.org"_s));
}

TEST_F(MainMenusTest, KillFollowsTheSelectedRowAcrossARefresh)
{
    // Selecting the row first gives Kill a selected, killable row.
    showRows({ row(1, 443) }, 0);
    EXPECT_TRUE(toolbarButton(window, "tb7")->isEnabled());
    // The fake source table changes only the row's TCP state; the row stays the same connection.
    source.tcp.rows[0].state = NetTables::kTcpTimeWait;
    window->tb1Click();
    // If the selection were lost across the refresh, Kill would be disabled for a different
    // reason, so the selection is asserted first.
    ASSERT_EQ(listView(window)->ItemIndex(), 0);
    EXPECT_FALSE(toolbarButton(window, "tb7")->isEnabled());
    EXPECT_FALSE(act("actKill")->isEnabled());
}

// A toolbar button that repeats a menu command is that command's action: it shows the action's
// enabling and checking and runs the action once per click, with its own caption and hint.
struct BoundButton {
    // Object name of the toolbar button.
    const char* button;
    const char* action;
    // The button's expected caption, ampersand included; it also gives the button's shortcut, and
    // an empty caption gives none.
    const char16_t* caption;
    // The button's expected tooltip.
    const char16_t* hint;
};

// Each button's caption differs from its action's menu text, for example "&Kill " against "&Kill
// Connection"; both are compared as exact strings.
const BoundButton kBoundButtons[] = {
    { "tb1", "actRefresh", u"&Refresh", u"Refresh Connection List" },
    { "tb2", "actConnInfo", u"&Info", u"Show Connection Information" },
    { "tb4", "actOptions", u"&Options", u"Change Options and Settings" },
    { "tb6", "actExit", u"E&xit", u"Close Quorvel" },
    { "tb7", "actKill", u"&Kill ", u"Kill This Connection" },
    { "tb9", "actNetStats", u"Net &Stats", u"Show Network Statistics" },
    { "tbFilter", "actFilter", u"", u"Filter Connection Table" },
    { "tbOnTop", "actOnTop", u"", u"Always On Top" },
};

// Checks each bound button's action, caption, tooltip and shortcut, and that enabling and
// checkability follow the action rather than the button's own state.
TEST_F(MainMenusTest, ToolbarButtonsShowTheStateOfTheirMenuCommands)
{
    showRows({ row(1, 443) }, 0);
    for (const BoundButton& c : kBoundButtons) {
        SCOPED_TRACE(c.button);
        auto* b = window->findChild<TToolbarButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(b, nullptr);
        QAction* a = act(c.action);
        EXPECT_EQ(b->Action(), a);
        EXPECT_EQ(b->Caption(), QString::fromUtf16(c.caption));
        EXPECT_EQ(b->toolTip(), QString::fromUtf16(c.hint));
        // For example, "Net &Stats" gives Alt+S, and the empty captions of tbFilter and tbOnTop
        // give an empty shortcut.
        EXPECT_EQ(b->shortcut(), QKeySequence::mnemonic(QString::fromUtf16(c.caption)));
        // Enabling is toggled on the action only; the button must follow in both directions.
        a->setEnabled(false);
        EXPECT_FALSE(b->isEnabled());
        a->setEnabled(true);
        EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(b->isCheckable(), a->isCheckable());
    }
    // The menu text stays the menu's.
    EXPECT_EQ(act("actKill")->text(), u"&Kill Connection"_s);
    // A button hidden from the toolbar's buttons menu stays hidden while its action changes.
    toolbarButton(window, "tb7")->hide();
    // Clearing the selection and running the change handler disables actKill, which must reach the
    // hidden tb7 without showing it again.
    listView(window)->SetItemIndex(-1);
    window->lvChange();
    EXPECT_FALSE(toolbarButton(window, "tb7")->isEnabled());
    EXPECT_TRUE(toolbarButton(window, "tb7")->isHidden());
}

TEST_F(MainMenusTest, AClickOnAToolbarButtonTriggersItsActionOnce)
{
    // The window must be exposed for the simulated mouse clicks to reach the buttons.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    showRows({ row(1, 443) }, 0);
    int triggered = 0;
    int refreshed = 0;
    QObject::connect(act("actRefresh"), &QAction::triggered, window, [&] { ++triggered; });
    QObject::connect(window, &TfrmMain::refreshed, window, [&] { ++refreshed; });
    // The click lands at (5, 5), inside the button; exactly one trigger and one refresh are
    // expected from it.
    QTest::mouseClick(toolbarButton(window, "tb1"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(refreshed, 1);
    // The refresh disables its action while it runs: the button with it.
    bool readDuring = false;
    bool enabledDuring = true;
    // statusText fires partway through the refresh, so this handler samples the state of the
    // button and the action while the refresh is running.
    QObject::connect(&program->table(), &ConnectionTable::statusText, window, [&](const QString& text) {
        if (text != u"Checking TCP..."_s)
            return;
        readDuring = true;
        // Either one still enabled mid-refresh counts as a failure. If the handler never ran,
        // readDuring stays false and the check on it fails instead.
        enabledDuring = toolbarButton(window, "tb1")->isEnabled() || act("actRefresh")->isEnabled();
    });
    // Click() goes through the button's own path; it still triggers the action, so triggered
    // reaches 2.
    toolbarButton(window, "tb1")->Click();
    EXPECT_TRUE(readDuring);
    EXPECT_FALSE(enabledDuring);
    // After the refresh ends, the button is enabled again.
    EXPECT_TRUE(toolbarButton(window, "tb1")->isEnabled());
    EXPECT_EQ(triggered, 2);

    // A checkable command: the button shows the action's check, and a click toggles it once.
    SettingsReg().writeString(u"DontShowAgain"_s, u"filterbar"_s, u"1"_s); // the first-use note was read
    int filterTriggered = 0;
    QObject::connect(act("actFilter"), &QAction::triggered, window, [&] { ++filterTriggered; });
    // Setting the check on the action alone moves the button's Down state each way.
    act("actOnTop")->setChecked(true);
    EXPECT_TRUE(toolbarButton(window, "tbOnTop")->Down());
    act("actOnTop")->setChecked(false);
    EXPECT_FALSE(toolbarButton(window, "tbOnTop")->Down());
    // Each click toggles the action once. The Filter check, the button's Down state and Show
    // Filter Bar all move together, then all move back on the second click.
    QTest::mouseClick(toolbarButton(window, "tbFilter"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(filterTriggered, 1);
    EXPECT_TRUE(act("actFilter")->isChecked());
    EXPECT_TRUE(toolbarButton(window, "tbFilter")->Down());
    EXPECT_TRUE(act("actShowFilterBar")->isChecked()); // the filter row shows
    QTest::mouseClick(toolbarButton(window, "tbFilter"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(filterTriggered, 2);
    EXPECT_FALSE(act("actFilter")->isChecked());
    EXPECT_FALSE(toolbarButton(window, "tbFilter")->Down());
    EXPECT_FALSE(act("actShowFilterBar")->isChecked());
}

namespace {

// Whether `image` is drawn somewhere inside `area` of `shot` (its opaque pixels, nearly exactly).
bool drawsImage(const QImage& shot, const QRect& area, const QImage& image)
{
    // Matches when each RGB channel differs by at most 2; alpha is not compared here.
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2
            && std::abs(qBlue(a) - qBlue(b)) <= 2;
    };
    // Converted to non-premultiplied ARGB32 so pixel() gives straight colour values, the same form
    // as the shot the caller converts.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    // Tries every offset where the image fits wholly inside the area; QRect's bottom and right are
    // inclusive, hence the +1. For example, with an area top of 0 and bottom of 19 and a 16-pixel
    // image, the tops tried are 0 to 4.
    for (int top = area.top(); top + source.height() <= area.bottom() + 1; ++top) {
        for (int left = area.left(); left + source.width() <= area.right() + 1; ++left) {
            bool all = true;
            // Only fully opaque pixels must match, since partly transparent ones blend with the
            // menu background.
            for (int y = 0; y < source.height() && all; ++y)
                for (int x = 0; x < source.width() && all; ++x)
                    if (qAlpha(source.pixel(x, y)) == 255
                        && !near(shot.pixel(left + x, top + y), source.pixel(x, y)))
                        all = false;
            if (all)
                return true;
        }
    }
    // Also returned when the image is larger than the area, because the loops then try no offset.
    return false;
}

} // namespace

// Regression: the popup menus were plain menus; they draw their own items, with their image lists,
// no check marks and, for the Programs menu, the owner-drawn style. Their submenus are drawn alike.
TEST_F(MainMenusTest, PopupMenusDrawTheirItemsWithTheirImageLists)
{
    // For each popup: the image list its items must use and its expected drawing style.
    const struct {
        TExPopupMenu* menu;
        const TMenuImages* images;
        TExMenuStyleKind style;
    } menus[] = { { popupMenu(window, "cmenu1"), &MainImages::ImageList2(), TExMenuStyleKind::msStandard },
        { popupMenu(window, "logsPop"), &MainImages::ImageList2(), TExMenuStyleKind::msStandard },
        { popupMenu(window, "traypop"), &MainImages::ImageList1(), TExMenuStyleKind::msStandard },
        { popupMenu(window, "progspop"), programImages(window), TExMenuStyleKind::msOwnerDraw } };
    for (const auto& m : menus) {
        SCOPED_TRACE(m.menu->objectName().toStdString());
        // The popup is compared by pointer, so it must hold the very image list object that
        // MainImages returns.
        EXPECT_EQ(m.menu->Images(), m.images);
        EXPECT_EQ(m.menu->Style(), m.style);
        EXPECT_FALSE(m.menu->ShowCheckMarks());
        EXPECT_EQ(m.menu->LeftMargin(), 0);
        EXPECT_EQ(m.menu->MinTextOffset(), 0);
        // Only items with submenus are checked. Each submenu must be a TExPopupMenu that uses its
        // parent's image list and draws its own items.
        for (QAction* item : m.menu->actions()) {
            if (!item->menu())
                continue;
            auto* sub = qobject_cast<TExPopupMenu*>(item->menu());
            ASSERT_NE(sub, nullptr) << item->text().toStdString();
            EXPECT_EQ(sub->Images(), m.images);
            EXPECT_TRUE(sub->OwnerDraw());
        }
    }
    // progspop is left out of this check; it is covered by its msOwnerDraw style above.
    for (TExPopupMenu* menu :
        { popupMenu(window, "cmenu1"), popupMenu(window, "logsPop"), popupMenu(window, "traypop") })
        EXPECT_TRUE(menu->OwnerDraw());

    // The context menu shows Refresh with its image and its shortcut.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Opened on screen and grabbed, because the drawn pixels are what is checked.
    popupMenu(window, "cmenu1")->popup(window->mapToGlobal(QPoint(40, 80)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popupMenu(window, "cmenu1")));
    const QImage shot = popupMenu(window, "cmenu1")->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The Refresh row's rectangle in the popup; the image search is confined to it.
    const QRect refresh = popupMenu(window, "cmenu1")->actionGeometry(act("actRefresh"));
    EXPECT_TRUE(drawsImage(shot, refresh, MainImages::ImageList2().Image(MainImages::kRefresh2)));
    // The Kill image must not be found in that row, so the match above cannot come from any image
    // drawn in the row.
    EXPECT_FALSE(drawsImage(shot, refresh, MainImages::ImageList2().Image(MainImages::kKill)));
    // The shortcut text is the native Ctrl+R form, the form that shows beside Refresh.
    EXPECT_EQ(TExPopupMenu::ShortCutText(act("actRefresh")),
        QKeySequence(Qt::CTRL | Qt::Key_R).toString(QKeySequence::NativeText));
    popupMenu(window, "cmenu1")->hide();
}

// Regression: the main menu could not be reached from the keyboard. Alt alone highlights the first
// title (then Down opens it); F10 opens the first menu.
TEST_F(MainMenusTest, AltAndF10ReachTheMenuBar)
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    listView(window)->setFocus();

    // F10 is sent to whatever widget has focus, the list here, and must open the File menu itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    EXPECT_TRUE(QTest::qWaitFor([this] { return menu(window, "mnuFile")->isVisible(); }, 5000));
    // The first Escape closes the menu and the second leaves the menu bar; the hide call makes
    // sure File is closed before the Alt checks.
    QTest::keyClick(menu(window, "mnuFile"), Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    menu(window, "mnuFile")->hide();
    EXPECT_FALSE(menu(window, "mnuFile")->isVisible());

    listView(window)->setFocus();
    // A bare Alt press and release, with no letter, must only highlight the first title.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(window->menuBar()->activeAction(), menu(window, "mnuFile")->menuAction());
    // Right moves the highlight to the next title and Down opens it, so the whole bar can be
    // reached by keyboard from that highlight.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(window->menuBar()->activeAction(), menu(window, "mnuConnection")->menuAction());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([this] { return menu(window, "mnuConnection")->isVisible(); }, 5000));
    menu(window, "mnuConnection")->hide();
}
