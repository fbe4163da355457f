// The Options dialog on a real X desktop: opened by a real click on the toolbar's Options button,
// every page reached by a real click on its node, each page fitting a 1024 x 768 screen and kept as a
// screenshot for review (screenshots/options_<page>.png in the build tree), digits typed into the
// port field, and Cancel clicked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "core/WebPassword.h"
#include "rules/unRules.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11Desktop.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/options/ConnectionTablePage.h"
#include "ui/options/RemoteAccessPage.h"
#include "ui/unOptions.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"

using namespace Qt::StringLiterals;
using namespace MainWindowFixture;
using namespace MainWindowParts;

namespace {
// Adds nothing to MainWindowTest; the test uses its window, program and home.
class OptionsX11Test : public MainWindowTest { };

// Lower-cases a node's caption and turns spaces into underscores, so "Connection Table" gives
// options_connection_table.png; the copy keeps the caller's string unchanged.
QString fileNameOf(const QString& node)
{
    return QString(node).toLower().replace(u' ', u'_');
}
} // namespace

TEST_F(OptionsX11Test, EveryPageFromRealClicksFitsTheScreenAndIsKept)
{
    QRV_REQUIRE_DESKTOP();
    X11Desktop& desktop = *X11Desktop::instance();
    // Something on every page: the machine's name and address, a set password, a rule, a program.
    program->facts().setLocalHostName(u"monitor"_s);
    program->facts().setLocalAddress(u"192.168.1.20"_s);
    TestSettings().wsPasswordHash = WebPassword::hash(u"web"_s, 1000);
    auto rule = std::make_unique<TRule>();
    rule->ipTrig = u"anyone"_s;
    rule->rportTrig = 25;
    rule->msgAlertTxt = u"Mail is going out"_s;
    rule->enabled = true;
    RuleList().Add(std::move(rule));
    QFile programs(home.home() + u"programs.ini"_s);
    ASSERT_TRUE(programs.open(QIODevice::WriteOnly));
    programs.write("[Programs]\r\nTop=/usr/bin/top\r\nManual=https://example.org/manual\r\n");
    programs.close();
    programs.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Taken after all the setup above, so only changes made through the dialog can make the
    // comparison at the end fail.
    const SettingsValues before = TestSettings();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QDir().mkpath(TestBinaryDir() + QStringLiteral("/screenshots"));

    // The walk runs inside the dialog's own event loop, once it shows.
    QStringList visited;
    QStringList tooLarge;
    QString typed;
    bool gridBoxToggled = false;
    bool done = false;
    // Every 50 ms the timer looks for the modal Options dialog; it stops at the first find, so the
    // walk runs once. If the dialog never gets exposed, done stays false and the wait for it fails
    // after 120 seconds.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* options = qobject_cast<TfrmOptions*>(QApplication::activeModalWidget());
        if (!options)
            return;
        poll.stop();
        if (!QTest::qWaitForWindowExposed(options))
            return;
        // Each top-level node is clicked at its centre, and its page number comes from its
        // Qt::UserRole data. A failed click, or a page that does not switch within 10 seconds,
        // ends the walk, so the later pages are missing from visited.
        for (int i = 0; i < options->tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* node = options->tree->topLevelItem(i);
            const int page = node->data(0, Qt::UserRole).toInt();
            const QPoint at
                = options->tree->viewport()->mapToGlobal(options->tree->visualItemRect(node).center());
            if (!desktop.click(at)
                || !X11Desktop::waitFor([&] { return options->currentPage() == page; }, 10000))
                break;
            // Gives the new page time to lay out and paint before it is measured and grabbed.
            QTest::qWait(100);
            // The page at the size its layout needs, and the dialog as shown, fit the screen.
            const QSize needed = options->minimumSizeHint();
            // expandedTo keeps at least the client size while the window manager has not yet
            // reported the frame.
            const QSize frame = options->frameGeometry().size().expandedTo(options->size());
            if (needed.width() > 1024 || needed.height() > 768 || frame.width() > 1024
                || frame.height() > 768)
                tooLarge << node->text(0) + u": needs "_s + QString::number(needed.width()) + u"x"_s
                        + QString::number(needed.height()) + u", shown "_s + QString::number(frame.width())
                        + u"x"_s + QString::number(frame.height());
            // The grab takes the client rectangle from the whole screen (window 0), so it shows
            // what the server composed. A page counts as visited only if its screenshot was taken
            // and saved.
            const QRect area(options->mapToGlobal(QPoint(0, 0)), options->size());
            const QImage shot = QGuiApplication::primaryScreen()
                                    ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                    .toImage();
            if (!shot.isNull()
                && shot.save(TestBinaryDir() + QStringLiteral("/screenshots/options_")
                    + fileNameOf(node->text(0)) + u".png"_s))
                visited << node->text(0);

            // The click lands 8 pixels from the check box's left edge, at half its height. It
            // counts only if the checked state ends up different from before the click.
            if (page == TfrmOptions::ConnectionTablePage) {
                const bool was = options->page<TConnectionTablePage>()->chkGridLines->isChecked();
                desktop.click(options->page<TConnectionTablePage>()->chkGridLines->mapToGlobal(
                    QPoint(8, options->page<TConnectionTablePage>()->chkGridLines->height() / 2)));
                gridBoxToggled = X11Desktop::waitFor(
                    [&] { return options->page<TConnectionTablePage>()->chkGridLines->isChecked() != was; },
                    10000);
            }
            // Typing "8a0x8" must leave "808", so the letters are dropped; typed records whatever
            // the field holds, even when the wait times out.
            if (page == TfrmOptions::RemoteAccessPage) {
                QLineEdit* port = options->page<TRemoteAccessPage>()->edWSporttouse;
                desktop.click(port->mapToGlobal(port->rect().center()));
                X11Desktop::waitFor([&] { return port->hasFocus(); }, 10000);
                port->clear();
                desktop.run(u"xdotool"_s, { u"type"_s, u"--delay"_s, u"30"_s, u"8a0x8"_s });
                X11Desktop::waitFor([&] { return port->text() == u"808"_s; }, 10000);
                typed = port->text();
            }
        }
        // Cancel is clicked even when the walk ended early, so the dialog's event loop returns and
        // done is set.
        desktop.click(options->btnCancel->mapToGlobal(options->btnCancel->rect().center()));
        X11Desktop::waitFor([&] { return !options->isVisible(); }, 10000);
        done = true;
    });
    poll.start();

    ASSERT_TRUE(desktop.click(
        toolbarButton(window, "tb4")->mapToGlobal(toolbarButton(window, "tb4")->rect().center())));
    // The 120 seconds cover ten pages, each with several waits of up to 10 seconds.
    ASSERT_TRUE(X11Desktop::waitFor([&] { return done; }, 120000));
    EXPECT_EQ(visited,
        (QStringList { u"General"_s, u"Connection Table"_s, u"Friendly Names"_s, u"Rules"_s, u"Programs"_s,
            u"Viewbar"_s, u"Remote Access"_s, u"Logging"_s, u"Advanced"_s, u"Extra Options"_s }));
    EXPECT_TRUE(tooLarge.isEmpty()) << tooLarge.join(u"; "_s).toStdString();
    EXPECT_TRUE(gridBoxToggled);
    EXPECT_EQ(typed, u"808"_s);
    // Cancel: nothing of it was kept.
    EXPECT_EQ(program->optionsWindow(), nullptr);
    EXPECT_TRUE(TestSettings() == before);
}
