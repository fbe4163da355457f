// The list view's exports and clipboard commands: owner-data rows read through OnData, copy of the
// selected rows or all, cut, paste of CR LF, LF and CR lines, cell mode, and the keys that call them.
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>

#include "controls/listview/AdvListRows.h"
#include "tests/controls/listview/ListViewFixture.h"

using namespace Qt::StringLiterals;

namespace {

// Returns the marker <missing> when the file can't be opened, so a failed comparison shows that
// instead of an empty array.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

// An item-mode list of two columns (the second right-aligned) and three rows.
class ItemListTest : public ::testing::Test {
protected:
    // SetUp builds a fresh list each time it is called, so calling it again inside a test discards
    // the old one. The clipboard is cleared so each test starts with it empty.
    void SetUp() override
    {
        list = std::make_unique<TAdvListView>();
        list->SetMultiSelect(true);
        list->AddColumn(u"Name"_s, 80);
        list->AddColumn(u"Port"_s, 60, Qt::AlignRight);
        add(u"alpha"_s, { u"80"_s });
        add(u"beta"_s, { u"443"_s });
        add(u"gamma"_s, { u"22"_s });
        list->resize(400, 300);
        list->show();
        QApplication::processEvents();
        QGuiApplication::clipboard()->clear();
    }
    void add(const QString& caption, const QStringList& subItems)
    {
        TListItem item;
        item.Caption = caption;
        item.SubItems = subItems;
        list->AddItem(item);
    }
    QStringList captions() const
    {
        QStringList out;
        for (int r = 0; r < list->ItemCount(); ++r)
            out << list->Item(r).Caption;
        return out;
    }
    // Held by unique_ptr so SetUp can replace the list.
    std::unique_ptr<TAdvListView> list;
};

} // namespace

TEST_F(OwnerListFixture, ExportsReadTheRowsThroughOnDataInIndexOrderWithHiddenColumns)
{
    // The shared fixture's rows, as the checks show, have 11 columns named Col0 to Col10 and cells
    // named rNcM.
    setRows(3);
    list->SetColumnWidth(2, 0); // hidden columns are exported too
    list->SetColumnPosition(5, 0); // display order does not matter
    list->SetColumnAlignment(1, Qt::AlignRight);
    QTemporaryDir dir;
    const QString csv = dir.filePath(u"rows.csv"_s);
    list->SaveHeader = true;
    ASSERT_TRUE(list->SaveToDelimitedText(csv).ok());
    // Each line ends in CR LF, so splitting on LF leaves a trailing CR on each line plus an empty
    // last element: the header, three rows and that empty element make 5.
    const QList<QByteArray> lines = readAll(csv).split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "Col0,Col1,Col2,Col3,Col4,Col5,Col6,Col7,Col8,Col9,Col10\r");
    EXPECT_EQ(lines[3], "r2c0,r2c1,r2c2,r2c3,r2c4,r2c5,r2c6,r2c7,r2c8,r2c9,r2c10\r");

    // A rows view built over the list reports the column's Qt alignment as
    // ListExport::Align::Right.
    const TAdvListRows rows(*list);
    EXPECT_EQ(rows.columns().at(1).alignment, ListExport::Align::Right);
    const QString txt = dir.filePath(u"rows.txt"_s);
    // A snapshot of the OnData counter, so the difference counts only the calls made by this
    // export.
    const int before = onData;
    ASSERT_TRUE(list->SaveToFixedWidthText(txt).ok());
    EXPECT_GE(onData - before, 6) << "two passes over three rows";
    EXPECT_TRUE(readAll(txt).startsWith("r0c0 r0c1 r0c2 "));
    // The busy cursor is restored even though the export succeeded.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is restored";
}

TEST_F(OwnerListFixture, ExportFailureNamesTheFileAndRestoresTheCursor)
{
    setRows(2);
    // The folder doesn't exist, so the write fails; the result must be Failed and its error text
    // must contain the path.
    const QString path = u"/proc/no-such-folder/rows.xlsx"_s;
    const ListExport::Result result = list->ExportToExcel(path);
    EXPECT_EQ(result.status, ListExport::Result::Failed);
    EXPECT_TRUE(result.error.contains(path));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(OwnerListFixture, OwnerDataRowsCopyButNeverCutOrPaste)
{
    setRows(3);
    list->SetMultiSelect(true);
    list->SetSelected(2, true);
    list->SetSelected(0, true);
    // Cut on owner-data rows copies the two selected rows in index order, starting with row 0
    // although row 2 was selected first. It removes no rows, and paste is refused.
    list->CutToClipboard();
    EXPECT_EQ(clipboardText().count(u"\r\n"_s), 2);
    EXPECT_TRUE(clipboardText().startsWith(u"r0c0\tr0c1\t"_s));
    EXPECT_EQ(list->ItemCount(), 3);
    QGuiApplication::clipboard()->setText(u"x\ty\n"_s);
    EXPECT_FALSE(list->PasteFromClipboard());
    EXPECT_EQ(list->ItemCount(), 3);
}

TEST_F(ItemListTest, CopySelectedOrAllRows)
{
    list->SetSelected(2, true);
    list->SetSelected(0, true);
    list->CopyToClipboard(true);
    // Cells are separated by tabs and every row ends in CR LF, the last one included. The
    // right-aligned column is not padded.
    EXPECT_EQ(clipboardText(), u"alpha\t80\r\ngamma\t22\r\n"_s);
    list->CopyToClipboard(false);
    EXPECT_EQ(clipboardText(), u"alpha\t80\r\nbeta\t443\r\ngamma\t22\r\n"_s);
}

TEST_F(ItemListTest, CellModeCopiesAndPastesTheCurrentCell)
{
    // In cell mode, the Right key moves the current column. Copy gives the bare cell text with no
    // tab or line end, and paste replaces that cell without adding a row.
    list->SetSubItemSelect(true);
    list->SetItemIndex(1);
    QTest::keyClick(list.get(), Qt::Key_Right); // the current cell moves to column 1
    ASSERT_EQ(list->CurrentColumn(), 1);
    list->CopyToClipboard(true);
    EXPECT_EQ(clipboardText(), u"443"_s);
    QGuiApplication::clipboard()->setText(u"8443"_s);
    EXPECT_TRUE(list->PasteFromClipboard());
    EXPECT_EQ(list->GetCellText(1, 1), u"8443"_s);
    EXPECT_EQ(list->ItemCount(), 3);
}

TEST_F(ItemListTest, CutCopiesAndDeletesTheSelectedRows)
{
    list->SetSelected(0, true);
    list->SetSelected(2, true);
    list->CutToClipboard();
    EXPECT_EQ(clipboardText(), u"alpha\t80\r\ngamma\t22\r\n"_s);
    EXPECT_EQ(captions(), QStringList { u"beta"_s });
}

TEST_F(ItemListTest, PasteAddsSelectedRowsAndColumnsFromEveryLineEnd)
{
    struct Case {
        const char* name;
        QString text;
        QStringList added;
        int columns;
    };
    const std::vector<Case> cases {
        { "three CR LF lines of two cells", u"a\t1\r\nb\t2\r\nc\t3\r\n"_s, { u"a"_s, u"b"_s, u"c"_s }, 2 },
        { "LF only", u"d\t4\ne\t5\n"_s, { u"d"_s, u"e"_s }, 2 },
        { "lone CR and a last line without an end", u"f\rg\t7\t8"_s, { u"f"_s, u"g"_s }, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp is rerun per case for a fresh list, which is then reduced to one column. The
        // column count grows to the widest pasted line, e.g. f then g, 7, 8 gives 3.
        SetUp();
        list->ClearColumns();
        list->ClearItems();
        list->AddColumn(u"One"_s);
        QGuiApplication::clipboard()->setText(c.text);
        ASSERT_TRUE(list->PasteFromClipboard());
        EXPECT_EQ(captions(), c.added);
        EXPECT_EQ(list->ColumnCount(), c.columns);
        // Every pasted row is selected, and the focus rests on the last one.
        EXPECT_EQ(list->SelCount(), c.added.size());
        EXPECT_EQ(list->ItemFocused(), c.added.size() - 1);
    }
    // After the loop the list holds the last case. GetCellText takes the column first, so this is
    // column 2 of row g.
    EXPECT_EQ(list->GetCellText(2, 1), u"8"_s);
}

TEST_F(ItemListTest, ClipboardKeysWorkOnlyWithClipboardEnable)
{
    list->SetItemIndex(1);
    QTest::keyClick(list.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), QString()) << "off by default";

    list->ClipboardEnable = true;
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    // Ctrl+C and Ctrl+Insert each copy only the current row, row 1.
    for (const Key k :
        { Key { Qt::Key_C, Qt::ControlModifier }, Key { Qt::Key_Insert, Qt::ControlModifier } }) {
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(list.get(), k.key, k.mods);
        EXPECT_EQ(clipboardText(), u"beta\t443\r\n"_s);
    }
    QTest::keyClick(list.get(), Qt::Key_Delete, Qt::ShiftModifier); // cut
    EXPECT_EQ(captions(), (QStringList { u"alpha"_s, u"gamma"_s }));
    // Shift+Insert appends the pasted row at the end rather than at the current row.
    QTest::keyClick(list.get(), Qt::Key_Insert, Qt::ShiftModifier); // paste
    EXPECT_EQ(captions(), (QStringList { u"alpha"_s, u"gamma"_s, u"beta"_s }));
    list->SetItemIndex(0);
    // Ctrl+X then Ctrl+V on row 0 moves alpha from the front to the end.
    QTest::keyClick(list.get(), Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(list.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(captions(), (QStringList { u"gamma"_s, u"beta"_s, u"alpha"_s }));
}
