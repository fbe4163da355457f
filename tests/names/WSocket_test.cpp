// The asynchronous socket against real peers on 127.0.0.1: UDP and TCP, its events and their
// order, errors, listening, look-ups, the library share and the owning thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QTimer>

#include "names/WSocket.h"
#include "tests/names/SocketPeers.h"

namespace {

// A code outside the table, such as 2, gets the fixed "Not a WinSock error" text; WSocketErrorText
// puts the number and function name on the first line and the table's text after a CR LF.
TEST(WSocketErrors, TextsOfTheCodeTable)
{
    EXPECT_EQ(WSocketErrorDesc(0), u"No Error"_s);
    EXPECT_EQ(WSocketErrorDesc(10061), u"Connection refused"_s);
    EXPECT_EQ(WSocketErrorDesc(10047), u"Address family not supported by protocol family"_s);
    EXPECT_EQ(WSocketErrorDesc(11001), u"Host not found"_s);
    EXPECT_EQ(WSocketErrorDesc(11004), u"No Data"_s);
    EXPECT_EQ(WSocketErrorDesc(2), u"Not a WinSock error"_s);
    EXPECT_EQ(
        WSocketErrorText(10057, u"Send"_s), u"Error 10057 in function Send\r\nSocket is not connected"_s);
}

TEST(WSocketErrors, OnlyTheStrictDottedFormIsAnAddress)
{
    quint32 a = 0;
    EXPECT_TRUE(WSocketIsDottedIP(u"  10.1.2.3"_s, &a));
    EXPECT_EQ(WSocket_inet_ntoa(a), u"10.1.2.3"_s);
    // Each of the four parts may reach 255, so the all-ones address fills all 32 bits with
    // 0xFFFFFFFF.
    EXPECT_TRUE(WSocketIsDottedIP(u"255.255.255.255"_s, &a));
    EXPECT_EQ(a, 0xFFFFFFFFu);
    // Each string breaks one rule: a part above 255, three or five parts, a trailing blank,
    // letters, an empty part, a part of four digits, or no text at all.
    for (const QString& bad : { u"256.1.1.1"_s, u"1.2.3"_s, u"1.2.3.4 "_s, u"1.2.3.4.5"_s, u"a.b.c.d"_s,
             u"1..2.3"_s, u"0001.2.3.4"_s, u""_s })
        EXPECT_FALSE(WSocketIsDottedIP(bad)) << qPrintable(bad);
}

TEST(WSockBuf, WritesWhatFitsAndResetsWhenAllIsRead)
{
    // A size of zero or below falls back to 1514 bytes rather than making an empty block.
    EXPECT_EQ(TBuffer(0).BufSize(), 1514);
    EXPECT_EQ(TBuffer(-5).BufSize(), 1514);
    TBuffer b(4);
    // Only 4 of the 6 bytes fit, and Write returns that count, so a caller must keep "ef" and
    // write it later.
    EXPECT_EQ(b.Write("abcdef", 6), 4);
    int len = 0;
    const char* unread = b.Peek(len);
    EXPECT_EQ(QByteArray(unread, len), QByteArray("abcd"));
    // Three of four bytes read leave one unread, yet Free stays 0: the space in front of unread
    // data is not reused until everything has been read.
    b.Remove(3);
    EXPECT_EQ(b.Count(), 1);
    EXPECT_EQ(b.Free(), 0);
    b.Remove(1); // all read: both counts back to 0, the block can be filled again
    EXPECT_EQ(b.Free(), 4);
    b.Write("xy", 2);
    // Resizing keeps the unread bytes, so Peek still returns "xy" from the 10-byte block.
    b.SetBufSize(10);
    unread = b.Peek(len);
    EXPECT_EQ(QByteArray(unread, len), QByteArray("xy"));
}

TEST(WSocket, DefaultsOfANewSocket)
{
    TWSocket s;
    EXPECT_EQ(s.Proto(), u"tcp"_s);
    EXPECT_EQ(s.LocalPort(), u"0"_s);
    EXPECT_EQ(s.LocalAddr(), u"0.0.0.0"_s);
    EXPECT_EQ(s.State(), wsClosed);
    EXPECT_EQ(s.FlushTimeout(), 60);
    EXPECT_EQ(s.BufSize(), 1460);
    EXPECT_EQ(s.MultiCastIpTTL(), 1);
    EXPECT_EQ(s.ListenBacklog(), 5);
    EXPECT_EQ(s.SocksLevel(), u"5"_s);
    EXPECT_EQ(s.LineEnd(), QByteArray("\r\n"));
    EXPECT_EQ(s.LineLimit(), 65536);
    EXPECT_FALSE(s.LineMode());
    EXPECT_EQ(s.LingerOnOff(), wsLingerOn);
    EXPECT_EQ(s.LingerTimeout(), 0);
    // No system socket exists yet, so the handle is INVALID_SOCKET until Connect or Listen opens
    // one.
    EXPECT_EQ(s.HSocket(), INVALID_SOCKET);
}

TEST(WSocket, DatagramSessionConnectsInsideConnectAndItsHandlerSendsAtOnce)
{
    UdpPeer echo;
    TWSocket s;
    SocketLog log;
    log.watch(s);
    bool insideConnect = false;
    bool connectedInside = false;
    // UDP has no handshake, so the session event is raised before Connect returns; connectedInside
    // is true only if the event came while insideConnect was set and carried error 0.
    QObject::connect(&s, &TCustomWSocket::OnSessionConnected, [&](TCustomWSocket* sock, quint16 error) {
        connectedInside = insideConnect && error == 0;
        sock->SendStr("ping");
    });
    s.SetProto(u"udp"_s);
    s.SetAddr(u"127.0.0.1"_s);
    s.SetPort(echo.portText());
    insideConnect = true;
    s.Connect();
    insideConnect = false;
    EXPECT_TRUE(connectedInside);
    EXPECT_EQ(s.State(), wsConnected);
    // The echo peer returns "ping", and ReadCount counts those 4 received bytes; a single send
    // gives exactly one data-sent event.
    ASSERT_TRUE(waitFor([&] { return log.data == "ping"; })) << log.data.constData();
    EXPECT_EQ(echo.received, QList<QByteArray> { "ping" });
    EXPECT_EQ(log.dataSent, 1);
    EXPECT_EQ(s.ReadCount(), 4);
}

TEST(WSocket, DatagramToAClosedPortIsRefused)
{
    TWSocket s;
    int error = -1;
    // A refused datagram does not fail Connect; it shows up later as a Receive below zero, and
    // LastError then holds the code.
    QObject::connect(&s, &TCustomWSocket::OnDataAvailable, [&](TCustomWSocket* sock, quint16) {
        char buf[16];
        if (sock->Receive(buf, sizeof buf) < 0)
            error = sock->LastError();
    });
    QObject::connect(
        &s, &TCustomWSocket::OnSessionConnected, [](TCustomWSocket* sock, quint16) { sock->SendStr("x"); });
    s.SetProto(u"udp"_s);
    s.SetAddr(u"127.0.0.1"_s);
    s.SetPort(QString::number(closedPort(true)));
    s.Connect();
    // The port has no listener, so the wait ends only once the handler has seen the failing
    // Receive and recorded 10061.
    ASSERT_TRUE(waitFor([&] { return error != -1; }));
    EXPECT_EQ(error, 10061);
}

TEST(WSocket, StreamConnectGoesThroughItsStatesInOrder)
{
    TcpPeer peer;
    TWSocket s;
    SocketLog log;
    log.watch(s);
    s.SetAddr(u"127.0.0.1"_s);
    s.SetPort(peer.portText());
    s.Connect();
    // A TCP connect does not finish inside Connect: it returns in wsConnecting and the result
    // comes later as an event.
    EXPECT_EQ(s.State(), wsConnecting);
    ASSERT_TRUE(waitFor([&] { return !log.connected.isEmpty(); }));
    EXPECT_EQ(log.connected, QList<quint16> { 0 });
    // The log records each change as an (old, new) pair, so the socket passes through wsOpened
    // before wsConnecting and reaches wsConnected exactly once.
    const QList<std::pair<TSocketState, TSocketState>> expected { { wsClosed, wsOpened },
        { wsOpened, wsConnecting }, { wsConnecting, wsConnected } };
    EXPECT_EQ(log.states, expected);
    EXPECT_EQ(s.PeerAddr(), u"127.0.0.1"_s);
    EXPECT_EQ(s.PeerPort(), peer.portText());
}

TEST(WSocket, AMegabyteDrainsThroughTheQueueWithOneDataSent)
{
    TcpPeer peer;
    TWSocket s;
    SocketLog log;
    log.watch(s);
    // 1 << 20 is 1,048,576 bytes, more than one write takes, so the rest waits in the send queue
    // and drains as the peer reads.
    const QByteArray payload(1 << 20, 'q');
    QObject::connect(
        &s, &TCustomWSocket::OnSessionConnected, [&](TCustomWSocket* sock, quint16) { sock->Send(payload); });
    s.SetAddr(u"127.0.0.1"_s);
    s.SetPort(peer.portText());
    s.Connect();
    ASSERT_TRUE(waitFor([&] { return peer.received.size() == payload.size() && log.dataSent > 0; }, 20000));
    // Wait a little longer: no second data-sent event follows.
    waitFor([] { return false; }, 100);
    EXPECT_EQ(log.bytesSent, payload.size());
    // The queue emptied over several writes, yet only one data-sent event was raised, when the
    // last byte left.
    EXPECT_EQ(log.dataSent, 1);
    EXPECT_TRUE(s.AllSent());
    EXPECT_EQ(peer.received, payload);
}

TEST(WSocket, FlushWaitsUntilTheQueueIsSentWhileEventsRun)
{
    TcpPeer peer;
    TWSocket s;
    SocketLog log;
    log.watch(s);
    s.SetAddr(u"127.0.0.1"_s);
    s.SetPort(peer.portText());
    s.Connect();
    ASSERT_TRUE(waitFor([&] { return !log.connected.isEmpty(); }));
    // 8 << 20 is 8 MiB, well over what the kernel accepts in one go, so AllSent is still false
    // right after Send.
    const QByteArray payload(8 << 20, 'f');
    s.Send(payload);
    EXPECT_FALSE(s.AllSent()); // more than the kernel takes at once
    // The peer lives on this thread, so Flush must keep running events while it waits; otherwise
    // the peer would never read and the queue could not drain.
    s.Flush(); // the peer, on this same thread, reads meanwhile
    EXPECT_TRUE(s.AllSent());
    ASSERT_TRUE(waitFor([&] { return peer.received.size() == payload.size(); }, 20000));
}

TEST(WSocket, APeerCloseEndsTheSessionOnceAndRestoresTheDefaults)
{
    TcpPeer peer;
    peer.onConnection = [](QTcpSocket* c) {
        c->write("bye");
        c->disconnectFromHost();
    };
    TWSocket s;
    SocketLog log;
    log.watch(s);
    s.SetAddr(u"127.0.0.1"_s);
    s.SetPort(peer.portText());
    // Linger is changed before connecting so that the restored wsLingerOn after the close shows
    // the settings returned to their defaults.
    s.SetLingerOnOff(wsLingerNoSet);
    s.Connect();
    ASSERT_TRUE(waitFor([&] { return !log.closed.isEmpty(); }));
    // The extra 100 ms gives a second close event time to appear; log.closed must still hold one
    // entry.
    waitFor([] { return false; }, 100);
    EXPECT_EQ(log.data, QByteArray("bye")); // the data comes before the close
    EXPECT_EQ(log.closed, QList<quint16> { 0 });
    EXPECT_EQ(s.State(), wsClosed);
    EXPECT_EQ(s.LingerOnOff(), wsLingerOn);
    EXPECT_EQ(s.HSocket(), INVALID_SOCKET);
}

TEST(WSocket, ARefusedConnectReportsItsCode)
{
    TWSocket s;
    SocketLog log;
    log.watch(s);
    s.SetAddr(u"127.0.0.1"_s);
    s.SetPort(QString::number(closedPort(false)));
    s.Connect();
    ASSERT_TRUE(waitFor([&] { return !log.closed.isEmpty(); }));
    // A refused stream connect raises the session-connected event with 10061 and then one close
    // with the same code, and leaves the socket closed.
    EXPECT_EQ(log.connected, QList<quint16> { 10061 });
    EXPECT_EQ(log.closed, QList<quint16> { 10061 });
    EXPECT_EQ(s.LastError(), 10061);
    EXPECT_EQ(s.State(), wsClosed);
}

TEST(WSocket, SendingWhenNotConnectedRaisesOrReportsTheExactText)
{
    TWSocket s;
    // With no OnError handler connected, the failure is thrown as ESocketException.
    try {
        s.SendStr("x");
        FAIL() << "no exception";
    } catch (const ESocketException& e) {
        EXPECT_EQ(e.message(), u"Error 10057 in function Send\r\nSocket is not connected"_s);
    }
    QString reported;
    QObject::connect(
        &s, &TCustomWSocket::OnError, [&](TCustomWSocket*, const QString& msg) { reported = msg; });
    // Once OnError has a handler, the same failure is reported to it with the same text, SendStr
    // returns -1 and nothing is thrown.
    EXPECT_EQ(s.SendStr("x"), -1);
    EXPECT_EQ(reported, u"Error 10057 in function Send\r\nSocket is not connected"_s);
    EXPECT_EQ(s.LastError(), 10057);
}

TEST(WSocket, SettingsCannotChangeWhileOpen)
{
    UdpPeer echo;
    TWSocket s;
    s.SetProto(u"udp"_s);
    s.SetAddr(u"127.0.0.1"_s);
    s.SetPort(echo.portText());
    s.Connect();
    const struct {
        std::function<void()> set;
        QString text;
    } cases[] = {
        { [&] { s.SetPort(u"1"_s); }, u"Cannot change Port if not closed"_s },
        { [&] { s.SetAddr(u"127.0.0.2"_s); }, u"Cannot change Addr if not closed"_s },
        { [&] { s.SetProto(u"tcp"_s); }, u"Cannot change Proto if not closed"_s },
        { [&] { s.SetLocalAddr(u"127.0.0.1"_s); }, u"Cannot change LocalAddr if not closed"_s },
        { [&] { s.SetLocalPort(u"1"_s); }, u"Cannot change LocalPort if not closed"_s },
        { [&] { s.Connect(); }, u"Connect: Socket already in use"_s },
    };
    for (const auto& c : cases) {
        try {
            c.set();
            ADD_FAILURE() << "no exception for " << qPrintable(c.text);
        } catch (const ESocketException& e) {
            EXPECT_EQ(e.message(), c.text);
        }
    }
}

TEST(WSocket, ConnectRefusesIncompleteSettings)
{
    const struct {
        QString proto, addr, port, text;
    } cases[] = {
        { u"udp"_s, u"127.0.0.1"_s, u""_s, u"Connect: No Port Specified"_s },
        { u"udp"_s, u""_s, u"53"_s, u"Connect: No IP Address Specified"_s },
        { u""_s, u"127.0.0.1"_s, u"53"_s, u"Connect: No Protocol Specified"_s },
        { u"nosuchproto"_s, u"127.0.0.1"_s, u"53"_s,
            u"connect: WSocketResolveProto: Cannot convert protocol 'nosuchproto', Error #11004"_s },
        { u"udp"_s, u"127.0.0.1"_s, u"nosuchservice"_s,
            u"connect: WSocketResolvePort: Cannot convert port 'nosuchservice', Error #11004"_s },
        { u"udp"_s, u"127.0.0.1"_s, u"70000"_s, u"connect: WSocketResolvePort: Invalid Port."_s },
        { u"udp"_s, QString(300, u'a'), u"53"_s,
            u"connect: WSocketResolveHost: '"_s + QString(300, u'a') + u"' Invalid Hostname."_s },
    };
    // A fresh socket per case, so one failure cannot leave state for the next.
    for (const auto& c : cases) {
        TWSocket s;
        s.SetProto(c.proto);
        s.SetAddr(c.addr);
        s.SetPort(c.port);
        try {
            s.Connect();
            ADD_FAILURE() << "no exception for " << qPrintable(c.text);
        } catch (const ESocketException& e) {
            EXPECT_EQ(e.message(), c.text);
        }
        // After each refusal the handle is still INVALID_SOCKET, so a failed Connect leaves no
        // system socket open.
        EXPECT_EQ(s.HSocket(), INVALID_SOCKET);
    }
}

TEST(WSocket, TheAllOnesAddressAllowsBroadcastWithoutSendingAnything)
{
    TWSocket s;
    s.SetProto(u"udp"_s);
    s.SetAddr(u"255.255.255.255"_s);
    s.SetPort(u"9"_s);
    // Connecting a UDP socket sends nothing, so the all-ones address can be used here without
    // putting a broadcast on the network.
    s.Connect();
    ASSERT_NE(s.HSocket(), INVALID_SOCKET);
    // The broadcast option reads back as 1 on this handle.
    EXPECT_EQ(SocketCalls::broadcastEnabled(s.HSocket()).value, 1);
    s.Close();
    UdpPeer peer;
    s.SetProto(u"udp"_s);
    s.SetAddr(u"127.0.0.1"_s);
    s.SetPort(peer.portText());
    s.Connect();
    // After Close and a reconnect to a plain address the new handle has the option at 0, so it is
    // not carried over.
    EXPECT_EQ(SocketCalls::broadcastEnabled(s.HSocket()).value, 0);
}

TEST(WSocket, TheLastSocketFreedUnloadsTheLibraryAndTheNextLoadsItAgain)
{
    // Every earlier test must have freed its sockets, or this count would not start at 0.
    ASSERT_EQ(WSocketLibrary::LiveCount(), 0);
    const int loads = WSocketLibrary::LoadCount();
    const int unloads = WSocketLibrary::UnloadCount();
    {
        TWSocket a;
        TWSocket b;
        EXPECT_EQ(WSocketLibrary::LiveCount(), 2);
        // Two live sockets share one load of the library, not two.
        EXPECT_EQ(WSocketLibrary::LoadCount(), loads + 1);
    }
    EXPECT_EQ(WSocketLibrary::LiveCount(), 0);
    EXPECT_EQ(WSocketLibrary::UnloadCount(), unloads + 1);
    // The call loads and unloads by itself, so each counter moves by one more: loads + 2 and
    // unloads + 2.
    WSocket_ntohs(0x3500); // a utility call holds a share for its duration
    EXPECT_EQ(WSocketLibrary::LoadCount(), loads + 2);
    EXPECT_EQ(WSocketLibrary::UnloadCount(), unloads + 2);
}

TEST(WSocket, ListenAcceptAndDupCarryAConnection)
{
    TWSocket server;
    server.SetAddr(u"127.0.0.1"_s);
    // Port "0" lets the system choose one, and GetXPort reads back the chosen port for the client.
    server.SetPort(u"0"_s);
    TWSocket served;
    SocketLog servedLog;
    servedLog.watch(served);
    QObject::connect(&server, &TCustomWSocket::OnSessionAvailable, [&](TCustomWSocket* sock, quint16 error) {
        ASSERT_EQ(error, 0);
        // Dup takes over the accepted handle, so served is connected at once and can send from
        // inside the handler.
        served.Dup(sock->Accept());
        served.SendStr("hello");
    });
    server.Listen();
    ASSERT_EQ(server.State(), wsListening);
    TWSocket client;
    SocketLog clientLog;
    clientLog.watch(client);
    client.SetAddr(u"127.0.0.1"_s);
    client.SetPort(server.GetXPort());
    client.Connect();
    ASSERT_TRUE(waitFor([&] { return clientLog.data == "hello"; }));
    EXPECT_EQ(served.State(), wsConnected);
    client.SendStr("back");
    ASSERT_TRUE(waitFor([&] { return servedLog.data == "back"; }));
    client.Close();
    // Closing the client reaches the served side as exactly one close event.
    ASSERT_TRUE(waitFor([&] { return servedLog.closed.size() == 1; }));
    EXPECT_THROW(client.Accept(), ESocketException); // "not a listening socket"
}

TEST(WSocket, HostLookupsRunOffTheOwningThread)
{
    TWSocket s;
    QList<quint16> done;
    QObject::connect(
        &s, &TCustomWSocket::OnDnsLookupDone, [&](TCustomWSocket*, quint16 e) { done.append(e); });
    // A dotted address needs no look-up, so the event is raised before DnsLookup returns.
    s.DnsLookup(u"10.9.8.7"_s); // a dotted address completes at once
    ASSERT_EQ(done, QList<quint16> { 0 });
    EXPECT_EQ(s.DnsResult(), u"10.9.8.7"_s);
    s.DnsLookup(u"localhost"_s);
    // A name is looked up on a worker thread, so nothing has been reported yet when the call
    // returns.
    EXPECT_EQ(done.size(), 1); // not yet: it runs on a worker
    ASSERT_TRUE(waitFor([&] { return done.size() == 2; }));
    EXPECT_EQ(done.last(), 0);
    EXPECT_TRUE(s.DnsResultList().contains(u"127.0.0.1"_s));
    s.ReverseDnsLookup(u"127.0.0.1"_s);
    ASSERT_TRUE(waitFor([&] { return done.size() == 3; }));
    EXPECT_TRUE(s.DnsResult().startsWith(u"localhost"_s));
    // A cancelled look-up reports nothing.
    s.DnsLookup(u"localhost"_s);
    // Cancelling before the worker answers means no event follows, even after 200 ms.
    s.CancelDnsLookup();
    waitFor([] { return false; }, 200);
    EXPECT_EQ(done.size(), 3);
    // An empty name and a reverse look-up of text that is not an address are both refused with an
    // exception.
    EXPECT_THROW(s.DnsLookup(u""_s), ESocketException);
    EXPECT_THROW(s.ReverseDnsLookup(u"not-an-address"_s), ESocketException);
}

TEST(WSocket, ANameToConnectToIsLookedUpFirst)
{
    TcpPeer peer;
    TWSocket s;
    SocketLog log;
    log.watch(s);
    s.SetAddr(u"localhost"_s);
    s.SetPort(peer.portText());
    s.Connect();
    // The state stays wsClosed during the look-up, yet the setters already refuse, so the settings
    // cannot change under the pending connect.
    EXPECT_EQ(s.State(), wsClosed); // still looking the name up
    EXPECT_THROW(s.SetPort(u"1"_s), ESocketException);
    ASSERT_TRUE(waitFor([&] { return !log.connected.isEmpty(); }));
    EXPECT_EQ(log.connected, QList<quint16> { 0 });
    EXPECT_EQ(s.State(), wsConnected);
}

TEST(WSocket, FreeingASocketDuringALookupDropsTheResult)
{
    auto* s = new TWSocket;
    s->DnsLookup(u"localhost"_s);
    delete s;
    // The 300 ms let the worker's answer arrive after the socket is gone; the library share held
    // by it must already be released.
    waitFor([] { return false; }, 300); // the worker's answer finds no socket: nothing happens
    EXPECT_EQ(WSocketLibrary::LiveCount(), 0);
}

// The socket and its events belong to the thread that made it, here a worker with its own loop.
TEST(WSocket, AMultiThreadedSocketRaisesItsEventsOnItsOwnThread)
{
    UdpPeer echo;
    const QString port = echo.portText();
    QThread* const mainThread = QThread::currentThread();
    std::atomic<bool> done { false };
    std::atomic<bool> rightThread { false };
    // The atomic store of done happens after got is written, and the main thread reads got only
    // after seeing done, which orders the two.
    QByteArray got; // written by the worker before done, read after it
    std::thread worker([&] {
        QThread* const self = QThread::currentThread();
        QEventLoop loop;
        TWSocket s;
        // Set before Connect, so the socket's events are delivered on this worker's own loop.
        s.SetMultiThreaded(true);
        QObject::connect(&s, &TCustomWSocket::OnDataAvailable, [&](TCustomWSocket* sock, quint16) {
            rightThread = QThread::currentThread() == self && self != mainThread;
            got = sock->ReceiveStr();
            loop.quit();
        });
        s.SetProto(u"udp"_s);
        s.SetAddr(u"127.0.0.1"_s);
        s.SetPort(port);
        s.Connect();
        s.SendStr("threaded");
        // The 5-second timer bounds the loop if no data ever arrives, keeping the worker inside
        // the 8 seconds the main thread waits.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        done = true;
    });
    const bool finished = waitFor([&] { return done.load(); }, 8000);
    // join comes before ASSERT_TRUE, because leaving the test with a still joinable std::thread
    // would call std::terminate.
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(rightThread);
    EXPECT_EQ(got, QByteArray("threaded"));
}

TEST(WSocket, PausedSocketsRaiseNoEventsUntilResumed)
{
    UdpPeer echo;
    TWSocket s;
    SocketLog log;
    log.watch(s);
    s.SetProto(u"udp"_s);
    s.SetAddr(u"127.0.0.1"_s);
    s.SetPort(echo.portText());
    s.Connect();
    s.Pause();
    s.SendStr("held");
    // Sending still works while paused: the echo peer receives the datagram.
    ASSERT_TRUE(waitFor([&] { return echo.received.size() == 1; }));
    waitFor([] { return false; }, 100);
    // The echo has had time to come back, but a paused socket raises no data event.
    EXPECT_TRUE(log.data.isEmpty());
    s.Resume();
    ASSERT_TRUE(waitFor([&] { return log.data == "held"; }));
}

TEST(WSocket, AHandlerThatLeavesTheDataIsNotAskedAgainAndAgain)
{
    UdpPeer echo;
    TWSocket s;
    int calls = 0;
    QObject::connect(&s, &TCustomWSocket::OnDataAvailable, [&](TCustomWSocket*, quint16) { ++calls; });
    s.SetProto(u"udp"_s);
    s.SetAddr(u"127.0.0.1"_s);
    s.SetPort(echo.portText());
    s.Connect();
    s.SendStr("left");
    ASSERT_TRUE(waitFor([&] { return calls > 0; }));
    waitFor([] { return false; }, 200);
    // A handler that leaves the data unread is called once, not again on every pass of the loop;
    // the 4 bytes stay queued for the later Receive.
    EXPECT_EQ(calls, 1);
    char buf[8];
    EXPECT_EQ(s.Receive(buf, sizeof buf), 4);
}

TEST(WSocket, FreeingTheSocketInsideItsOwnHandlerIsSafe)
{
    UdpPeer echo;
    auto* s = new TWSocket;
    bool freed = false;
    QObject::connect(s, &TCustomWSocket::OnDataAvailable, [&](TCustomWSocket* sock, quint16) {
        delete sock;
        freed = true;
    });
    s->SetProto(u"udp"_s);
    s->SetAddr(u"127.0.0.1"_s);
    s->SetPort(echo.portText());
    s->Connect();
    s->SendStr("x");
    ASSERT_TRUE(waitFor([&] { return freed; }));
    // The further 50 ms of events must run without touching the freed socket.
    waitFor([] { return false; }, 50);
}

// A subclass whose data handler throws, as a component built on the socket might.
class ThrowingSocket final : public TCustomSyncWSocket {
protected:
    // The override throws from inside event dispatch, sending the exception to the
    // background-exception path rather than to the caller.
    bool TriggerDataAvailable(quint16) override { throw ESocketException(u"handler failed"_s); }
};

TEST(WSocket, ExceptionsInEventsGoToTheBackgroundHandlerWhichMayClose)
{
    for (const bool canClose : { true, false }) {
        UdpPeer echo;
        ThrowingSocket s;
        QString seen;
        QObject::connect(
            &s, &TCustomWSocket::OnBgException, [&](TCustomWSocket*, const std::exception& e, bool* close) {
                seen = QString::fromStdString(e.what());
                *close = canClose;
            });
        s.SetProto(u"udp"_s);
        s.SetAddr(u"127.0.0.1"_s);
        s.SetPort(echo.portText());
        s.Connect();
        s.SendStr("boom");
        ASSERT_TRUE(waitFor([&] { return !seen.isEmpty(); }));
        EXPECT_EQ(seen, u"handler failed"_s);
        EXPECT_EQ(s.State(), canClose ? wsClosed : wsConnected);
    }
    TWSocket s;
    QString seen;
    QObject::connect(&s, &TCustomWSocket::OnBgException,
        [&](TCustomWSocket*, const std::exception& e, bool*) { seen = QString::fromStdString(e.what()); });
    // The posted test exception goes the same background path with its own fixed text.
    s.PostTestException();
    ASSERT_TRUE(waitFor([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, u"Test exception in WSocket"_s);
}

TEST(WSocket, SyncWaitEndsWithItsFlagOrTimesOut)
{
    TWSocket s;
    bool flag = false;
    QElapsedTimer t;
    t.start();
    // No one sets the flag, so the wait runs its full 150 ms and returns the timeout code; 140
    // allows for timer granularity.
    EXPECT_EQ(s.WaitUntilReady(flag, 150), WSA_WSOCKET_TIMEOUT);
    EXPECT_GE(t.elapsed(), 140);
    // The 30 ms timer can only fire if Synchronize runs events while it waits, so a result of 0
    // with flag set shows the wait kept the loop going.
    EXPECT_EQ(s.Synchronize([&] { QTimer::singleShot(30, [&] { flag = true; }); }, flag, 5000), 0);
    EXPECT_TRUE(flag);
}

TEST(WSocket, CloseDelayedAndReleaseRunFromTheEventLoop)
{
    UdpPeer echo;
    QPointer<TWSocket> s = new TWSocket;
    s->SetProto(u"udp"_s);
    s->SetAddr(u"127.0.0.1"_s);
    s->SetPort(echo.portText());
    s->Connect();
    s->CloseDelayed();
    // CloseDelayed only schedules the close; the socket stays connected until the event loop runs.
    EXPECT_EQ(s->State(), wsConnected);
    ASSERT_TRUE(waitFor([&] { return s->State() == wsClosed; }));
    s->Release();
    // Release does not delete at once: the QPointer still points to the socket and becomes null
    // only after the loop runs the deletion.
    ASSERT_TRUE(s);
    ASSERT_TRUE(waitFor([&] { return s.isNull(); }));
}

} // namespace
