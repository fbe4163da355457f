// The monitor and work-area routines on two offscreen screens (see two-screens.json): 1024 x 768
// at (0, 0) and 800 x 600 at (1024, 0).
#include "controls/toolbars/TBCmn.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "tests/support/CaseNames.h"

namespace {

// The work-area checks below compare against these full screen rects, unchanged.
const QRect kLeft(0, 0, 1024, 768);
const QRect kRight(1024, 0, 800, 600);

// One table row: name labels failures and, through NamedCase, the generated test name; monitor is
// the expected index, 0 for the left screen and 1 for the right.
struct MonitorCase {
    const char* name;
    QRect rect;
    int monitor;
};

class MonitorFromRectTable : public testing::TestWithParam<MonitorCase> {
protected:
    void SetUp() override
    {
        // Stopping here when the config gives another screen count keeps every row from failing
        // with indices that mean nothing.
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run with the two-screen config file";
    }
};

TEST_P(MonitorFromRectTable, NearestMonitor)
{
    const MonitorCase& c = GetParam();
    // Worked straddles: "mostly on the right" spans x 1000 to 1099, with 24 columns on the left
    // and 76 on the right, so 1; "mostly on the left" spans 950 to 1049, 74 against 26, so 0.
    EXPECT_EQ(MonitorFromRect(c.rect), c.monitor) << c.name;
    // Either value of the flag is expected to give the same screen rect for every row here.
    EXPECT_EQ(GetRectOfMonitorContaining(c.rect, true), c.monitor == 0 ? kLeft : kRight) << c.name;
    EXPECT_EQ(GetRectOfMonitorContaining(c.rect, false), c.monitor == 0 ? kLeft : kRight) << c.name;
}

// Rows off every screen go to the nearest one: (1500, 650) is 51 rows below the right screen but
// 477 columns right of the left one, so 1; (300, 900) lies under the left one, far from the right,
// so 0.
INSTANTIATE_TEST_SUITE_P(Screens, MonitorFromRectTable,
    testing::Values(MonitorCase { "inside the left screen", QRect(100, 100, 50, 50), 0 },
        MonitorCase { "inside the right screen", QRect(1100, 100, 50, 50), 1 },
        MonitorCase { "mostly on the right", QRect(1000, 100, 100, 50), 1 },
        MonitorCase { "mostly on the left", QRect(950, 100, 100, 50), 0 },
        MonitorCase { "below the right screen, nearer to it", QRect(1500, 650, 20, 20), 1 },
        MonitorCase { "far left of everything", QRect(-500, 300, 20, 20), 0 },
        MonitorCase { "far right of everything", QRect(3000, 100, 20, 20), 1 },
        MonitorCase { "below both, under the left one", QRect(300, 900, 20, 20), 0 }),
    NamedCase());

TEST(Screens, PointsAndThePrimaryScreen)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    EXPECT_TRUE(UsingMultipleMonitors());
    // Column 1023 is the left screen's last and 1024 the right screen's first; (1900, 599) lies
    // past the right screen's edge on its last row and still maps to it.
    EXPECT_EQ(MonitorFromPoint(QPoint(1023, 0)), 0);
    EXPECT_EQ(MonitorFromPoint(QPoint(1024, 0)), 1);
    EXPECT_EQ(MonitorFromPoint(QPoint(1900, 599)), 1);
    // (1200, 700) is 101 rows below the right screen but 177 columns right of the left one, hence
    // the right rect.
    EXPECT_EQ(GetRectOfMonitorContaining(QPoint(1200, 700), true), kRight); // under the right screen
    EXPECT_EQ(GetPrimaryWorkArea(), kLeft);
}

} // namespace

// A floating tool window kept on the screen nearest to it, on two screens.
#include "controls/toolbars/TBDock.h"
#include "tests/controls/toolbars/ToolbarTestBar.h"

namespace {

// A row for MoveOnScreen: position is the floating top-left set first, onlyIfFullyOffscreen is
// passed straight through, and expected is checked both as the stored floating position and as the
// floating parent's real position.
struct OnScreenCase {
    const char* name;
    QPoint position;
    bool onlyIfFullyOffscreen;
    QPoint expected;
};

class KeepOnScreenTable : public testing::TestWithParam<OnScreenCase> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run with the two-screen config file";
    }
};

// Worked with the 100 x 40 bar: from (1800, 590) the right screen's edge gives 1824 - 100 = 1724
// and its bottom 600 - 40 = 560; a bar at (1000, 100) has 24 columns on the left and 76 on the
// right, so it moves to x 1024.
TEST_P(KeepOnScreenTable, PullsIntoTheNearestWorkArea)
{
    const OnScreenCase& c = GetParam();
    QWidget form;
    TestBar bar(&form, QSize(100, 40));
    ASSERT_TRUE(bar.Floating());
    bar.SetFloatingPosition(c.position);
    bar.MoveOnScreen(c.onlyIfFullyOffscreen);
    EXPECT_EQ(bar.FloatingPosition(), c.expected) << c.name;
    EXPECT_EQ(bar.FloatingParent()->pos(), c.expected) << c.name;
}

// With the flag set, (1780, 100) keeps 44 columns on the right screen and stays put, while (1900,
// 100) has none there and is pulled in to x 1724.
INSTANTIATE_TEST_SUITE_P(Screens, KeepOnScreenTable,
    testing::Values(OnScreenCase { "inside the left screen", QPoint(100, 100), false, QPoint(100, 100) },
        OnScreenCase { "past the right screen's bottom right", QPoint(1800, 590), false, QPoint(1724, 560) },
        OnScreenCase { "below the right screen, not the left one's bottom", QPoint(1500, 650), false,
            QPoint(1500, 560) },
        OnScreenCase { "straddling: goes to the screen holding more of it", QPoint(1000, 100), false,
            QPoint(1024, 100) },
        OnScreenCase { "left of everything", QPoint(-300, -50), false, QPoint(0, 0) },
        OnScreenCase {
            "partly on screen is left alone when asked", QPoint(1780, 100), true, QPoint(1780, 100) },
        OnScreenCase { "wholly off screen is pulled in", QPoint(1900, 100), true, QPoint(1724, 100) }),
    NamedCase());

} // namespace
