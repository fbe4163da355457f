/*
 * Exercises the speed button through its public properties and through mouse, key and enter events
 * sent to widgets placed on the fixture's host window. The tests cover defaults, the limits
 * enforced by setters, group exclusivity, the auto-repeat timer, and the links to a QAction and to
 * Qt's checked state. They also cover the drop-down menu's position table and its open/close
 * cycle, dialog modal results, double clicks, hover and accelerators. The last two tests check the
 * glyph cache: per-size image lists shared by glyphs, with freed slots reused, and the cache gone
 * once no glyph holds an image. Buttons created with the host as parent are its Qt children and go
 * with it.
 */
#include "controls/extended/ExCtrls.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include "ExCtrlsFixture.h"

using namespace Qt::StringLiterals;
using S = TExButtonState;

namespace {

// A move with the left button held, as during a drag.
void dragTo(QWidget* w, QPoint pos)
{
    // The changed button is NoButton, as for any move, while LeftButton in the held-buttons
    // argument marks this as a drag. The global point is mapped from the widget so both positions
    // agree.
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers synchronously, so a state check right after the call already sees the
    // effect of the move.
    QApplication::sendEvent(w, &move);
}

} // namespace

TEST_F(SpeedButtonTest, Defaults)
{
    TExSpeedButton b;
    EXPECT_EQ(b.size(), QSize(25, 25));
    EXPECT_EQ(b.ButtonGlyph().TransparentColor(), clFuchsia);
    EXPECT_EQ(b.NumGlyphs(), 1);
    EXPECT_EQ(b.InitPause(), 500);
    EXPECT_EQ(b.RepeatInterval(), 100);
    EXPECT_EQ(b.Layout(), TButtonLayout::blGlyphTop);
    // -1 is also the one negative value SetMargin accepts later; other negatives are ignored.
    EXPECT_EQ(b.Margin(), -1);
    EXPECT_EQ(b.Spacing(), 1);
    EXPECT_TRUE(b.GrayedInactive());
    EXPECT_TRUE(b.MarkDropDown());
    EXPECT_EQ(b.Alignment(), TAlignment::taCenter);
    EXPECT_EQ(b.State(), S::rbsUp);
}

TEST_F(SpeedButtonTest, GlyphStripSetsSectionsAndTransparentColour)
{
    TExSpeedButton b;
    QImage four = strip(16, { Qt::red, Qt::green, Qt::blue, Qt::yellow });
    four.setPixel(0, 15, qRgb(1, 2, 3)); // the bottom-left pixel names the transparent colour
    b.SetGlyph(four);
    EXPECT_EQ(b.NumGlyphs(), 4);
    EXPECT_EQ(b.ButtonGlyph().TransparentColor(), RGB(1, 2, 3));
    EXPECT_EQ(b.ButtonGlyph().GlyphSize(), QSize(16, 16));
    // Split into 16-wide sections, this image would give six, over the limit. Instead of clamping,
    // the button falls back to one glyph spanning the full 96x16 image.
    b.SetGlyph(QImage(96, 16, QImage::Format_RGB32)); // six sections: too many
    EXPECT_EQ(b.NumGlyphs(), 1);
    EXPECT_EQ(b.ButtonGlyph().GlyphSize(), QSize(96, 16));
    // An explicit count is clamped rather than rejected: 9 becomes 5, the upper bound, unlike the
    // guess from the image's shape above.
    b.SetNumGlyphs(9);
    EXPECT_EQ(b.NumGlyphs(), 5);
}

TEST_F(SpeedButtonTest, SettersKeepTheirRules)
{
    TExSpeedButton b;
    b.SetMargin(4);
    b.SetMargin(-2); // ignored
    EXPECT_EQ(b.Margin(), 4);
    b.SetMargin(-1);
    EXPECT_EQ(b.Margin(), -1);
    // A 300-character caption is cut to its first 255 characters.
    b.SetCaption(QString(300, u'x'));
    EXPECT_EQ(b.Caption().size(), 255);
    b.SetDown(true); // no group: never down
    EXPECT_FALSE(b.Down());
    // The repeat properties are the button's auto-repeat.
    b.SetAllowTimer(true);
    b.SetInitPause(300);
    b.SetRepeatInterval(70);
    EXPECT_TRUE(b.autoRepeat());
    EXPECT_EQ(b.autoRepeatDelay(), 300);
    EXPECT_EQ(b.autoRepeatInterval(), 70);
    b.SetAllowTimer(false);
    EXPECT_FALSE(b.autoRepeat());
    // Only a grouped button can be down, so only a grouped button is checkable.
    EXPECT_FALSE(b.isCheckable());
    b.SetGroupIndex(3);
    EXPECT_TRUE(b.isCheckable());
    // Group index 0 means no group, so the button stops being checkable again.
    b.SetGroupIndex(0);
    EXPECT_FALSE(b.isCheckable());
}

TEST_F(SpeedButtonTest, GroupClicksAndAllowAllUp)
{
    auto* a = new TExSpeedButton(host.get());
    auto* b = new TExSpeedButton(host.get());
    auto* other = new TExSpeedButton(host.get()); // another group
    auto* elsewhere = new TExSpeedButton(new QWidget(host.get())); // same group, other parent
    b->move(30, 0);
    other->move(60, 0);
    for (TExSpeedButton* x : { a, b, elsewhere })
        x->SetGroupIndex(1);
    other->SetGroupIndex(2);
    // Both are put down before any click. This lets the checks below show that clicks in group 1
    // under host release neither button: other has another index and elsewhere another parent.
    other->SetDown(true);
    elsewhere->SetDown(true);
    int clicks = 0;
    QObject::connect(b, &TExSpeedButton::OnClick, b, [&] { ++clicks; });
    host->show();

    // A click on an up, grouped button puts it down. rbsExclusive is the state a down grouped
    // button reports.
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(a->Down());
    EXPECT_EQ(a->State(), S::rbsExclusive);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5)); // releases a
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    EXPECT_EQ(a->State(), S::rbsUp);
    EXPECT_TRUE(other->Down());
    EXPECT_TRUE(elsewhere->Down());
    // Without AllowAllUp a click cannot release a down button.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(b->Down());
    EXPECT_EQ(b->State(), S::rbsExclusive);
    // Refused for the same reason as the click: group 1 would be left with no down button while
    // AllowAllUp is false.
    b->SetDown(false);
    EXPECT_TRUE(b->Down());
    // AllowAllUp goes to the whole group; a second click then releases.
    b->SetAllowAllUp(true);
    EXPECT_TRUE(a->AllowAllUp());
    EXPECT_FALSE(other->AllowAllUp());
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(b->Down());
    EXPECT_EQ(b->State(), S::rbsUp);
    // b had three clicks (down, kept down, released), and each raised OnClick even when Down did
    // not change.
    EXPECT_EQ(clicks, 3);
    // A release outside is no click and changes nothing.
    QTest::mousePress(a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(a->State(), S::rbsDown);
    // Dragging off the pressed button shows it as up, so the release that follows outside the
    // button is no click.
    dragTo(a, QPoint(40, 5));
    EXPECT_EQ(a->State(), S::rbsUp);
    QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(40, 5));
    EXPECT_FALSE(a->Down());
}

TEST_F(SpeedButtonTest, AGroupMayBeAllUpAndFollowsQtsCheckedState)
{
    auto* a = new TExSpeedButton(host.get());
    auto* b = new TExSpeedButton(host.get());
    b->move(30, 0);
    for (TExSpeedButton* x : { a, b }) {
        x->SetGroupIndex(4);
        x->SetAllowAllUp(true);
    }
    host->show();
    // All up at first, and again after a second click.
    EXPECT_FALSE(a->Down());
    EXPECT_FALSE(b->Down());
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(a->Down());
    EXPECT_FALSE(b->Down());
    // Qt's own check state is the down state, with the group's rule.
    int toggles = 0;
    QObject::connect(a, &QAbstractButton::toggled, a, [&] { ++toggles; });
    // setChecked(true) follows the same group rule as SetDown, so it releases the other member.
    b->setChecked(true);
    EXPECT_TRUE(b->Down());
    a->setChecked(true);
    EXPECT_TRUE(a->Down());
    EXPECT_FALSE(b->Down());
    EXPECT_EQ(b->State(), S::rbsUp);
    a->SetDown(false);
    EXPECT_FALSE(a->Down());
    // The earlier clicks came before the connection. a toggled on through setChecked and off
    // through SetDown, so SetDown also emits Qt's toggled signal.
    EXPECT_EQ(toggles, 2);
}

TEST_F(SpeedButtonTest, RepeatWhileHeldAndOnlyOverTheButton)
{
    auto* b = new TExSpeedButton(host.get());
    b->SetAllowTimer(true);
    b->SetInitPause(120);
    b->SetRepeatInterval(20);
    int clicks = 0;
    QElapsedTimer sincePress;
    qint64 firstRepeat = -1;
    QObject::connect(b, &TExSpeedButton::OnClick, b, [&] {
        // Only the first OnClick stores a time, giving how long the first repeat took after the
        // press.
        if (++clicks == 1)
            firstRepeat = sincePress.elapsed();
    });
    host->show();

    sincePress.start();
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 0); // the press itself is no click
    // With InitPause 120 and interval 20, three clicks are due about 120, 140 and 160 ms after the
    // press. The 5 s limit only guards against a stalled timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks >= 3; }, 5000));
    // The first repeat waits InitPause (a coarse timer may fire up to 5% early).
    EXPECT_GE(firstRepeat, 110);
    dragTo(b, QPoint(40, 40)); // off the button: no clicks
    const int offClicks = clicks;
    // 150 ms is over seven 20 ms intervals, so a repeat still firing off the button would show in
    // the count.
    QTest::qWait(150);
    EXPECT_EQ(clicks, offClicks);
    EXPECT_EQ(b->State(), S::rbsUp);
    dragTo(b, QPoint(6, 6)); // back on it: the repeat goes on
    EXPECT_EQ(b->State(), S::rbsDown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks > offClicks; }, 5000));
    const int held = clicks;
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(6, 6)); // the release is a click too
    EXPECT_EQ(clicks, held + 1);
    // 100 ms is five intervals. The count must stay at the single release click.
    QTest::qWait(100);
    EXPECT_EQ(clicks, held + 1); // and the repeat has stopped
}

TEST_F(SpeedButtonTest, AClickThatTurnsTheTimerOffStopsTheRepeat)
{
    auto* b = new TExSpeedButton(host.get());
    b->SetAllowTimer(true);
    b->SetInitPause(20);
    b->SetRepeatInterval(10);
    host->show();
    int clicks = 0;
    QObject::connect(b, &TExSpeedButton::OnClick, b, [&] {
        ++clicks;
        // Turning the timer off inside the first repeated OnClick must stop the repeat that is
        // already running, not only later presses.
        b->SetAllowTimer(false);
    });
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks >= 1; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b->AllowTimer());
    // (40, 40) is outside the 25x25 button, so the release raises no click of its own, and the
    // count stays at the single repeat.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(clicks, 1);
}

TEST_F(SpeedButtonTest, RepeatRunsOnTheRealTimer)
{
    auto* b = new TExSpeedButton(host.get());
    b->SetAllowTimer(true);
    b->SetInitPause(20);
    b->SetRepeatInterval(10);
    int clicks = 0;
    QObject::connect(b, &TExSpeedButton::OnClick, b, [&] { ++clicks; });
    host->show();
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks >= 3; }, 5000));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    const int released = clicks;
    // 60 ms is six 10 ms intervals, enough for a repeat that failed to stop after the release.
    QTest::qWait(60);
    EXPECT_EQ(clicks, released);
}

TEST_F(SpeedButtonTest, RepeatOfAGroupedButtonClicksWithoutToggling)
{
    auto* b = new TExSpeedButton(host.get());
    b->SetGroupIndex(1);
    b->SetAllowAllUp(true);
    b->SetAllowTimer(true);
    b->SetInitPause(20);
    b->SetRepeatInterval(10);
    int clicks = 0;
    QObject::connect(b, &TExSpeedButton::OnClick, b, [&] { ++clicks; });
    host->show();
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks >= 4; }, 5000));
    EXPECT_FALSE(b->Down()); // an even number of repeats would hide a toggle: it stays up while held
    // rbsDown is the pressed look while held, kept apart from Down(), which reports the group's
    // down state.
    EXPECT_EQ(b->State(), S::rbsDown);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(b->Down()); // only the release toggles
}

TEST_F(SpeedButtonTest, OneClickRaisesOnClickOnceAndReplacesTheAction)
{
    QAction action(u"Act"_s);
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, &action, [&] { ++triggered; });
    auto* b = new TExSpeedButton(host.get());
    b->SetAction(&action);
    host->show();
    // Without a receiver of OnClick the click triggers the linked action, once.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(triggered, 1);
    // With one, OnClick comes once per click and the action is left alone.
    int clicks = 0, qtClicks = 0;
    auto* receiver = new QObject(host.get());
    QObject::connect(b, &TExSpeedButton::OnClick, receiver, [&] { ++clicks; });
    QObject::connect(b, &QAbstractButton::clicked, receiver, [&] { ++qtClicks; });
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(qtClicks, 1);
    EXPECT_EQ(triggered, 1);
    // mouseDClick sends the double-click press, and the explicit release completes the sequence a
    // window system delivers.
    QTest::mouseDClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 2); // press, release, double click, release: the double click is no extra click
    // The receiver gone, the action serves clicks again.
    delete receiver;
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(triggered, 2);
}

// MenuPointFor is static, so the position rule is checked without showing a menu. For a 30x20
// button the rows give y 20 (the height) below the button, and x -1, 31 (width plus one) or 15
// (half the width) by alignment.
TEST_F(SpeedButtonTest, MenuPointTable)
{
    using P = TExDropDownMenuPos;
    using A = TPopupAlignment;
    struct Case {
        P pos;
        A align;
        QPoint point;
    } cases[] = {
        { P::dmpBottom, A::paLeft, { -1, 20 } },
        { P::dmpBottom, A::paRight, { 31, 20 } },
        { P::dmpBottom, A::paCenter, { 15, 20 } },
        { P::dmpRight, A::paLeft, { 30, -1 } },
        { P::dmpRight, A::paRight, { -1, -1 } },
        { P::dmpRight, A::paCenter, { 15, 20 } },
    };
    for (const Case& c : cases) {
        // Combines the two enum values into one number so a failing row can be identified in the
        // output.
        SCOPED_TRACE(int(c.pos) * 10 + int(c.align));
        EXPECT_EQ(TExSpeedButton::MenuPointFor(c.pos, c.align, QSize(30, 20), true), c.point);
    }
    // The same position and alignment give (31, 20) with true. With false as the last argument,
    // the result is (0, 0).
    EXPECT_EQ(TExSpeedButton::MenuPointFor(P::dmpBottom, A::paRight, QSize(30, 20), false), QPoint(0, 0));
}

TEST_F(SpeedButtonTest, DropDownOpensBelowAndAPressOnTheButtonOnlyClosesIt)
{
    auto* b = new TExSpeedButton(host.get());
    b->move(20, 10);
    auto* menu = new QMenu(host.get());
    menu->addAction(u"One"_s);
    b->SetDropDownMenu(menu);
    int shows = 0;
    int clicks = 0;
    QObject::connect(menu, &QMenu::aboutToShow, [&] { ++shows; });
    QObject::connect(b, &TExSpeedButton::OnClick, b, [&] { ++clicks; });
    host->show();

    QPoint menuPos;
    bool visible = false, tracking = false;
    S state = S::rbsUp;
    // The click below returns only after the menu has closed, so this zero-delay timer fires while
    // the menu is open. It samples the open menu and the button's state, then presses the button
    // to close the menu.
    QTimer::singleShot(0, menu, [&] {
        visible = menu->isVisible();
        menuPos = menu->pos();
        tracking = b->MenuTracking();
        state = b->State();
        // Through the window, as real input comes, so that the open menu sees the press first.
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, b->mapTo(host.get(), QPoint(5, 5)));
        if (menu->isVisible()) {
            ADD_FAILURE() << "the press on the button did not close the menu";
            // Closing here keeps a menu that stayed open from blocking the rest of the test.
            menu->close();
        }
    });
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(visible);
    EXPECT_TRUE(tracking);
    EXPECT_EQ(state, S::rbsDown);
    // (-1, height) matches the bottom, left-aligned row of the table.
    EXPECT_EQ(menuPos, b->mapToGlobal(QPoint(-1, b->height())));
    // Lets events queued by the closing menu arrive before the button's state is checked.
    QApplication::processEvents();
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(b->MenuTracking());
    EXPECT_EQ(b->State(), S::rbsUp);
    EXPECT_EQ(clicks, 0); // a menu press is no click

    // A deleted menu leaves the property empty.
    delete menu;
    // The button does not keep a dangling pointer: deleting the menu clears DropDownMenu.
    EXPECT_EQ(b->DropDownMenu(), nullptr);
}

TEST_F(SpeedButtonTest, RightAlignedMenuOpensFromTheRightEdge)
{
    auto* b = new TExSpeedButton(host.get());
    b->move(170, 10); // far enough right that the screen's edge does not push the menu
    auto* menu = new TExPopupMenu(host.get());
    menu->addAction(u"A longer item"_s);
    menu->SetAlignment(TPopupAlignment::paRight);
    b->SetDropDownMenu(menu);
    host->show();
    QRect geometry;
    QTimer::singleShot(0, menu, [&] {
        geometry = menu->geometry();
        menu->close();
    });
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    // The menu's right end (left plus width) must sit at the button's width plus one, as the
    // table's right-aligned row gives 31 for width 30. Its top sits at the button's bottom.
    const QPoint point = b->mapToGlobal(QPoint(b->width() + 1, b->height()));
    EXPECT_EQ(geometry.top(), point.y());
    EXPECT_EQ(geometry.left() + geometry.width(), point.x());
}

TEST_F(SpeedButtonTest, ModalResultEndsTheDialog)
{
    QDialog dialog;
    auto* b = new TExSpeedButton(&dialog);
    b->SetModalResult(7);
    dialog.show();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    // The click sets the dialog's result to the button's ModalResult, 7, and hides the dialog.
    EXPECT_EQ(dialog.result(), 7);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SpeedButtonTest, DoubleClickFiresOnlyOnADownButton)
{
    auto* grouped = new TExSpeedButton(host.get());
    grouped->SetGroupIndex(1);
    auto* plain = new TExSpeedButton(host.get());
    plain->move(40, 0);
    int groupedDbl = 0, plainDbl = 0;
    QObject::connect(grouped, &TExSpeedButton::OnDblClick, grouped, [&] { ++groupedDbl; });
    QObject::connect(plain, &TExSpeedButton::OnDblClick, plain, [&] { ++plainDbl; });
    host->show();
    // As the window system sends it: press, release, double click, release.
    for (TExSpeedButton* b : { grouped, plain }) {
        // For grouped, the first click puts it down, so the following double click lands on a down
        // button. plain is never down, so its double click raises nothing.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseDClick(b, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    }
    EXPECT_EQ(groupedDbl, 1);
    EXPECT_EQ(plainDbl, 0);
    // Without AllowAllUp, the extra press and release of the double click cannot release grouped.
    EXPECT_TRUE(grouped->Down());
}

TEST_F(SpeedButtonTest, HoverNeedsTheApplicationsActiveWindow)
{
    auto* b = new TExSpeedButton(host.get());
    // Hover state is checked on a flat button.
    b->SetFlat(true);
    int enters = 0, leaves = 0;
    QObject::connect(b, &TExSpeedButton::OnMouseEnter, b, [&] { ++enters; });
    QObject::connect(b, &TExSpeedButton::OnMouseLeave, b, [&] { ++leaves; });
    ASSERT_TRUE(showActive());
    // The pointer starts away from the button so that the next move counts as an entry.
    QTest::mouseMove(host.get(), QPoint(150, 80));
    EXPECT_FALSE(b->MouseInControl());
    QTest::mouseMove(b, QPoint(5, 5));
    EXPECT_TRUE(b->MouseInControl());
    EXPECT_EQ(enters, 1);
    QTest::mouseMove(host.get(), QPoint(150, 80));
    EXPECT_FALSE(b->MouseInControl());
    EXPECT_EQ(leaves, 1);

    // Without an active window of ours the mouse does not count as entering.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(b, &enter);
    EXPECT_FALSE(b->MouseInControl());
    EXPECT_EQ(enters, 1);
}

TEST_F(SpeedButtonTest, AcceleratorClicksAnEnabledButton)
{
    auto* b = new TExSpeedButton(host.get());
    b->SetCaption(u"&Go"_s);
    int clicks = 0;
    QObject::connect(b, &TExSpeedButton::OnClick, b, [&] { ++clicks; });
    ASSERT_TRUE(showActive());
    // Alt+G matches the character after & in the caption.
    QTest::keyClick(host.get(), Qt::Key_G, Qt::AltModifier);
    // The mnemonic shows the press briefly, then clicks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }, 5000));
    b->setEnabled(false);
    QTest::keyClick(host.get(), Qt::Key_G, Qt::AltModifier);
    // The mnemonic's click comes after a brief pressed look, so a fixed wait is needed before
    // checking that a disabled button gave none.
    QTest::qWait(300);
    EXPECT_EQ(clicks, 1);
    // A new caption moves the mnemonic.
    b->setEnabled(true);
    b->SetCaption(u"&Stop"_s);
    // The old mnemonic G no longer clicks; only Alt+S does. The count must therefore reach 2 and
    // stay there.
    QTest::keyClick(host.get(), Qt::Key_G, Qt::AltModifier);
    QTest::keyClick(host.get(), Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 2; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(clicks, 2);
}

TEST_F(SpeedButtonTest, LinkedActionGivesCaptionCheckedStateAndGlyph)
{
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    QAction action(QIcon(icon), u"&Run"_s);
    action.setCheckable(true);
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    auto* b = new TExSpeedButton(host.get());
    b->SetGroupIndex(1);
    b->SetAllowAllUp(true);
    b->SetAction(&action);
    EXPECT_EQ(b->Caption(), u"&Run"_s);
    EXPECT_EQ(b->ButtonGlyph().GlyphSize(), QSize(16, 16));
    // A glyph taken from the action's icon still reports clFuchsia, the default transparent
    // colour.
    EXPECT_EQ(b->ButtonGlyph().TransparentColor(), clFuchsia);
    action.setChecked(true);
    EXPECT_TRUE(b->Down());
    // The action's enabled state is carried to the button.
    action.setEnabled(false);
    EXPECT_FALSE(b->isEnabled());
    action.setEnabled(true);
    host->show();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(triggered, 1);
}

TEST_F(SpeedButtonTest, GlyphListsAreSharedPerSizeAndFreedWithTheLastUser)
{
    // Instance(false) gives null when no cache exists, so no glyph from an earlier test may still
    // hold an image.
    ASSERT_EQ(TGlyphCache::Instance(false), nullptr);
    const QPalette palette = host->palette();
    {
        TExButtonGlyph g1, g2, g3;
        g1.SetGlyph(strip(16, { Qt::red }));
        g2.SetGlyph(strip(16, { Qt::blue }));
        g3.SetGlyph(strip(8, { Qt::green }));
        g1.StateImage(S::rbsUp, palette);
        g1.StateImage(S::rbsInactive, palette);
        g2.StateImage(S::rbsUp, palette);
        g3.StateImage(S::rbsUp, palette);
        TGlyphCache* cache = TGlyphCache::Instance(false);
        ASSERT_NE(cache, nullptr);
        // g1 and g2 share the 16x16 list, which holds g1's two states and g2's one, making three.
        // g3's 8x8 image gets a second list.
        EXPECT_EQ(cache->ListCount(), 2);
        TGlyphList* list16 = cache->GetList(QSize(16, 16));
        EXPECT_EQ(list16->Count(), 3);
        // The same state twice is built once.
        g1.StateImage(S::rbsUp, palette);
        EXPECT_EQ(list16->Count(), 3);
        // Dropped images free their slots, which are reused.
        g1.Invalidate();
        EXPECT_EQ(list16->Count(), 1);
        EXPECT_FALSE(g1.HasImage(S::rbsUp));
        // The new image takes a freed slot, so capacity stays at 3.
        g1.StateImage(S::rbsDisabled, palette);
        EXPECT_EQ(list16->Count(), 2);
        EXPECT_EQ(list16->Capacity(), 3);
        // A list with no used slot goes.
        g3.Invalidate();
        EXPECT_EQ(cache->ListCount(), 1);
    }
    // The scope's end destroys the three glyphs, and with the last image the cache goes.
    EXPECT_EQ(TGlyphCache::Instance(false), nullptr);
}

TEST(GlyphList, SlotsAreReusedFirstFree)
{
    TGlyphList list(QSize(4, 4));
    QPixmap image(4, 4);
    EXPECT_EQ(list.Add(image), 0);
    EXPECT_EQ(list.Add(image), 1);
    EXPECT_EQ(list.Add(image), 2);
    // After these deletions, slots 0 and 1 are free and 2 is in use. New images fill 0 and 1
    // first, then append 3, which raises capacity to 4.
    list.Delete(1);
    list.Delete(0);
    list.Delete(0); // twice: no effect
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Add(image), 0);
    EXPECT_EQ(list.Add(image), 1);
    EXPECT_EQ(list.Add(image), 3);
    EXPECT_EQ(list.Capacity(), 4);
}
