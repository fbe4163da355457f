/*
 * Checks TColorStringGrid both through its text and flags and by painting it with grab() and
 * sampling single pixels. Every test builds the same grid with a white Base and a grey Button
 * colour, so one pixel tells plain, fixed and handler-coloured cells apart. Cells, setCells and
 * centre take the column first, while item, model()->index and the OnGetCellColor handler take the
 * row first, so the tests cross-check both orders.
 */
#include "controls/smallcontrols/Clrgrid.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<TColorStringGrid> grid()
{
    // Three 40-pixel columns and four 20-pixel rows fill 120x80 of the 200x150 widget, so every
    // cell is on screen when grabbed.
    auto g = std::make_unique<TColorStringGrid>();
    g->setColCount(3);
    g->setRowCount(4);
    g->setDefaultColWidth(40);
    g->setDefaultRowHeight(20);
    g->resize(200, 150);
    QPalette pal = g->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Button, QColor(200, 200, 200));
    g->setPalette(pal);
    return g;
}

QColor centre(const QImage& img, const TColorStringGrid& g, int col, int row)
{
    const QRect r = g.visualRect(g.model()->index(row, col));
    // Takes the pixel 4 up and left of the cell's bottom-right corner; for a 40x20 cell whose rect
    // starts at (40,20) that is (76,36).
    return img.pixelColor(r.left() + r.width() - 4, r.top() + r.height() - 4);
}

} // namespace

TEST(ColorStringGrid, CellsAreColumnFirst)
{
    auto g = grid();
    g->setCells(2, 1, u"c2r1"_s);
    EXPECT_EQ(g->Cells(2, 1), u"c2r1"_s);
    // item takes the row first, so the text set for column 2, row 1 is found at item(1, 2).
    EXPECT_EQ(g->item(1, 2)->text(), u"c2r1"_s);
    EXPECT_EQ(g->Cells(1, 2), QString());
    g->setCells(5, 5, u"out"_s); // outside: ignored
    EXPECT_EQ(g->Cells(5, 5), QString());
}

TEST(ColorStringGrid, HandlerColoursExactlyTheIntendedCell)
{
    auto g = grid();
    std::vector<std::pair<int, int>> asked;
    // The handler gets the row before the column, so (2,1) here is the cell that centre reads as
    // column 1, row 2.
    g->OnGetCellColor = [&](int row, int col, TGridDrawState state, QBrush& brush, QFont&, QColor&) {
        asked.emplace_back(row, col);
        if (row == 2 && col == 1) {
            EXPECT_FALSE(state & gdFixed);
            brush = QBrush(QColor(255, 0, 0));
        }
    };
    const QImage img = g->grab().toImage();
    EXPECT_EQ(centre(img, *g, 1, 2), QColor(255, 0, 0));
    EXPECT_EQ(centre(img, *g, 2, 2), QColor(Qt::white));
    EXPECT_EQ(centre(img, *g, 1, 1), QColor(Qt::white));
    EXPECT_EQ(centre(img, *g, 1, 3), QColor(Qt::white));
    EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(2, 1)), asked.end());
}

TEST(ColorStringGrid, FixedCellsInButtonFaceAndNotSelectable)
{
    auto g = grid();
    const QImage img = g->grab().toImage();
    EXPECT_EQ(centre(img, *g, 0, 2), QColor(200, 200, 200)); // fixed column
    EXPECT_EQ(centre(img, *g, 2, 0), QColor(200, 200, 200)); // fixed row
    EXPECT_EQ(centre(img, *g, 1, 1), QColor(Qt::white));
    EXPECT_FALSE(g->item(0, 1)->flags() & Qt::ItemIsSelectable);
    // The first row and column are fixed by default, so (0,0) carries gdFixed and (1,1) does not;
    // zeroing both counts clears the flag.
    EXPECT_EQ(g->cellLook(0, 0).state & gdFixed, gdFixed);
    EXPECT_EQ(g->cellLook(1, 1).state & gdFixed, 0);
    g->setFixedRows(0);
    g->setFixedCols(0);
    EXPECT_EQ(g->cellLook(0, 0).state & gdFixed, 0);
}

TEST(ColorStringGrid, WithoutHandlerDrawsLikeAPlainGrid)
{
    auto g = grid();
    g->setCells(1, 1, u"12"_s);
    const QImage plain = g->grab().toImage();
    g->OnGetCellColor = [](int, int, TGridDrawState, QBrush&, QFont&, QColor&) {};
    // A handler that changes nothing must leave every pixel as the plain paint left it.
    EXPECT_EQ(g->grab().toImage(), plain);
    // A handler's font colour is the one the text is drawn with.
    g->OnGetCellColor = [](int row, int col, TGridDrawState, QBrush&, QFont&, QColor& fontColor) {
        if (row == 1 && col == 1)
            fontColor = QColor(0, 0, 255);
    };
    const QImage blue = g->grab().toImage();
    const QRect r = g->visualRect(g->model()->index(1, 1));
    bool found = false;
    // Scans the whole cell, because the test does not pin down where inside it the text is drawn.
    for (int y = r.top(); y <= r.bottom() && !found; ++y)
        for (int x = r.left(); x <= r.right() && !found; ++x)
            found = QColor(blue.pixel(x, y)) == QColor(0, 0, 255);
    EXPECT_TRUE(found);
}
