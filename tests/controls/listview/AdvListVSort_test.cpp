// Sorting a list view's own items: the click flow, the format asked per comparison, the selection,
// custom and raw comparisons, owner data.
#include <utility>

#include "tests/controls/listview/ListViewFixture.h"

// The three sizes sort differently as text ("$10" < "$100" < "$9") and as numbers (9 < 10 < 100),
// so the format test can tell which comparison was used.
class ItemSort : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.AddColumn(QStringLiteral("Name"));
        list.AddColumn(QStringLiteral("Size"));
        const QStringList names { QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c") };
        const QStringList sizes { QStringLiteral("$10"), QStringLiteral("$9"), QStringLiteral("$100") };
        for (int i = 0; i < 3; ++i) {
            TListItem item;
            item.Caption = names[i];
            item.SubItems << sizes[i];
            list.AddItem(item);
        }
        list.SetSortShow(true);
        list.resize(300, 200);
        list.show();
        QApplication::processEvents();
    }
    // Reads column c from top to bottom; GetCellText takes the column first.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < list.ItemCount(); ++r)
            out << list.GetCellText(c, r);
        return out;
    }
    void click(int c)
    {
        TAdvHeaderView* h = list.advHeader();
        // The click lands in the middle of section c, 3 px down inside the header.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
            QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, 3));
        // Waiting past the double-click interval keeps two calls in a row from merging into a
        // double click.
        QTest::qWait(QApplication::doubleClickInterval() + 20); // two clicks, not a double click
    }
    TAdvListView list;
};

TEST_F(ItemSort, ClickSortsAscendingThenDescendingThenAscending)
{
    // The first click sorts ascending, and each later click on the same column reverses the
    // direction.
    click(0);
    EXPECT_EQ(column(0), (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
    click(0);
    EXPECT_EQ(column(0), (QStringList { QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a") }));
    click(0);
    EXPECT_EQ(column(0), (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
}

TEST_F(ItemSort, FormatAskedPerComparisonWithComparisonColumn)
{
    QList<int> asked;
    // The handler records the column it is asked about and makes every comparison numeric,
    // dropping a "$" prefix.
    list.OnGetFormat = [&](int col, TSortStyle& style, QString& prefix, QString&) {
        asked << col;
        style = TSortStyle::ssNumeric;
        prefix = QStringLiteral("$");
    };
    list.SortByColumn(1);
    EXPECT_EQ(
        column(1), (QStringList { QStringLiteral("$9"), QStringLiteral("$10"), QStringLiteral("$100") }));
    ASSERT_FALSE(asked.isEmpty());
    // The index passed is the SubItems index: 0 for the Size column and -1 for the caption.
    for (int col : asked)
        EXPECT_EQ(col, 0); // sub-item 0 of the "Size" column
    asked.clear();
    list.SortByColumn(0);
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.front(), -1); // the caption
}

TEST_F(ItemSort, SelectionFollowsItsItem)
{
    // The selected item is "a", at row 1.
    list.SetItemIndex(1); // "a"
    list.SortByColumn(0);
    // After sorting, the selection follows the item, not the row number.
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_EQ(list.GetCellText(0, list.ItemIndex()), QStringLiteral("a"));
}

TEST_F(ItemSort, CustomAndRawComparisons)
{
    list.OnGetFormat = [](int, TSortStyle& style, QString&, QString&) { style = TSortStyle::ssCustom; };
    list.OnCustomCompare
        = [](int, const QString& a, const QString& b, int& res) { res = -QString::compare(a, b); };
    list.SortByColumn(0);
    EXPECT_EQ(column(0), (QStringList { QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a") }));
    QList<std::pair<int, int>> rows;
    list.OnGetFormat = [](int, TSortStyle& style, QString&, QString&) { style = TSortStyle::ssRaw; };
    // ssRaw hands over row indices instead of texts; each pair is recorded to check their range.
    list.OnRawCompare = [&](int, int r1, int r2, int& res) {
        rows << std::pair { r1, r2 };
        // The rows start as c, b, a. For example, r1 = 0 and r2 = 2 gives res = 2, putting row 0
        // after row 2, so the order becomes a, b, c.
        res = r2 - r1; // reverse the present order
    };
    list.SortByColumn(0);
    EXPECT_EQ(column(0), (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
    for (const auto& [r1, r2] : rows) {
        EXPECT_TRUE(r1 >= 0 && r1 < 3 && r2 >= 0 && r2 < 3);
        // Every pair names two distinct existing rows, 0 to 2.
        EXPECT_NE(r1, r2);
    }
}

TEST_F(ItemSort, OwnerDataOnlyMovesTheGlyph)
{
    // An owner-data list holds no items, so sorting cannot reorder anything.
    TAdvListView owner;
    owner.SetOwnerData(true);
    owner.AddColumn(QStringLiteral("A"));
    int asked = 0;
    owner.OnData = [&](TListItem& item) {
        ++asked;
        item.Caption = QString::number(10 - item.Index);
    };
    owner.SetItemCount(10);
    owner.SetSortShow(true);
    const int before = asked;
    owner.SortByColumn(0);
    EXPECT_EQ(owner.SortColumn(), 0);
    // Sorting records the sort column without asking OnData for any row.
    EXPECT_EQ(asked, before);
}
