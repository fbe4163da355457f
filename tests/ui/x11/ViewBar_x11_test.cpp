// The view bar on a real X desktop with a real window manager, opened through the program's own
// wiring: a dock window at the bottom edge whose strip the work area gives up, showing its row, a
// connection event, the lights and the clock (a screenshot is kept in the build tree,
// screenshots/viewbar.png, for review); moved to the top from its menu, and the space given back
// when it closes.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "controls/extended/ExClock.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11Desktop.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/support/TestSettings.h"
#include "ui/MainViewBar.h"
#include "ui/unViewBar.h"

using namespace Qt::StringLiterals;
using namespace MainWindowFixture;

namespace {

class ViewBarX11Test : public MainWindowTest {
protected:
    QList<qint64> cardinals(quintptr window, const QString& property) const
    {
        QStringList args;
        if (window)
            args << u"-id"_s << QString::number(window);
        else
            args << u"-root"_s;
        args << property;
        const QString text = X11Desktop::instance()->run(u"xprop"_s, args).trimmed();
        QList<qint64> values;
        const int eq = int(text.indexOf(u'='));
        if (eq < 0)
            return values;
        for (const QString& part : text.mid(eq + 1).split(u',', Qt::SkipEmptyParts))
            values << part.trimmed().toLongLong();
        return values;
    }
    QRect workArea() const
    {
        const QList<qint64> v = cardinals(0, u"_NET_WORKAREA"_s);
        return v.size() >= 4 ? QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3])) : QRect();
    }
};

} // namespace

TEST_F(ViewBarX11Test, TheViewBarDocksAtTheBottomShowsItsEventsAndGivesTheSpaceBack)
{
    QRV_REQUIRE_DESKTOP();
    X11Desktop& desktop = *X11Desktop::instance();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect baseArea = workArea();
    ASSERT_FALSE(baseArea.isEmpty());
    const int baseBottom = baseArea.top() + baseArea.height();
    showRows({ row(1, 443), row(2, 80) }, 0);
    TestSettings().connEvents = 1;

    act("actShowViewbar")->trigger();
    Tvb* bar = window->viewBar().vb();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar));
    const quintptr id = quintptr(bar->winId());
    const QRect docked(0, baseBottom - Tvb::kHeight, screen.width(), Tvb::kHeight);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return !bar->Sliding() && desktop.windowGeometry(id) == docked; }))
        << "bar at " << desktop.windowGeometry(id).y();
    EXPECT_TRUE(desktop.run(u"xprop"_s, { u"-id"_s, QString::number(id), u"_NET_WM_WINDOW_TYPE"_s })
                    .contains(u"_NET_WM_WINDOW_TYPE_DOCK"_s));
    const QList<qint64> strut = cardinals(id, u"_NET_WM_STRUT_PARTIAL"_s);
    ASSERT_EQ(strut.size(), 12);
    EXPECT_EQ(strut[3], screen.height() - baseBottom + Tvb::kHeight);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return workArea().height() == baseArea.height() - Tvb::kHeight; }));

    // A row, then a connection event over it, the lights and the clock.
    bar->tbDownClick();
    ASSERT_TRUE(bar->HasRow());
    bar->AddConnectionEvent(u"Connection opened : 10.0.0.2:80"_s);
    bar->scrollconnTimer();
    ASSERT_TRUE(bar->EventInView());
    bar->CopyLights(true, u"Sent"_s, false, u"Received"_s);
    EXPECT_TRUE(bar->clock1->isVisible());
    // On the screen: the event over the row, in its colour with dark text.
    QImage image;
    const auto messageShows = [&] {
        image = QGuiApplication::primaryScreen()
                    ->grabWindow(0, docked.x(), docked.y(), docked.width(), docked.height())
                    .toImage();
        if (image.isNull() || !bar->lblMessage->isVisible())
            return false;
        const QRect label(bar->lblMessage->mapTo(bar, QPoint(0, 0)), bar->lblMessage->size());
        bool paper = false;
        bool ink = false;
        for (int x = label.left(); x <= label.right() && x < image.width(); ++x) {
            for (int y = label.top(); y <= label.bottom() && y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                paper = paper || c == QColor(232, 227, 206);
                ink = ink || c.lightness() < 80;
            }
        }
        return paper && ink;
    };
    EXPECT_TRUE(X11Desktop::waitFor(messageShows, 10000))
        << "message at " << bar->lblMessage->geometry().x() << "," << bar->lblMessage->geometry().y() << " "
        << bar->lblMessage->width() << "x" << bar->lblMessage->height();
    const QString shots = TestBinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(shots);
    const QString path = shots + u"/viewbar.png"_s;
    if (image.save(path))
        RecordProperty("screenshot", path.toStdString());

    // "Dock to Top" moves the bar and its reservation.
    bar->DockClick();
    EXPECT_FALSE(Settings().vbStartBottom);
    ASSERT_TRUE(X11Desktop::waitFor([&] {
        return !bar->Sliding()
            && desktop.windowGeometry(id) == QRect(0, baseArea.top(), screen.width(), Tvb::kHeight);
    })) << "bar at "
        << desktop.windowGeometry(id).y();
    ASSERT_TRUE(X11Desktop::waitFor([&] { return workArea().top() == baseArea.top() + Tvb::kHeight; }));

    // Closed: the desktop has its space again.
    act("actShowViewbar")->trigger();
    EXPECT_EQ(window->viewBar().vb(), nullptr);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return workArea() == baseArea; }));
}

// A docked bar is on every desktop, as a panel is: after a switch to another desktop it still shows
// and its strip is still reserved there.
TEST_F(ViewBarX11Test, TheDockedBarStaysOnEveryDesktop)
{
    QRV_REQUIRE_DESKTOP();
    X11Desktop& desktop = *X11Desktop::instance();
    ASSERT_GE(cardinals(0, u"_NET_NUMBER_OF_DESKTOPS"_s).value(0), 2);
    const QRect baseArea = workArea();
    showRows({ row(1, 443) }, 0);

    act("actShowViewbar")->trigger();
    Tvb* bar = window->viewBar().vb();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar));
    const quintptr id = quintptr(bar->winId());
    ASSERT_TRUE(X11Desktop::waitFor([&] { return workArea().height() == baseArea.height() - Tvb::kHeight; }));
    EXPECT_EQ(cardinals(id, u"_NET_WM_DESKTOP"_s), QList<qint64> { 0xFFFFFFFFLL });

    QWidget other; // an ordinary window, on the first desktop only
    other.setWindowTitle(u"first desktop"_s);
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const auto viewable = [&](quintptr window) {
        return desktop.run(u"xwininfo"_s, { u"-id"_s, QString::number(window) }).contains(u"IsViewable"_s);
    };
    const auto switchTo = [&](int number) {
        desktop.run(u"xdotool"_s, { u"set_desktop"_s, QString::number(number) });
        return X11Desktop::waitFor(
            [&] { return cardinals(0, u"_NET_CURRENT_DESKTOP"_s).value(0, -1) == number; });
    };
    ASSERT_TRUE(switchTo(1));
    // The window manager has hidden what belongs to the first desktop; the bar stays.
    ASSERT_TRUE(X11Desktop::waitFor([&] { return !viewable(other.winId()); }));
    EXPECT_TRUE(viewable(id));
    // The second desktop's work area (four numbers a desktop) leaves the bar's strip out.
    const QList<qint64> areas = cardinals(0, u"_NET_WORKAREA"_s);
    ASSERT_GE(areas.size(), 8);
    EXPECT_EQ(areas[7], baseArea.height() - Tvb::kHeight);
    ASSERT_TRUE(switchTo(0));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return viewable(other.winId()); }));
    EXPECT_TRUE(viewable(id));
}
