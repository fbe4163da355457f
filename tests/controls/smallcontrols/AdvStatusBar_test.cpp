/*
 * Checks the status bar on a 400 by 19 bar with panels 100, 60 and 80 wide: how panel rectangles
 * follow the widths and the bar's size, hit testing and the gaps between panels, simple mode, a
 * child widget placed over a panel, and painting of panel text and the bevel.
 */
#include "controls/smallcontrols/AdvStatusBar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<TAdvStatusBar> threePanels()
{
    auto bar = std::make_unique<TAdvStatusBar>();
    bar->resize(400, 19);
    for (int w : { 100, 60, 80 })
        bar->addPanel({ w, QString(), Qt::AlignLeft, TAdvStatusBar::Bevel::Lowered });
    return bar;
}

} // namespace

TEST(AdvStatusBar, PanelRectsFollowTheWidths)
{
    auto bar = threePanels();
    // Frames: [0,98) [100,158) [160,400): each panel's width less the gap, the last to the edge;
    // the face is inside a one-pixel bevel.
    EXPECT_EQ(bar->panelRect(0), QRect(QPoint(1, 3), QPoint(96, 17)));
    EXPECT_EQ(bar->panelRect(1), QRect(QPoint(101, 3), QPoint(156, 17)));
    EXPECT_EQ(bar->panelRect(2), QRect(QPoint(161, 3), QPoint(398, 17)));
    // With panel 0 now 150 wide, panel 1's face starts at 151, and panel 2's frame starts at 150 +
    // 60 = 210, so its face starts at 211.
    bar->setPanelWidth(0, 150);
    EXPECT_EQ(bar->panelRect(1).left(), 151);
    EXPECT_EQ(bar->panelRect(2).left(), 211);
    bar->resize(500, 19);
    // The last panel stretches to the edge: a 500-pixel bar puts its right side at 498.
    EXPECT_EQ(bar->panelRect(2).right(), 498);
    EXPECT_EQ(bar->panelRect(3), QRect());
    EXPECT_EQ(bar->panelRect(-1), QRect());
}

TEST(AdvStatusBar, PanelAtAndSimplePanel)
{
    auto bar = threePanels();
    EXPECT_EQ(bar->panelAt(QPoint(50, 10)), 0);
    EXPECT_EQ(bar->panelAt(QPoint(120, 10)), 1);
    EXPECT_EQ(bar->panelAt(QPoint(399, 10)), 2);
    // x = 99 lies between frame [0, 98) and the next frame at 100, so it hits no panel.
    EXPECT_EQ(bar->panelAt(QPoint(99, 10)), -1); // the gap
    bar->setSimplePanel(true);
    EXPECT_EQ(bar->panelRect(0), QRect());
    EXPECT_EQ(bar->panelAt(QPoint(50, 10)), -1);
}

TEST(AdvStatusBar, HoldsChildControlsOverAPanel)
{
    auto bar = threePanels();
    auto* lamp = new QLabel(bar.get());
    const QRect r = bar->panelRect(1);
    lamp->setGeometry(r.left() + 2, r.top() + 1, 12, 13);
    EXPECT_EQ(lamp->parentWidget(), bar.get());
    EXPECT_TRUE(r.contains(lamp->geometry()));
}

TEST(AdvStatusBar, PaintsTextInItsPanelAndBevels)
{
    auto bar = threePanels();
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Dark, QColor(128, 128, 128));
    pal.setColor(QPalette::Light, Qt::white);
    bar->setPalette(pal);
    bar->setPanelText(1, u"MMMM"_s);
    const QImage img = bar->grab().toImage();
    auto darkIn = [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(img.pixel(x, y)) < 100)
                    return true;
        return false;
    };
    EXPECT_TRUE(darkIn(bar->panelRect(1)));
    EXPECT_FALSE(darkIn(bar->panelRect(0)));
    EXPECT_FALSE(darkIn(bar->panelRect(2)));
    // A lowered bevel: shadow on the top edge of the frame.
    EXPECT_EQ(QColor(img.pixel(50, 2)), QColor(128, 128, 128));
}
