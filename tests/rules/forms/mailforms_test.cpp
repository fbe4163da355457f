// Offscreen tests of the e-mail progress window (against a real SMTP peer on the loopback
// interface) and of the banish window (on a hosts file of the test's own).
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "tests/rules/RulesFixture.h"
#include "rules/forms/frmBanish.h"
#include "rules/forms/frmSendMail.h"
#include "rules/unSendMail.h"
#include "tests/support/SmtpPeer.h"

namespace {

// Each test gets a MailSender built on the fixture's actions; send() starts one alert through it
// and counts in an Ended how often the completion callback ran and with what outcome.
class SendMailWindowTest : public RulesTest {
protected:
    // Lets a test check that the callback has not run during SendEmailAlert (calls stays 0) and
    // ran exactly once afterwards, and whether that one run reported success.
    struct Ended {
        int calls = 0;
        bool ok = false;
    };
    // The 3 s connect and 8 s total limits make a peer that stops answering fail the test within
    // seconds instead of hanging it; tests that need a longer send raise totalTimeoutMs
    // themselves.
    SmtpSettings settingsFor(const QString& server) const
    {
        SmtpSettings s;
        s.server = server;
        s.connectTimeoutMs = 3000;
        s.totalTimeoutMs = 8000;
        return s;
    }
    // The callback captures ended by reference, so the Ended must outlive the send. The window it
    // returns can be freed later by the sender, which is why the tests hold it in a QPointer.
    TfrmSendMail* send(const QString& to, const SmtpSettings& settings, Ended& ended,
        const QString& from = u"quorvel@client.test"_s)
    {
        return sender.SendEmailAlert(to, from, QString::fromUtf16(kTestEmailSubject), TestEmailBody(),
            settings, [&ended](bool ok, const QString&) {
                ++ended.calls;
                ended.ok = ok;
            });
    }
    // As a member, the sender lives as long as each test's fixture; the last test shows that a
    // sender frees its open windows when it is destroyed.
    MailSender sender { actions };
};

TEST_F(SendMailWindowTest, ASuccessfulSendSaysSoAndClosesItself)
{
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    // A 150 ms close delay lets the test watch the window close itself well within its five-second
    // wait.
    sender.setCloseDelay(150);
    Ended ended;
    QPointer<TfrmSendMail> window
        = send(u"a@example.org; b@example.org"_s, settingsFor(peer.server()), ended);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), u"Send Email Notification"_s);
    EXPECT_EQ(window->lblTo->text(), u"Sending email to a@example.org; b@example.org"_s);
    EXPECT_EQ(window->lblSubj->text(), u"Subject: Test Email"_s);
    EXPECT_EQ(status, QStringList { u"Sending email notification..."_s });
    EXPECT_EQ(ended.calls, 0); // never during the call

    // The send finishes only while the test waits, because the callback never runs inside
    // SendEmailAlert itself.
    ASSERT_TRUE(WaitUntil([&] { return ended.calls > 0; }));
    EXPECT_TRUE(ended.ok);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->lblStatus->text(), u"Mail delivered successfully!"_s);
    EXPECT_TRUE(window->imgSuccess->isVisibleTo(window));
    EXPECT_FALSE(window->imgFail->isVisibleTo(window));
    EXPECT_FALSE(window->lblCertificate->isVisibleTo(window)); // no TLS: nothing to verify
    EXPECT_EQ(status.last(), u"Mail delivered successfully!"_s);
    // The window goes by itself a moment later.
    EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }, 5000));
    EXPECT_TRUE(sender.windows().isEmpty());

    const QList<SmtpPeer::Message> got = peer.messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].to, (QStringList { u"a@example.org"_s, u"b@example.org"_s }));
    EXPECT_EQ(got[0].header(u"Subject"_s), u"Test Email"_s);
    EXPECT_EQ(got[0].bodyLines(), QStringList { u"This is a test email from Quorvel Professional 5.2."_s });
}

TEST_F(SendMailWindowTest, AFailedSendSaysWhyAndTheWindowStaysOpen)
{
    // The peer refuses only the second recipient with a 550. The comma separator here shows that
    // commas split the list as well as semicolons.
    SmtpPeer peer({ u"--refuse"_s, u"b@example.org"_s });
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    sender.setCloseDelay(50);
    Ended ended;
    QPointer<TfrmSendMail> window
        = send(u"a@example.org, b@example.org"_s, settingsFor(peer.server()), ended);
    ASSERT_TRUE(WaitUntil([&] { return ended.calls > 0; }));
    EXPECT_FALSE(ended.ok);
    // Waiting on a predicate that is always false just lets 200 ms of events pass, which is longer
    // than the 50 ms close delay. It shows that a failed send's window is not closed by itself.
    WaitUntil([] { return false; }, 200); // longer than the close delay
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->imgFail->isVisibleTo(window));
    EXPECT_FALSE(window->imgSuccess->isVisibleTo(window));
    EXPECT_TRUE(window->lblStatus->text().startsWith(u"Mailing failed: RCPT failed: 550"_s))
        << window->lblStatus->text().toStdString();
    EXPECT_EQ(status.last(), window->lblStatus->text());
    // One refused recipient is enough to stop the whole message: the peer receives nothing, not
    // even for the accepted address.
    EXPECT_TRUE(peer.messages().isEmpty());

    // The user closes it: it is freed.
    window->close();
    // Closing a window whose send has already ended frees it without a second callback, so calls
    // stays at 1.
    EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }, 2000));
    EXPECT_EQ(ended.calls, 1);
}

TEST_F(SendMailWindowTest, NothingGoesOutWhenAnAddressOrHeaderIsRefused)
{
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    struct Case {
        const char* what;
        QString to;
        QString from;
        QString expected;
    };
    // The first case has one bad entry in an otherwise valid list. The second puts a CR LF in the
    // sender that would add a Bcc header. Both are refused before any message reaches the peer.
    const Case cases[] = {
        { "recipient that is no address", u"a@example.org; not an address"_s, u"q@client.test"_s,
            u"Mailing failed: \"not an address\" is not an e-mail address"_s },
        { "sender with CR LF", u"a@example.org"_s, u"q@client\r\nBcc: x@evil.test"_s,
            u"Mailing failed: the sender address holds a line break"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ended ended;
        QPointer<TfrmSendMail> window = send(c.to, settingsFor(peer.server()), ended, c.from);
        ASSERT_TRUE(WaitUntil([&] { return ended.calls > 0; }));
        EXPECT_FALSE(ended.ok);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->lblStatus->text(), c.expected);
        // A failed send's window stays open, so each case deletes it directly before the next one
        // starts.
        delete window.data();
    }
    EXPECT_TRUE(peer.messages().isEmpty());
}

TEST_F(SendMailWindowTest, ClosingTheWindowDuringASendCancelsIt)
{
    SmtpPeer peer({ u"--mode"_s, u"silent"_s });
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    SmtpSettings settings = settingsFor(peer.server());
    // A 60 s total limit keeps the send from timing out on its own, so only the close can end it.
    settings.totalTimeoutMs = 60000;
    Ended ended;
    QPointer<TfrmSendMail> window = send(u"a@example.org"_s, settings, ended);
    WaitUntil([] { return false; }, 200);
    ASSERT_TRUE(window);
    // After 200 ms the send is still in progress. Closing hides the window at once, frees it
    // within three seconds, and runs the callback once with a failure.
    EXPECT_TRUE(window->sending());
    window->close();
    EXPECT_FALSE(window && window->isVisible()); // gone from the screen at once
    ASSERT_TRUE(WaitUntil([&] { return window.isNull(); }, 3000));
    EXPECT_EQ(ended.calls, 1);
    EXPECT_FALSE(ended.ok);
}

TEST_F(SendMailWindowTest, TheSenderFreesItsWindowsWhenItGoes)
{
    SmtpPeer peer({ u"--mode"_s, u"silent"_s });
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    SmtpSettings settings = settingsFor(peer.server());
    settings.totalTimeoutMs = 60000;
    Ended ended;
    QPointer<TfrmSendMail> first;
    QPointer<TfrmSendMail> second;
    {
        MailSender own(actions);
        first = own.SendEmailAlert(u"a@example.org"_s, u"q@client.test"_s, u"s"_s, u"b"_s, settings,
            [&ended](bool ok, const QString&) { ended.calls += ok ? 100 : 1; });
        second = own.SendEmailAlert(u"a@example.org"_s, u"q@client.test"_s, u"s"_s, u"b"_s, settings,
            [&ended](bool ok, const QString&) { ended.calls += ok ? 100 : 1; });
        EXPECT_EQ(own.windows().size(), 2);
        // Leaving this block destroys the sender while both sends are still waiting on the silent
        // peer.
        WaitUntil([] { return false; }, 200);
    }
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(ended.calls, 2); // each send ended, as failed
}

// Each test works on a hosts file in the fixture's home directory, starting with one localhost
// line. content() reads it back, giving empty bytes if the file cannot be opened.
class BanishWindowTest : public RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        hosts = home.path() + u"/hosts"_s;
        QFile f(hosts);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("127.0.0.1 localhost\n");
    }
    QByteArray content() const
    {
        QFile f(hosts);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString hosts;
};

TEST_F(BanishWindowTest, OkOnlyWithTextAndEnterPressesIt)
{
    QPointer<TfrmBanish> window = ShowBanishWindow(nullptr, hosts, launcher, QString());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), u"Banish Address"_s);
    // OK stays disabled while the field is empty, and Enter on an empty field neither writes nor
    // closes.
    EXPECT_FALSE(window->btnOK->isEnabled());
    // Enter on an empty field does nothing.
    QTest::keyClick(window->edHostname, Qt::Key_Return);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(content(), QByteArray("127.0.0.1 localhost\n"));

    QTest::keyClicks(window->edHostname, u"ads.example.com"_s);
    EXPECT_TRUE(window->btnOK->isEnabled());
    // Backspace leaves "ads.example.co", which is still not empty, so OK stays enabled. Only an
    // empty field disables it.
    QTest::keyClick(window->edHostname, Qt::Key_Backspace);
    EXPECT_TRUE(window->btnOK->isEnabled());
    window->edHostname->clear();
    EXPECT_FALSE(window->btnOK->isEnabled());

    // Enter with a name: banished, and the window closes and goes.
    QTest::keyClicks(window->edHostname, u"ads.example.com"_s);
    QTest::keyClick(window->edHostname, Qt::Key_Return);
    EXPECT_EQ(content(), QByteArray("127.0.0.1 localhost\n0.0.0.0 ads.example.com\n"));
    EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }, 2000));
}

TEST_F(BanishWindowTest, TheSelectedRowsNameIsOfferedSelected)
{
    QPointer<TfrmBanish> window = ShowBanishWindow(nullptr, hosts, launcher, u"tracker.example"_s);
    EXPECT_EQ(window->edHostname->text(), u"tracker.example"_s);
    // The offered name comes fully selected, so typing replaces it.
    EXPECT_EQ(window->edHostname->selectedText(), u"tracker.example"_s);
    EXPECT_TRUE(window->btnOK->isEnabled());
    // Escape closes it without a line written.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }, 2000));
    EXPECT_EQ(content(), QByteArray("127.0.0.1 localhost\n"));
}

TEST_F(BanishWindowTest, WhatCannotBeBanishedIsSaidAndTheWindowStays)
{
    QPointer<TfrmBanish> window = ShowBanishWindow(nullptr, hosts, launcher, u"10.0.0.1"_s);
    window->btnOK->click();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->lblError->isVisibleTo(window));
    // An IP address is refused with a reason in lblError, and the window stays open for another
    // entry.
    EXPECT_EQ(window->lblError->text(), u"\"10.0.0.1\" is an address; only host names can be banished."_s);
    // Typing hides the old error.
    QTest::keyClicks(window->edHostname, u"x"_s);
    EXPECT_FALSE(window->lblError->isVisibleTo(window));

    // A hosts file that cannot be written: the reason, and the window stays for another try.
    QFile::remove(hosts);
    window->edHostname->setText(u"ads.example.com"_s);
    window->btnOK->click();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->lblError->text(),
        u"Cannot open "_s + hosts
            + u": No such file or directory. There is no hosts file to add the line to."_s);
    EXPECT_FALSE(QFile::exists(hosts));
    delete window.data();
}

TEST_F(BanishWindowTest, HereOpensTheHostsFileInTheEditor)
{
    QPointer<TfrmBanish> window = ShowBanishWindow(nullptr, hosts, launcher, QString());
    EXPECT_TRUE(window->lblEdit->text().contains(u">here</a>"_s));
    // Activating the "here" link opens the hosts file through the launcher as a local file URL and
    // shows no error.
    emit window->lblEdit->linkActivated(u"hosts"_s);
    ASSERT_EQ(launcher.urls.size(), 1);
    EXPECT_EQ(launcher.urls[0], QUrl::fromLocalFile(hosts));
    EXPECT_FALSE(window->lblError->isVisibleTo(window));
    delete window.data();
}

} // namespace
