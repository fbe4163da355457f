#pragma once

#include <functional>

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QTableWidget>

// Draw state of a grid cell.
enum TGridDrawStateFlag { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = int;

// A string grid whose owner may choose each cell's colours: OnGetCellColor runs before a cell is
// drawn, with the brush, font and text colour the cell is about to be drawn with. The first FixedRows
// rows and FixedCols columns are fixed cells (button face, not selectable). Cells are addressed as
// Cells(col, row), column first, as grid users know them.
class TColorStringGrid final : public QTableWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TColorStringGrid)

public:
    using CellColorEvent = std::function<void(
        int row, int col, TGridDrawState state, QBrush& brush, QFont& font, QColor& fontColor)>;

    explicit TColorStringGrid(QWidget* parent = nullptr);

    QString Cells(int col, int row) const;
    void setCells(int col, int row, const QString& text);

    int colCount() const { return columnCount(); }
    void setColCount(int count);
    int rowCount() const { return QTableWidget::rowCount(); }
    void setRowCount(int count);
    int fixedCols() const { return m_fixedCols; }
    void setFixedCols(int count);
    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int count);
    void setDefaultColWidth(int width);
    void setDefaultRowHeight(int height);

    // The colours a cell is drawn with: the grid's defaults for its state, then the handler's choice.
    struct CellLook {
        QBrush brush;
        QFont font;
        QColor fontColor;
        TGridDrawState state = 0;
    };
    CellLook cellLook(int col, int row) const;

    CellColorEvent OnGetCellColor;

private:
    void applyFixed();
    QTableWidgetItem* itemAt(int col, int row);

    int m_fixedCols = 1;
    int m_fixedRows = 1;
};
