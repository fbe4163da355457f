// Mouse, keyboard, hints, cell editing, rearrangement and notifications of TAdvListView.
#include "controls/listview/AdvListV.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolTip>

#include "controls/listview/AdvHeader.h"
#include "controls/listview/AdvListDelegate.h"
#include "controls/listview/AdvListModel.h"
#include "controls/listview/HTMLHint.h"
#include "toolkit/htmltext/HTMLText.h"
#include "toolkit/markup/RTFReader.h"

namespace {
// Interval in milliseconds of the timer that scrolls the list while a row is dragged to a new
// place.
constexpr int kDragScrollMs = 300;
// In owner-draw mode, a left press at x 14 or less counts as a check-box click, whatever the
// column.
constexpr int kOwnerCheckBoxX = 14;

// Tool tips read text that looks like markup as rich text; cell texts (host and process names
// from outside) must show as they are.
QString plainTip(const QString& text)
{
    // Text that does not look like markup is returned unchanged. Otherwise it is escaped and
    // wrapped in a paragraph that keeps white space, so "<b>x</b>" shows literally.
    if (!Qt::mightBeRichText(text))
        return text;
    return u"<p style='white-space:pre'>" + text.toHtmlEscaped() + u"</p>";
}
} // namespace

// ---- Overridable notifications ----

void TAdvListView::SelectionNotify(int) { }

void TAdvListView::LeftClickCell(int item, int subItem)
{
    emit OnLeftClickCell(item, subItem);
}

void TAdvListView::RightClickCell(int item, int subItem)
{
    emit OnRightClickCell(item, subItem);
}

void TAdvListView::DrawItemProp(
    int item, int subItem, const QString& text, QFont& font, QBrush& brush, TOwnerDrawState state)
{
    // The font and brush are passed by reference, so connected handlers can change them.
    // HitTestCell and showAutoHint call this to get the same font as the painting.
    emit OnDrawItemProp(item, subItem, state, brush, font, text);
}

void TAdvListView::keyboardSearch(const QString& search)
{
    // Type-ahead over an owner-data list would ask the program for every row.
    if (OwnerData())
        return;
    QTreeView::keyboardSearch(search);
}

// ---- Geometry ----

void TAdvListView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves the header's filter edits.
    if (dx != 0)
        m_header->layoutFilterEdits();
}

void TAdvListView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // The right column is stretched before the filter edits are laid out, so the edits follow the
    // final widths.
    StretchRightColumn(true);
    m_header->layoutFilterEdits();
}

// ---- Selection notifications ----

void TAdvListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // An invalid current index leaves m_curItem at the last valid row.
    if (current.isValid())
        m_curItem = current.row();
}

void TAdvListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    auto report = [this](const QItemSelection& selection, bool nowSelected) {
        for (const QItemSelectionRange& range : selection) {
            // A range taller than one row gives OnChange(-1) and no SelectionNotify. Deselections
            // are reported first, so m_lastChangedItem ends on the last single row that was
            // selected.
            if (range.height() != 1) {
                // A change of many rows at once is one notice for all items, as the platform sent.
                emit OnChange(-1);
                continue;
            }
            m_lastChangedItem = range.top();
            emit OnChange(range.top());
            if (nowSelected)
                SelectionNotify(range.top());
        }
    };
    report(deselected, false);
    report(selected, true);
}

// ---- Mouse ----

void TAdvListView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    int column = -1;
    int row = -1;
    const bool onCell = CellAtPoint(pos, &column, &row);
    if (!onCell && !m_editing) {
        QTreeView::mousePressEvent(event);
        return;
    }
    if (onCell) {
        // The current column follows the click only in the cell modes; otherwise it stays column
        // 0.
        m_curColumn = (m_subItemEdit || m_subItemSelect) ? column : 0;
        m_curItem = row;
        // A rearrangement drag starts on a left press over a row, only when m_reArrange is set and
        // the list is not owner data.
        if (m_reArrange && event->button() == Qt::LeftButton && !OwnerData()) {
            m_dragItem = row;
            viewport()->setCursor(Qt::DragMoveCursor);
            m_dragScrollTimer.start(kDragScrollMs, this);
        }
        if (m_checkboxes && event->button() == Qt::LeftButton) {
            const bool onBox = m_ownerDraw ? pos.x() <= kOwnerCheckBoxX
                                           : (column == 0 && checkBoxRect(GetCellRect(row, 0)).contains(pos));
            // The toggle consumes the press, so the default handling does not change the
            // selection.
            if (onBox) {
                const bool state = !ItemChecked(row);
                SetItemChecked(row, state);
                emit OnCheckboxClick(row, state);
                event->accept();
                return;
            }
        }
    }
    QTreeView::mousePressEvent(event);
    if (m_subItemEdit || m_subItemSelect)
        viewport()->update();
}

void TAdvListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_dragItem >= 0) {
        const int from = m_dragItem;
        m_dragItem = -1;
        m_dragScrollTimer.stop();
        viewport()->unsetCursor();
        const QModelIndex target = indexAt(pos);
        // Dropping outside the rows gives -1, which is passed to MoveItem; dropping on the
        // starting row moves nothing.
        const int to = target.isValid() ? target.row() : -1;
        if (to != from)
            MoveItem(from, to);
    }
    // After the default release come anchorClick, then LeftClickCell, then OnClick. OnClick is
    // sent for every left release, even off the cells.
    QTreeView::mouseReleaseEvent(event);
    int column = -1;
    int row = -1;
    const bool onCell = CellAtPoint(pos, &column, &row);
    if (event->button() == Qt::LeftButton) {
        anchorClick(pos);
        if (onCell)
            LeftClickCell(row, column);
        emit OnClick();
    } else if (event->button() == Qt::RightButton && onCell) {
        RightClickCell(row, column);
    }
}

void TAdvListView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_hotTrack && event->buttons() == Qt::NoButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        const int row = index.isValid() ? index.row() : -1;
        // The timer restarts only when the hovered row changes, so hoverTimeout fires after the
        // pointer has stayed on one row for m_hoverTime milliseconds.
        if (row != m_hoverRow) {
            m_hoverRow = row;
            if (row >= 0)
                m_hoverTimer.start(m_hoverTime);
            else
                m_hoverTimer.stop();
        }
    }
    // Anchors and hints are updated even during a drag; only the default move handling is skipped.
    anchorMouseMove(event->position().toPoint());
    if (m_dragItem >= 0)
        return; // a rearrangement drag selects nothing on its way
    QTreeView::mouseMoveEvent(event);
}

void TAdvListView::leaveEvent(QEvent* event)
{
    hideHTMLHint();
    // Leaving the list ends hover tracking, so no pending timeout selects a row.
    m_hoverRow = -1;
    m_hoverTimer.stop();
    QTreeView::leaveEvent(event);
}

void TAdvListView::hoverTimeout()
{
    // Hot tracking selects the row that stayed under the pointer for the hover time.
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(QCursor::pos()));
    // Over empty space the row falls back to m_hoverRow. The row must still equal m_hoverRow, be
    // in range and differ from the current row.
    const int row = index.isValid() ? index.row() : m_hoverRow;
    if (row >= 0 && row == m_hoverRow && row < ItemCount() && ItemIndex() != row)
        SetItemIndex(row);
}

void TAdvListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit OnDblClick();
}

void TAdvListView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_popupMenu) {
        // A popup menu that has been set replaces the default context-menu handling.
        m_popupMenu->popup(event->globalPos());
        event->accept();
        return;
    }
    QTreeView::contextMenuEvent(event);
}

void TAdvListView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_dragScrollTimer.timerId()) {
        QTreeView::timerEvent(event);
        return;
    }
    // While an item is dragged, scroll one line when the pointer is near the top or bottom.
    const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
    const int h = m_delegate->rowHeight();
    QScrollBar* bar = verticalScrollBar();
    // The edge zones are one row high: with rows 20 high and a viewport 400 high, y below 20
    // scrolls up and y above 380 scrolls down, once per tick.
    if (pos.y() < h)
        bar->setValue(bar->value() - 1);
    else if (pos.y() > viewport()->height() - h)
        bar->setValue(bar->value() + 1);
}

// ---- Keyboard ----

void TAdvListView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool cellMode = m_subItemEdit || m_subItemSelect;
    if (cellMode && event->modifiers() == Qt::NoModifier) {
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            // The current column stays between 0 and ColumnCount() − 1; the key is consumed even
            // when the column is already at an edge.
            if (key == Qt::Key_Left && m_curColumn > 0)
                --m_curColumn;
            else if (key == Qt::Key_Right && m_curColumn < ColumnCount() - 1)
                ++m_curColumn;
            viewport()->update();
            event->accept();
            return;
        }
        if ((key == Qt::Key_Space || key == Qt::Key_F2) && m_subItemEdit) {
            viewport()->update();
            startCellEdit();
            event->accept();
            return;
        }
    }
    // Outside sub-item editing, F2 edits column 0, because startCellEdit picks column 0 when
    // m_subItemEdit is off.
    if (key == Qt::Key_F2 && !m_readOnly && !m_subItemEdit) {
        startCellEdit();
        event->accept();
        return;
    }
    // The clipboard keys belong to ClipboardEnable: without it the list copies nothing (the
    // item view would put the current cell on the clipboard), and the keys go on to the window.
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Ctrl+Insert, Shift+Delete and Shift+Insert work as well as the platform's standard copy, cut
    // and paste keys.
    const bool copyKey
        = event->matches(QKeySequence::Copy) || (key == Qt::Key_Insert && mods == Qt::ControlModifier);
    const bool cutKey
        = event->matches(QKeySequence::Cut) || (key == Qt::Key_Delete && mods == Qt::ShiftModifier);
    const bool pasteKey
        = event->matches(QKeySequence::Paste) || (key == Qt::Key_Insert && mods == Qt::ShiftModifier);
    if (ClipboardEnable && (copyKey || cutKey || pasteKey)) {
        // Copying from the keyboard takes only the selected rows.
        if (copyKey)
            CopyToClipboard(true);
        else if (cutKey)
            CutToClipboard();
        else
            PasteFromClipboard();
        event->accept();
        return;
    }
    // Without ClipboardEnable only the copy key is ignored here; the cut and paste keys go on to
    // QTreeView::keyPressEvent below.
    if (copyKey) {
        event->ignore();
        return;
    }
    // Space toggles the check box of the current row; the key is consumed even when there is no
    // current row.
    if (key == Qt::Key_Space && m_checkboxes && !m_subItemEdit) {
        const int row = ItemIndex();
        if (row >= 0) {
            const bool state = !ItemChecked(row);
            SetItemChecked(row, state);
            emit OnCheckboxClick(row, state);
        }
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// ---- Cell editing ----

bool TAdvListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Editing starts only through startCellEdit (F2, Space), never by Qt's own triggers.
    if (trigger != QAbstractItemView::AllEditTriggers)
        return false;
    // startCellEdit passes AllEditTriggers on purpose, so it is the only trigger that gets
    // through.
    return QTreeView::edit(index, trigger, event);
}

void TAdvListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // A committed edit has gone through finishCellEdit already; Escape ends it here.
    m_editing = false;
    QTreeView::closeEditor(editor, hint);
}

void TAdvListView::startCellEdit()
{
    // The row is the last single row whose selection changed, if that row is still selected;
    // otherwise it is ItemIndex. OnCanEditCell can veto only in sub-item edit mode.
    const int row = m_lastChangedItem >= 0 && IsSelected(m_lastChangedItem) ? m_lastChangedItem : ItemIndex();
    if (row < 0)
        return;
    const int column = m_subItemEdit ? m_curColumn : 0;
    if (m_subItemEdit) {
        bool allow = true;
        emit OnCanEditCell(row, column, allow);
        if (!allow)
            return;
    }
    // The caption is saved before editing, so finishCellEdit can put column 0 back after a
    // sub-column edit.
    m_editCaption = m_model->rowData(row).Caption;
    if (QTreeView::edit(m_model->index(row, column), QAbstractItemView::AllEditTriggers, nullptr))
        m_editing = true;
}

void TAdvListView::finishCellEdit(int row, int column, QString text)
{
    m_editing = false;
    // OnEdited is sent before the text is stored, so handlers see the cell's old text.
    emit OnEdited(row, text);
    SetCellText(column, row, text);
    // After a sub-column edit, column 0 is set back to the caption saved when the edit began.
    if (m_subItemEdit && column != 0)
        SetCellText(0, row, m_editCaption);
}

// ---- Hints ----

bool TAdvListView::viewportEvent(QEvent* event)
{
    // With AutoHint on, every tooltip event is handled here and never reaches the default view
    // handling.
    if (event->type() == QEvent::ToolTip && AutoHint) {
        showAutoHint(static_cast<QHelpEvent*>(event));
        return true;
    }
    return QTreeView::viewportEvent(event);
}

void TAdvListView::showAutoHint(QHelpEvent* event)
{
    int column = -1;
    int row = -1;
    if (!CellAtPoint(event->pos(), &column, &row)) {
        m_hintCell = QPoint(-1, -1);
        QToolTip::hideText();
        return;
    }
    const QString text = GetCellText(column, row);
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    const QRect cell = GetCellRect(row, column);
    m_hintCell = QPoint(column, row);
    QFont hintFont = font();
    QBrush brush;
    // DrawItemProp gives the hint the font the cell is painted with, so the measurement matches
    // the painting.
    DrawItemProp(row, column, text, hintFont, brush, rowState(row));
    // Rich-text and HTML cells hint with the text they show, measured as they are painted.
    QString shown = text;
    int textWidth = 0;
    const TCellKind kind = CellKind(text);
    if (kind == TCellKind::RichText) {
        shown = RTFReader::read(text).plainText();
        textWidth = QFontMetrics(hintFont).horizontalAdvance(shown);
    } else if (kind == TCellKind::HTML) {
        // The very large rectangle keeps wrapping from limiting the measured width; carriage
        // returns in the plain text become line breaks.
        const THTMLResult measured = DrawHTMLTextSimple(
            nullptr, text, QRect(0, 0, 100000, 100000), hintFont, clWindowText, palette(), true);
        shown = measured.plainText;
        shown.replace(u'\r', u'\n');
        textWidth = measured.width;
    } else {
        textWidth = QFontMetrics(hintFont).horizontalAdvance(text);
    }
    hideHTMLHint();
    // The hint shows when the text does not fit where the painter puts it (inside its margins).
    const int room = cellTextRect(cell, row, column, m_model->rowData(row), kind).width();
    if (textWidth > room) {
        // A column in the first display position hints from x 0, not from its cell's left edge.
        const QPoint at(m_header->visualIndex(column) == 0 ? 0 : cell.left(), cell.top());
        if (HTMLHint && kind == TCellKind::HTML) {
            // The hint keeps the cell's formatting.
            QToolTip::hideText();
            // The HTML hint window is created on first use, as a child of the list, and reused
            // afterwards.
            if (!m_htmlHint)
                m_htmlHint = new THTMLHintWindow(this);
            m_htmlHint->showHint(text, hintFont, viewport()->mapToGlobal(at));
            return;
        }
        QToolTip::showText(viewport()->mapToGlobal(at), plainTip(shown), viewport(), cell);
    } else {
        QToolTip::hideText();
    }
}

void TAdvListView::hideHTMLHint()
{
    if (m_htmlHint)
        m_htmlHint->hide();
}

void TAdvListView::scrollHintMoved(int value)
{
    // The value is treated as a row index. The caption is cut to 100 pixels and shown 10 pixels to
    // the right of the pointer.
    if (!m_scrollHint || value < 0 || value >= ItemCount())
        return;
    const QString caption
        = QFontMetrics(font()).elidedText(m_model->rowData(value).Caption, Qt::ElideRight, 100);
    QToolTip::showText(QCursor::pos() + QPoint(10, 0), plainTip(caption), this);
}
