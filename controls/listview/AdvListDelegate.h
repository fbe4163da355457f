#pragma once

#include <memory>
#include <unordered_map>

#include <QColor>
#include <QStyledItemDelegate>

#include "controls/listview/AdvListV.h"
#include "controls/listview/CellText.h"

class QTextDocument;

// The list view's drawer: paints each cell from the model's roles (text, image index, state
// image, check state, indent) in the list's look (plain or owner-drawn, colours, grid lines,
// images, alignment), sizes rows without asking for data (the row height follows the list's
// font, images and ItemHeight) and runs the in-place cell editor.
//
// paint() takes option.rect as the cell's column over the whole row height; the row's selection
// and focus come in option.state (State_Selected, State_HasFocus; State_Enabled off for a
// disabled list). The row-wide parts (wallpaper, focus rectangle, detail line, OnDrawItem) are
// the list's.
class TAdvListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAdvListDelegate)

public:
    static constexpr int kMaxEditLength = 1024;

    explicit TAdvListDelegate(TAdvListView* list);
    ~TAdvListDelegate() override;

    // The height of every row, in pixels.
    int rowHeight() const;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The row state a cell option carries, and back.
    static TOwnerDrawState stateOf(const QStyleOptionViewItem& option);
    static void setState(QStyleOptionViewItem& option, TOwnerDrawState state);

private:
    friend class TAdvListView;

    struct CellColors {
        QColor background;
        QColor text;
        QColor selection;
        QColor selectionText;
        bool showSelection = false;
    };
    CellColors cellColors() const;

    void paintPlainCell(
        QPainter* painter, const QRect& cell, const QModelIndex& index, TOwnerDrawState state) const;
    void paintOwnerCell(
        QPainter* painter, const QRect& rowCell, const QModelIndex& index, TOwnerDrawState state) const;
    void paintCellText(QPainter* painter, const QRect& r, const QString& text, TCellKind kind,
        const QFont& font, const QColor& color, const QColor& background, bool selected, int column) const;
    void paintRichText(QPainter* painter, const QRect& r, const QString& rtf, const QFont& font,
        const QColor& color, const QColor& background, bool recolor) const;
    static void paintGrid(QPainter* painter, const QRect& cell, int top, const QColor& color);
    QTextDocument* richTextDocument(
        const QString& rtf, const QFont& font, const QColor& color, bool recolor) const;

    TAdvListView* m_list;
    mutable std::unordered_map<QString, std::unique_ptr<QTextDocument>> m_richText;
    // The plain cells' texts, shaped once for the paints to come.
    mutable TCellTextCache m_cellText;
};
