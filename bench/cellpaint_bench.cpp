// Times owner-drawn rows of HTML-formatted cells on the offscreen platform: 1,000 rows of five
// columns (bold, colours, anchors, lists, entities, plain), painted a page at a time into an
// image, and prints the cost per painted row; then the paint of one row whose cell holds 80 KB of
// nested entities.
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>

#include "controls/listview/AdvListV.h"

namespace {

constexpr int kRows = 1000;

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TAdvListView list;
    list.SetOwnerData(true);
    list.SetOwnerDraw(true);
    list.SetItemHeight(20);
    const int widths[] = { 160, 220, 180, 200, 140 };
    for (int c = 0; c < 5; ++c)
        list.AddColumn(QStringLiteral("C%1").arg(c), widths[c]);
    list.OnData = [](TListItem& item) {
        const int n = item.Index;
        item.Caption = QStringLiteral("<b>%1</b> row <i>item</i></b>").arg(n);
        item.SubItems << QStringLiteral("<FONT color=\"#FF0000\">host-%1</FONT>.example.net").arg(n)
                      << QStringLiteral("see <a \"http://example.org/%1\">link %1</a> &amp; more").arg(n)
                      << QStringLiteral(
                             "<FONT BGCOLOR=\"clYellow\" size=\"2\">warn</FONT> <u>u</u> <s>s</s> x</s>")
                      << QStringLiteral("plain text %1").arg(n);
    };
    list.resize(950, 820);
    list.show();
    QApplication::processEvents();
    list.SetItemCount(kRows);

    QImage canvas(list.viewport()->size(), QImage::Format_RGB32);
    // Warm up fonts and caches once.
    list.viewport()->render(&canvas);

    auto paintAll = [&](double* ms) {
        QElapsedTimer t;
        t.start();
        int rows = 0;
        for (int top = 0; top < kRows;) {
            list.verticalScrollBar()->setValue(top);
            list.viewport()->render(&canvas);
            const int painted = list.lastPaint().rows;
            if (painted <= 0)
                break;
            rows += painted;
            top += painted;
        }
        *ms = double(t.nsecsElapsed()) / 1e6;
        return rows;
    };
    double ms = 0;
    const int rows = paintAll(&ms);
    // The same rows as plain text, for comparison.
    list.SetCellMarkup(false);
    double plainMs = 0;
    const int plainRows = paintAll(&plainMs);
    std::printf("rows %d\n", rows);
    std::printf("total_ms %.1f\n", ms);
    std::printf("plain_per_row %.4f\n", plainRows > 0 ? plainMs / plainRows : 0.0);
    std::printf("per_row %.4f\n", rows > 0 ? ms / rows : 0.0);

    // One row whose first cell is 80 KB of nested "&amp;" in bold (each level one more pass of a
    // repeated replace): the paint of that row.
    list.SetCellMarkup(true);
    const QString nested
        = QStringLiteral("<b>&") + QStringLiteral("amp;").repeated(20000) + QStringLiteral("</b>");
    list.OnData = [&nested](TListItem& item) { item.Caption = nested; };
    list.SetItemCount(1);
    list.verticalScrollBar()->setValue(0);
    QElapsedTimer nestedTimer;
    nestedTimer.start();
    list.viewport()->render(&canvas);
    std::printf("nested_entities_80kb_ms %.1f\n", double(nestedTimer.nsecsElapsed()) / 1e6);
    return rows > 0 ? 0 : 1;
}
