// Refreshes over a scripted table source: what each poll makes of new, changed and gone rows.
#include <gtest/gtest.h>

#include <cerrno>

#include <QCoreApplication>
#include <QFileInfo>

#include <unistd.h>

#include "ConnFixture.h"
#include "core/LogPad.h"
#include "tests/support/TestSettings.h"

using namespace Qt::StringLiterals;

namespace {

class RefreshTest : public ConnFixture {
protected:
    void SetUp() override
    {
        ConnFixture::SetUp();
        names[u"10.0.0.5"_s] = u"host.example"_s;
        me = quint32(getpid());
        myName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    }
    quint32 me = 0;
    QString myName;
};

TEST_F(RefreshTest, NewChangedAndClosedConnectionWithEventsAndLogLines)
{
    // Change and close lines are switched on here so that all three kinds of log line can be
    // checked in one run.
    TestSettings().lLogChanges = true;
    TestSettings().lLogCloses = true;
    fake.tcp.rows = { tcp("192.168.1.2", 50000, "10.0.0.5", 443, NetTables::kTcpEstablished, me),
        tcp("0.0.0.0", 22, "0.0.0.0", 0, NetTables::kTcpListen, me) };
    // One poll: the fake table rows become list entries, and the fixture records the events, log
    // lines, status texts and pending-count text it produces.
    table.RefreshConnections();

    ASSERT_EQ(ConnectionList().Count(), 1); // the listening row is left out with showlistens off
    const TConnection& c = *ConnectionList().Items(0);
    EXPECT_EQ(c.Key, key("10.0.0.5", 443, 50000));
    EXPECT_EQ(c.RemoteIP, u"10.0.0.5"_s);
    EXPECT_EQ(c.LocalIP, u"192.168.1.2"_s);
    EXPECT_EQ(c.RemotePort, 443);
    EXPECT_EQ(c.LocalPort, 50000);
    // Code 5 is Established, matching the code order in the StateTexts test.
    EXPECT_EQ(c.State, 5);
    EXPECT_EQ(c.StateText(), u"Established"_s);
    EXPECT_EQ(c.Protocol(), u"TCP"_s);
    EXPECT_EQ(c.RemoteHost, u"host.example"_s);
    EXPECT_EQ(c.ResolvedRemoteHost(), u"host.example"_s);
    EXPECT_EQ(c.LocalHost, u"192.168.1.2"_s);
    EXPECT_EQ(c.Recognized, u"???"_s);
    EXPECT_EQ(c.ProcessID, me);
    EXPECT_EQ(c.ProcessName, myName);
    // FirstSeen is the fixture clock at the poll; the second poll checks that it is kept.
    EXPECT_EQ(c.FirstSeen, now);
    // -1 means no rule is attached to the entry.
    EXPECT_EQ(c.RuleIndex, -1);
    EXPECT_TRUE(c.InList);

    // The log writes ports as local/remote, padded to 13 columns.
    const QString ports = PadTo13(u"<50000/443>"_s);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, u"New Connection"_s);
    EXPECT_EQ(events[0].second, u"host.example has connected.\r\nProcess: "_s + myName);
    EXPECT_EQ(logLines,
        QStringList { u"New   : "_s + PadTo30(u"host.example"_s) + ports + PadTo14(u"(Established)"_s) + u'['
            + myName + u']' });
    // The status bar steps through the TCP check, sorting and the last-refresh time; there is no
    // UDP step because UDP rows are off here.
    EXPECT_EQ(statusTexts,
        (QStringList { u"Checking TCP..."_s, u"Sorting..."_s, u"Last Refresh:   7:00:00 PM"_s }));
    // The pending text counts the entries that are new in this poll.
    EXPECT_EQ(pendingTexts, QStringList { u"1 new connection"_s });

    // Found again in another state: same entry, same first-seen time and recognized name.
    ConnectionList().Items(0)->Recognized = u"My server"_s;
    events.clear();
    logLines.clear();
    // The clock moves 65 seconds so that the close later reports a duration of 1 min 5 sec.
    now = now.addSecs(65);
    // Same four endpoints in time-wait with owner 0: the row is matched by its key, not by its
    // owner.
    fake.tcp.rows = { tcp("192.168.1.2", 50000, "10.0.0.5", 443, NetTables::kTcpTimeWait, 0) };
    table.RefreshConnections();
    ASSERT_EQ(ConnectionList().Count(), 1);
    // The same object address shows the entry was updated in place, not removed and added again.
    EXPECT_EQ(ConnectionList().Items(0), &c);
    EXPECT_EQ(c.StateText(), u"Time wait"_s);
    EXPECT_EQ(c.FirstSeen, now.addSecs(-65));
    EXPECT_EQ(c.Recognized, u"My server"_s);
    // A state change writes a log line but raises no event.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(logLines,
        QStringList { u"Change: "_s + PadTo30(u"host.example"_s) + ports
            + PadTo27(u"(Established->Time wait)"_s) + u'[' + myName + u']' });
    // After the first poll the pending text reports the total instead of the new count.
    EXPECT_EQ(pendingTexts.last(), u"1 total connections"_s);

    // Gone: the closing event tells the duration and the owning process.
    events.clear();
    logLines.clear();
    fake.tcp.rows.clear();
    table.RefreshConnections();
    // An empty table closes the entry, and the close event and log line use the name and owner the
    // entry already held.
    EXPECT_EQ(ConnectionList().Count(), 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, u"Connection Closed"_s);
    EXPECT_EQ(events[0].second,
        u"host.example has disconnected.\r\nConnection Duration: 1 min 5 sec\r\nProcess: "_s + myName);
    // A close line puts 13 spaces where the state column was, then a space before the bracketed
    // process.
    EXPECT_EQ(logLines,
        QStringList {
            u"Closed: "_s + PadTo30(u"host.example"_s) + ports + QString(13, u' ') + u" [" + myName + u']' });
    EXPECT_EQ(pendingTexts.last(), u"0 total connections"_s);
}

TEST_F(RefreshTest, LogLinesFollowTheirSwitches)
{
    // Each case sets the master log switch, new-connection logging, ports, process and the
    // extended API, with the expected line or an empty text for none.
    struct Case {
        bool doLog, news, ports, process, advApi;
        QString line;
    } cases[] = {
        { true, true, true, true, true,
            u"New   : "_s + PadTo30(u"host.example"_s) + PadTo13(u"<1234/80>"_s) + PadTo14(u"(Established)"_s)
                + u"[]"_s },
        { true, true, false, true, true,
            u"New   : "_s + PadTo30(u"host.example"_s) + PadTo14(u"(Established)"_s) + u"[]"_s },
        { true, true, true, false, true,
            u"New   : "_s + PadTo30(u"host.example"_s) + PadTo13(u"<1234/80>"_s)
                + PadTo14(u"(Established)"_s) },
        { true, true, true, true, false,
            u"New   : "_s + PadTo30(u"host.example"_s) + PadTo13(u"<1234/80>"_s)
                + PadTo14(u"(Established)"_s) },
        { true, false, true, true, true, QString() },
        { false, true, true, true, true, QString() },
    };
    // The list is cleared before each case so the row is new every time and can produce a "New"
    // line.
    for (const Case& k : cases) {
        ConnectionList().Clear();
        logLines.clear();
        TestSettings().lDoLog = k.doLog;
        TestSettings().lLogNewConns = k.news;
        TestSettings().llPorts = k.ports;
        TestSettings().llProcess = k.process;
        TestSettings().useAdvApi = k.advApi;
        // The row has owner 0, so the process part, when shown, is the empty "[]".
        fake.tcp.rows = { tcp("192.168.1.2", 1234, "10.0.0.5", 80, NetTables::kTcpEstablished, 0) };
        table.RefreshConnections();
        EXPECT_EQ(logLines, k.line.isEmpty() ? QStringList() : QStringList { k.line })
            << k.line.toStdString();
    }
}

TEST_F(RefreshTest, ListeningRowsWithShowListens)
{
    TestSettings().showlistens = true;
    NetTables::TcpRow listen = tcp("0.0.0.0", 8080, "0.0.0.0", 0, NetTables::kTcpListen, me);
    listen.remotePort = port(4321); // the remote port of a listening row is taken as 0
    fake.tcp.rows = { listen };
    table.RefreshConnections();
    ASSERT_EQ(ConnectionList().Count(), 1);
    const TConnection& c = *ConnectionList().Items(0);
    EXPECT_EQ(c.Key, key("0.0.0.0", 0, 8080, "0.0.0.0"));
    EXPECT_EQ(c.RemotePort, 0);
    // A listening row gets no remote host or recognized name, and its arrival raises no event.
    EXPECT_TRUE(c.RemoteHost.isEmpty());
    EXPECT_TRUE(c.Recognized.isEmpty());
    EXPECT_EQ(c.StateText(), u"Listening"_s);
    EXPECT_TRUE(events.empty());

    // Found again, it keeps its empty remote host even though the address now has a name.
    names[u"0.0.0.0"_s] = u"any"_s;
    table.RefreshConnections();
    ASSERT_EQ(ConnectionList().Count(), 1);
    EXPECT_TRUE(ConnectionList().Items(0)->RemoteHost.isEmpty());

    // When it goes, no event (it has no remote host).
    fake.tcp.rows.clear();
    table.RefreshConnections();
    EXPECT_EQ(ConnectionList().Count(), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(RefreshTest, AutoresolveOffShowsTheAddressUntilTheNextPoll)
{
    TestSettings().autoresolve = false;
    fake.tcp.rows = { tcp("192.168.1.2", 1234, "10.0.0.5", 80, NetTables::kTcpEstablished, me) };
    table.RefreshConnections();
    ASSERT_EQ(ConnectionList().Count(), 1);
    TConnection& c = *ConnectionList().Items(0);
    // With autoresolve off, RemoteHost shows the address while the resolved name stays empty.
    EXPECT_EQ(c.RemoteHost, u"10.0.0.5"_s);
    EXPECT_TRUE(c.ResolvedRemoteHost().isEmpty());
    EXPECT_EQ(c.LocalHost, u"192.168.1.2"_s);
    EXPECT_TRUE(c.ResolvedLocalHost().isEmpty());
    EXPECT_TRUE(events.empty()); // no "New Connection" without a resolved name
    // NumberOfConnections counts by the shown remote host text, so the address counts once before
    // the name arrives.
    EXPECT_EQ(NumberOfConnections(table.list(), u"10.0.0.5"_s), 1);

    // The next poll fills in the name, and the count moves from the address to the name.
    table.RefreshConnections();
    EXPECT_EQ(c.RemoteHost, u"host.example"_s);
    EXPECT_EQ(c.ResolvedRemoteHost(), u"host.example"_s);
    EXPECT_EQ(NumberOfConnections(table.list(), u"10.0.0.5"_s), 0);
    EXPECT_EQ(NumberOfConnections(table.list(), u"host.example"_s), 1);
}

TEST_F(RefreshTest, PlainTablesGiveNoProcessAndNoNewEvent)
{
    TestSettings().useAdvApi = false;
    TestSettings().showUDPs = true;
    fake.tcp.rows = { tcp("192.168.1.2", 1234, "10.0.0.5", 80, NetTables::kTcpEstablished, me) };
    fake.udp.rows = { udp("0.0.0.0", 53, me) };
    table.RefreshConnections();
    ASSERT_EQ(ConnectionList().Count(), 2);
    // The plain tables give no owner, even though the fake rows name me as owner.
    for (const auto& c : ConnectionList()) {
        EXPECT_EQ(c->ProcessID, 0u);
        EXPECT_TRUE(c->ProcessName.isEmpty());
    }
    EXPECT_TRUE(events.empty());

    // The plain UDP read fails silently; the extended one reports it.
    fake.udp.error = EACCES;
    fake.udp.rows.clear();
    table.RefreshConnections();
    // The plain UDP read fails with EACCES and no box is shown.
    EXPECT_TRUE(boxes.lines.isEmpty());
    TestSettings().useAdvApi = true;
    table.RefreshConnections();
    // The same failure through the extended read shows one box with the errno number and the error
    // icon.
    EXPECT_EQ(boxes.lines, QStringList { u"Error: Error %1 in GetUdpConnectionsEx"_s.arg(EACCES) });
    EXPECT_EQ(boxes.flags(), std::vector<unsigned> { MsgBox::kIconError });
}

TEST_F(RefreshTest, UdpEndpointsOnOnePortAreOneRowPerLocalAddress)
{
    TestSettings().showUDPs = true;
    TestSettings().lLogNewConns = true;
    // Two UDP sockets on 5353 differ only in local address; the port-68 one has no owner.
    fake.udp.rows = { udp("127.0.0.1", 5353, me), udp("0.0.0.0", 68, 0), udp("192.168.1.2", 5353, me) };
    table.RefreshConnections();
    ASSERT_EQ(ConnectionList().Count(), 3);
    EXPECT_EQ(ConnectionList().Items(2)->LocalIP, u"192.168.1.2"_s);
    // A UDP key is built from the local address and port only.
    EXPECT_EQ(ConnectionList().Items(2)->Key, udpKey("192.168.1.2", 5353));
    const TConnection& c = *ConnectionList().Items(0);
    EXPECT_EQ(c.Key, udpKey("127.0.0.1", 5353));
    EXPECT_EQ(c.LocalIP, u"127.0.0.1"_s);
    EXPECT_EQ(c.Protocol(), u"UDP"_s);
    // UDP entries use state code 19, outside the TCP codes 1..12.
    EXPECT_EQ(c.State, 19);
    EXPECT_EQ(c.StateText(), u"UDP"_s);
    EXPECT_TRUE(c.RemoteHost.isEmpty());
    EXPECT_TRUE(c.RemoteIP.isEmpty());
    EXPECT_TRUE(c.Recognized.isEmpty());
    EXPECT_EQ(c.ProcessName, myName);
    EXPECT_TRUE(ConnectionList().Items(1)->ProcessName.isEmpty()); // no owner
    // UDP rows raise no events and write no log lines, even with new-connection logging on.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(logLines.isEmpty());
    EXPECT_TRUE(statusTexts.contains(u"Checking UDP..."_s));
}

// Regression: the row key left out the local address, so a listener or UDP socket on 127.0.0.2
// whose port a row on another address already used was never shown.
TEST_F(RefreshTest, SocketsThatDifferInAnyAddressOrPortAreRowsOfTheirOwn)
{
    TestSettings().showlistens = true;
    TestSettings().showUDPs = true;
    NetTables::TcpRow mappedListener = tcp("127.0.0.1", 8080, "0.0.0.0", 0, NetTables::kTcpListen, me);
    mappedListener.mapped = true;
    NetTables::UdpRow mappedUdp = udp("127.0.0.1", 5353, me);
    mappedUdp.mapped = true;
    // Each established row differs from the first one in exactly one of local address, remote
    // address, remote port or local port.
    fake.tcp.rows = { tcp("127.0.0.1", 8080, "0.0.0.0", 0, NetTables::kTcpListen, me),
        tcp("127.0.0.2", 8080, "0.0.0.0", 0, NetTables::kTcpListen, me), mappedListener,
        tcp("127.0.0.1", 40000, "127.0.0.1", 8080, NetTables::kTcpEstablished, me),
        tcp("127.0.0.2", 40000, "127.0.0.1", 8080, NetTables::kTcpEstablished, me),
        tcp("127.0.0.1", 40000, "127.0.0.2", 8080, NetTables::kTcpEstablished, me),
        tcp("127.0.0.1", 40000, "127.0.0.1", 8081, NetTables::kTcpEstablished, me),
        tcp("127.0.0.1", 40001, "127.0.0.1", 8080, NetTables::kTcpEstablished, me) };
    fake.udp.rows
        = { udp("127.0.0.1", 5353, me), udp("127.0.0.2", 5353, me), mappedUdp, udp("127.0.0.1", 8080, me) };
    table.RefreshConnections();
    // Every table row must become exactly one entry.
    const int rows = int(fake.tcp.rows.size() + fake.udp.rows.size());
    ASSERT_EQ(ConnectionList().Count(), rows);
    // Checks every pair of entries for equal keys.
    for (int i = 0; i < rows; ++i)
        for (int j = i + 1; j < rows; ++j)
            EXPECT_FALSE(ConnectionList()[i]->Key == ConnectionList()[j]->Key) << i << " and " << j;
    EXPECT_EQ(ConnectionList()[1]->LocalIP, u"127.0.0.2"_s);
    EXPECT_EQ(ConnectionList().FindConnectionByKey(key("0.0.0.0", 0, 8080, "127.0.0.2")), 1);
    EXPECT_EQ(ConnectionList().FindConnectionByKey(udpKey("127.0.0.2", 5353)), int(fake.tcp.rows.size()) + 1);

    // Found again by their own keys: a second refresh keeps every row and adds none.
    table.RefreshConnections();
    EXPECT_EQ(ConnectionList().Count(), rows);
}

TEST_F(RefreshTest, AFailedTcpReadDropsEveryTcpEntryAsClosed)
{
    fake.tcp.rows = { tcp("192.168.1.2", 1234, "10.0.0.5", 80, NetTables::kTcpEstablished, me),
        tcp("192.168.1.2", 1235, "10.0.0.6", 80, NetTables::kTcpEstablished, me) };
    table.RefreshConnections();
    ASSERT_EQ(ConnectionList().Count(), 2);
    events.clear();
    // A failed TCP read makes every TCP entry count as gone, so each one is closed with its event.
    fake.tcp.error = EPERM;
    table.RefreshConnections();
    EXPECT_EQ(ConnectionList().Count(), 0);
    ASSERT_EQ(events.size(), 2u);
    // The sweep walks from the last entry to the first.
    EXPECT_TRUE(events[0].second.startsWith(u"10.0.0.6 has disconnected."_s));
    EXPECT_TRUE(events[1].second.startsWith(u"host.example has disconnected."_s));
}

TEST_F(RefreshTest, SameKeyTwiceInOnePollIsOneEntry)
{
    NetTables::TcpRow again = tcp("192.168.1.2", 1234, "10.0.0.5", 80, NetTables::kTcpEstablished, me);
    again.pid = me + 1; // the same socket, seen a second time in one reading
    fake.tcp.rows = { tcp("192.168.1.2", 1234, "10.0.0.5", 80, NetTables::kTcpEstablished, me), again };
    table.RefreshConnections();
    ASSERT_EQ(ConnectionList().Count(), 1);
    // The first row wins, and the owner of the later duplicate is ignored.
    EXPECT_EQ(ConnectionList().Items(0)->ProcessID, me);
}

TEST_F(RefreshTest, SteadyRefreshRaisesNothingAndKeepsEntries)
{
    // 50 rows that differ only in local port, all to the same named host.
    for (int i = 0; i < 50; ++i)
        fake.tcp.rows.push_back(tcp("127.0.0.1", 40000 + i, "10.0.0.5", 443, NetTables::kTcpEstablished, me));
    table.RefreshConnections();
    ASSERT_EQ(ConnectionList().Count(), 50);
    EXPECT_EQ(pendingTexts.last(), u"50 new connections"_s);
    EXPECT_EQ(NumberOfConnections(table.list(), u"host.example"_s), 50);
    // Keeps the entry addresses to show that a poll with no change neither moves nor replaces any
    // entry.
    std::vector<const TConnection*> before;
    for (const auto& c : ConnectionList())
        before.push_back(c.get());
    events.clear();
    logLines.clear();
    table.RefreshConnections();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(logLines.isEmpty());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(ConnectionList().Items(i), before[size_t(i)]);
    EXPECT_EQ(pendingTexts.last(), u"50 total connections"_s);

    // Ten go: the count follows.
    fake.tcp.rows.erase(fake.tcp.rows.begin(), fake.tcp.rows.begin() + 10);
    // The first ten rows are gone: ten close events, and the count by host falls to 40.
    table.RefreshConnections();
    EXPECT_EQ(ConnectionList().Count(), 40);
    EXPECT_EQ(events.size(), 10u);
    EXPECT_EQ(NumberOfConnections(table.list(), u"host.example"_s), 40);
    EXPECT_EQ(pendingTexts.last(), u"40 total connections"_s);
}

TEST_F(RefreshTest, PendingLookupsAndTheBulkWindow)
{
    fake.tcp.rows = { tcp("192.168.1.2", 1234, "10.0.0.5", 80, NetTables::kTcpEstablished, me) };
    // pending is the fixture's count of DNS lookups still open.
    pending = 1;
    table.RefreshConnections();
    // While lookups are pending, their count replaces the connection text.
    EXPECT_EQ(pendingTexts.last(), u"1 DNS lookup pending"_s);
    pending = 3;
    table.UpdatePendingStatus();
    // UpdatePendingStatus redraws the text without polling the tables.
    EXPECT_EQ(pendingTexts.last(), u"3 DNS lookups pending"_s);
    // The count of connections was not taken while lookups were pending.
    pending = 0;
    table.UpdatePendingStatus();
    // When lookups reach zero, the held-back "1 new connection" text shows once, then the next
    // update gives the total.
    EXPECT_EQ(pendingTexts.last(), u"1 new connection"_s);
    table.UpdatePendingStatus();
    EXPECT_EQ(pendingTexts.last(), u"1 total connections"_s);

    // While the bulk lookup window counts, the status bar is left alone.
    int bulk = 0;
    // The window check always says it is counting, and bulk records how often it was asked.
    bulkLookupCounts = [&] { return ++bulk > 0; };
    const qsizetype shown = pendingTexts.size();
    table.UpdatePendingStatus();
    EXPECT_EQ(bulk, 1);
    // No status text was added while the window counted.
    EXPECT_EQ(pendingTexts.size(), shown);
}

TEST_F(RefreshTest, KillClosesTheFirstMatchingRowAndReports)
{
    // Kill logging is switched on so each attempt writes a line.
    TestSettings().lLogKills = true;
    fake.tcp.rows = { tcp("192.168.1.2", 1234, "10.0.0.5", 80, NetTables::kTcpEstablished, me) };
    table.RefreshConnections();
    events.clear();
    logLines.clear();

    int error = -1;
    // Killing by key closes the matched row in delete-TCB state and reports error 0.
    EXPECT_TRUE(table.KillConnection(key("10.0.0.5", 80, 1234), &error));
    EXPECT_EQ(error, 0);
    ASSERT_EQ(fake.closed.size(), 1u);
    EXPECT_EQ(fake.closed[0].state, quint32(NetTables::kTcpDeleteTcb));
    EXPECT_EQ(fake.closed[0].localAddr, addr("192.168.1.2"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, u"Killed a connection"_s);
    // The kill event and log line use the remote address, not the resolved name.
    EXPECT_EQ(events[0].second, u"Quorvel killed 10.0.0.5\r\nProcess: "_s + myName);
    EXPECT_EQ(logLines, QStringList { u"Kill  : "_s + PadTo30(u"10.0.0.5"_s) });

    // Gone now: the close fails and says so.
    events.clear();
    logLines.clear();
    // The second attempt finds nothing to close: it fails with ENOENT and a "(Failed)" log line,
    // and raises no event.
    EXPECT_FALSE(table.KillConnection(key("10.0.0.5", 80, 1234), &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(logLines, QStringList { u"Kill  : "_s + PadTo30(u"10.0.0.5"_s) + u" (Failed)"_s });

    // A close the system refuses is a failure, not an event.
    fake.tcp.rows = { tcp("192.168.1.2", 1234, "10.0.0.5", 80, NetTables::kTcpEstablished, me) };
    // closeError makes the fake refuse the close with EPERM.
    fake.closeError = EPERM;
    logLines.clear();
    EXPECT_FALSE(table.KillConnection(key("10.0.0.5", 80, 1234), &error));
    EXPECT_EQ(error, EPERM);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(logLines, QStringList { u"Kill  : "_s + PadTo30(u"10.0.0.5"_s) + u" (Failed)"_s });

    // A UDP key matches no TCP row.
    EXPECT_FALSE(table.KillConnection(udpKey("192.168.1.2", 53), &error));
    // The UDP key fails with ENOENT.
    EXPECT_EQ(error, ENOENT);
}

TEST_F(RefreshTest, KillClosesTheSocketTheRefreshSawWithoutReadingTheTableAgain)
{
    NetTables::TcpRow a = tcp("192.168.1.2", 1001, "10.0.0.5", 80, NetTables::kTcpEstablished, me);
    NetTables::TcpRow b = tcp("192.168.1.3", 1002, "10.0.0.6", 443, NetTables::kTcpCloseWait, me);
    // Distinct cookies show which socket identity each close was sent for.
    a.cookie = 0x1111;
    b.cookie = 0x2222;
    fake.tcp.rows = { a, b };
    table.RefreshConnections();
    // Table reads so far, to show that closing a known key reads nothing more.
    const int reads = fake.tcpReads;

    int error = -1;
    // The close uses the row kept from the refresh, with its cookie and all four endpoints.
    EXPECT_TRUE(table.KillConnection(key("10.0.0.6", 443, 1002, "192.168.1.3"), &error));
    EXPECT_EQ(fake.tcpReads, reads); // no reading of the table per close
    ASSERT_EQ(fake.closed.size(), 1u);
    EXPECT_EQ(fake.closed[0].cookie, 0x2222u);
    EXPECT_EQ(fake.closed[0].localAddr, addr("192.168.1.3"));
    EXPECT_EQ(fake.closed[0].localPort, port(1002));
    EXPECT_EQ(fake.closed[0].remoteAddr, addr("10.0.0.6"));
    EXPECT_EQ(fake.closed[0].remotePort, port(443));

    // The same key on a new socket: the next refresh takes its identity.
    a.cookie = 0x3333;
    fake.tcp.rows = { a };
    // A new refresh reads the table once more and takes the new cookie, which the next close uses.
    table.RefreshConnections();
    EXPECT_TRUE(table.KillConnection(key("10.0.0.5", 80, 1001), &error));
    ASSERT_EQ(fake.closed.size(), 2u);
    EXPECT_EQ(fake.closed[1].cookie, 0x3333u);
    EXPECT_EQ(fake.tcpReads, reads + 1);

    // A key the list does not hold is looked up in a fresh reading.
    EXPECT_FALSE(table.KillConnection(key("10.0.0.7", 80, 1003), &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(fake.tcpReads, reads + 2);
}

TEST_F(RefreshTest, AFailedCloseSaysWhy)
{
    // EPERM names the capability needed, ENOENT gives a fixed sentence, EOPNOTSUPP includes the
    // system text, other codes give the system text alone, and 0 gives nothing.
    EXPECT_TRUE(KillFailureText(EPERM).contains(u"CAP_NET_ADMIN"_s)) << KillFailureText(EPERM).toStdString();
    EXPECT_EQ(KillFailureText(ENOENT), u"the connection no longer exists"_s);
    EXPECT_TRUE(KillFailureText(EOPNOTSUPP).contains(NetTables::errorText(EOPNOTSUPP)));
    EXPECT_EQ(KillFailureText(ENOBUFS), NetTables::errorText(ENOBUFS));
    EXPECT_TRUE(KillFailureText(0).isEmpty());
}

TEST_F(RefreshTest, KillManyReadsTheTableOnceAndClosesEachKey)
{
    // The first two rows share remote address and both ports, and differ only in local address.
    fake.tcp.rows = { tcp("192.168.1.2", 1, "10.0.0.5", 80, NetTables::kTcpEstablished),
        tcp("192.168.1.3", 1, "10.0.0.5", 80, NetTables::kTcpEstablished),
        tcp("192.168.1.2", 2, "10.0.0.6", 80, NetTables::kTcpEstablished) };
    const TConnKey dup = key("10.0.0.5", 80, 1);
    std::vector<int> progress;
    // The first dup closes its socket and the two repeats fail because it is already closed; the
    // unknown key fails and the last key closes. The callback gets every index in order.
    const std::vector<bool> results
        = table.KillConnections({ dup, dup, dup, key("10.0.0.9", 80, 3), key("10.0.0.6", 80, 2) },
            [&](int i) { progress.push_back(i); });
    // A key closes its own socket only: the row from 192.168.1.3 has a key of its own.
    EXPECT_EQ(results, (std::vector<bool> { true, false, false, false, true }));
    EXPECT_EQ(progress, (std::vector<int> { 0, 1, 2, 3, 4 }));
    // Only two closes reached the system.
    ASSERT_EQ(fake.closed.size(), 2u);
    EXPECT_EQ(fake.closed[0].localAddr, addr("192.168.1.2"));
    EXPECT_EQ(fake.closed[1].remoteAddr, addr("10.0.0.6"));
}

TEST(StateTexts, ShortAndLongTextsByCode)
{
    // Short texts in code order, 1 to 12.
    const char16_t* shortTexts[] = { u"Closed", u"Listening", u"Syn sent", u"Syn received", u"Established",
        u"Fin wait1", u"Fin wait2", u"Close wait", u"Closing", u"Last ack", u"Time wait", u"Delete TCB" };
    for (int code = 1; code <= 12; ++code) {
        QString text = u"unchanged"_s;
        GetStateText(code, text);
        EXPECT_EQ(text, QString::fromUtf16(shortTexts[code - 1]));
    }
    // Codes outside 1..12, including the UDP code 19, leave the text untouched.
    for (int code : { 0, 13, 19, -1 }) {
        QString text = u"unchanged"_s;
        GetStateText(code, text);
        EXPECT_EQ(text, u"unchanged"_s) << code;
    }
    // Long texts: 19 has its own description, 12 repeats its short text, and 0 and 13 leave the
    // text untouched.
    struct Case {
        int code;
        QString text;
    } longTexts[] = {
        { 1, u"Closed. The socket is not being used."_s },
        { 2, u"Listening for incoming connections. This is an open TCP port."_s },
        { 5, u"Connection has been established."_s },
        { 11, u"Wait after close for remote shutdown retransmission."_s },
        { 12, u"Delete TCB"_s },
        { 19, u"Listening for UDP broadcast transmissions."_s },
        { 13, u"unchanged"_s },
        { 0, u"unchanged"_s },
    };
    for (const Case& k : longTexts) {
        QString text = u"unchanged"_s;
        GetStateDescription(k.code, text);
        EXPECT_EQ(text, k.text) << k.code;
    }
}

TEST(AddrToText, DottedFromNetworkOrder)
{
    // The bytes are read in memory order as one unaligned 32-bit value, so AddrToText must print
    // them in that order whatever the host byte order.
    const uchar bytes[4] = { 192, 168, 1, 20 };
    EXPECT_EQ(AddrToText(qFromUnaligned<quint32>(bytes)), u"192.168.1.20"_s);
    EXPECT_EQ(AddrToText(0), u"0.0.0.0"_s);
    EXPECT_EQ(AddrToText(0xFFFFFFFFu), u"255.255.255.255"_s);
}

// The change report of a refresh, case by case: a first poll, then a second one over other
// tables (or the same tables with other names), and what the second reports.
TEST_F(RefreshTest, ReportsTheRowsEachRefreshAddedRemovedAndChanged)
{
    using Rows = std::vector<NetTables::TcpRow>;
    using Keys = std::vector<TConnKey>;
    const auto est = [](const char* remote, int rport, int lport) {
        return tcp("192.168.1.2", lport, remote, rport, NetTables::kTcpEstablished);
    };
    const NetTables::TcpRow a = est("10.0.0.8", 443, 50000);
    const NetTables::TcpRow b = est("10.0.0.6", 80, 50001);
    const NetTables::TcpRow c = est("10.0.0.7", 22, 50002);
    // Same key as a in another state, so the second poll reports a as changed.
    NetTables::TcpRow aClosing = a;
    aClosing.state = NetTables::kTcpCloseWait;
    const TConnKey ka = key("10.0.0.8", 443, 50000);
    const TConnKey kb = key("10.0.0.6", 80, 50001);
    const TConnKey kc = key("10.0.0.7", 22, 50002);
    struct Case {
        const char* name;
        Rows first;
        Rows second;
        QString nameOfC; // the name 10.0.0.7 has by the second poll ("" keeps its address)
        Keys added;
        Keys removed;
        Keys changed;
    };
    // Each case gives the rows of both polls and the keys the second poll must report as added,
    // removed and changed, in list order.
    const Case cases[] = {
        { "steady", { a, b, c }, { a, b, c }, {}, {}, {}, {} },
        { "one new", { a, b }, { a, b, c }, {}, { kc }, {}, {} },
        { "two gone, in list order", { a, b, c }, { b }, {}, {}, { ka, kc }, {} },
        { "a state change", { a, b }, { aClosing, b }, {}, {}, {}, { ka } },
        { "a name resolved", { a, c }, { a, c }, u"seven.example"_s, {}, {}, { kc } },
        { "all at once", { a, b }, { aClosing, c }, {}, { kc }, { kb }, { ka } },
        { "all gone", { a, b, c }, {}, {}, {}, { ka, kb, kc }, {} },
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        ConnectionList().Clear();
        names.remove(u"10.0.0.7"_s);
        fake.tcp.rows = t.first;
        table.RefreshConnections();
        // On an empty list, every row of the first poll is reported as added.
        EXPECT_EQ(table.LastChanges().added.size(), t.first.size()) << "a first poll adds every row";
        EXPECT_TRUE(table.LastChanges().removed.empty());
        EXPECT_TRUE(table.LastChanges().changed.empty());

        // A name that appears between polls counts as a change of that entry.
        if (!t.nameOfC.isEmpty())
            names[u"10.0.0.7"_s] = t.nameOfC;
        fake.tcp.rows = t.second;
        table.RefreshConnections();
        const TableChanges& changes = table.LastChanges();
        EXPECT_EQ(changes.added, t.added);
        EXPECT_EQ(changes.removed, t.removed);
        EXPECT_EQ(changes.changed, t.changed);
        // empty() is true exactly when all three lists are empty.
        EXPECT_EQ(changes.empty(), t.added.empty() && t.removed.empty() && t.changed.empty());
    }

    // UDP rows are reported as they come and go too.
    TestSettings().showUDPs = true;
    // TCP rows are cleared so only the UDP entry is added and then removed.
    ConnectionList().Clear();
    fake.tcp.rows.clear();
    fake.udp.rows = { udp("0.0.0.0", 53) };
    table.RefreshConnections();
    EXPECT_EQ(table.LastChanges().added, Keys { udpKey("0.0.0.0", 53) });
    fake.udp.rows.clear();
    table.RefreshConnections();
    EXPECT_EQ(table.LastChanges().removed, Keys { udpKey("0.0.0.0", 53) });
}

} // namespace
