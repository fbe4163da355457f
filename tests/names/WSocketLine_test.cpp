// The socket's line mode against a TCP peer on 127.0.0.1: lines split across reads, the limit
// and the bound on what is held, editing, echo and the re-offer of held bytes.
#include <gtest/gtest.h>

#include <QTimer>

#include "names/WSocket.h"
#include "tests/names/SocketPeers.h"

namespace {

// A peer that sends the given pieces one after another, then optionally closes.
void sendPieces(QTcpSocket* c, const QList<QByteArray>& pieces, bool close)
{
    int delay = 0;
    for (const QByteArray& p : pieces) {
        delay += 30;
        QTimer::singleShot(delay, c, [c, p] { c->write(p); });
    }
    if (close)
        QTimer::singleShot(delay + 30, c, [c] { c->disconnectFromHost(); });
}

struct LineClient {
    TWSocket s;
    QList<QByteArray> lines;
    QList<int> counts;
    int closed = 0;

    explicit LineClient(quint16 port)
    {
        QObject::connect(&s, &TCustomWSocket::OnSessionConnected,
            [](TCustomWSocket* sock, quint16) { static_cast<TWSocket*>(sock)->SetLineMode(true); });
        QObject::connect(&s, &TCustomWSocket::OnDataAvailable, [this](TCustomWSocket* sock, quint16) {
            counts.append(sock->RcvdCount());
            lines.append(sock->ReceiveStr());
        });
        QObject::connect(
            &s, &TCustomWSocket::OnSessionClosed, [this](TCustomWSocket*, quint16) { ++closed; });
        s.SetAddr(u"127.0.0.1"_s);
        s.SetPort(QString::number(port));
    }
};

TEST(WSocketLine, LinesSplitAcrossReadsComeOneByOne)
{
    TcpPeer peer;
    peer.onConnection = [](QTcpSocket* c) { sendPieces(c, { "ab", "c\r\nde\r", "\nf" }, true); };
    LineClient client(peer.port());
    client.s.Connect();
    ASSERT_TRUE(waitFor([&] { return client.closed == 1; }));
    // The last line has no line end: it is delivered before the session closes.
    EXPECT_EQ(client.lines, (QList<QByteArray> { "abc\r\n", "de\r\n", "f" }));
    EXPECT_EQ(client.counts, (QList<int> { 5, 4, 1 }));
}

TEST(WSocketLine, SeveralLinesInOneReadFireOncePerLine)
{
    TcpPeer peer;
    peer.onConnection = [](QTcpSocket* c) { sendPieces(c, { "one\r\ntwo\r\nthree\r\n" }, false); };
    LineClient client(peer.port());
    client.s.Connect();
    ASSERT_TRUE(waitFor([&] { return client.lines.size() == 3; }));
    EXPECT_EQ(client.lines, (QList<QByteArray> { "one\r\n", "two\r\n", "three\r\n" }));
}

TEST(WSocketLine, EditingAppliesBackspaceAndTabsAndEchoSendsBack)
{
    TcpPeer peer;
    peer.onConnection = [](QTcpSocket* c) { sendPieces(c, { "ab\bc\td\r\n" }, false); };
    LineClient client(peer.port());
    client.s.SetLineEdit(true);
    client.s.SetLineEcho(true);
    client.s.Connect();
    ASSERT_TRUE(waitFor([&] { return !client.lines.isEmpty(); }));
    EXPECT_EQ(client.lines.first(), QByteArray("ac      d\r\n"));
    ASSERT_TRUE(waitFor([&] { return peer.received == "ab\bc\td\r\n"; }));
}

TEST(WSocketLine, SendLineAddsTheLineEnd)
{
    TcpPeer peer;
    TWSocket s;
    QObject::connect(&s, &TCustomWSocket::OnSessionConnected,
        [](TCustomWSocket* sock, quint16) { static_cast<TWSocket*>(sock)->SendLine("HELO x"); });
    s.SetAddr(u"127.0.0.1"_s);
    s.SetPort(peer.portText());
    s.Connect();
    ASSERT_TRUE(waitFor([&] { return peer.received == "HELO x\r\n"; }));
}

// A peer that floods without a line end cannot make the socket hold more than the limit and one
// read: when the handler keeps the data, reading stops until the owner takes it.
TEST(WSocketLine, TheLimitBoundsWhatIsHeld)
{
    for (const bool clear : { false, true }) {
        SCOPED_TRACE(clear ? "cleared" : "kept");
        const QByteArray flood(1 << 20, 'x');
        TcpPeer peer;
        peer.onConnection = [&](QTcpSocket* c) { c->write(flood); };
        TWSocket s;
        s.SetLineMode(true);
        int exceeded = 0;
        int largest = 0;
        QObject::connect(
            &s, &TCustomLineWSocket::OnLineLimitExceeded, [&](TCustomWSocket*, int len, bool* clearData) {
                ++exceeded;
                largest = qMax(largest, len);
                *clearData = clear;
            });
        QObject::connect(&s, &TCustomWSocket::OnSessionConnected,
            [](TCustomWSocket* sock, quint16) { static_cast<TWSocket*>(sock)->SetLineLimit(1000); });
        s.SetAddr(u"127.0.0.1"_s);
        s.SetPort(peer.portText());
        s.Connect();
        if (clear) {
            ASSERT_TRUE(waitFor([&] { return s.ReadCount() == flood.size(); }, 20000));
            EXPECT_GT(exceeded, 100);
        } else {
            ASSERT_TRUE(waitFor([&] { return exceeded > 0; }));
            waitFor([] { return false; }, 300);
            EXPECT_LE(s.ReadCount(), 1000 + 4096);
            EXPECT_EQ(exceeded, 1);
            // The owner takes what is held; reading goes on.
            QByteArray taken(8192, '\0');
            EXPECT_GT(s.Receive(taken.data(), int(taken.size())), 1000);
            ASSERT_TRUE(waitFor([&] { return s.ReadCount() > 1000 + 4096; }));
        }
        EXPECT_LE(largest, 1000 + 4096);
    }
}

// Counts the passes of data available.
class CountingSocket final : public TCustomSyncWSocket {
public:
    int passes = 0;

protected:
    bool TriggerDataAvailable(quint16 error) override
    {
        ++passes;
        return TCustomSyncWSocket::TriggerDataAvailable(error);
    }
};

TEST(WSocketLine, HeldBytesAreOfferedAgainWhenTheModeChangesAndAPartialLineStopsAfterFourPasses)
{
    TcpPeer peer;
    peer.onConnection = [](QTcpSocket* c) { c->write("no line end yet"); };
    CountingSocket s;
    s.SetLineMode(true);
    QList<QByteArray> got;
    QObject::connect(&s, &TCustomWSocket::OnDataAvailable, [&](TCustomWSocket* sock, quint16) {
        if (!static_cast<CountingSocket*>(sock)->LineMode())
            got.append(sock->ReceiveStr());
    });
    QObject::connect(&s, &TCustomWSocket::OnSessionConnected,
        [](TCustomWSocket* sock, quint16) { static_cast<CountingSocket*>(sock)->SetLineMode(true); });
    s.SetAddr(u"127.0.0.1"_s);
    s.SetPort(peer.portText());
    s.Connect();
    ASSERT_TRUE(waitFor([&] { return s.ReadCount() == 15; }));
    waitFor([] { return false; }, 50);
    // Line mode off and on again before the event loop runs: each change posts a re-offer, which
    // in line mode gives up after more than three passes without a line.
    s.SetLineMode(false);
    s.SetLineMode(true);
    const int before = s.passes;
    waitFor([] { return false; }, 100);
    EXPECT_EQ(s.passes - before, 8);
    EXPECT_TRUE(got.isEmpty());
    // Off for good: the held bytes come as plain data.
    s.SetLineMode(false);
    ASSERT_TRUE(waitFor([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got.first(), QByteArray("no line end yet"));
}

} // namespace
