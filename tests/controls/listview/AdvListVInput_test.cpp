// Hints, cell selection and editing, check boxes, rearrangement and hot tracking.
#include <QClipboard>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>

#include "controls/listview/HTMLHint.h"
#include "tests/controls/listview/ListViewFixture.h"

namespace {

// An item-mode list of three columns and a few rows, shown offscreen.
class ItemList : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.AddColumn(QStringLiteral("Name"), 80);
        list.AddColumn(QStringLiteral("Host"), 60);
        list.AddColumn(QStringLiteral("Port"), 60);
        for (int i = 0; i < 5; ++i) {
            TListItem item;
            item.Caption = QStringLiteral("item%1").arg(i);
            item.SubItems << QStringLiteral("h%1").arg(i) << QString::number(i);
            list.AddItem(item);
        }
        list.resize(400, 300);
        list.show();
        list.activateWindow();
        list.setFocus();
        QApplication::processEvents();
    }
    // cellCenter takes (row, column) like GetCellRect, while SetCellText and GetCellText take the
    // column first; for example, cellCenter(0, 1) is the host cell of row 0, which SetCellText(1,
    // 0, ...) writes.
    QPoint cellCenter(int row, int column) const { return list.GetCellRect(row, column).center(); }
    // Returns whether a plain QToolTip is showing after a help event at pos, given in viewport
    // coordinates. An HTML hint window does not count.
    bool hintAt(const QPoint& pos)
    {
        // A hidden tip lingers a moment; wait until it is gone so the answer is this event's.
        QToolTip::hideText();
        for (int i = 0; i < 100 && QToolTip::isVisible(); ++i)
            QTest::qWait(10);
        // The event carries pos and its global form, mapped through the viewport because pos is in
        // viewport coordinates.
        QHelpEvent event(QEvent::ToolTip, pos, list.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(list.viewport(), &event);
        return QToolTip::isVisible();
    }
    // Shown, active and focused by SetUp, so every test starts from a laid-out widget whose cell
    // rects are valid.
    TAdvListView list;
};

} // namespace

TEST_F(ItemList, AutoHintOnlyForClippedCells)
{
    // The long host name in row 0 is wider than the 60 px host column, so the tip shows its whole
    // text; "h1" in row 1 is not clipped, so no tip appears.
    list.AutoHint = true;
    list.SetCellText(1, 0, QStringLiteral("a-very-long-host-name.example.org"));
    EXPECT_TRUE(hintAt(cellCenter(0, 1)));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("a-very-long-host-name.example.org"));
    EXPECT_FALSE(hintAt(cellCenter(1, 1))); // "h1" fits
}

TEST_F(ItemList, AutoHintMeasuresWithTheDrawItemPropFont)
{
    list.AutoHint = true;
    // A fixed 12 px font keeps the measurement below the same on every platform.
    QFont base = list.font();
    base.setPixelSize(12);
    list.SetListFont(base);
    // A text that just fits in the plain font, inside the painter's margins.
    QString text = QStringLiteral("W");
    // This grows the run of W while one more still fits with 8 px of margins. If a W were 11 px
    // wide, "WWWWW" needs 55 + 8 = 63 > 60, so the loop stops at "WWWW".
    while (QFontMetrics(base).horizontalAdvance(text + u'W') + 8 <= list.ColumnWidth(1))
        text += u'W';
    list.SetCellText(1, 2, text);
    // In the list font the text fits, so no hint appears.
    EXPECT_FALSE(hintAt(cellCenter(2, 1)));
    // The handler doubles the font to 24 px for painting, so the same text overflows. A hint now
    // shows that the measurement uses the font this signal hands back, not the list font.
    QObject::connect(&list, &TAdvListView::OnDrawItemProp, &list,
        [](int, int, TOwnerDrawState, QBrush&, QFont& font, const QString&) { font.setPixelSize(24); });
    EXPECT_TRUE(hintAt(cellCenter(2, 1)));
}

TEST_F(ItemList, AutoHintWhenTheTextIsClippedByTheMargins)
{
    // The column width at which the text just fits, by how each painter places it.
    struct Case {
        const char* name;
        bool ownerDraw;
        int column;
        bool stateImages;
        int fitSlack; // column width - text width at which the text just fits
    };
    // Slack 8 is the plain painter's margins, 8 + 16 adds the 16 px state image before the
    // caption, and 4 is the owner-drawn margin.
    const Case cases[] = {
        { "plain sub-item", false, 1, false, 8 },
        { "plain caption with state images", false, 0, true, 8 + 16 },
        { "owner-drawn sub-item", true, 1, false, 4 },
    };
    list.AutoHint = true;
    const QString text = QStringLiteral("host.example.org");
    for (const Case& c : cases) {
        // Every case resets owner draw, state images and row 2's StateIndex because the cases
        // share one list. A state image left over from an earlier case would shift the text.
        list.SetOwnerDraw(c.ownerDraw);
        QPixmap image(16, 16);
        image.fill(Qt::red);
        list.SetStateImages(c.stateImages ? QList<QPixmap> { image } : QList<QPixmap> {});
        TListItem item = list.Item(2);
        // Cases without state images use -1; 0 picks the only pixmap supplied.
        item.StateIndex = c.stateImages ? 0 : -1;
        list.SetItem(2, item);
        list.SetCellText(c.column, 2, text);
        // No OnDrawItemProp handler is connected in this test, so the list font is the font
        // measured.
        const int width = QFontMetrics(list.font()).horizontalAdvance(text);
        // For example, with a 100 px text the plain sub-item column is set to 108 and shows no
        // hint, then to 107, which clips.
        list.SetColumnWidth(c.column, width + c.fitSlack);
        EXPECT_FALSE(hintAt(cellCenter(2, c.column))) << c.name;
        list.SetColumnWidth(c.column, width + c.fitSlack - 1); // one pixel short
        EXPECT_TRUE(hintAt(cellCenter(2, c.column))) << c.name;
        EXPECT_EQ(QToolTip::text(), text) << c.name;
    }
}

TEST_F(ItemList, EscapeEndsTheEdit)
{
    // A selection shows only while the list has the focus (or edits a cell in the active window).
    list.SetSelectionColor(QColor(255, 0, 255));
    list.SetSubItemEdit(true);
    // Clicking row 2's host cell makes row 2 the current item, which F2 then edits.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellCenter(2, 1));
    ASSERT_EQ(list.ItemIndex(), 2);
    QTest::keyClick(&list, Qt::Key_F2);
    // The editor is looked up as a QLineEdit child of the viewport.
    auto* editor = list.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("changed"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    // Escape discards the typed "changed", so the cell keeps "h2".
    EXPECT_EQ(list.GetCellText(1, 2), QStringLiteral("h2"));
    // The window must still be active, so the check isolates the lost focus from the active-window
    // condition.
    ASSERT_TRUE(list.isActiveWindow());
    list.clearFocus();
    const QRect cell = list.GetCellRect(2, 1);
    const QImage shot = list.viewport()->grab().toImage();
    // The pixel is 3 px inside the right edge, right of the short text "h2", so it shows either
    // background or the magenta selection. After the ended edit and without focus, it must not be
    // magenta.
    EXPECT_NE(shot.pixelColor(cell.right() - 3, cell.center().y()), QColor(255, 0, 255));
}

TEST_F(ItemList, CopyKeysCopyNothingWithoutClipboardEnable)
{
    list.SelectItem(1);
    list.SetItemFocused(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // ClipboardEnable is off by default here, and the test relies on that.
    ASSERT_FALSE(list.ClipboardEnable);
    for (const QKeyCombination keys : { QKeyCombination(Qt::ControlModifier, Qt::Key_C),
             QKeyCombination(Qt::ControlModifier, Qt::Key_Insert) }) {
        // The event is sent directly rather than through QTest, so isAccepted can be read
        // afterwards.
        QKeyEvent press(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
        QApplication::sendEvent(&list, &press);
        EXPECT_FALSE(press.isAccepted()); // left to the window
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }
}

TEST_F(ItemList, HintShowsMarkupAsText)
{
    // A list of outside data (host names) has CellMarkup off: the hint shows the text as it is.
    list.SetCellMarkup(false);
    list.AutoHint = true;
    const QString host = QStringLiteral("<b>evil</b>.example.org.long.enough.to.clip");
    list.SetCellText(1, 3, host);
    ASSERT_TRUE(hintAt(cellCenter(3, 1)));
    // toHtmlEscaped turns the angle brackets into entities, so finding that form shows the tags
    // are displayed as literal characters rather than rendered bold.
    EXPECT_TRUE(QToolTip::text().contains(host.toHtmlEscaped()));
}

TEST_F(ItemList, HintOfAnHtmlCellIsItsShownText)
{
    // CellMarkup is left at its default here, and the cell's markup is interpreted.
    list.AutoHint = true;
    list.SetCellText(1, 3, QStringLiteral("<b>bold</b> &amp; more text than the column can show"));
    ASSERT_TRUE(hintAt(cellCenter(3, 1)));
    // The tip holds the rendered text: the tags are dropped and &amp; becomes &.
    EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("bold & more text")));
    EXPECT_FALSE(QToolTip::text().contains(QStringLiteral("<b>")));
}

TEST_F(ItemList, HtmlHintKeepsTheFormatting)
{
    list.AutoHint = true;
    list.HTMLHint = true;
    const QString html
        = QStringLiteral("<b>bold</b> <FONT BGCOLOR=\"#FF0000\">and more text than fits</FONT>");
    list.SetCellText(1, 3, html);
    // With HTMLHint on, the list shows a THTMLHintWindow child instead of a QToolTip.
    EXPECT_FALSE(hintAt(cellCenter(3, 1))); // no plain tip ...
    auto* window = list.findChild<THTMLHintWindow*>();
    ASSERT_NE(window, nullptr); // ... but the formatted hint
    EXPECT_TRUE(window->isVisible());
    // The window keeps the cell's raw HTML, tags included.
    EXPECT_EQ(window->text(), html);
    // After conversion to RGB32 every pixel is opaque, so a painted BGCOLOR pixel compares equal
    // to Qt::red.
    const QImage img = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int red = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x)
            red += img.pixelColor(x, y) == QColor(Qt::red);
    }
    // More than 20 pure red pixels show the background colour was painted, not just the text.
    EXPECT_GT(red, 20);
    // Leaving the cell hides it.
    QTest::mouseMove(list.viewport(), cellCenter(1, 1));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ItemList, CellSelectionMovesWithinBounds)
{
    list.SetSubItemSelect(true);
    list.SelectItem(1);
    // With SubItemSelect on, the click makes column 1 the current column.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellCenter(1, 1));
    EXPECT_EQ(list.CurrentColumn(), 1);
    QTest::keyClick(&list, Qt::Key_Right);
    QTest::keyClick(&list, Qt::Key_Right);
    QTest::keyClick(&list, Qt::Key_Right);
    // From column 1 three Right presses stop at column 2, the last of three; four Left presses
    // stop at column 0.
    EXPECT_EQ(list.CurrentColumn(), 2);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&list, Qt::Key_Left);
    EXPECT_EQ(list.CurrentColumn(), 0);
}

TEST_F(ItemList, EditGoesToTheCellAndKeepsTheCaption)
{
    list.SetSubItemEdit(true);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellCenter(2, 2));
    ASSERT_EQ(list.ItemIndex(), 2);
    QList<std::pair<int, int>> asked;
    QList<std::pair<int, QString>> edited;
    // Connections made with this context object are dropped when it is destroyed at the end of the
    // test, before the captured locals go.
    QObject receiver;
    QObject::connect(&list, &TAdvListView::OnCanEditCell, &receiver, [&](int item, int sub, bool&) {
        asked << std::pair { item, sub };
    });
    QObject::connect(&list, &TAdvListView::OnEdited, &receiver, [&](int item, QString& text) {
        edited << std::pair { item, text };
        text += QStringLiteral("!");
    });
    QTest::keyClick(&list, Qt::Key_F2);
    // The second number is the column (2 = Port), not the SubItems index (1).
    ASSERT_EQ(asked, (QList<std::pair<int, int>> { { 2, 2 } }));
    auto* editor = list.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The editor opens with the cell's current text, the port "2".
    EXPECT_EQ(editor->text(), QStringLiteral("2"));
    editor->setText(QStringLiteral("8080"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(edited, (QList<std::pair<int, QString>> { { 2, QStringLiteral("8080") } }));
    // The handler's appended "!" is stored, so the list applies the text as the handler left it.
    EXPECT_EQ(list.GetCellText(2, 2), QStringLiteral("8080!"));
    // Editing a sub-item leaves the caption alone.
    EXPECT_EQ(list.GetCellText(0, 2), QStringLiteral("item2"));
}

TEST_F(ItemList, RefusedEditOpensNoEditor)
{
    list.SetSubItemEdit(true);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellCenter(1, 1));
    // The handler is connected after the click, so only the F2 request is refused.
    QObject::connect(
        &list, &TAdvListView::OnCanEditCell, &list, [](int, int, bool& allow) { allow = false; });
    QSignalSpy edited(&list, &TAdvListView::OnEdited);
    QTest::keyClick(&list, Qt::Key_F2);
    EXPECT_EQ(list.viewport()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(list.GetCellText(1, 1), QStringLiteral("h1"));
    EXPECT_EQ(edited.size(), 0);
}

TEST_F(ItemList, CheckBoxClickAndSpace)
{
    // Each pass resets row 1 to unchecked and clears the current item, so both paint modes start
    // alike.
    list.SetCheckboxes(true);
    // Owner-drawn: the box is x 14 or less; plain: the box painted in the caption's cell.
    for (const bool ownerDraw : { true, false }) {
        SCOPED_TRACE(ownerDraw ? "owner-drawn" : "plain");
        list.SetOwnerDraw(ownerDraw);
        list.SetItemChecked(1, false);
        list.SetItemIndex(-1);
        QSignalSpy clicks(&list, &TAdvListView::OnCheckboxClick);
        QSignalSpy cellClicks(&list, &TAdvListView::OnLeftClickCell);
        // x = 8 lies inside the box in both modes, within the 14 px of the owner-drawn box.
        const QPoint box(8, cellCenter(1, 0).y());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box);
        EXPECT_TRUE(list.ItemChecked(1));
        // A click on the box toggles the check without making the row current.
        EXPECT_EQ(list.ItemIndex(), -1); // the click was taken by the box
        ASSERT_EQ(clicks.size(), 1);
        EXPECT_EQ(clicks.at(0), (QVariantList { 1, true }));
        // At x = 40 the click lands on the caption beyond the box, so it selects row 1 and leaves
        // the check as it is.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(40, box.y()));
        EXPECT_TRUE(list.ItemChecked(1)); // beyond the box: an ordinary click
        EXPECT_EQ(list.ItemIndex(), 1);
        EXPECT_EQ(clicks.size(), 1);
        ASSERT_EQ(cellClicks.size(), 2); // the release of each click is a cell click
        EXPECT_EQ(cellClicks.at(1), (QVariantList { 1, 0 }));
        // Space toggles the current row, now row 1, and reports it like a box click.
        QTest::keyClick(&list, Qt::Key_Space);
        EXPECT_FALSE(list.ItemChecked(1));
        ASSERT_EQ(clicks.size(), 2);
        EXPECT_EQ(clicks.at(1), (QVariantList { 1, false }));
    }
}

TEST_F(ItemList, MoveItemKeepsTextSelectionFocusAndHeight)
{
    list.SetItemHeight(22);
    list.SelectItem(1);
    // Row 1 is taken out and inserted at 3, giving item0, item2, item3, item1, item4. Selection
    // and focus follow it to row 3.
    list.MoveItem(1, 3);
    EXPECT_EQ(list.GetCellText(0, 3), QStringLiteral("item1"));
    EXPECT_EQ(list.GetCellText(1, 3), QStringLiteral("h1"));
    EXPECT_TRUE(list.IsSelected(3));
    EXPECT_EQ(list.ItemFocused(), 3);
    EXPECT_EQ(list.ItemHeight(), 22);
    list.MoveItem(2, 2); // same place: nothing
    // Row 2 still holds item3 from the first move, so the no-op move changed nothing.
    EXPECT_EQ(list.GetCellText(0, 2), QStringLiteral("item3"));
    list.MoveItem(0, -1); // no target: the end
    // item0 is appended: item2, item3, item1, item4, item0.
    EXPECT_EQ(list.GetCellText(0, 4), QStringLiteral("item0"));
}

TEST_F(ItemList, DragRearrangesItems)
{
    list.SetReArrangeItems(true);
    QWidget* vp = list.viewport();
    // sendMouse gives the move event LeftButton as the held button, so the list treats it as a
    // drag from row 0 to row 2.
    sendMouse(vp, QEvent::MouseButtonPress, cellCenter(0, 0), Qt::LeftButton, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseMove, cellCenter(2, 0), Qt::NoButton, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseButtonRelease, cellCenter(2, 0), Qt::LeftButton, Qt::NoButton);
    // item0 lands on row 2, and the rows after its old place shift up, bringing item1 to row 0.
    EXPECT_EQ(list.GetCellText(0, 2), QStringLiteral("item0"));
    EXPECT_EQ(list.GetCellText(0, 0), QStringLiteral("item1"));
}

TEST_F(ItemList, HighlightWrapsEveryMatch)
{
    list.SetCellText(1, 1, QStringLiteral("Abc-abc"));
    // With false, both "Abc" and "abc" are wrapped, so this search ignores case. Every match in
    // the row's cells is wrapped in <hi> tags.
    list.HighlightTextInItem(1, QStringLiteral("abc"), false);
    EXPECT_EQ(list.GetCellText(1, 1), QStringLiteral("<hi>Abc</hi>-<hi>abc</hi>"));
    list.HighlightTextInItem(1, QStringLiteral("item"), true);
    // Row 1's caption "item1" is wrapped too, so captions are searched as well as sub-items.
    EXPECT_EQ(list.GetCellText(0, 1), QStringLiteral("<hi>item</hi>1"));
    list.HighlightTextInItem(99, QStringLiteral("x"), true); // out of range: nothing
}

TEST_F(ItemList, SetCellTextAddsSubItems)
{
    TListItem bare;
    bare.Caption = QStringLiteral("bare");
    // AddItem returns the new row's index; this row has no sub-items.
    const int row = list.AddItem(bare);
    list.SetCellText(2, row, QStringLiteral("p"));
    // Writing column 2 pads SubItems with an empty string for column 1, so "p" lands at index 1.
    EXPECT_EQ(list.Item(row).SubItems, (QStringList { QString(), QStringLiteral("p") }));
    list.SetCellText(7, row, QStringLiteral("x")); // beyond the columns: ignored
    EXPECT_EQ(list.Item(row).SubItems.size(), 2);
}

TEST_F(ItemList, CellAtPointAndTextAtPoint)
{
    int column = -1;
    int row = -1;
    ASSERT_TRUE(list.CellAtPoint(cellCenter(3, 2), &column, &row));
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(list.TextAtPoint(cellCenter(3, 1)), QStringLiteral("h3"));
    // A point 2 px above the viewport bottom lies below the five rows: CellAtPoint returns false
    // and TextAtPoint returns an empty string.
    EXPECT_FALSE(list.CellAtPoint(QPoint(5, list.viewport()->height() - 2), &column, &row));
    EXPECT_EQ(list.TextAtPoint(QPoint(5, list.viewport()->height() - 2)), QString());
}

TEST_F(ItemList, HotTrackSelectsAfterHoverTime)
{
    list.SetHotTrack(true);
    // Hover time is 30 ms; the 100 ms wait below leaves room for the timer.
    list.SetHoverTime(30);
    // QCursor::setPos puts the real cursor over the same cell as the synthetic move, so both point
    // at row 3.
    QCursor::setPos(list.viewport()->mapToGlobal(cellCenter(3, 0)));
    sendMouse(list.viewport(), QEvent::MouseMove, cellCenter(3, 0), Qt::NoButton, Qt::NoButton);
    // The hover does not select at once; only after the hover time passes does row 3 become
    // current.
    EXPECT_EQ(list.ItemIndex(), -1);
    QTest::qWait(100);
    EXPECT_EQ(list.ItemIndex(), 3);
}

TEST_F(ItemList, ClickEventsReportItemAndColumn)
{
    QList<QString> trace;
    QObject receiver;
    QObject::connect(&list, &TAdvListView::OnLeftClickCell, &receiver,
        [&](int item, int sub) { trace << QStringLiteral("L%1.%2").arg(item).arg(sub); });
    QObject::connect(&list, &TAdvListView::OnRightClickCell, &receiver,
        [&](int item, int sub) { trace << QStringLiteral("R%1.%2").arg(item).arg(sub); });
    QObject::connect(&list, &TAdvListView::OnClick, &receiver, [&] { trace << QStringLiteral("click"); });
    QObject::connect(&list, &TAdvListView::OnDblClick, &receiver, [&] { trace << QStringLiteral("dbl"); });
    // A left click gives "L<row>.<column>" and then "click"; a right click gives only
    // "R<row>.<column>".
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellCenter(1, 2));
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, cellCenter(2, 1));
    // Each event once per click, the cell's before the list's.
    EXPECT_EQ(
        trace, (QList<QString> { QStringLiteral("L1.2"), QStringLiteral("click"), QStringLiteral("R2.1") }));
    trace.clear();
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cellCenter(4, 0));
    // A double click gives exactly one OnDblClick and no right-click cell event.
    EXPECT_EQ(trace.count(QStringLiteral("dbl")), 1);
    EXPECT_FALSE(trace.contains(QStringLiteral("R4.0")));
    // A click below the rows is no cell's, but still the list's.
    trace.clear();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, list.viewport()->height() - 2));
    EXPECT_EQ(trace, QList<QString> { QStringLiteral("click") });
}

TEST(ScrollHint, ShowsTheCaptionAtTheThumb)
{
    TAdvListView list;
    list.AddColumn(QStringLiteral("A"));
    // 200 rows in a 150 px tall list make the vertical scroll bar long enough for a drag.
    for (int i = 0; i < 200; ++i) {
        TListItem item;
        item.Caption = QStringLiteral("row%1").arg(i);
        list.AddItem(item);
    }
    list.SetScrollHint(true);
    list.resize(200, 150);
    list.show();
    QApplication::processEvents();
    QScrollBar* bar = list.verticalScrollBar();
    // While the slider is down, setSliderPosition emits sliderMoved as a real thumb drag does.
    bar->setSliderDown(true);
    bar->setSliderPosition(50); // dragging the thumb
    EXPECT_TRUE(QToolTip::isVisible());
    // The scroll value is a row index, so position 50 names row50.
    EXPECT_EQ(QToolTip::text(), QStringLiteral("row50"));
    bar->setSliderDown(false);
    list.SetScrollHint(false);
    QToolTip::hideText();
    // As in hintAt, the earlier tip is waited out so the final check sees only the new drag.
    for (int i = 0; i < 100 && QToolTip::isVisible(); ++i)
        QTest::qWait(10);
    bar->setSliderDown(true);
    bar->setSliderPosition(80);
    // With ScrollHint off, dragging to 80 shows no tip.
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST(OwnerDrawnHeader, HeightFollowsHeaderHeight)
{
    TAdvListView list;
    list.AddColumn(QStringLiteral("A"));
    list.show();
    list.SetHeaderOwnerDraw(true);
    list.SetHeaderHeight(10);
    // The header size hint at a header height of 10 is kept as the baseline.
    const int small = list.advHeader()->sizeHint().height();
    list.SetHeaderHeight(30);
    QApplication::processEvents();
    // The hint must grow by more than 15 px for a 20 px increase, leaving slack for style margins.
    EXPECT_GT(list.advHeader()->sizeHint().height(), small + 15);
    // Below the frame, the viewport starts exactly where the header's hinted height ends.
    EXPECT_EQ(list.viewport()->y() - list.frameWidth(), list.advHeader()->sizeHint().height());
}
