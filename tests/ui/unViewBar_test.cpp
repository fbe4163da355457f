// The view bar on the program's own wiring (offscreen: the session cannot reserve an edge, so the
// bar floats at its edge and says why once): opening and closing it from the main window and the
// settings, the connection events that reach its queue, the rows it steps through, its menus and
// copy commands, its timers and lights. The scroll tick is driven by hand.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "controls/extended/ExClock.h"
#include "controls/extended/ExMenus.h"
#include "controls/extended/ExTimer.h"
#include "controls/smallcontrols/LED.h"
#include "core/settingsfile/Registry.h"
#include "rules/unRecentMessages.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/MainWindowParts.h"
#include "ui/MainStatusArea.h"
#include "ui/MainTray.h"
#include "ui/unConnInfo.h"
#include "ui/MainViewBar.h"
#include "ui/unViewBar.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"
#include "ui/MainStatusArea.h"

using namespace Qt::StringLiterals;
using MainWindowParts::listView;
using namespace MainWindowFixture;
using namespace MainWindowParts;

namespace {

class ViewBarTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        TestSettings().connEvents = 1;
        TestSettings().vbScrollTime = 5;
    }
    Tvb* open()
    {
        if (!window->viewBar().vb())
            act("actShowViewbar")->trigger();
        return window->viewBar().vb();
    }
    static bool storedBool(const QString& name)
    {
        const Registry::RegIniFile ini(Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath));
        return ini.readBool(u"Viewbar"_s, name, false);
    }
    static QByteArray barRecord()
    {
        const auto key
            = Registry::Key::open(Registry::Hive::CurrentUser, u"Software\\AppBar\\1.4\\Vendel"_s, false);
        return key ? key->readBinary(QString()) : QByteArray();
    }
    // The main list's row that shows the connection to remote host 10.0.0.<host>.
    int mainRowOf(int host) const
    {
        for (int r = 0; r < listView(window)->ItemCount(); ++r) {
            if (listView(window)->Item(r).cellText(1).endsWith(u".0.0."_s + QString::number(host)))
                return r;
        }
        return -1;
    }
    QRect screen() const { return QGuiApplication::primaryScreen()->geometry(); }
};

} // namespace

TEST_F(ViewBarTest, ShowViewbarOpensTheBarAtItsEdgeAndClosesIt)
{
    ASSERT_FALSE(window->viewBar().viewBarOpen());
    act("actShowViewbar")->trigger();
    Tvb* bar = window->viewBar().vb();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(Settings().vbEnabled);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->windowTitle(), u"viewbar"_s);
    EXPECT_EQ(bar->Flags(), abfAllowTop | abfAllowBottom);
    EXPECT_EQ(bar->SlideTime(), 200);
    // vbStartBottom is on by default: the bottom edge, the screen's width, 26 pixels high.
    EXPECT_EQ(bar->Edge(), abeBottom);
    EXPECT_EQ(bar->height(), Tvb::kHeight);
    EXPECT_EQ(bar->HorzDockSize(), Tvb::kHeight);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(bar->geometry(), QRect(available.left(), available.bottom() - 25, available.width(), 26));
    // This session cannot reserve an edge: the status bar says why, once.
    EXPECT_TRUE(window->statusArea().panelText(0).contains(u"needs an X11 session"_s))
        << window->statusArea().panelText(0).toStdString();
    EXPECT_TRUE(program->actions().viewBarOpen());
    EXPECT_TRUE(QTest::qWaitFor([] { return storedBool(u"vbEnabled"_s); }, 5000)); // a menu toggle is saved

    act("actShowViewbar")->trigger();
    EXPECT_EQ(window->viewBar().vb(), nullptr);
    EXPECT_FALSE(Settings().vbEnabled);
    EXPECT_TRUE(QTest::qWaitFor([] { return !storedBool(u"vbEnabled"_s); }, 5000));
    EXPECT_FALSE(program->actions().viewBarOpen());

    // Opened again, it does not say it again.
    window->SetStatusText(u"quiet"_s);
    act("actShowViewbar")->trigger();
    ASSERT_NE(window->viewBar().vb(), nullptr);
    EXPECT_EQ(window->statusArea().panelText(0), u"       quiet"_s);
}

TEST_F(ViewBarTest, TheSettingsOpenCloseAndRestyleTheBar)
{
    TestSettings().vbEnabled = true;
    TestSettings().vbStartBottom = false;
    TestSettings().vbShowClock = false;
    TestSettings().vbShowLights = false;
    program->ApplySettings();
    Tvb* bar = window->viewBar().vb();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Edge(), abeTop);
    EXPECT_TRUE(bar->clock1->isHidden());
    EXPECT_TRUE(bar->ledPan->isHidden());
    EXPECT_EQ(bar->ledPan->width(), 0);

    TestSettings().vbShowClock = true;
    TestSettings().vbShowSecs = false;
    TestSettings().vbShowBorder = true;
    TestSettings().vbShowLights = true;
    TestSettings().vbNoSlide = true;
    program->ApplySettings();
    ASSERT_EQ(window->viewBar().vb(), bar);
    EXPECT_FALSE(bar->clock1->isHidden());
    EXPECT_FALSE(bar->clock1->ShowSeconds());
    EXPECT_EQ(bar->clock1->BevelOuter(), bvLowered);
    EXPECT_EQ(bar->clock1->BevelInner(), bvRaised);
    EXPECT_EQ(bar->ledPan->maximumWidth(), Tvb::kLightsWidth);
    EXPECT_FALSE(bar->SlideEffect());
    // The clock shows 12-hour time without a leading zero.
    EXPECT_TRUE(bar->clock1->TwelveHour());
    EXPECT_FALSE(bar->clock1->LeadingZero());

    TestSettings().vbEnabled = false;
    program->ApplySettings();
    EXPECT_EQ(window->viewBar().vb(), nullptr);
}

TEST_F(ViewBarTest, TheViewbarButtonMinimisesAndOpensTheBar)
{
    window->show();
    toolbarButton(window, "tbViewbar")->Click();
    EXPECT_TRUE(window->isMinimized() || window->tray().trayIconShown() || window->isHidden());
    ASSERT_NE(window->viewBar().vb(), nullptr);
    EXPECT_TRUE(Settings().vbEnabled);
    EXPECT_TRUE(window->viewBar().vb()->isVisible()); // it stays up while the program is minimised
}

TEST_F(ViewBarTest, ConnectionEventsQueueAndShowOneIntervalEachBeforeTheRowSteps)
{
    showRows({ row(1, 443), row(2, 80), row(3, 22) }, 0);
    Tvb* bar = open();
    ASSERT_NE(bar, nullptr);
    // Through the program's events: one line each, the line breaks as " / ".
    program->events().addConnectionEvent(u"New Connection"_s, u"first\r\nhost"_s);
    program->events().addConnectionEvent(u"Connection Closed"_s, u"second"_s);
    program->events().addConnectionEvent(u"Rule #1 triggered"_s, u"third"_s);
    EXPECT_EQ(bar->EventQueue(),
        (QStringList { u"New Connection : first / host"_s, u"Connection Closed : second"_s,
            u"Rule #1 triggered : third"_s }));
    EXPECT_TRUE(bar->scrollconn->isActive());
    EXPECT_EQ(bar->scrollconn->interval(), 5000);
    // Recorded too, and no balloon while the bar shows them.
    EXPECT_TRUE(RecentMessagesText().startsWith(u"Rule #1 triggered"_s));

    const int row = bar->RowIndex();
    for (const char* text :
        { "New Connection : first / host", "Connection Closed : second", "Rule #1 triggered : third" }) {
        bar->scrollconnTimer();
        EXPECT_TRUE(bar->EventInView());
        EXPECT_EQ(bar->lblMessage->text(), QString::fromLatin1(text));
        EXPECT_EQ(bar->RowIndex(), row); // the row waits
    }
    bar->scrollconnTimer();
    EXPECT_FALSE(bar->EventInView());
    EXPECT_EQ(bar->RowIndex(), row + 1);
    EXPECT_EQ(bar->CellText(0), listView(window)->Item(row + 1).Caption);

    // With connEvents 0 (the tray), the bar's queue gets nothing.
    TestSettings().connEvents = 0;
    program->events().addConnectionEvent(u"New Connection"_s, u"fourth"_s);
    EXPECT_TRUE(bar->EventQueue().isEmpty());
}

TEST_F(ViewBarTest, RowsStepAndWrapAndAnEmptyListChangesNothing)
{
    Tvb* bar = open();
    ASSERT_NE(bar, nullptr);
    // No rows: nothing shows.
    bar->tbDownClick();
    EXPECT_FALSE(bar->HasRow());
    EXPECT_EQ(bar->RowIndex(), 0);

    showRows({ row(1, 443), row(2, 80), row(3, 22) }, 0);
    ASSERT_EQ(listView(window)->ItemCount(), 3);
    // "Previous" on the first row shows the last one; "Next" on the last shows the first.
    bar->tbUPClick();
    EXPECT_EQ(bar->RowIndex(), 2);
    const TListItem last = listView(window)->Item(2);
    EXPECT_EQ(bar->CellText(0), last.Caption);
    for (int c = 1; c <= last.SubItems.size(); ++c)
        EXPECT_EQ(bar->CellText(c), last.cellText(c)) << c;
    bar->tbDownClick();
    EXPECT_EQ(bar->RowIndex(), 0);
    EXPECT_EQ(bar->CellText(1), listView(window)->Item(0).cellText(1));

    // The list emptied: the row stays as it was.
    showRows({}, -1);
    bar->tbDownClick();
    EXPECT_EQ(bar->RowIndex(), 0);
    EXPECT_TRUE(bar->HasRow());
}

TEST_F(ViewBarTest, ColumnWidthsFollowTheMainListsColumns)
{
    showRows({ row(1, 443), row(2, 80) }, 0);
    TestColumnSettings().visible[2] = false; // Local Port hidden in the main list
    TestColumnSettings().visible[0] = true;
    Tvb* bar = open();
    bar->tbDownClick();
    EXPECT_EQ(bar->lv->ColumnWidth(2), 0);
    EXPECT_GT(bar->lv->ColumnWidth(0), 0);
    EXPECT_GT(bar->lv->ColumnWidth(3), 0);
    EXPECT_EQ(bar->lv->ColumnWidth(1), 150); // "Remote Addr" after "next"
    bar->tbUPClick();
    EXPECT_NE(bar->lv->ColumnWidth(1), 150); // fits its text after "previous"
    EXPECT_GT(bar->lv->ColumnWidth(1), 0);
    TestColumnSettings().visible[1] = false;
    bar->tbDownClick();
    EXPECT_EQ(bar->lv->ColumnWidth(1), 0);
}

TEST_F(ViewBarTest, TheRowMenuCopiesTheShownRow)
{
    Tvb* bar = open();
    // Without a row every item is off.
    emit bar->viewpop->aboutToShow();
    for (QAction* a : bar->viewpop->actions()) {
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    }
    // "Previous" from the first row shows the last: 127.0.0.1:40002 to 10.0.0.2:80, first seen at
    // the fixture's 10:15:30 (no name looked up: the address stands for the host).
    showRows({ row(1, 443), row(2, 80) }, 0);
    bar->tbUPClick();
    ASSERT_EQ(bar->RowIndex(), 1);
    emit bar->viewpop->aboutToShow();
    EXPECT_TRUE(bar->findChild<QAction*>(u"vpAll"_s)->isEnabled());
    const QString expected = u"Hostname: 10.0.0.2\r\n"
                             u"IP: 10.0.0.2\r\n"
                             u"Local port: 40002\r\n"
                             u"Remote port: 80\r\n"
                             u"Protocol: TCP\r\n"
                             u"Status: Established\r\n"
                             u"Aware since: 10:15:30 am\r\n"_s;
    EXPECT_EQ(bar->AllInformationText(), expected);
    bar->findChild<QAction*>(u"vpAll"_s)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    const std::pair<const char16_t*, const char16_t*> items[] = {
        { u"vpHostname", u"10.0.0.2" },
        { u"vpIP", u"10.0.0.2" },
        { u"vpLocalPort", u"40002" },
        { u"vpRemotePort", u"80" },
        { u"vpStatus", u"Established" },
        { u"vpTimestamp", u"10:15:30 am" },
    };
    for (const auto& [name, text] : items) {
        QAction* item = bar->findChild<QAction*>(QString::fromUtf16(name));
        ASSERT_NE(item, nullptr) << QString::fromUtf16(name).toStdString();
        item->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf16(text))
            << QString::fromUtf16(name).toStdString();
    }
    EXPECT_EQ(bar->findChild<QAction*>(u"vpHeading"_s)->text(), u"Copy to clipboard"_s);
}

// The bar keeps the key of its row: a re-sorted or shrunk main list never gives another connection.
TEST_F(ViewBarTest, DoubleClickSelectsTheSameConnectionAfterTheListChanged)
{
    showRows({ row(1, 443), row(2, 80), row(3, 22), row(4, 25) }, -1);
    Tvb* bar = open();
    bar->tbDownClick();
    const QString shownHost = bar->CellText(1);
    const int host = shownHost.section(u'.', -1).toInt();
    // The main list is sorted again: the bar's row number now names another row.
    window->listPane().lvColumnClick(1);
    if (listView(window)->Item(bar->RowIndex()).cellText(1) == shownHost)
        window->listPane().lvColumnClick(1); // the other direction
    ASSERT_NE(listView(window)->Item(bar->RowIndex()).cellText(1), shownHost);
    // A double click on the bar's row.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar));
    ASSERT_EQ(bar->lv->ItemCount(), 1);
    QTest::mouseDClick(
        bar->lv->viewport(), Qt::LeftButton, {}, QPoint(5, bar->lv->GetCellRect(0, 0).center().y()));
    EXPECT_EQ(listView(window)->ItemIndex(), mainRowOf(host));
    EXPECT_EQ(listView(window)->Item(listView(window)->ItemIndex()).cellText(1), shownHost);

    // Gone from the list: nothing is selected, Connection Information says nothing.
    listView(window)->SetItemIndex(-1);
    std::vector<NetTables::TcpRow> others;
    for (int h : { 1, 2, 3, 4 }) {
        if (h != host)
            others.push_back(row(h, 443));
    }
    showRows(others, -1);
    window->SetStatusText(u"before"_s);
    bar->lvDblClick();
    EXPECT_EQ(listView(window)->ItemIndex(), -1);
    bar->ConnectionInformation();
    EXPECT_EQ(window->statusArea().panelText(0), u"       before"_s);
}

// Connection Information opens the connection information window of the bar's connection.
TEST_F(ViewBarTest, ConnectionInformationOpensTheWindowOfItsConnection)
{
    showRows({ row(1, 443), row(2, 80) }, -1);
    Tvb* bar = open();
    bar->tbDownClick();
    const QString shownHost = bar->CellText(1);
    bar->ConnectionInformation();
    TfrmConnInfo* info = window->findChild<TfrmConnInfo*>();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    EXPECT_TRUE(shownHost.endsWith(info->entry().RemoteIP)) << shownHost.toStdString();
    info->close();
}

// An event in view gives way to "next", which then moves exactly one row (it used to run the
// scroll tick first, which stepped once more when the queue was empty).
TEST_F(ViewBarTest, NextWithAnEventInViewMovesExactlyOneRow)
{
    showRows({ row(1, 443), row(2, 80), row(3, 22), row(4, 25) }, 0);
    Tvb* bar = open();
    bar->AddConnectionEvent(u"New Connection : one"_s);
    bar->scrollconnTimer();
    ASSERT_TRUE(bar->EventInView());
    const int before = bar->RowIndex();
    bar->tbDownClick();
    EXPECT_FALSE(bar->EventInView());
    EXPECT_EQ(bar->RowIndex(), before + 1);
    // The same for "previous".
    bar->AddConnectionEvent(u"New Connection : two"_s);
    bar->scrollconnTimer();
    ASSERT_TRUE(bar->EventInView());
    bar->tbUPClick();
    EXPECT_EQ(bar->RowIndex(), before);
}

TEST_F(ViewBarTest, MenuTogglesChangeTheSettingsAndSaveTheBarRecord)
{
    Tvb* bar = open();
    ASSERT_EQ(bar->Edge(), abeBottom);
    emit bar->vbMenu->aboutToShow();
    QAction* dock = bar->menuItem(u"vbDock"_s);
    EXPECT_EQ(dock->text(), u"Dock to Top"_s);
    dock->trigger();
    EXPECT_FALSE(Settings().vbStartBottom);
    EXPECT_TRUE(QTest::qWaitFor([] { return !storedBool(u"vbStartBottom"_s); }, 5000));
    EXPECT_EQ(bar->Edge(), abeTop);
    // It slides there (floating here, the platform keeps its frame on the screen).
    EXPECT_EQ(bar->SlideTarget(), QRect(0, 0, screen().width(), Tvb::kHeight));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->Sliding(); }, 5000));
    EXPECT_LT(bar->geometry().top(), screen().height() / 2);
    EXPECT_EQ(barRecord().size(), TAppBarSettings::kRecordSize);
    emit bar->vbMenu->aboutToShow();
    EXPECT_EQ(dock->text(), u"Dock to Bottom"_s);

    // The options show the settings and switch them.
    QMenu* options = bar->findChild<QMenu*>(u"vbOptions"_s);
    const QStringList tree = dumpMenu(bar->vbMenu, u"vbMenu"_s);
    EXPECT_TRUE(tree.contains(u"vbMenu/Options/Clock|Show Seconds||E[x]"_s))
        << tree.join(u'\n').toStdString();
    EXPECT_TRUE(tree.contains(u"vbMenu/Options|AutoHide||d[ ]"_s)) << tree.join(u'\n').toStdString();
    EXPECT_TRUE(tree.contains(u"vbMenu|Exit QRV||E"_s));
    ASSERT_NE(options, nullptr);
    Registry::Key::deleteKey(Registry::Hive::CurrentUser, u"Software\\AppBar"_s);
    bar->menuItem(u"vbShowSeconds"_s)->trigger();
    EXPECT_FALSE(Settings().vbShowSecs);
    EXPECT_FALSE(bar->clock1->ShowSeconds());
    EXPECT_FALSE(Settings().vbShowSecs);
    EXPECT_TRUE(QTest::qWaitFor([] { return !storedBool(u"vbShowSecs"_s); }, 5000));
    EXPECT_EQ(barRecord().size(), TAppBarSettings::kRecordSize);
    bar->menuItem(u"vbShowLights"_s)->trigger();
    EXPECT_FALSE(Settings().vbShowLights);
    EXPECT_TRUE(bar->ledPan->isHidden());
    bar->menuItem(u"vbEnableClock"_s)->trigger();
    EXPECT_FALSE(Settings().vbShowClock);
    EXPECT_TRUE(bar->clock1->isHidden());
    bar->menuItem(u"vbShowBorder"_s)->trigger();
    EXPECT_TRUE(Settings().vbShowBorder);
    EXPECT_EQ(bar->clock1->BevelOuter(), bvLowered);
    bar->menuItem(u"vbScrollConnections"_s)->trigger();
    EXPECT_FALSE(Settings().vbScroll);
    EXPECT_FALSE(bar->scrollconn->isActive());
    bar->menuItem(u"vbBlendIn"_s)->trigger();
    EXPECT_TRUE(Settings().vbAltStyle);
    EXPECT_TRUE(QTest::qWaitFor([] { return storedBool(u"vbAltStyle"_s); }, 5000));

    // Close Viewbar switches the bar off, once the menu is done.
    bar->menuItem(u"vbCloseViewbar"_s)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->viewBar().vb(), nullptr);
    EXPECT_FALSE(Settings().vbEnabled);
    EXPECT_TRUE(QTest::qWaitFor([] { return !storedBool(u"vbEnabled"_s); }, 5000));
}

TEST_F(ViewBarTest, MenuCommandsReachTheMainWindow)
{
    Tvb* bar = open();
    const int refreshes = window->refreshCount();
    bar->menuItem(u"vbRefresh"_s)->trigger();
    EXPECT_EQ(window->refreshCount(), refreshes + 1);
    bar->tbRefresh->click();
    EXPECT_EQ(window->refreshCount(), refreshes + 2);
    window->hide();
    bar->menuItem(u"vbMainWindow"_s)->trigger();
    EXPECT_TRUE(window->isVisible());
    bar->menuItem(u"vbExit"_s)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 1);
    // Shutting down closed the bar, and vbEnabled stays on for the next start.
    EXPECT_EQ(window->viewBar().vb(), nullptr);
    EXPECT_TRUE(Settings().vbEnabled);
}

// A burst of connection events keeps only the newest waiting, whether the scroll runs, is paused or
// is off: the bar shows at most ten events before it is back with the table.
TEST_F(ViewBarTest, ABurstOfEventsKeepsOnlyTheNewestWaiting)
{
    struct Case {
        const char* name;
        bool scroll;
        bool paused;
    };
    for (const Case c : { Case { "scrolling", true, false }, Case { "paused", true, true },
             Case { "scrolling off", false, false } }) {
        SCOPED_TRACE(c.name);
        showRows({ row(1, 443), row(2, 80), row(3, 22) }, 0);
        TestSettings().vbScroll = c.scroll;
        Tvb* bar = open();
        ASSERT_NE(bar, nullptr);
        if (bar->tbPause->isChecked() != c.paused)
            bar->tbPause->click();
        for (int n = 1; n <= 150; ++n)
            program->events().addConnectionEvent(u"New Connection"_s, u"host "_s + QString::number(n));
        QStringList newest;
        for (int n = 141; n <= 150; ++n)
            newest << u"New Connection : host "_s + QString::number(n);
        EXPECT_EQ(bar->EventQueue(), newest);
        EXPECT_EQ(bar->scrollconn->isActive(), c.scroll && !c.paused);

        // Each tick shows one of them, in order; then the rows step again.
        const int row = bar->RowIndex();
        for (const QString& text : newest) {
            bar->scrollconnTimer();
            EXPECT_EQ(bar->lblMessage->text(), text);
        }
        EXPECT_TRUE(bar->EventQueue().isEmpty());
        bar->scrollconnTimer();
        EXPECT_FALSE(bar->EventInView());
        EXPECT_EQ(bar->RowIndex(), row + 1);
        act("actShowViewbar")->trigger(); // closed again
        ASSERT_EQ(window->viewBar().vb(), nullptr);
    }
}

// Only the bar's own edge sizes it: a drag that starts in the clock or the lights, where they reach
// into the strip along the bar's inner side, neither sizes nor moves the bar.
TEST_F(ViewBarTest, ADragFromTheClockOrTheLightsLeavesTheBarAsItIs)
{
    Tvb* bar = open();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->Edge(), abeBottom); // the inner side is the top
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->Sliding(); }, 5000));
    const QRect before = bar->geometry();
    for (QWidget* part : { static_cast<QWidget*>(bar->clock1), bar->ledPan }) {
        SCOPED_TRACE(part->objectName().toStdString());
        ASSERT_TRUE(part->isVisible());
        // Two pixels below the bar's top, inside the clock or the lights.
        const QPoint press(part->width() / 2, 2 - part->mapTo(bar, QPoint(0, 0)).y());
        ASSERT_NE(bar->childAt(part->mapTo(bar, press)), nullptr);
        QTest::mousePress(part, Qt::LeftButton, {}, press);
        EXPECT_FALSE(bar->InSizeMove());
        QTest::mouseMove(part, press - QPoint(0, 56));
        QTest::mouseRelease(part, Qt::LeftButton, {}, press - QPoint(0, 56));
        EXPECT_EQ(bar->geometry(), before);
        EXPECT_EQ(bar->height(), Tvb::kHeight);
        EXPECT_EQ(bar->HorzDockSize(), Tvb::kHeight);
        EXPECT_EQ(bar->Edge(), abeBottom);
    }
}

// An idle bar wakes the program only for what it shows: no auto-hide timer unless it auto-hides,
// and its 10-second timer paints nothing.
TEST_F(ViewBarTest, AnIdleBarPaintsOnlyWhatChanged)
{
    Tvb* bar = open();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar));
    EXPECT_FALSE(bar->AutoHideTimerRunning());
    TestSettings().vbAutoHide = true;
    program->ApplySettings();
    EXPECT_TRUE(bar->AutoHideTimerRunning());
    TestSettings().vbAutoHide = false;
    program->ApplySettings();
    EXPECT_FALSE(bar->AutoHideTimerRunning());

    struct PaintCounter final : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    // What else changes on its own is held: the timer pair (the scroll, the lights) and the clock.
    window->stopTimers();
    bar->clock1->Timer()->SetEnabled(false);
    QCoreApplication::processEvents(); // what was due is painted
    const QList<QWidget*> parts = bar->findChildren<QWidget*>();
    bar->installEventFilter(&counter);
    for (QWidget* part : parts)
        part->installEventFilter(&counter);
    bar->topTimerTimer();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(bar->qrvbut->text(), u"QRV"_s);
}

TEST_F(ViewBarTest, PauseStopsTheScrollAndColoursTheButton)
{
    Tvb* bar = open();
    ASSERT_TRUE(bar->scrollconn->isActive());
    const QColor face = bar->tbPause->palette().color(QPalette::Button);
    bar->tbPause->click();
    EXPECT_TRUE(bar->tbPause->isChecked());
    EXPECT_FALSE(bar->scrollconn->isActive());
    EXPECT_EQ(bar->tbPause->palette().color(QPalette::Button), QColor(166, 202, 240));
    // An event while paused waits in the queue; the scroll stays paused.
    bar->AddConnectionEvent(u"New Connection : waits"_s);
    EXPECT_FALSE(bar->scrollconn->isActive());
    bar->tbPause->click();
    EXPECT_TRUE(bar->scrollconn->isActive());
    EXPECT_EQ(bar->tbPause->palette().color(QPalette::Button), face);
}

TEST_F(ViewBarTest, TheTimerPairAndTheLightsReachTheBar)
{
    Tvb* bar = open();
    window->stopTimers();
    EXPECT_FALSE(bar->scrollconn->isActive());
    EXPECT_FALSE(bar->topTimer->isActive());
    window->startTimers();
    EXPECT_TRUE(bar->scrollconn->isActive());
    EXPECT_TRUE(bar->topTimer->isActive());
    bar->topTimerTimer();
    EXPECT_EQ(bar->qrvbut->text(), u"QRV"_s);

    MainWindowParts::ledSent(window)->setLit(true);
    MainWindowParts::ledSent(window)->setToolTip(u"1,234 bytes Sent"_s);
    MainWindowParts::ledRcvd(window)->setLit(false);
    window->viewBar().copyLightsToViewBar();
    EXPECT_TRUE(bar->ledSent->lit());
    EXPECT_FALSE(bar->ledRcvd->lit());
    EXPECT_EQ(bar->ledSent->toolTip(), u"1,234 bytes Sent"_s);
    TestSettings().vbShowLights = false;
    MainWindowParts::ledRcvd(window)->setLit(true);
    window->viewBar().copyLightsToViewBar();
    EXPECT_FALSE(bar->ledRcvd->lit());
}

TEST_F(ViewBarTest, EachLightsTickCopiesTheLampsToTheBar)
{
    Tvb* bar = open();
    bar->CopyLights(true, u"stale"_s, true, u"stale"_s);
    window->statusArea().lightsTimerTimer();
    const TLED* sent = MainWindowParts::ledSent(window);
    const TLED* received = MainWindowParts::ledRcvd(window);
    ASSERT_TRUE(sent->toolTip().endsWith(u" bytes Sent"_s)) << sent->toolTip().toStdString();
    EXPECT_EQ(bar->ledSent->toolTip(), sent->toolTip());
    EXPECT_EQ(bar->ledRcvd->toolTip(), received->toolTip());
    EXPECT_EQ(bar->ledSent->lit(), sent->lit());
    EXPECT_EQ(bar->ledRcvd->lit(), received->lit());
}

TEST_F(ViewBarTest, ClosingGivesUpTheEdgeAndClearsTheOpenFlag)
{
    Tvb* bar = open();
    QPointer<Tvb> guard = bar;
    window->viewBar().CloseViewBar();
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(window->viewBar().viewBarOpen());
    EXPECT_TRUE(Settings().vbEnabled); // closing alone keeps the setting
    window->viewBar().CloseViewBar(); // nothing to close: nothing happens
    EXPECT_FALSE(window->viewBar().viewBarOpen());
}
