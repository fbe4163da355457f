// The desktop shell's arithmetic: the EWMH struts of a strip at each edge, the work area a window
// manager computes from reservations (on one monitor of two, too), the one auto-hidden bar per edge
// and the notice that an edge cannot be reserved, given once.
#include "platform/DesktopShell.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Edge = DesktopShell::Edge;

namespace {

const QSize kRoot(1280, 1024);

} // namespace

TEST(Struts, AStripReservesFromItsEdgeAcrossItsOwnSpan)
{
    struct Case {
        const char* name;
        Edge edge;
        QRect strip;
        Struts::Partial expected;
    };
    const Case cases[] = {
        { "top, full width", Edge::Top, QRect(0, 0, 1280, 26), { 0, 0, 26, 0, 0, 0, 0, 0, 0, 1279, 0, 0 } },
        { "top, below another bar", Edge::Top, QRect(0, 32, 1280, 26),
            { 0, 0, 58, 0, 0, 0, 0, 0, 0, 1279, 0, 0 } },
        { "bottom", Edge::Bottom, QRect(0, 998, 1280, 26), { 0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0, 1279 } },
        { "left, part of the height", Edge::Left, QRect(0, 100, 40, 500),
            { 40, 0, 0, 0, 100, 599, 0, 0, 0, 0, 0, 0 } },
        { "right", Edge::Right, QRect(1240, 0, 40, 1024), { 0, 40, 0, 0, 0, 0, 0, 1023, 0, 0, 0, 0 } },
        { "empty: nothing", Edge::Top, QRect(), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Struts::Partial p = Struts::forStrip(c.edge, c.strip, kRoot);
        EXPECT_EQ(p, c.expected);
        EXPECT_EQ(Struts::legacy(p),
            (std::array<quint32, 4> { c.expected[0], c.expected[1], c.expected[2], c.expected[3] }));
    }
    // A legacy strut spans the whole root window.
    EXPECT_EQ(Struts::fromLegacy({ 0, 0, 30, 0 }, kRoot),
        (Struts::Partial { 0, 0, 30, 0, 0, 1023, 0, 1023, 0, 1279, 0, 1279 }));
}

TEST(Struts, TheWorkAreaIsWhatTheReservationsLeave)
{
    const QRect monitor(0, 0, 1280, 1024);
    const auto top = [](QRect strip) { return Struts::forStrip(Edge::Top, strip, kRoot); };
    EXPECT_EQ(Struts::workArea(monitor, kRoot, {}), monitor);
    EXPECT_EQ(Struts::workArea(monitor, kRoot, { top(QRect(0, 0, 1280, 26)) }), QRect(0, 26, 1280, 998));
    // Two bars on one edge: the deeper one counts.
    EXPECT_EQ(Struts::workArea(monitor, kRoot, { top(QRect(0, 0, 1280, 32)), top(QRect(0, 32, 1280, 26)) }),
        QRect(0, 58, 1280, 966));
    // Every edge at once.
    EXPECT_EQ(
        Struts::workArea(monitor, kRoot,
            { top(QRect(0, 0, 1280, 20)), Struts::forStrip(Edge::Bottom, QRect(0, 994, 1280, 30), kRoot),
                Struts::forStrip(Edge::Left, QRect(0, 0, 50, 1024), kRoot),
                Struts::forStrip(Edge::Right, QRect(1200, 0, 80, 1024), kRoot) }),
        QRect(50, 20, 1150, 974));

    // Two monitors side by side: a top bar on the left one leaves the right one whole.
    const QSize wide(2560, 1024);
    const QRect right(1280, 0, 1280, 1024);
    const Struts::Partial leftBar = Struts::forStrip(Edge::Top, QRect(0, 0, 1280, 26), wide);
    EXPECT_EQ(Struts::workArea(right, wide, { leftBar }), right);
    EXPECT_EQ(Struts::workArea(QRect(0, 0, 1280, 1024), wide, { leftBar }), QRect(0, 26, 1280, 998));
    // A bar at the left edge of the left monitor does not reach into the right one.
    EXPECT_EQ(
        Struts::workArea(right, wide, { Struts::forStrip(Edge::Left, QRect(0, 0, 40, 1024), wide) }), right);
}

namespace {

class CountingShell final : public DesktopShell {
public:
    explicit CountingShell(bool can)
        : m_can(can)
    {
    }
    bool canReserve() const override { return m_can; }
    QString whyNot() const override { return m_can ? QString() : u"no X11 here"_s; }
    void setDockType(quintptr, bool) override { }
    void reserve(quintptr, Edge, const QRect&) override { }
    void release(quintptr) override { }
    std::optional<QRect> workAreaWithout(quintptr, const QRect&) override { return std::nullopt; }

private:
    bool m_can;
};

} // namespace

TEST(DesktopShellTest, OneAutoHiddenBarPerEdge)
{
    CountingShell shell(true);
    EXPECT_TRUE(shell.setAutoHideBar(1, Edge::Top, true));
    EXPECT_TRUE(shell.setAutoHideBar(1, Edge::Top, true)); // the holder again
    EXPECT_FALSE(shell.setAutoHideBar(2, Edge::Top, true));
    EXPECT_TRUE(shell.setAutoHideBar(2, Edge::Bottom, true));
    EXPECT_EQ(shell.autoHideBar(Edge::Top), 1u);
    EXPECT_TRUE(shell.setAutoHideBar(2, Edge::Top, false)); // not the holder: nothing changes
    EXPECT_EQ(shell.autoHideBar(Edge::Top), 1u);
    EXPECT_TRUE(shell.setAutoHideBar(1, Edge::Top, false));
    EXPECT_EQ(shell.autoHideBar(Edge::Top), 0u);
    EXPECT_TRUE(shell.setAutoHideBar(2, Edge::Top, true));
}

TEST(DesktopShellTest, TheReasonIsGivenOnce)
{
    CountingShell cannot(false);
    EXPECT_EQ(cannot.takeNotice(), u"no X11 here"_s);
    EXPECT_EQ(cannot.takeNotice(), QString());
    CountingShell can(true);
    EXPECT_EQ(can.takeNotice(), QString());
    UnavailableDesktopShell unavailable(u"why"_s);
    EXPECT_FALSE(unavailable.canReserve());
    EXPECT_EQ(unavailable.takeNotice(), u"why"_s);
    EXPECT_FALSE(unavailable.workAreaWithout(1, QRect(0, 0, 10, 10)).has_value());
}
