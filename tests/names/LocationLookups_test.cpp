// The domain and address location lookups against whois servers of the test's own on 127.0.0.1:
// answers, referrals, the repeated query, refused, silent, slow and endless servers. Every effect
// reaches the window side through the sink on the GUI thread, and the pending count always comes
// back to 0.
#include "names/DomainLocationLookupThreadUnit.h"
#include "names/IPLocationLookupThreadUnit.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "tests/names/FakeResolver.h"
#include "tests/names/FakeWhoisServer.h"

using namespace Qt::StringLiterals;

namespace {

// Records what the lookups do to the window side, each call as one line; checks the GUI thread.
class RecordingSink final : public LocationLookupSink {
public:
    // Every override goes through add(), so calls holds, in order, each thing a lookup did to the
    // window. The tests compare that list whole or search it for one entry.
    void showLocationStatus(const QString& text) override { add(u"status: "_s + text); }
    void setLocationLines(const QStringList& lines) override
    {
        // The last memo is kept whole so tests can check its text. calls records only its line
        // count, so an emptied memo shows up as "memo: 0 lines".
        memo = lines;
        add(u"memo: "_s + QString::number(lines.size()) + u" lines"_s);
    }
    void focusLocationMemo(int caretLine, int scrollLines) override
    {
        // The tests expect "1, 0" after an answer was shown and "-1, 0" after a referred server
        // refused and the memo was emptied.
        add(u"focus: "_s + QString::number(caretLine) + u", "_s + QString::number(scrollLines));
    }
    void hideFocusQuery() override { add(u"hide focus query"_s); }
    void showFocusQuery(const QList<Whois::FocusQueryItem>& list) override
    {
        // Kept so the address tests can check each item's name, hint and caption, not just how
        // many there were.
        items = list;
        add(u"focus query: "_s + QString::number(list.size()) + u" items"_s);
    }
    // "box: " marks a message box. Among these tests, only a domain lookup whose referred server
    // refuses is expected to show one.
    void showLookupException(const QString& text) override { add(u"box: "_s + text); }
    // Every lookup that runs to its end is expected to make this its last call, whether it
    // succeeded, failed or timed out.
    void restoreCursor() override { add(u"cursor"_s); }

    QStringList calls;
    QStringList memo;
    QList<Whois::FocusQueryItem> items;
    // Set by any call made off the GUI thread and never cleared. TearDown fails the test if the
    // fixture's sink saw one.
    bool offGuiThread = false;

private:
    void add(const QString& call)
    {
        // This needs a QCoreApplication to exist, because instance() is dereferenced without a
        // check.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offGuiThread = true;
        calls.append(call);
    }
};

// Each test gets a fresh temporary folder holding a whois list file, one recording sink, and a
// pending count that every lookup raises when it is made and lowers when it ends.
class LocationLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        listFile = dir.filePath(u"whoislist.dat"_s);
        QFile f(listFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The list has no port. Each test passes its fake server's port in options.port instead.
        f.write("[WHOIS]\r\ntest=127.0.0.1\r\n");
    }
    void TearDown() override
    {
        // Run after every test: no sink call may have come from another thread, and every lookup
        // must have given its count back.
        EXPECT_FALSE(sink.offGuiThread);
        EXPECT_EQ(pending.load(), 0);
    }

    DomainLookupOptions domainOptions(quint16 port) const
    {
        DomainLookupOptions options;
        options.whoisListFile = listFile;
        options.port = port;
        // Generous limits keep local runs from timing out by chance: 5 s to connect, 5 s idle, 20
        // s in all. Only the time-out tests shorten them.
        options.limits.connectTimeoutMs = 5000;
        options.limits.idleTimeoutMs = 5000;
        options.limits.totalTimeoutMs = 20000;
        return options;
    }
    IPLookupOptions ipOptions(quint16 port) const
    {
        IPLookupOptions options;
        // An address lookup is pointed straight at one server and uses no list file.
        options.server = { u"127.0.0.1"_s, port };
        options.limits.idleTimeoutMs = 5000;
        return options;
    }

    // Runs a lookup made by start() to its end (its finished signal and its own deletion).
    template <class Start> bool runToEnd(Start start, int timeoutMs = 15000)
    {
        bool finished = false;
        // The QPointer turns null when the lookup deletes itself. That is how the second half of
        // the end condition is seen.
        QPointer<LocationLookup> lookup = start();
        // The slot is connected only after construction, so finished must not be emitted inside
        // the constructor; if it were, the flag would never be set and the wait would run out.
        QObject::connect(lookup, &LocationLookup::finished, [&finished] { finished = true; });
        // The wait needs both conditions, so a lookup that signals finished but never frees itself
        // still fails.
        return pumpUntil([&] { return finished && lookup.isNull(); }, timeoutMs);
    }

    QTemporaryDir dir;
    QString listFile;
    RecordingSink sink;
    // Atomic because it is shared with the lookups. TearDown expects it back at 0.
    std::atomic<int> pending { 0 };
};

TEST_F(LocationLookupTest, DomainAnswerKeepsEveryCharacter)
{
    // The answer starts with an empty line, keeps leading spaces and ends without a line break.
    // The expected memo shows lines split on LF only, each CR kept, and the unterminated last line
    // kept: 4 lines.
    FakeWhoisServer server("\r\n   Domain Name: EXAMPLE.TEST\r\n   Registrant: someone\r\nlast line");
    ASSERT_TRUE(runToEnd([&] {
        auto* lookup
            = new TDomainLocationLookup(u"www.example.test"_s, sink, pending, domainOptions(server.port()));
        EXPECT_EQ(lookup->Domain(), u"example.test"_s);
        // The count is raised inside the constructor, before any event has run.
        EXPECT_EQ(pending.load(), 1);
        return lookup;
    }));
    EXPECT_EQ(server.queries(), QList<QByteArray> { "example.test\r\n" });
    EXPECT_EQ(sink.memo,
        (QStringList {
            u"\r"_s, u"   Domain Name: EXAMPLE.TEST\r"_s, u"   Registrant: someone\r"_s, u"last line"_s }));
    EXPECT_EQ(sink.calls,
        (QStringList { u"status: Looking up example.test..."_s, u"memo: 4 lines"_s,
            u"status: Domain Lookup (Verisign) complete."_s, u"focus: 1, 0"_s, u"cursor"_s }));
}

// Today's registries name the registrar's server as "Registrar WHOIS Server: ".
TEST_F(LocationLookupTest, DomainReferralAsksTheNamedServer)
{
    // The registry's answer names the registrar as host:port. The same query goes to the
    // registrar, only its answer reaches the memo, and that host:port text becomes the status
    // label.
    FakeWhoisServer registrar("Domain Name: example.test\r\nRegistrant Name: Someone\r\n");
    const QString serverText = u"127.0.0.1:"_s + QString::number(registrar.port());
    FakeWhoisServer registry(
        "   Domain Name: EXAMPLE.TEST\r\n   Registrar WHOIS Server: " + serverText.toLatin1() + "\r\n");
    ASSERT_TRUE(runToEnd([&] {
        return new TDomainLocationLookup(
            u"mail.example.test"_s, sink, pending, domainOptions(registry.port()));
    }));
    EXPECT_EQ(registry.queries(), QList<QByteArray> { "example.test\r\n" });
    EXPECT_EQ(registrar.queries(), QList<QByteArray> { "example.test\r\n" });
    EXPECT_EQ(sink.memo, (QStringList { u"Domain Name: example.test\r"_s, u"Registrant Name: Someone\r"_s }));
    // On failure, every recorded call is printed to show what happened instead.
    EXPECT_TRUE(sink.calls.contains(u"status: Domain Lookup ("_s + serverText + u") complete."_s))
        << qPrintable(sink.calls.join(u'\n'));
}

// A referral by name: the host is resolved (localhost) and the label is its upper-cased text.
TEST_F(LocationLookupTest, DomainReferralByHostName)
{
    FakeWhoisServer registrar("registrar's answer\n");
    FakeWhoisServer registry("Whois Server: localhost:" + QByteArray::number(registrar.port()) + "\n");
    ASSERT_TRUE(runToEnd([&] {
        return new TDomainLocationLookup(u"example.test"_s, sink, pending, domainOptions(registry.port()));
    }));
    // One connection to the registrar shows that the name "localhost" led to the fake server's
    // port.
    EXPECT_EQ(registrar.connections(), 1);
    EXPECT_EQ(sink.memo, QStringList { u"registrar's answer"_s });
    EXPECT_TRUE(sink.calls.contains(
        u"status: Domain Lookup (LOCALHOST:"_s + QString::number(registrar.port()) + u") complete."_s));
}

TEST_F(LocationLookupTest, RefusedFirstServerShowsWhyAndNoStatus)
{
    const quint16 closed = FakeWhoisServer::closedPort();
    // The very first server refuses, so the lookup never reaches an answer.
    ASSERT_TRUE(runToEnd(
        [&] { return new TDomainLocationLookup(u"example.test"_s, sink, pending, domainOptions(closed)); }));
    // The expected memo holds three lines: the socket's reason, a blank line, and the server that
    // could not be reached. No completion status or focus call follows.
    ASSERT_EQ(sink.memo.size(), 3);
    EXPECT_EQ(sink.memo[0], u"Connection refused"_s);
    EXPECT_EQ(sink.memo[1], QString());
    EXPECT_EQ(sink.memo[2], u"Could not connect to 127.0.0.1"_s);
    EXPECT_EQ(sink.calls,
        (QStringList { u"status: Looking up example.test..."_s, u"memo: 3 lines"_s, u"cursor"_s }));
}

TEST_F(LocationLookupTest, RefusedReferredServerEmptiesTheMemoAndTheStatusFollows)
{
    const QString serverText = u"127.0.0.1:"_s + QString::number(FakeWhoisServer::closedPort());
    FakeWhoisServer registry("Registrar WHOIS Server: " + serverText.toLatin1() + "\r\n");
    ASSERT_TRUE(runToEnd([&] {
        return new TDomainLocationLookup(u"example.test"_s, sink, pending, domainOptions(registry.port()));
    }));
    // Unlike a refused first server, a refused referral shows a box naming host:port, empties the
    // memo, still reports completion under the referral's label, and focuses line -1.
    EXPECT_EQ(sink.calls,
        (QStringList { u"status: Looking up example.test..."_s, u"box: exception "_s + serverText,
            u"memo: 0 lines"_s, u"status: Domain Lookup ("_s + serverText + u") complete."_s,
            u"focus: -1, 0"_s, u"cursor"_s }));
}

// A referral is outside data: a malformed host or port ends the lookup before any connection.
TEST_F(LocationLookupTest, MalformedReferralEndsWithoutStatus)
{
    // Four bad referrals: a port with a letter after it, port 0, a host holding ";" and a space,
    // and a port above 65535.
    for (const QByteArray& bad : { QByteArray("whois.example.net:43x"), QByteArray("127.0.0.1:0"),
             QByteArray("evil.example;touch /tmp/x"), QByteArray("127.0.0.1:99999") }) {
        // Each case gets its own sink, so one case's calls cannot leak into the next case's list.
        RecordingSink local;
        FakeWhoisServer registry("Whois Server: " + bad + "\r\n");
        ASSERT_TRUE(runToEnd([&] {
            return new TDomainLocationLookup(
                u"example.test"_s, local, pending, domainOptions(registry.port()));
        }));
        // Only the start status and the cursor: no memo and no completion status, because the
        // lookup ended before connecting to the referral.
        EXPECT_EQ(local.calls, (QStringList { u"status: Looking up example.test..."_s, u"cursor"_s }))
            << bad.constData();
    }
}

// The registry asks for one record by kind: the query is repeated once with "domain ", never more.
TEST_F(LocationLookupTest, SingleOutOneRecordRepeatsOnce)
{
    // The second answer still contains the phrase that triggers the repeat, yet no third query is
    // expected. That is what shows the repeat happens once.
    FakeWhoisServer registry(
        "EXAMPLE.TEST.FAKE\r\nEXAMPLE.TEST\r\n\r\nTo single out one record, look it up with \"xxx\"\r\n");
    ASSERT_TRUE(runToEnd([&] {
        return new TDomainLocationLookup(u"example.test"_s, sink, pending, domainOptions(registry.port()));
    }));
    EXPECT_EQ(registry.queries(), (QList<QByteArray> { "example.test\r\n", "domain example.test\r\n" }));
    // Each pass reports completion, but the memo is cleared only once, between the two passes.
    EXPECT_EQ(sink.calls.count(u"status: Domain Lookup (Verisign) complete."_s), 2);
    // Between the passes the memo is cleared.
    EXPECT_EQ(sink.calls.count(u"memo: 0 lines"_s), 1);
}

// On the repeated pass a referred server is asked without the "domain " prefix.
TEST_F(LocationLookupTest, RepeatedQueryToTheReferredServerDropsThePrefix)
{
    FakeWhoisServer registrar("registrar's answer\r\n");
    const QByteArray referral = "Whois Server: 127.0.0.1:" + QByteArray::number(registrar.port()) + "\r\n";
    // The plain query gets the phrase that triggers the repeat, and the prefixed query gets a
    // referral. The registrar must then receive the plain query, not the prefixed one.
    FakeWhoisServer registry([&](const QByteArray& query) {
        return query.startsWith("domain ") ? referral : QByteArray("To single out one record\r\n");
    });
    ASSERT_TRUE(runToEnd([&] {
        return new TDomainLocationLookup(u"example.test"_s, sink, pending, domainOptions(registry.port()));
    }));
    EXPECT_EQ(registry.queries(), (QList<QByteArray> { "example.test\r\n", "domain example.test\r\n" }));
    EXPECT_EQ(registrar.queries(), QList<QByteArray> { "example.test\r\n" });
    EXPECT_EQ(sink.memo, QStringList { u"registrar's answer\r"_s });
}

// The repeated query keeps the label of the server that answered before, unless referred again.
TEST_F(LocationLookupTest, RepeatedQueryKeepsTheLabel)
{
    FakeWhoisServer registrar("To single out one record\r\n");
    const QString label = u"127.0.0.1:"_s + QString::number(registrar.port());
    // The registry refers to the registrar, and the registrar's answer triggers the repeat. The
    // prefixed query then gets "one record" from this handler, yet both completion statuses carry
    // the registrar's label.
    FakeWhoisServer registry([&](const QByteArray& query) {
        return query.startsWith("domain ") ? QByteArray("one record\r\n")
                                           : "Whois Server: " + label.toLatin1() + "\r\n";
    });
    ASSERT_TRUE(runToEnd([&] {
        return new TDomainLocationLookup(u"example.test"_s, sink, pending, domainOptions(registry.port()));
    }));
    EXPECT_EQ(sink.calls.count(u"status: Domain Lookup ("_s + label + u") complete."_s), 2);
    EXPECT_EQ(sink.memo, QStringList { u"one record\r"_s });
}

// A server that never answers or never closes no longer holds the lookup (and the pending count)
// for ever; the GUI thread's timers run all the while.
TEST_F(LocationLookupTest, SilentAndSlowServersEndTheLookup)
{
    struct Case {
        const char* what;
        FakeWhoisServer::Mode mode;
        int idleMs;
        int totalMs;
    };
    const Case cases[] = {
        { "silent: the idle time-out", FakeWhoisServer::Mode::Silent, 300, 20000 },
        { "a byte every 50 ms: the overall limit", FakeWhoisServer::Mode::Trickle, 300, 700 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink local;
        FakeWhoisServer server(QByteArray(), c.mode);
        DomainLookupOptions options = domainOptions(server.port());
        options.limits.idleTimeoutMs = c.idleMs;
        options.limits.totalTimeoutMs = c.totalMs;
        int ticks = 0;
        QTimer timer;
        // The test timer ticks on the GUI thread every 20 ms. At least 5 ticks (about 100 ms)
        // during a wait of at least 250 ms shows the event loop was not blocked.
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(
            runToEnd([&] { return new TDomainLocationLookup(u"example.test"_s, local, pending, options); }));
        // In both cases min(idle, total) is 300, so the lookup must last at least 250 ms; the 50
        // ms allows for timer slack. The 10 s ceiling stays well under the 20 s total of the
        // silent case.
        EXPECT_GE(clock.elapsed(), qMin(c.idleMs, c.totalMs) - 50);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_GE(ticks, 5); // the timer kept firing while the lookup waited
        EXPECT_EQ(local.calls, (QStringList { u"status: Looking up example.test..."_s, u"cursor"_s }));
        // This is checked in each pass because TearDown only sees the count after the last one.
        EXPECT_EQ(pending.load(), 0);
    }
}

// An answer larger than the cap ends the lookup without showing it.
TEST_F(LocationLookupTest, EndlessAnswerIsCut)
{
    FakeWhoisServer server(QByteArray(), FakeWhoisServer::Mode::Endless);
    DomainLookupOptions options = domainOptions(server.port());
    // A 256 KiB cap against a server that never stops sending. Only the start status and the
    // cursor may appear.
    options.limits.maxAnswerBytes = 256 * 1024;
    ASSERT_TRUE(
        runToEnd([&] { return new TDomainLocationLookup(u"example.test"_s, sink, pending, options); }));
    EXPECT_EQ(sink.calls, (QStringList { u"status: Looking up example.test..."_s, u"cursor"_s }));
}

// A lookup freed while it waits on a silent server ends at once; nothing of it reaches the window.
TEST_F(LocationLookupTest, FreeingALookupEndsItsWaitAtOnce)
{
    FakeWhoisServer server(QByteArray(), FakeWhoisServer::Mode::Silent);
    DomainLookupOptions options = domainOptions(server.port());
    // With both limits at 60 s, only the deletion can end the wait within the 5 s checked below.
    options.limits.idleTimeoutMs = 60000;
    options.limits.totalTimeoutMs = 60000;
    auto* lookup = new TDomainLocationLookup(u"example.test"_s, sink, pending, options);
    // The test waits until the query has arrived, so the deletion happens in the middle of the
    // wait, not before the connection.
    ASSERT_TRUE(pumpUntil([&] { return server.connections() == 1 && server.queries().size() == 1; }));
    QElapsedTimer clock;
    clock.start();
    // The destructor itself must hand the count back, because it is read right after, before any
    // event runs.
    delete lookup;
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(pending.load(), 0);
    // One pass of the event queue: anything the freed lookup had posted would reach the sink here,
    // and nothing may.
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.calls, QStringList { u"status: Looking up example.test..."_s });
}

// Two lookups at once: both end, the last to end wins the memo, the count returns to 0.
TEST_F(LocationLookupTest, TwoLookupsAtOnce)
{
    // The server's handler sleeps while the GUI thread keeps pumping events, so the flag is shared
    // between threads and must be atomic.
    std::atomic<bool> release { false };
    FakeWhoisServer fast("fast answer\n");
    // The slow server answers only once the fast lookup has ended.
    FakeWhoisServer slow([&release](const QByteArray&) {
        // At most 1000 × 10 ms = 10 s, so the test ends even if release is never set.
        for (int i = 0; i < 1000 && !release.load(); ++i)
            QThread::msleep(10);
        return QByteArray("slow answer\n");
    });
    int ended = 0;
    auto* first = new TDomainLocationLookup(u"a.test"_s, sink, pending, domainOptions(slow.port()));
    auto* second = new TDomainLocationLookup(u"b.test"_s, sink, pending, domainOptions(fast.port()));
    // Both lookups are counted as soon as they are made, before any answer arrives.
    EXPECT_EQ(pending.load(), 2);
    QObject::connect(first, &LocationLookup::finished, [&ended] { ++ended; });
    // When the fast lookup ends, the memo must still be its own. Only then is the slow server
    // released, and its answer must replace the memo.
    QObject::connect(second, &LocationLookup::finished, [&] {
        ++ended;
        EXPECT_EQ(sink.memo, QStringList { u"fast answer"_s });
        release = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return ended == 2 && pending.load() == 0; }, 15000));
    EXPECT_EQ(sink.memo, QStringList { u"slow answer"_s });
}

TEST_F(LocationLookupTest, AddressReferralToAnRwhoisPortKeepsTheRegistryLabel)
{
    // The referral uses the rwhois scheme and two spaces after the colon. Only this server's
    // answer is shown, under the first registry's label, and an address lookup begins by hiding
    // the focus query and has no focus call.
    FakeWhoisServer rir("NetRange: 10.1.0.0 - 10.1.255.255\nnetname: EXAMPLE-NET\n");
    FakeWhoisServer arin("NetRange: 10.0.0.0 - 10.255.255.255\r\nReferralServer:  rwhois://127.0.0.1:"
        + QByteArray::number(rir.port()) + "\r\n");
    ASSERT_TRUE(runToEnd(
        [&] { return new TIPLocationLookup(u"10.1.2.3"_s, sink, pending, ipOptions(arin.port())); }));
    EXPECT_EQ(arin.queries(), QList<QByteArray> { "10.1.2.3\r\n" });
    EXPECT_EQ(rir.queries(), QList<QByteArray> { "10.1.2.3\r\n" });
    EXPECT_EQ(sink.memo, (QStringList { u"NetRange: 10.1.0.0 - 10.1.255.255"_s, u"netname: EXAMPLE-NET"_s }));
    EXPECT_EQ(sink.calls,
        (QStringList { u"hide focus query"_s, u"status: Looking up 10.1.2.3..."_s, u"memo: 2 lines"_s,
            u"status: IP Lookup (ARIN) complete."_s, u"cursor"_s }));
}

TEST_F(LocationLookupTest, AddressAnswerNetworksBecomeFocusQueryItems)
{
    // Each network line becomes an item named "mnuFQ" plus its index. The hint is the handle in
    // parentheses and the caption is the text before that handle.
    FakeWhoisServer arin("Example Cable LLC EXCA-1 (NET-73-0-0-0-1) 73.0.0.0 - 73.255.255.255\r\n"
                         "Example Cable LLC EXCA-2 (NET-73-1-0-0-1) 73.1.0.0 - 73.1.255.255\r\n"
                         "Example Home EXHM (NET-73-1-2-0-1) 73.1.2.0 - 73.1.2.255\r\n");
    ASSERT_TRUE(runToEnd(
        [&] { return new TIPLocationLookup(u"73.1.2.3"_s, sink, pending, ipOptions(arin.port())); }));
    ASSERT_EQ(sink.items.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sink.items[i].name, u"mnuFQ"_s + QString::number(i));
    EXPECT_EQ(sink.items[0].hint, u"NET-73-0-0-0-1"_s);
    EXPECT_EQ(sink.items[1].hint, u"NET-73-1-0-0-1"_s);
    EXPECT_EQ(sink.items[2].hint, u"NET-73-1-2-0-1"_s);
    EXPECT_EQ(sink.items[2].caption, u"Example Home EXHM"_s);
    // The cursor is restored after the focus query is shown.
    EXPECT_EQ(sink.calls.last(), u"cursor"_s);
    EXPECT_TRUE(sink.calls.contains(u"focus query: 3 items"_s));
}

TEST_F(LocationLookupTest, AddressLookupFailures)
{
    // The registry refuses: the memo says why, no status.
    const quint16 closed = FakeWhoisServer::closedPort();
    ASSERT_TRUE(
        runToEnd([&] { return new TIPLocationLookup(u"10.1.2.3"_s, sink, pending, ipOptions(closed)); }));
    // value(2) gives an empty string when there are fewer lines, so a short memo fails the check
    // instead of crashing.
    EXPECT_EQ(sink.memo.value(2), u"Could not connect to 127.0.0.1"_s);
    EXPECT_FALSE(sink.calls.join(u'\n').contains(u"complete."_s));

    // The referred server refuses: an empty memo, no box, and the status follows.
    RecordingSink referred;
    // The same refused port, now reached through a referral.
    FakeWhoisServer arin("ReferralServer: whois://127.0.0.1:" + QByteArray::number(closed) + "\r\n");
    ASSERT_TRUE(runToEnd(
        [&] { return new TIPLocationLookup(u"10.1.2.3"_s, referred, pending, ipOptions(arin.port())); }));
    // Unlike the domain lookup, a refused referral in an address lookup shows no box. The
    // completion status keeps the registry's label.
    EXPECT_EQ(referred.calls,
        (QStringList { u"hide focus query"_s, u"status: Looking up 10.1.2.3..."_s, u"memo: 0 lines"_s,
            u"status: IP Lookup (ARIN) complete."_s, u"cursor"_s }));

    // A referral whose port is not a number ends the lookup without a status.
    RecordingSink badPort;
    // The port text "abc" is not a number.
    FakeWhoisServer arin2("ReferralServer: whois://whois.example.net:abc\r\n");
    ASSERT_TRUE(runToEnd(
        [&] { return new TIPLocationLookup(u"10.1.2.3"_s, badPort, pending, ipOptions(arin2.port())); }));
    EXPECT_EQ(badPort.calls,
        (QStringList { u"hide focus query"_s, u"status: Looking up 10.1.2.3..."_s, u"cursor"_s }));
}

} // namespace
