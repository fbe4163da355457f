// The lookup tools' engines against peers on 127.0.0.1 that the tests start: the exact bytes each
// tool sends, the lines and texts it reports, and how it ends (normal close, reset, refusal,
// silence, too much data, cancel). Also the texts and addresses the tools build.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <type_traits>

#include <QFile>
#include <QTemporaryDir>

#include "names/LookupTools.h"
#include "tests/names/FakeWhoisServer.h"
#include "tests/names/SocketPeers.h"

using namespace Qt::StringLiterals;
using namespace LookupTools;

namespace {

// Everything a tool reports, in order: memo lines as they are, status texts as "[panel] text".
template <class Tool> struct Recorder {
    // Connects the tool's three signals before start is called, so no line or status sent during
    // the exchange is missed; every record lives in this object, which must outlive the tool's
    // run.
    explicit Recorder(Tool& tool)
    {
        QObject::connect(&tool, &Tool::memoLines, [this](const QStringList& lines) {
            memo.append(lines);
            // Counts the signals, not the lines: one memoLines signal may carry several lines.
            ++batches;
        });
        QObject::connect(&tool, &Tool::status, [this](int panel, const QString& text) {
            // Keeps the panel number with its text so a test can tell which panel a status went
            // to; panel 2 with "20 bytes received" becomes "[2] 20 bytes received".
            status.append(u'[' + QString::number(panel) + u"] "_s + text);
        });
        // Counts every finished signal, so a test can check that a run ends exactly once.
        QObject::connect(&tool, &Tool::finished, [this] { ++finished; });
    }
    QStringList memo;
    int batches = 0; // memoLines signals
    QStringList status;
    int finished = 0;
    bool waitFinished()
    {
        // Pumps events until finished has fired at least once; false means waitFor's default wait
        // ran out first.
        return waitFor([this] { return finished > 0; });
    }
    bool hasError() const
    {
        // Only a line that starts with "ERROR: " counts, so an error text inside an answer line
        // does not.
        return std::any_of(
            memo.begin(), memo.end(), [](const QString& l) { return l.startsWith(u"ERROR: "_s); });
    }
};

QString local(quint16 port)
{
    return u"127.0.0.1:"_s + QString::number(port);
}

} // namespace

// ----- Texts and addresses -----

struct EmailCase {
    const char* host;
    const char* email;
};

class HostToEmailTest : public testing::TestWithParam<EmailCase> { };

// Traced from the cases: "a.b.mail.example.org" keeps "mail.example.org" and its first dot becomes
// '@'; a name without a dot, or an empty one, comes back unchanged.
TEST_P(HostToEmailTest, KeepsTheLastThreeLabelsWithTheFirstDotAsAt)
{
    EXPECT_EQ(HostToEmail(QString::fromUtf8(GetParam().host)), QString::fromUtf8(GetParam().email));
}

INSTANTIATE_TEST_SUITE_P(Names, HostToEmailTest,
    testing::Values(EmailCase { "www.example.com", "www@example.com" },
        EmailCase { "example.com", "example@com" }, EmailCase { "a.b.mail.example.org", "mail@example.org" },
        EmailCase { "localhost", "localhost" }, EmailCase { "", "" }));

TEST(LookupPrefill, HostNameWithALetterAsksTheRegistrarElseTheAddressRegistry)
{
    // A host name with a letter asks the registrar's server about its last two labels; the address
    // and the name fill the other fields.
    const Prefill named = prefillFor(u"10.1.2.3"_s, u"www.mail.example.com"_s);
    EXPECT_EQ(named,
        (Prefill { u"10.1.2.3"_s, u"example.com"_s, u"whois.networksolutions.com"_s, u"mail@example.com"_s,
            u"www.mail.example.com"_s, u"www.mail.example.com"_s, u"www.mail.example.com"_s,
            u"10.1.2.3"_s }));
    // When the "name" is only the address, whois asks the address registry about the address
    // itself.
    const Prefill bare = prefillFor(u"10.1.2.3"_s, u"10.1.2.3"_s);
    EXPECT_EQ(bare.whoisQuery, u"10.1.2.3"_s);
    EXPECT_EQ(bare.whoisServer, u"whois.arin.net"_s);
    // For "co.uk" three labels are kept, not two, so the query names the registered domain.
    EXPECT_EQ(registrarQuery(u"host.sub.example.co.uk"_s), u"example.co.uk"_s);
    EXPECT_EQ(registrarQuery(u"10.9.8.7"_s), u"10.9.8.7"_s);
}

TEST(WebSearch, QueryIsPercentEncodedWithBlanksAsPlus)
{
    // The template marks the query's place with "1queryy", which webSearchUrl replaces.
    const QUrl url = webSearchUrl(u"https://www.google.com/search?q=1queryy&hl=en"_s, u"a b&c#"_s);
    ASSERT_TRUE(url.isValid());
    // Blanks become '+', while '&' and '#' are encoded so they neither start a new parameter nor
    // cut the URL; the template's "hl=en" stays.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded), u"https://www.google.com/search?q=a+b%26c%23&hl=en"_s);
    EXPECT_EQ(url.query(QUrl::FullyEncoded), u"q=a+b%26c%23&hl=en"_s);
    EXPECT_TRUE(url.fragment().isEmpty());
    // '%', 'ü' and '+' are encoded as well, so a literal '+' is never read back as a blank.
    EXPECT_EQ(webSearchUrl(u"https://x.test/?q=1queryy"_s, u"100% ü+"_s).toString(QUrl::FullyEncoded),
        u"https://x.test/?q=100%25+%C3%BC%2B"_s);
}

TEST(WebSearch, TwelvePortalsEachWithTheQueryMark)
{
    ASSERT_EQ(searchPortals().size(), 12);
    EXPECT_EQ(searchPortals().first().name, u"Google"_s);
    EXPECT_EQ(searchPortals().last().name, u"BoardReader"_s);
    for (const SearchPortal& p : searchPortals()) {
        // Every portal must carry the mark, or its URL would ignore what the user typed.
        EXPECT_TRUE(p.urlTemplate.contains(u"1queryy"_s)) << p.name.toStdString();
        EXPECT_TRUE(webSearchUrl(p.urlTemplate, u"x y"_s).isValid()) << p.name.toStdString();
    }
}

TEST(OnlineTools, KeysInFileOrderAndAnEmptyValueOpensTheFallback)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(u"OnlineTools.ini"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The [Other] section comes first to show that only keys under [OnlineTools] are read; the
    // lines end in CRLF.
    f.write("[Other]\r\nZeta=https://other.test/\r\n[OnlineTools]\r\nZulu=https://z.test/a\r\nAlpha=\r\n"
            "Mike=https://m.test/?q=1\r\n");
    f.close();
    const QList<OnlineTool> tools = readOnlineTools(file);
    ASSERT_EQ(tools.size(), 3);
    // Zulu comes before Alpha: the keys keep their order in the file and are not sorted.
    EXPECT_EQ(tools[0], (OnlineTool { u"Zulu"_s, u"https://z.test/a"_s }));
    EXPECT_EQ(tools[1].name, u"Alpha"_s);
    EXPECT_EQ(tools[2].name, u"Mike"_s);
    EXPECT_EQ(onlineToolUrl(tools[0]), QUrl(u"https://z.test/a"_s));
    // Alpha has an empty value, so its URL is the fallback rather than an empty URL.
    EXPECT_EQ(onlineToolUrl(tools[1]), QUrl(QString::fromUtf16(kOnlineToolFallback)));
    // A missing file gives no tools instead of an error.
    EXPECT_TRUE(readOnlineTools(dir.filePath(u"missing.ini"_s)).isEmpty());
}

TEST(DnsMemo, NeverHoldsMoreThan201Lines)
{
    QStringList lines;
    for (int i = 0; i < 500; ++i) {
        // Adding one line at a time, the list may briefly hold kDnsMemoLines + 1 lines but never
        // more.
        addCappedLine(lines, QString::number(i));
        ASSERT_LE(lines.size(), kDnsMemoLines + 1);
    }
    // After 500 lines the oldest are dropped: 500 − 201 = 299, so the first line kept is "299" and
    // the last is "499".
    EXPECT_EQ(lines.size(), 201);
    EXPECT_EQ(lines.first(), u"299"_s);
    EXPECT_EQ(lines.last(), u"499"_s);
}

// ----- Whois -----

TEST(WhoisTool, ServerTextGivesHostAndPort)
{
    using P = std::pair<QString, quint16>;
    // Without a port, the default port 43 is used.
    EXPECT_EQ(WhoisTool::parseServerText(u"whois.ripe.net"_s), (P { u"whois.ripe.net"_s, 43 }));
    EXPECT_EQ(WhoisTool::parseServerText(u"127.0.0.1:4343"_s), (P { u"127.0.0.1"_s, 4343 }));
    // Each text is rejected: a port that is not all digits, an empty port, 0, a port above 65535,
    // an empty host, an empty text, and a signed port.
    for (const QString& bad :
        { u"host:abc"_s, u"host:"_s, u"host:0"_s, u"host:70000"_s, u":43"_s, u""_s, u"h:+43"_s })
        EXPECT_FALSE(WhoisTool::parseServerText(bad)) << bad.toStdString();
}

TEST(WhoisTool, SendsTheQueryLineAndShowsTheAnswerUntilANormalClose)
{
    FakeWhoisServer server(QByteArray("line one\r\nline two\nlast"));
    WhoisTool tool;
    Recorder rec(tool);
    // Passing the "host:port" text routes the query to the local peer instead of a real whois
    // server.
    ASSERT_TRUE(tool.start(local(server.port()), u"example.com"_s));
    ASSERT_TRUE(rec.waitFinished());
    // The query goes out as a single line ending in CRLF.
    ASSERT_EQ(server.queries(), QList<QByteArray> { "example.com\r\n" });
    // Both CRLF and bare LF end a line, and the last line is shown even though no line end follows
    // it.
    EXPECT_EQ(rec.memo,
        (QStringList { u">> Connected."_s, QString(), u"line one"_s, u"line two"_s, u"last"_s,
            u">> Closing connection..."_s, QString(), u">> Disconnected."_s }));
    EXPECT_FALSE(rec.hasError());
    EXPECT_EQ(rec.status.first(), u"[0] Connecting..."_s);
    EXPECT_TRUE(rec.status.contains(u"[0] Connected"_s));
    EXPECT_TRUE(rec.status.contains(u"[0] Query sent, waiting for response..."_s));
    EXPECT_TRUE(rec.status.contains(u"[0] Reading data..."_s));
    // "line one" + "line two" + "last": the line ends are not counted.
    EXPECT_TRUE(rec.status.contains(u"[2] 20 bytes received"_s)) << rec.status.join(u'|').toStdString();
    EXPECT_TRUE(rec.status.contains(u"[1] Workb: 0"_s));
    EXPECT_TRUE(rec.status.contains(u"[1] Work end"_s));
    EXPECT_EQ(rec.status.last(), u"[0] Disconnected"_s);
    EXPECT_FALSE(tool.running());
}

TEST(WhoisTool, ByteCountsAreGroupedByThousands)
{
    QByteArray answer;
    for (int i = 0; i < 300; ++i)
        answer += QByteArray(9, 'x') + "\r\n";
    FakeWhoisServer server(answer);
    WhoisTool tool;
    Recorder rec(tool);
    ASSERT_TRUE(tool.start(local(server.port()), u"q"_s));
    ASSERT_TRUE(rec.waitFinished());
    EXPECT_EQ(rec.memo.count(QString(9, u'x')), 300);
    EXPECT_TRUE(rec.status.contains(u"[2] 2,700 bytes received"_s)) << rec.status.join(u'|').toStdString();
}

TEST(WhoisTool, AResetAddsTheErrorLine)
{
    FakeWhoisServer server(QByteArray("partial\r\n"), FakeWhoisServer::Mode::Reset);
    WhoisTool tool;
    Recorder rec(tool);
    ASSERT_TRUE(tool.start(local(server.port()), u"q"_s));
    ASSERT_TRUE(rec.waitFinished());
    // (The reset may throw away what was not read yet, so only the error line is sure.)
    EXPECT_TRUE(rec.memo.contains(u"ERROR: Connection reset by peer"_s)) << rec.memo.join(u'|').toStdString();
}

TEST(WhoisTool, ARefusedConnectionSaysWhy)
{
    WhoisTool tool;
    Recorder rec(tool);
    // closedPort gives a port with nothing listening, so the connect fails at once.
    ASSERT_TRUE(tool.start(local(FakeWhoisServer::closedPort()), u"q"_s));
    ASSERT_TRUE(rec.waitFinished());
    // A refusal adds only the error line; neither the connected nor the disconnected marker
    // appears.
    EXPECT_EQ(rec.memo, QStringList { u"ERROR: Connection refused"_s });
    EXPECT_EQ(rec.status.last(), u"[0] Disconnected"_s);
}

TEST(WhoisTool, ANonNumericPortFailsBeforeConnectingWithoutAWord)
{
    FakeWhoisServer server(QByteArray("x"));
    WhoisTool tool;
    Recorder rec(tool);
    // A trailing 'x' makes the port non-numeric, so start returns false before any socket is
    // opened.
    EXPECT_FALSE(tool.start(u"127.0.0.1:"_s + QString::number(server.port()) + u"x"_s, u"q"_s));
    EXPECT_FALSE(tool.running());
    // Runs pending events so any queued signal would arrive before the checks that none came.
    QCoreApplication::processEvents();
    EXPECT_TRUE(rec.memo.isEmpty());
    EXPECT_TRUE(rec.status.isEmpty());
    EXPECT_EQ(server.connections(), 0);
}

TEST(WhoisTool, ASilentServerIsCutOffAfterTheIdleTime)
{
    FakeWhoisServer server(QByteArray(), FakeWhoisServer::Mode::Silent);
    WhoisTool tool;
    // A server that never answers meets the 200 ms limit long before the 5000 ms one, so the test
    // ends quickly.
    tool.setLimits({ 5000, 200, 1024 });
    Recorder rec(tool);
    ASSERT_TRUE(tool.start(local(server.port()), u"q"_s));
    ASSERT_TRUE(rec.waitFinished());
    EXPECT_TRUE(rec.hasError());
}

TEST(WhoisTool, AnEndlessAnswerStopsAtTheCap)
{
    FakeWhoisServer server(QByteArray(), FakeWhoisServer::Mode::Endless);
    WhoisTool tool;
    // The third value, 200 × 1024 = 204,800, is the byte cap quoted in the error line.
    tool.setLimits({ 5000, 5000, 200 * 1024 });
    Recorder rec(tool);
    ASSERT_TRUE(tool.start(local(server.port()), u"q"_s));
    ASSERT_TRUE(rec.waitFinished());
    qsizetype shown = 0;
    for (const QString& line : rec.memo)
        shown += line.size();
    // The shown characters stay within the cap even though the peer never stops sending.
    EXPECT_LE(shown, 200 * 1024);
    EXPECT_TRUE(
        rec.memo.contains(u"ERROR: The rest of the answer was cut: it is larger than 204,800 bytes"_s))
        << rec.memo.mid(rec.memo.size() - 5).join(u'|').toStdString();
}

TEST(WhoisTool, StopEndsARunningQuery)
{
    FakeWhoisServer server(QByteArray(), FakeWhoisServer::Mode::Trickle);
    WhoisTool tool;
    Recorder rec(tool);
    ASSERT_TRUE(tool.start(local(server.port()), u"q"_s));
    // Two memo lines show that the exchange is under way before it is stopped.
    ASSERT_TRUE(waitFor([&] { return rec.memo.size() >= 2; }));
    tool.stop();
    // No wait is needed: stop emits finished itself, exactly once.
    EXPECT_EQ(rec.finished, 1);
    EXPECT_FALSE(tool.running());
    EXPECT_FALSE(rec.hasError());
    // A stop ends with the normal disconnected marker and no error line.
    EXPECT_EQ(rec.memo.last(), u">> Disconnected."_s);
}

// ----- What a peer can cost, the same for the three tools -----

namespace {

// One of the three tools on a peer at port, with limits, started by the window's own call.
struct AnyTool {
    std::unique_ptr<WhoisTool> whois;
    std::unique_ptr<FingerTool> finger;
    std::unique_ptr<HeadProbe> probe;
    QStringList memo;
    int finished = 0;

    AnyTool(const char* kind, quint16 port, const Limits& limits)
    {
        // The generic lambda takes the tool's own class from its pointer, so one body connects the
        // member signals of each of the three classes; the limits are set before start is called.
        const auto record = [this, &limits](auto* tool) {
            QObject::connect(tool, &std::remove_pointer_t<decltype(tool)>::memoLines,
                [this](const QStringList& lines) { memo.append(lines); });
            QObject::connect(tool, &std::remove_pointer_t<decltype(tool)>::finished, [this] { ++finished; });
            tool->setLimits(limits);
        };
        if (std::string_view(kind) == "whois") {
            whois = std::make_unique<WhoisTool>();
            record(whois.get());
            EXPECT_TRUE(whois->start(local(port), u"q"_s));
        } else if (std::string_view(kind) == "finger") {
            finger = std::make_unique<FingerTool>();
            // Finger and the head probe take the peer's port from setPort, while whois reads it
            // from its server text.
            finger->setPort(port);
            record(finger.get());
            EXPECT_TRUE(finger->start(u"joe@127.0.0.1"_s, false));
        } else {
            probe = std::make_unique<HeadProbe>();
            probe->setPort(port);
            record(probe.get());
            probe->start(u"127.0.0.1"_s);
        }
    }
    // Exactly one pointer is set, so it asks whichever tool was built.
    bool running() const { return whois ? whois->running() : finger ? finger->running() : probe->running(); }
    void stop()
    {
        if (whois)
            whois->stop();
        else if (finger)
            finger->stop();
        else
            probe->stop();
    }
    bool waitFinished(int ms = 30000)
    {
        return waitFor([this] { return finished > 0; }, ms);
    }
    bool says(const QString& text) const
    {
        // Matching the end of each line finds the same message whatever prefix a tool writes
        // before it.
        return std::any_of(memo.begin(), memo.end(), [&](const QString& l) { return l.endsWith(text); });
    }
};

const char* const kTools[] = { "whois", "finger", "server version" };

} // namespace

// A peer that sends short lines without end: the answer is cut after maxLines lines, each tool
// says so, and the connection is closed (lines as well as bytes are bounded).
TEST(ToolLimits, EndlessShortLinesAreCutAtTheLineLimit)
{
    for (const char* kind : kTools) {
        SCOPED_TRACE(kind);
        FakeWhoisServer server(QByteArray(), FakeWhoisServer::Mode::EndlessLines);
        Limits limits;
        limits.maxLines = 3000;
        AnyTool tool(kind, server.port(), limits);
        ASSERT_TRUE(tool.waitFinished());
        // Exactly 3000 "x" lines are shown: the limit counts lines, and the cut message follows
        // them with the count written as "3,000".
        EXPECT_EQ(tool.memo.count(u"x"_s), 3000);
        EXPECT_TRUE(tool.says(u"The rest of the answer was cut: it has more than 3,000 lines"_s))
            << tool.memo.mid(tool.memo.size() - 4).join(u'|').toStdString();
        EXPECT_FALSE(tool.running());
    }
}

// A peer that sends a byte every 50 ms is never silent long enough for the idle limit: the
// overall limit ends the exchange, and the tool says so.
TEST(ToolLimits, ASlowPeerMeetsTheOverallLimit)
{
    for (const char* kind : kTools) {
        SCOPED_TRACE(kind);
        FakeWhoisServer server(QByteArray(), FakeWhoisServer::Mode::Trickle);
        Limits limits;
        limits.idleTimeoutMs = 10000;
        // With a 10 s idle limit and a byte every 50 ms, only the 400 ms overall limit can end the
        // run; the message gives it as "0.4 seconds".
        limits.totalTimeoutMs = 400;
        AnyTool tool(kind, server.port(), limits);
        ASSERT_TRUE(tool.waitFinished(10000)) << "the overall limit did not end it";
        EXPECT_TRUE(tool.says(u"The answer took longer than 0.4 seconds"_s))
            << tool.memo.mid(tool.memo.size() - 4).join(u'|').toStdString();
        EXPECT_FALSE(tool.running());
    }
}

// Stop ends a running exchange at once, with no error.
TEST(ToolLimits, StopEndsEachTool)
{
    for (const char* kind : kTools) {
        SCOPED_TRACE(kind);
        FakeWhoisServer server(QByteArray(), FakeWhoisServer::Mode::Silent);
        AnyTool tool(kind, server.port(), Limits {});
        // Waiting for the peer's connection makes sure the tool is in the middle of an exchange
        // when it is stopped.
        ASSERT_TRUE(waitFor([&] { return server.connections() == 1; }));
        ASSERT_TRUE(tool.running());
        tool.stop();
        EXPECT_EQ(tool.finished, 1);
        EXPECT_FALSE(tool.running());
        EXPECT_EQ(tool.memo.last(), u">> Disconnected."_s);
        // "ERROR" is matched at the end of a line, so this finds a bare "ERROR" line.
        EXPECT_FALSE(tool.says(u"ERROR"_s));
    }
}

// Each line of an answer is decoded on its own (one line that is not UTF-8 leaves the others as
// they are), and what would reorder or break the text read is taken out.
TEST(ToolLimits, AnswerLinesAreDecodedOneByOneAndCleaned)
{
    FakeWhoisServer server(
        QByteArray("gr\xC3\xBC\xC3\x9F\r\nb\xFC\x63her\r\na\xE2\x80\xAEmoc.evil\tx\x07y\r\n"));
    WhoisTool tool;
    Recorder rec(tool);
    ASSERT_TRUE(tool.start(local(server.port()), u"q"_s));
    ASSERT_TRUE(rec.waitFinished());
    // The first line is valid UTF-8 and is decoded as such, even though the next line is not.
    EXPECT_TRUE(rec.memo.contains(u"gr\u00fc\u00df"_s)) << rec.memo.join(u'|').toStdString();
    // In the line that is not UTF-8, byte 0xFC reads as 'ü'; only that line is decoded
    // differently.
    EXPECT_TRUE(rec.memo.contains(u"b\u00fccher"_s)) << rec.memo.join(u'|').toStdString();
    // The three bytes after "a" and the 0x07 byte are removed, while the tab is kept.
    EXPECT_TRUE(rec.memo.contains(u"amoc.evil\txy"_s)) << rec.memo.join(u'|').toStdString();
}

// ----- Finger -----

TEST(FingerTool, SendsTheUserWithItsOddLineEnd)
{
    for (const bool verbose : { false, true }) {
        SCOPED_TRACE(verbose);
        FakeWhoisServer server(QByteArray("Login: joe\r\nPlan: none\r\n"));
        FingerTool tool;
        tool.setPort(server.port());
        Recorder rec(tool);
        ASSERT_TRUE(tool.start(u"joe@127.0.0.1"_s, verbose));
        ASSERT_TRUE(rec.waitFinished());
        // Finger ends the user with "\n\r\r\n" instead of CRLF; verbose adds " /W" after the user.
        ASSERT_EQ(server.queries(), QList<QByteArray> { verbose ? "joe /W\n\r\r\n" : "joe\n\r\r\n" });
        EXPECT_EQ(rec.memo,
            (QStringList { u">> Connected."_s, u"Connected."_s, u"Login: joe"_s, u"Plan: none"_s,
                u">> Disconnected."_s }));
        EXPECT_TRUE(rec.status.contains(u"[0] Connected."_s));
        // "Login: joe" and "Plan: none" are 10 bytes each; the line ends are not counted.
        EXPECT_TRUE(rec.status.contains(u"[2] 20 bytes received"_s));
        EXPECT_EQ(rec.status.last(), u"[0] Disconnected"_s);
    }
}

TEST(FingerTool, AQueryWithoutAtSendsNothing)
{
    FakeWhoisServer server(QByteArray("x"));
    FingerTool tool;
    tool.setPort(server.port());
    Recorder rec(tool);
    // With no '@' there is no host, so start returns false and nothing connects.
    EXPECT_FALSE(tool.start(u"joe"_s, false));
    // A probe afterwards proves the server counts connections.
    FingerTool other;
    other.setPort(server.port());
    Recorder probeRec(other);
    ASSERT_TRUE(other.start(u"amy@127.0.0.1"_s, false));
    ASSERT_TRUE(probeRec.waitFinished());
    // One connection in all, and it carried amy's query, so the first tool never connected.
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(server.queries(), QList<QByteArray> { "amy\n\r\r\n" });
    EXPECT_TRUE(rec.memo.isEmpty());
}

TEST(FingerTool, ARefusedConnectionShowsTheError)
{
    FingerTool tool;
    tool.setPort(FakeWhoisServer::closedPort());
    Recorder rec(tool);
    ASSERT_TRUE(tool.start(u"joe@127.0.0.1"_s, false));
    ASSERT_TRUE(rec.waitFinished());
    // A failed finger shows an empty line and then the error line, without the connected or
    // disconnected markers.
    EXPECT_EQ(rec.memo, (QStringList { QString(), u"ERROR: Connection refused"_s }));
}

// ----- Server version -----

TEST(HeadProbe, SendsTheHeadRequestAndShowsTheHeaders)
{
    FakeWhoisServer server(QByteArray("HTTP/1.0 200 OK\r\nServer: TestServer/1.2\r\n\r\n"));
    HeadProbe probe;
    probe.setPort(server.port());
    Recorder rec(probe);
    probe.start(u"127.0.0.1"_s);
    ASSERT_TRUE(rec.waitFinished());
    // The request ends with "\n\r\n", not two CRLFs; the empty header line from the peer shows up
    // as blank memo lines.
    ASSERT_EQ(server.queries(), QList<QByteArray> { "HEAD / HTTP/1.0\n\r\n" });
    EXPECT_EQ(rec.memo,
        (QStringList { u">> Sending query..."_s, QString(), QString(), u"HTTP/1.0 200 OK"_s,
            u"Server: TestServer/1.2"_s, QString(), QString(), u">> Disconnected."_s }));
    EXPECT_TRUE(rec.status.contains(u"[0] Waiting for data..."_s));
    EXPECT_TRUE(rec.status.contains(u"[0] Done"_s));
    EXPECT_EQ(rec.status.last(), u"[0] Disconnected"_s);
}

TEST(HeadProbe, AResetShowsErrorAndARefusalTheMessage)
{
    {
        FakeWhoisServer server(QByteArray("HTTP/1.0 200 OK\r\n"), FakeWhoisServer::Mode::Reset);
        HeadProbe probe;
        probe.setPort(server.port());
        Recorder rec(probe);
        probe.start(u"127.0.0.1"_s);
        ASSERT_TRUE(rec.waitFinished());
        EXPECT_TRUE(rec.status.contains(u"[0] Error."_s)) << rec.status.join(u'|').toStdString();
        // After a reset the probe reports an error and never "Done".
        EXPECT_FALSE(rec.status.contains(u"[0] Done"_s));
    }
    HeadProbe probe;
    probe.setPort(FakeWhoisServer::closedPort());
    Recorder rec(probe);
    probe.start(u"127.0.0.1"_s);
    ASSERT_TRUE(rec.waitFinished());
    EXPECT_EQ(rec.memo, (QStringList { u">> Connection refused"_s, QString(), u">> Disconnected."_s }));
    // A refusal ends with panel 2 set to an empty text.
    EXPECT_EQ(rec.status.last(), u"[2] "_s);
}
