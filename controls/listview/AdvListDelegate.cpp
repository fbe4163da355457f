/*
 * Sizes the list's rows and runs its in-place cell editor. Row height comes from the list's
 * settings alone, never from cell data. The editor is a line edit: it loads the cell text from the
 * list, hands the edited text back to the list's finishCellEdit instead of writing to the model,
 * and sits on the list's own cell rectangle.
 */
#include "controls/listview/AdvListDelegate.h"

#include <QLineEdit>
#include <QTextDocument>

#include "controls/listview/AdvListV.h"

TAdvListDelegate::TAdvListDelegate(TAdvListView* list)
    : QStyledItemDelegate(list)
    , m_list(list)
{
}

TAdvListDelegate::~TAdvListDelegate() = default;

int TAdvListDelegate::rowHeight() const
{
    // Owner-drawn rows take ItemHeight; others follow the font and the 16-pixel images, as the
    // platform list did.
    if (m_list->OwnerDraw())
        return m_list->ItemHeight();
    // Example: a font 13 pixels high gives 16; with any image list or check boxes the row grows to
    // 17 so that a 16-pixel image fits.
    int h = m_list->fontMetrics().height() + 3;
    if (!m_list->StateImages().isEmpty() || !m_list->SmallImages().isEmpty() || m_list->Checkboxes())
        h = std::max(h, 17);
    return h;
}

QSize TAdvListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The width is 0 because the columns set the row's width; only the height matters here.
    return QSize(0, rowHeight());
}

QWidget* TAdvListDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(kMaxEditLength);
    edit->setFrame(true);
    return edit;
}

void TAdvListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(m_list->GetCellText(index.column(), index.row()));
}

void TAdvListDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        m_list->finishCellEdit(index.row(), index.column(), edit->text().left(kMaxEditLength));
}

void TAdvListDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    editor->setGeometry(m_list->GetCellRect(index.row(), index.column()));
}
