// The speed button's drop-down menu and hover under real pointer input (xdotool on a private
// desktop, see tests/support/X11Desktop.h): a real pointer grab by the open menu and real
// enter/leave crossings, which the offscreen platform only imitates.
#include "controls/extended/ExCtrls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include "tests/support/X11Desktop.h"

using namespace Qt::StringLiterals;

namespace {

class SpeedButtonDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        QRV_REQUIRE_DESKTOP();
        desktop = X11Desktop::instance();
        host = std::make_unique<QWidget>();
        host->resize(240, 160);
        button = new TExSpeedButton(host.get());
        button->move(30, 30);
        host->show();
        host->activateWindow();
        ASSERT_TRUE(X11Desktop::waitFor([this] { return host->isActiveWindow(); }));
    }
    void TearDown() override { host.reset(); }

    QPoint onButton() const { return button->mapToGlobal(QPoint(6, 6)); }

    X11Desktop* desktop = nullptr;
    std::unique_ptr<QWidget> host;
    TExSpeedButton* button = nullptr;
};

} // namespace

TEST_F(SpeedButtonDesktop, ClickOnTheButtonClosesItsMenuWithoutReopeningIt)
{
    auto* menu = new QMenu(host.get());
    menu->addAction(u"First item"_s);
    menu->addAction(u"Second item"_s);
    button->SetDropDownMenu(menu);
    int shows = 0;
    int clicks = 0;
    QObject::connect(button, &TExSpeedButton::OnClick, button, [&] { ++clicks; });
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&] {
        if (++shows == 1) {
            // Once the menu is up (and holds the pointer), press the button again.
            QTimer::singleShot(100, menu, [&] { desktop->click(onButton()); });
        }
    });
    ASSERT_TRUE(desktop->click(onButton()));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return shows >= 1; }));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return !menu->isVisible() && !button->MenuTracking(); }));
    // The closing press must not open the menu again; give a replay every chance to arrive.
    EXPECT_FALSE(X11Desktop::waitFor([&] { return shows > 1; }, 1500));
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->State(), TExButtonState::rbsUp);
    if (menu->isVisible())
        menu->close();
}

TEST_F(SpeedButtonDesktop, FlatButtonHoverFollowsThePointer)
{
    button->SetFlat(true);
    int enters = 0, leaves = 0;
    QObject::connect(button, &TExSpeedButton::OnMouseEnter, button, [&] { ++enters; });
    QObject::connect(button, &TExSpeedButton::OnMouseLeave, button, [&] { ++leaves; });
    const QPoint away = host->mapToGlobal(QPoint(200, 140));
    auto moveTo = [&](QPoint p) {
        desktop->run(u"xdotool"_s, { u"mousemove"_s, QString::number(p.x()), QString::number(p.y()) });
    };
    moveTo(away);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return !button->MouseInControl(); }));
    moveTo(onButton());
    EXPECT_TRUE(X11Desktop::waitFor([&] { return button->MouseInControl(); }));
    EXPECT_EQ(enters, 1);
    moveTo(away);
    EXPECT_TRUE(X11Desktop::waitFor([&] { return !button->MouseInControl(); }));
    EXPECT_EQ(leaves, 1);
}
