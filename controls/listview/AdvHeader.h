#pragma once

#include <vector>

#include <QHeaderView>

class QLineEdit;
class QTimer;
class QToolButton;
class TAdvListView;

// The header of TAdvListView: the caption band with the sort glyph (or the owner-drawn look),
// divider tracking that the list may refuse, a right-click event, hover highlight, and the
// filter band (one edit and one button per column) under the captions.
//
// IMPLEMENTATION NOTES
// The filter edits are children of the header placed at each section's viewport position.
// They follow resizes and moves through the header's own signals, but the header only scrolls
// its viewport on horizontal scrolling, so the list calls layoutFilterEdits() from its
// scrollContentsBy. Hidden and width-0 sections hide their edit.
class TAdvHeaderView final : public QHeaderView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAdvHeaderView)

public:
    explicit TAdvHeaderView(TAdvListView* list);
    ~TAdvHeaderView() override;

    // Filter band.
    bool filterBarShown() const { return m_filterBar; }
    void setFilterBarShown(bool on);
    int filterTimeOut() const { return m_filterTimeOut; }
    void setFilterTimeOut(int ms);
    // The filter of a column: its text, or for numeric its number as decimal text.
    QString columnFilter(int column, bool numeric) const;
    // Sets a filter without firing a change: type 1 sets the number, any other type the text.
    void setColumnFilter(int column, int type, const QString& text, int number);
    QLineEdit* filterEdit(int column) const;
    QToolButton* filterButton(int column) const;
    void layoutFilterEdits();
    // Called by the list as it is destroyed: the header asks it nothing from then on.
    void detachList();

    // Height of the caption band (the whole header without the filter band).
    int captionHeight() const;
    int filterBandHeight() const;
    QSize sizeHint() const override;

    // The section whose divider is at viewport x (as the header finds its resize handle), or -1.
    int handleAt(int x) const;
    bool tracking() const { return m_trackColumn >= 0; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct FilterCell {
        QLineEdit* edit = nullptr;
        QToolButton* button = nullptr;
        QTimer* timer = nullptr;
        int type = 0;
        bool pending = false;
    };

    void syncFilterCells();
    void makeFilterCell(int column);
    void fireFilterChange(int column);
    void paintOwnerDrawn(QPainter* painter, const QRect& band, int logicalIndex) const;
    void paintStandard(QPainter* painter, const QRect& band, int logicalIndex) const;
    void paintGlyph(QPainter* painter, const QRect& band, int textRight, int textLeft) const;
    bool inFilterBand(const QPoint& pos) const;

    TAdvListView* m_list;
    bool m_filterBar = false;
    int m_filterTimeOut = 500;
    std::vector<FilterCell> m_cells;
    int m_trackColumn = -1;
    int m_hoverSection = -1;
    int m_pressedSection = -1;
};
