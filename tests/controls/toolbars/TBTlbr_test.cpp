// The toolbar widget: its layout cases through real buttons and separators, re-arranging on
// visibility changes, the separator's refusal of other parents, the line separators of a floating
// toolbar and the resize snapping with mouse events.
#include "controls/toolbars/TBTlbr.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "controls/toolbars/TBCnst.h"
#include "controls/toolbars/TBCtls.h"
#include "framework/Exceptions.h"
#include "tests/support/CaseNames.h"

namespace {

// Builds toolbars of fixed-size buttons, docked or floating on the form, and checks the sizes and
// positions that Arrange gives them, including wrapping by WrapWidth with separators as break
// points. A change to a control's size or visibility re-arranges at once, while children that are
// only created with the toolbar as parent are laid out from the event loop. Floating toolbars
// paint separator lines between wrapped lines and resize by mouse drag in snapped steps. The fixed
// palette makes painted pixels comparable by colour.
QPalette testPalette()
{
    QPalette pal;
    pal.setColor(QPalette::Button, QColor(200, 200, 200));
    pal.setColor(QPalette::Light, QColor(250, 250, 250));
    pal.setColor(QPalette::Dark, QColor(100, 100, 100));
    return pal;
}

class ToolbarTest : public testing::Test {
protected:
    void SetUp() override
    {
        form.resize(400, 300);
        dock = new TDock(&form, dpTop);
        dock->setGeometry(0, 0, 400, 0);
        dock->Loaded();
    }

    // A toolbar with count buttons of 23 x 22 (and a separator after index sepAfter).
    TToolbar* toolbar(QWidget* parent, int count, int sepAfter = -1)
    {
        // Controls go in through addControl in call order, and one Arrange at the end lays them
        // all out.
        auto* bar = new TToolbar(parent);
        bar->setPalette(testPalette());
        for (int i = 0; i < count; ++i) {
            auto* b = new TToolbarButton(bar);
            b->resize(23, 22);
            bar->addControl(b);
            buttons.append(b);
            if (i == sepAfter) {
                // The separator goes in right after button sepAfter.
                sep = new TToolbarSep(bar);
                bar->addControl(sep);
            }
        }
        bar->Arrange();
        return bar;
    }

    QWidget form;
    TDock* dock = nullptr;
    QList<TToolbarButton*> buttons;
    TToolbarSep* sep = nullptr;
};

// One client-size case: button count, floating or docked, wrap width (0 keeps one line, as the
// one-line case shows) and the expected contents size.
struct WidgetLayoutCase {
    const char* name;
    int buttons;
    bool floating;
    int wrapWidth;
    QSize client;
};

class ToolbarLayoutCases : public ToolbarTest, public testing::WithParamInterface<WidgetLayoutCase> { };

TEST_P(ToolbarLayoutCases, ClientSize)
{
    const WidgetLayoutCase& c = GetParam();
    TToolbar* bar = toolbar(c.floating ? &form : static_cast<QWidget*>(dock), c.buttons);
    bar->SetWrapWidth(c.wrapWidth);
    EXPECT_EQ(bar->contentsRect().size(), c.client) << c.name;
    // The outer size is the contents size plus the frame margins.
    EXPECT_EQ(bar->size(), c.client.grownBy(bar->contentsMargins())) << c.name;
}

// Floating sizes add 8 to the width and 3 to the height of the buttons' extent. At wrap 60, two
// 23-wide buttons fit per line, giving 46 + 8 = 54 by two lines of 44 + 3 = 47. At wrap 50, two
// per line would need 54, so one per line gives 31 by 69.
INSTANTIATE_TEST_SUITE_P(Cases, ToolbarLayoutCases,
    testing::Values(WidgetLayoutCase { "floating, wrap 50", 3, true, 50, QSize(31, 69) },
        WidgetLayoutCase { "floating, wrap 60", 3, true, 60, QSize(54, 47) },
        WidgetLayoutCase { "floating, one line", 3, true, 0, QSize(77, 25) },
        WidgetLayoutCase { "no controls floating", 0, true, 0, QSize(16, 11) },
        WidgetLayoutCase { "no controls docked", 0, false, 0, QSize(8, 8) }),
    NamedCase());

TEST_F(ToolbarTest, ButtonsArePlacedInsideTheFrame)
{
    TToolbar* bar = toolbar(&form, 3);
    bar->SetWrapWidth(60);
    const QPoint origin = bar->contentsRect().topLeft();
    // Floating buttons start 4 in and 2 down from the contents origin, and at wrap 60 the third
    // wraps to the next line, 22 lower.
    EXPECT_EQ(buttons[0]->geometry(), QRect(origin + QPoint(4, 2), QSize(23, 22)));
    EXPECT_EQ(buttons[1]->geometry(), QRect(origin + QPoint(27, 2), QSize(23, 22)));
    EXPECT_EQ(buttons[2]->geometry(), QRect(origin + QPoint(4, 24), QSize(23, 22)));
}

TEST_F(ToolbarTest, ShorterButtonSitsTwoLower)
{
    TToolbar* bar = toolbar(dock, 2);
    buttons[1]->resize(23, 18);
    bar->Arrange();
    // The 18-high button sits 2 below the top of the 22-high row; the full-height one sits at 0.
    EXPECT_EQ(buttons[1]->y() - bar->contentsRect().top(), 2);
    EXPECT_EQ(buttons[0]->y() - bar->contentsRect().top(), 0);
}

TEST_F(ToolbarTest, VisibilityTogglesRearrange)
{
    TToolbar* bar = toolbar(dock, 3);
    const int left = bar->contentsRect().left();
    ASSERT_EQ(buttons[2]->x(), left + 46);
    // Hiding the middle button re-arranges at once: the third button moves from 46 to 23 and the
    // docked contents narrow from 69 to 46.
    buttons[1]->hide();
    EXPECT_EQ(buttons[2]->x(), left + 23);
    EXPECT_EQ(bar->contentsRect().width(), 46);
    buttons[1]->show();
    EXPECT_EQ(buttons[2]->x(), left + 46);
    EXPECT_EQ(bar->contentsRect().width(), 69);
}

TEST_F(ToolbarTest, ControlsAddedAsChildrenAreArrangedFromTheEventLoop)
{
    auto* bar = new TToolbar(dock);
    auto* a = new TToolbarButton(bar);
    auto* b = new TToolbarButton(bar);
    // Buttons created only with the toolbar as parent are laid out once the event loop runs, in
    // creation order.
    EXPECT_TRUE(QTest::qWaitFor([&] { return b->x() == a->x() + 23; }, 2000));
    EXPECT_EQ(bar->InsertionOrder(), (QList<QWidget*> { a, b }));
    delete a;
    // Deleting a also re-arranges from the event loop and moves b to the left edge.
    EXPECT_TRUE(QTest::qWaitFor([&] { return b->x() == bar->contentsRect().left(); }, 2000));
}

TEST_F(ToolbarTest, SeparatorOnlyOnAToolbar)
{
    try {
        TToolbarSep sep(&form);
        FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.message(), TBCnst::STBToolbarSepParentNotAllowed());
    }
    // The refused construction leaves no separator among the form's children.
    EXPECT_TRUE(form.findChildren<TToolbarSep*>().isEmpty());
}

TEST_F(ToolbarTest, SeparatorSizeRearranges)
{
    TToolbar* bar = toolbar(dock, 2, 0);
    // Two buttons and a default separator give 46 + 6 = 52. A 10-wide separator makes it 56 and
    // takes the 22-pixel row height.
    EXPECT_EQ(bar->contentsRect().width(), 52);
    sep->SetSizeHorz(10);
    EXPECT_EQ(bar->contentsRect().width(), 56);
    EXPECT_EQ(sep->geometry().size(), QSize(10, 22));
}

TEST_F(ToolbarTest, FloatingLineSeparatorsArePainted)
{
    // Two groups of two, wrapped on the separator: a shadow line 4 above the second line, a highlight
    // line 3 above it; none when the separator is blank.
    TToolbar* bar = toolbar(&form, 4, 1);
    bar->SetWrapWidth(60);
    // Wrapping at 60 breaks on the separator after two buttons, so the second line starts at 30.
    ASSERT_EQ(bar->WrapBreaks(), (QList<TWrapBreak> { { 30, false } }));
    const QPoint c = bar->contentsRect().topLeft();
    QImage image = bar->grab().toImage();
    // 26 = 30 - 4 holds the Dark shadow line and 27 the Light highlight; 25 is plain Button.
    EXPECT_EQ(image.pixelColor(c + QPoint(20, 26)), testPalette().color(QPalette::Dark));
    EXPECT_EQ(image.pixelColor(c + QPoint(20, 27)), testPalette().color(QPalette::Light));
    EXPECT_EQ(image.pixelColor(c + QPoint(20, 25)), testPalette().color(QPalette::Button));
    // After re-arranging, a blank separator draws no line.
    sep->SetBlank(true);
    bar->Arrange();
    image = bar->grab().toImage();
    EXPECT_EQ(image.pixelColor(c + QPoint(20, 26)), testPalette().color(QPalette::Button));
}

TEST_F(ToolbarTest, UseLastDockFalseClearsLastDock)
{
    TToolbar* bar = toolbar(dock, 1);
    bar->SetDockedTo(nullptr);
    ASSERT_EQ(bar->LastDock(), dock);
    // Turning off the last-dock rule forgets the dock that was remembered on undocking.
    bar->SetUseLastDock(false);
    EXPECT_EQ(bar->LastDock(), nullptr);
}

TEST_F(ToolbarTest, FloatingResizeSnapsToThePossibleSizes)
{
    TToolbar* bar = toolbar(&form, 3);
    form.show();
    ASSERT_TRUE(bar->Floating());
    bar->SetFloatingPosition(QPoint(100, 100));
    const QMargins nc = bar->contentsMargins();
    // One unwrapped line of three buttons gives contents of 77 by 25.
    ASSERT_EQ(bar->size(), QSize(77, 25).grownBy(nc));
    // Press on the right edge, move 20 to the left (more than the snap distance): the next narrower
    // size; release: it sticks and sets the wrap width.
    const QPoint edge(bar->width() - 2, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, edge);
    ASSERT_TRUE(bar->Dragging());
    // Moving 20 to the left exceeds the snap distance and reaches 54 by 47, the next narrower
    // size, the same as the wrap-60 case.
    QTest::mouseMove(bar, edge - QPoint(20, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, edge - QPoint(20, 0));
    EXPECT_FALSE(bar->Dragging());
    EXPECT_EQ(bar->WrapWidth(), 54);
    EXPECT_EQ(bar->contentsRect().size(), QSize(54, 47));
    // The floating parent follows the bar's new size.
    EXPECT_EQ(bar->FloatingParent()->size(), bar->size());
    // A small move within the snap distance changes nothing; Escape cancels a large one.
    const QPoint edge2(bar->width() - 2, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, edge2);
    QTest::mouseMove(bar, edge2 + QPoint(5, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, edge2 + QPoint(5, 0));
    EXPECT_EQ(bar->contentsRect().size(), QSize(54, 47));
    QTest::mousePress(bar, Qt::LeftButton, {}, edge2);
    QTest::mouseMove(bar, edge2 - QPoint(30, 0));
    // Escape ends the drag before the release, so the 30-pixel move never sets a wrap width.
    QTest::keyClick(bar, Qt::Key_Escape);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, edge2 - QPoint(30, 0));
    EXPECT_EQ(bar->WrapWidth(), 54);
}

} // namespace
