// The app-bar window on a desktop shell that records what it is asked (offscreen): the reservation
// and the dock type of each edge, docking twice in the same place, the bar below another one,
// auto-hide with its slide on a timer, the refused second auto-hidden bar, the move and size loop
// driven by the mouse, the stored record, and a desktop that cannot reserve an edge.
#include "controls/appbar/AppBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "framework/MessageBox.h"
#include "core/settingsfile/Registry.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

// A desktop that records each request and computes the work area from what the other windows hold.
class RecordingShell final : public DesktopShell {
public:
    struct Reservation {
        quintptr window;
        Edge edge;
        QRect strip;
    };
    bool canReserve() const override { return can; }
    QString whyNot() const override { return can ? QString() : u"no edges here"_s; }
    void setDockType(quintptr window, bool dock) override { dockType[window] = dock; }
    void reserve(quintptr window, Edge edge, const QRect& strip) override
    {
        reservations.push_back({ window, edge, strip });
        held[window] = Struts::forStrip(edge, strip, root);
    }
    void release(quintptr window) override
    {
        released.push_back(window);
        held.erase(window);
    }
    std::optional<QRect> workAreaWithout(quintptr window, const QRect& monitor) override
    {
        std::vector<Struts::Partial> others = foreign;
        for (const auto& [w, p] : held) {
            if (w != window)
                others.push_back(p);
        }
        return Struts::workArea(monitor, root, others);
    }

    bool can = true;
    QSize root;
    std::vector<Struts::Partial> foreign; // other programs' bars
    std::map<quintptr, bool> dockType;
    std::vector<Reservation> reservations;
    std::map<quintptr, Struts::Partial> held;
    std::vector<quintptr> released;
};

class AppBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        screen = QGuiApplication::primaryScreen()->geometry();
        shell.root = screen.size();
        // The pointer away from every edge (a hidden bar's strip under it would bring it in).
        QCursor::setPos(screen.center());
        bar = make();
    }
    void TearDown() override { bar.reset(); }
    std::unique_ptr<TAppBar> make()
    {
        auto b = std::make_unique<TAppBar>(shell);
        b->SetRecordStorage(std::make_shared<Registry::KeyRecords>(Registry::Hive::CurrentUser));
        b->resize(300, 30);
        b->SetHorzDockSize(30);
        b->SetVertDockSize(40);
        return b;
    }
    quintptr id(TAppBar& b) const { return quintptr(b.winId()); }
    // Waits for the slide under way.
    bool settled(TAppBar& b) const
    {
        return QTest::qWaitFor([&] { return !b.Sliding(); }, 5000);
    }

    TempHome home;
    RecordingShell shell;
    QRect screen;
    std::unique_ptr<TAppBar> bar;
    MessageBoxRecorder boxes;
};

} // namespace

TEST_F(AppBarTest, EachEdgeReservesItsStripAsADock)
{
    struct Case {
        TAppBarEdge edge;
        DesktopShell::Edge shellEdge;
        QRect rect;
    };
    const Case cases[] = {
        { abeTop, DesktopShell::Edge::Top, QRect(0, 0, screen.width(), 30) },
        { abeBottom, DesktopShell::Edge::Bottom, QRect(0, screen.height() - 30, screen.width(), 30) },
        { abeLeft, DesktopShell::Edge::Left, QRect(0, 0, 40, screen.height()) },
        { abeRight, DesktopShell::Edge::Right, QRect(screen.width() - 40, 0, 40, screen.height()) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.edge));
        bar->SetEdge(c.edge);
        EXPECT_EQ(bar->Edge(), c.edge);
        EXPECT_EQ(bar->geometry(), c.rect);
        ASSERT_FALSE(shell.reservations.empty());
        EXPECT_EQ(shell.reservations.back().edge, c.shellEdge);
        EXPECT_EQ(shell.reservations.back().strip, c.rect);
        EXPECT_TRUE(shell.dockType[id(*bar)]);
        EXPECT_TRUE(bar->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(bar->windowFlags() & Qt::WindowStaysOnTopHint);
    }
    // Floating: nothing reserved, an ordinary tool window at its floating rectangle.
    bar->SetFloatRect(QRect(100, 120, 320, 40));
    bar->SetEdge(abeFloat);
    EXPECT_TRUE(shell.reservations.back().strip.isEmpty());
    EXPECT_FALSE(shell.dockType[id(*bar)]);
    EXPECT_FALSE(bar->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(bar->geometry(), QRect(100, 120, 320, 40));
    // Gone from the desktop with the window.
    const quintptr window = id(*bar);
    bar.reset();
    ASSERT_FALSE(shell.released.empty());
    EXPECT_EQ(shell.released.back(), window);
}

TEST_F(AppBarTest, DockingTwiceNeverMovesTheBarAndABarBelowAnotherStaysBelowIt)
{
    // Another program's bar holds the top 32 pixels.
    shell.foreign.push_back(
        Struts::forStrip(DesktopShell::Edge::Top, QRect(0, 0, screen.width(), 32), shell.root));
    bar->SetEdge(abeTop);
    const QRect docked(0, 32, screen.width(), 30);
    EXPECT_EQ(bar->geometry(), docked);
    const size_t writes = shell.reservations.size();
    bar->UpdateBar();
    bar->UpdateBar();
    bar->PosChanged();
    EXPECT_EQ(bar->geometry(), docked);
    EXPECT_EQ(shell.reservations.size(), writes); // the same reservation is not written again
    EXPECT_EQ(shell.held[id(*bar)][2], 62u); // the strut reaches down to the bar's bottom
    // The other bar goes: the work area changes, and the bar follows.
    shell.foreign.clear();
    bar->PosChanged();
    EXPECT_EQ(bar->geometry(), QRect(0, 0, screen.width(), 30));
}

TEST_F(AppBarTest, AutoHideSlidesOnATimerAndLeavesAStrip)
{
    bar->SetSlideTime(200);
    bar->SetAutoHide(true);
    bar->SetEdge(abeTop);
    bar->show();
    // Nothing reserved; hidden but for two pixels.
    EXPECT_TRUE(shell.reservations.back().strip.isEmpty());
    EXPECT_EQ(shell.autoHideBar(DesktopShell::Edge::Top), id(*bar));
    EXPECT_FALSE(bar->AutoHideShown());
    ASSERT_TRUE(settled(*bar));
    EXPECT_EQ(bar->geometry(), QRect(0, 2 - 30, screen.width(), 30));

    // Showing slides: not there at once, there after the slide time, through frames between.
    QList<int> tops;
    bar->ShowAutoHideBar();
    EXPECT_TRUE(bar->AutoHideShown());
    EXPECT_TRUE(bar->Sliding());
    EXPECT_EQ(bar->SlideTarget(), QRect(0, 0, screen.width(), 30));
    while (bar->Sliding()
        && QTest::qWaitFor([&] { return tops.isEmpty() || tops.last() != bar->geometry().top(); }, 50))
        tops << bar->geometry().top();
    ASSERT_TRUE(settled(*bar));
    EXPECT_EQ(bar->geometry(), QRect(0, 0, screen.width(), 30));
    EXPECT_FALSE(tops.isEmpty());
    for (int top : tops)
        EXPECT_TRUE(top >= -28 && top <= 0) << top;

    // Another window taking the focus hides it.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->isActiveWindow(); }));
    EXPECT_FALSE(bar->AutoHideShown());
    ASSERT_TRUE(settled(*bar));
    EXPECT_EQ(bar->geometry().top(), -28);

    // The timer hides it when the pointer is away; near it, it stays.
    QCursor::setPos(100, 20);
    bar->ShowAutoHideBar();
    ASSERT_TRUE(bar->Sliding());
    bar->AutoHideTimerTick(QPoint(100, 20)); // near where the bar goes, not yet where it is
    EXPECT_TRUE(bar->AutoHideShown());
    ASSERT_TRUE(settled(*bar));
    EXPECT_TRUE(bar->AutoHideShown());
    bar->AutoHideTimerTick(QPoint(100, 33));
    EXPECT_TRUE(bar->AutoHideShown());
    bar->AutoHideTimerTick(QPoint(100, 300));
    EXPECT_FALSE(bar->AutoHideShown());
    ASSERT_TRUE(settled(*bar));
    EXPECT_EQ(bar->geometry().top(), -28);
}

TEST_F(AppBarTest, NoSlideWithoutSlideTimeOrFullWindowDragging)
{
    bar->SetAutoHide(true);
    bar->SetEdge(abeTop);
    bar->show();
    // A slide time of 0: the bar jumps (the slide's formula would divide by zero), and the
    // auto-hide timer, which takes the same interval, does not run without a pause.
    bar->SetSlideTime(0);
    bar->ShowAutoHideBar();
    EXPECT_FALSE(bar->Sliding());
    EXPECT_EQ(bar->geometry().top(), 0);
    EXPECT_FALSE(bar->AutoHideTimerRunning());
    // Full-window dragging off: no slide either.
    bar->SetSlideTime(200);
    AppBarMetrics metrics;
    metrics.dragFullWindows = false;
    bar->SetMetrics(metrics);
    bar->HideAutoHideBar();
    EXPECT_FALSE(bar->Sliding());
    EXPECT_EQ(bar->geometry().top(), -28);
    EXPECT_TRUE(bar->AutoHideTimerRunning());
}

// The auto-hide timer's ticks hide only an auto-hidden bar at an edge: for any other bar it does not
// run (it would wake the program and ask the display where the pointer is, for nothing).
TEST_F(AppBarTest, TheAutoHideTimerRunsOnlyForAnAutoHiddenBarAtAnEdge)
{
    struct Case {
        const char* name;
        TAppBarEdge edge;
        bool autoHide;
        bool runs;
    };
    const Case cases[] = {
        { "docked", abeTop, false, false },
        { "docked, auto-hidden", abeTop, true, true },
        { "floating", abeFloat, false, false },
        { "floating, auto-hide set", abeFloat, true, false },
        { "docked at the bottom, auto-hidden", abeBottom, true, true },
        { "gone", abeUnknown, true, false },
    };
    bar->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->SetAutoHide(c.autoHide);
        bar->SetEdge(c.edge);
        EXPECT_EQ(bar->AutoHideTimerRunning(), c.runs);
    }
}

TEST_F(AppBarTest, ASecondAutoHiddenBarOnAnEdgeIsRefused)
{
    bar->SetAutoHide(true);
    bar->SetEdge(abeBottom);
    std::unique_ptr<TAppBar> second = make();
    second->SetAutoHide(true);
    second->SetEdge(abeBottom);
    EXPECT_FALSE(second->AutoHide());
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0],
        u"There is already an auto hidden window on this edge.\nOnly one auto hidden window is allowed on each edge."_s);
    EXPECT_EQ(boxes.all[0].flags, unsigned(MsgBox::kIconInformation));
    // Refused, it docks as an ordinary bar: its strip is reserved.
    EXPECT_EQ(shell.held[id(*second)][3], 30u);
    // Another edge is free.
    second->SetAutoHide(true);
    second->SetEdge(abeTop);
    EXPECT_TRUE(second->AutoHide());
    EXPECT_EQ(boxes.texts.size(), 1);
    // The first gives its edge up when it floats.
    bar->SetEdge(abeFloat);
    EXPECT_EQ(shell.autoHideBar(DesktopShell::Edge::Bottom), 0u);
}

TEST_F(AppBarTest, DraggingTheClientAreaMovesTheBarBetweenEdges)
{
    bar->SetFlags(abfAllowTop | abfAllowBottom);
    bar->SetEdge(abeTop);
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    const QPoint grab(150, 10);
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, grab);
    EXPECT_TRUE(bar->InSizeMove());
    EXPECT_EQ(bar->Edge(), abeTop);
    // Toward the bottom of the screen: the bar follows as the bottom bar, proposed.
    QTest::mouseMove(bar.get(), bar->mapFromGlobal(QPoint(screen.width() / 2, screen.height() - 5)));
    EXPECT_EQ(bar->Edge(), abeBottom);
    EXPECT_EQ(bar->geometry(), QRect(0, screen.height() - 30, screen.width(), 30));
    EXPECT_EQ(shell.reservations.back().edge, DesktopShell::Edge::Top); // not yet
    QTest::mouseRelease(
        bar.get(), Qt::LeftButton, {}, bar->mapFromGlobal(QPoint(screen.width() / 2, screen.height() - 5)));
    EXPECT_FALSE(bar->InSizeMove());
    EXPECT_EQ(bar->Edge(), abeBottom);
    EXPECT_EQ(shell.reservations.back().edge, DesktopShell::Edge::Bottom);
    EXPECT_EQ(shell.reservations.back().strip, QRect(0, screen.height() - 30, screen.width(), 30));
    // Toward the left it stays where it is: only top and bottom are allowed.
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, grab);
    QTest::mouseMove(bar.get(), bar->mapFromGlobal(QPoint(3, screen.height() / 2)));
    EXPECT_EQ(bar->Edge(), abeBottom);
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, bar->mapFromGlobal(QPoint(3, screen.height() / 2)));
    EXPECT_EQ(bar->Edge(), abeBottom);
}

TEST_F(AppBarTest, CtrlFloatsTheBarAtTheCursorAndAWideBarKeepsItsFloatingSize)
{
    bar->SetFloatRect(QRect(10, 10, 320, 40));
    bar->SetEdge(abeTop);
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    const QPoint grab(150, 10);
    bar->EnterSizeMove(bar->mapToGlobal(grab));
    const QPoint cursor(screen.width() / 2, 10);
    bar->Moving(cursor, true);
    EXPECT_EQ(bar->Edge(), abeFloat);
    EXPECT_EQ(bar->geometry(), QRect(cursor.x() - 160, cursor.y(), 320, 40));
    bar->ExitSizeMove();
    EXPECT_EQ(bar->Edge(), abeFloat);
    EXPECT_EQ(bar->FloatRect(), QRect(cursor.x() - 160, cursor.y(), 320, 40));
    EXPECT_TRUE(shell.reservations.back().strip.isEmpty());
    EXPECT_FALSE(bar->windowFlags() & Qt::FramelessWindowHint); // the caption shows after the drag

    // Docked again, a click on it changes nothing.
    bar->SetEdge(abeTop);
    bar->EnterSizeMove(bar->mapToGlobal(grab));
    bar->ExitSizeMove(); // a click: nothing moves
    EXPECT_EQ(bar->Edge(), abeTop);
    EXPECT_EQ(bar->HorzDockSize(), 30);
}

TEST_F(AppBarTest, ADockedBarSizesFromItsInnerSideInIncrements)
{
    bar->SetEdge(abeTop);
    bar->SetVertSizeInc(5);
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    const QPoint inner(100, 28); // the strip inside the bottom side
    EXPECT_EQ(bar->RawHitTest(inner), AppBarRules::HitArea::Bottom);
    EXPECT_EQ(bar->RawHitTest(QPoint(100, 2)), AppBarRules::HitArea::Client);
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, inner);
    EXPECT_TRUE(bar->InSizeMove());
    QTest::mouseMove(bar.get(), inner + QPoint(0, 12));
    EXPECT_EQ(bar->height(), 40); // 42 snapped to steps of 5
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, inner + QPoint(0, 12));
    EXPECT_EQ(bar->HorzDockSize(), 40);
    EXPECT_EQ(shell.reservations.back().strip, QRect(0, 0, screen.width(), 40));
    // With no increment across the bar it does not size: the press does not drag either.
    bar->SetVertSizeInc(0);
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, QPoint(100, 38));
    EXPECT_FALSE(bar->InSizeMove());
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, QPoint(100, 38));
}

TEST_F(AppBarTest, TheRecordIsStoredAndOnlyAn84ByteValueIsRead)
{
    bar->SetSlideTime(250);
    bar->SetHorzDockSize(26);
    ASSERT_TRUE(bar->SaveBarSettings());
    auto key = Registry::Key::open(Registry::Hive::CurrentUser, u"Software\\AppBar\\1.4\\Vendel"_s, false);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->readBinary(QString()), bar->BarSettings().toBytes());

    std::unique_ptr<TAppBar> other = make();
    EXPECT_TRUE(other->LoadBarSettings());
    EXPECT_EQ(other->SlideTime(), 250);
    EXPECT_EQ(other->HorzDockSize(), 26);

    key->writeBinary(QString(), bar->BarSettings().toBytes().left(83));
    std::unique_ptr<TAppBar> third = make();
    EXPECT_FALSE(third->LoadBarSettings());
    EXPECT_EQ(third->SlideTime(), 400);
    EXPECT_EQ(third->HorzDockSize(), 30);
    third->SetKeyName(u"Software\\AppBar\\missing"_s);
    EXPECT_FALSE(third->LoadBarSettings());
}

// A bar whose owner handed it no storage keeps nothing, and says so.
TEST_F(AppBarTest, WithoutAStorageTheRecordIsNeitherStoredNorRead)
{
    ASSERT_TRUE(bar->SaveBarSettings());
    bar->SetRecordStorage(nullptr);
    bar->SetSlideTime(250);
    EXPECT_FALSE(bar->SaveBarSettings());
    EXPECT_FALSE(bar->LoadBarSettings());
    EXPECT_EQ(bar->SlideTime(), 250);
    std::unique_ptr<TAppBar> other = make();
    ASSERT_TRUE(other->LoadBarSettings());
    EXPECT_EQ(other->SlideTime(), 400);
}

TEST_F(AppBarTest, WhereNoEdgeCanBeReservedTheBarFloatsAtItsEdgeAndSaysWhyOnce)
{
    shell.can = false;
    QStringList notices;
    QObject::connect(bar.get(), &TAppBar::dockingUnavailable, [&](const QString& why) { notices << why; });
    bar->SetEdge(abeTop);
    EXPECT_EQ(notices, QStringList { u"no edges here"_s });
    EXPECT_FALSE(bar->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(shell.dockType[id(*bar)]);
    EXPECT_EQ(bar->SlideTarget().top(), QGuiApplication::primaryScreen()->availableGeometry().top());
    EXPECT_TRUE(bar->ReservedStrip().isEmpty());
    bar->SetEdge(abeBottom);
    std::unique_ptr<TAppBar> other = make();
    QObject::connect(other.get(), &TAppBar::dockingUnavailable, [&](const QString& why) { notices << why; });
    other->SetEdge(abeBottom);
    EXPECT_EQ(notices.size(), 1);
}
