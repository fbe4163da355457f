// Tool windows under a real X server and window manager, driven by real input (xdotool): a drag
// from one dock to another and to floating, the snapping of a floating resize, and the stacking
// hints of the floating window read back with xprop.
// Runs on the private desktop of the x11 harness; without it every test is skipped.
#include "controls/toolbars/TBCtls.h"
#include "controls/toolbars/TBTlbr.h"
#include "tests/support/X11Desktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QWindow>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

// A form with a top dock and a bottom dock around a filler, and a toolbar of three buttons on the
// top dock.
class ToolWindowX11Test : public testing::Test {
protected:
    void SetUp() override
    {
        QRV_REQUIRE_DESKTOP();
        desktop = X11Desktop::instance();
        form.setWindowTitle(u"tool window test"_s);
        auto* layout = new QVBoxLayout(&form);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        top = new TDock(&form, dpTop);
        top->setObjectName(u"Dock1"_s);
        bottom = new TDock(&form, dpBottom);
        bottom->setObjectName(u"Dock2"_s);
        layout->addWidget(top);
        layout->addWidget(new QWidget(&form), 1);
        layout->addWidget(bottom);
        bar = new TToolbar(top);
        bar->SetCaption(u"Tools"_s);
        bar->SetHideWhenInactive(false);
        for (int i = 0; i < 3; ++i)
            bar->addControl(new TToolbarButton(bar));
        form.setGeometry(100, 100, 400, 300);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        top->Loaded();
        bottom->Loaded();
        ASSERT_TRUE(X11Desktop::waitFor([&] { return top->height() == 26 && bar->isVisible(); }));
    }

    bool xdotool(const QStringList& args) const
    {
        int rc = -1;
        desktop->run(u"xdotool"_s, args, &rc);
        return rc == 0;
    }
    bool moveTo(QPoint global) const
    {
        return xdotool({ u"mousemove"_s, QString::number(global.x()), QString::number(global.y()) });
    }
    // Presses at from, moves in steps to to, and releases: real input, the drag runs on the grab.
    void drag(QPoint from, QPoint to, const std::function<bool()>& whileHeld = {})
    {
        ASSERT_TRUE(moveTo(from));
        ASSERT_TRUE(X11Desktop::waitFor([&] { return QCursor::pos() == from; }));
        ASSERT_TRUE(xdotool({ u"mousedown"_s, u"1"_s }));
        ASSERT_TRUE(X11Desktop::waitFor([&] { return bar->Dragging(); }));
        for (int step = 1; step <= 4; ++step)
            ASSERT_TRUE(moveTo(from + (to - from) * step / 4));
        if (whileHeld) {
            EXPECT_TRUE(X11Desktop::waitFor(whileHeld));
        }
        ASSERT_TRUE(xdotool({ u"mouseup"_s, u"1"_s }));
        ASSERT_TRUE(X11Desktop::waitFor([&] { return !bar->Dragging(); }));
    }
    QString xprop(WId window, const QString& property) const
    {
        return desktop->run(u"xprop"_s, { u"-id"_s, QString::number(window), property });
    }

    X11Desktop* desktop = nullptr;
    QWidget form;
    TDock* top = nullptr;
    TDock* bottom = nullptr;
    TToolbar* bar = nullptr;
};

TEST_F(ToolWindowX11Test, DragsToAnotherDockThenFloatsAndDocksBack)
{
    // Grab the drag handle and drop on the bottom dock (empty: it catches the pixel above it).
    const QPoint handle = bar->mapToGlobal(QPoint(5, 10));
    const QPoint overBottom = bottom->mapToGlobal(QPoint(150, -1));
    drag(handle, overBottom, [&] {
        return bar->Drag() && bar->Drag()->target().dock >= 0
            && bar->Drag()->target().outline.bottom() >= bottom->mapToGlobal(QPoint(0, 0)).y() - 26;
    });
    ASSERT_TRUE(X11Desktop::waitFor([&] { return bar->DockedTo() == bottom && bottom->height() == 26; }));
    EXPECT_EQ(top->height(), 0);
    EXPECT_EQ(bar->LastDock(), bottom);

    // From there to the middle of the form: away from both docks it floats where it was dropped.
    const QPoint handle2 = bar->mapToGlobal(QPoint(5, 10));
    const QPoint middle = form.mapToGlobal(QPoint(200, 120));
    drag(handle2, middle);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return bar->Floating() && bar->FloatingParent()->isVisible(); }));
    EXPECT_EQ(bottom->height(), 0);
    // The grab point (5,10) of the bar scales into the floating window, which lands there once the
    // window manager has mapped it.
    const WId window = bar->FloatingParent()->winId();
    EXPECT_TRUE(X11Desktop::waitFor([&] {
        const QRect floating = desktop->windowGeometry(window);
        return floating.contains(middle) && floating.size() == bar->size();
    })) << "window at "
        << desktop->windowGeometry(window).x() << ',' << desktop->windowGeometry(window).y() << " pointer "
        << middle.x() << ',' << middle.y();

    // A double-click on its caption docks it back to its last dock.
    ASSERT_TRUE(desktop->doubleClick(bar->mapToGlobal(QPoint(8, bar->contentsRect().top() / 2 + 1))));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return bar->DockedTo() == bottom; }));
}

TEST_F(ToolWindowX11Test, FloatingResizeSnapsToThePossibleSizes)
{
    bar->SetDockedTo(nullptr);
    bar->SetFloatingPosition(form.mapToGlobal(QPoint(100, 100)));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return bar->FloatingParent()->isVisible(); }));
    const QMargins nc = bar->contentsMargins();
    const WId window = bar->FloatingParent()->winId();
    ASSERT_TRUE(X11Desktop::waitFor(
        [&] { return desktop->windowGeometry(window).size() == QSize(77, 25).grownBy(nc); }));
    // The right edge dragged 20 to the left: the next narrower size (two lines).
    const QPoint edge = bar->mapToGlobal(QPoint(bar->width() - 2, bar->height() / 2));
    drag(edge, edge - QPoint(20, 0));
    EXPECT_EQ(bar->WrapWidth(), 54);
    EXPECT_TRUE(X11Desktop::waitFor(
        [&] { return desktop->windowGeometry(window).size() == QSize(54, 47).grownBy(nc); }));
    // The bottom edge dragged down past the snap distance: the narrowest size (one button a line).
    const QPoint bottomEdge = bar->mapToGlobal(QPoint(bar->width() / 2, bar->height() - 1));
    drag(bottomEdge, bottomEdge + QPoint(0, 16));
    EXPECT_EQ(bar->WrapWidth(), 31);
    EXPECT_TRUE(X11Desktop::waitFor(
        [&] { return desktop->windowGeometry(window).size() == QSize(31, 69).grownBy(nc); }));
}

TEST_F(ToolWindowX11Test, FloatingWindowIsTransientForItsFormAndAboveWhenOnTopOfAll)
{
    bar->SetDockedTo(nullptr);
    bar->SetFloatingPosition(form.mapToGlobal(QPoint(50, 50)));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return bar->FloatingParent()->isVisible(); }));
    const WId window = bar->FloatingParent()->winId();
    const QString formId = u"0x%1"_s.arg(form.winId(), 0, 16);
    EXPECT_TRUE(X11Desktop::waitFor([&] { return xprop(window, u"WM_TRANSIENT_FOR"_s).contains(formId); }))
        << xprop(window, u"WM_TRANSIENT_FOR"_s).toStdString() << " form " << formId.toStdString();
    EXPECT_FALSE(xprop(window, u"_NET_WM_STATE"_s).contains(u"_NET_WM_STATE_ABOVE"_s));
    bar->SetFloatingMode(fmOnTopOfAllForms);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return bar->FloatingParent()->isVisible(); }));
    const WId onTop = bar->FloatingParent()->winId();
    EXPECT_TRUE(X11Desktop::waitFor([&] {
        return xprop(onTop, u"_NET_WM_STATE"_s).contains(u"_NET_WM_STATE_ABOVE"_s);
    })) << xprop(onTop, u"_NET_WM_STATE"_s).toStdString();
    // Still the form's: the window manager iconifies it with the form.
    EXPECT_TRUE(xprop(onTop, u"WM_TRANSIENT_FOR"_s).contains(formId));
    // Our own caption: no window-manager decoration.
    EXPECT_EQ(bar->FloatingParent()->objectName().left(23), u"TBFloatingWindowParent_"_s);
}

// The drag's outline window, when one is shown.
QWidget* shownOutline()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"TBDragOutline"_s && w->isVisible())
            return w;
    }
    return nullptr;
}

// Regression: a drag whose pointer was taken by another window never ended.
TEST_F(ToolWindowX11Test, DragEndsWhenAnotherWindowTakesThePointer)
{
    struct Taker {
        const char* name;
        std::function<std::function<void()>(QWidget& form)> take; // returns how to give it back
    };
    const Taker takers[] = {
        { "a popup menu",
            [](QWidget& f) -> std::function<void()> {
                auto* menu = new QMenu(&f);
                menu->addAction(u"Item"_s);
                menu->popup(f.mapToGlobal(QPoint(300, 200)));
                return [menu] {
                    menu->close();
                    menu->deleteLater();
                };
            } },
        { "another window's mouse grab",
            [](QWidget& f) -> std::function<void()> {
                auto* other = new QWidget(nullptr, Qt::Tool);
                other->setGeometry(QRect(f.mapToGlobal(QPoint(250, 150)), QSize(100, 100)));
                other->show();
                X11Desktop::waitFor(
                    [other] { return other->windowHandle() && other->windowHandle()->isExposed(); });
                other->grabMouse();
                return [other] {
                    other->releaseMouse();
                    delete other;
                };
            } },
    };
    for (const Taker& t : takers) {
        SCOPED_TRACE(t.name);
        ASSERT_EQ(bar->DockedTo(), top);
        const QRect before = bar->geometry();
        const QPoint handle = bar->mapToGlobal(QPoint(5, 10));
        ASSERT_TRUE(moveTo(handle));
        ASSERT_TRUE(X11Desktop::waitFor([&] { return QCursor::pos() == handle; }));
        ASSERT_TRUE(xdotool({ u"mousedown"_s, u"1"_s }));
        ASSERT_TRUE(X11Desktop::waitFor([&] { return bar->Dragging(); }));
        const QPoint overBottom = bottom->mapToGlobal(QPoint(150, -1));
        ASSERT_TRUE(moveTo(overBottom));
        ASSERT_TRUE(X11Desktop::waitFor([&] { return bar->Drag()->target().dock >= 0 && shownOutline(); }));

        const std::function<void()> giveBack = t.take(form);
        // The pointer moves on (it is no longer the bar's): the drag has ended, cancelled.
        moveTo(overBottom + QPoint(10, 0));
        EXPECT_TRUE(X11Desktop::waitFor([&] { return !bar->Dragging(); }, 10000));
        EXPECT_EQ(shownOutline(), nullptr);
        EXPECT_NE(QWidget::keyboardGrabber(), bar);
        ASSERT_TRUE(xdotool({ u"mouseup"_s, u"1"_s }));
        giveBack();
        QCoreApplication::processEvents();
        // Nothing was dropped: the bar stays where it was.
        EXPECT_EQ(bar->DockedTo(), top);
        EXPECT_EQ(bar->geometry(), before);
        EXPECT_EQ(bottom->height(), 0);
    }
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
        && std::abs(a.blue() - b.blue()) <= 8;
}

TEST_F(ToolWindowX11Test, FloatingWindowShowsItsOwnCaptionOnScreen)
{
    bar->SetDockedTo(nullptr);
    bar->SetFloatingPosition(form.mapToGlobal(QPoint(60, 60)));
    const WId window = bar->FloatingParent()->winId();
    QRect shown;
    ASSERT_TRUE(X11Desktop::waitFor([&] {
        shown = desktop->windowGeometry(window);
        return bar->FloatingParent()->isVisible() && shown == QRect(bar->FloatingPosition(), bar->size());
    }));
    // What the X server shows there (a screenshot kept for review): the frame in the button colour
    // and the caption starting in the highlight colour; no window-manager decoration around it.
    const int frame = bar->contentsMargins().left();
    const QPalette pal = bar->palette();
    QImage image;
    EXPECT_TRUE(X11Desktop::waitFor([&] {
        image = QGuiApplication::primaryScreen()
                    ->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height())
                    .toImage();
        return !image.isNull()
            && near(image.pixelColor(frame + 1, frame + 2), pal.color(QPalette::Active, QPalette::Highlight))
            && near(image.pixelColor(2, shown.height() / 2), pal.color(QPalette::Button));
    })) << "caption "
        << image.pixelColor(frame + 1, frame + 2).name().toStdString() << " frame "
        << image.pixelColor(2, shown.height() / 2).name().toStdString();
    const QString path = QDir::temp().filePath(u"qrv-floating-toolbar.png"_s);
    if (image.save(path))
        RecordProperty("screenshot", path.toStdString());
}

} // namespace
