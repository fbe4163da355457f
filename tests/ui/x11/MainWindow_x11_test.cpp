// The main window on a real X desktop, driven by real input: a menu of the menu bar opened and a
// command run from it, a toolbar button clicked, the menu bar reached by keys, typing into the
// port window; the windows' captions as the X server holds them and their texts at the default
// widths.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QKeySequence>
#include <QMenuBar>
#include <QTest>

#include "controls/listview/AdvHeader.h"
#include "controls/smallcontrols/AdvStatusBar.h"
#include "controls/smallcontrols/Clrgrid.h"
#include "framework/widgets/DesignScale.h"
#include "names/forms/unPortInfo.h"
#include "stats/forms/unStats.h"
#include "ui/logic/StatusPanels.h"
#include "ui/unAbout2.h"
#include "ui/unDontShowAgain.h"
#include "ui/unSimpleMessage.h"
#include "ui/unStatBarCust.h"
#include "ui/unTips.h"

#include "tests/support/X11Desktop.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/MainWindowParts.h"
#include "ui/MainStatusArea.h"

using namespace Qt::StringLiterals;
using MainWindowParts::listView;
using namespace MainWindowFixture;
using namespace MainWindowParts;

namespace {
class MainWindowX11Test : public MainWindowTest { };
} // namespace

TEST_F(MainWindowX11Test, FileMenuRefreshAndTheRefreshButtonWithRealClicks)
{
    QRV_REQUIRE_DESKTOP();
    X11Desktop& desktop = *X11Desktop::instance();
    source.tcp.rows = { row(1, 443) };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // A click on "File" opens the menu; a click on its first item refreshes.
    QMenuBar* bar = window->menuBar();
    QAction* file = menu(window, "mnuFile")->menuAction();
    ASSERT_TRUE(desktop.click(bar->mapToGlobal(bar->actionGeometry(file).center())));
    ASSERT_TRUE(X11Desktop::waitFor([this] { return menu(window, "mnuFile")->isVisible(); }, 10000));
    QAction* refresh = act("actRefresh");
    const QPoint item
        = menu(window, "mnuFile")->mapToGlobal(menu(window, "mnuFile")->actionGeometry(refresh).center());
    ASSERT_TRUE(desktop.click(item));
    ASSERT_TRUE(X11Desktop::waitFor([this] { return window->refreshCount() == 1; }, 10000));
    EXPECT_FALSE(menu(window, "mnuFile")->isVisible());
    EXPECT_EQ(ConnectionList().Count(), 1);

    // The Refresh button on the toolbar.
    ASSERT_TRUE(desktop.click(
        toolbarButton(window, "tb1")->mapToGlobal(toolbarButton(window, "tb1")->rect().center())));
    ASSERT_TRUE(X11Desktop::waitFor([this] { return window->refreshCount() == 2; }, 10000));
    QTest::qWait(0);
    EXPECT_EQ(window->refreshCount(), 2); // one click, one refresh
}

namespace {

// A window's title as the X server holds it for the window manager.
QString serverTitle(QWidget* window)
{
    return X11Desktop::instance()
        ->run(u"xprop"_s, { u"-id"_s, QString::number(window->winId()), u"_NET_WM_NAME"_s })
        .trimmed();
}

QString expectedTitle(const QString& caption)
{
    return u"_NET_WM_NAME(UTF8_STRING) = \""_s + caption + u'"';
}

// Sends real keys through the X server (xdotool) to the window that has the input focus.
bool pressKeys(const QStringList& keys)
{
    int rc = -1;
    X11Desktop::instance()->run(u"xdotool"_s, QStringList { u"key"_s, u"--delay"_s, u"30"_s } + keys, &rc);
    return rc == 0;
}

} // namespace

// Regression: the secondary windows showed " — Quorvel Professional 5.2" after their captions (the
// platform appends an application display name to every title); each caption is its own.
TEST_F(MainWindowX11Test, EveryWindowHasExactlyItsOwnCaption)
{
    QRV_REQUIRE_DESKTOP();
    SetProgramNames();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    TfrmTips* tips = ShowTips(program->settings().values(), window, false);
    TfrmAbout2* about = ShowAbout(program->settings().endpoints(), program->facts(), window);
    auto* message = new TfrmSimpleMessage(window);
    message->setMessage(u"Kernel IP routing table"_s, QString(), 473, 394);
    message->show();
    TfrmDontShowAgain info(program->settings(), window);
    info.show();
    TfrmPortInfo& ports = PortInfoForm();
    ports.show();
    TfrmStats* stats = window->statusArea().statsWindow();
    ASSERT_NE(stats, nullptr);
    stats->show();
    MainWindowParts::frmStatCust(window)->show();
    const std::pair<QWidget*, QString> windows[] = {
        { window, u"Quorvel Professional 5.2"_s },
        { tips, u"Quorvel Tips"_s },
        { about, u"About"_s },
        { message, u"Message"_s },
        { &info, u"Information"_s },
        { &ports, u"Port Info"_s },
        { stats, u"Network Statistics"_s },
        { MainWindowParts::frmStatCust(window), u"Customize status bar"_s },
    };
    for (const auto& [shown, caption] : windows) {
        SCOPED_TRACE(caption.toStdString());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        EXPECT_EQ(serverTitle(shown), expectedTitle(caption));
    }
    tips->close();
    about->close();
    message->close();
    ports.hide();
    stats->hide();
    MainWindowParts::frmStatCust(window)->hide();
}

// Regression: at the default widths the texts were cut ("Establis...", "Xmt: 993.8...", "22 total
// connectio..."), as the widths were made for a smaller font. They grow with the desktop's font.
TEST_F(MainWindowX11Test, TheWindowsTextsFitTheirDefaultWidths)
{
    QRV_REQUIRE_DESKTOP();
    const int margin = 8; // a cell's margins on both sides of its text
    source.tcp.rows = { row(1, 443) };
    program->ApplySettings();
    window->listPane().applyColumns();
    window->resize(DesignScale::scaled(QSize(770, 510)));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->tb1Click();

    TAdvListView* lv = listView(window);
    const QFontMetrics list = lv->fontMetrics();
    const struct {
        const char16_t* column;
        QStringList texts;
    } columns[] = {
        { u"Status",
            { u"Established"_s, u"Syn received"_s, u"Listening"_s, u"Close wait"_s, u"Time wait"_s } },
        { u"Age", { u"1 min 5 sec"_s, u"59 min 59 sec"_s } },
        { u"Local Port", { u"Local Port"_s } },
        { u"Remote Port", { u"Remote Port"_s } },
    };
    for (const auto& c : columns) {
        const int width = lv->ColumnWidth(lv->ColumnIndexOfCaption(QString::fromUtf16(c.column)));
        for (const QString& text : c.texts)
            EXPECT_LE(list.horizontalAdvance(text) + margin, width) << text.toStdString();
    }
    const int status = lv->ColumnIndexOfCaption(u"Status"_s);
    EXPECT_EQ(lv->GetCellText(status, 0), u"Established"_s);

    const int number = lv->ColumnIndexOfCaption(u"#"_s);
    EXPECT_LE(
        list.horizontalAdvance(u"9999"_s) + margin + 16, lv->ColumnWidth(number)); // beside the rule icon

    // The status bar's panels hold their longest usual texts.
    const QFontMetrics bar = MainWindowParts::stat(window)->fontMetrics();
    window->statusArea().setPanelText(
        5, StatusPanels::ratesPanelText(1017651, 1017651, 1000)); // 993.80 KB/s each
    window->statusArea().setPanelText(6, u"22 total connections"_s);
    window->statusArea().LayoutStatusPanels();
    // A panel draws its text 2 pixels inside its rectangle on each side.
    for (int panel : { 5, 6 })
        EXPECT_LE(bar.horizontalAdvance(window->statusArea().panelText(panel)),
            MainWindowParts::stat(window)->panelRect(panel).width() - 4)
            << window->statusArea().panelText(panel).toStdString();

    // The statistics window's labels.
    TfrmStats* stats = window->statusArea().statsWindow();
    for (int p = 0; p < StatsPages::kPageCount; ++p) {
        TColorStringGrid* grid = stats->grid(StatsPages::Page(p));
        const QFontMetrics cells = grid->fontMetrics();
        for (int row = 1; row < grid->rowCount(); ++row) {
            const QString label = grid->Cells(1, row);
            EXPECT_LE(cells.horizontalAdvance(label) + margin, grid->columnWidth(1)) << label.toStdString();
        }
    }
}

// Regression: neither Alt nor F10 reached the main menu, whose titles have no mnemonics.
TEST_F(MainWindowX11Test, RealAltAndF10KeysReachTheMenuBar)
{
    QRV_REQUIRE_DESKTOP();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(X11Desktop::waitFor([this] { return QApplication::activeWindow() == window; }, 10000));

    ASSERT_TRUE(pressKeys({ u"F10"_s }));
    ASSERT_TRUE(X11Desktop::waitFor([this] { return menu(window, "mnuFile")->isVisible(); }, 10000));
    ASSERT_TRUE(pressKeys({ u"Escape"_s }));
    ASSERT_TRUE(X11Desktop::waitFor([this] { return !menu(window, "mnuFile")->isVisible(); }, 10000));
    // The menu closed, the bar keeps the keyboard until a second Escape.
    if (window->menuBar()->activeAction()) {
        ASSERT_TRUE(pressKeys({ u"Escape"_s }));
    }
    ASSERT_TRUE(X11Desktop::waitFor([this] { return window->menuBar()->activeAction() == nullptr; }, 10000));

    ASSERT_TRUE(pressKeys({ u"alt"_s }));
    ASSERT_TRUE(X11Desktop::waitFor(
        [this] { return window->menuBar()->activeAction() == menu(window, "mnuFile")->menuAction(); },
        10000));
    ASSERT_TRUE(pressKeys({ u"Right"_s }));
    ASSERT_TRUE(X11Desktop::waitFor(
        [this] { return window->menuBar()->activeAction() == menu(window, "mnuConnection")->menuAction(); },
        10000))
        << (window->menuBar()->activeAction() ? window->menuBar()->activeAction()->text().toStdString()
                                              : "none");
    ASSERT_TRUE(pressKeys({ u"Down"_s }));
    EXPECT_TRUE(X11Desktop::waitFor([this] { return menu(window, "mnuConnection")->isVisible(); }, 10000));
    pressKeys({ u"Escape"_s, u"Escape"_s });
}

// Regression: the menu bar had no Alt+letter access. Each visible title opens from the real keys
// Alt and its letter; a letter that a toolbar button's caption marks too (Help) opens it at every
// press (a key with two owners in the window was taken by each in turn).
TEST_F(MainWindowX11Test, RealAltLettersOpenEachMenuOfTheBar)
{
    QRV_REQUIRE_DESKTOP();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(X11Desktop::waitFor([this] { return QApplication::activeWindow() == window; }, 10000));
    QMenuBar* bar = window->menuBar();
    QList<QKeySequence> toolbarKeys;
    for (const TToolbarButton* b : toolbar(window)->findChildren<TToolbarButton*>())
        toolbarKeys.append(QKeySequence::mnemonic(b->Caption()));
    int opened = 0;
    for (QAction* title : bar->actions()) {
        if (!title->isVisible())
            continue;
        SCOPED_TRACE(title->text().toStdString());
        const QKeySequence key = QKeySequence::mnemonic(title->text());
        ASSERT_FALSE(key.isEmpty());
        QMenu* m = title->menu();
        const int presses = toolbarKeys.contains(key) ? 2 : 1;
        for (int press = 0; press < presses; ++press) {
            ASSERT_TRUE(pressKeys({ key.toString(QKeySequence::PortableText).toLower() }));
            ASSERT_TRUE(X11Desktop::waitFor([m] { return m->isVisible(); }, 10000)) << press;
            ASSERT_TRUE(pressKeys({ u"Escape"_s }));
            ASSERT_TRUE(X11Desktop::waitFor([m] { return !m->isVisible(); }, 10000));
            // The menu closed, the bar keeps the keyboard until a second Escape.
            if (bar->activeAction()) {
                ASSERT_TRUE(pressKeys({ u"Escape"_s }));
            }
            ASSERT_TRUE(X11Desktop::waitFor([bar] { return bar->activeAction() == nullptr; }, 10000));
        }
        ++opened;
    }
    EXPECT_EQ(opened, 8); // File to Help (Debug hides until Shift+F8)
}

// Regression: with the cursor in a filter field, Alt+C and Alt+F typed "cf" into the Protocol filter,
// which then hid every row. Real keys with Alt or Ctrl that open nothing type nothing; a plain key
// still types.
TEST_F(MainWindowX11Test, RealAltKeysTypeNothingIntoAFilterField)
{
    QRV_REQUIRE_DESKTOP();
    SettingsReg().writeString(u"DontShowAgain"_s, u"filterbar"_s, u"1"_s); // no first-use box
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    showRows({ row(1, 443), row(2, 80) }, 0);
    window->listPane().ShowFilterBar(true);
    TAdvListView* lv = listView(window);
    QLineEdit* protocol = lv->advHeader()->filterEdit(lv->ColumnIndexOfCaption(u"Protocol"_s));
    ASSERT_NE(protocol, nullptr);
    ASSERT_TRUE(X11Desktop::waitFor([protocol] { return protocol->isVisible(); }, 10000));
    window->activateWindow();
    ASSERT_TRUE(X11Desktop::waitFor([this] { return QApplication::activeWindow() == window; }, 10000));
    protocol->setFocus();
    ASSERT_TRUE(X11Desktop::waitFor([protocol] { return protocol->hasFocus(); }, 10000));

    ASSERT_TRUE(pressKeys({ u"alt+q"_s, u"alt+j"_s, u"ctrl+alt+w"_s, u"t"_s }));
    ASSERT_TRUE(X11Desktop::waitFor([protocol] { return !protocol->text().isEmpty(); }, 10000));
    EXPECT_EQ(protocol->text().toStdString(), "t"); // the plain key only
    EXPECT_EQ(lv->ItemCount(), 2); // both rows are TCP
    // The program then ends with the focus still in the field (taking the window down crashed so:
    // the field, losing the focus, reported its text to a status bar already gone).
}

// Regression: letters typed into the port window's entry were taken (the filter sat on the line
// edit, which typed keys do not pass through).
TEST_F(MainWindowX11Test, RealTypingPutsOnlyDigitsIntoThePortEntry)
{
    QRV_REQUIRE_DESKTOP();
    TfrmPortInfo& ports = PortInfoForm();
    ports.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ports));
    ports.activateWindow();
    ASSERT_TRUE(X11Desktop::waitFor([&] { return QApplication::activeWindow() == &ports; }, 10000));
    ports.cbPort->setFocus();
    ports.cbPort->lineEdit()->clear();
    int rc = -1;
    X11Desktop::instance()->run(u"xdotool"_s, { u"type"_s, u"--delay"_s, u"30"_s, u"8a0x"_s }, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(X11Desktop::waitFor([&] { return ports.cbPort->currentText() == u"80"_s; }, 10000))
        << ports.cbPort->currentText().toStdString();
    QTest::qWait(100);
    EXPECT_EQ(ports.cbPort->currentText(), u"80"_s);
    ports.hide();
}

TEST_F(MainWindowX11Test, ShiftF8FromTheKeyboardShowsAndHidesTheDebugMenu)
{
    QRV_REQUIRE_DESKTOP();
    X11Desktop& desktop = *X11Desktop::instance();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(X11Desktop::waitFor([this] { return window->isActiveWindow(); }, 10000));
    auto* debug = window->findChild<QMenu*>(u"mnuDebug"_s);
    ASSERT_NE(debug, nullptr);
    EXPECT_FALSE(debug->menuAction()->isVisible());
    const QStringList key = { u"key"_s, u"shift+F8"_s }; // real input (XTEST) to the active window
    int exitCode = -1;
    desktop.run(u"xdotool"_s, key, &exitCode);
    ASSERT_EQ(exitCode, 0);
    EXPECT_TRUE(X11Desktop::waitFor([debug] { return debug->menuAction()->isVisible(); }, 10000));
    desktop.run(u"xdotool"_s, key, &exitCode);
    EXPECT_TRUE(X11Desktop::waitFor([debug] { return !debug->menuAction()->isVisible(); }, 10000));
}
