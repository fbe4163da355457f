// The filter bar's matching: port ranges, contains and hide filters on every column, the rows shown,
// and entries that stay in the connection list while hidden.
#include <gtest/gtest.h>

#include "ConnFixture.h"
#include "core/ConnectionFilter.h"
#include "core/RowTexts.h"
#include "tests/support/TestSettings.h"

using namespace Qt::StringLiterals;

namespace {

class ConnectionFilterTest : public ConnFixture {
protected:
    void SetUp() override
    {
        ConnFixture::SetUp();
        portNames = [](int p) {
            switch (p) {
            case 80:
                return u"www-HTTP"_s;
            case 443:
                return u"https"_s;
            case 2001:
                return u"lab"_s;
            default:
                return QString();
            }
        };
        fill();
    }

    void fill()
    {
        ConnectionList().Clear();
        add(0, u"alpha.example"_s, 1000, 443, u"Established"_s, 30, u"web"_s, u"TCP"_s, u"box"_s,
            u"firefox"_s);
        add(1, u"Beta.AB.net"_s, 2000, 80, u"Time wait"_s, 300, u"???"_s, u"TCP"_s, u"Box"_s, u"sshd"_s);
        add(2, u"gamma"_s, 999, 2001, u"Listening"_s, 5, u""_s, u"UDP"_s, u"alpha"_s, u"Apache2"_s);
        add(3, u"delta-ab"_s, 2001, 0, u"Established"_s, 3700, u"Web"_s, u"TCP"_s, u"box-2"_s, u"cab"_s);
    }
    // The ids of the rows shown, in row order.
    std::vector<int> shown(const ConnectionFilter& f) const
    {
        std::vector<int> ids;
        for (int row = 0; row < f.rowCount(); ++row)
            ids.push_back(ConnectionList()[f.entryOfRow(row)]->RuleIndex);
        return ids;
    }
    static std::vector<int> all() { return { 0, 1, 2, 3 }; }
};

TEST_F(ConnectionFilterTest, EachColumnFiltersByItsCellText)
{
    struct Case {
        int column;
        const char16_t* text;
        bool shortNames;
        std::vector<int> shown;
    } cases[] = {
        // Port ranges: both bounds included, on the port number whatever the cell shows.
        { 2, u"1000-2000", false, { 0, 1 } },
        { 2, u"1000-2000", true, { 0, 1 } },
        { 3, u"80-443", false, { 0, 1 } },
        { 3, u"0-0", false, { 3 } },
        { 2, u"2000-1000", false, {} },
        // A side missing or not a whole number: nothing hidden.
        { 2, u"-2000", false, all() },
        { 2, u"1000-", false, all() },
        { 2, u"1000-abc", false, all() },
        { 2, u"1000-2000-3000", false, all() },
        { 3, u"-", false, all() },
        // Without "-" a port column is a contains filter on the cell as shown.
        { 3, u"44", false, { 0 } },
        { 3, u"HTTP", true, { 0, 1 } },
        { 2, u"99", false, { 2 } },
        // Hide filters: "%" prefixed, any case; every "%" goes, "%" alone hides nothing.
        { 3, u"%ab", true, { 0, 1, 3 } },
        { 3, u"%%ab", true, { 0, 1, 3 } },
        { 3, u"%", true, all() },
        { 3, u"%%", false, all() },
        { 1, u"%ab", false, { 0, 2 } },
        { 1, u"%a%b", false, { 0, 2 } },
        // Contains filters on every other column, any case.
        { 1, u"AB", false, { 1, 3 } },
        { 1, u"-ab", false, { 3 } }, // "-" outside the port columns is plain text
        { 1, u"a%", false, {} }, // "%" not in front is plain text
        { 4, u"established", false, { 0, 3 } },
        { 5, u"6:59:30 pm", false, { 0 } },
        { 6, u"web", false, { 0, 3 } },
        { 6, u"%?", false, { 0, 2, 3 } },
        { 7, u"udp", false, { 2 } },
        { 8, u"BOX", false, { 0, 1, 3 } },
        { 9, u"hrs", false, { 3 } },
        { 9, u"%min", false, { 0, 2 } },
        { 10, u"%a", false, { 0, 1 } },
        { 10, u"SSH", false, { 1 } },
        // The "#" column shows row numbers only: its filter hides nothing.
        { 0, u"1", false, all() },
        { 0, u"%", false, all() },
        { 0, u"%1", false, all() },
    };
    for (const Case& c : cases) {
        TestSettings().useShortNames = c.shortNames;
        TestSettings().NumbersWithShorts = true;
        fill();
        ConnectionFilter f;
        f.setText(c.column, QString::fromUtf16(c.text));
        f.apply(ConnectionList(), *this, settings);
        const std::string what = "column " + std::to_string(c.column) + " text \""
            + QString::fromUtf16(c.text).toStdString() + "\"";
        EXPECT_EQ(shown(f), c.shown) << what;
        // Nothing is ever removed: the hidden entries are only marked.
        ASSERT_EQ(ConnectionList().Count(), 4) << what;
        int hidden = 0;
        for (const auto& entry : ConnectionList()) {
            const bool isShown = std::find(c.shown.begin(), c.shown.end(), entry->RuleIndex) != c.shown.end();
            EXPECT_EQ(entry->InList, isShown) << what << " id " << entry->RuleIndex;
            hidden += isShown ? 0 : 1;
        }
        EXPECT_EQ(f.hiddenCount(), hidden) << what;
    }
}

TEST_F(ConnectionFilterTest, ParsedForms)
{
    using K = ColumnFilter::Kind;
    struct Case {
        int column;
        const char16_t* text;
        K kind;
        int low;
        int high;
        const char16_t* needle;
    } cases[] = {
        { 2, u"1000-2000", K::PortRange, 1000, 2000, u"" },
        { 3, u"+5-7", K::PortRange, 5, 7, u"" },
        { 3, u"0-65535", K::PortRange, 0, 65535, u"" },
        { 3, u"99999999999-1", K::None, 0, 0, u"" }, // not a 32-bit whole number
        { 2, u"1000-2000-3000", K::None, 0, 0, u"" },
        { 1, u"1000-2000", K::Contains, 0, 0, u"1000-2000" },
        { 2, u"%80", K::Hide, 0, 0, u"80" },
        { 2, u"%80-90", K::None, 0, 0, u"" }, // a range first: "%80" is not a number
        { 4, u"%%e%s%", K::Hide, 0, 0, u"es" },
        { 4, u"", K::None, 0, 0, u"" },
        { 0, u"12", K::None, 0, 0, u"" },
        { 11, u"x", K::None, 0, 0, u"" },
        { -1, u"x", K::None, 0, 0, u"" },
    };
    for (const Case& c : cases) {
        const ColumnFilter f = ParseColumnFilter(c.column, QString::fromUtf16(c.text));
        const std::string what = std::to_string(c.column) + " " + QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(f.kind, c.kind) << what;
        if (f.kind == K::PortRange) {
            EXPECT_EQ(f.low, c.low) << what;
            EXPECT_EQ(f.high, c.high) << what;
        }
        if (f.kind == K::Contains || f.kind == K::Hide) {
            EXPECT_EQ(f.text, QString::fromUtf16(c.needle)) << what;
        }
    }
}

TEST_F(ConnectionFilterTest, FiltersOfSeveralColumnsAllApply)
{
    ConnectionFilter f;
    f.setText(2, u"1000-2001"_s);
    f.setText(1, u"%alpha"_s);
    f.setText(10, u"s"_s);
    f.apply(ConnectionList(), *this, settings);
    EXPECT_EQ(shown(f), (std::vector<int> { 1 }));
    EXPECT_EQ(f.text(1), u"%alpha"_s);

    // Clearing one column lets its rows back; clearing all shows the list as it is.
    f.setText(1, QString());
    f.apply(ConnectionList(), *this, settings);
    EXPECT_EQ(shown(f), (std::vector<int> { 1 }));
    f.clear();
    EXPECT_FALSE(f.active());
    f.apply(ConnectionList(), *this, settings);
    EXPECT_EQ(shown(f), all());
    for (const auto& entry : ConnectionList())
        EXPECT_TRUE(entry->InList);
}

TEST_F(ConnectionFilterTest, RowsAndEntriesMapBothWays)
{
    ConnectionFilter f;
    EXPECT_TRUE(f.setText(1, u"%beta"_s));
    EXPECT_FALSE(f.setText(1, u"%%beta"_s)); // the same filter
    f.apply(ConnectionList(), *this, settings);
    ASSERT_EQ(f.rowCount(), 3);
    EXPECT_EQ(f.entryOfRow(0), 0);
    EXPECT_EQ(f.entryOfRow(1), 2);
    EXPECT_EQ(f.entryOfRow(2), 3);
    EXPECT_EQ(f.entryOfRow(3), -1);
    EXPECT_EQ(f.entryOfRow(-1), -1);
    EXPECT_EQ(f.rowOfEntry(0), 0);
    EXPECT_EQ(f.rowOfEntry(1), -1); // hidden
    EXPECT_EQ(f.rowOfEntry(2), 1);
    EXPECT_EQ(f.rowOfEntry(3), 2);
    EXPECT_EQ(f.rowOfEntry(4), -1);

    f.clear();
    f.apply(ConnectionList(), *this, settings);
    EXPECT_EQ(f.rowCount(), 4);
    EXPECT_EQ(f.entryOfRow(1), 1);
    EXPECT_EQ(f.rowOfEntry(1), 1);
    EXPECT_EQ(f.rowOfEntry(4), -1);
}

TEST_F(ConnectionFilterTest, CellTextIsWhatTheListShows)
{
    for (bool shortNames : { false, true }) {
        TestSettings().useShortNames = shortNames;
        TestSettings().NumbersWithShorts = shortNames;
        fill();
        for (int i = 0; i < ConnectionList().Count(); ++i) {
            ConnectionRowTexts texts;
            ASSERT_TRUE(GetConnectionRowTexts(ConnectionList(), i, *this, settings, texts));
            for (int column = 1; column < kColumnCount; ++column)
                EXPECT_EQ(ConnectionCellText(*ConnectionList()[i], column, *this, settings),
                    texts.subItems[column - 1])
                    << "entry " << i << " column " << column;
            EXPECT_TRUE(ConnectionCellText(*ConnectionList()[i], 0, *this, settings).isEmpty());
        }
    }
}

// A hidden connection found again by the next refresh is the same entry: no new event or log
// line, its first-seen time kept, still hidden after the filter runs again.
TEST_F(ConnectionFilterTest, HiddenConnectionStaysInTheTableAcrossRefreshes)
{
    ConnectionList().Clear();
    TestSettings().lDoLog = true;
    TestSettings().lLogNewConns = true;
    names[u"10.0.0.7"_s] = u"hidden.example"_s;
    names[u"10.0.0.8"_s] = u"shown.example"_s;
    fake.tcp.rows = { tcp("127.0.0.1", 40007, "10.0.0.7", 443, NetTables::kTcpEstablished, 7),
        tcp("127.0.0.1", 40008, "10.0.0.8", 443, NetTables::kTcpEstablished, 8) };
    table.RefreshConnections();
    ASSERT_EQ(ConnectionList().Count(), 2);
    ASSERT_EQ(events.size(), 2u);
    ASSERT_EQ(logLines.size(), 2);
    const QDateTime firstSeen
        = ConnectionList().FindByKey(key("10.0.0.7", 443, 40007, "127.0.0.1"))->FirstSeen;

    ConnectionFilter f;
    f.setText(1, u"%hidden"_s);
    f.apply(ConnectionList(), *this, settings);
    ASSERT_EQ(f.rowCount(), 1);

    now = now.addSecs(60);
    for (int i = 0; i < 3; ++i) {
        table.RefreshConnections();
        f.apply(ConnectionList(), *this, settings);
    }
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(logLines.size(), 2);
    ASSERT_EQ(ConnectionList().Count(), 2);
    const TConnection* hidden = ConnectionList().FindByKey(key("10.0.0.7", 443, 40007, "127.0.0.1"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->InList);
    EXPECT_EQ(hidden->FirstSeen, firstSeen);
    EXPECT_EQ(f.rowCount(), 1);
    EXPECT_EQ(ConnectionList()[f.entryOfRow(0)]->RemoteHost, u"shown.example"_s);
    EXPECT_EQ(table.NewConnectionCount(), 0);

    // When the hidden connection closes it is reported closed like any other.
    fake.tcp.rows.erase(fake.tcp.rows.begin());
    table.RefreshConnections();
    f.apply(ConnectionList(), *this, settings);
    EXPECT_EQ(ConnectionList().Count(), 1);
    EXPECT_EQ(f.rowCount(), 1);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events.back().first, u"Connection Closed"_s);
}

} // namespace
