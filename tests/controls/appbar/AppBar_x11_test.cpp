// The app-bar on a real X server with a real window manager (openbox): the dock type and the struts
// it sets, read back with xprop; the work area the window manager computes from them, which a
// maximised window keeps to; moving the bar to the other edge, auto-hide with real pointer input,
// and the space given back when the bar goes.
// Runs on the private desktop of the x11 harness; without it every test is skipped.
#include "controls/appbar/AppBar.h"
#include "platform/x11/X11DesktopShell.h"
#include "tests/support/X11Desktop.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

namespace {

using namespace Qt::StringLiterals;

class AppBarX11Test : public testing::Test {
protected:
    void SetUp() override
    {
        QRV_REQUIRE_DESKTOP();
        desktop = X11Desktop::instance();
        shell = X11DesktopShell::forSession();
        ASSERT_TRUE(shell->canReserve()) << shell->whyNot().toStdString();
        screen = QGuiApplication::primaryScreen()->geometry();
        baseArea = workArea();
        ASSERT_FALSE(baseArea.isEmpty());
        bar = std::make_unique<TAppBar>(*shell);
        bar->setWindowTitle(u"app bar test"_s);
        bar->resize(300, 30);
        bar->SetHorzDockSize(30);
    }
    void TearDown() override { bar.reset(); }

    // A property of a window (or of the root window for 0) as xprop prints it.
    QString xprop(quintptr window, const QString& property) const
    {
        QStringList args;
        if (window)
            args << u"-id"_s << QString::number(window);
        else
            args << u"-root"_s;
        args << property;
        return desktop->run(u"xprop"_s, args).trimmed();
    }
    // The numbers of a CARDINAL property; empty when the window has none.
    QList<qint64> cardinals(quintptr window, const QString& property) const
    {
        const QString text = xprop(window, property);
        QList<qint64> values;
        const int eq = int(text.indexOf(u'='));
        if (eq < 0)
            return values;
        for (const QString& part : text.mid(eq + 1).split(u',', Qt::SkipEmptyParts))
            values << part.trimmed().toLongLong();
        return values;
    }
    // The first desktop's work area as the window manager publishes it.
    QRect workArea() const
    {
        const QList<qint64> v = cardinals(0, u"_NET_WORKAREA"_s);
        return v.size() >= 4 ? QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3])) : QRect();
    }
    quintptr window() const { return quintptr(bar->winId()); }
    bool pointerTo(QPoint p) const
    {
        int rc = -1;
        desktop->run(u"xdotool"_s, { u"mousemove"_s, QString::number(p.x()), QString::number(p.y()) }, &rc);
        return rc == 0;
    }
    // Docks the bar and waits until the window manager has it where it asked to be.
    void dock(TAppBarEdge edge)
    {
        bar->SetEdge(edge);
        if (!bar->isVisible()) {
            bar->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
        }
        const QRect wanted = bar->Sliding() ? bar->SlideTarget() : bar->geometry();
        ASSERT_TRUE(X11Desktop::waitFor([&] {
            return !bar->Sliding() && desktop->windowGeometry(window()) == wanted;
        })) << "server has "
            << desktop->windowGeometry(window()).y() << " wanted " << wanted.y();
    }

    X11Desktop* desktop = nullptr;
    std::unique_ptr<DesktopShell> shell;
    std::unique_ptr<TAppBar> bar;
    QRect screen;
    QRect baseArea;
};

TEST_F(AppBarX11Test, ADockedTopBarIsADockThatReservesItsStripAndTheWorkAreaShrinks)
{
    dock(abeTop);
    EXPECT_TRUE(xprop(window(), u"_NET_WM_WINDOW_TYPE"_s).contains(u"_NET_WM_WINDOW_TYPE_DOCK"_s));
    const QList<qint64> strut = cardinals(window(), u"_NET_WM_STRUT_PARTIAL"_s);
    const QList<qint64> expected = { 0, 0, baseArea.top() + 30, 0, 0, 0, 0, 0, 0, screen.width() - 1, 0, 0 };
    EXPECT_EQ(strut, expected);
    EXPECT_EQ(cardinals(window(), u"_NET_WM_STRUT"_s), expected.mid(0, 4));
    EXPECT_EQ(desktop->windowGeometry(window()), QRect(0, baseArea.top(), screen.width(), 30));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return workArea().top() == baseArea.top() + 30; }))
        << "work area top " << workArea().top();
    EXPECT_EQ(workArea().height(), baseArea.height() - 30);

    // Docking again (the work area now holds our own strip) never moves the bar.
    const QRect before = bar->geometry();
    bar->UpdateBar();
    bar->UpdateBar();
    EXPECT_FALSE(bar->Sliding());
    EXPECT_EQ(bar->geometry(), before);
    EXPECT_EQ(cardinals(window(), u"_NET_WM_STRUT_PARTIAL"_s), expected);
    QTest::qWait(50);
    EXPECT_EQ(desktop->windowGeometry(window()), before);

    // A maximised window keeps out of the strip.
    QWidget other;
    other.setWindowTitle(u"maximised"_s);
    other.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    ASSERT_TRUE(X11Desktop::waitFor(
        [&] { return other.isMaximized() && other.frameGeometry().height() > screen.height() / 2; }));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return other.frameGeometry().top() >= baseArea.top() + 30; }))
        << "maximised window at " << other.frameGeometry().top();
    EXPECT_GE(desktop->windowGeometry(other.winId()).top(), baseArea.top() + 30);
}

TEST_F(AppBarX11Test, MovingToTheBottomMovesTheReservationAndClosingGivesTheSpaceBack)
{
    dock(abeTop);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return workArea().top() == baseArea.top() + 30; }));
    dock(abeBottom);
    EXPECT_EQ(bar->Edge(), abeBottom);
    const QList<qint64> strut = cardinals(window(), u"_NET_WM_STRUT_PARTIAL"_s);
    const int bottomGap = screen.height() - (baseArea.top() + baseArea.height());
    EXPECT_EQ(strut, (QList<qint64> { 0, 0, 0, bottomGap + 30, 0, 0, 0, 0, 0, 0, 0, screen.width() - 1 }));
    EXPECT_EQ(desktop->windowGeometry(window()),
        QRect(0, baseArea.top() + baseArea.height() - 30, screen.width(), 30));
    ASSERT_TRUE(X11Desktop::waitFor([&] {
        const QRect area = workArea();
        return area.top() == baseArea.top() && area.height() == baseArea.height() - 30;
    })) << "work area "
        << workArea().top() << "+" << workArea().height();

    // The bar goes: its strip is the desktop's again.
    bar.reset();
    ASSERT_TRUE(X11Desktop::waitFor([&] { return workArea() == baseArea; }));
}

TEST_F(AppBarX11Test, AnAutoHiddenBarLeavesAStripAndSlidesInUnderThePointer)
{
    ASSERT_TRUE(pointerTo(QPoint(screen.width() / 2, screen.height() / 2)));
    bar->SetAutoHide(true);
    dock(abeTop);
    // Nothing reserved; all but two pixels above the screen.
    EXPECT_EQ(cardinals(window(), u"_NET_WM_STRUT_PARTIAL"_s), QList<qint64>(12, 0));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return desktop->windowGeometry(window()).top() == 2 - 30; }, 3000))
        << "bar at " << desktop->windowGeometry(window()).top() << " qt " << bar->geometry().top()
        << " shown " << bar->AutoHideShown() << " sliding " << bar->Sliding();
    EXPECT_FALSE(bar->AutoHideShown());
    EXPECT_EQ(workArea(), baseArea);

    // The pointer on the strip brings the bar in, with a slide.
    ASSERT_TRUE(pointerTo(QPoint(screen.width() / 2, 0)));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return bar->AutoHideShown(); }));
    ASSERT_TRUE(
        X11Desktop::waitFor([&] { return !bar->Sliding() && desktop->windowGeometry(window()).top() == 0; }));

    // Away from it, the timer slides it out again.
    ASSERT_TRUE(pointerTo(QPoint(screen.width() / 2, screen.height() / 2)));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return !bar->AutoHideShown(); }));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return desktop->windowGeometry(window()).top() == 2 - 30; }, 5000))
        << "bar at " << desktop->windowGeometry(window()).top() << " qt " << bar->geometry().top()
        << " active " << bar->isActiveWindow() << " sliding " << bar->Sliding();
}

TEST_F(AppBarX11Test, FloatingIsAnOrdinaryToolWindowWithoutReservation)
{
    dock(abeTop);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return workArea().top() == baseArea.top() + 30; }));
    bar->SetFloatRect(QRect(200, 300, 320, 40));
    bar->SetEdge(abeFloat);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return bar->isVisible(); }));
    EXPECT_TRUE(xprop(window(), u"_NET_WM_WINDOW_TYPE"_s).contains(u"_NET_WM_WINDOW_TYPE_UTILITY"_s));
    EXPECT_EQ(cardinals(window(), u"_NET_WM_STRUT_PARTIAL"_s), QList<qint64>(12, 0));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return workArea() == baseArea; }));
    // The window manager frames it now.
    ASSERT_TRUE(
        X11Desktop::waitFor([&] { return bar->frameGeometry().height() > bar->geometry().height(); }));
}

TEST_F(AppBarX11Test, ABarDocksBelowAnotherProgramsTopStrut)
{
    // The desktop's tray panel, run again with a strut of its own across the top.
    ASSERT_TRUE(desktop->stopTray());
    QProcess panel;
    panel.start(u"trayer"_s,
        { u"--edge"_s, u"top"_s, u"--widthtype"_s, u"percent"_s, u"--width"_s, u"100"_s, u"--height"_s,
            u"20"_s, u"--SetDockType"_s, u"true"_s, u"--SetPartialStrut"_s, u"true"_s });
    ASSERT_TRUE(panel.waitForStarted());
    const auto restoreTray = qScopeGuard([&] {
        panel.kill();
        panel.waitForFinished();
        desktop->startTray();
    });
    ASSERT_TRUE(X11Desktop::waitFor([&] { return workArea().top() >= baseArea.top() + 20; }))
        << "work area top " << workArea().top();
    const QRect panelArea = workArea();

    dock(abeTop);
    EXPECT_EQ(desktop->windowGeometry(window()), QRect(0, panelArea.top(), screen.width(), 30));
    const QList<qint64> strut = cardinals(window(), u"_NET_WM_STRUT_PARTIAL"_s);
    ASSERT_EQ(strut.size(), 12);
    EXPECT_EQ(strut[2], panelArea.top() + 30);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return workArea().top() == panelArea.top() + 30; }));
    // Docking again with both reservations in the work area: still right below the panel.
    bar->UpdateBar();
    bar->UpdateBar();
    EXPECT_EQ(bar->geometry(), QRect(0, panelArea.top(), screen.width(), 30));

    // The panel goes: the bar moves up to the screen's edge.
    panel.kill();
    panel.waitForFinished();
    ASSERT_TRUE(X11Desktop::waitFor([&] {
        return !bar->Sliding()
            && desktop->windowGeometry(window()) == QRect(0, baseArea.top(), screen.width(), 30);
    })) << "bar at "
        << desktop->windowGeometry(window()).y();
}

} // namespace
