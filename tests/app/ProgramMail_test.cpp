// E-mail and banish as the running program does them: through its own wiring, with the system's
// TCP table replaced by a fake one, a real SMTP peer on the loopback interface (in one test a
// relay that offers STARTTLS with a self-signed certificate) and a hosts file of the test's own.
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "controls/listview/AdvListV.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "framework/InputBox.h"
#include "framework/MessageBox.h"
#include "platform/NetTables.h"
#include "rules/RuleText.h"
#include "rules/forms/frmAlert.h"
#include "rules/forms/frmBanish.h"
#include "rules/forms/frmSendMail.h"
#include "rules/unRules.h"
#include "rules/unSendMail.h"
#include "tests/support/QuietProgram.h"
#include "tests/support/SmtpPeer.h"
#include "tests/ui/MainWindowParts.h"
#include "ui/main/main.h"
#include "ui/MainStatusArea.h"

using namespace Qt::StringLiterals;
using MainWindowParts::listView;

namespace {

// Each test starts with a program whose system TCP table is a fake holding two rows to port 80,
// and its mail windows close shortly after a send ends.
class ProgramMailTest : public QuietProgramTest {
protected:
    void SetUp() override
    {
        for (int host = 1; host <= 2; ++host)
            source.tcp.rows.push_back(row(host, 80));
        // ASSERT_NO_FATAL_FAILURE stops SetUp when the start fails, so the next line never runs
        // against a program that did not start.
        ASSERT_NO_FATAL_FAILURE(startStored());
        // A short close delay lets the waits for program->mail().windows() to empty finish well
        // within their timeouts.
        program->mail().setCloseDelay(100);
    }
    void TearDown() override
    {
        // The base teardown runs first; then the input handler and the clock are put back, so no
        // test's fake input or fixed time reaches the next test.
        QuietProgramTest::TearDown();
        InputBox::setHandler(m_oldInput);
        Clock::resetClock();
    }
    // The main window's status text, without its leading blanks.
    QString statusText() const { return window->statusArea().panelText(0).trimmed(); }

    // The handler that was in place before a test installed its own; a test that sets none leaves
    // it default-constructed, and TearDown installs that.
    InputBox::Handler m_oldInput;
};

TEST_F(ProgramMailTest, ARulesEmailReachesTheServerOfTheSettings)
{
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    program->settings().set(&SettingsValues::smtpServer, peer.server());
    const QDateTime when(QDate(2025, 12, 12), QTime(13, 5, 9));
    // A fixed clock makes the body's first line predictable: RuleText::dateTime(when) for
    // 2025-12-12 13:05:09.
    Clock::setClockForTesting({ [when] { return when; }, {} });
    auto rule = std::make_unique<TRule>();
    rule->enabled = true;
    rule->ipTrig = u"127.0.0.2"_s;
    // Two addresses separated by "; " become two envelope recipients, and the To header joins them
    // with ", ".
    rule->sendEmailTo = u"ops@example.org; sec@example.org"_s;
    TRule* r = rule.get();
    RuleList().Add(std::move(rule));

    window->tb1Click(); // the refresh checks the rules
    // Waits up to 15 s for the peer to record a message; on failure the status text shows how far
    // the send got.
    ASSERT_TRUE(WaitUntil([&] { return !peer.messages().isEmpty(); }, 15000)) << statusText().toStdString();
    const SmtpPeer::Message got = peer.messages().first();
    EXPECT_EQ(got.to, (QStringList { u"ops@example.org"_s, u"sec@example.org"_s }));
    EXPECT_EQ(got.from, MailSenderAddress(program->facts().LocalHostName()));
    EXPECT_EQ(got.header(u"Subject"_s), u"Email Trigger"_s);
    EXPECT_EQ(got.header(u"To"_s), u"ops@example.org, sec@example.org"_s);
    const int row = ConnectionList()[0]->RemoteIP == u"127.0.0.2"_s ? 1 : 2;
    EXPECT_EQ(got.bodyLines(),
        (QStringList { RuleText::dateTime(when), QString(), u"Connection has met rule criteria."_s, QString(),
            u"Connection: #"_s + QString::number(row) + u" [127.0.0.2]"_s, u"Rule: #0"_s, QString(),
            QString(), u"Actions taken: "_s, u"=================="_s,
            u"- Sent Email to ops@example.org; sec@example.org"_s }));

    // The window says so, the status bar too, and the rule may mail again in 30 minutes.
    ASSERT_TRUE(WaitUntil([&] { return !r->EmailInFlight; }));
    EXPECT_EQ(statusText(), u"Mail delivered successfully!"_s);
    // With the 100 close delay set in SetUp, the mail window closes by itself within the 5 s wait.
    EXPECT_TRUE(WaitUntil([&] { return program->mail().windows().isEmpty(); }, 5000));
    // A second refresh within the 30 minutes sends nothing.
    window->tb1Click();
    // A predicate that is never true makes this a 300 ms pause, long enough for a wrongly repeated
    // send to reach the peer.
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(peer.messages().size(), 1);
}

TEST_F(ProgramMailTest, ARulesEmailThatFailsSaysWhyInTheStatusBar)
{
    // With no server set, the send fails before any connection; the reason goes both to the status
    // bar and to the mail window.
    program->settings().set(&SettingsValues::smtpServer, QString()); // none set
    auto rule = std::make_unique<TRule>();
    rule->enabled = true;
    rule->ipTrig = u"127.0.0.1"_s;
    rule->sendEmailTo = u"ops@example.org"_s;
    TRule* r = rule.get();
    RuleList().Add(std::move(rule));
    window->tb1Click();
    ASSERT_TRUE(WaitUntil([&] { return !r->EmailInFlight; }));
    EXPECT_EQ(statusText(), u"Mailing failed: no SMTP server is set"_s);
    // The failed send's window stays open and visible, unlike the delivered one that closes after
    // the delay.
    ASSERT_EQ(program->mail().windows().size(), 1);
    TfrmSendMail* mailWindow = program->mail().windows().first();
    EXPECT_TRUE(mailWindow->isVisible());
    EXPECT_EQ(mailWindow->lblStatus->text(), u"Mailing failed: no SMTP server is set"_s);
}

// Each case runs against a new peer and clears the rules and alerts first, so Items(0) is always
// this case's alert.
TEST_F(ProgramMailTest, TheAlertSaysWhatBecameOfTheRulesEmail)
{
    // The alert is made while the e-mail is on its way; once the send has ended, the alert (and
    // the alert window that shows it) says whether it went.
    struct Case {
        const char* what;
        QStringList peerArguments;
        // Written with "\n" as the alert window's label shows it; the alert list keeps CR LF, so
        // it is converted before comparing with Actions.
        QString ended; // the alert's e-mail line at the end (a prefix)
    };
    const Case cases[] = {
        { "delivered", {}, u"- Sent Email to ops@example.org\n"_s },
        { "refused", { u"--refuse"_s, u"ops@example.org"_s },
            u"- Couldn't send Email to ops@example.org: RCPT failed: 550"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpPeer peer(c.peerArguments);
        ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
        program->settings().set(&SettingsValues::smtpServer, peer.server());
        RuleList().Clear();
        AlertList().Clear();
        auto rule = std::make_unique<TRule>();
        rule->enabled = true;
        rule->ipTrig = u"127.0.0.2"_s;
        rule->sendEmailTo = u"ops@example.org"_s;
        // An alert text makes the rule show its alert, so frmAlert exists and is visible right
        // after the refresh.
        rule->msgAlertTxt = u"Mail rule"_s; // the alert window shows the new alert
        TRule* r = rule.get();
        RuleList().Add(std::move(rule));

        window->tb1Click();
        // The alert is made while the send is still running, so its e-mail line still reads
        // "Sending".
        ASSERT_EQ(AlertList().Count(), 1);
        EXPECT_EQ(
            AlertList().Items(0).Actions, u"- Sending Email to ops@example.org\r\n- Showed this Alert\r\n"_s);
        ASSERT_NE(frmAlert, nullptr);
        EXPECT_TRUE(frmAlert->isVisible());
        EXPECT_EQ(frmAlert->lblActionsTaken->text(),
            u"- Sending Email to ops@example.org\n- Showed this Alert\n"_s);

        ASSERT_TRUE(WaitUntil([&] { return !r->EmailInFlight; }, 15000)) << statusText().toStdString();
        // The send's outcome replaces the first line in place; the "Showed this Alert" line stays
        // last, as the next check confirms.
        EXPECT_TRUE(AlertList().Items(0).Actions.startsWith(QString(c.ended).replace(u"\n"_s, u"\r\n"_s)))
            << AlertList().Items(0).Actions.toStdString();
        EXPECT_TRUE(AlertList().Items(0).Actions.endsWith(u"\r\n- Showed this Alert\r\n"_s));
        EXPECT_TRUE(frmAlert->lblActionsTaken->text().startsWith(c.ended))
            << frmAlert->lblActionsTaken->text().toStdString();
        frmAlert->hide();
        // Closing the mail windows and waiting for the list to empty gives the next case a program
        // with no mail window left over.
        for (TfrmSendMail* mailWindow : program->mail().windows())
            mailWindow->close();
        ASSERT_TRUE(WaitUntil([&] { return program->mail().windows().isEmpty(); }, 5000));
    }
}

TEST_F(ProgramMailTest, ARelayWithASelfSignedCertificateGetsTheMailAndTheWindowSaysSo)
{
    // A local relay as Debian sets one up: STARTTLS offered with a self-signed certificate. No
    // user name is set, so the certificate's check does not stop the delivery.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cert = dir.filePath(u"cert.pem"_s);
    const QString key = dir.filePath(u"key.pem"_s);
    ASSERT_TRUE(SmtpPeer::makeCertificate(cert, key));
    // --tls makes the peer offer STARTTLS with the self-signed certificate made just above.
    SmtpPeer peer({ u"--tls"_s, cert, key });
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    program->settings().set(&SettingsValues::smtpServer, peer.server());
    // An empty user name is what lets the unverified certificate pass without stopping delivery.
    program->settings().set(&SettingsValues::smtpUsername, QString());
    // A long close delay keeps the window open long enough to check its certificate line.
    program->mail().setCloseDelay(60000); // the window stays to be read
    auto rule = std::make_unique<TRule>();
    rule->enabled = true;
    rule->ipTrig = u"127.0.0.2"_s;
    rule->sendEmailTo = u"ops@example.org"_s;
    TRule* r = rule.get();
    RuleList().Add(std::move(rule));

    window->tb1Click();
    ASSERT_EQ(program->mail().windows().size(), 1);
    // A QPointer, so the check at 571 notices if the window was deleted before its labels are
    // read.
    QPointer<TfrmSendMail> mailWindow = program->mail().windows().first();
    ASSERT_TRUE(WaitUntil([&] { return !r->EmailInFlight; }, 15000)) << statusText().toStdString();
    const QList<SmtpPeer::Message> got = peer.messages();
    ASSERT_EQ(got.size(), 1) << statusText().toStdString();
    // tls is true only when the message came over the STARTTLS-upgraded connection.
    EXPECT_TRUE(got[0].tls);
    EXPECT_EQ(got[0].to, QStringList { u"ops@example.org"_s });
    EXPECT_EQ(statusText(), u"Mail delivered successfully!"_s);
    ASSERT_TRUE(mailWindow);
    EXPECT_EQ(mailWindow->lblStatus->text(), u"Mail delivered successfully!"_s);
    EXPECT_TRUE(mailWindow->lblCertificate->isVisibleTo(mailWindow));
    EXPECT_EQ(mailWindow->lblCertificate->text(),
        u"The server's certificate was not verified (SSL certificate problem: self-signed certificate)."_s);
    EXPECT_TRUE(AlertList().Items(0).Actions.startsWith(u"- Sent Email to ops@example.org\r\n"_s));
    mailWindow->close();
}

TEST_F(ProgramMailTest, TheTestEmailGoesToTheTypedAddress)
{
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.errors().toStdString();
    program->settings().set(&SettingsValues::smtpServer, peer.server());
    QStringList asked;
    // The handler records the caption and prompt it was asked with, types the address and returns
    // true, as if OK was pressed.
    m_oldInput = InputBox::setHandler([&](const QString& caption, const QString& prompt, QString& value) {
        asked << caption + u'|' + prompt;
        value = u"me@example.org"_s;
        return true;
    });
    window->action(u"actTestEmail"_s)->trigger();
    EXPECT_EQ(asked, QStringList { u"Test Email|Send a test email to:"_s });
    ASSERT_TRUE(WaitUntil([&] { return !peer.messages().isEmpty(); }, 15000)) << statusText().toStdString();
    const SmtpPeer::Message got = peer.messages().first();
    EXPECT_EQ(got.to, QStringList { u"me@example.org"_s });
    EXPECT_EQ(got.header(u"Subject"_s), u"Test Email"_s);
    EXPECT_EQ(got.bodyLines(), QStringList { u"This is a test email from Quorvel Professional 5.2."_s });
    EXPECT_TRUE(WaitUntil([&] { return statusText() == u"Mail delivered successfully!"_s; }));

    // Cancelled: nothing is sent.
    InputBox::setHandler([](const QString&, const QString&, QString&) { return false; });
    window->action(u"actTestEmail"_s)->trigger();
    EXPECT_TRUE(WaitUntil([&] { return program->mail().windows().isEmpty(); }, 5000));
    EXPECT_EQ(peer.messages().size(), 1);
}

TEST_F(ProgramMailTest, BanishHostnameOffersTheSelectedRowAndWritesTheHostsFile)
{
    QFile hosts(home.hostsFile());
    ASSERT_TRUE(hosts.open(QIODevice::WriteOnly));
    // Written without a final newline; the expected content at 626 shows a newline added before
    // the appended entry.
    hosts.write("127.0.0.1 localhost");
    hosts.close();
    // Selecting the first row makes the banish window offer that row's host name.
    listView(window)->SetItemIndex(0);
    const QString host = window->listPane().selectedConnection()->RemoteHost;
    ASSERT_FALSE(host.isEmpty());
    window->action(u"actBanish"_s)->trigger();
    TfrmBanish* banish = window->findChild<TfrmBanish*>();
    ASSERT_NE(banish, nullptr);
    QPointer<TfrmBanish> alive = banish;
    EXPECT_TRUE(banish->isVisible());
    EXPECT_EQ(banish->edHostname->text(), host);
    // The offered name is fully selected, so typing replaces it at once.
    EXPECT_EQ(banish->edHostname->selectedText(), host);
    banish->edHostname->setText(u"ads.example.com"_s);
    banish->btnOK->click();
    ASSERT_TRUE(hosts.open(QIODevice::ReadOnly));
    EXPECT_EQ(hosts.readAll(), QByteArray("127.0.0.1 localhost\n0.0.0.0 ads.example.com\n"));
    // After OK the window removes itself; the QPointer turns null within 2 s.
    EXPECT_TRUE(WaitUntil([&] { return alive.isNull(); }, 2000));
}

TEST_F(ProgramMailTest, AutoKillWithBanishWritesTheHostName)
{
    QFile hosts(home.hostsFile());
    ASSERT_TRUE(hosts.open(QIODevice::WriteOnly));
    // Here the file already ends with a newline, and the expected content shows no blank line
    // inserted before the new entry.
    hosts.write("127.0.0.1 localhost\n");
    hosts.close();
    // The row's name as a lookup gave it.
    listView(window)->SetItemIndex(0);
    TConnection* selected = window->listPane().selectedConnection();
    ASSERT_NE(selected, nullptr);
    // Setting RemoteHost by hand stands for a finished name lookup, so the written entry uses this
    // name.
    selected->RemoteHost = u"tracker.example"_s;
    window->action(u"actAutoKillBanish"_s)->trigger();
    // One message box is recorded; its last line, after CR LF, names the banished host.
    ASSERT_EQ(boxes.lines.size(), 1);
    EXPECT_TRUE(boxes.lines[0].endsWith(u"\r\nBanish: tracker.example"_s)) << boxes.lines[0].toStdString();
    ASSERT_TRUE(hosts.open(QIODevice::ReadOnly));
    EXPECT_EQ(hosts.readAll(), QByteArray("127.0.0.1 localhost\n0.0.0.0 tracker.example\n"));
}

} // namespace
