// The program's texts on a real desktop, in the font it gives (DejaVu Sans on Xvfb with
// fonts-dejavu-core), at the windows' default sizes: each text the user reads whole is measured
// against the room its widget gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include "core/ConnectionTable.h"
#include "core/ProcessNames.h"
#include "framework/widgets/DesignScale.h"
#include "framework/widgets/GuiSeams.h"
#include "names/TraceEngine.h"
#include "names/forms/TTracePage.h"
#include "names/forms/unLookup.h"
#include "rules/RulesData.h"
#include "stats/forms/unWebServ.h"
#include "tests/names/PortDbBuilder.h"
#include "tests/support/X11Desktop.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"
#include "ui/InfoPanel.h"
#include "ui/MainStatusArea.h"
#include "ui/unPrcInfo.h"

using namespace Qt::StringLiterals;
using namespace MainWindowFixture;
using namespace MainWindowParts;

namespace {

// The room a line edit gives its text: its contents less the frame and the text margins.
int textRoom(const QLineEdit* edit)
{
    return edit->contentsRect().width() - edit->textMargins().left() - edit->textMargins().right() - 4;
}

class TextsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (!X11Desktop::instance())
            return;
        // The desktop's font is the one the texts are measured in.
        ASSERT_EQ(QFontInfo(QApplication::font()).family(), u"DejaVu Sans"_s);
        window->resize(DesignScale::scaled(QSize(770, 510)));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
};

// Regression: the Kill command's refusal read "Couldn't kill ...: closing connections needs the
// CAP_NET_ADMIN ca" at the default size. It fits the first panel with the widest address; a message
// too long for the panel is put whole in the panel's tooltip and in the recent messages.
TEST_F(TextsTest, TheKillRefusalFitsAndALongerMessageShowsWhole)
{
    QRV_REQUIRE_DESKTOP();
    TMainStatusArea& area = window->statusArea();
    const QFontMetrics bar = stat(window)->fontMetrics();
    const QRect panel = stat(window)->panelRect(StatusPanels::kMain);
    const QString refusal = u"Couldn't kill 255.255.255.255: "_s + KillFailureText(EPERM);
    window->SetStatusText(refusal);
    EXPECT_LE(bar.horizontalAdvance(area.panelText(StatusPanels::kMain)), panel.width() - 4)
        << area.panelText(StatusPanels::kMain).toStdString();
    EXPECT_FALSE(area.statusTextCut());
    EXPECT_FALSE(program->rulesData().Recent.text().contains(refusal));

    // A rule's refusal names the host: a long name does not fit.
    const QString host = u"a-rather-long-host-name.of-a-department.example-company.example"_s;
    const QString longer = u"Couldn't kill "_s + host + u": "_s + KillFailureText(EPERM);
    window->SetStatusText(longer);
    EXPECT_TRUE(area.statusTextCut());
    EXPECT_GT(bar.horizontalAdvance(area.panelText(StatusPanels::kMain)), panel.width() - 4);
    QHelpEvent help(QEvent::ToolTip, panel.center(), stat(window)->mapToGlobal(panel.center()));
    QApplication::sendEvent(stat(window), &help);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::text() == longer; }, 5000))
        << QToolTip::text().toStdString();
    EXPECT_TRUE(program->rulesData().Recent.text().contains(longer));
    // Once, even when said again.
    window->SetStatusText(longer);
    EXPECT_EQ(program->rulesData().Recent.text().count(longer), 1);
    // A text that fits has no tooltip.
    window->SetStatusText(u"Last Refresh:   9:00:00 AM"_s);
    QApplication::sendEvent(stat(window), &help);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::text().isEmpty() || !QToolTip::isVisible(); }, 5000));
}

// Regression: two of the lookup window's tabs hid behind scroll arrows ("NB Looku"), the whois Query
// box held about nine characters and the trace's Status column cut "Destinati...".
TEST_F(TextsTest, TheLookupWindowShowsEveryTabTheQueryAndTheTraceStatusWhole)
{
    QRV_REQUIRE_DESKTOP();
    TfrmLookup& lookup = program->lookupWindow();
    lookup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lookup));
    QTabBar* tabs = lookup.tabs;
    const QFontMetrics tabFont = tabs->fontMetrics();
    ASSERT_EQ(tabs->count(), 8);
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        const QRect tab = tabs->tabRect(i);
        EXPECT_TRUE(tabs->rect().contains(tab)) << "the tab lies outside the bar";
        EXPECT_LE(tabFont.horizontalAdvance(tabs->tabText(i)), tab.width());
    }
    for (const QToolButton* arrow : tabs->findChildren<QToolButton*>())
        EXPECT_FALSE(arrow->isVisible()) << "a scroll arrow shows";

    tabs->setCurrentIndex(1); // WhoIs
    QCoreApplication::processEvents();
    const QLineEdit* query = lookup.cboWhoisQuery->lineEdit();
    ASSERT_NE(query, nullptr);
    EXPECT_LE(query->fontMetrics().horizontalAdvance(u"www.example-registry.com"_s), textRoom(query));

    tabs->setCurrentIndex(0);
    const QTreeWidget* trace = lookup.findChild<TTracePage*>()->trLv;
    const int margin = 8; // a cell's margins on both sides of its text
    EXPECT_LE(
        trace->fontMetrics().horizontalAdvance(QString::fromUtf16(TraceEngine::kUnreachableStatus)) + margin,
        trace->columnWidth(TTracePage::ColStatus));
    // The columns still fit the list at the window's size.
    int total = 0;
    for (int c = 0; c < TTracePage::ColumnCount; ++c)
        total += trace->columnWidth(c);
    EXPECT_LE(total, trace->viewport()->width());
    lookup.hide();
}

// Regression: the Local Addr column's default width (50) cut every address.
TEST_F(TextsTest, TheLocalAddrColumnHoldsAnAddress)
{
    QRV_REQUIRE_DESKTOP();
    TestColumnSettings().visible[8] = true; // Local Addr, hidden by default
    window->listPane().applyColumns();
    TAdvListView* lv = listView(window);
    const int column = lv->ColumnIndexOfCaption(u"Local Addr"_s);
    const int margin = 8;
    for (const QString& text : { u"255.255.255.255"_s, u"Local Addr"_s })
        EXPECT_LE(lv->fontMetrics().horizontalAdvance(text) + margin, lv->ColumnWidth(column))
            << text.toStdString();
}

// Regression: a small box's title was cut by the frame ("Sec... tr3"): the box is at least as wide
// as its caption in the title's bold face, with room for the frame's icon and buttons.
TEST_F(TextsTest, ASmallBoxIsWideEnoughForItsTitle)
{
    QRV_REQUIRE_DESKTOP();
    const QString caption = u"SecondsToTimeStr3"_s;
    QMessageBox* box = GuiSeams::createMessageBox(u"5 sec"_s, caption, 0, window);
    QInputDialog* input = GuiSeams::createInputBox(caption, u"Enter number of seconds"_s, QString(), window);
    for (QWidget* shown : std::initializer_list<QWidget*> { box, input }) {
        shown->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        QFont bold = shown->font();
        bold.setBold(true);
        // The frame's icon and three buttons take about a hundred pixels beside the title.
        EXPECT_GE(shown->width(), QFontMetrics(bold).horizontalAdvance(caption) + 100)
            << shown->metaObject()->className();
        shown->hide();
    }
    delete box;
    delete input;
}

// A window's frame as the X server holds it: its rectangle in root coordinates grown by the frame
// extents the window manager gives it (_NET_FRAME_EXTENTS: left, right, top, bottom).
QRect frameOnScreen(const QWidget* window)
{
    const QRect client = X11Desktop::instance()->windowGeometry(window->winId());
    const QString out = X11Desktop::instance()->run(
        u"xprop"_s, { u"-id"_s, QString::number(window->winId()), u"_NET_FRAME_EXTENTS"_s });
    const QStringList parts = out.section(u'=', 1).split(u',');
    if (client.isEmpty() || parts.size() != 4)
        return {};
    return client.marginsAdded(QMargins(parts[0].trimmed().toInt(), parts[2].trimmed().toInt(),
        parts[1].trimmed().toInt(), parts[3].trimmed().toInt()));
}

// Regression: the status server's window opened with its bottom edge off a 1280 x 1024 screen (the
// window manager put it below the main window). At its first showing it goes over the middle of the
// main window, wholly on the screen.
TEST_F(TextsTest, TheServerWindowOpensOverTheMainWindowOnTheScreen)
{
    QRV_REQUIRE_DESKTOP();
    program->setStatusServerOptions(u"127.0.0.1"_s, {}, 0);
    TestSettings().wsEnabled = true;
    program->ApplySettings();
    TfrmWebServ* server = program->webServWindow();
    ASSERT_NE(server, nullptr);
    QRect main;
    ASSERT_TRUE(X11Desktop::waitFor([&] { return !(main = frameOnScreen(window)).isEmpty(); }, 5000));
    window->webserv1Click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(server));
    const QRect area = server->screen()->availableGeometry();
    QRect frame;
    ASSERT_TRUE(X11Desktop::waitFor([&] { return !(frame = frameOnScreen(server)).isEmpty(); }, 5000));
    const auto text = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
            + std::to_string(r.height());
    };
    EXPECT_TRUE(area.contains(frame)) << text(frame) << " on " << text(area);
    // Centred over the main window, as far as the screen's edges let it.
    QRect expected = frame;
    expected.moveCenter(main.center());
    expected.moveLeft(std::clamp(expected.left(), area.left(), area.right() + 1 - expected.width()));
    expected.moveTop(std::clamp(expected.top(), area.top(), area.bottom() + 1 - expected.height()));
    EXPECT_LE((frame.topLeft() - expected.topLeft()).manhattanLength(), 6)
        << text(frame) << " over " << text(main) << ", expected at " << text(expected);
}

// Regression: a process field showed the end of a long text ("...n Software Foundation, Inc."),
// not its start.
TEST_F(TextsTest, AProcessFieldShowsTheStartOfALongText)
{
    QRV_REQUIRE_DESKTOP();
    TInfoPanel* panel = infoPanel(window);
    panel->setCurrentPage(TInfoPanel::ProcessPage);
    QCoreApplication::processEvents();
    ProcessDetails details;
    const QString text
        = u"Start of a long text that is much longer than any field of the process page can show "
          u"at once, since it goes on and on past the right edge of the widest field there is"_s;
    details.fileName
        = u"program-with-a-rather-long-name-that-goes-on-and-on-"_s + text.toLower().replace(u' ', u'-');
    details.path = u"/usr/lib/some/rather/deep/folder/"_s + details.fileName;
    details.fileVersion = details.productVersion = u"1:2.38.1-5+deb12u1~"_s + text;
    details.description = details.company = details.productName = details.modified = details.comments
        = details.internalName = details.copyright = text;
    ShowProcessDetails({ panel->edPrcExeFile, panel->edPrcExePath, panel->edFileVersion, panel->edDescription,
                           panel->edCompany, panel->edModified, panel->edProductName, panel->edProductVersion,
                           panel->edCopyright, panel->edInternalName, panel->edComments },
        details);
    for (QLineEdit* field : { panel->edPrcExeFile, panel->edPrcExePath, panel->edFileVersion,
             panel->edDescription, panel->edCompany, panel->edModified, panel->edProductName,
             panel->edProductVersion, panel->edCopyright, panel->edInternalName, panel->edComments }) {
        SCOPED_TRACE(field->objectName().toStdString());
        ASSERT_GT(field->fontMetrics().horizontalAdvance(field->text()), textRoom(field))
            << "not a long text";
        EXPECT_EQ(field->cursorPosition(), 0);
        EXPECT_LE(
            field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), field->contentsRect().left() + 4)
            << "the start is not shown";
    }
}

// Regression: the port page cut its note line at the memo's edge; the system information's columns
// did not line up in a proportional font.
TEST_F(TextsTest, ThePortNoteWrapsAndTheSystemInformationLinesUp)
{
    QRV_REQUIRE_DESKTOP();
    TInfoPanel* panel = infoPanel(window);
    QTemporaryDir dir;
    const QString db = dir.filePath(u"portdb.ppd"_s);
    ASSERT_TRUE(PortDbBuilder::write(db,
        PortDbBuilder()
            .add(443,
                { "https", "", "HTTP over TLS", "", "", "",
                    "\"Web pages sent over TLS; browsers, mail programs and many other programs use it to "
                    "reach servers\"" })
            .bytes()));
    panel->setPortDatabase(db);
    showRows({ row(1, 443) }, 0);
    panel->setCurrentPage(TInfoPanel::PortPage);
    window->UpdateInfoPanel(true);
    QCoreApplication::processEvents();
    QPlainTextEdit* memo = panel->memRemotePortInfo;
    ASSERT_TRUE(memo->toPlainText().contains(u"Web pages sent over TLS"_s));
    const QTextBlock note = memo->document()->lastBlock();
    ASSERT_GT(memo->fontMetrics().horizontalAdvance(note.text()), memo->viewport()->width())
        << "not a long note";
    EXPECT_EQ(memo->horizontalScrollBar()->maximum(), 0) << "the note runs past the memo's edge";

    panel->setCurrentPage(TInfoPanel::SystemPage);
    window->UpdateInfoPanel(true);
    QPlainTextEdit* info = panel->memSysInfo;
    ASSERT_TRUE(QTest::qWaitFor([info] { return !info->toPlainText().isEmpty(); }, 5000));
    EXPECT_TRUE(QFontInfo(info->font()).fixedPitch()) << QFontInfo(info->font()).family().toStdString();
    // Every value starts at the same place: the labels are padded to one length.
    const QFontMetrics metrics = info->fontMetrics();
    QList<int> columns;
    for (const QString& line : info->toPlainText().split(u'\n')) {
        const qsizetype colon = line.indexOf(u": "_s);
        if (colon > 0)
            columns.append(metrics.horizontalAdvance(line.left(colon + 2)));
    }
    ASSERT_GE(columns.size(), 10);
    for (int x : std::as_const(columns))
        EXPECT_EQ(x, columns.first());
}

} // namespace
