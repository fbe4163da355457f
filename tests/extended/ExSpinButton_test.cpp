/*
 * Tests the spin button inside the spin edit: which half a point hits, auto-repeat while the mouse
 * is held, the edit's size and text margins, enabling, and the top and bottom click signals. The
 * fixture sends the edit's beep hook into a counter for each test and clears it afterwards. The
 * spin helper builds an edit with a given range, increment and value. Instead of waiting on the
 * repeat timer, the tests call repeatTick directly, so each call counts as one timer firing.
 */
#include "controls/extended/ExSpinButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "controls/extended/ExSpin.h"

using namespace Qt::StringLiterals;

namespace {

class SpinButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda captures this, which is why TearDown must reset the hook to nullptr before
        // the fixture goes away.
        TExSpinEdit::setBeepForTesting([this] { ++beeps; });
    }
    void TearDown() override { TExSpinEdit::setBeepForTesting(nullptr); }
    // Range and increment are set before the value; the fixed 80x22 size gives the inner button a
    // real geometry to hit.
    static std::unique_ptr<TExSpinEdit> spin(double min, double max, double inc, double value)
    {
        auto e = std::make_unique<TExSpinEdit>();
        e->setMinValue(min);
        e->setMaxValue(max);
        e->setIncrement(inc);
        e->setValue(value);
        e->resize(80, 22);
        return e;
    }
    int beeps = 0;
};

} // namespace

// The halves split along the diagonal from bottom-left to top-right, and a point on the line
// counts as Up. For 20x20: (10,10) has y = 20 - 10 = 10, on the line, so Up; (19,2) has a bound of
// 20 - 19 = 1, and 2 > 1, so Down.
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
        // The trace label packs the point, e.g. (10,10.5) shows as 1010.5.
        SCOPED_TRACE(c.p.x() * 100 + c.p.y());
        EXPECT_EQ(b.halfAt(c.p), c.half);
    }
    b.resize(40, 20); // not square: y > H - (H/W) x
    // At x = 30 the bound is 20 - (20/40)*30 = 5, so y = 5 is Up and 5.5 is Down.
    EXPECT_EQ(b.halfAt({ 30, 5 }), TExSpinButton::Half::Up);
    EXPECT_EQ(b.halfAt({ 30, 5.5 }), TExSpinButton::Half::Down);
}

TEST_F(SpinButtonTest, ButtonRepeatsUntilTheRelease)
{
    // Min and max are both 0, yet the text climbs 1, 2, 3 below, so this range puts no cap on the
    // steps.
    auto e = spin(0, 0, 1, 0);
    e->show();
    TExSpinButton* b = e->button();
    b->resize(20, 20);
    // The press steps once at once and starts the timer with a 400 ms first delay; after the first
    // tick it drops to 100 ms.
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
    // Even far outside the widget the held button keeps stepping.
    QMouseEvent away(QEvent::MouseMove, QPointF(60, -30), b->mapToGlobal(QPointF(60, -30)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &away);
    b->repeatTick();
    EXPECT_EQ(e->text(), u"4"_s);
    QMouseEvent back(QEvent::MouseMove, QPointF(4, 4), b->mapToGlobal(QPointF(4, 4)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &back);
    // Coming back over the pressed half brings the pressed look back.
    EXPECT_EQ(b->state(), TExSpinButton::State::UpPressed);
    b->repeatTick();
    EXPECT_EQ(e->text(), u"5"_s);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(b->repeatTimer().isActive());
    EXPECT_EQ(b->state(), TExSpinButton::State::Normal);

    // A click on the lower half steps down once, 5 to 4.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(e->text(), u"4"_s);
}

TEST_F(SpinButtonTest, MinimumHeightAndTextMargin)
{
    TExSpinEdit e;
    e.show();
    e.resize(80, 5);
    // The minimum height is the font height plus 5, and a resize below it is raised to it.
    EXPECT_EQ(e.minimumHeight(), e.fontMetrics().height() + 5);
    EXPECT_GE(e.height(), e.minimumHeight());
    e.resize(80, 24);
    const QRect b = e.button()->geometry();
    EXPECT_EQ(b.width(), b.height()); // a square
    EXPECT_LE(b.right(), e.width() - 1);
    // The square button ends within 3 pixels of the edit's right edge, and the text margin is its
    // width plus 2.
    EXPECT_GE(b.right(), e.width() - 4);
    EXPECT_EQ(e.textMargins().right(), b.width() + 2);
    // Typed text never runs under the button: the text area ends left of it.
    e.setText(QString(40, u'8'));
    e.end(false);
    (void)e.grab(); // the line edit scrolls its text while painting
    EXPECT_LT(e.inputMethodQuery(Qt::ImCursorRectangle).toRect().right(), b.left());

    e.setLayoutDirection(Qt::RightToLeft);
    // Right-to-left moves the button to the left edge and the margin to the left side.
    EXPECT_LE(e.button()->geometry().left(), 3);
    EXPECT_EQ(e.textMargins().left(), e.button()->width() + 2);

    e.setLayoutDirection(Qt::LeftToRight);
    // The standard kind gives a narrow vertical button of at most 15 pixels, with the same margin
    // rule.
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
    // One press plus one tick on the lower half gives two bottom signals and no top ones.
    EXPECT_EQ(bottoms, 2);
    EXPECT_EQ(tops, 1);
    // Another button than the left one does not step.
    QTest::mouseClick(b, Qt::RightButton, {}, QPoint(4, 4));
    EXPECT_EQ(tops, 1);
    // A receiver that is gone hears nothing and nothing breaks.
    auto* receiver = new QObject;
    int late = 0;
    // The connection dies with its receiver, while the host's connection still counts the click,
    // so tops goes to 2.
    QObject::connect(b, &TExSpinButton::OnTopClick, receiver, [&] { ++late; });
    delete receiver;
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(late, 0);
    EXPECT_EQ(tops, 2);
}
