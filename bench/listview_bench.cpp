// Times the list view over 100,000 owner-data rows of the connection table's eleven columns,
// on the offscreen platform: setting the item count, the first paint, a jump to the last row
// with its paint, the OnData calls one paint makes, and the repaint after a refresh in which 1%
// of the shown rows changed (at least one row), against a repaint of every shown row.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>

#include "controls/listview/AdvListV.h"

namespace {

constexpr int kRows = 100000;
constexpr int kRepeats = 21;

double msSince(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TAdvListView list;
    list.SetOwnerData(true);
    const QStringList captions { QStringLiteral("#"), QStringLiteral("Remote Addr"),
        QStringLiteral("Local Port"), QStringLiteral("Remote Port"), QStringLiteral("Status"),
        QStringLiteral("Time"), QStringLiteral("Recognized"), QStringLiteral("Protocol"),
        QStringLiteral("Local Addr"), QStringLiteral("Age"), QStringLiteral("Process") };
    const int widths[] = { 36, 250, 60, 76, 66, 50, 80, 50, 50, 57, 75 };
    for (int c = 0; c < captions.size(); ++c)
        list.AddColumn(captions[c], widths[c]);
    list.SetGridLines(true);
    list.SetRowSelect(true);
    list.SetHideSelection(false);

    quint64 onData = 0;
    std::vector<bool> closing(kRows, false); // rows whose state the "refresh" changed
    list.OnData = [&onData, &closing](TListItem& item) {
        ++onData;
        const int n = item.Index;
        item.Caption = QString::number(n + 1);
        item.SubItems << QStringLiteral("host-%1.example.net").arg(n) << QString::number(1024 + n % 60000)
                      << QStringLiteral("https (443)")
                      << (closing[size_t(n)] ? QStringLiteral("Close Wait") : QStringLiteral("Established"))
                      << QStringLiteral("10:21:07 am") << QString() << QStringLiteral("TCP")
                      << QStringLiteral("desktop") << QStringLiteral("%1 sec").arg(n % 60)
                      << QStringLiteral("firefox-esr");
    };
    list.resize(1000, 700);
    list.show();
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    list.SetItemCount(kRows);
    const double countMs = msSince(t);

    onData = 0;
    t.restart();
    (void)list.grab();
    const double paintMs = msSince(t);
    const quint64 firstPaintCalls = onData;
    const int visibleRows = list.lastPaint().rows;

    t.restart();
    list.SelectItem(kRows - 1);
    list.Repaint();
    (void)list.grab();
    const double jumpMs = msSince(t);

    // A refresh in which 1% of the shown rows changed (the rows' state flips each time): the list
    // asks its shown rows again and repaints the changed ones when the event loop runs. Against
    // it, the repaint of every shown row (what a refresh cost before it repainted only changes).
    // Each is the median of kRepeats.
    QApplication::processEvents();
    const int top = list.TopItem();
    const int changedRows = std::max(1, visibleRows / 100);
    std::vector<double> refreshTimes;
    std::vector<double> fullTimes;
    int refreshRowsPainted = 0;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        for (int i = 0; i < changedRows; ++i)
            closing[size_t(top + (i * 100) % std::max(visibleRows, 1))].flip();
        t.restart();
        list.RefreshRows();
        QApplication::processEvents();
        refreshTimes.push_back(msSince(t));
        refreshRowsPainted = std::max(refreshRowsPainted, list.lastPaint().rows);
        t.restart();
        list.Repaint();
        QApplication::processEvents();
        fullTimes.push_back(msSince(t));
    }
    const double refreshMs = median(refreshTimes);
    const double fullMs = median(fullTimes);

    std::printf("count %.2f\n", countMs);
    std::printf("paint %.2f\n", paintMs);
    std::printf("jump %.2f\n", jumpMs);
    std::printf("ondata_per_paint %llu\n", static_cast<unsigned long long>(firstPaintCalls));
    std::printf("visible_rows %d\n", visibleRows);
    std::printf("refresh_repaint %.2f\n", refreshMs);
    std::printf("refresh_rows_painted %d\n", refreshRowsPainted);
    std::printf("full_repaint %.2f\n", fullMs);
    std::printf("last_row_painted %d\n", list.lastPaint().lastRow);
    return list.lastPaint().lastRow == kRows - 1 && refreshRowsPainted == changedRows ? 0 : 1;
}
