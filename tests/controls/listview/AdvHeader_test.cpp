// Header clicks, the sort glyph state, divider tracking, right clicks, stretch and width saving.
#include <QContextMenuEvent>
#include <QFile>
#include <QSignalSpy>
#include <QToolTip>

#include "framework/IniFile.h"
#include "core/settingsfile/Registry.h"
#include "tests/support/TempHome.h"
#include "tests/controls/listview/ListViewFixture.h"

using Header = OwnerListFixture;

namespace {

// One header-click scenario. name is used in failure messages and, with blanks made underscores,
// as the parameter name.
struct ClickCase {
    const char* name;
    bool sortShow;
    bool flat;
    bool refuseSort;
    int clicks; // clicks on column 3
    QList<QString> events; // expected event trace
    int sortColumn; // expected SortColumn afterwards
    TSortDirection direction; // expected direction afterwards
};

class HeaderClick : public OwnerListFixture, public ::testing::WithParamInterface<ClickCase> { };

// Clicks the centre of column 3 c.clicks times. The OnSortStart handler lets the sort go ahead
// unless refuseSort is set. The signal order and the final sort state are compared with the case.
TEST_P(HeaderClick, Flow)
{
    const ClickCase& c = GetParam();
    setRows(10);
    list->SetSortShow(c.sortShow);
    list->SetHeaderFlatStyle(c.flat);
    QList<QString> trace;
    QObject receiver;
    QObject::connect(list.get(), &TAdvListView::OnSortStart, &receiver, [&](int col, bool& enable) {
        trace << QStringLiteral("start%1").arg(col);
        enable = !c.refuseSort;
    });
    QObject::connect(list.get(), &TAdvListView::OnSortDone, &receiver,
        [&](int col) { trace << QStringLiteral("done%1").arg(col); });
    QObject::connect(list.get(), &TAdvListView::OnColumnClick, &receiver,
        [&](int col) { trace << QStringLiteral("click%1").arg(col); });
    for (int i = 0; i < c.clicks; ++i)
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, sectionCenter(3));
    EXPECT_EQ(trace, c.events) << c.name;
    EXPECT_EQ(list->SortColumn(), c.sortColumn) << c.name;
    EXPECT_EQ(list->SortDirection(), c.direction) << c.name;
}

// Shorthand for the trace entries column 3 produces.
const QString s3 = QStringLiteral("start3");
const QString d3 = QStringLiteral("done3");
const QString k3 = QStringLiteral("click3");

INSTANTIATE_TEST_SUITE_P(Cases, HeaderClick,
    ::testing::Values(
        // First click keeps the direction, the second flips it.
        ClickCase { "sort once", true, false, false, 1, { s3, d3, k3 }, 3, TSortDirection::sdAscending },
        ClickCase { "sort twice", true, false, false, 2, { s3, d3, k3, s3, d3, k3 }, 3,
            TSortDirection::sdDescending },
        ClickCase { "sort thrice", true, false, false, 3, { s3, d3, k3, s3, d3, k3, s3, d3, k3 }, 3,
            TSortDirection::sdAscending },
        // A refused sort still reports the column click.
        ClickCase { "refused", true, false, true, 1, { s3, k3 }, -2, TSortDirection::sdAscending },
        ClickCase { "no sort show", false, false, false, 2, { k3, k3 }, -2, TSortDirection::sdAscending },
        // The flat look changes nothing in what a click does.
        ClickCase { "flat header", true, true, false, 2, { s3, d3, k3, s3, d3, k3 }, 3,
            TSortDirection::sdDescending }),
    [](const ::testing::TestParamInfo<ClickCase>& info) {
        // gtest parameter names allow only letters, digits and underscores, so "sort once" becomes
        // "sort_once".
        return QString::fromLatin1(info.param.name).replace(u' ', u'_').toStdString();
    });

} // namespace

// After the move, column 7's centre lies within the first section's width. One click is reported,
// with logical column 7.
TEST_F(Header, MovedColumnReportsItsOwnField)
{
    setRows(10);
    header()->moveSection(header()->visualIndex(7), 0);
    QSignalSpy clicked(list.get(), &TAdvListView::OnColumnClick);
    QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, sectionCenter(7));
    EXPECT_LT(sectionCenter(7).x(), header()->sectionSize(7));
    ASSERT_EQ(clicked.size(), 1); // once, with the column's own field
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 7);
}

TEST_F(Header, SortIndicatorShowsTheProgramOrder)
{
    list->SetSortShow(true);
    // SetSortIndicator sets both the column and the direction, overriding the descending set just
    // before. A column of −1 reads back as −2.
    list->SetSortDirection(TSortDirection::sdDescending);
    list->SetSortIndicator(4, TSortDirection::sdAscending);
    EXPECT_EQ(list->SortColumn(), 4);
    EXPECT_EQ(list->SortDirection(), TSortDirection::sdAscending);
    list->SetSortIndicator(-1, TSortDirection::sdAscending);
    EXPECT_EQ(list->SortColumn(), -2);
}

TEST_F(Header, SortShowOffRemovesTheGlyph)
{
    list->SetSortShow(true);
    list->SortByColumn(2);
    EXPECT_EQ(list->SortColumn(), 2);
    // With the glyph turned off, SortColumn reads back as ColumnCount() + 1.
    list->SetSortShow(false);
    EXPECT_EQ(list->SortColumn(), list->ColumnCount() + 1);
}

TEST_F(Header, GlyphIsPaintedOnlyOnTheSortColumn)
{
    list->SetSortShow(true);
    list->SetSortUpGlyph(TAdvListView::MakeSortGlyph(true, Qt::red));
    list->SetSortDownGlyph(TAdvListView::MakeSortGlyph(false, Qt::red));
    list->SetSortIndicator(1, TSortDirection::sdDescending);
    const QImage img = header()->grab().toImage();
    // Scans the caption band of a column for a strongly red pixel. Coordinates are scaled to the
    // grabbed image, so with a device pixel ratio of 2, x 10 reads image column 20.
    auto redIn = [&](int column) {
        const int x0 = header()->sectionViewportPosition(column);
        for (int x = x0; x < x0 + header()->sectionSize(column); ++x)
            for (int y = 0; y < header()->captionHeight(); ++y) {
                const QColor c = img.pixelColor(
                    x * img.width() / header()->width(), y * img.height() / header()->height());
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(redIn(1));
    EXPECT_FALSE(redIn(0));
    EXPECT_FALSE(redIn(2));
}

TEST_F(Header, DividerDragRefusedKeepsWidth)
{
    const int before = list->ColumnWidth(1);
    QObject::connect(
        list.get(), &TAdvListView::OnStartColumnTrack, list.get(), [](int, bool& allow) { allow = false; });
    QSignalSpy ended(list.get(), &TAdvListView::OnEndColumnTrack);
    QSignalSpy sized(list.get(), &TAdvListView::OnColumnSized);
    // The last pixel of section 1 is its divider, and handleAt confirms that.
    const int edge = header()->sectionViewportPosition(1) + header()->sectionSize(1) - 1;
    const int y = header()->captionHeight() / 2;
    ASSERT_EQ(header()->handleAt(edge), 1);
    QWidget* vp = header()->viewport();
    // Press, a 40-pixel move with the button held, and release. Once OnStartColumnTrack clears
    // allow, the width stays put and neither the end nor the sized signal fires.
    sendMouse(vp, QEvent::MouseButtonPress, QPoint(edge, y), Qt::LeftButton, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseMove, QPoint(edge + 40, y), Qt::NoButton, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseButtonRelease, QPoint(edge + 40, y), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(list->ColumnWidth(1), before);
    EXPECT_EQ(ended.size(), 0);
    EXPECT_EQ(sized.size(), 0);
}

TEST_F(Header, DividerDragAllowedEndsThenSizes)
{
    const int before = list->ColumnWidth(1);
    QList<QString> trace;
    QObject receiver;
    QObject::connect(list.get(), &TAdvListView::OnStartColumnTrack, &receiver,
        [&](int col, bool&) { trace << QStringLiteral("start%1").arg(col); });
    QObject::connect(list.get(), &TAdvListView::OnEndColumnTrack, &receiver,
        [&](int col) { trace << QStringLiteral("end%1").arg(col); });
    QObject::connect(list.get(), &TAdvListView::OnColumnSized, &receiver,
        [&](int col) { trace << QStringLiteral("sized%1").arg(col); });
    QObject::connect(list.get(), &TAdvListView::OnColumnClick, &receiver,
        [&](int col) { trace << QStringLiteral("click%1").arg(col); });
    const int edge = header()->sectionViewportPosition(1) + header()->sectionSize(1) - 1;
    const int y = header()->captionHeight() / 2;
    QWidget* vp = header()->viewport();
    sendMouse(vp, QEvent::MouseButtonPress, QPoint(edge, y), Qt::LeftButton, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseMove, QPoint(edge + 40, y), Qt::NoButton, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseButtonRelease, QPoint(edge + 40, y), Qt::LeftButton, Qt::NoButton);
    // Allowed: the width grows by the full 40. The trace shows start, end and sized in that order,
    // and no column click.
    EXPECT_EQ(list->ColumnWidth(1), before + 40);
    EXPECT_EQ(trace,
        (QList<QString> { QStringLiteral("start1"), QStringLiteral("end1"), QStringLiteral("sized1") }));
}

TEST_F(Header, RightClickReportsColumnUnderPointer)
{
    QSignalSpy column(list.get(), &TAdvListView::OnColumnRClick);
    const QPoint at = sectionCenter(2);
    // A context-menu event at column 2's centre reports column 2 through OnColumnRClick.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, header()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(header()->viewport(), &event);
    ASSERT_EQ(column.size(), 1);
    EXPECT_EQ(column.at(0).at(0).toInt(), 2);
}

// ---- Column stretch ----

TEST(StretchClient, Arithmetic)
{
    TAdvListView list;
    list.resize(500, 300);
    list.show();
    QApplication::processEvents();
    // Read before any column is added. The columns take 40 + 60 = 100, so C stretches to client −
    // 101, and to client − 102 once StretchRightColumn(true) is called.
    const int client = list.viewport()->width();
    list.AddColumn(QStringLiteral("A"), 40);
    list.AddColumn(QStringLiteral("B"), 60);
    list.AddColumn(QStringLiteral("C"), 10);
    list.SetColumnStretch(true);
    EXPECT_EQ(list.ColumnWidth(2), client - 100 - 1);
    list.StretchRightColumn(true);
    EXPECT_EQ(list.ColumnWidth(2), client - 100 - 2);
    // One column takes the whole client width.
    TAdvListView one;
    one.resize(400, 200);
    one.show();
    QApplication::processEvents();
    one.AddColumn(QStringLiteral("A"), 10);
    one.SetColumnStretch(true);
    // A lone column fills the viewport width.
    EXPECT_EQ(one.ColumnWidth(0), one.viewport()->width());
    // Columns wider than the client leave the last one alone.
    TAdvListView wide;
    wide.resize(300, 200);
    wide.show();
    QApplication::processEvents();
    wide.AddColumn(QStringLiteral("A"), 400);
    wide.AddColumn(QStringLiteral("B"), 33);
    wide.SetColumnStretch(true);
    // 400 + 33 is wider than the viewport, so the last column keeps its 33.
    EXPECT_EQ(wide.ColumnWidth(1), 33);
}

// ---- Width saving ----

TEST(WidthSaving, WritesColumnsInLogicalOrderToIni)
{
    TempHome home;
    {
        // Column C is moved to the front. The widths are saved when the list is destroyed at the
        // end of this block.
        TAdvListView list;
        list.AddColumn(QStringLiteral("A"), 41);
        list.AddColumn(QStringLiteral("B"), 0);
        list.AddColumn(QStringLiteral("C"), 77);
        list.SetColumnPosition(2, 0);
        list.ColumnSize().Save = true;
        list.ColumnSize().Key = QStringLiteral("widths.ini");
        list.ColumnSize().Section = QStringLiteral("test1");
    } // saved at destruction
    // The ini is read from home.home() plus the key. col0 to col2 follow logical order despite the
    // move, and a zero width is saved as 0.
    IniFile ini(home.home() + QStringLiteral("widths.ini"));
    ASSERT_TRUE(ini.reload());
    EXPECT_EQ(ini.readInteger(QStringLiteral("test1"), QStringLiteral("col0"), -1), 41);
    EXPECT_EQ(ini.readInteger(QStringLiteral("test1"), QStringLiteral("col1"), -1), 0);
    EXPECT_EQ(ini.readInteger(QStringLiteral("test1"), QStringLiteral("col2"), -1), 77);
}

TEST(WidthSaving, EmptySectionOrSaveOffWritesNothing)
{
    TempHome home;
    // One pass has Save on but an empty section, the other a section but Save off. SaveColumnSizes
    // returns false in both, and no file appears.
    for (bool save : { true, false }) {
        TAdvListView list;
        list.AddColumn(QStringLiteral("A"), 41);
        list.ColumnSize().Save = save;
        list.ColumnSize().Key = QStringLiteral("widths.ini");
        list.ColumnSize().Section = save ? QString() : QStringLiteral("s");
        EXPECT_FALSE(list.SaveColumnSizes());
    }
    EXPECT_FALSE(QFile::exists(home.home() + QStringLiteral("widths.ini")));
}

TEST(WidthSaving, RegistryStorage)
{
    TempHome home;
    TAdvListView list;
    list.AddColumn(QStringLiteral("A"), 52);
    list.ColumnSize().Save = true;
    list.ColumnSize().Storage = TSizeStorage::stRegistry;
    // Registry storage writes through the shared RegIniFile. A second RegIniFile on the same hive
    // and path then reads col0 back as 52.
    list.ColumnSize().Sections = std::make_shared<Registry::RegIniFile>(
        Registry::Hive::CurrentUser, QStringLiteral("\\SOFTWARE\\ListTest"));
    list.ColumnSize().Section = QStringLiteral("sizes");
    ASSERT_TRUE(list.SaveColumnSizes());
    Registry::RegIniFile reg(Registry::Hive::CurrentUser, QStringLiteral("\\SOFTWARE\\ListTest"));
    EXPECT_EQ(reg.readInteger(QStringLiteral("sizes"), QStringLiteral("col0"), -1), 52);
}
