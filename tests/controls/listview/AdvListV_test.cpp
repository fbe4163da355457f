// Owner data, painting, columns, selection and cell access of the list view.
#include <QScrollBar>
#include <QSignalSpy>

#include "controls/listview/AdvListModel.h"
#include "tests/controls/listview/ListViewFixture.h"

using OwnerData = OwnerListFixture;

TEST_F(OwnerData, OnePaintAsksEachVisibleRowOnce)
{
    // The 100000 rows are far more than one page, so any cost per row beyond the visible ones
    // would show in the count.
    setRows(100000);
    onData = 0;
    paint();
    const auto& stats = list->lastPaint();
    ASSERT_GT(stats.rows, 5);
    EXPECT_EQ(stats.firstRow, 0);
    // One OnData per painted row, not per cell or per role.
    EXPECT_EQ(onData, stats.rows);
    // One partly visible row at the bottom is allowed beyond the whole rows per page.
    EXPECT_LE(stats.rows, list->GetCountPerPage() + 1);
}

TEST_F(OwnerData, PaintReportsVisibleColumnsInDisplayOrder)
{
    setRows(50);
    // Width 0 hides column 3.
    list->SetColumnWidth(3, 0);
    // Moving column 5 to display position 0 puts it first, with column 0 next.
    list->SetColumnPosition(5, 0);
    paint();
    const QList<int> cols = list->lastPaint().columns;
    ASSERT_FALSE(cols.isEmpty());
    EXPECT_EQ(cols.front(), 5);
    EXPECT_FALSE(cols.contains(3));
    EXPECT_EQ(cols.at(1), 0);
}

TEST_F(OwnerData, RepaintDropsTheCachedRow)
{
    setRows(3);
    // Reading a cell fetches row 0 through OnData and keeps it cached.
    EXPECT_EQ(list->GetCellText(1, 0), QStringLiteral("r0c1"));
    list->OnData = [](TListItem& item) { item.Caption = QStringLiteral("new%1").arg(item.Index); };
    // The new OnData is not asked yet; the cached row still answers.
    EXPECT_EQ(list->GetCellText(0, 0), QStringLiteral("r0c0")); // still the cached row
    // Repaint drops the cache, so the next read asks the new OnData.
    list->Repaint();
    EXPECT_EQ(list->GetCellText(0, 0), QStringLiteral("new0"));
}

TEST_F(OwnerData, APaintOfOneRowAsksForItAnew)
{
    setRows(100);
    // The full repaint records which row was painted last.
    list->Repaint();
    QApplication::processEvents();
    const int last = list->lastPaint().lastRow;
    ASSERT_GT(last, 0);
    // Only the row painted last is exposed again (a hover, a closed hint): it is asked anew.
    QList<int> asked;
    list->OnData = [&](TListItem& item) {
        asked << item.Index;
        item.Caption = QStringLiteral("now%1").arg(item.Index);
    };
    // The rect is shrunk by 1 px at the top and bottom, so it exposes only that row and none of
    // its neighbours.
    list->viewport()->repaint(list->GetCellRect(last, 0).adjusted(0, 1, 0, -1));
    EXPECT_EQ(list->lastPaint().firstRow, last);
    EXPECT_EQ(list->lastPaint().rows, 1);
    EXPECT_EQ(asked, QList<int> { last });
}

// The rows of a refresh: the program changed some rows' texts (or images); the list asks its
// shown rows again and signals and repaints only those that changed.
TEST_F(OwnerData, RefreshRowsSignalsAndRepaintsOnlyTheChangedRows)
{
    setRows(100000);
    // Scrolling to 500 makes the top row non-zero, so offsets and absolute rows differ.
    list->verticalScrollBar()->setValue(500);
    QApplication::processEvents();
    paint();
    QApplication::processEvents();
    const int top = list->TopItem();
    const int shown = list->lastPaint().rows;
    ASSERT_EQ(list->lastPaint().firstRow, top);
    ASSERT_GT(shown, 10);
    QMap<int, QString> state; // the program's changed texts, by row
    QMap<int, int> image; // and state images
    // The wrapped fixture OnData keeps the normal texts and overlays the changes: SubItems[3] is
    // column 4, and StateIndex defaults to -1.
    const auto fill = list->OnData;
    list->OnData = [&](TListItem& item) {
        fill(item);
        if (state.contains(item.Index))
            item.SubItems[3] = state.value(item.Index);
        item.StateIndex = image.value(item.Index, -1);
    };
    QSignalSpy spy(list->listModel(), &QAbstractItemModel::dataChanged);
    const int lastColumn = list->ColumnCount() - 1;
    struct Case {
        const char* name;
        QList<int> changedRows; // offsets from the top row
        QList<QPair<int, int>> signalled; // runs of rows, as offsets
    };
    const Case cases[] = {
        { "nothing changed", {}, {} }, { "one row", { 3 }, { { 3, 3 } } },
        { "two apart", { 1, 6 }, { { 1, 1 }, { 6, 6 } } },
        { "a run of three and one more", { 2, 3, 4, 9 }, { { 2, 4 }, { 9, 9 } } },
        { "an image only", { -5 }, { { 5, 5 } } }, // negative: the state image changes
    };
    // Each case writes texts and images tagged with a new generation, so a row changed again
    // always differs from what the list saw before.
    int generation = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++generation;
        for (int offset : c.changedRows) {
            // A negative offset marks an image change: -5 sets image[top + 5].
            if (offset < 0)
                image[top - offset] = generation;
            else
                state[top + offset] = QStringLiteral("changed %1").arg(generation);
        }
        // A row the list does not show changes too: no signal, no paint for it.
        state[top + shown + 50] = QStringLiteral("off screen %1").arg(generation);
        spy.clear();
        list->RefreshRows();
        // Each run of adjacent changed rows becomes one dataChanged across every column, from 0 to
        // lastColumn.
        ASSERT_EQ(spy.count(), c.signalled.size());
        for (qsizetype i = 0; i < c.signalled.size(); ++i) {
            const auto from = spy.at(i).at(0).value<QModelIndex>();
            const auto to = spy.at(i).at(1).value<QModelIndex>();
            EXPECT_EQ(from.row(), top + c.signalled[i].first);
            EXPECT_EQ(to.row(), top + c.signalled[i].second);
            EXPECT_EQ(from.column(), 0);
            EXPECT_EQ(to.column(), lastColumn);
        }
        const int before = list->lastPaint().rows;
        onData = 0;
        QApplication::processEvents();
        // With no signal nothing is repainted, so there are no paint checks for that case.
        if (c.signalled.isEmpty())
            continue;
        // Only the changed rows were painted, each asked once more, and they show the new texts.
        int changedRows = 0;
        for (const auto& run : c.signalled)
            changedRows += run.second - run.first + 1;
        EXPECT_EQ(list->lastPaint().rows, changedRows) << "painted before: " << before;
        // Each repainted row is asked from OnData exactly once more.
        EXPECT_EQ(onData, changedRows);
        for (int offset : c.changedRows) {
            if (offset >= 0) {
                // Column 4 shows SubItems[3], where the change was written.
                EXPECT_EQ(list->GetCellText(4, top + offset), QStringLiteral("changed %1").arg(generation));
            }
        }
    }
}

// When most of the shown rows changed (every age ticked), one signal covers them all.
TEST_F(OwnerData, RefreshRowsSignalsOnceWhenMostRowsChanged)
{
    setRows(1000);
    paint();
    QApplication::processEvents();
    const int shown = list->lastPaint().rows;
    ASSERT_GT(shown, 10);
    int age = 0;
    const auto fill = list->OnData;
    list->OnData = [&](TListItem& item) {
        fill(item);
        // Every row but the first two shows the age.
        if (item.Index >= 2)
            item.SubItems[8] = QStringLiteral("%1 sec").arg(age);
    };
    // The second paint lets the list see the "0 sec" texts before the age changes.
    paint();
    QApplication::processEvents();
    age = 7;
    QSignalSpy spy(list->listModel(), &QAbstractItemModel::dataChanged);
    list->RefreshRows();
    ASSERT_EQ(spy.count(), 1);
    const auto from = spy.at(0).at(0).value<QModelIndex>();
    const auto to = spy.at(0).at(1).value<QModelIndex>();
    // The single signal starts at row 0 and covers the unchanged rows 0 and 1 as well.
    EXPECT_EQ(from.row(), 0);
    EXPECT_GE(to.row(), shown - 1);
    EXPECT_LE(to.row(), shown + 1);
    QApplication::processEvents();
    // Column 9 shows SubItems[8], the age, on row 5.
    EXPECT_EQ(list->GetCellText(9, 5), QStringLiteral("7 sec"));
}

// The model serves each part of a row by role, as the delegate paints it.
TEST(ListModelRoles, EachPartOfARowByRole)
{
    TAdvListModel model;
    // The model gets three columns, matching the caption and two sub-items.
    for (int c = 0; c < 3; ++c)
        model.insertColumn(c, { QStringLiteral("C%1").arg(c) });
    TListItem item;
    item.Caption = QStringLiteral("first");
    item.SubItems << QStringLiteral("second") << QStringLiteral("third");
    item.ImageIndex = 4;
    item.StateIndex = 2;
    item.SubItemImages << -1 << 7;
    item.Indent = 3;
    item.Checked = true;
    item.Data = 0xBEEF;
    model.addItem(item);
    struct Case {
        int column;
        int role;
        QVariant expected;
    };
    // Only column 0 carries the check state, the state image and the indent; other columns give an
    // invalid value, -1 or 0. ImageIndexRole for column c > 0 comes from SubItemImages[c - 1], so
    // column 1 gives -1 and column 2 gives 7.
    const Case cases[] = {
        { 0, Qt::DisplayRole, QStringLiteral("first") },
        { 2, Qt::DisplayRole, QStringLiteral("third") },
        { 0, Qt::CheckStateRole, int(Qt::Checked) },
        { 1, Qt::CheckStateRole, QVariant() },
        { 0, TAdvListModel::ImageIndexRole, 4 },
        { 1, TAdvListModel::ImageIndexRole, -1 },
        { 2, TAdvListModel::ImageIndexRole, 7 },
        { 0, TAdvListModel::StateImageRole, 2 },
        { 2, TAdvListModel::StateImageRole, -1 },
        { 0, TAdvListModel::IndentRole, 3 },
        { 1, TAdvListModel::IndentRole, 0 },
        { 1, TAdvListModel::RawValueRole, QVariant::fromValue(quintptr(0xBEEF)) },
    };
    // Only validity and string form are compared, so an int and a quintptr holding the same number
    // match.
    for (const Case& c : cases) {
        const QVariant got = model.index(0, c.column).data(c.role);
        EXPECT_EQ(got.isValid(), c.expected.isValid()) << c.column << ' ' << c.role;
        if (c.expected.isValid()) {
            EXPECT_EQ(got.toString(), c.expected.toString()) << c.column << ' ' << c.role;
        }
    }
}

TEST_F(OwnerData, CellTextEdges)
{
    setRows(2);
    // Row -1 returns the column caption instead of a cell.
    EXPECT_EQ(list->GetCellText(4, -1), QStringLiteral("Col4")); // row < 0: the caption
    EXPECT_EQ(list->GetCellText(20, 0), QString()); // no such sub-item
    EXPECT_EQ(list->GetCellText(1, 5), QString()); // no such row
}

TEST_F(OwnerData, RowsBeyondTheProgramListPaintEmpty)
{
    setRows(40);
    // The list still has 40 rows.
    programRows = 3; // the program dropped rows before telling the list
    paint();
    EXPECT_EQ(list->Item(10).Caption, QString());
    // Row 10 comes back with an empty caption but still carries its own index.
    EXPECT_EQ(list->Item(10).Index, 10);
}

TEST_F(OwnerData, ItemCountKeepsSelectionAndScrollByIndex)
{
    setRows(1000);
    // Selecting row 500 scrolls it into view, moving the top row off 0.
    list->SelectItem(500);
    const int top = list->TopItem();
    ASSERT_GT(top, 0);
    // Growing the count keeps both the selected row and the top row by index.
    setRows(1200);
    QApplication::processEvents();
    EXPECT_EQ(list->ItemIndex(), 500);
    EXPECT_EQ(list->TopItem(), top);
    // Shrinking below row 500 clears the selection to -1.
    setRows(400); // the selected row is gone
    EXPECT_EQ(list->ItemIndex(), -1);
}

TEST_F(OwnerData, JumpToLastRowPaintsTheTail)
{
    setRows(100000);
    // Selecting the last row scrolls to the end, so the paint reaches row 99999 and focus moves
    // there too.
    list->SelectItem(99999);
    paint();
    EXPECT_EQ(list->lastPaint().lastRow, 99999);
    EXPECT_EQ(list->ItemIndex(), 99999);
    EXPECT_EQ(list->ItemFocused(), 99999);
}

TEST_F(OwnerData, KeyboardSearchAsksNothing)
{
    setRows(100000);
    onData = 0;
    // On an owner-data list, a type-ahead search triggers no OnData call.
    list->keyboardSearch(QStringLiteral("r9"));
    EXPECT_EQ(onData, 0);
}

TEST_F(OwnerData, ScrollPositionIsARowIndex)
{
    setRows(1000);
    const int perPage = list->GetCountPerPage();
    ASSERT_GT(perPage, 3);
    // The refresh brings the list back to a top row by making (perPage + top - 1) visible.
    list->MakeVisible(perPage + 120 - 1);
    EXPECT_EQ(list->TopItem(), 120);
    EXPECT_EQ(list->verticalScrollBar()->value(), 120);
}

TEST_F(OwnerData, CountPerPageIsWholeRows)
{
    setRows(1000);
    const int rowH = list->visualRect(list->listModel()->index(0, 0)).height();
    ASSERT_GT(rowH, 0);
    // Only whole rows count: for example, 250 px at 18 px a row gives 13, and the partial
    // fourteenth row is left out.
    EXPECT_EQ(list->GetCountPerPage(), list->viewport()->height() / rowH);
}

TEST_F(OwnerData, SelectItemScrollsFullyIntoView)
{
    setRows(1000);
    list->SelectItem(700);
    const QRect r = list->visualRect(list->listModel()->index(700, 0));
    // The row's whole rect lies inside the viewport, not just part of it.
    EXPECT_TRUE(list->viewport()->rect().contains(r));
    EXPECT_TRUE(list->IsSelected(700));
    EXPECT_EQ(list->ItemFocused(), 700);
}

TEST_F(OwnerData, OnChangeReportsSelectedRow)
{
    setRows(10);
    QList<int> changes;
    QObject receiver;
    QObject::connect(list.get(), &TAdvListView::OnChange, &receiver, [&](int item) { changes << item; });
    list->SetItemIndex(4);
    list->SetItemIndex(6);
    // Selecting row 4 reports 4 twice, then selecting row 6 reports 6 once.
    EXPECT_EQ(changes, (QList<int> { 4, 4, 6 }));
}

TEST_F(OwnerData, HighlightIsANoOpWithoutItems)
{
    setRows(5);
    // The owner-data list stores no items, so there is nothing to rewrite, and OnData's text is
    // returned unchanged.
    list->HighlightTextInItem(1, QStringLiteral("c1"), false);
    EXPECT_EQ(list->GetCellText(1, 1), QStringLiteral("r1c1"));
}

// ---- Columns ----

TEST_F(OwnerData, WidthZeroHidesAndPositiveRestores)
{
    // Width 0 also hides the column's filter edit and drops the column from the painted columns; a
    // positive width brings both back.
    setRows(5);
    list->SetFilterBar(true);
    list->SetColumnWidth(2, 0);
    EXPECT_EQ(list->ColumnWidth(2), 0);
    EXPECT_FALSE(header()->filterEdit(2)->isVisible());
    paint();
    EXPECT_FALSE(list->lastPaint().columns.contains(2));
    list->SetColumnWidth(2, 77);
    EXPECT_EQ(list->ColumnWidth(2), 77);
    EXPECT_TRUE(header()->filterEdit(2)->isVisible());
}

TEST_F(OwnerData, AutoWidthCoversCaptionAndContents)
{
    setRows(5);
    list->SetColumnCaption(6, QStringLiteral("A rather long column caption"));
    // Width -2 sizes the column to fit at least its caption, measured in the header's font.
    list->SetColumnWidth(6, -2);
    const int captionWidth = header()->fontMetrics().horizontalAdvance(list->ColumnCaption(6));
    EXPECT_GE(list->ColumnWidth(6), captionWidth);
    // Width -1 sizes to the contents, at least as wide as "r4c1" in the list font.
    list->SetColumnWidth(1, -1);
    EXPECT_GE(list->ColumnWidth(1), list->fontMetrics().horizontalAdvance(QStringLiteral("r4c1")));
}

TEST_F(OwnerData, ItemsAskedOneAfterTheOtherAreTheirOwn)
{
    setRows(10);
    // Both are references; fetching row 2 must not overwrite the row 1 item still in use.
    const TListItem& first = list->Item(1);
    const TListItem& second = list->Item(2);
    EXPECT_EQ(first.Caption, QStringLiteral("r1c0"));
    EXPECT_EQ(first.Index, 1);
    EXPECT_EQ(second.Caption, QStringLiteral("r2c0"));
    EXPECT_EQ(first.SubItems.value(3), QStringLiteral("r1c4"));
}

TEST_F(OwnerData, SelectingFromTheProgramLeavesTheViewWhereItIs)
{
    setRows(1000);
    list->resize(300, 400); // narrower than the columns: a horizontal scroll position too
    QApplication::processEvents();
    // This is the same MakeVisible trick as in ScrollPositionIsARowIndex, putting row 300 at the
    // top.
    list->MakeVisible(list->GetCountPerPage() + 300 - 1);
    ASSERT_EQ(list->TopItem(), 300);
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    const int left = list->horizontalScrollBar()->value();
    ASSERT_GT(left, 0);

    // Selecting from the program changes neither the top row nor the horizontal position.
    list->SetItemIndex(10);
    EXPECT_EQ(list->TopItem(), 300);
    EXPECT_EQ(list->horizontalScrollBar()->value(), left);
    EXPECT_TRUE(list->IsSelected(10));
    EXPECT_EQ(list->ItemFocused(), 10);
    // Focusing a row far below the view also leaves the view where it is, even after pending
    // events run.
    list->SetItemFocused(900);
    EXPECT_EQ(list->TopItem(), 300);
    EXPECT_EQ(list->ItemFocused(), 900);
    QApplication::processEvents();
    EXPECT_EQ(list->TopItem(), 300);

    // The user's own moves still bring the focused row into view, and SelectItem scrolls.
    auto rowShown = [this](int row) {
        const QRect r = list->visualRect(list->listModel()->index(row, 0));
        return r.isValid() && r.top() >= 0 && r.bottom() < list->viewport()->height();
    };
    list->setFocus();
    // A key press moves the focus from 900 to 901 and scrolls it into view.
    QTest::keyClick(list.get(), Qt::Key_Down);
    EXPECT_EQ(list->ItemFocused(), 901);
    EXPECT_TRUE(rowShown(901));
    // SelectItem scrolls its row into view, unlike SetItemIndex.
    list->SelectItem(20);
    EXPECT_TRUE(rowShown(20));
}

TEST_F(OwnerData, ColumnOrderRoundTrip)
{
    // Column 10 moves to the front and the other ten keep their order.
    QList<int> order { 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    ASSERT_TRUE(list->SetColumnOrder(order));
    EXPECT_EQ(list->GetColumnOrder(), order);
    EXPECT_EQ(list->ColumnPosition(10), 0);
    // An order with a repeated column and the wrong length is rejected, and the previous order
    // stays.
    EXPECT_FALSE(list->SetColumnOrder({ 1, 1, 2 }));
    EXPECT_EQ(list->GetColumnOrder(), order);
}

TEST(ListViewSetters, IgnoredValues)
{
    TAdvListView list;
    list.SetItemHeight(20);
    // Heights of 0 or below are ignored, so 20 stays.
    list.SetItemHeight(0);
    list.SetItemHeight(-3);
    EXPECT_EQ(list.ItemHeight(), 20);
    // The version is fixed; setting it has no effect.
    list.SetVersion(QStringLiteral("9.9"));
    EXPECT_EQ(list.Version(), QStringLiteral("1.6.0.1"));
    EXPECT_EQ(list.GetVersionNumber(), 0x01060001);
    EXPECT_EQ(list.GetVersionString(), QStringLiteral("1.6.0.1 Dec, 2004"));
    // These are the defaults with no sorting and no filter set.
    EXPECT_EQ(list.SortColumn(), -2);
    EXPECT_EQ(list.FilterTimeOut(), 500);
    TDetails d;
    d.Column = -1;
    d.Height = -5;
    // Out-of-range detail values are replaced: Column -1 becomes 0 and Height -5 becomes 16.
    list.SetDetailView(d);
    EXPECT_EQ(list.DetailView().Column, 0);
    EXPECT_EQ(list.DetailView().Height, 16);
}

TEST(ListViewSetters, OwnerDrawnRowsTakeItemHeight)
{
    TAdvListView list;
    list.AddColumn(QStringLiteral("A"));
    list.AddItem(TListItem {});
    list.SetOwnerDraw(true);
    list.SetItemHeight(31);
    list.show();
    QApplication::processEvents();
    // In owner-draw mode the row height comes from SetItemHeight.
    EXPECT_EQ(list.visualRect(list.listModel()->index(0, 0)).height(), 31);
}

namespace {

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    // The count of QEvent::Paint events seen so far.
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets every event, paints included, reach the viewport.
        return false;
    }
};

} // namespace

TEST(ListViewSetters, ProgressSettingsReportEachChangeAndRepaintTheList)
{
    TAdvListView list;
    list.AddColumn(QStringLiteral("A"));
    list.AddItem(TListItem {});
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QApplication::processEvents();
    QSignalSpy changes(&list.ProgressSettings(), &TProgressSettings::OnChange);
    PaintCounter counter;
    list.viewport()->installEventFilter(&counter);
    QApplication::processEvents();
    // Zero paints before the change means any later paint comes from the setting change.
    ASSERT_EQ(counter.paints, 0); // nothing repaints on its own
    list.ProgressSettings().SetColorFrom(QColor(1, 2, 3));
    EXPECT_EQ(changes.size(), 1);
    // The wait allows up to 2000 ms for the repaint to arrive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 2000)); // the list shows the change
    TProgressSettings other;
    other.SetColorTo(QColor(4, 5, 6));
    list.ProgressSettings().Assign(other); // the four colours, each through its setter
    // One change from SetColorFrom plus four from Assign gives 1 + 4 = 5.
    EXPECT_EQ(changes.size(), 5);
    EXPECT_EQ(list.ProgressSettings().ColorTo(), QColor(4, 5, 6));
    // ColorFrom takes other's value, replacing the (1, 2, 3) set earlier.
    EXPECT_EQ(list.ProgressSettings().ColorFrom(), other.ColorFrom());
}
