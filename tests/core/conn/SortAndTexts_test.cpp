// Sorting by each column, header clicks, row and port texts, age texts and the Copy fields.
#include <gtest/gtest.h>

#include "ConnFixture.h"
#include "core/RowTexts.h"
#include "core/SortConnections.h"
#include "tests/support/TestSettings.h"

using namespace Qt::StringLiterals;

namespace {

// Each row stores its creation index in RuleIndex, so ids() reads back the order a sort left
// behind.
class SortTest : public ConnFixture {
protected:
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const auto& c : ConnectionList())
            out.push_back(c->RuleIndex);
        return out;
    }
    // The four rows share values so that most columns have ties or names that differ only in case.
    // Rows 0 and 2 share local port 5000, rows 1 and 3 share remote port 80, and rows 0 and 2
    // share an age of 30.
    void fill()
    {
        ConnectionList().Clear();
        add(0, u"beta.example"_s, 5000, 443, u"Established"_s, 30, u"web"_s, u"TCP"_s, u"box"_s,
            u"firefox"_s);
        add(1, u"Alpha.example"_s, 22, 80, u"time wait"_s, 300, u"???"_s, u"TCP"_s, u"Box"_s, u"sshd"_s);
        add(2, u"alpha.example"_s, 5000, 1025, u"Listening"_s, 30, u""_s, u"udp"_s, u"alpha"_s, u"Firefox"_s);
        add(3, u"gamma.example"_s, 80, 80, u"established"_s, 5, u"Web"_s, u"TCP"_s, u"box"_s, u"apache2"_s);
    }
};

// A positive column sorts ascending and the same column negated sorts descending. Ties keep their
// fill order in both directions. For example, -2 gives rows 0 and 2 (both 5000) in that order,
// then 3 (80), then 1 (22). Columns 5 and 9 both order by age.
TEST_F(SortTest, EveryColumnAscendingAndDescendingIsStable)
{
    struct Case {
        int column;
        std::vector<int> order;
    } cases[] = {
        { 1, { 1, 2, 0, 3 } }, // locale order ignoring case; equal names keep their order
        { -1, { 3, 0, 1, 2 } },
        { 2, { 1, 3, 0, 2 } }, // local port 22, 80, 5000, 5000: numeric
        { -2, { 0, 2, 3, 1 } },
        { 3, { 1, 3, 0, 2 } }, // remote port 80, 80, 443, 1025
        { -3, { 2, 0, 1, 3 } },
        { 4, { 0, 3, 2, 1 } }, // state text ignoring case
        { -4, { 1, 2, 0, 3 } },
        { 5, { 1, 0, 2, 3 } }, // oldest first
        { 9, { 1, 0, 2, 3 } },
        { -9, { 3, 0, 2, 1 } },
        { 6, { 2, 1, 0, 3 } }, // recognized ignoring case: "", "???", web, Web
        { 7, { 0, 1, 3, 2 } }, // protocol
        { 8, { 2, 0, 1, 3 } }, // local host: alpha, box, Box, box
        { 10, { 3, 0, 2, 1 } }, // process: apache2, firefox, Firefox, sshd
        { -10, { 1, 0, 2, 3 } },
    };
    for (const Case& k : cases) {
        fill();
        SortConnections(ConnectionList(), k.column);
        EXPECT_EQ(ids(), k.order) << "column " << k.column;
        // The key index follows the new order.
        for (int i = 0; i < ConnectionList().Count(); ++i)
            EXPECT_EQ(ConnectionList().IndexOf(ConnectionList().Items(i)), i);
    }
}

// Column 0 and columns past 10 in either sign leave the rows in their fill order.
TEST_F(SortTest, UnsortedAndUnknownColumnsLeaveTheOrder)
{
    for (int column : { 0, 11, -11, 99 }) {
        fill();
        SortConnections(ConnectionList(), column);
        EXPECT_EQ(ids(), (std::vector<int> { 0, 1, 2, 3 })) << column;
    }
}

// Clicking the same column again flips its sign. Clicking another column starts it ascending.
// Column 0 returns the current value unchanged.
TEST_F(SortTest, HeaderClicksOnRemotePort)
{
    fill();
    TestSettings().lastCol = 0;
    TestSettings().lastCol = SortColumnAfterClick(Settings().lastCol, 3);
    EXPECT_EQ(Settings().lastCol, 3);
    // SortConnectionList takes its column from settings, which is why lastCol is stored before the
    // call.
    SortConnectionList(table.list(), settings);
    std::vector<int> ports;
    for (const auto& c : ConnectionList())
        ports.push_back(c->RemotePort);
    EXPECT_EQ(ports, (std::vector<int> { 80, 80, 443, 1025 }));

    TestSettings().lastCol = SortColumnAfterClick(Settings().lastCol, 3);
    EXPECT_EQ(Settings().lastCol, -3);
    SortConnectionList(table.list(), settings);
    EXPECT_EQ(ConnectionList().Items(0)->RemotePort, 1025);
    EXPECT_EQ(SortColumnAfterClick(-3, 3), 3); // a third click sorts ascending again
    EXPECT_EQ(SortColumnAfterClick(-3, 5), 5); // another column starts ascending
    EXPECT_EQ(SortColumnAfterClick(-3, 0), -3); // "#" never sorts
}

// 2000 rows with long runs of equal keys. i % 3 spells every third name 'SAME', and i % 2
// alternates the remote port between 80 and 81.
TEST_F(SortTest, ManyEqualKeysSortSafely)
{
    ConnectionList().Clear();
    for (int i = 0; i < 2000; ++i)
        add(i, (i % 3) ? u"same"_s : u"SAME"_s, 80, 80 + i % 2, u"x"_s, i % 5, u""_s, u"TCP"_s, u""_s, u""_s);
    SortConnections(ConnectionList(), 1);
    const std::vector<int> order = ids();
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())); // all names equal ignoring case: unchanged
    SortConnections(ConnectionList(), -3);
    // Sorting descending by remote port puts every odd i (81) ahead of every even i (80).
    EXPECT_EQ(ConnectionList().Items(0)->RemotePort, 81);
    EXPECT_EQ(ConnectionList().Items(1999)->RemotePort, 80);
}

// AgeText always names each unit from the largest present down to seconds. ClockText gives
// hh:mm:ss under one day. From a day on it drops the seconds and writes 'day' in the singular. For
// example, 90061 = 86400 + 3600 + 60 + 1.
TEST(AgeTexts, AgeAndClockForms)
{
    struct Case {
        qint64 seconds;
        QString age;
        QString clock;
    } cases[] = {
        { 0, u"0 sec"_s, u"00:00:00"_s },
        { 59, u"59 sec"_s, u"00:00:59"_s },
        { 60, u"1 min 0 sec"_s, u"00:01:00"_s },
        { 3599, u"59 min 59 sec"_s, u"00:59:59"_s },
        { 3661, u"1 hrs 1 min 1 sec"_s, u"01:01:01"_s },
        { 86399, u"23 hrs 59 min 59 sec"_s, u"23:59:59"_s },
        { 90061, u"1 days 1 hrs 1 min 1 sec"_s, u"1 day 1 hrs 1 min"_s },
        { 2 * 86400 + 120, u"2 days 0 hrs 2 min 0 sec"_s, u"2 days 0 hrs 2 min"_s },
    };
    for (const Case& k : cases) {
        EXPECT_EQ(AgeText(k.seconds), k.age) << k.seconds;
        EXPECT_EQ(ClockText(k.seconds), k.clock) << k.seconds;
    }
}

class TextsTest : public ConnFixture { };

TEST_F(TextsTest, PortTextsBySettings)
{
    // The port lookup for this test names 443, gives 9999 a 40-character name and answers every
    // other port with its number.
    portNames = [&](int port) {
        if (port == 443)
            return u"https"_s;
        if (port == 9999)
            return QString(40, u'n');
        return QString::number(port); // the port database answers an unlisted port by its number
    };
    // A name is shown only when useShortNames is set, and it is cut to 25 characters.
    // NumbersWithShorts appends ' (port)' even when the name is just the number, as for 8080.
    struct Case {
        bool shortNames, withNumbers;
        int port;
        QString text;
    } cases[] = {
        { false, false, 443, u"443"_s },
        { false, true, 443, u"443"_s },
        { true, false, 443, u"https"_s },
        { true, true, 443, u"https (443)"_s },
        { true, true, 8080, u"8080 (8080)"_s },
        { true, false, 9999, QString(25, u'n') },
        { true, true, 9999, QString(25, u'n') + u" (9999)"_s },
    };
    for (const Case& k : cases) {
        TestSettings().useShortNames = k.shortNames;
        TestSettings().NumbersWithShorts = k.withNumbers;
        EXPECT_EQ(PortText(k.port, *this, settings), k.text) << k.port;
    }
    // A row's port cells ask the port database's cache for its own ports.
    TestSettings().useShortNames = true;
    TestSettings().NumbersWithShorts = false;
    TConnection c;
    c.RemotePort = 443;
    c.LocalPort = 9999;
    EXPECT_EQ(RemotePortText(c, *this, settings), u"https"_s);
    EXPECT_EQ(LocalPortText(c, *this, settings), QString(25, u'n'));
}

// Index 1 is the second entry, so the caption is '2'. An index past the end, or a negative one,
// returns false.
TEST_F(TextsTest, RowTextsInColumnOrder)
{
    auto c = std::make_unique<TConnection>();
    c->RuleIcon = 10;
    c->RemoteHost = u"host.example"_s;
    c->LocalPort = 5000;
    c->RemotePort = 443;
    c->setState(5); // "Established"
    // 19:05:03 on the previous day is 86400 − 297 = 86103 seconds before 19:00:00, which is 23 h
    // 54 min 57 s.
    c->FirstSeen = QDateTime(now.date(), QTime(19, 5, 3)).addDays(-1);
    c->Recognized = u"web"_s;
    c->Key.protocol = TConnKey::kTcp;
    c->LocalHost = u"box"_s;
    c->ProcessName = u"firefox"_s;
    ConnectionList().Add(std::make_unique<TConnection>());
    ConnectionList().Add(std::move(c));

    ConnectionRowTexts row;
    ASSERT_TRUE(GetConnectionRowTexts(ConnectionList(), 1, *this, settings, row));
    EXPECT_EQ(row.image, 10);
    EXPECT_EQ(row.caption, u"2"_s);
    // First seen 23 h 54 min 57 s ago (the clock stands at 19:00:00).
    EXPECT_EQ(row.subItems,
        (QStringList { u"host.example"_s, u"5000"_s, u"443"_s, u"Established"_s, u"7:05:03 pm"_s, u"web"_s,
            u"TCP"_s, u"box"_s, u"23 hrs 54 min 57 sec"_s, u"firefox"_s }));
    EXPECT_FALSE(GetConnectionRowTexts(ConnectionList(), 2, *this, settings, row));
    EXPECT_FALSE(GetConnectionRowTexts(ConnectionList(), -1, *this, settings, row));

    // The hour after midnight shows as 12 in the 12-hour form, not as 0.
    TConnection midnight;
    midnight.FirstSeen = QDateTime(now.date(), QTime(0, 0, 9));
    EXPECT_EQ(FirstSeenText(midnight), u"12:00:09 am"_s);
}

TEST_F(TextsTest, CopyFields)
{
    TConnection c;
    c.LocalPort = 5000;
    c.RemotePort = 443;
    c.setState(5); // "Established"
    c.Recognized = u"web"_s;
    c.Key.protocol = TConnKey::kTcp;
    c.LocalHost = u"box"_s;
    // 3725 seconds is 1 h 2 min 5 s, so the Age field reads '01:02:05' in clock form.
    c.FirstSeen = now.addSecs(-3725);
    // A process that has ended since the refresh (no such pid): the row keeps the name it showed.
    c.ProcessID = 0x7FFFFFF0u;
    c.ProcessName = u"kept"_s;
    struct Case {
        CopyField field;
        QString text;
    } cases[] = {
        { CopyField::LocalPort, u"5000"_s },
        { CopyField::RemotePort, u"443"_s },
        { CopyField::Status, u"Established"_s },
        { CopyField::Recognized, u"web"_s },
        { CopyField::Protocol, u"TCP"_s },
        { CopyField::LocalAddr, u"box"_s },
        { CopyField::Age, u"01:02:05"_s },
        { CopyField::Process, u"kept"_s },
    };
    for (const Case& k : cases)
        EXPECT_EQ(CopyFieldText(c, k.field), k.text) << int(k.field);
    // Only the end of the text is checked, because the date part changes with the day. 19:00:00
    // minus 3725 s is 17:57:55.
    EXPECT_TRUE(CopyFieldText(c, CopyField::Timestamp).endsWith(u" 5:57:55 PM"_s));

    // A row without an owner shows and copies no name.
    TConnection unowned;
    EXPECT_EQ(CopyFieldText(unowned, CopyField::Process), QString());
}

} // namespace
