/*
 * Widget tests for TExSpeedButton and the glyph cache behind it, mostly inside the SpeedButtonTest
 * fixture, whose host widget owns the buttons it creates. Input goes through QTest or
 * QApplication::sendEvent, so the button's own mouse, key and enter handlers run. Results are read
 * back through Down, State, RepeatTimer and the OnClick-style callbacks. The tests cover defaults
 * and setter limits, group exclusivity, the auto-repeat timer, drop-down menu placement and
 * dismissal, modal results and linked actions. They also cover the per-size glyph lists that
 * TGlyphCache shares among glyphs and frees when the last user drops them.
 */
#include "controls/extended/ExCtrls.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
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
    // No button changes state but the left one is reported as held, which is how Qt describes a
    // drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

} // namespace

TEST_F(SpeedButtonTest, Defaults)
{
    TExSpeedButton b;
    EXPECT_EQ(b.size(), QSize(25, 25));
    EXPECT_EQ(b.ButtonGlyph().TransparentColor(), clFuchsia);
    EXPECT_EQ(b.NumGlyphs(), 1);
    // These values are milliseconds: the delay before the first repeat and the gap between later
    // ones, as the repeat test reads back from the timer interval.
    EXPECT_EQ(b.InitPause(), 500);
    EXPECT_EQ(b.RepeatInterval(), 100);
    EXPECT_EQ(b.Layout(), TButtonLayout::blGlyphTop);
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
    // Four sections of 16x16 are expected because the strip is four times as wide as it is high.
    QImage four = strip(16, { Qt::red, Qt::green, Qt::blue, Qt::yellow });
    four.setPixel(0, 15, qRgb(1, 2, 3)); // the bottom-left pixel names the transparent colour
    b.SetGlyph(four);
    EXPECT_EQ(b.NumGlyphs(), 4);
    EXPECT_EQ(b.ButtonGlyph().TransparentColor(), RGB(1, 2, 3));
    EXPECT_EQ(b.ButtonGlyph().GlyphSize(), QSize(16, 16));
    b.SetGlyph(QImage(96, 16, QImage::Format_RGB32)); // six sections: too many
    EXPECT_EQ(b.NumGlyphs(), 1);
    // An out-of-range section count falls back to one, and the whole 96x16 image becomes the
    // glyph.
    EXPECT_EQ(b.ButtonGlyph().GlyphSize(), QSize(96, 16));
    b.SetNumGlyphs(9);
    // A requested count of 9 is stored as 5, the largest count the setter accepts.
    EXPECT_EQ(b.NumGlyphs(), 5);
}

TEST_F(SpeedButtonTest, SettersKeepTheirRules)
{
    TExSpeedButton b;
    b.SetMargin(4);
    b.SetMargin(-2); // ignored
    EXPECT_EQ(b.Margin(), 4);
    // -1, the default, is the only negative margin that is taken.
    b.SetMargin(-1);
    EXPECT_EQ(b.Margin(), -1);
    b.SetCaption(QString(300, u'x'));
    // The caption is cut to 255 characters.
    EXPECT_EQ(b.Caption().size(), 255);
    b.SetDown(true); // no group: never down
    EXPECT_FALSE(b.Down());
    b.SetAllowTimer(true);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    // A press with AllowTimer set is what makes RepeatTimer non-null here.
    ASSERT_NE(b.RepeatTimer(), nullptr);
    b.SetAllowTimer(false); // frees the timer
    EXPECT_EQ(b.RepeatTimer(), nullptr);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST_F(SpeedButtonTest, GroupClicksAndAllowAllUp)
{
    auto* a = new TExSpeedButton(host.get());
    auto* b = new TExSpeedButton(host.get());
    auto* other = new TExSpeedButton(host.get()); // another group
    // This button has a different parent, and below it stays down through the group's clicks, so a
    // group reaches only buttons that share a parent.
    auto* elsewhere = new TExSpeedButton(new QWidget(host.get())); // same group, other parent
    b->move(30, 0);
    other->move(60, 0);
    for (TExSpeedButton* x : { a, b, elsewhere })
        x->SetGroupIndex(1);
    other->SetGroupIndex(2);
    other->SetDown(true);
    elsewhere->SetDown(true);
    int clicks = 0;
    b->OnClick = [&] { ++clicks; };
    host->show();

    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(a->Down());
    EXPECT_EQ(a->State(), S::rbsExclusive);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5)); // releases a
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    EXPECT_EQ(a->State(), S::rbsUp);
    // other is in group 2 and elsewhere has another parent, so neither one is released.
    EXPECT_TRUE(other->Down());
    EXPECT_TRUE(elsewhere->Down());
    // Without AllowAllUp a click cannot release a down button.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(b->Down());
    EXPECT_EQ(b->State(), S::rbsExclusive);
    b->SetDown(false);
    // SetDown(false) is refused as well while AllowAllUp is off.
    EXPECT_TRUE(b->Down());
    // AllowAllUp goes to the whole group; a second click then releases.
    b->SetAllowAllUp(true);
    EXPECT_TRUE(a->AllowAllUp());
    EXPECT_FALSE(other->AllowAllUp());
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(b->Down());
    EXPECT_EQ(b->State(), S::rbsUp);
    // Three clicks reached b's handler: the one that pressed it, the one that changed nothing, and
    // the one that released it.
    EXPECT_EQ(clicks, 3);
    // A release outside is no click and changes nothing.
    QTest::mousePress(a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(a->State(), S::rbsDown);
    dragTo(a, QPoint(40, 5));
    // Dragging out of the rect while the button is held shows it up; the release out there then
    // fires no click.
    EXPECT_EQ(a->State(), S::rbsUp);
    QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(40, 5));
    EXPECT_FALSE(a->Down());
}

TEST_F(SpeedButtonTest, RepeatWhileHeldAndOnlyOverTheButton)
{
    auto* b = new TExSpeedButton(host.get());
    b->SetAllowTimer(true);
    b->SetInitPause(300);
    b->SetRepeatInterval(70);
    int clicks = 0;
    b->OnClick = [&] { ++clicks; };
    host->show();

    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(b->RepeatTimer(), nullptr);
    EXPECT_TRUE(b->RepeatTimer()->isActive());
    EXPECT_EQ(b->RepeatTimer()->interval(), 300); // the first repeat after InitPause
    EXPECT_EQ(clicks, 0);
    // RepeatTick is called directly so the test does not wait on real time; each tick over the
    // button fires OnClick and sets the interval to RepeatInterval.
    b->RepeatTick();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->RepeatTimer()->interval(), 70); // then every RepeatInterval
    b->RepeatTick();
    EXPECT_EQ(clicks, 2);
    dragTo(b, QPoint(40, 40)); // off the button: no clicks
    b->RepeatTick();
    b->RepeatTick();
    EXPECT_EQ(clicks, 2);
    dragTo(b, QPoint(6, 6));
    b->RepeatTick();
    EXPECT_EQ(clicks, 3);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(6, 6)); // the release is a click too
    EXPECT_EQ(clicks, 4);
    // The release stops the timer, and a later tick fires nothing.
    EXPECT_FALSE(b->RepeatTimer()->isActive());
    b->RepeatTick();
    EXPECT_EQ(clicks, 4);
}

TEST_F(SpeedButtonTest, RepeatStopsWhenAClickRaisesOrTurnsTheTimerOff)
{
    auto* b = new TExSpeedButton(host.get());
    b->SetAllowTimer(true);
    host->show();
    b->OnClick = [] { throw std::runtime_error("click failed"); };
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    // The exception leaves RepeatTick, but the timer is already stopped, so the failing click is
    // not repeated.
    EXPECT_THROW(b->RepeatTick(), std::runtime_error);
    ASSERT_NE(b->RepeatTimer(), nullptr);
    EXPECT_FALSE(b->RepeatTimer()->isActive());
    // A click that turns AllowTimer off frees the timer that raised it, safely.
    b->OnClick = [b] { b->SetAllowTimer(false); };
    b->SetAllowTimer(true);
    // Releasing outside the rect ends the press without a click before the next case starts.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    // This tick's OnClick turns AllowTimer off and frees the very timer that is ticking; the null
    // RepeatTimer shows it is gone.
    b->RepeatTick();
    EXPECT_EQ(b->RepeatTimer(), nullptr);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(40, 40));
}

TEST_F(SpeedButtonTest, RepeatRunsOnTheRealTimer)
{
    auto* b = new TExSpeedButton(host.get());
    b->SetAllowTimer(true);
    b->SetInitPause(20);
    b->SetRepeatInterval(10);
    int clicks = 0;
    b->OnClick = [&] { ++clicks; };
    host->show();
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    // Three clicks on the real timer take about 40 ms (20 ms, then 10 ms steps); the five-second
    // wait only bounds a slow run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks >= 3; }, 5000));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(b->RepeatTimer()->isActive());
}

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
        // The trace encodes a row as pos*10+align, so a failure names its case.
        SCOPED_TRACE(int(c.pos) * 10 + int(c.align));
        // For a 30x20 button: bottom rows give x = -1, 31 (width plus one) or 15 (half the width)
        // at y = 20; right-left gives (30,-1), right-right (-1,-1) and right-centre (15,20).
        EXPECT_EQ(TExSpeedButton::MenuPointFor(c.pos, c.align, QSize(30, 20), true), c.point);
    }
    // With the last argument false, the point is (0,0) whatever the other inputs are.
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
    b->OnClick = [&] { ++clicks; };
    host->show();

    QPoint menuPos;
    bool visible = false, tracking = false;
    S state = S::rbsUp;
    // The menu runs its own event loop, so these checks run from a zero-delay timer while the
    // mouseClick below has not yet returned.
    QTimer::singleShot(0, menu, [&] {
        visible = menu->isVisible();
        menuPos = menu->pos();
        tracking = b->MenuTracking();
        state = b->State();
        // Through the window, as real input comes, so that the open menu sees the press first.
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, b->mapTo(host.get(), QPoint(5, 5)));
        if (menu->isVisible()) {
            ADD_FAILURE() << "the press on the button did not close the menu";
            menu->close();
        }
    });
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(visible);
    EXPECT_TRUE(tracking);
    EXPECT_EQ(state, S::rbsDown);
    // The menu's top-left is expected one pixel left of the button's bottom-left, matching the
    // dmpBottom/paLeft table row.
    EXPECT_EQ(menuPos, b->mapToGlobal(QPoint(-1, b->height())));
    QApplication::processEvents();
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(b->MenuTracking());
    EXPECT_EQ(b->State(), S::rbsUp);
    EXPECT_EQ(clicks, 0); // a menu press is no click

    // A deleted menu leaves the property empty.
    delete menu;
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
    // For paRight the menu's right edge must meet the point one pixel past the button's right
    // edge, level with its bottom.
    const QPoint point = b->mapToGlobal(QPoint(b->width() + 1, b->height()));
    EXPECT_EQ(geometry.top(), point.y());
    EXPECT_EQ(geometry.left() + geometry.width(), point.x());
}

TEST_F(SpeedButtonTest, ModalResultEndsTheDialog)
{
    QDialog dialog;
    auto* b = new TExSpeedButton(&dialog);
    // The click hands 7 to the parent dialog, which takes it as its result and hides.
    b->SetModalResult(7);
    dialog.show();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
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
    grouped->OnDblClick = [&] { ++groupedDbl; };
    plain->OnDblClick = [&] { ++plainDbl; };
    host->show();
    // As the window system sends it: press, release, double click, release.
    for (TExSpeedButton* b : { grouped, plain }) {
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseDClick(b, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    }
    // Only the grouped button, which is down after its first click, reports the double click; the
    // plain button never goes down.
    EXPECT_EQ(groupedDbl, 1);
    EXPECT_EQ(plainDbl, 0);
    // The double click does not toggle the grouped button back up.
    EXPECT_TRUE(grouped->Down());
}

TEST_F(SpeedButtonTest, HoverNeedsTheApplicationsActiveWindow)
{
    auto* b = new TExSpeedButton(host.get());
    b->SetFlat(true);
    int enters = 0, leaves = 0;
    b->OnMouseEnter = [&] { ++enters; };
    b->OnMouseLeave = [&] { ++leaves; };
    ASSERT_TRUE(showActive());
    // Starting the pointer outside the button gives a clean pair of enter and leave.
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
    b->OnClick = [&] { ++clicks; };
    ASSERT_TRUE(showActive());
    // Alt+G matches the & accelerator in the caption.
    QTest::keyClick(host.get(), Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
    b->setEnabled(false);
    QTest::keyClick(host.get(), Qt::Key_G, Qt::AltModifier);
    // Once disabled, the button ignores the accelerator.
    EXPECT_EQ(clicks, 1);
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
    // Linking copies the action's text and icon, and the icon glyph gets the default fuchsia
    // transparent colour.
    b->SetAction(&action);
    EXPECT_EQ(b->Caption(), u"&Run"_s);
    EXPECT_EQ(b->ButtonGlyph().GlyphSize(), QSize(16, 16));
    EXPECT_EQ(b->ButtonGlyph().TransparentColor(), clFuchsia);
    action.setChecked(true);
    EXPECT_TRUE(b->Down());
    action.setEnabled(false);
    EXPECT_FALSE(b->isEnabled());
    action.setEnabled(true);
    host->show();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    // The click on the button is passed on as the action's trigger.
    EXPECT_EQ(triggered, 1);
}

TEST_F(SpeedButtonTest, GlyphListsAreSharedPerSizeAndFreedWithTheLastUser)
{
    // Instance(false) reads the singleton without creating it, so the cache exists only while some
    // glyph uses it.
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
        // Sizes 16 and 8 give two lists; the 16 list holds g1's up and inactive images and g2's up
        // image.
        EXPECT_EQ(cache->ListCount(), 2);
        TGlyphList* list16 = cache->GetList(QSize(16, 16));
        EXPECT_EQ(list16->Count(), 3);
        // The same state twice is built once.
        g1.StateImage(S::rbsUp, palette);
        EXPECT_EQ(list16->Count(), 3);
        // Dropped images free their slots, which are reused.
        g1.Invalidate();
        // Invalidate drops both of g1's images, leaving only g2's.
        EXPECT_EQ(list16->Count(), 1);
        EXPECT_FALSE(g1.HasImage(S::rbsUp));
        g1.StateImage(S::rbsDisabled, palette);
        EXPECT_EQ(list16->Count(), 2);
        // The new image reuses a freed slot, so the capacity stays at three.
        EXPECT_EQ(list16->Capacity(), 3);
        // A list with no used slot goes.
        g3.Invalidate();
        EXPECT_EQ(cache->ListCount(), 1);
    }
    // Leaving the scope destroys the glyphs, and the cache goes with the last of them.
    EXPECT_EQ(TGlyphCache::Instance(false), nullptr);
}

TEST(GlyphList, SlotsAreReusedFirstFree)
{
    TGlyphList list(QSize(4, 4));
    QPixmap image(4, 4);
    // Add returns the index of the slot it filled.
    EXPECT_EQ(list.Add(image), 0);
    EXPECT_EQ(list.Add(image), 1);
    EXPECT_EQ(list.Add(image), 2);
    list.Delete(1);
    list.Delete(0);
    list.Delete(0); // twice: no effect
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Add(image), 0);
    EXPECT_EQ(list.Add(image), 1);
    // The freed slots 0 and 1 are filled first, lowest first; only then does Add append at 3,
    // which grows the capacity to four.
    EXPECT_EQ(list.Add(image), 3);
    EXPECT_EQ(list.Capacity(), 4);
}
