// The tray icon on a real desktop: an XEmbed tray (trayer), a notification server (dunst) on a private
// session bus, and real pointer input (xdotool). See tests/support/X11Desktop.h.
#include "controls/trayicon/TrayIcon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>

#include "controls/trayicon/TrayBackend.h"
#include "tests/support/X11Desktop.h"

using namespace Qt::StringLiterals;

namespace {

QIcon redIcon()
{
    QPixmap pm(22, 22);
    pm.fill(Qt::red);
    return QIcon(pm);
}

// The toolkit's window of the tray icon (the one the tray embeds).
QWidget* trayWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return w;
    }
    return nullptr;
}

// Where the icon really is: asked of the X server, since the toolkit does not follow the tray's moves.
QRect iconRect()
{
    QWidget* w = trayWindow();
    return w ? X11Desktop::instance()->windowGeometry(w->winId()) : QRect();
}

// Docked: the icon's window sits inside the tray's window, on screen.
bool docked()
{
    QWidget* w = trayWindow();
    if (!w)
        return false;
    X11Desktop* desktop = X11Desktop::instance();
    const quintptr parent = desktop->windowParent(w->winId());
    const QRect r = desktop->windowGeometry(w->winId());
    return parent != 0 && parent != desktop->rootWindow() && r.width() > 1
        && QApplication::primaryScreen()->geometry().contains(r.center());
}

int displayedCount()
{
    int rc = -1;
    const QString out = X11Desktop::instance()->run(u"dunstctl"_s, { u"count"_s, u"displayed"_s }, &rc);
    return rc == 0 ? out.trimmed().toInt() : -1;
}

class TrayIconDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        QRV_REQUIRE_DESKTOP();
        desktop = X11Desktop::instance();
        icon = std::make_unique<TTrayIcon>(nullptr);
        icon->setIcon(redIcon());
        icon->setHint(u"Quorvel"_s);
        QObject::connect(icon.get(), &TTrayIcon::OnClick, icon.get(), [this] { ++clicks; });
    }
    void TearDown() override
    {
        icon.reset();
        if (desktop)
            desktop->run(u"dunstctl"_s, { u"close-all"_s });
    }
    // Shows the icon and waits until the tray has embedded it.
    void dock()
    {
        ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
        icon->setIconVisible(true);
        ASSERT_TRUE(X11Desktop::waitFor([&] { return docked(); })) << "icon not docked";
        // The tray may still move the icon while it lays itself out after the embedding (more so on a
        // loaded machine): a click is aimed once the icon has held still for a moment.
        QRect last;
        QElapsedTimer still;
        ASSERT_TRUE(X11Desktop::waitFor([&] {
            const QRect r = iconRect();
            if (r != last || !still.isValid()) {
                last = r;
                still.start();
                return false;
            }
            return still.elapsed() >= 300;
        }));
    }
    // Waits until a held-back single click is settled either way.
    void settleClickTimer()
    {
        ASSERT_TRUE(X11Desktop::waitFor([&] { return !icon->clickTimer().isRunning(); }));
    }

    X11Desktop* desktop = nullptr;
    std::unique_ptr<TTrayIcon> icon;
    int clicks = 0;
    int dblClicks = 0;
};

} // namespace

TEST_F(TrayIconDesktop, IconDocksAndAClickArrives)
{
    dock();
    ASSERT_TRUE(desktop->click(iconRect().center()));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return clicks == 1; }));
}

TEST_F(TrayIconDesktop, ClickAndDoubleClickAreToldApart)
{
    dock();
    QObject::connect(icon.get(), &TTrayIcon::OnDblClick, icon.get(), [this] { ++dblClicks; });
    ASSERT_TRUE(desktop->doubleClick(iconRect().center()));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return dblClicks == 1; }));
    settleClickTimer();
    EXPECT_EQ(clicks, 0);

    ASSERT_TRUE(desktop->click(iconRect().center()));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return clicks == 1; }));
    settleClickTimer();
    EXPECT_EQ(dblClicks, 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(TrayIconDesktop, RightClickPopsUpTheMenu)
{
    dock();
    QMenu menu;
    menu.addAction(u"Exit"_s);
    icon->setPopupMenu(&menu);
    std::vector<TTrayIcon::Button> downs;
    QObject receiver; // destroyed before the locals it writes to
    QObject::connect(
        icon.get(), &TTrayIcon::OnMouseDown, &receiver, [&](TTrayIcon::Button b) { downs.push_back(b); });
    ASSERT_TRUE(desktop->click(iconRect().center(), 3));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return menu.isVisible(); }));
    EXPECT_EQ(downs, std::vector<TTrayIcon::Button> { TTrayIcon::Button::Right });
    menu.hide();
    EXPECT_EQ(clicks, 0);
}

TEST_F(TrayIconDesktop, IconComesBackAfterTheTrayRestarts)
{
    dock();
    ASSERT_TRUE(desktop->stopTray());
    EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable() && desktop->trayReady());
    ASSERT_TRUE(desktop->startTray());
    ASSERT_TRUE(X11Desktop::waitFor([&] { return QSystemTrayIcon::isSystemTrayAvailable() && docked(); }));
    ASSERT_TRUE(X11Desktop::waitFor([&] {
        // Re-embedding is asynchronous: click until the new tray hands the click on.
        if (clicks == 0)
            desktop->click(iconRect().center());
        return clicks > 0;
    }));
}

TEST_F(TrayIconDesktop, BalloonShowsAndIsHiddenForReal)
{
    dock();
    int shown = 0, hidden = 0;
    QObject receiver; // destroyed before the locals it writes to
    QObject::connect(icon.get(), &TTrayIcon::OnBalloonHintShow, &receiver, [&] { ++shown; });
    QObject::connect(icon.get(), &TTrayIcon::OnBalloonHintHide, &receiver, [&] { ++hidden; });
    icon->showBalloonHint(u"Quorvel"_s, u"New connection"_s, 1, 30);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return shown == 1; }));
    EXPECT_NE(icon->balloon()->id(), 0u);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return displayedCount() == 1; }));
    icon->hideBalloonHint();
    ASSERT_TRUE(X11Desktop::waitFor([&] { return hidden == 1; }));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return displayedCount() == 0; }));
}

TEST_F(TrayIconDesktop, HideRightAfterShowTakesTheBalloonDown)
{
    dock();
    int hidden = 0;
    QObject receiver; // destroyed before the locals it writes to
    QObject::connect(icon.get(), &TTrayIcon::OnBalloonHintHide, &receiver, [&] { ++hidden; });
    icon->showBalloonHint(u"Quorvel"_s, u"first"_s, 1, 30);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return icon->balloon()->id() != 0; }));
    // The second Notify is still on its way when the hide comes.
    icon->showBalloonHint(u"Quorvel"_s, u"second"_s, 1, 30);
    icon->hideBalloonHint();
    ASSERT_TRUE(X11Desktop::waitFor([&] { return hidden == 1; }));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return displayedCount() == 0; }));
}

TEST_F(TrayIconDesktop, ABalloonShownBeforeTheLastIsTakenReplacesIt)
{
    dock();
    int shown = 0;
    QObject receiver; // destroyed before the locals it writes to
    QObject::connect(icon.get(), &TTrayIcon::OnBalloonHintShow, &receiver, [&] { ++shown; });
    icon->showBalloonHint(u"Quorvel"_s, u"zero"_s, 1, 30);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return shown == 1; })); // the server's capabilities are known now
    icon->showBalloonHint(u"Quorvel"_s, u"first"_s, 1, 30);
    icon->showBalloonHint(u"Quorvel"_s, u"second"_s, 1, 30); // the first Notify is still on its way
    ASSERT_TRUE(X11Desktop::waitFor([&] { return shown == 3; }));
    EXPECT_EQ(displayedCount(), 1);
    icon->hideBalloonHint();
    EXPECT_TRUE(X11Desktop::waitFor([&] { return displayedCount() == 0; }));
    const QString history = desktop->run(u"dunstctl"_s, { u"history"_s });
    EXPECT_TRUE(history.contains(u"second"_s));
    EXPECT_FALSE(history.contains(u"first"_s));
}

TEST_F(TrayIconDesktop, BalloonClickIsReported)
{
    dock();
    int clicked = 0, shown = 0;
    QObject receiver; // destroyed before the locals it writes to
    QObject::connect(icon.get(), &TTrayIcon::OnBalloonHintShow, &receiver, [&] { ++shown; });
    QObject::connect(icon.get(), &TTrayIcon::OnBalloonHintClick, &receiver, [&] { ++clicked; });
    icon->showBalloonHint(u"Quorvel"_s, u"Click me"_s, 2, 30);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return shown == 1 && displayedCount() == 1; }));
    int rc = -1;
    desktop->run(u"dunstctl"_s, { u"action"_s, u"0"_s }, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(X11Desktop::waitFor([&] { return clicked == 1; }));
}

TEST_F(TrayIconDesktop, DismissedBalloonIsHiddenAndExpiredOneTimesOut)
{
    dock();
    int shown = 0, hidden = 0, timedOut = 0;
    QObject receiver; // destroyed before the locals it writes to
    QObject::connect(icon.get(), &TTrayIcon::OnBalloonHintShow, &receiver, [&] { ++shown; });
    QObject::connect(icon.get(), &TTrayIcon::OnBalloonHintHide, &receiver, [&] { ++hidden; });
    QObject::connect(icon.get(), &TTrayIcon::OnBalloonHintTimeout, &receiver, [&] { ++timedOut; });
    icon->showBalloonHint(u"Quorvel"_s, u"Dismiss me"_s, 3, 30);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return shown == 1 && displayedCount() == 1; }));
    desktop->run(u"dunstctl"_s, { u"close"_s });
    ASSERT_TRUE(X11Desktop::waitFor([&] { return hidden == 1; }));

    icon->showBalloonHint(u"Quorvel"_s, u"Going soon"_s, 1, 1);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return timedOut == 1; }, 15000));
    EXPECT_EQ(hidden, 1);
}

TEST_F(TrayIconDesktop, MarkupInABalloonIsShownAsText)
{
    dock();
    int shown = 0, hidden = 0;
    QObject receiver; // destroyed before the locals it writes to
    QObject::connect(icon.get(), &TTrayIcon::OnBalloonHintShow, &receiver, [&] { ++shown; });
    QObject::connect(icon.get(), &TTrayIcon::OnBalloonHintHide, &receiver, [&] { ++hidden; });
    icon->showBalloonHint(u"<i>T</i> &amp; x"_s, u"<b>evil</b>.example & co"_s, 1, 30);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return shown == 1; }));
    EXPECT_TRUE(icon->balloon()->bodyMarkup()); // dunst reads markup in the body
    icon->hideBalloonHint();
    ASSERT_TRUE(X11Desktop::waitFor([&] { return hidden == 1; }));
    // What the server renders is markup that shows the text as it stands, tags and all.
    const QString history = desktop->run(u"dunstctl"_s, { u"history"_s });
    EXPECT_TRUE(history.contains(u"&lt;b&gt;evil&lt;/b&gt;.example &amp; co\""_s)) << history.toStdString();
    // The summary is plain text by the protocol: it arrives as it stands and the server escapes it.
    EXPECT_TRUE(history.contains(u"\"<i>T</i> &amp; x\""_s)) << history.toStdString();
    EXPECT_TRUE(history.contains(u"<b>&lt;i&gt;T&lt;/i&gt; &amp;amp; x</b>"_s)) << history.toStdString();
}

// The toolkit's balloon window, when one is on screen.
static QWidget* visibleBalloon()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qstrcmp(w->metaObject()->className(), "QBalloonTip") == 0 && w->isVisible())
            return w;
    }
    return nullptr;
}

TEST_F(TrayIconDesktop, WithoutNotificationServiceTheTraysOwnBalloonIsUsed)
{
    dock();
    ASSERT_TRUE(desktop->stopNotifications());
    int shown = 0, hidden = 0, clicked = 0;
    QObject receiver; // destroyed before the locals it writes to
    QObject::connect(icon.get(), &TTrayIcon::OnBalloonHintShow, &receiver, [&] { ++shown; });
    QObject::connect(icon.get(), &TTrayIcon::OnBalloonHintHide, &receiver, [&] { ++hidden; });
    QObject::connect(icon.get(), &TTrayIcon::OnBalloonHintClick, &receiver, [&] { ++clicked; });

    icon->showBalloonHint(u"Quorvel"_s, u"No daemon"_s, 1, 30);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return shown == 1 && visibleBalloon(); }));
    icon->hideBalloonHint(); // an empty balloon takes it down
    ASSERT_TRUE(X11Desktop::waitFor([&] { return !visibleBalloon(); }));
    EXPECT_EQ(hidden, 1);

    icon->showBalloonHint(u"Quorvel"_s, u"Click me"_s, 1, 30);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return shown == 2 && visibleBalloon(); }));
    QWidget* balloon = visibleBalloon();
    ASSERT_TRUE(desktop->click(balloon->mapToGlobal(balloon->rect().center())));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return clicked == 1; }));
    EXPECT_TRUE(desktop->startNotifications());
}
