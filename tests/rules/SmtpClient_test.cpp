// The SMTP client against a real peer on the loopback interface (tests/fixtures/smtp_peer.py):
// delivery to several recipients, the message's lines and dot-stuffing, every way a send can fail,
// STARTTLS with authentication, and STARTTLS without it to a server whose certificate cannot be
// verified (a local relay's self-signed one).
#include "rules/SmtpClient.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>

#include "rules/unSendMail.h"
#include "tests/support/SmtpPeer.h"

using namespace Qt::StringLiterals;

namespace {

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// One send, and everything the client said about it.
struct Send {
    SmtpClient client;
    QStringList statuses;
    // Counts the connected signal: one on every successful send, zero when the connection or the
    // greeting never came.
    int connectedSignals = 0;
    QStringList notVerified; // the reasons of certificateNotVerified
    // Counts finished signals; the tests expect exactly one per send.
    int finishes = 0;
    bool ok = false;
    QString reason;

    Send()
    {
        // Connected in the constructor before any send, so no signal is missed. The lambdas
        // capture this, so a Send has to stay where it was built.
        QObject::connect(
            &client, &SmtpClient::status, [this](const QString& text) { statuses.append(text); });
        QObject::connect(&client, &SmtpClient::connected, [this] { ++connectedSignals; });
        QObject::connect(&client, &SmtpClient::certificateNotVerified,
            [this](const QString& why) { notVerified.append(why); });
        QObject::connect(&client, &SmtpClient::finished, [this](bool good, const QString& why) {
            ++finishes;
            ok = good;
            reason = why;
        });
    }
    // Sends and waits for the end (bounded).
    bool run(const SmtpSettings& settings, const QStringList& to, const QString& body,
        const QString& subject = u"Test Email"_s, int waitMs = 15000)
    {
        // Builds the headers and body; a build error is reported without stopping, and the send
        // still runs.
        const MailText text
            = BuildMailMessage(u"quorvel@client.test"_s, to, subject, body, QDateTime::currentDateTime());
        EXPECT_TRUE(text.ok()) << text.error.toStdString();
        // The envelope sender and recipients go to the client apart from the message text, which
        // is why the peer can report the envelope and the headers separately.
        client.send(settings, { u"quorvel@client.test"_s, to, text.data });
        // Returns whether finished came within waitMs, which callers check with ASSERT_TRUE before
        // reading the outcome.
        return WaitUntil([this] { return finishes > 0; }, waitMs);
    }
};

SmtpSettings settingsFor(const QString& server)
{
    SmtpSettings s;
    s.server = server;
    // Short timeouts of 3 s to connect and 8 s in all, so a hanging send fails well inside run's
    // 15 s wait.
    s.connectTimeoutMs = 3000;
    s.totalTimeoutMs = 8000;
    return s;
}

TEST(SmtpClient, DeliversToEveryRecipientAndShowsTheRepliesAsTheyCome)
{
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    Send send;
    // Mixes a lone CR, two CRs in a row and a CR LF. The expected four lines show that each ends
    // one line and the double CR leaves an empty line.
    const QString body = u"first line\r\rthird line\r\nlast"_s;
    ASSERT_TRUE(send.run(settingsFor(peer.server()), { u"a@example.org"_s, u"b@example.net"_s }, body));
    EXPECT_TRUE(send.ok) << send.reason.toStdString();
    EXPECT_TRUE(send.reason.isEmpty());
    EXPECT_EQ(send.finishes, 1);
    EXPECT_EQ(send.connectedSignals, 1);

    const QList<SmtpPeer::Message> got = peer.messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].from, u"quorvel@client.test"_s);
    // The envelope keeps both recipients in order, while the To header joins them with a comma and
    // a space.
    EXPECT_EQ(got[0].to, (QStringList { u"a@example.org"_s, u"b@example.net"_s }));
    // The peer was started without TLS, so the message travels in the clear.
    EXPECT_FALSE(got[0].tls);
    EXPECT_EQ(got[0].header(u"To"_s), u"a@example.org, b@example.net"_s);
    EXPECT_EQ(got[0].header(u"Subject"_s), u"Test Email"_s);
    EXPECT_EQ(got[0].bodyLines(), (QStringList { u"first line"_s, QString(), u"third line"_s, u"last"_s }));

    // The window's texts: where it connects, then the server's own replies in order, ending with
    // its acceptance of the message. No command of ours is among them.
    ASSERT_GE(send.statuses.size(), 3);
    // The first status is the client's own connecting text; the greeting follows as the second.
    EXPECT_EQ(send.statuses[0], u"Connecting to "_s + peer.server() + u"..."_s);
    EXPECT_TRUE(send.statuses[1].startsWith(u"220 peer.test"_s)) << send.statuses.join(u'|').toStdString();
    EXPECT_TRUE(send.statuses.contains(u"354 End data with <CR><LF>.<CR><LF>"_s));
    EXPECT_EQ(send.statuses.last(), u"250 2.0.0 Message accepted"_s);
    // The commands the client sends never appear among the statuses, only the server's replies.
    for (const QString& s : send.statuses)
        EXPECT_FALSE(s.startsWith(u"MAIL FROM"_s) || s.startsWith(u"RCPT"_s) || s.startsWith(u"EHLO"_s))
            << s.toStdString();
}

TEST(SmtpClient, LinesThatLookLikeTheEndOfTheDataArriveIntact)
{
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    Send send;
    // A line of one ".", a line starting with ".", and a host name with CR LF that tries to end the
    // data and start a second message of its own.
    const QString body = u"before\r.\r..two\rhost evil\r\n.\r\nMAIL FROM:<x@evil.test>\r\nafter"_s;
    // The body lines come back exactly as written: the client stuffs leading dots on the wire and
    // the peer removes them, so the injected CR LF dot CR LF becomes an ordinary "." line and not
    // the end of the data.
    ASSERT_TRUE(send.run(settingsFor(peer.server()), { u"a@example.org"_s }, body));
    EXPECT_TRUE(send.ok) << send.reason.toStdString();
    const QList<SmtpPeer::Message> got = peer.messages();
    ASSERT_EQ(got.size(), 1); // one message: nothing broke out of it
    EXPECT_EQ(got[0].bodyLines(),
        (QStringList { u"before"_s, u"."_s, u"..two"_s, u"host evil"_s, u"."_s, u"MAIL FROM:<x@evil.test>"_s,
            u"after"_s }));
}

TEST(SmtpClient, ARefusedRecipientFailsTheSendWithTheServersReason)
{
    // The peer refuses that one recipient with a 550 reply.
    SmtpPeer peer({ u"--refuse"_s, u"nobody@example.org"_s });
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    Send send;
    ASSERT_TRUE(
        send.run(settingsFor(peer.server()), { u"a@example.org"_s, u"nobody@example.org"_s }, u"x"_s));
    EXPECT_FALSE(send.ok);
    // The failure reason ends with the server's reply after the text "; the server said: ".
    EXPECT_TRUE(send.reason.endsWith(
        u"; the server said: 550 5.1.1 <nobody@example.org>: Recipient address rejected"_s))
        << send.reason.toStdString();
    // The other recipient was accepted, yet nothing is delivered: one refused recipient fails the
    // whole send.
    EXPECT_TRUE(peer.messages().isEmpty());
}

TEST(SmtpClient, ConnectionRefusedFails)
{
    // A port that was free a moment ago: nothing listens there now.
    quint16 port = 0;
    {
        // Port 0 lets the system pick a free port; the server closes at the end of the block, so
        // connecting there is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    Send send;
    ASSERT_TRUE(
        send.run(settingsFor(u"127.0.0.1:"_s + QString::number(port)), { u"a@example.org"_s }, u"x"_s));
    EXPECT_FALSE(send.ok);
    // The reason names the host and port, followed by the socket error in parentheses.
    EXPECT_TRUE(
        send.reason.startsWith(u"could not connect to 127.0.0.1:"_s + QString::number(port) + u" ("_s))
        << send.reason.toStdString();
    EXPECT_EQ(send.connectedSignals, 0);
}

TEST(SmtpClient, AServerThatNeverGreetsTimesOut)
{
    SmtpPeer peer({ u"--mode"_s, u"silent"_s });
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    Send send;
    SmtpSettings settings = settingsFor(peer.server());
    // Shortened so the timeout, not run's wait, ends the send.
    settings.connectTimeoutMs = 500;
    settings.totalTimeoutMs = 1000;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(send.run(settings, { u"a@example.org"_s }, u"x"_s));
    EXPECT_FALSE(send.ok);
    EXPECT_TRUE(send.reason.startsWith(u"no answer from "_s + peer.server())) << send.reason.toStdString();
    // In silent mode the TCP connection is made, yet connected is never counted, so that signal is
    // not tied to the socket connecting alone.
    EXPECT_EQ(send.connectedSignals, 0);
    // Well under run's 15 s wait, so the 1 s total timeout ended the send.
    EXPECT_LT(timer.elapsed(), 6000);
}

TEST(SmtpClient, AConnectionDroppedDuringTheDataIsAFailure)
{
    SmtpPeer peer({ u"--mode"_s, u"drop-data"_s });
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    Send send;
    // Enough data that the peer goes away while it still comes.
    const QString body = QString(u"a line of the message that goes on\r"_s).repeated(20000);
    ASSERT_TRUE(send.run(settingsFor(peer.server()), { u"a@example.org"_s }, body));
    EXPECT_FALSE(send.ok);
    EXPECT_TRUE(send.reason.startsWith(
        u"the connection to "_s + peer.server() + u" was lost before the server accepted the message ("_s))
        << send.reason.toStdString();
    // The 354 reply was seen, so the failure came during the data, after the server had invited
    // it.
    EXPECT_TRUE(send.statuses.contains(u"354 End data with <CR><LF>.<CR><LF>"_s));
}

TEST(SmtpClient, AConnectionClosedWithoutAcceptingTheMessageIsAFailure)
{
    // The server takes the whole message and hangs up without its 250: never success.
    SmtpPeer peer({ u"--drop-at-end"_s });
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    Send send;
    ASSERT_TRUE(send.run(settingsFor(peer.server()), { u"a@example.org"_s }, u"x"_s));
    EXPECT_FALSE(send.ok);
    EXPECT_TRUE(send.reason.startsWith(
        u"the connection to "_s + peer.server() + u" was lost before the server accepted the message ("_s))
        << send.reason.toStdString();
}

class SmtpTlsTest : public ::testing::Test {
protected:
    // Each test gets a freshly made self-signed certificate and key in its own temporary folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cert = dir.filePath(u"cert.pem"_s);
        key = dir.filePath(u"key.pem"_s);
        ASSERT_TRUE(SmtpPeer::makeCertificate(cert, key));
    }
    QTemporaryDir dir;
    QString cert;
    QString key;
};

TEST_F(SmtpTlsTest, AuthenticatesOnlyAfterStartTls)
{
    // The password contains a space, which must survive authentication intact.
    SmtpPeer peer({ u"--tls"_s, cert, key, u"--auth"_s, u"alice:s3cret pass"_s });
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    Send send;
    SmtpSettings settings = settingsFor(peer.server());
    settings.username = u"alice"_s;
    settings.password = u"s3cret pass"_s;
    // Naming the peer's own certificate as the CA file makes it trusted, so verification succeeds.
    settings.caFile = cert;
    ASSERT_TRUE(send.run(settings, { u"a@example.org"_s }, u"over TLS"_s));
    EXPECT_TRUE(send.ok) << send.reason.toStdString();
    const QList<SmtpPeer::Message> got = peer.messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].tls);
    EXPECT_EQ(got[0].login, u"alice"_s);
    ASSERT_FALSE(peer.authAttempts().isEmpty());
    // The peer records every AUTH attempt with its TLS state, and each one shows TLS was already
    // on.
    for (const QString& attempt : peer.authAttempts())
        EXPECT_TRUE(attempt.contains(u"tls=True"_s)) << attempt.toStdString();
    // The password is shown nowhere.
    for (const QString& s : send.statuses)
        EXPECT_FALSE(s.contains(u"s3cret"_s)) << s.toStdString();
}

TEST_F(SmtpTlsTest, AWrongPasswordIsRefused)
{
    SmtpPeer peer({ u"--tls"_s, cert, key, u"--auth"_s, u"alice:right"_s });
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    Send send;
    SmtpSettings settings = settingsFor(peer.server());
    settings.username = u"alice"_s;
    settings.password = u"wrong"_s;
    settings.caFile = cert;
    ASSERT_TRUE(send.run(settings, { u"a@example.org"_s }, u"x"_s));
    EXPECT_FALSE(send.ok);
    EXPECT_TRUE(send.reason.startsWith(u"the server refused the user name or password"_s))
        << send.reason.toStdString();
    // The refused password does not appear in the reason.
    EXPECT_FALSE(send.reason.contains(u"wrong"_s));
    EXPECT_TRUE(peer.messages().isEmpty());
}

TEST_F(SmtpTlsTest, WithoutAUserNameACertificateThatCannotBeVerifiedDoesNotStopTheDelivery)
{
    // No login to protect: the message goes over TLS whenever the server offers it, verified or
    // not, and the client says when the certificate was not verified.
    SmtpPeer peer({ u"--tls"_s, cert, key });
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    const QString port = QString::number(peer.port());
    struct Case {
        const char* what;
        QString server;
        bool trusted;
        QString notVerified; // a part of the reason; empty: verified
    };
    // Without a CA file the self-signed certificate is trusted by nobody. Trusted but reached as
    // localhost, the name does not match, and the reason contains that name. Trusted and reached
    // by the matching address, no warning comes.
    const Case cases[] = {
        { "self-signed, trusted by nobody", u"127.0.0.1:"_s + port, false, u"self-signed certificate"_s },
        { "trusted, but made for another name", u"localhost:"_s + port, true, u"localhost"_s },
        { "trusted and made for this address", u"127.0.0.1:"_s + port, true, QString() },
    };
    // The peer keeps every message across rows, so the expected count grows by one each time.
    int delivered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Send send;
        SmtpSettings settings = settingsFor(c.server);
        if (c.trusted)
            settings.caFile = cert;
        ASSERT_TRUE(send.run(settings, { u"a@example.org"_s }, u"over TLS"_s));
        EXPECT_TRUE(send.ok) << send.reason.toStdString();
        EXPECT_EQ(send.connectedSignals, 1);
        if (c.notVerified.isEmpty()) {
            EXPECT_TRUE(send.notVerified.isEmpty()) << send.notVerified.join(u'|').toStdString();
        } else {
            // Exactly one certificateNotVerified per send, even though the send still succeeds.
            ASSERT_EQ(send.notVerified.size(), 1);
            EXPECT_TRUE(send.notVerified[0].contains(c.notVerified)) << send.notVerified[0].toStdString();
        }
        const QList<SmtpPeer::Message> got = peer.messages();
        ASSERT_EQ(got.size(), ++delivered);
        EXPECT_TRUE(got.last().tls);
        EXPECT_EQ(got.last().bodyLines(), QStringList { u"over TLS"_s });
    }
}

TEST_F(SmtpTlsTest, WithAUserNameACertificateThatCannotBeVerifiedFailsTheSend)
{
    // Credentials go only to a server whose certificate was verified: nothing is sent at all.
    SmtpPeer peer({ u"--tls"_s, cert, key, u"--auth"_s, u"alice:secret"_s });
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    Send send;
    SmtpSettings settings = settingsFor(peer.server());
    settings.username = u"alice"_s;
    settings.password = u"secret"_s;
    // No CA file, so the certificate cannot be verified, and a user name is set.
    ASSERT_TRUE(send.run(settings, { u"a@example.org"_s }, u"x"_s));
    EXPECT_FALSE(send.ok);
    EXPECT_TRUE(send.reason.startsWith(u"the encrypted connection to "_s + peer.server() + u" failed ("_s))
        << send.reason.toStdString();
    // Here the unverified certificate ends the send through finished, not through the
    // certificateNotVerified warning.
    EXPECT_TRUE(send.notVerified.isEmpty());
    // No AUTH attempt reached the peer, so the credentials were never sent.
    EXPECT_TRUE(peer.authAttempts().isEmpty());
    EXPECT_TRUE(peer.messages().isEmpty());
}

TEST(SmtpClient, AUserNameWithoutTlsIsNeverSent)
{
    // The server would take AUTH in the clear; the client does not offer it the credentials.
    SmtpPeer peer({ u"--auth"_s, u"alice:secret"_s, u"--auth-in-clear"_s });
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    Send send;
    SmtpSettings settings = settingsFor(peer.server());
    settings.username = u"alice"_s;
    settings.password = u"secret"_s;
    ASSERT_TRUE(send.run(settings, { u"a@example.org"_s }, u"x"_s));
    EXPECT_FALSE(send.ok);
    // The exact reason names the server and says why nothing was sent.
    EXPECT_EQ(send.reason,
        u"the server "_s + peer.server()
            + u" does not offer an encrypted connection (STARTTLS), and the user name and"
              u" password are only sent encrypted"_s);
    EXPECT_TRUE(peer.authAttempts().isEmpty());
    EXPECT_TRUE(peer.messages().isEmpty());
}

TEST(SmtpClient, AServerTextThatIsNoServerFailsWithoutConnecting)
{
    Send send;
    // An empty server text; a 2 s wait is enough because the send ends before any network use.
    ASSERT_TRUE(send.run(settingsFor(QString()), { u"a@example.org"_s }, u"x"_s, u"Test Email"_s, 2000));
    EXPECT_FALSE(send.ok);
    EXPECT_EQ(send.reason, u"no SMTP server is set"_s);
    // Not even the connecting status is emitted.
    EXPECT_TRUE(send.statuses.isEmpty());
}

TEST(SmtpClient, DestroyingTheClientCancelsASendAtOnce)
{
    SmtpPeer peer({ u"--mode"_s, u"silent"_s });
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    // On the heap so reset can destroy the client in the middle of a send.
    auto send = std::make_unique<Send>();
    SmtpSettings settings = settingsFor(peer.server());
    // A 60 s total timeout, so only the destruction can end the send quickly.
    settings.totalTimeoutMs = 60000;
    const MailText text = BuildMailMessage(
        u"q@client.test"_s, { u"a@example.org"_s }, u"s"_s, u"x"_s, QDateTime::currentDateTime());
    send->client.send(settings, { u"q@client.test"_s, { u"a@example.org"_s }, text.data });
    // busy is true at once after send, before any network reply.
    EXPECT_TRUE(send->client.busy());
    WaitUntil([] { return false; }, 200); // connected, waiting for a greeting that never comes
    QElapsedTimer timer;
    timer.start();
    // Destroying a client that is still waiting for a greeting returns in well under 3 s, far
    // inside the 60 s timeout.
    send.reset();
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST(SmtpClient, AServerThatNeverAnswersQuitHoldsNothingUp)
{
    // The message was accepted; the server then keeps silent after QUIT. The send still ends as a
    // success once the wait for the reply runs out, and a client destroyed meanwhile goes at once.
    SmtpPeer peer({ u"--mode"_s, u"mute-quit"_s });
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    {
        Send send;
        SmtpSettings settings = settingsFor(peer.server());
        // With a 1 s total timeout the wait for the QUIT reply runs out quickly and the send still
        // ends as a success.
        settings.totalTimeoutMs = 1000;
        ASSERT_TRUE(send.run(settings, { u"a@example.org"_s }, u"x"_s));
        EXPECT_TRUE(send.ok) << send.reason.toStdString();
        // The last status is the acceptance, since no reply to QUIT ever comes.
        EXPECT_EQ(send.statuses.last(), u"250 2.0.0 Message accepted"_s);
    }
    auto send = std::make_unique<Send>();
    SmtpSettings settings = settingsFor(peer.server());
    settings.totalTimeoutMs = 60000;
    const MailText text = BuildMailMessage(
        u"q@client.test"_s, { u"a@example.org"_s }, u"s"_s, u"x"_s, QDateTime::currentDateTime());
    send->client.send(settings, { u"q@client.test"_s, { u"a@example.org"_s }, text.data });
    // Waits until the message is accepted, so the client is then only waiting for the QUIT reply.
    ASSERT_TRUE(WaitUntil([&] { return send->statuses.contains(u"250 2.0.0 Message accepted"_s); }));
    WaitUntil([] { return false; }, 100); // waiting for the reply to QUIT
    QElapsedTimer timer;
    timer.start();
    // Destroying the client during that wait also returns at once.
    send.reset();
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST(SmtpClient, CancelEndsTheSendAsFailed)
{
    SmtpPeer peer({ u"--mode"_s, u"silent"_s });
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    Send send;
    SmtpSettings settings = settingsFor(peer.server());
    settings.totalTimeoutMs = 60000;
    const MailText text = BuildMailMessage(
        u"q@client.test"_s, { u"a@example.org"_s }, u"s"_s, u"x"_s, QDateTime::currentDateTime());
    send.client.send(settings, { u"q@client.test"_s, { u"a@example.org"_s }, text.data });
    // Gives the send time to connect; the silent peer never greets.
    WaitUntil([] { return false; }, 200);
    send.client.cancel();
    // cancel reports through finished; up to 3 s is allowed for it to arrive.
    ASSERT_TRUE(WaitUntil([&] { return send.finishes > 0; }, 3000));
    EXPECT_FALSE(send.ok);
    EXPECT_EQ(send.reason, u"the send was cancelled"_s);
    // After the cancelled send has finished, the client is no longer busy.
    EXPECT_FALSE(send.client.busy());
}

} // namespace
