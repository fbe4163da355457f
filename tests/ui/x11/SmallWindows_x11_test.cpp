// The small windows on a real X desktop: the splash's shape as the X server applies it, real
// clicks on it, and a screenshot of each window as a smoke test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "core/Endpoints.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "names/forms/unPortInfo.h"
#include "tests/support/X11Desktop.h"
#include "ui/unAbout2.h"
#include "ui/unDontShowAgain.h"
#include "ui/unSimpleMessage.h"
#include "ui/unSplash.h"
#include "ui/unTips.h"

using namespace Qt::StringLiterals;

namespace {

// One pixel of the screen as the X server composes it.
QRgb screenPixel(QPoint global)
{
    const QImage image
        = QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
    return image.isNull() ? 0 : image.pixel(0, 0);
}

// Waits until the window is mapped and exposed.
bool shownAndDrawn(QWidget* window)
{
    return QTest::qWaitForWindowExposed(window);
}

// Whether a screenshot of the window's area is not one flat colour. The area is the window's
// own (client) rectangle: the toolkit learns the frame's size only when the window manager
// reports it, and until then gives a frame geometry of 1 x 1 pixels, which is always one colour.
bool drawsSomething(QWidget* window)
{
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage();
    if (shot.isNull())
        return false;
    const QRgb first = shot.pixel(0, 0);
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            if (shot.pixel(x, y) != first)
                return true;
    return false;
}

// Counts the mouse presses a widget receives.
class PressCounter final : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

TEST(SmallWindowsDesktop, SplashIsShapedByTheServerAndClosesOnAPictureClick)
{
    QRV_REQUIRE_DESKTOP();
    X11Desktop* desktop = X11Desktop::instance();
    TfrmSplash* splash = ShowSplash();
    ASSERT_TRUE(shownAndDrawn(splash));
    QPointer<TfrmSplash> guard = splash;
    const QPoint origin = splash->mapToGlobal(QPoint(0, 0));
    // A point of the window's rectangle outside every child shows what lies beneath: the desktop.
    const QPoint gap = splash->mapToGlobal(QPoint(100, 200));
    ASSERT_FALSE(splash->mask().contains(QPoint(100, 200)));
    const QRgb desktopColour = screenPixel(QPoint(origin.x() + splash->width() + 40, origin.y() + 40));
    const QPoint picture = splash->mapToGlobal(QPoint(200, 5));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return screenPixel(picture) != desktopColour; }))
        << "the picture is not drawn";
    EXPECT_EQ(screenPixel(gap), desktopColour) << "the unshaped part of the splash is drawn";

    // A real click on a label leaves it open; one on the picture closes it.
    PressCounter counter;
    splash->Label4->installEventFilter(&counter);
    ASSERT_TRUE(desktop->click(splash->Label4->mapToGlobal(splash->Label4->rect().center())));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return counter.presses == 1; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(guard.isNull());
    EXPECT_TRUE(splash->isVisible());
    ASSERT_TRUE(desktop->click(splash->imgLogo->mapToGlobal(QPoint(200, 75))));
    EXPECT_TRUE(X11Desktop::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return guard.isNull();
    }));
}

TEST(SmallWindowsDesktop, EveryWindowDrawsOnScreen)
{
    QRV_REQUIRE_DESKTOP();
    // Both outlive the windows, which free themselves later.
    static const EndpointValues endpoints = DefaultEndpoints(); // the addresses the about window shows
    static const SettingsValues settings;
    TfrmTips* tips = ShowTips(settings, nullptr, false);
    ASSERT_TRUE(shownAndDrawn(tips));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return drawsSomething(tips); }));
    tips->close();

    static const StartupFacts facts { u"/nowhere/"_s };
    TfrmAbout2* about = ShowAbout(endpoints, facts);
    ASSERT_TRUE(shownAndDrawn(about));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return drawsSomething(about); }));
    about->close();

    SettingsStore store;
    TfrmDontShowAgain info(store);
    info.msg->setText(u"Type into a column's box."_s);
    info.show();
    ASSERT_TRUE(shownAndDrawn(&info));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return drawsSomething(&info); }));

    auto* message = new TfrmSimpleMessage;
    message->setMessage(u"Kernel IP routing table"_s, QString(), 473, 400);
    message->show();
    ASSERT_TRUE(shownAndDrawn(message));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return drawsSomething(message); }));
    message->close();

    TfrmPortInfo portInfo;
    portInfo.show();
    ASSERT_TRUE(shownAndDrawn(&portInfo));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return drawsSomething(&portInfo); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
