// The dock widget: arrangement applied to real bars, refusals, events, bound lines, background.
#include "controls/toolbars/TBDock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "controls/toolbars/TBCmn.h"
#include "controls/toolbars/TBCnst.h"
#include "framework/Exceptions.h"
#include "tests/controls/toolbars/ToolbarTestBar.h"

namespace {

// Drives a top dock on a hand-placed form through its own behaviour: laying out tool bars by row
// and position and sizing itself to the rows, refusing bad parents and position changes, reporting
// changes in visible membership, and painting bound lines and tiled backgrounds. Bars join the
// full bar list at once but join the visible list only once posted events run, so tests call
// settle before checking that list or the insert/remove event. Arrangement starts only after
// Loaded or once the form is shown. LockArrange and UnlockArrange fold several changes into one
// arrangement. The fixed palette makes painted pixels comparable by colour.
QPalette testPalette()
{
    QPalette pal;
    pal.setColor(QPalette::Button, QColor(200, 200, 200));
    pal.setColor(QPalette::Light, QColor(250, 250, 250));
    pal.setColor(QPalette::Dark, QColor(100, 100, 100));
    pal.setColor(QPalette::ButtonText, QColor(0, 0, 0));
    return pal;
}

// A form with one top dock 300 pixels wide (no layout: the dock is placed by hand).
class DockTest : public testing::Test {
protected:
    void SetUp() override
    {
        form.resize(400, 300);
        dock = new TDock(&form);
        // Zero height: the dock's height comes only from the arrangement, as the sum of its
        // visible rows.
        dock->setGeometry(0, 0, 300, 0);
        dock->setPalette(testPalette());
    }

    // Lets bars created on a dock join its visible bars (they do so from the event loop).
    static void settle()
    {
        // Posted events are delivered first so the bars' queued joins run, then any other pending
        // events are processed.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QWidget form;
    TDock* dock = nullptr;
};

TEST_F(DockTest, ArrangesBarsAndSizesItself)
{
    auto* a = new TestBar(dock);
    auto* b = new TestBar(dock, QSize(60, 30));
    b->SetDockPos(20);
    auto* c = new TestBar(dock);
    c->SetDockRow(1);
    EXPECT_EQ(dock->ArrangeCount(), 0); // nothing before the form is built
    // Loaded runs the first arrangement. b asked for 20, but row 0 already holds a from 0 to 50,
    // so b is pushed to 50 and its stored DockPos is raised to match. Row 0 takes the taller bar's
    // 30 pixels and row 1 the default 26, so the height is 56.
    dock->Loaded();
    EXPECT_EQ(a->geometry(), QRect(0, 0, 50, 30));
    EXPECT_EQ(b->geometry(), QRect(50, 0, 60, 30));
    EXPECT_EQ(c->geometry(), QRect(0, 30, 50, 26));
    EXPECT_EQ(b->DockPos(), 50);
    EXPECT_EQ(dock->height(), 56);
    EXPECT_EQ(dock->RowThickness(), (QList<int> { 26, 22 }));
    // BarList holds the bars in creation order as soon as they exist; VisibleBarList matches only
    // after settle.
    EXPECT_EQ(dock->BarList(), (QList<TCustomToolWindow*> { a, b, c }));
    settle();
    EXPECT_EQ(dock->VisibleBarList(), (QList<TCustomToolWindow*> { a, b, c }));
}

TEST_F(DockTest, HiddenBarsLeaveThicknessZeroOrOneWithFixAlign)
{
    auto* a = new TestBar(dock);
    dock->Loaded();
    EXPECT_EQ(dock->height(), 26);
    a->hide();
    // Hiding the only bar leaves no visible row, so the dock shrinks to zero unless FixAlign holds
    // it at one pixel.
    EXPECT_EQ(dock->height(), 0);
    dock->SetFixAlign(true);
    EXPECT_EQ(dock->height(), 1);
    a->show();
    EXPECT_EQ(dock->height(), 26);
}

TEST_F(DockTest, InsertRemoveEventFiresOnlyWhenVisibleMembershipChanges)
{
    QList<QPair<bool, TCustomToolWindow*>> events;
    QObject receiver; // destroyed before the list it fills
    QObject::connect(dock, &TDock::OnInsertRemoveBar, &receiver, [&](bool inserting, TCustomToolWindow* bar) {
        events.append({ inserting, bar });
    });
    dock->Loaded();
    auto* a = new TestBar(dock);
    EXPECT_TRUE(events.isEmpty()); // not while the bar is being constructed
    settle();
    EXPECT_EQ(events, (QList<QPair<bool, TCustomToolWindow*>> { { true, a } }));
    a->hide();
    // A second hide is no membership change and adds no event.
    a->hide();
    // Moving a hidden bar to another row fires nothing either; only the following show adds the
    // second insert.
    a->SetDockRow(3);
    a->show();
    EXPECT_EQ(events, (QList<QPair<bool, TCustomToolWindow*>> { { true, a }, { false, a }, { true, a } }));
}

TEST_F(DockTest, InsertRemoveEventComesAfterTheArrangement)
{
    // a is 70 wide, so the first arrangement pushes b from 0 to 70 and stores 70 as its DockPos.
    auto* a = new TestBar(dock, QSize(70, 26));
    auto* b = new TestBar(dock);
    dock->Loaded();
    settle();
    QList<int> seenX;
    QList<int> seenHeight;
    QObject receiver; // destroyed before the lists it fills
    // The handler reads geometry at the moment the event fires, so the recorded values show
    // whether the arrangement has already run.
    QObject::connect(dock, &TDock::OnInsertRemoveBar, &receiver, [&](bool, TCustomToolWindow*) {
        seenX.append(b->x());
        seenHeight.append(dock->height());
    });
    a->hide();
    a->show();
    EXPECT_EQ(seenX, (QList<int> { 70, 70 })); // DockPos was raised to 70 by the first arrangement
    b->SetDockRow(1);
    // With b in row 1, hiding a leaves row 0 without thickness, so the event already sees a single
    // 26-pixel row and b lifted to y 0.
    a->hide();
    EXPECT_EQ(seenHeight.last(), 26); // row 0 only holds the hidden bar
    EXPECT_EQ(b->y(), 0);
}

TEST_F(DockTest, UnlockArrangeArrangesOnce)
{
    auto* a = new TestBar(dock);
    auto* b = new TestBar(dock);
    dock->Loaded();
    const int before = dock->ArrangeCount();
    // While locked, the row change, the position change and the hide each skip arranging, which
    // the unchanged count proves.
    dock->LockArrange();
    a->SetDockRow(1);
    b->SetDockPos(100);
    b->hide();
    EXPECT_EQ(dock->ArrangeCount(), before);
    // Unlocking runs exactly one arrangement for all the pending changes.
    dock->UnlockArrange();
    EXPECT_EQ(dock->ArrangeCount(), before + 1);
    EXPECT_EQ(a->DockRow(), 1); // the hidden bar still holds row 0, which has no thickness
    EXPECT_EQ(a->y(), 0);
    EXPECT_EQ(dock->height(), 26);
}

TEST_F(DockTest, BarRememberingTheDockKeepsItsRowAndReturnsToIt)
{
    auto* a = new TestBar(dock);
    auto* b = new TestBar(dock);
    b->SetDockRow(1);
    auto* c = new TestBar(dock);
    c->SetDockRow(2);
    dock->Loaded();
    // Three default rows of 26 put row 2 at 52.
    ASSERT_EQ(c->y(), 52);

    b->SetDockedTo(nullptr); // undocked: the dock stays its last dock
    EXPECT_EQ(b->LastDock(), dock);
    EXPECT_TRUE(dock->BarList().contains(b));
    EXPECT_FALSE(dock->VisibleBarList().contains(b));
    // c keeps its stored row 2 while row 1 is empty. An empty row has no thickness, so c sits at
    // 26 and the dock is two rows tall.
    EXPECT_EQ(c->DockRow(), 2);
    EXPECT_EQ(c->y(), 26);
    EXPECT_EQ(dock->height(), 52);

    // Redocking restores b's remembered row 1 and pushes c back down to 52.
    b->SetDockedTo(dock);
    EXPECT_EQ(b->DockRow(), 1);
    EXPECT_EQ(b->geometry(), QRect(0, 26, 50, 26));
    EXPECT_EQ(c->y(), 52);
    EXPECT_EQ(a->y(), 0);

    // Docked elsewhere, the bar's last dock moves on and the first dock forgets it.
    auto* other = new TDock(&form, dpBottom);
    other->Loaded();
    // Once b leaves for another dock, c's row closes up from 2 to 1.
    b->SetDockedTo(other);
    EXPECT_EQ(b->LastDock(), other);
    EXPECT_FALSE(dock->BarList().contains(b));
    EXPECT_EQ(c->DockRow(), 1);
}

TEST_F(DockTest, BarWithoutLastDockLeavesTheListWhenUndocked)
{
    auto* other = new TDock(&form, dpBottom);
    other->Loaded();
    auto* a = new TestBar(dock);
    // Without the last-dock rule the bar keeps no LastDock. Moving it to another dock therefore
    // drops it from the first dock's list and reparents it.
    a->SetUseLastDock(false);
    EXPECT_EQ(a->LastDock(), nullptr);
    EXPECT_TRUE(dock->BarList().contains(a));
    a->SetDockedTo(other);
    EXPECT_FALSE(dock->BarList().contains(a));
    EXPECT_TRUE(other->BarList().contains(a));
    EXPECT_EQ(a->parentWidget(), other);
}

TEST_F(DockTest, RefusesToBePlacedInsideADockOrToolWindow)
{
    try {
        // The constructor throws, with the dock-parent message.
        TDock inner(dock);
        FAIL() << "a dock inside a dock was accepted";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.message(), TBCnst::STBDockParentNotAllowed());
    }
    auto* bar = new TestBar(dock);
    // A plain widget inside a tool bar is refused as a dock parent too, so the check looks past
    // the direct parent.
    QWidget holder(bar);
    EXPECT_THROW({ TDock nested(&holder); }, EInvalidOperation);
    auto* plain = new TDock(&form);
    // Reparenting into a bar is refused as well, and the refused call leaves the old parent in
    // place.
    EXPECT_THROW(plain->setParent(bar), EInvalidOperation);
    EXPECT_EQ(plain->parentWidget(), &form);
}

TEST_F(DockTest, ToolWindowMayOnlyBeOnADockOrAForm)
{
    QWidget panel(&form);
    try {
        // A tool window's parent must be a dock or the form itself; a child panel of the form is
        // refused.
        TestBar bar(&panel);
        FAIL() << "a tool window on a plain child widget was accepted";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.message(), TBCnst::STBToolwinParentNotAllowed());
    }
    // Placed on the form directly, the bar is created floating instead of docked.
    TestBar onForm(&form);
    EXPECT_FALSE(onForm.Docked());
}

TEST_F(DockTest, PositionChangeWithChildrenThrows)
{
    // The dock is still empty, so moving it to the left is accepted and makes it vertical.
    dock->SetPosition(dpLeft); // empty: allowed
    EXPECT_EQ(dock->DockType(), TDockType::dtVertical);
    new TestBar(dock);
    try {
        dock->SetPosition(dpTop);
        FAIL() << "the position changed under a bar";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.message(), TBCnst::STBDockCannotChangePosition());
    }
    EXPECT_EQ(dock->Position(), dpLeft);
    EXPECT_NO_THROW(dock->SetPosition(dpLeft)); // unchanged value
}

TEST_F(DockTest, VerticalDockStacksAcrossAndKeepsItsRightEdge)
{
    auto* right = new TDock(&form, dpRight);
    // With zero width at x 350, the dock grows leftwards so that its right edge stays at 350.
    right->setGeometry(350, 0, 0, 200);
    new TestBar(right, QSize(27, 40));
    auto* b = new TestBar(right, QSize(27, 40));
    b->SetDockRow(1);
    right->Loaded();
    // Rows stack across a vertical dock: two 27-wide rows make 54, and row 1 starts at x 27.
    EXPECT_EQ(right->width(), 54);
    EXPECT_EQ(right->x() + right->width(), 350);
    EXPECT_EQ(b->geometry(), QRect(27, 0, 27, 40));
}

TEST_F(DockTest, ResizeAlongTheDockRearrangesLater)
{
    auto* a = new TestBar(dock, QSize(100, 26));
    auto* b = new TestBar(dock, QSize(100, 26));
    // b spans 180 to 280 in the 300-wide dock.
    b->SetDockPos(180);
    form.show();
    dock->Loaded();
    settle();
    ASSERT_EQ(b->x(), 180);
    int resized = 0;
    QObject receiver; // destroyed before the counter it writes
    QObject::connect(dock, &TDock::OnResize, &receiver, [&] { ++resized; });
    // At 220 wide there is no room for b at 180. The later arrangement squeezes it to 220 - 100 =
    // 120, while a stays at 0.
    dock->resize(220, dock->height());
    EXPECT_EQ(b->x(), 180); // not from inside the resize
    EXPECT_TRUE(QTest::qWaitFor([&] { return b->x() == 120; }, 2000));
    EXPECT_EQ(a->x(), 0);
    EXPECT_EQ(b->DockPos(), 180); // squeezing does not move the stored position
    EXPECT_GE(resized, 1);
}

TEST_F(DockTest, RowOfAPointUsesTheArrangedRows)
{
    new TestBar(dock);
    dock->Loaded();
    // A point 3 pixels into the 26-pixel row reports row 0 with the flag set, 10 reports row 0
    // without it, and 40, past the last row, reports row 1.
    EXPECT_EQ(dock->GetRowOf(3), (TDockRowAtPoint { 0, true }));
    EXPECT_EQ(dock->GetRowOf(10), (TDockRowAtPoint { 0, false }));
    EXPECT_EQ(dock->GetRowOf(40), (TDockRowAtPoint { 1, false }));
    auto* b = new TestBar(dock);
    b->SetDockRow(0);
    // Inserting a row before row 0 moves both bars to row 1. The count leaves out the bar passed
    // in, and nullptr counts every bar.
    dock->InsertRowBefore(0);
    EXPECT_EQ(b->DockRow(), 1);
    EXPECT_EQ(dock->GetNumberOfToolbarsOnRow(1, b), 1);
    EXPECT_EQ(dock->GetNumberOfToolbarsOnRow(1, nullptr), 2);
}

TEST_F(DockTest, BoundLinesArePaintedWithShadowAndHighlight)
{
    // Each bound line takes one pixel. One 26-pixel row plus the top and bottom lines gives 28,
    // and the bar starts at y 1.
    dock->SetBoundLines(TDockBoundLines(blTop) | blBottom);
    auto* a = new TestBar(dock);
    dock->Loaded();
    settle();
    EXPECT_EQ(dock->height(), 28);
    EXPECT_EQ(a->geometry(), QRect(0, 1, 50, 26));
    const QImage image = dock->grab().toImage();
    const QPalette pal = testPalette();
    // The top line is painted in Dark, the bottom line in Light, and the interior in Button.
    EXPECT_EQ(image.pixelColor(100, 0), pal.color(QPalette::Dark));
    EXPECT_EQ(image.pixelColor(100, 27), pal.color(QPalette::Light));
    EXPECT_EQ(image.pixelColor(100, 10), pal.color(QPalette::Button));
}

TEST_F(DockTest, BackgroundTileIsAnchoredAtTheWindow)
{
    QImage tile(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            tile.setPixel(x, y, qRgb(x * 60, y * 60, 0));
    // Offsetting the dock from the form shows that the tile is laid from the window's origin, not
    // the dock's.
    dock->move(3, 2);
    dock->SetBackground(QPixmap::fromImage(tile));
    new TestBar(dock);
    dock->Loaded();
    const QImage image = dock->grab().toImage();
    // On the dock and inside the bar's client area alike: one seamless tile.
    for (const QPoint p : { QPoint(60, 0), QPoint(30, 10), QPoint(200, 13) }) {
        const QPoint inWindow = p + QPoint(3, 2);
        EXPECT_EQ(image.pixel(p), tile.pixel(inWindow.x() % 4, inWindow.y() % 4)) << p.x() << "," << p.y();
    }
}

TEST_F(DockTest, TransparentBackgroundShowsTheDockColour)
{
    QImage tile(2, 2, QImage::Format_RGB32);
    // Every tile pixel except (1,0) is magenta.
    tile.fill(qRgb(255, 0, 255));
    tile.setPixel(1, 0, qRgb(10, 20, 30));
    dock->SetBackground(QPixmap::fromImage(tile));
    dock->SetBackgroundTransparent(true);
    new TestBar(dock);
    dock->Loaded();
    // (60,0) falls on tile pixel (0,0), which is magenta and shows the dock's Button colour.
    // (61,0) falls on (1,0) and keeps its own colour.
    const QImage image = dock->grab().toImage();
    // Beside the bar (50 wide).
    EXPECT_EQ(image.pixelColor(60, 0), testPalette().color(QPalette::Button));
    EXPECT_EQ(image.pixel(61, 0), qRgb(10, 20, 30));
}

TEST_F(DockTest, DestroyedBarLeavesBothLists)
{
    auto* a = new TestBar(dock);
    auto* b = new TestBar(dock);
    b->SetDockRow(1);
    dock->Loaded();
    settle();
    ASSERT_EQ(b->y(), 26);
    // Deleting a removes it from both lists straight away. b moves up into the closed row 0 only
    // later, from the event loop.
    delete a;
    EXPECT_EQ(dock->BarList(), (QList<TCustomToolWindow*> { b }));
    EXPECT_EQ(dock->VisibleBarList(), (QList<TCustomToolWindow*> { b }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return b->y() == 0; }, 2000)); // row 0 closed up
    EXPECT_EQ(b->DockRow(), 0);
    EXPECT_EQ(dock->height(), 26);
}

TEST_F(DockTest, DockPositionQueryFindsTheBarsDock)
{
    auto* left = new TDock(&form, dpLeft);
    auto* bar = new TestBar(left);
    QWidget inside(bar);
    // A widget inside a docked bar reports the position of its bar's dock. The form has no dock
    // above it and gives 4, and the widget gives the same once its bar floats.
    EXPECT_EQ(GetDockPositionOf(&inside), int(dpLeft));
    EXPECT_EQ(GetDockPositionOf(&form), 4);
    bar->SetDockedTo(nullptr);
    EXPECT_EQ(GetDockPositionOf(&inside), 4);
    ASSERT_TRUE(bar->Floating());
    // Floating puts the bar in a floating parent that still refers to the form.
    EXPECT_EQ(bar->FloatingParent()->ParentForm(), &form);
}

TEST_F(DockTest, ShowingTheFormEndsLoading)
{
    // Here the dock sits in a layout and Loaded is never called.
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new TDock(&form);
    layout->addWidget(top);
    layout->addStretch();
    auto* a = new TestBar(top, QSize(80, 30));
    // Showing the form is enough to start the arrangement. The layout supplies the 400 width and
    // the bar's row supplies the 30 height.
    form.show();
    settle();
    EXPECT_EQ(top->ArrangeCount() > 0, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return top->height() == 30 && top->width() == 400; }, 2000));
    EXPECT_EQ(a->geometry(), QRect(0, 0, 80, 30));
}

TEST_F(DockTest, DockedToIsADockReference)
{
    dock->setObjectName(QStringLiteral("Dock1"));
    auto* bottom = new TDock(&form, dpBottom);
    bottom->setObjectName(QStringLiteral("Dock2"));
    auto* bar = new TestBar(dock);
    // DockedTo is a property holding a TDock pointer, so it can be read and written through
    // QVariant.
    EXPECT_EQ(bar->property("DockedTo").value<TDock*>(), dock);
    bar->setProperty("DockedTo", QVariant::fromValue(bottom));
    EXPECT_EQ(bar->DockedTo(), bottom);
    // Writing a null dock through the property floats the bar on the form.
    bar->setProperty("DockedTo", QVariant::fromValue<TDock*>(nullptr));
    EXPECT_EQ(bar->DockedTo(), nullptr);
    ASSERT_TRUE(bar->Floating());
    EXPECT_EQ(bar->FloatingParent()->ParentForm(), &form);
    EXPECT_EQ(bar->property("DockedTo").value<TDock*>(), nullptr);
}

TEST_F(DockTest, VersionIsReadOnly)
{
    // The setter is ignored and the version string stays fixed.
    dock->SetVersion(QStringLiteral("x"));
    EXPECT_EQ(dock->Version(), u"Toolbar version 1.78");
}

} // namespace
