// Times the list view over 100,000 owner-data rows of the connection table's eleven columns,
// on the offscreen platform: setting the item count, the first paint, a jump to the last row
// with its paint, the OnData calls one paint makes, and the repaint after a refresh in which 1%
// of the shown rows changed (at least one row), against a repaint of every shown row. Every time
// printed is the median of several rounds (a single shot on a shared machine varies by a factor
// of two or more); the count, the first paint and the jump take a new list each round, since
// only the first paint lays the rows out. A comment line gives the fastest and the slowest round
// of each.
//
// refresh_repaint takes the program's path: a connection table polls 100,000 scripted rows, its
// change report gives the rows shown that went, came and changed, the list is told, and the
// repaint runs (the poll itself is timed by refresh_bench, not here). refresh_rows_painted is the
// number of rows that repaint painted.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QtEndian>

#include "controls/listview/AdvListV.h"
#include "core/ConnectionFilter.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/NameSource.h"
#include "core/ConnectionEvents.h"
#include "core/RowTexts.h"
#include "core/Settings.h"
#include "core/ShownRows.h"
#include "platform/NetTables.h"
#include "tests/support/FakeNetTableSource.h"
#include "tests/support/TestSettings.h"

namespace {

constexpr int kRows = 100000;
constexpr int kRepeats = 21;
// Rounds of a new list (count, first paint, jump): each lays out 100,000 rows anew.
constexpr int kFreshRounds = 9;

double msSince(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median, and a comment line with the fastest and the slowest of the rounds.
void printTimes(const char* name, const std::vector<double>& rounds)
{
    const auto [fastest, slowest] = std::minmax_element(rounds.begin(), rounds.end());
    std::printf("%s %.2f\n", name, median(rounds));
    std::printf("# %s of %zu rounds: %.2f to %.2f\n", name, rounds.size(), *fastest, *slowest);
}

// Addresses for names (one shared text per address, as a name cache answers), port numbers for
// services, no recognized names.
class BenchNames final : public NameSource {
public:
    QString resolveHostName(const QString& ip) override
    {
        auto found = m_names.constFind(ip);
        if (found == m_names.constEnd())
            found = m_names.insert(ip, ip);
        return *found;
    }
    int pendingLookups() const override { return 0; }
    QString portShortName(int port) override { return QString::number(port); }
    void applyRecognizedNames(TConnectionList&) override { }
    bool countBulkLookupResolved() override { return false; }

private:
    QHash<QString, QString> m_names;
};

class BenchEvents final : public ConnectionEventSink {
public:
    void addConnectionEvent(const QString&, const QString&) override { }
    void addLogLine(const QString&) override { }
};

NetTables::TcpRow tcpRow(int n, quint32 state)
{
    NetTables::TcpRow r;
    r.state = state;
    r.localAddr = qToBigEndian<quint32>(0x7F000001);
    r.localPort = qToBigEndian<quint16>(quint16(1024 + n % 60000));
    r.remoteAddr = qToBigEndian<quint32>(0x0A000000u + quint32(n));
    r.remotePort = qToBigEndian<quint16>(443);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QStringList captions { QStringLiteral("#"), QStringLiteral("Remote Addr"),
        QStringLiteral("Local Port"), QStringLiteral("Remote Port"), QStringLiteral("Status"),
        QStringLiteral("Time"), QStringLiteral("Recognized"), QStringLiteral("Protocol"),
        QStringLiteral("Local Addr"), QStringLiteral("Age"), QStringLiteral("Process") };
    const int widths[] = { 36, 250, 60, 76, 66, 50, 80, 50, 50, 57, 75 };

    quint64 onData = 0;
    std::vector<bool> closing(kRows, false); // rows whose state the "refresh" changed
    const auto makeList = [&](TAdvListView& list) {
        list.SetOwnerData(true);
        for (int c = 0; c < captions.size(); ++c)
            list.AddColumn(captions[c], widths[c]);
        list.SetGridLines(true);
        list.SetRowSelect(true);
        list.SetHideSelection(false);
        list.OnData = [&onData, &closing](TListItem& item) {
            ++onData;
            const int n = item.Index;
            item.Caption = QString::number(n + 1);
            item.SubItems << QStringLiteral("host-%1.example.net").arg(n) << QString::number(1024 + n % 60000)
                          << QStringLiteral("https (443)")
                          << (closing[size_t(n)] ? QStringLiteral("Close Wait")
                                                 : QStringLiteral("Established"))
                          << QStringLiteral("10:21:07 am") << QString() << QStringLiteral("TCP")
                          << QStringLiteral("desktop") << QStringLiteral("%1 sec").arg(n % 60)
                          << QStringLiteral("firefox-esr");
        };
        list.resize(1000, 700);
        list.show();
        QApplication::processEvents();
    };

    QElapsedTimer t;
    std::vector<double> countTimes;
    std::vector<double> paintTimes;
    std::vector<double> jumpTimes;
    quint64 firstPaintCalls = 0;
    int visibleRows = 0;
    int lastRowPainted = -1;
    for (int round = 0; round < kFreshRounds; ++round) {
        TAdvListView fresh;
        makeList(fresh);
        t.start();
        fresh.SetItemCount(kRows);
        countTimes.push_back(msSince(t));

        // A paint is the shown window's repaint into its backing store, as an expose paints it
        // (the first one lays out the 100,000 rows); grabbing into a new pixmap would add that
        // pixmap's allocation and fill, which a paint on screen does not have.
        onData = 0;
        t.restart();
        fresh.repaint();
        paintTimes.push_back(msSince(t));
        firstPaintCalls = onData;
        visibleRows = fresh.lastPaint().rows;

        t.restart();
        fresh.SelectItem(kRows - 1);
        fresh.Repaint();
        fresh.repaint();
        jumpTimes.push_back(msSince(t));
        lastRowPainted = fresh.lastPaint().lastRow;
    }

    // The list whose shown rows are repainted (it has jumped to the last row, as above).
    TAdvListView list;
    makeList(list);
    list.SetItemCount(kRows);
    list.repaint();
    list.SelectItem(kRows - 1);
    list.Repaint();
    list.repaint();

    // Every shown row repainted, each asked anew (what a refresh cost before it was told what
    // changed). The median of kRepeats.
    QApplication::processEvents();
    std::vector<double> fullTimes;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        t.restart();
        list.Repaint();
        QApplication::processEvents();
        fullTimes.push_back(msSince(t));
    }

    // The program's refresh: a connection table over 100,000 scripted rows and the list of the
    // rows it shows. Each round flips the state of 1% of the rows on screen (at least one); the
    // table's report goes to the list and the repaint runs. The median of kRepeats.
    Owned<SettingsValues> settings; // the settings of this run
    TestSettings().useAdvApi = false;
    TestSettings().showUDPs = false;
    TestSettings().lDoLog = false;
    BenchNames names;
    BenchEvents events;
    NetTables::FakeNetTableSource source;
    for (int n = 0; n < kRows; ++n)
        source.tcp.rows.push_back(tcpRow(n, NetTables::kTcpEstablished));
    ConnectionTable table(settings.get(), names, events);
    table.setSource(&source);
    ConnectionFilter filter;
    TAdvListView connections;
    connections.SetOwnerData(true);
    for (int c = 0; c < captions.size(); ++c)
        connections.AddColumn(captions[c], widths[c]);
    connections.SetGridLines(true);
    connections.SetRowSelect(true);
    connections.OnData = [&table, &filter, &names, &settings](TListItem& item) {
        ConnectionRowTexts texts;
        if (!GetConnectionRowTexts(table.list(), filter.entryOfRow(item.Index), names, settings.get(), texts))
            return;
        item.StateIndex = texts.image;
        item.Caption = QString::number(item.Index + 1);
        item.SubItems = texts.subItems;
    };
    connections.resize(1000, 700);
    connections.show();
    QApplication::processEvents();
    const auto refresh = [&] {
        const std::vector<TConnKey> before = ShownKeys(table.list(), filter);
        table.RefreshConnections();
        filter.apply(table.list(), names, settings.get());
        t.restart();
        const ShownRowChanges rows = ShownRowChangesOf(before, table.LastChanges(), table.list(), filter);
        connections.ChangeRows(rows.removed, rows.inserted, rows.changed, filter.rowCount(), rows.reordered);
        QApplication::processEvents();
        return msSince(t);
    };
    (void)refresh();
    (void)connections.grab();
    QApplication::processEvents();
    const int shown = std::max(connections.lastPaint().rows, 1);
    const int top = std::max(connections.TopItem(), 0);
    const int changedRows = std::max(1, shown / 100);
    std::vector<double> refreshTimes;
    int refreshRowsPainted = 0;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        for (int i = 0; i < changedRows; ++i) {
            NetTables::TcpRow& r = source.tcp.rows[size_t(top + (i * 100) % shown)];
            r.state = r.state == NetTables::kTcpEstablished ? NetTables::kTcpCloseWait
                                                            : NetTables::kTcpEstablished;
        }
        // A painted row asks for its texts once: the rows the repaint painted.
        const quint64 asked = connections.onDataCalls();
        refreshTimes.push_back(refresh());
        refreshRowsPainted = std::max(refreshRowsPainted, int(connections.onDataCalls() - asked));
    }

    printTimes("count", countTimes);
    printTimes("paint", paintTimes);
    printTimes("jump", jumpTimes);
    std::printf("ondata_per_paint %llu\n", static_cast<unsigned long long>(firstPaintCalls));
    std::printf("visible_rows %d\n", visibleRows);
    printTimes("refresh_repaint", refreshTimes);
    std::printf("refresh_rows_painted %d\n", refreshRowsPainted);
    printTimes("full_repaint", fullTimes);
    std::printf("last_row_painted %d\n", lastRowPainted);
    return lastRowPainted == kRows - 1 && refreshRowsPainted == changedRows ? 0 : 1;
}
