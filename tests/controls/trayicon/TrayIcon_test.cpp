/*
 * Tests the tray icon through a scripted backend and a bus that is not connected, so no desktop is
 * needed and every signal arrives synchronously. The fixture logs mouse and click signals as short
 * tokens, so each check covers order as well as count. Timers are advanced by tick instead of
 * being waited on. Balloons fall back to the tray's own messages because no notification service
 * can be reached.
 */
#include "controls/trayicon/TrayIcon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTextDocument>
#include <QWidget>

#include "controls/trayicon/TrayBackend.h"
#include "tests/controls/trayicon/ScriptedTray.h"

using namespace Qt::StringLiterals;

namespace {

// A bus that is not connected: balloons fall back to the tray's own.
QDBusConnection noBus()
{
    // No connection is ever opened under this name, so the connection reports itself as not
    // connected.
    return QDBusConnection(u"qrv-no-bus"_s);
}

struct Fixture {
    Fixture()
    {
        auto b = std::make_unique<ScriptedTray>();
        tray = b.get();
        // The backend is moved into the icon, which owns it from here on; tray stays a raw pointer
        // that is valid only while icon lives.
        icon = std::make_unique<TTrayIcon>(nullptr, std::move(b), noBus());
        // The icon goes with the fixture, so it is the receiver of what writes the fixture's log.
        QObject::connect(icon.get(), &TTrayIcon::OnClick, icon.get(), [this] { log += u"click "_s; });
        // For example, a left press appends "downL " and a right release appends "upR ".
        QObject::connect(icon.get(), &TTrayIcon::OnMouseDown, icon.get(),
            [this](TTrayIcon::Button b) { log += u"down"_s + name(b) + u' '; });
        QObject::connect(icon.get(), &TTrayIcon::OnMouseUp, icon.get(),
            [this](TTrayIcon::Button b) { log += u"up"_s + name(b) + u' '; });
    }
    static QString name(TTrayIcon::Button b)
    {
        // Any button other than Left and Right maps to M.
        return b == TTrayIcon::Button::Left ? u"L"_s : b == TTrayIcon::Button::Right ? u"R"_s : u"M"_s;
    }
    void withDblClick()
    {
        // Not connected in the constructor, because whether a double-click receiver exists changes
        // when single clicks fire; each test opts in.
        QObject::connect(icon.get(), &TTrayIcon::OnDblClick, icon.get(), [this] { log += u"dbl "_s; });
    }
    ScriptedTray* tray;
    std::unique_ptr<TTrayIcon> icon;
    QString log;
};

} // namespace

// With no double-click receiver, a Trigger emits down, click and up at once, click before up, and
// leaves no timer running.
TEST(TrayIcon, ClickWithoutDoubleClickHandlerFiresAtOnce)
{
    Fixture f;
    f.tray->press(QSystemTrayIcon::Trigger);
    EXPECT_EQ(f.log, u"downL click upL "_s);
    EXPECT_FALSE(f.icon->clickTimer().isRunning());
}

// With a receiver, the click is held back for the system double-click interval and fires only on
// tick, after up.
TEST(TrayIcon, SingleClickWaitsForTheDoubleClickTime)
{
    Fixture f;
    f.withDblClick();
    f.tray->press(QSystemTrayIcon::Trigger);
    EXPECT_EQ(f.log, u"downL upL "_s);
    EXPECT_TRUE(f.icon->clickTimer().isRunning());
    EXPECT_EQ(f.icon->clickTimer().interval(), QApplication::doubleClickInterval());
    f.icon->clickTimer().tick();
    EXPECT_EQ(f.log, u"downL upL click "_s);
    EXPECT_FALSE(f.icon->clickTimer().isRunning());
}

// Whether a single click waits follows whether a double click has a receiver now.
TEST(TrayIcon, ClickFiresAtOnceAgainOnceTheDoubleClickReceiverIsGone)
{
    // The receiver's scope ends after the first press, which disconnects OnDblClick, so the second
    // press takes the immediate path.
    Fixture f;
    {
        QObject receiver;
        QObject::connect(f.icon.get(), &TTrayIcon::OnDblClick, &receiver, [] {});
        f.tray->press(QSystemTrayIcon::Trigger);
        EXPECT_EQ(f.log, u"downL upL "_s);
        f.icon->clickTimer().tick();
        EXPECT_EQ(f.log, u"downL upL click "_s);
    }
    f.log.clear();
    f.tray->press(QSystemTrayIcon::Trigger);
    EXPECT_EQ(f.log, u"downL click upL "_s);
    EXPECT_FALSE(f.icon->clickTimer().isRunning());
}

TEST(TrayIcon, DoubleClickFiresOnlyTheDoubleClick)
{
    Fixture f;
    f.withDblClick();
    f.tray->press(QSystemTrayIcon::Trigger);
    // The DoubleClick that arrives while the timer runs drops the pending click: the tick adds
    // nothing, and the log holds a second up for the double press.
    f.tray->press(QSystemTrayIcon::DoubleClick);
    f.icon->clickTimer().tick();
    EXPECT_EQ(f.log, u"downL upL dbl upL "_s);
    // The next single click is reported again.
    f.log.clear();
    f.tray->press(QSystemTrayIcon::Trigger);
    f.icon->clickTimer().tick();
    EXPECT_EQ(f.log, u"downL upL click "_s);
}

TEST(TrayIcon, DoubleClickRunsTheMenusDefaultItemUnlessLeftPopup)
{
    // Each pass uses a fresh fixture. With leftPopup set, the default action is not expected to
    // run on a double click; otherwise it runs once.
    for (bool leftPopup : { false, true }) {
        SCOPED_TRACE(leftPopup);
        Fixture f;
        f.withDblClick();
        QMenu menu;
        int ran = 0;
        QAction* first = menu.addAction(u"Show"_s);
        QObject::connect(first, &QAction::triggered, [&] { ++ran; });
        menu.setDefaultAction(first);
        f.icon->setPopupMenu(&menu);
        f.icon->setLeftPopup(leftPopup);
        f.tray->press(QSystemTrayIcon::DoubleClick);
        // Closes the menu in case the press opened it, so the next pass starts clean.
        menu.hide();
        EXPECT_EQ(ran, leftPopup ? 0 : 1);
    }
}

TEST(TrayIcon, RightButtonPopsUpTheMenuBetweenDownAndUp)
{
    Fixture f;
    QMenu menu;
    menu.addAction(u"Exit"_s);
    f.icon->setPopupMenu(&menu);
    bool shownAtUp = false;
    QObject receiver; // destroyed before the menu and the flag it uses
    // Reads the menu's visibility at the right button's up, which shows that the menu was already
    // open before OnMouseUp fired.
    QObject::connect(f.icon.get(), &TTrayIcon::OnMouseUp, &receiver, [&](TTrayIcon::Button b) {
        if (b == TTrayIcon::Button::Right)
            shownAtUp = menu.isVisible();
    });
    f.tray->press(QSystemTrayIcon::Context);
    EXPECT_TRUE(shownAtUp);
    menu.hide();

    // Without the automatic popup the menu stays closed.
    f.icon->setAutoPopup(false);
    f.tray->press(QSystemTrayIcon::Context);
    EXPECT_FALSE(menu.isVisible());
}

TEST(TrayIcon, LeftPopupOpensTheMenuOnTheLeftButton)
{
    Fixture f;
    QMenu menu;
    menu.addAction(u"Exit"_s);
    f.icon->setPopupMenu(&menu);
    // The first Trigger leaves the menu closed, so only the leftPopup setting makes the left
    // button open it.
    f.tray->press(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(menu.isVisible());
    f.icon->setLeftPopup(true);
    f.tray->press(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

TEST(TrayIcon, MiddleButtonAndDisabledIcon)
{
    Fixture f;
    f.tray->press(QSystemTrayIcon::MiddleClick);
    EXPECT_EQ(f.log, u"downM upM "_s);
    f.log.clear();
    // A disabled icon reports nothing for either button.
    f.icon->setEnabled(false);
    f.tray->press(QSystemTrayIcon::Trigger);
    f.tray->press(QSystemTrayIcon::Context);
    EXPECT_EQ(f.log, QString());
}

TEST(TrayIcon, TextCutsByCodePoints)
{
    // One code point, stored as a surrogate pair of two UTF-16 units.
    const QString smiley = QString::fromUcs4(U"\U0001F600");
    struct Case {
        QString text;
        int max;
        QString expected;
    } cases[] = {
        { QString(200, u'h'), TTrayIcon::kHintMax, QString(127, u'h') },
        { QString(80, u't'), TTrayIcon::kBalloonTitleMax, QString(63, u't') },
        { QString(300, u'x'), TTrayIcon::kBalloonTextMax, QString(255, u'x') },
        { u"short"_s, 127, u"short"_s },
        { smiley.repeated(3), 2, smiley.repeated(2) }, // never half a pair
        { u"a"_s + smiley, 1, u"a"_s },
        { QString(), 10, QString() },
    };
    // Three smileys cut to 2 keep two whole pairs, so max counts code points, not UTF-16 units.
    // "a" plus a smiley cut to 1 keeps "a" alone, and an empty text stays empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        EXPECT_EQ(TTrayIcon::cutText(c.text, c.max), c.expected);
    }
}

TEST(TrayIcon, HintIsCutAndShownAsPlainText)
{
    Fixture f;
    // 200 characters reach the tray as 127.
    f.icon->setHint(QString(200, u'h'));
    EXPECT_EQ(f.tray->tip, QString(127, u'h'));
    f.icon->setShowHint(false);
    EXPECT_EQ(f.tray->tip, QString());
    f.icon->setShowHint(true);
    // A host name that looks like markup must show as it stands.
    f.icon->setHint(u"<b>evil</b>.example"_s);
    // The tip is still taken for rich text, so the tray would render it as markup; the check below
    // is that the rendered plain text equals the input, which holds only if the tags were escaped.
    EXPECT_TRUE(Qt::mightBeRichText(f.tray->tip));
    QTextDocument doc;
    doc.setHtml(f.tray->tip);
    EXPECT_EQ(doc.toPlainText().trimmed(), u"<b>evil</b>.example"_s);
}

TEST(TrayIcon, IconVisibleAndIconReachTheTray)
{
    Fixture f;
    QPixmap pm(16, 16);
    pm.fill(Qt::red);
    f.icon->setIcon(QIcon(pm));
    f.icon->setIconVisible(true);
    EXPECT_TRUE(f.tray->visible);
    EXPECT_FALSE(f.tray->icon.isNull());
    f.icon->setIconVisible(false);
    EXPECT_FALSE(f.tray->visible);
}

TEST(TrayIcon, BalloonFallsBackToTheTrayWithoutNotificationService)
{
    Fixture f;
    int shown = 0, hidden = 0, clicked = 0;
    QObject receiver; // destroyed before the counters it writes
    QObject::connect(f.icon.get(), &TTrayIcon::OnBalloonHintShow, &receiver, [&] { ++shown; });
    QObject::connect(f.icon.get(), &TTrayIcon::OnBalloonHintHide, &receiver, [&] { ++hidden; });
    QObject::connect(f.icon.get(), &TTrayIcon::OnBalloonHintClick, &receiver, [&] { ++clicked; });
    // Title of 80 characters is cut to 63, both \r\r and \r\n become a single newline, icon 2
    // becomes Warning, and a timeout of 5 becomes 5000 ms.
    f.icon->showBalloonHint(QString(80, u't'), u"line1\r\rline2\r\nline3"_s + QString(300, u'x'), 2, 5);
    ASSERT_EQ(f.tray->messages.size(), 1u);
    const auto& m = f.tray->messages[0];
    EXPECT_EQ(m.title, QString(63, u't'));
    EXPECT_TRUE(m.text.startsWith(u"line1\nline2\nline3xx"_s));
    EXPECT_EQ(m.icon, QSystemTrayIcon::Warning);
    EXPECT_EQ(m.msecs, 5000);
    EXPECT_EQ(shown, 1);
    // Emitting messageClicked by hand stands for a click on the tray's balloon.
    emit f.tray->messageClicked();
    EXPECT_EQ(clicked, 1);

    f.icon->showBalloonHint(u"t"_s, u"x"_s, 1, 5);
    f.icon->hideBalloonHint();
    // The second show adds message 1 and the hide adds message 2 with empty text; hidden counts
    // only the hide.
    ASSERT_EQ(f.tray->messages.size(), 3u);
    EXPECT_TRUE(f.tray->messages[2].text.isEmpty()); // the empty balloon takes the last one down
    EXPECT_EQ(hidden, 1);
}

TEST(TrayIcon, NoBalloonWithoutTrayOrService)
{
    Fixture f;
    // With no tray and no service, nothing reaches the tray and OnBalloonHintShow stays silent.
    f.tray->available = false;
    int shown = 0;
    QObject receiver; // destroyed before the counter it writes
    QObject::connect(f.icon.get(), &TTrayIcon::OnBalloonHintShow, &receiver, [&] { ++shown; });
    f.icon->showBalloonHint(u"t"_s, u"x"_s, 1, 5);
    EXPECT_TRUE(f.tray->messages.empty());
    EXPECT_EQ(shown, 0);
}

TEST(TrayIcon, BalloonBodyTexts)
{
    struct Case {
        QString in;
        bool markup;
        QString out;
    } cases[] = {
        { u"a\r\rb"_s, false, u"a\nb"_s },
        { u"a\r\nb"_s, false, u"a\nb"_s },
        { u"a\rb"_s, false, u"a\nb"_s },
        { u"<i>host</i> & co"_s, false, u"<i>host</i> & co"_s },
        { u"<i>host</i> & co"_s, true, u"&lt;i&gt;host&lt;/i&gt; &amp; co"_s },
        { u"\"q\"\r\n"_s, true, u"&quot;q&quot;\n"_s },
    };
    // Line breaks are turned into single newlines whether or not markup is set; only with markup
    // set are angle brackets, ampersands and double quotes turned into entities.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(TTrayBalloon::bodyText(c.in, c.markup), c.out);
    }
    // 0 gives no icon name, and 1 to 3 give the freedesktop dialog icon names.
    EXPECT_EQ(TTrayBalloon::iconName(0), QString());
    EXPECT_EQ(TTrayBalloon::iconName(1), u"dialog-information"_s);
    EXPECT_EQ(TTrayBalloon::iconName(2), u"dialog-warning"_s);
    EXPECT_EQ(TTrayBalloon::iconName(3), u"dialog-error"_s);
}

TEST(TrayIcon, IconCyclingWalksTheListAndWraps)
{
    Fixture f;
    QList<QIcon> icons;
    for (auto c : { Qt::red, Qt::green, Qt::blue }) {
        QPixmap pm(8, 8);
        pm.fill(c);
        icons << QIcon(pm);
    }
    f.icon->setIconList(icons);
    // 9 is past the end of the three-entry list.
    f.icon->setIconIndex(9);
    EXPECT_EQ(f.icon->iconIndex(), 2); // clamped to the last entry
    std::vector<int> next;
    QObject receiver; // destroyed before the list it fills
    QObject::connect(f.icon.get(), &TTrayIcon::OnCycle, &receiver, [&](int n) { next.push_back(n); });
    f.icon->setCycleInterval(1000);
    // Turning cycling on resets the index to 0 and starts the cycle timer.
    f.icon->setCycleIcons(true);
    EXPECT_EQ(f.icon->iconIndex(), 0);
    EXPECT_TRUE(f.icon->cycleTimer().isRunning());
    const QIcon* shownIcons[] = { &icons[0], &icons[1], &icons[2], &icons[0] };
    // Each tick puts the icon at the current index on the tray, then reports the next index:
    // showing 0, 1, 2, 0 emits 1, 2, 0, 1, wrapping after the last entry. Icons are compared by
    // cacheKey.
    for (const QIcon* expected : shownIcons) {
        f.icon->cycleTimer().tick();
        EXPECT_EQ(f.tray->icon.cacheKey(), expected->cacheKey());
    }
    EXPECT_EQ(next, (std::vector<int> { 1, 2, 0, 1 }));
    f.icon->setCycleIcons(false);
    EXPECT_FALSE(f.icon->cycleTimer().isRunning());
}

TEST(TrayIcon, MinimizeGoesToTheTrayOnlyWhenAsked)
{
    for (bool toTray : { false, true }) {
        SCOPED_TRACE(toTray);
        QWidget owner;
        auto b = std::make_unique<ScriptedTray>();
        ScriptedTray* tray = b.get();
        TTrayIcon icon(&owner, std::move(b), noBus());
        icon.setMinimizeToTray(toTray);
        int fired = 0;
        QObject receiver; // destroyed before the counter it writes
        QObject::connect(&icon, &TTrayIcon::OnMinimizeToTray, &receiver, [&] { ++fired; });
        owner.show();
        // With toTray set, minimizing is expected to hide the owner, show the tray icon and fire
        // OnMinimizeToTray once; without it the owner stays visible and the tray stays hidden.
        owner.setWindowState(Qt::WindowMinimized);
        // The window state change reaches the icon through the event loop.
        QApplication::processEvents();
        EXPECT_EQ(fired, toTray ? 1 : 0);
        EXPECT_EQ(tray->visible, toTray);
        EXPECT_EQ(owner.isVisible(), !toTray);
    }
}

TEST(TrayIcon, StartupMayKeepTheMainWindowHidden)
{
    QWidget owner;
    auto b = std::make_unique<ScriptedTray>();
    ScriptedTray* tray = b.get();
    TTrayIcon icon(&owner, std::move(b), noBus());
    // The handler gets show by reference and clears it, which keeps the owner hidden when it is
    // first shown.
    QObject::connect(&icon, &TTrayIcon::OnStartup, &icon, [](bool& show) { show = false; });
    icon.setIconVisible(true);
    owner.show();
    // With show cleared, loaded() stays false and the owner stays hidden, while the tray icon
    // stays visible.
    EXPECT_FALSE(icon.loaded());
    EXPECT_FALSE(owner.isVisible());
    EXPECT_TRUE(tray->visible);
}
