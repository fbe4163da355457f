#include "controls/spin/ExSpinButton.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "controls/spin/ExSpin.h"
#include "tests/controls/spin/SpinFixture.h"

using namespace Qt::StringLiterals;

namespace {

using SpinButtonTest = SpinEditTest;

// A form that counts the pointer events that reach it.
class PointerSink : public QWidget {
public:
    int presses = 0, menus = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
};

} // namespace

TEST_F(SpinButtonTest, ButtonHalvesByHitPoint)
{
    TExSpinButton b;
    b.resize(20, 20);
    struct Case {
        QPointF p;
        TExSpinButton::Half half;
    } cases[] = {
        { { 15, 15 }, TExSpinButton::Half::Down },
        { { 5, 5 }, TExSpinButton::Half::Up },
        { { 10, 10 }, TExSpinButton::Half::Up },
        { { 10, 10.5 }, TExSpinButton::Half::Down },
        { { 0, 19 }, TExSpinButton::Half::Up },
        { { 19, 2 }, TExSpinButton::Half::Down },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p.x() * 100 + c.p.y());
        EXPECT_EQ(b.halfAt(c.p), c.half);
    }
    b.resize(40, 20); // not square: y > H - (H/W) x
    EXPECT_EQ(b.halfAt({ 30, 5 }), TExSpinButton::Half::Up);
    EXPECT_EQ(b.halfAt({ 30, 5.5 }), TExSpinButton::Half::Down);
}

TEST_F(SpinButtonTest, ButtonRepeatsUntilTheRelease)
{
    auto e = spin(0, 0, 1, 0);
    e->show();
    TExSpinButton* b = e->button();
    b->resize(20, 20);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(e->text(), u"1"_s); // at once
    EXPECT_EQ(b->state(), TExSpinButton::State::UpPressed);
    ASSERT_TRUE(b->repeatTimer().isActive());
    EXPECT_EQ(b->repeatTimer().interval(), 400);
    b->repeatTick();
    EXPECT_EQ(e->text(), u"2"_s);
    EXPECT_EQ(b->repeatTimer().interval(), 100);
    // Over the other half the pressed look goes, but the step repeats on while the button is held.
    QMouseEvent move(QEvent::MouseMove, QPointF(16, 16), b->mapToGlobal(QPointF(16, 16)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &move);
    EXPECT_EQ(b->state(), TExSpinButton::State::Normal);
    b->repeatTick();
    EXPECT_EQ(e->text(), u"3"_s);
    QMouseEvent away(QEvent::MouseMove, QPointF(60, -30), b->mapToGlobal(QPointF(60, -30)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &away);
    b->repeatTick();
    EXPECT_EQ(e->text(), u"4"_s);
    QMouseEvent back(QEvent::MouseMove, QPointF(4, 4), b->mapToGlobal(QPointF(4, 4)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &back);
    EXPECT_EQ(b->state(), TExSpinButton::State::UpPressed);
    b->repeatTick();
    EXPECT_EQ(e->text(), u"5"_s);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(b->repeatTimer().isActive());
    EXPECT_EQ(b->state(), TExSpinButton::State::Normal);

    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(e->text(), u"4"_s);
}

TEST_F(SpinButtonTest, MinimumHeightAndTextMargin)
{
    TExSpinEdit e;
    e.show();
    e.resize(80, 5);
    EXPECT_EQ(e.minimumHeight(), e.fontMetrics().height() + 5);
    EXPECT_GE(e.height(), e.minimumHeight());
    e.resize(80, 24);
    const QRect b = e.button()->geometry();
    EXPECT_EQ(b.width(), b.height()); // a square
    EXPECT_LE(b.right(), e.width() - 1);
    EXPECT_GE(b.right(), e.width() - 4);
    EXPECT_EQ(e.textMargins().right(), b.width() + 2);
    // Typed text never runs under the button: the text area ends left of it.
    e.setText(QString(40, u'8'));
    e.end(false);
    (void)e.grab(); // the line edit scrolls its text while painting
    EXPECT_LT(e.inputMethodQuery(Qt::ImCursorRectangle).toRect().right(), b.left());

    e.setLayoutDirection(Qt::RightToLeft);
    EXPECT_LE(e.button()->geometry().left(), 3);
    EXPECT_EQ(e.textMargins().left(), e.button()->width() + 2);

    e.setLayoutDirection(Qt::LeftToRight);
    e.setButtonKind(bkStandard);
    EXPECT_LE(e.button()->width(), 15);
    EXPECT_TRUE(e.button()->vertical());
    EXPECT_EQ(e.textMargins().right(), e.button()->width() + 2);
}

TEST_F(SpinButtonTest, DisablingTheEditDisablesTheButton)
{
    TExSpinEdit e;
    e.setEnabled(false);
    EXPECT_FALSE(e.button()->isEnabled());
    e.setEnabled(true);
    EXPECT_TRUE(e.button()->isEnabled());
}

TEST_F(SpinButtonTest, EachHalfRaisesItsOwnSignalOncePerStep)
{
    QWidget host;
    auto* b = new TExSpinButton(&host);
    b->resize(20, 20);
    host.show();
    int tops = 0, bottoms = 0;
    QObject::connect(b, &TExSpinButton::OnTopClick, &host, [&] { ++tops; });
    QObject::connect(b, &TExSpinButton::OnBottomClick, &host, [&] { ++bottoms; });
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(tops, 1); // the press steps once, the release not at all
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(tops, 1);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(16, 16));
    b->repeatTick();
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(bottoms, 2);
    EXPECT_EQ(tops, 1);
    // Another button than the left one does not step.
    QTest::mouseClick(b, Qt::RightButton, {}, QPoint(4, 4));
    EXPECT_EQ(tops, 1);
    // A receiver that is gone hears nothing and nothing breaks.
    auto* receiver = new QObject;
    int late = 0;
    QObject::connect(b, &TExSpinButton::OnTopClick, receiver, [&] { ++late; });
    delete receiver;
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(late, 0);
    EXPECT_EQ(tops, 2);
}

TEST_F(SpinButtonTest, AQtButtonThatStepsOnlyThroughItsHalves)
{
    auto e = spin(0, 0, 1, 0);
    e->show();
    QAbstractButton* button = qobject_cast<QAbstractButton*>(e->button());
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isCheckable());
    EXPECT_FALSE(button->autoRepeat());
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    int qtSignals = 0;
    for (auto signal : { &QAbstractButton::pressed, &QAbstractButton::released })
        QObject::connect(button, signal, e.get(), [&] { ++qtSignals; });
    QObject::connect(button, &QAbstractButton::clicked, e.get(), [&] { ++qtSignals; });
    button->resize(20, 20);

    // Qt's down state follows the pressed look; the steps come from the press and the repeat only.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(e->text(), u"1"_s);
    EXPECT_TRUE(button->isDown());
    QMouseEvent over(QEvent::MouseMove, QPointF(16, 16), button->mapToGlobal(QPointF(16, 16)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &over);
    EXPECT_FALSE(button->isDown());
    e->button()->repeatTick();
    EXPECT_EQ(e->text(), u"2"_s);
    QMouseEvent back(QEvent::MouseMove, QPointF(4, 4), button->mapToGlobal(QPointF(4, 4)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &back);
    EXPECT_TRUE(button->isDown());
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(4, 4)); // no click at the release
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(e->text(), u"2"_s);
    // A double click steps at its first press and again at the second, as a press.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(16, 16));
    QMouseEvent dblClick(QEvent::MouseButtonDblClick, QPointF(16, 16), button->mapToGlobal(QPointF(16, 16)),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &dblClick);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(e->text(), u"0"_s);
    EXPECT_EQ(qtSignals, 0);

    // Disabling the edit while the button is held ends the press without a signal.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(button->isDown());
    e->setEnabled(false);
    EXPECT_FALSE(button->isDown());
    EXPECT_FALSE(e->button()->repeatTimer().isActive());
    EXPECT_EQ(qtSignals, 0);
}

// The button takes no focus of its own, but it may be given it: then keys do what they did on a plain
// widget, going on to the edit that owns it. Space does not press the button, Enter reaches the
// dialog, the arrows step the edit instead of moving the focus.
TEST_F(SpinButtonTest, KeysOnAFocusedButtonGoOnToTheEdit)
{
    SpinDialog form;
    QDialog& dialog = form.dialog;
    TExSpinEdit* e = form.edit;
    QPushButton* ok = form.ok;
    int oks = 0, steps = 0, qtSignals = 0;
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] { ++oks; });
    TExSpinButton* b = e->button();
    QObject::connect(b, &TExSpinButton::OnTopClick, &dialog, [&] { ++steps; });
    QObject::connect(b, &TExSpinButton::OnBottomClick, &dialog, [&] { ++steps; });
    for (auto signal : { &QAbstractButton::pressed, &QAbstractButton::released })
        QObject::connect(b, signal, &dialog, [&] { ++qtSignals; });
    QObject::connect(b, &QAbstractButton::clicked, &dialog, [&] { ++qtSignals; });
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    e->setFocus();
    e->setText(u"5"_s);
    b->setFocus();
    ASSERT_TRUE(b->hasFocus());
    EXPECT_EQ(e->text(), u"50"_s); // the edit lost the focus and corrected its value

    struct Case {
        Qt::Key key;
        QString text;
        int beeps, oks;
    } cases[] = {
        { Qt::Key_Space, u"50"_s, 1, 0 }, // a space is no character of a number: refused
        { Qt::Key_Select, u"50"_s, 1, 0 },
        { Qt::Key_Return, u"50"_s, 1, 1 },
        { Qt::Key_Enter, u"50"_s, 1, 2 },
        { Qt::Key_Up, u"51"_s, 1, 2 },
        { Qt::Key_Down, u"50"_s, 1, 2 },
        { Qt::Key_Left, u"50"_s, 1, 2 },
        { Qt::Key_Right, u"50"_s, 1, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        QTest::keyPress(b, c.key);
        EXPECT_FALSE(b->isDown());
        QTest::keyRelease(b, c.key);
        EXPECT_EQ(e->text(), c.text);
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_EQ(oks, c.oks);
        EXPECT_TRUE(b->hasFocus());
        EXPECT_EQ(b->state(), TExSpinButton::State::Normal);
    }
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(qtSignals, 0);
}

// A disabled button is no wall: the pointer's press and the context menu request go on to the form, as they
// would past any disabled widget.
TEST_F(SpinButtonTest, DisabledButtonPassesThePointerOn)
{
    PointerSink form;
    auto* e = new TExSpinEdit(&form);
    e->setGeometry(10, 10, 80, 22);
    form.resize(120, 60);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    e->setEnabled(false);
    TExSpinButton* b = e->button();
    const QPoint at = b->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(b->mapToGlobal(at)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &press);
    EXPECT_EQ(form.presses, 1);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, b->mapToGlobal(at));
    QApplication::sendEvent(b, &menu);
    EXPECT_EQ(form.menus, 1);
    EXPECT_EQ(b->state(), TExSpinButton::State::Normal);
}
