// The toolbar button: glyph strips, state machine, groups, repeat, menus, keys and painting.
#include "controls/toolbars/TBCtls.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include "tests/controls/toolbars/ToolbarButtonTest.h"
#include "tests/controls/toolbars/ToolbarTestBar.h"
#include "tests/support/CaseNames.h"

namespace {

using namespace ButtonTestSupport;
// A strip size and the picture count the button should detect from it.
struct NumGlyphsCase {
    QSize glyph;
    int expected;
};

class NumGlyphsTable : public testing::TestWithParam<NumGlyphsCase> { };

TEST_P(NumGlyphsTable, DetectedFromTheStrip)
{
    TToolbarButton b;
    b.SetGlyph(strip(GetParam().glyph.width(), GetParam().glyph.height()));
    EXPECT_EQ(b.NumGlyphs(), GetParam().expected);
}

// Worked: 64 x 16 holds 4 square pictures and 80 x 16 holds 5; 96 x 16 would be 6, over the limit
// of 5, and 50 or 8 wide is no whole number of squares, so each of those counts as one picture.
INSTANTIATE_TEST_SUITE_P(Button, NumGlyphsTable,
    testing::Values(NumGlyphsCase { { 64, 16 }, 4 }, NumGlyphsCase { { 96, 16 }, 1 },
        NumGlyphsCase { { 50, 16 }, 1 }, NumGlyphsCase { { 16, 16 }, 1 }, NumGlyphsCase { { 80, 16 }, 5 },
        NumGlyphsCase { { 8, 16 }, 1 }),
    [](const testing::TestParamInfo<NumGlyphsCase>& info) {
        // Names such as glyph64x16 make each row a separately named test.
        return "glyph" + numberName(info.param.glyph.width()) + "x" + numberName(info.param.glyph.height());
    });

TEST(Button, NumGlyphsIsClampedAndOneWithAnImageList)
{
    TToolbarButton b;
    b.SetGlyph(strip(64, 16));
    // The count is clamped to 1 through 5: 0 gives 1 and 9 gives 5.
    b.SetNumGlyphs(0);
    EXPECT_EQ(b.NumGlyphs(), 1);
    b.SetNumGlyphs(9);
    EXPECT_EQ(b.NumGlyphs(), 5);
    TImageList list(QSize(16, 16));
    list.Add(strip(16, 16));
    // With an image list the count is 1 whatever is set; clearing the list brings back 4, the
    // 64-pixel strip's own count, not the 3 or 5 set before.
    b.SetImages(&list);
    EXPECT_EQ(b.NumGlyphs(), 1);
    b.SetNumGlyphs(3);
    EXPECT_EQ(b.NumGlyphs(), 1);
    b.SetImages(nullptr);
    EXPECT_EQ(b.NumGlyphs(), 4);
}

TEST(Button, DropdownArrowWidthAndComboWidths)
{
    TToolbarButton b;
    // The default size is 23 x 22.
    EXPECT_EQ(b.size(), QSize(23, 22));
    b.SetDropdownArrowWidth(3);
    // An arrow width below 7 is raised to 7.
    EXPECT_EQ(b.DropdownArrowWidth(), 7);
    b.SetDropdownCombo(true);
    // Combo adds the arrow width plus 2: 23 + 7 + 2 = 32, and with a width of 10 it is 23 + 10 + 2
    // = 35; turning combo off takes the same amount back.
    EXPECT_EQ(b.width(), 32);
    b.SetDropdownArrowWidth(10);
    EXPECT_EQ(b.width(), 35);
    b.SetDropdownCombo(false);
    EXPECT_EQ(b.width(), 23);
    b.SetDropdownCombo(true);
    b.resize(5, 22);
    b.SetDropdownCombo(false);
    // From 5 wide, taking 12 back would go below zero; the width stops at 1.
    EXPECT_EQ(b.width(), 1);
}

TEST_F(ButtonTest, ClickEventOrder)
{
    auto* b = button();
    QStringList events;
    QObject::connect(
        b, &TToolbarButton::OnMouseDown, [&](QMouseEvent*) { events << QStringLiteral("down"); });
    QObject::connect(b, &TToolbarButton::OnMouseUp, [&](QMouseEvent*) { events << QStringLiteral("up"); });
    QObject::connect(b, &TToolbarButton::clicked, [&] { events << QStringLiteral("click"); });
    // clickAt presses and releases inside; the order is down, up, then clicked.
    clickAt(b);
    EXPECT_EQ(
        events, (QStringList { QStringLiteral("down"), QStringLiteral("up"), QStringLiteral("click") }));
    events.clear();
    press(b, QPoint(5, 5));
    release(b, QPoint(40, 5)); // released outside: no click
    EXPECT_EQ(events, (QStringList { QStringLiteral("down"), QStringLiteral("up") }));
    // Released outside, the button ends up, not down.
    EXPECT_EQ(b->State(), bsUp);
}

TEST_F(ButtonTest, StateTransitions)
{
    auto* b = button();
    b->SetShowBorderWhenInactive(true);
    // ShowBorderWhenInactive lets the entered button turn hot without an active window.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(105, 105));
    QApplication::sendEvent(b, &enter);
    EXPECT_EQ(b->State(), bsHot);
    EXPECT_EQ(TToolbarButton::HotButton(), b);
    press(b, QPoint(5, 5));
    EXPECT_EQ(b->State(), bsDown);
    // Dragging out while held shows the up look and dragging back shows down again; the press
    // itself is kept.
    dragTo(b, QPoint(50, 5));
    EXPECT_EQ(b->State(), bsUp);
    dragTo(b, QPoint(5, 5));
    EXPECT_EQ(b->State(), bsDown);
    release(b, QPoint(5, 5));
    EXPECT_EQ(b->State(), bsUp);
    // Disabling gives the disabled state and gives up the hot-button slot.
    b->setEnabled(false);
    EXPECT_EQ(b->State(), bsDisabled);
    EXPECT_EQ(TToolbarButton::HotButton(), nullptr);
    b->setEnabled(true);
    EXPECT_EQ(b->State(), bsUp);
    QEvent leave(QEvent::Leave);
    // Enter then leave: back to up, with the cursor no longer counted inside.
    QApplication::sendEvent(b, &enter);
    QApplication::sendEvent(b, &leave);
    EXPECT_EQ(b->State(), bsUp);
    EXPECT_FALSE(b->CursorInside());
}

TEST_F(ButtonTest, OnlyOneHotButtonAndDeactivationClearsIt)
{
    form.show();
    // The form is made active so the enter events turn the buttons hot without
    // ShowBorderWhenInactive.
    QApplication::setActiveWindow(&form);
    auto* a = button();
    auto* b = button();
    b->move(30, 0);
    a->show();
    b->show();
    QStringList events;
    QObject::connect(a, &TToolbarButton::OnMouseEnter, [&] { events << QStringLiteral("enter a"); });
    QObject::connect(a, &TToolbarButton::OnMouseExit, [&] { events << QStringLiteral("exit a"); });
    QObject::connect(b, &TToolbarButton::OnMouseEnter, [&] { events << QStringLiteral("enter b"); });
    QObject::connect(b, &TToolbarButton::OnMouseExit, [&] { events << QStringLiteral("exit b"); });
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(105, 105));
    QApplication::sendEvent(a, &enter);
    QApplication::sendEvent(b, &enter);
    EXPECT_EQ(TToolbarButton::HotButton(), b);
    EXPECT_FALSE(a->CursorInside());
    EXPECT_EQ(a->State(), bsUp);
    // Only one button is hot at a time: entering b sends a its exit first, so the order is enter
    // a, exit a, enter b.
    EXPECT_EQ(events,
        (QStringList { QStringLiteral("enter a"), QStringLiteral("exit a"), QStringLiteral("enter b") }));
    // The program loses its active window: ShowBorderWhenInactive keeps the button hot.
    b->SetShowBorderWhenInactive(true);
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(TToolbarButton::HotButton(), b);
    QApplication::setActiveWindow(&form);
    b->SetShowBorderWhenInactive(false);
    // Without the flag, losing the active window clears the hot button and sends b its exit.
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(TToolbarButton::HotButton(), nullptr);
    EXPECT_EQ(b->State(), bsUp);
    EXPECT_EQ(events.last(), QStringLiteral("exit b"));
    // Inactive, a button turns hot only with ShowBorderWhenInactive.
    QApplication::sendEvent(a, &enter);
    EXPECT_EQ(TToolbarButton::HotButton(), nullptr);
}

TEST_F(ButtonTest, LeavingClearsTheHotButton)
{
    auto* b = button();
    b->SetShowBorderWhenInactive(true);
    int exits = 0;
    QObject::connect(b, &TToolbarButton::OnMouseExit, [&] { ++exits; });
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(105, 105));
    QApplication::sendEvent(b, &enter);
    ASSERT_EQ(TToolbarButton::HotButton(), b);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    EXPECT_EQ(TToolbarButton::HotButton(), nullptr);
    EXPECT_EQ(b->State(), bsUp);
    EXPECT_EQ(exits, 1);
    // Held down, the button stays hot outside until the release.
    QApplication::sendEvent(b, &enter);
    press(b, QPoint(5, 5));
    QApplication::sendEvent(b, &leave);
    EXPECT_TRUE(b->CursorInside());
    // Releasing outside ends the inside state, and only then comes the second exit.
    release(b, QPoint(50, 5));
    EXPECT_FALSE(b->CursorInside());
    EXPECT_EQ(exits, 2);
}

TEST_F(ButtonTest, GroupRules)
{
    auto* filter = button();
    auto* onTop = button();
    auto* other = button();
    // Buttons sharing index 2 exclude each other; index 3 is a group of its own.
    filter->SetGroupIndex(2);
    onTop->SetGroupIndex(2);
    other->SetGroupIndex(3);
    other->SetDown(true);
    clickAt(filter);
    EXPECT_TRUE(filter->Down());
    // A down grouped button reports bsExclusive rather than bsDown.
    EXPECT_EQ(filter->State(), bsExclusive);
    clickAt(onTop);
    EXPECT_TRUE(onTop->Down());
    EXPECT_FALSE(filter->Down());
    EXPECT_EQ(filter->State(), bsUp);
    EXPECT_TRUE(other->Down()); // another group
    // Without AllowAllUp a down button stays down.
    onTop->SetDown(false);
    EXPECT_TRUE(onTop->Down());
    clickAt(onTop);
    EXPECT_TRUE(onTop->Down());
    // AllowAllUp is shared with the group: both may be up.
    filter->SetAllowAllUp(true);
    EXPECT_TRUE(onTop->AllowAllUp());
    clickAt(onTop);
    EXPECT_FALSE(onTop->Down());
    // Clicking the down button now raises it, leaving none of the group down.
    EXPECT_FALSE(filter->Down());
    // Without a group Down is always false.
    auto* plain = button();
    plain->SetDown(true);
    EXPECT_FALSE(plain->Down());
}

TEST_F(ButtonTest, RepeatingIsQtsAutoRepeat)
{
    auto* b = button();
    EXPECT_FALSE(b->autoRepeat());
    // Defaults are a 400 ms delay and a 100 ms interval; the toolbar names read and write Qt's
    // autoRepeat properties.
    EXPECT_EQ(b->RepeatDelay(), 400);
    EXPECT_EQ(b->autoRepeatDelay(), 400);
    EXPECT_EQ(b->RepeatInterval(), 100);
    b->SetRepeating(true);
    b->SetRepeatDelay(60);
    b->SetRepeatInterval(20);
    EXPECT_TRUE(b->autoRepeat());
    EXPECT_EQ(b->autoRepeatDelay(), 60);
    EXPECT_EQ(b->autoRepeatInterval(), 20);
}

TEST_F(ButtonTest, RepeatingClicksAtOnceThenWhileHeldInside)
{
    auto* b = button();
    b->SetRepeating(true);
    b->SetRepeatDelay(60);
    b->SetRepeatInterval(20);
    int clicks = 0;
    QObject::connect(b, &TToolbarButton::clicked, [&] { ++clicks; });
    press(b, QPoint(5, 5));
    EXPECT_EQ(clicks, 1); // at once
    EXPECT_EQ(b->State(), bsDown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks >= 3; }, 5000)); // Qt's repeat
    dragTo(b, QPoint(60, 5)); // outside pauses
    // Outside, isDown is false and the state up, so no clicks come until the pointer returns.
    EXPECT_FALSE(b->isDown());
    EXPECT_EQ(b->State(), bsUp);
    const int paused = clicks;
    QTest::qWait(100);
    EXPECT_EQ(clicks, paused);
    dragTo(b, QPoint(6, 5));
    EXPECT_EQ(b->State(), bsDown);
    EXPECT_EQ(b->autoRepeatDelay(), 60); // the resumed delay does not stick
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks > paused; }, 5000));
    release(b, QPoint(6, 5));
    const int held = clicks;
    EXPECT_FALSE(b->isDown());
    QTest::qWait(100);
    EXPECT_EQ(clicks, held); // nothing after the release, and no click on it
    EXPECT_EQ(b->State(), bsUp);
}

TEST_F(ButtonTest, RepeatingGroupedButtonOnlyClicks)
{
    auto* b = button();
    b->SetGroupIndex(3);
    b->SetAllowAllUp(true);
    b->SetRepeating(true);
    b->SetRepeatDelay(20);
    b->SetRepeatInterval(10);
    int clicks = 0;
    QObject::connect(b, &TToolbarButton::clicked, [&] { ++clicks; });
    press(b, QPoint(5, 5));
    // Repeated clicks on a grouped button with AllowAllUp do not each toggle Down: after three or
    // more clicks and the release, the button is still up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks >= 3; }, 5000));
    release(b, QPoint(5, 5));
    EXPECT_FALSE(b->Down());
}

// Opens the button's menu and returns where it appeared.
QPoint menuPosition(TToolbarButton* b, QPoint pressAt, int* clicks, int* dropdowns)
{
    // Filled in by the queued lambda, which runs inside the menu's own loop while the menu is
    // open, before this function returns, so the captured references stay valid.
    QPoint shown(-1, -1);
    QTimer::singleShot(0, b, [&] {
        QMenu* menu = b->DropdownMenu();
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
        shown = menu->pos();
        // Closing the menu lets the call that opened it return.
        menu->close();
    });
    // Either a click or a dropdown counts, since which one a press gives depends on the button.
    const int before = *clicks + *dropdowns;
    press(b, pressAt);
    release(b, pressAt);
    EXPECT_GT(*clicks + *dropdowns, before);
    return shown;
}

class DropdownTest : public ButtonTest {
protected:
    void SetUp() override
    {
        ButtonTest::SetUp();
        menu = new QMenu(&form);
        menu->addAction(QStringLiteral("First item"));
        menu->addAction(QStringLiteral("Second"));
    }
    TToolbarButton* dropButton(QWidget* parent)
    {
        auto* b = new TToolbarButton(parent);
        b->SetDropdownMenu(menu);
        QObject::connect(b, &TToolbarButton::clicked, b, [this] {
            events << QStringLiteral("click");
            ++clicks;
        });
        QObject::connect(b, &TToolbarButton::OnDropdown, b, [this](bool& show, bool& remove) {
            // "dropdown" marks a call where both flags arrived true, "dropdown?" any other.
            events << (show && remove ? QStringLiteral("dropdown") : QStringLiteral("dropdown?"));
            ++dropdowns;
        });
        return b;
    }
    // One menu, owned by the form, serves every drop button of a test.
    QMenu* menu = nullptr;
    QStringList events;
    int clicks = 0;
    int dropdowns = 0;
};

TEST_F(DropdownTest, MenuOriginFollowsTheDockSide)
{
    form.show();
    auto* b = dropButton(&form);
    b->move(40, 30);
    // On a plain form the menu opens below the button, at its bottom-left corner.
    EXPECT_EQ(menuPosition(b, QPoint(5, 5), &clicks, &dropdowns), b->mapToGlobal(QPoint(0, b->height())));
    EXPECT_EQ(events,
        (QStringList { QStringLiteral("click"), QStringLiteral("dropdown") })); // OnClick before the menu

    // A zero-width left dock: its button opens the menu to the right, at its top-right corner.
    auto* left = new TDock(&form, dpLeft);
    left->setGeometry(0, 0, 0, 200);
    auto* leftBar = new TestBar(left, QSize(30, 60));
    left->Loaded();
    auto* onLeft = dropButton(leftBar);
    onLeft->show();
    EXPECT_EQ(menuPosition(onLeft, QPoint(5, 5), &clicks, &dropdowns),
        onLeft->mapToGlobal(QPoint(onLeft->width(), 0)));

    auto* right = new TDock(&form, dpRight);
    right->setGeometry(290, 0, 0, 200);
    auto* rightBar = new TestBar(right, QSize(30, 60));
    right->Loaded();
    auto* onRight = dropButton(rightBar);
    onRight->show();
    // On a right dock the menu opens to the left: its x is the button's left edge less the menu's
    // preferred width.
    const QPoint expected = onRight->mapToGlobal(QPoint(0, 0)) - QPoint(menu->sizeHint().width(), 0);
    EXPECT_EQ(menuPosition(onRight, QPoint(5, 5), &clicks, &dropdowns), expected);
}

TEST_F(DropdownTest, ComboMainPartClicksAndArrowPartDrops)
{
    form.show();
    auto* b = dropButton(&form);
    b->SetDropdownCombo(true);
    // 34 is 23 plus a default arrow width of 9 plus 2, by the combo rule tested above.
    ASSERT_EQ(b->width(), 34);
    clickAt(b, QPoint(5, 5));
    EXPECT_EQ(events, (QStringList { QStringLiteral("click") }));
    events.clear();
    // x 30 lies in the arrow part to the right of the 23-pixel main part.
    menuPosition(b, QPoint(30, 5), &clicks, &dropdowns);
    EXPECT_EQ(events, (QStringList { QStringLiteral("dropdown") }));
}

TEST_F(DropdownTest, PressOnTheButtonWhileItsMenuIsOpenDoesNotReopenIt)
{
    form.show();
    auto* b = dropButton(&form);
    auto* other = button();
    other->move(100, 50);
    int otherPresses = 0;
    QObject::connect(other, &TToolbarButton::OnMouseDown, [&](QMouseEvent*) { ++otherPresses; });
    // Runs inside the menu's loop once it shows, replaying the presses a real click would send
    // while the menu is open.
    QTimer::singleShot(0, b, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
        press(b, QPoint(5, 5)); // what a press that closes the menu replays to the button
        release(b, QPoint(5, 5));
        press(other, QPoint(5, 5)); // a press elsewhere is not ours to drop
        release(other, QPoint(5, 5));
        menu->close();
    });
    press(b, QPoint(5, 5));
    release(b, QPoint(5, 5));
    // The replayed press on b opened nothing, but the press on other got through.
    EXPECT_EQ(dropdowns, 1);
    EXPECT_EQ(otherPresses, 1);
    clickAt(b); // still the same turn of the event loop: dropped as well
    EXPECT_EQ(dropdowns, 1);
    // Once the event loop has turned, a press drops the menu again.
    QCoreApplication::processEvents();
    menuPosition(b, QPoint(5, 5), &clicks, &dropdowns); // a later press drops the menu again
    EXPECT_EQ(dropdowns, 2);
}

TEST_F(DropdownTest, ClickHandlerMayDestroyTheButton)
{
    // Run directly, as the main window's Exit and the keys do (a widget may not delete itself
    // inside Qt's own mouse dispatch). Under the sanitizers a touch of the freed button fails.
    QPointer<TToolbarButton> b = button();
    // The handler deletes the button from inside Click(); the QPointer shows it gone.
    QObject::connect(b, &TToolbarButton::clicked, [&] { delete b.data(); });
    b->Click();
    EXPECT_TRUE(b.isNull());
    QPointer<TToolbarButton> dropper = dropButton(&form);
    dropper->SetDropdownMenu(nullptr);
    dropper->SetDropdownAlways(true);
    QObject::connect(dropper, &TToolbarButton::clicked, [&] { delete dropper.data(); }); // before OnDropdown
    dropper->Click();
    EXPECT_TRUE(dropper.isNull());
    // Deleted in clicked, the button never reaches OnDropdown.
    EXPECT_EQ(dropdowns, 0);
    // A window that deletes itself on close, closed from the click.
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TToolbarButton> exit = new TToolbarButton(window);
    window->show();
    QObject::connect(exit, &TToolbarButton::clicked, window, [window] { window->close(); });
    clickAt(exit);
    // WA_DeleteOnClose deletes the window later from the event loop, so the test waits for the
    // pointer to clear.
    EXPECT_TRUE(QTest::qWaitFor([&] { return exit.isNull(); }, 2000));
}

TEST(ButtonKeys, DefaultCancelAndModalResultInADialog)
{
    QDialog dialog;
    auto* ok = new TToolbarButton(&dialog);
    auto* cancel = new TToolbarButton(&dialog);
    cancel->move(30, 0);
    int okClicks = 0;
    int cancelClicks = 0;
    QObject::connect(ok, &TToolbarButton::clicked, [&] { ++okClicks; });
    QObject::connect(cancel, &TToolbarButton::clicked, [&] { ++cancelClicks; });
    ok->SetDefault(true);
    cancel->SetCancel(true);
    // An arbitrary result value shows the dialog ends with the button's own result, not plain
    // Rejected.
    cancel->SetModalResult(QDialog::Rejected + 7);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(okClicks, 1);
    QTest::keyClick(&dialog, Qt::Key_Return, Qt::ShiftModifier); // a modifier: not ours
    EXPECT_EQ(okClicks, 1);
    ok->setEnabled(false);
    QTest::keyClick(&dialog, Qt::Key_Enter, Qt::KeypadModifier);
    // A disabled default button takes no Enter key.
    EXPECT_EQ(okClicks, 1);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(cancelClicks, 1);
    EXPECT_EQ(dialog.result(), QDialog::Rejected + 7);
    // Escape clicks the cancel button, and its modal result closes the dialog.
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ButtonKeys, MnemonicClicks)
{
    QWidget window;
    auto* b = new TToolbarButton(&window);
    b->SetCaption(QStringLiteral("&Refresh"));
    EXPECT_EQ(b->shortcut(), QKeySequence(Qt::ALT | Qt::Key_R)); // Qt's mnemonic of the caption
    int clicks = 0;
    QObject::connect(b, &TToolbarButton::clicked, [&] { ++clicks; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
    // In glyph-only mode the caption is not shown and its mnemonic no longer clicks.
    b->SetDisplayMode(dmGlyphOnly);
    QTest::keyClick(&window, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, ActionLink)
{
    auto* b = button();
    b->SetGroupIndex(5);
    b->SetAllowAllUp(true);
    QAction action(QStringLiteral("&Pause"));
    action.setCheckable(true);
    action.setChecked(true);
    b->SetDown(true);
    action.setChecked(false);
    b->SetAction(&action); // Down goes into the action
    EXPECT_TRUE(action.isChecked());
    EXPECT_EQ(b->Caption(), u"Pause"); // the icon text: Qt's text without the mnemonic
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    clickAt(b); // toggles Down once; the action follows and runs once
    EXPECT_EQ(triggered, 1);
    EXPECT_FALSE(b->Down());
    EXPECT_FALSE(action.isChecked());
    // Checking the action from code moves the button down as well.
    action.setChecked(true);
    EXPECT_TRUE(b->Down());
    action.setEnabled(false);
    // Disabling the action disables the button.
    EXPECT_FALSE(b->isEnabled());
    action.setText(QStringLiteral("Resume"));
    EXPECT_EQ(b->Caption(), u"Resume");
    int clicked = 0;
    QObject::connect(b, &TToolbarButton::clicked, [&] { ++clicked; });
    action.setEnabled(true);
    clickAt(b);
    EXPECT_EQ(triggered, 2); // the action runs with every click, beside clicked()
    EXPECT_EQ(clicked, 1);
    EXPECT_FALSE(action.isChecked());
    // The icon text is the caption, so a menu item's text may differ from the button's.
    action.setIconText(QStringLiteral("&Hold"));
    EXPECT_EQ(b->Caption(), u"&Hold");
    EXPECT_EQ(b->shortcut(), QKeySequence(Qt::ALT | Qt::Key_H));
    // The action's visibility reaches the button when it changes, not with every other change.
    b->hide();
    action.setEnabled(false);
    // A hidden button stays hidden when only the enabled state changes.
    EXPECT_TRUE(b->isHidden());
    action.setVisible(false);
    action.setVisible(true);
    EXPECT_FALSE(b->isHidden());
}

TEST_F(ButtonTest, PlainButtonTriggersItsActionOnce)
{
    auto* b = button();
    QAction action(QStringLiteral("&Refresh"));
    b->SetAction(&action);
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    clickAt(b);
    EXPECT_EQ(triggered, 1);
    b->click(); // Qt's programmatic click as well
    EXPECT_EQ(triggered, 2);
    action.setEnabled(false);
    EXPECT_FALSE(b->isEnabled());
    // With the action disabled the button is disabled too, and Click() triggers nothing.
    b->Click();
    EXPECT_EQ(triggered, 2);
}

TEST_F(ButtonTest, LinkedActionsOfAnExclusiveOptionalGroupMayAllBeUp)
{
    auto* filter = button();
    auto* onTop = button();
    onTop->move(30, 0);
    QActionGroup group(nullptr);
    // ExclusiveOptional lets every action of the group be unchecked, matching AllowAllUp on the
    // buttons.
    group.setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    QAction filterAction(QString(), &group);
    QAction onTopAction(QString(), &group);
    for (TToolbarButton* b : { filter, onTop }) {
        b->SetGroupIndex(2);
        b->SetAllowAllUp(true);
    }
    for (QAction* a : { &filterAction, &onTopAction })
        a->setCheckable(true);
    filter->SetAction(&filterAction);
    onTop->SetAction(&onTopAction);
    clickAt(filter);
    EXPECT_TRUE(filter->Down());
    EXPECT_TRUE(filterAction.isChecked());
    clickAt(onTop); // releases Filter, in the buttons and in the actions
    EXPECT_TRUE(onTop->Down());
    EXPECT_FALSE(filter->Down());
    EXPECT_TRUE(onTopAction.isChecked());
    EXPECT_FALSE(filterAction.isChecked());
    clickAt(onTop); // all up
    EXPECT_FALSE(onTop->Down());
    EXPECT_FALSE(onTopAction.isChecked());
    EXPECT_FALSE(filterAction.isChecked());
    filterAction.setChecked(true); // the action side drives the buttons as well
    EXPECT_TRUE(filter->Down());
    onTopAction.setChecked(true);
    EXPECT_FALSE(filter->Down());
    EXPECT_TRUE(onTop->Down());
}

TEST_F(ButtonTest, ExclusiveGroupIsCheckableAndKeepsOneDown)
{
    auto* a = button();
    auto* b = button();
    // Ungrouped the button is not checkable; a group index makes it so and index 0 takes it back.
    EXPECT_FALSE(a->isCheckable());
    a->SetGroupIndex(7);
    b->SetGroupIndex(7);
    EXPECT_TRUE(a->isCheckable());
    clickAt(a);
    EXPECT_TRUE(a->isChecked());
    a->click(); // Qt's click follows the group rule: a down button without AllowAllUp stays down
    EXPECT_TRUE(a->Down());
    b->click();
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    a->SetGroupIndex(0);
    EXPECT_FALSE(a->isCheckable());
}

TEST_F(ButtonTest, DoubleClickFiresOnlyWhileDown)
{
    auto* b = button();
    int doubles = 0;
    QObject::connect(b, &TToolbarButton::OnDblClick, [&] { ++doubles; });
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    // Without Down set the double click fires nothing; the release ends the press the double click
    // began.
    QApplication::sendEvent(b, &dbl);
    release(b, QPoint(5, 5));
    EXPECT_EQ(doubles, 0);
    b->SetGroupIndex(4);
    b->SetDown(true);
    QApplication::sendEvent(b, &dbl);
    release(b, QPoint(5, 5));
    // Once grouped and down, the same double click fires OnDblClick.
    EXPECT_EQ(doubles, 1);
}

} // namespace
