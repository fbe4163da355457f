// The HTML page builders line by line: the header with and without the refresh, the table as the
// list shows it (hidden and moved columns, no rows), the statistics grids, the footer, the page's
// CR LF lines, and the escaping of every outside text.
#include <random>

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "stats/HTMLPages.h"
#include "tests/toolkit/export/AwkwardRows.h"
#include "tests/toolkit/export/ExportRows.h"
#include "tests/stats/StatsFixture.h"
#include "tests/support/SameBytes.h"
#include "tests/support/TestPaths.h"

using namespace Qt::StringLiterals;

namespace {

// The opening tag of every list table, compared line by line.
const QString kTableLine
    = u"<table border=\"1\" cellpadding=\"2\" cellspacing=\"0\" style=\"border-collapse: collapse; "
      "font-family:Tahoma; font-size:8pt\" bordercolor=\"#111111\" width=\"100%\">"_s;
// The opening tag of each statistics grid, which differs from the list table only in border and
// width.
const QString kStatsLine
    = u"<table border=\"0\" cellpadding=\"2\" cellspacing=\"0\" style=\"border-collapse: collapse; "
      "font-family:Tahoma; font-size:8pt\" bordercolor=\"#111111\" width=\"40%\">"_s;

class HTMLPagesTest : public ::testing::Test {
protected:
    // A fixed English (US) locale gives the "12/12/26 10:15:30 AM" date form; it is reset to C
    // after each test.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The host name needs every escape. 3725 s is 1 h 2 min 5 s; 90061 s is 86400 + 3600 + 60 + 1,
    // which is 1 day 1 h 1 min 1 s. The refresh value appears only when a refresh is asked for.
    static PageFacts facts()
    {
        PageFacts f;
        f.hostName = u"a<b>&\"c"_s;
        f.address = u"10.0.0.5"_s;
        f.now = QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30));
        f.programUptimeSeconds = 3725;
        f.systemUptimeSeconds = 90061;
        f.refreshSeconds = 15;
        return f;
    }

    // The eleven columns of the connection list; rows "n", "host<n>", ports, ...
    static ExportRows connectionRows(int count)
    {
        ExportRows rows;
        for (const char16_t* caption : { u"#", u"Remote Addr", u"Local Port", u"Remote Port", u"Status",
                 u"Time", u"Recognized", u"Protocol", u"Local Addr", u"Age", u"Process" })
            rows.addColumn(QString::fromUtf16(caption));
        for (int i = 0; i < count; ++i) {
            rows.addRow(QString::number(i + 1),
                { u"host"_s + QString::number(i), u"4000"_s + QString::number(i), u"443"_s, u"Established"_s,
                    u"9:00:00 am"_s, QString(), u"TCP"_s, u"127.0.0.1"_s, u"5 sec"_s, u"proc"_s });
        }
        return rows;
    }

    // The shown columns: the list's defaults hide Time (5), Protocol (7) and Local Addr (8).
    static QList<ListExport::ShownColumn> shown(const ExportRows& rows, const QList<int>& order)
    {
        QList<ListExport::ShownColumn> out;
        for (const int index : order)
            out.append({ rows.cols.at(index).caption, index });
        return out;
    }
};

} // namespace

TEST_F(HTMLPagesTest, HeaderLines)
{
    // Without a refresh there is no HEAD element at all.
    const QStringList plain = HTMLPageHeader(u"Quorvel Professional 5.2"_s, false, facts());
    const QStringList expected {
        u"<HTML>"_s,
        u"<BODY>"_s,
        u"<H2>"_s,
        u"Quorvel Professional 5.2"_s,
        u"</H2>"_s,
        u"<H3>a&lt;b&gt;&amp;&quot;c (10.0.0.5)</H3><br>"_s,
        u"<code>"_s,
        u"Local Time.......... : 12/12/26 10:15:30 AM<br>"_s,
        u"Quorvel Uptime...... : 1 hrs 2 min 5 sec<br>"_s,
        u"System Uptime....... : 1 days 1 hrs 1 min 1 sec<br>"_s,
        u"<br><br>"_s,
        u"</code>"_s,
    };
    EXPECT_EQ(plain, expected);

    // Inserting at 1 three times, last line first, gives <HTML>, <HEAD>, meta, </HEAD>, and then
    // the rest unchanged.
    QStringList refreshed = expected;
    refreshed.insert(1, u"</HEAD>"_s);
    refreshed.insert(1, u"<meta http-equiv=\"refresh\" content=\"15\">"_s);
    refreshed.insert(1, u"<HEAD>"_s);
    EXPECT_EQ(HTMLPageHeader(u"Quorvel Professional 5.2"_s, true, facts()), refreshed);
}

TEST_F(HTMLPagesTest, TableFollowsTheShownColumnsInDisplayOrder)
{
    const ExportRows rows = connectionRows(2);
    // "#" hidden, the defaults hidden, Process moved in front of Remote Addr.
    const QStringList lines = TableToHTML(shown(rows, { 10, 1, 2, 3, 4, 6, 9 }), rows);
    const QStringList expected {
        kTableLine,
        u"<tr>"_s,
        u"<th bgcolor=\"#D6D6D6\">Process</th>"_s,
        u"<th bgcolor=\"#D6D6D6\">Remote Addr</th>"_s,
        u"<th bgcolor=\"#D6D6D6\">Local Port</th>"_s,
        u"<th bgcolor=\"#D6D6D6\">Remote Port</th>"_s,
        u"<th bgcolor=\"#D6D6D6\">Status</th>"_s,
        u"<th bgcolor=\"#D6D6D6\">Recognized</th>"_s,
        u"<th bgcolor=\"#D6D6D6\">Age</th>"_s,
        u"</tr>"_s,
        u"<tr>"_s,
        u"<td>proc</td>"_s,
        u"<td>host0</td>"_s,
        u"<td>40000</td>"_s,
        u"<td>443</td>"_s,
        u"<td>Established</td>"_s,
        u"<td></td>"_s,
        u"<td>5 sec</td>"_s,
        u"</tr>"_s,
        u"<tr>"_s,
        u"<td>proc</td>"_s,
        u"<td>host1</td>"_s,
        u"<td>40001</td>"_s,
        u"<td>443</td>"_s,
        u"<td>Established</td>"_s,
        u"<td></td>"_s,
        u"<td>5 sec</td>"_s,
        u"</tr>"_s,
        u"</table>"_s,
    };
    EXPECT_EQ(lines, expected);
    // "<td>1</td>" would appear only if the "#" column were written.
    for (const QString& hidden : { u"9:00:00 am"_s, u"TCP"_s, u"127.0.0.1"_s, u"<td>1</td>"_s })
        EXPECT_FALSE(lines.join(u'\n').contains(hidden)) << hidden.toStdString();
}

TEST_F(HTMLPagesTest, TableWithNoRowsIsTheTableLineOneHeaderRowAndTheEnd)
{
    const ExportRows rows = connectionRows(0);
    // Only the two captions are written, and no data rows.
    EXPECT_EQ(TableToHTML(shown(rows, { 0, 1 }), rows),
        (QStringList { kTableLine, u"<tr>"_s, u"<th bgcolor=\"#D6D6D6\">#</th>"_s,
            u"<th bgcolor=\"#D6D6D6\">Remote Addr</th>"_s, u"</tr>"_s, u"</table>"_s }));
}

TEST_F(HTMLPagesTest, EveryOutsideTextIsEscaped)
{
    ExportRows rows;
    rows.addColumn(u"Host <1>"_s);
    rows.addColumn(u"Process"_s);
    // The first argument fills the first column, the caption of which also needs escaping.
    rows.addRow(u"a<b>&\"c"_s, { u"<script>alert(1)</script>"_s });
    // ë and the emoji beyond the BMP, then a lone high surrogate.
    rows.addRow(QString::fromUcs4(U"Zo\u00EB \U0001F600"), { QString(QChar(0xD800)) });
    const QStringList lines = TableToHTML(shown(rows, { 0, 1 }), rows);
    // Lines: 0 is the table, 1 to 4 the heading row, 5 to 8 the first row, 9 to 12 the second.
    EXPECT_EQ(lines.at(2), u"<th bgcolor=\"#D6D6D6\">Host &lt;1&gt;</th>"_s);
    EXPECT_EQ(lines.at(6), u"<td>a&lt;b&gt;&amp;&quot;c</td>"_s);
    EXPECT_EQ(lines.at(7), u"<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"_s);
    // Code points outside ASCII become decimal references. The surrogate pair becomes one
    // reference: 0x1F600 is 128512.
    EXPECT_EQ(lines.at(10), u"<td>Zo&#235; &#128512;</td>"_s);
    // A lone surrogate becomes the replacement character, 65533.
    EXPECT_EQ(lines.at(11), u"<td>&#65533;</td>"_s);
    // Index 3 of the header holds the title.
    EXPECT_EQ(HTMLPageHeader(u"<T>"_s, false, facts()).at(3), u"&lt;T&gt;"_s);
}

TEST_F(HTMLPagesTest, TablePageOfAwkwardCellsByteForByte)
{
    // The saved page (and the status server's): the header, the table streamed from the rows and
    // the footer, kept in tests/fixtures/exports/. "Name <&>" hidden, the last column moved first.
    const ExportRows rows = AwkwardRows();
    // Index 4 is left out and 5 comes first.
    const QList<ListExport::ShownColumn> order = shown(rows, { 5, 0, 1, 2, 3 });
    const QStringList header = HTMLPageHeader(u"Quorvel Professional 5.2"_s, false, facts());
    // TablePageText streams the rows instead of building the table lines first.
    const QByteArray page = TablePageText(header, order, rows, HTMLPageFooter());
    QFile kept(TestFixturesDir() + u"/exports/awkward.html"_s);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(SameBytes(page, kept.readAll()));
    // Streaming and building from lines must give the same bytes.
    EXPECT_TRUE(SameBytes(page, PageText({ header, TableToHTML(order, rows), HTMLPageFooter() })));

    // Saved to a file as the rows are read: the same bytes.
    const QTemporaryDir dir;
    const QString path = dir.filePath(u"awkward.html"_s);
    // The file version of the streamed page must also match.
    const ListExport::Result saved = SaveTablePage(path, header, order, rows, HTMLPageFooter());
    ASSERT_EQ(saved.status, ListExport::Result::Written) << saved.error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(SameBytes(file.readAll(), page));
}

TEST_F(HTMLPagesTest, TablePageOfGeneratedCellsIsThePageOfItsLines)
{
    // Cells drawn from ASCII, the characters escaped, beyond ASCII and both halves of surrogates:
    // the page written as bytes is the page of the table's lines, escaped by HTMLText.
    std::mt19937 random(815);
    // Each pair is an inclusive low and high. The one-character ranges give the four escaped
    // characters extra weight, and the surrogate halves drawn apart produce lone and mixed
    // surrogates.
    const char16_t ranges[][2] = { { 0x20, 0x7E }, { u'"', u'"' }, { u'&', u'&' }, { u'<', u'<' },
        { u'>', u'>' }, { 0x80, 0x7FF }, { 0x800, 0xFFFF }, { 0xD800, 0xDBFF }, { 0xDC00, 0xDFFF } };
    ExportRows rows;
    rows.addColumn(u"A"_s);
    rows.addColumn(u"B"_s);
    rows.addColumn(u"C"_s);
    for (int r = 0; r < 300; ++r) {
        QStringList cells;
        for (int c = 0; c < 3; ++c) {
            QString text;
            // Each cell is 0 to 9 characters long.
            const int length = int(random() % 10);
            for (int i = 0; i < length; ++i) {
                const auto& range = ranges[random() % std::size(ranges)];
                // low + random % (high - low + 1) stays within the range. For { 0x80, 0x7FF } the
                // remainder runs 0 to 1919.
                text += QChar(char16_t(range[0] + random() % (range[1] - range[0] + 1)));
            }
            cells << text;
        }
        // The first cell is the row's first column, and the rest follow.
        rows.addRow(cells.at(0), cells.mid(1));
    }
    const QList<ListExport::ShownColumn> order = shown(rows, { 2, 0, 1 });
    const QStringList header = HTMLPageHeader(u"T"_s, false, facts());
    EXPECT_TRUE(SameBytes(TablePageText(header, order, rows, HTMLPageFooter()),
        PageText({ header, TableToHTML(order, rows), HTMLPageFooter() })));
}

TEST_F(HTMLPagesTest, StatisticsGrids)
{
    const StatsFixture::Source source(StatsFixture::tree(u"new"_s));
    StatsPages::Snapshot snapshot;
    // The flags choose which parts of the fixture tree are read into the snapshot.
    StatsPages::read(source,
        StatsPages::kNeedProtocols | StatsPages::kNeedInterfaces | StatsPages::kNeedAdapter
            | StatsPages::kNeedAddressing | StatsPages::kNeedSockets,
        u"eth0"_s, snapshot);
    const QStringList lines = NetworkStatsToHTML(snapshot, u"eth0"_s);
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines.at(0), u"<br></br><br></br><br></br>"_s);
    EXPECT_EQ(lines.at(1), kStatsLine);
    // Five grids, each opening with kStatsLine and closing with </table>.
    EXPECT_EQ(lines.count(kStatsLine), 5);
    EXPECT_EQ(lines.count(u"</table>"_s), 5);
    EXPECT_EQ(lines.back(), u"</table>"_s);

    // The interface grid: heading row, then rows 0.. of the grid; odd rows with a label shaded,
    // rows without a label empty cells.
    const QStringList head = lines.mid(2, 19);
    EXPECT_EQ(head,
        (QStringList { u"<caption>Interface Statistics</caption>"_s, u"<tr>"_s, u"<th>Value</th>"_s,
            u"<th>Data</th>"_s, u"</tr>"_s, u"<tr>"_s, u"<td>Value</td>"_s, u"<td>Data</td>"_s, u"</tr>"_s,
            u"<tr>"_s, u"<td  bgcolor=\"#D6D6D6\">Adapter Name</td>"_s,
            u"<td  bgcolor=\"#D6D6D6\">eth0 (uplink)</td>"_s, u"</tr>"_s, u"<tr>"_s, u"<td></td>"_s,
            u"<td></td>"_s, u"</tr>"_s, u"<tr>"_s, u"<td  bgcolor=\"#D6D6D6\">Bytes Received</td>"_s }));
    // Row 23 has no label but a value in the window: the page leaves it empty.
    EXPECT_FALSE(lines.contains(u"<td>ETHERNET</td>"_s));

    // ICMP: the two heading rows bold; the empty rows 2, 16 and 18 plain.
    const qsizetype icmp = lines.indexOf(u"<caption>ICMP Statistics</caption>"_s);
    ASSERT_GT(icmp, 0);
    // Grid row k starts at row1 + (k - 1) * 4, so row1 + 4 is row 2 and row1 + 16 * 4 is row 17.
    const qsizetype row1 = icmp + 5 + 4; // caption, heading row (4 lines), row 0 (4 lines)
    EXPECT_EQ(lines.mid(row1, 4),
        (QStringList {
            u"<tr>"_s, u"<td><b>--- Incoming Stats ---</b></td>"_s, u"<td><b></b></td>"_s, u"</tr>"_s }));
    EXPECT_EQ(
        lines.mid(row1 + 4, 4), (QStringList { u"<tr>"_s, u"<td></td>"_s, u"<td></td>"_s, u"</tr>"_s }));
    EXPECT_EQ(lines.mid(row1 + 16 * 4, 4),
        (QStringList {
            u"<tr>"_s, u"<td><b>--- Outgoing Stats ---</b></td>"_s, u"<td><b></b></td>"_s, u"</tr>"_s }));
    EXPECT_EQ(
        lines.mid(row1 + 17 * 4, 4), (QStringList { u"<tr>"_s, u"<td></td>"_s, u"<td></td>"_s, u"</tr>"_s }));

    // The grids in order, the TCP one under its own caption.
    const qsizetype tcp = lines.indexOf(u"<caption>TCP/IP Statistics</caption>"_s);
    const qsizetype udp = lines.indexOf(u"<caption>UDP Statistics</caption>"_s);
    EXPECT_LT(lines.indexOf(u"<caption>IP Statistics</caption>"_s), icmp);
    EXPECT_LT(icmp, tcp);
    EXPECT_LT(tcp, udp);
    // Each grid after the first follows the previous </table>, the spacing line and its own table
    // line.
    EXPECT_EQ(
        lines.mid(tcp - 3, 3), (QStringList { u"</table>"_s, u"<br></br><br></br><br></br>"_s, kStatsLine }));
    // Caption and heading take 5 lines, six rows take 24, and a closing </table> ends the page.
    EXPECT_EQ(udp + 5 + 6 * 4 + 1, lines.size()) << "six UDP rows, then the end";
}

TEST_F(HTMLPagesTest, StatisticsNotReadGiveLabelsWithEmptyValues)
{
    // Without a read snapshot the labels remain, but row 0's "Data" cell, which comes from the
    // snapshot, is gone.
    const QStringList lines = NetworkStatsToHTML(StatsPages::Snapshot(), u"eth0"_s);
    EXPECT_TRUE(lines.contains(u"<td  bgcolor=\"#D6D6D6\">Adapter Name</td>"_s));
    EXPECT_TRUE(lines.contains(u"<td>Default TTL</td>"_s));
    EXPECT_FALSE(lines.contains(u"<td>Data</td>"_s));
}

TEST_F(HTMLPagesTest, FooterAndPageText)
{
    const QStringList footer = HTMLPageFooter();
    // Five lines, the last one empty.
    ASSERT_EQ(footer.size(), 5);
    EXPECT_EQ(footer.at(0), u"<br><br>"_s);
    EXPECT_EQ(footer.at(1), u"<hr>"_s);
    EXPECT_TRUE(footer.at(2).startsWith(u"<h6><font face=\"Tahoma\">"_s));
    EXPECT_TRUE(footer.at(2).endsWith(u"</font>"_s));
    EXPECT_EQ(footer.at(3), u"</h6>"_s);
    EXPECT_EQ(footer.at(4), QString());
    // Each line is followed by CR LF, including the empty last one, which makes the closing
    // "\r\n\r\n".
    EXPECT_EQ(
        PageText({ { u"<HTML>"_s, u"a"_s }, footer.mid(3) }), QByteArray("<HTML>\r\na\r\n</h6>\r\n\r\n"));
}
