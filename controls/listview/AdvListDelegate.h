#pragma once

#include <QStyledItemDelegate>

class TAdvListView;

// Sizes rows without asking for data (the row height follows the list's font, images and
// ItemHeight) and runs the in-place cell editor.
class TAdvListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAdvListDelegate)

public:
    static constexpr int kMaxEditLength = 1024;

    explicit TAdvListDelegate(TAdvListView* list);

    // The height of every row, in pixels.
    int rowHeight() const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    TAdvListView* m_list;
};
