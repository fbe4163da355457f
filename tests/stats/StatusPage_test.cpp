// The status server's page from the models: the rows the filter lets through, the columns in the
// order the list shows them, the page's parts and options, the refused-login page byte for byte,
// the kept page, and the server window's texts and memo rule.
#include <gtest/gtest.h>

#include <QLocale>

#include "core/Columns.h"
#include "core/ConnectionFilter.h"
#include "core/ConnectionList.h"
#include "core/NameSource.h"
#include "core/RowTexts.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "stats/ConnectionRows.h"
#include "stats/StatusPage.h"
#include "tests/stats/StatsFixture.h"

using namespace Qt::StringLiterals;

namespace {

class StatusPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sets the default locale to US English so that number grouping and date texts match the
        // expected strings. TearDown puts back the C locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Both clock functions read the fixture's now, so any age worked out from an entry's
        // first-seen values is exactly the 65 seconds set in add().
        Clock::setClockForTesting({ [this] { return now; }, [this] { return now.toMSecsSinceEpoch(); } });
        add(u"alpha.example"_s, 443, u"firefox"_s, QString());
        add(u"<script>alert('host')</script>"_s, 80, u"<b>proc</b>"_s, u"Work & \"play\""_s);
        add(u"gamma.example"_s, 22, u"ssh"_s, QString());
        // The filter is applied once, after all three entries exist. Rows find their entries
        // through this last apply, so a test that changes the filter text must apply it again.
        filter.apply(list, names, settings);
    }
    void TearDown() override
    {
        // Puts the clock and the locale back so that later tests in the same binary see the
        // defaults.
        Clock::resetClock();
        QLocale::setDefault(QLocale::c());
    }

    void add(const QString& host, int remotePort, const QString& process, const QString& recognized)
    {
        auto entry = std::make_unique<TConnection>();
        entry->RemoteHost = host;
        entry->RemoteIP = u"10.0.0."_s + QString::number(list.Count() + 1);
        entry->RemotePort = remotePort;
        entry->LocalPort = 40000 + list.Count();
        entry->LocalHost = u"127.0.0.1"_s;
        entry->Key.protocol = TConnKey::kTcp;
        entry->setState(5); // "Established"
        entry->Recognized = recognized;
        entry->ProcessName = process;
        // FirstSeen and FirstSeenTick both lie 65 seconds before now, which the Age column shows
        // as "1 min 5 sec".
        entry->FirstSeen = now.addSecs(-65);
        entry->FirstSeenTick = now.toMSecsSinceEpoch() - 65000;
        list.Add(std::move(entry));
    }

    PageFacts facts() const
    {
        PageFacts f;
        // The angle brackets in the host name let the page test check that the header escapes it.
        f.hostName = u"box<1>"_s;
        f.address = u"192.168.1.20"_s;
        f.now = now;
        f.programUptimeSeconds = 61;
        f.systemUptimeSeconds = 3600;
        return f;
    }

    QString page(const StatusPageOptions& options, const StatusPageStats& stats = {}) const
    {
        // The default column values show eight columns, so every page built here has eight header
        // cells and eight cells in each row.
        const QList<ListExport::ShownColumn> shown = ShownConnectionColumns(DefaultColumnValues(true));
        ConnectionRows rows(list, filter, names, settings, now);
        // The rows are cut down to the same shown list that StatusPageText gets for its header, so
        // the cells line up under their captions.
        rows.onlyColumns(shown);
        return QString::fromUtf8(StatusPageText(facts(), options, shown, rows, stats));
    }

    QDateTime now = QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30));
    TConnectionList list;
    ConnectionFilter filter;
    mutable AddressesOnly names;
    const SettingsValues settings {}; // the defaults: port numbers, no names
};

} // namespace

TEST_F(StatusPageTest, RowsAreTheShownEntriesNumberedAsTheListNumbersThem)
{
    // The "%gamma" text in column 1 hides the third entry. After apply, the first two entries
    // remain as rows 0 and 1.
    ASSERT_TRUE(filter.setText(1, u"%gamma"_s)); // hides gamma.example
    filter.apply(list, names, settings);
    const ConnectionRows rows(list, filter, names, settings, now);
    ASSERT_EQ(rows.rowCount(), 2);
    ASSERT_EQ(rows.columns().size(), kColumnCount);
    EXPECT_EQ(rows.columns().at(0).caption, u"#"_s);
    EXPECT_EQ(rows.columns().at(10).caption, u"Process"_s);

    TListItem item;
    // Row 1 is the second entry. Its caption "2" is its list number, not its row number. Its local
    // port is 40001 and its age is 65 seconds.
    rows.fetchRow(1, item);
    EXPECT_EQ(item.Caption, u"2"_s);
    EXPECT_EQ(item.cellText(1), u"<script>alert('host')</script>"_s);
    EXPECT_EQ(item.cellText(2), u"40001"_s);
    EXPECT_EQ(item.cellText(3), u"80"_s);
    EXPECT_EQ(item.cellText(9), u"1 min 5 sec"_s);
    EXPECT_EQ(item.cellText(10), u"<b>proc</b>"_s);

    // Every cell is the list's own text of the row (core/RowTexts.h).
    for (int row = 0; row < rows.rowCount(); ++row) {
        TListItem cells;
        rows.fetchRow(row, cells);
        ConnectionRowTexts texts;
        // entryOfRow maps the row back to its list index. Each fetched row must equal the list's
        // own texts for that entry, both the sub-items and the state image.
        ASSERT_TRUE(GetConnectionRowTexts(list, filter.entryOfRow(row), names, settings, texts));
        EXPECT_EQ(cells.SubItems, texts.subItems) << row;
        EXPECT_EQ(cells.StateIndex, texts.image);
    }

    // Only the columns asked for are made.
    ConnectionRows some(list, filter, names, settings, now.addSecs(3600));
    // Only Age and "#" are asked for, and this source's moment is an hour later. The age is
    // therefore 3600 + 65 = 3665 seconds, which reads "1 hrs 1 min 5 sec".
    some.onlyColumns({ { u"Age"_s, 9 }, { u"#"_s, 0 } });
    TListItem partial;
    some.fetchRow(0, partial);
    EXPECT_EQ(partial.Caption, u"1"_s);
    // SubItems still holds ten slots, for columns 1 to 10, so every cell keeps its full-list
    // index. The slots that were not asked for stay empty.
    EXPECT_EQ(partial.SubItems.size(), 10);
    EXPECT_TRUE(partial.cellText(1).isEmpty());
    EXPECT_EQ(partial.cellText(9), u"1 hrs 1 min 5 sec"_s) << "the age at the source's moment";

    // A row whose entry went since the filter's last apply stays empty.
    list.Delete(2);
    // Index 2 is deleted before index 1 so that each index still names the intended entry. The
    // filter is not applied again, so row 1 now refers to an entry that is gone.
    list.Delete(1);
    TListItem gone;
    rows.fetchRow(1, gone);
    EXPECT_TRUE(gone.Caption.isEmpty());
    EXPECT_TRUE(gone.SubItems.isEmpty());
}

TEST_F(StatusPageTest, ShownColumnsFollowVisibilityWidthsAndPositions)
{
    // Renders each shown column as caption=index, joined by commas, so that the order and the
    // indexes are compared as one string.
    const auto captions = [](const QList<ListExport::ShownColumn>& shown) {
        QStringList out;
        for (const auto& c : shown)
            out << c.caption + u'=' + QString::number(c.index);
        return out.join(u',');
    };
    ColumnValues values = DefaultColumnValues(true);
    // With the defaults, columns 5, 7 and 8 are not shown.
    EXPECT_EQ(captions(ShownConnectionColumns(values)),
        u"#=0,Remote Addr=1,Local Port=2,Remote Port=3,Status=4,Recognized=6,Age=9,Process=10"_s);

    // Process moved to the front, "#" hidden, Age shown with width 0 (hidden by width).
    values.position = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0 };
    // position[i] is column i's place, so column 10 takes place 0 and moves to the front. Hiding
    // "#" and giving Age a width of 0 both drop a column.
    values.visible[0] = false;
    values.width[9] = 0;
    EXPECT_EQ(captions(ShownConnectionColumns(values)),
        u"Process=10,Remote Addr=1,Local Port=2,Remote Port=3,Status=4,Recognized=6"_s);

    // Positions beyond the columns or repeated still give a whole order, as the list view makes it.
    values = DefaultColumnValues(true);
    values.visible.fill(true);
    // The positions include values out of range, a negative value and repeats. The result must
    // still hold each of the eleven columns exactly once, which sorting the indexes checks.
    values.position = { 40, 3, 3, -7, 0, 0, 0, 0, 0, 0, 0 };
    const auto shown = ShownConnectionColumns(values);
    EXPECT_EQ(shown.size(), kColumnCount);
    QList<int> indexes;
    for (const auto& c : shown)
        indexes << c.index;
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(indexes, QList<int>({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
}

TEST_F(StatusPageTest, PageIsHeaderTableAndFooterWithTheServerTitle)
{
    // Empty options mean no refresh header and no statistics.
    const QString text = page({});
    EXPECT_TRUE(text.startsWith(u"<HTML>\r\n<BODY>\r\n<H2>\r\nQuorvel 5.2 Server\r\n</H2>\r\n"_s))
        << qPrintable(text);
    EXPECT_FALSE(text.contains(u"http-equiv"_s));
    EXPECT_FALSE(text.contains(u"Statistics</caption>"_s));
    EXPECT_TRUE(text.endsWith(u"</h6>\r\n\r\n"_s));
    // Every line ends in CR LF, and no lone LF or CR is left.
    EXPECT_EQ(text.count(u"\r\n"_s), text.count(u'\n'));
    EXPECT_EQ(text.count(u"\r\n"_s), text.count(u'\r'));
    // Three rows of eight shown cells.
    EXPECT_EQ(text.count(u"<td>"_s), 3 * 8);
    EXPECT_EQ(text.count(u"<th "_s), 8);
}

TEST_F(StatusPageTest, OutsideTextsAreEscaped)
{
    const QString text = page({});
    // The raw markup from the host and process texts must not reach the page. Here & and " become
    // entities, while the single quotes are left as they are.
    EXPECT_FALSE(text.contains(u"<script>"_s));
    EXPECT_FALSE(text.contains(u"<b>proc"_s));
    EXPECT_TRUE(text.contains(u"<td>&lt;script&gt;alert('host')&lt;/script&gt;</td>"_s));
    EXPECT_TRUE(text.contains(u"<td>&lt;b&gt;proc&lt;/b&gt;</td>"_s));
    EXPECT_TRUE(text.contains(u"<td>Work &amp; &quot;play&quot;</td>"_s));
    EXPECT_TRUE(text.contains(u"<H3>box&lt;1&gt; (192.168.1.20)</H3><br>"_s));
}

TEST_F(StatusPageTest, MetaRefreshTakesTheTimeAndNeverLessThanASecond)
{
    // The options are the refresh flag, the refresh seconds and the statistics flag. Only when
    // refresh is on does a HEAD block with the meta tag appear.
    EXPECT_TRUE(page({ true, 10, false })
                    .contains(u"<HEAD>\r\n<meta http-equiv=\"refresh\" content=\"10\">\r\n</HEAD>\r\n"_s));
    EXPECT_TRUE(page({ true, 0, false }).contains(u"content=\"1\""_s));
    EXPECT_TRUE(page({ true, -5, false }).contains(u"content=\"1\""_s));
    // MetaRefreshSeconds clamps into the range 1 to 999: 0 gives 1, 10 gives 10 and 5000 gives
    // 999.
    EXPECT_EQ(MetaRefreshSeconds(0), 1);
    EXPECT_EQ(MetaRefreshSeconds(10), 10);
    EXPECT_EQ(MetaRefreshSeconds(5000), 999);
}

TEST_F(StatusPageTest, StatisticsComeBetweenTableAndFooterWhenAsked)
{
    const StatsFixture::Source source(StatsFixture::tree(u"new"_s));
    StatsPages::Snapshot snapshot;
    // Reads the protocol and interface grids for eth0 into the snapshot. The page is then given
    // "eth<0>" as the interface text, which may appear only in escaped form.
    StatsPages::read(source, StatsPages::kNeedProtocols | StatsPages::kNeedInterfaces, u"eth0"_s, snapshot);
    const QString text = page({ false, 10, true }, { &snapshot, u"eth<0>"_s });
    const qsizetype table = text.indexOf(u"</table>"_s);
    const qsizetype stats = text.indexOf(u"<caption>Interface Statistics</caption>"_s);
    const qsizetype footer = text.indexOf(u"<hr>"_s);
    ASSERT_GT(table, 0);
    EXPECT_GT(stats, table);
    EXPECT_GT(footer, stats);
    EXPECT_TRUE(text.contains(u"<caption>UDP Statistics</caption>"_s));
    EXPECT_FALSE(text.contains(u"eth<0>"_s));

    // Without a reading the grids are there, empty.
    EXPECT_TRUE(page({ false, 10, true }).contains(u"<caption>TCP/IP Statistics</caption>"_s));
}

TEST(StatusPageTexts, RefusedLoginPageByteForByte)
{
    // Compared as bytes. The first line ends in a lone CR, not in CR LF, and the page ends with an
    // empty CR LF line.
    EXPECT_EQ(AuthFailedPage(),
        QByteArray(
            "<html><head><title>Error</title></head><body><h1>Authentication failed</h1>\r"
            "Your username and/or password are incorrect.<br><br>\r\n<hr>\r\n"
            "<h6><font face=\"Tahoma\">Quorvel Professional 5.2: the connections of this computer</font>\r\n"
            "</h6>\r\n\r\n"));
}

TEST(StatusPageTexts, KeptPageIsReusedWhileItsKeyStays)
{
    KeptStatusPage kept;
    int builds = 0;
    const auto build = [&]() -> QByteArray {
        ++builds;
        return QByteArray("page ") + QByteArray::number(builds);
    };
    // The key holds a generation, a second and the page options. Changing any one of them, or
    // calling clear(), forces a new build.
    KeptStatusPage::Key key { 7, 1000, { true, 10, false } };
    const QByteArray first = kept.page(key, build);
    const QByteArray again = kept.page(key, build);
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(kept.reused());
    // The same constData pointer shows that both results share one buffer.
    EXPECT_EQ(first.constData(), again.constData()) << "shared, not copied";

    key.second = 1001;
    // A new second misses the kept page, so build runs again and its counter makes the text "page
    // 2".
    EXPECT_EQ(kept.page(key, build), QByteArray("page 2"));
    EXPECT_FALSE(kept.reused());
    key.generation = 8;
    EXPECT_EQ(kept.page(key, build), QByteArray("page 3"));
    key.options.includeStats = true;
    EXPECT_EQ(kept.page(key, build), QByteArray("page 4"));
    kept.clear();
    EXPECT_EQ(kept.page(key, build), QByteArray("page 5"));
    // builds() counts all five builds, including the one after clear().
    EXPECT_EQ(kept.builds(), 5);
}

TEST(StatusPageTexts, MemoIsClearedAbove31000Characters)
{
    ServerMemo memo;
    // Each append adds CR LF, so a line of 98 characters takes 100. After 310 lines the memo is at
    // 31000, exactly at the limit, and is not yet cleared.
    const QString line(98, u'x'); // 100 characters with CR LF
    for (int i = 0; i < 310; ++i)
        memo.append(line);
    EXPECT_EQ(memo.text().size(), 31000);
    EXPECT_EQ(memo.clears(), 0);
    // "y" with CR LF would bring the text to 31003, over the limit. The memo is cleared and this
    // line is dropped along with the rest.
    memo.append(u"y"_s);
    EXPECT_TRUE(memo.text().isEmpty()) << "the line that went over goes too";
    EXPECT_EQ(memo.clears(), 1);
    memo.append(u"z"_s);
    // After a clear, appends work as before, with each line ending in CR LF.
    EXPECT_EQ(memo.text(), u"z\r\n"_s);
}

TEST(StatusPageTexts, WindowTexts)
{
    // US English gives the comma grouping checked below. The C locale is set again at the end; a
    // failed EXPECT does not skip that line.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime at(QDate(2026, 12, 12), QTime(10, 15, 30));
    // Only the start of the date is checked, and the rest of the date-time text is left as it
    // comes.
    EXPECT_TRUE(ServerTexts::started(at).startsWith(u"Webserver started 12/12/"_s));
    EXPECT_TRUE(ServerTexts::getFrom(u"10.0.0.1"_s, at).startsWith(u"GET from 10.0.0.1 [12/12/"_s));
    EXPECT_TRUE(ServerTexts::getFrom(u"10.0.0.1"_s, at).endsWith(u']'));
    EXPECT_EQ(ServerTexts::sent(1234567), u"  >> Sent 1,234,567 bytes"_s);
    // requests() prints the count without grouping, while hint() groups it.
    EXPECT_EQ(ServerTexts::requests(1234), u"1234 requests"_s);
    EXPECT_EQ(ServerTexts::served(1234567), u"Served 1,234,567 bytes."_s);
    EXPECT_EQ(ServerTexts::hint(1234), u"Requests: 1,234"_s);
    EXPECT_EQ(ServerTexts::statusGet(u"10.0.0.1"_s), u"QRV Server: GET from 10.0.0.1"_s);
    EXPECT_EQ(ServerTexts::couldNotStart(u"Address already in use"_s),
        u"Quorvel Server could not start: Address already in use"_s);
    // Counters beyond 32 bits.
    EXPECT_EQ(ServerTexts::served(5000000000ULL), u"Served 5,000,000,000 bytes."_s);
    QLocale::setDefault(QLocale::c());
}
