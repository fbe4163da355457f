// The e-mails' texts: the body of a rule's e-mail, the recipients, the message as it goes after
// DATA (headers, line ends, encodings, refused header values) and the server setting.
#include <gtest/gtest.h>

#include "RulesFixture.h"
#include "rules/RuleActions.h"
#include "rules/SmtpClient.h"
#include "rules/unSendMail.h"

namespace {

class MailTextTest : public RulesTest {
protected:
    // The message's body lines, CRLF taken off (the message ends with a line break).
    static QStringList bodyLines(const QByteArray& data)
    {
        // The body starts four bytes past the first CRLF CRLF. Since the message ends in CRLF, the
        // split leaves a final empty piece, which is checked and dropped.
        QStringList lines = QString::fromUtf8(data.mid(data.indexOf("\r\n\r\n") + 4)).split(u"\r\n"_s);
        EXPECT_TRUE(lines.last().isEmpty());
        lines.removeLast();
        return lines;
    }
    // The block keeps the last header's CRLF (+2) but not the blank line that ends the headers.
    static QByteArray headerBlock(const QByteArray& data) { return data.left(data.indexOf("\r\n\r\n") + 2); }
};

TEST_F(MailTextTest, TheBodyOfARuleEmailHasItsLinesInOrder)
{
    TRule rule;
    rule.sendEmailTo = u"a@example.org; b@example.org"_s;
    TConnection row;
    row.RemoteHost = u"bad.example"_s;
    row.RuleIcon = 10;
    AlertActionsDone done;
    done.email = AlertMail::Sent;
    const QDateTime when(QDate(2025, 12, 12), QTime(13, 5, 9));
    // The rule number is shown as given (#2), while the connection number is the row index plus
    // one (index 4 shows #5). The body joins its lines with bare CR, and each action entry ends in
    // CRLF.
    const QString body = BuildEmailBody({ rule, 2, row, 4, done }, when, QString());
    EXPECT_EQ(body,
        u"12/12/25 1:05:09 PM\r\rConnection has met rule criteria.\r\rConnection: #5 [bad.example]\r"
        u"Rule: #2\r\r\rActions taken: \r==================\r- Sent Email to a@example.org; b@example.org\r\n"_s);

    // As it arrives: one line per CR, CRLF or LF; with the status server running, its address last.
    const MailText text
        = BuildMailMessage(u"quorvel@host.example"_s, { u"a@example.org"_s }, u"Email Trigger"_s,
            BuildEmailBody({ rule, 2, row, 4, done }, when, StatusServerUrl(u"10.0.0.5"_s, 11131)), when);
    ASSERT_TRUE(text.ok()) << text.error.toStdString();
    EXPECT_EQ(bodyLines(text.data),
        (QStringList { u"12/12/25 1:05:09 PM"_s, QString(), u"Connection has met rule criteria."_s, QString(),
            u"Connection: #5 [bad.example]"_s, u"Rule: #2"_s, QString(), QString(), u"Actions taken: "_s,
            u"=================="_s, u"- Sent Email to a@example.org; b@example.org"_s, QString(),
            u"Server up at http://10.0.0.5:11131/"_s }));
}

TEST_F(MailTextTest, TheBodyListsWhatWasDoneAndNeverBreaksOnTheHostName)
{
    TRule rule;
    rule.sendEmailTo = u"a@example.org"_s;
    rule.killConn = true;
    rule.msgAlertTxt = u"Look"_s;
    rule.runProg = u"/usr/bin/true"_s;
    TConnection row;
    row.RemoteHost = u"evil\r\n.\r\nRCPT TO:<x@evil.test>"_s;
    row.RuleIcon = 1; // the kill failed
    AlertActionsDone done;
    done.email = AlertMail::Sent;
    done.ranProgram = true;
    // Actions are listed in a fixed order: the program, the e-mail, the kill (RuleIcon 1 reads as
    // a failed kill), then the alert.
    const QString body = BuildEmailBody({ rule, 0, row, 0, done }, m_now, QString());
    EXPECT_TRUE(
        body.endsWith(u"==================\r- Ran program /usr/bin/true\r\n- Sent Email to a@example.org\r\n"
                      u"- Couldn't kill connection!\r\n- Showed this Alert\r\n"_s))
        << body.toStdString();
    // Each CR or LF in the host becomes a blank, so "evil\r\n.\r\n" cannot put a lone "." line
    // into the message.
    EXPECT_TRUE(body.contains(u"Connection: #1 [evil  .  RCPT TO:<x@evil.test>]\r"_s)) << body.toStdString();
}

TEST_F(MailTextTest, TheMessageCarriesItsHeadersAndPlainLines)
{
    // The one-hour offset of the time zone appears as +0100 in the Date header.
    const QDateTime when(QDate(2025, 12, 12), QTime(13, 5, 9), QTimeZone(3600));
    const MailText text
        = BuildMailMessage(u"quorvel@host.example"_s, { u"a@example.org"_s, u"b@example.net"_s },
            u"Test Email"_s, u"This is a test email from Quorvel Professional 5.2."_s, when);
    ASSERT_TRUE(text.ok());
    // From and Sender are the same address, and To joins the recipients with ", ". Because the
    // text is pure ASCII with short lines, the encoding stays 7bit.
    EXPECT_EQ(headerBlock(text.data),
        QByteArray("From: quorvel@host.example\r\n"
                   "Sender: quorvel@host.example\r\n"
                   "To: a@example.org, b@example.net\r\n"
                   "Subject: Test Email\r\n"
                   "Date: 12 Dec 2025 13:05:09 +0100\r\n"
                   "MIME-Version: 1.0\r\n"
                   "Content-Type: text/plain; charset=utf-8\r\n"
                   "Content-Transfer-Encoding: 7bit\r\n"));
    EXPECT_EQ(bodyLines(text.data), QStringList { u"This is a test email from Quorvel Professional 5.2."_s });
}

TEST_F(MailTextTest, TextBeyondAsciiOrLongLinesGoesQuotedPrintable)
{
    // Both the non-ASCII letter and the 200-character line force quoted-printable on their own.
    const QString longLine = QString(200, u'x');
    const MailText text = BuildMailMessage(u"q@h.example"_s, { u"a@example.org"_s }, u"s"_s,
        u"Connection: #1 [m\u00fcnchen.example]\r"_s + longLine + u"\rend "_s, m_now);
    ASSERT_TRUE(text.ok());
    EXPECT_TRUE(text.data.contains("Content-Transfer-Encoding: quoted-printable\r\n"));
    const QStringList lines = bodyLines(text.data);
    // The letter "ü" is UTF-8 bytes C3 BC, so it is written as "=C3=BC".
    EXPECT_EQ(lines[0], u"Connection: #1 [m=C3=BCnchen.example]"_s);
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 76) << line.toStdString();
    // The long line comes back whole: soft breaks ("=" at the end) join it again.
    QString joined;
    for (const QString& line : lines.mid(1))
        joined += line.endsWith(u'=') ? line.chopped(1) : line + u'\n';
    EXPECT_EQ(joined, longLine + u"\nend=20\n"_s);
}

TEST_F(MailTextTest, HeaderValuesWithLineBreaksAreRefused)
{
    struct Case {
        const char* what;
        QString from;
        QStringList to;
        QString subject;
        const char16_t* error;
    };
    const Case cases[] = {
        { "host name with CR LF in the sender", u"quorvel@evil\r\nBcc: x@evil.test"_s, { u"a@example.org"_s },
            u"s"_s, u"the sender address holds a line break" },
        { "subject with LF", u"q@h.example"_s, { u"a@example.org"_s }, u"Rule\nBcc: x@evil.test"_s,
            u"the subject holds a line break" },
        { "recipient with CR", u"q@h.example"_s, { u"a@example.org\r"_s }, u"s"_s,
            u"the recipient list holds a line break" },
        { "control character", u"q@h.example"_s, { u"a@example.org"_s }, u"s\x01"_s,
            u"the subject holds a character that cannot stand in a mail header" },
        { "sender that is no address", u"quorvel"_s, { u"a@example.org"_s }, u"s"_s,
            u"the sender address \"quorvel\" is not an e-mail address" },
        { "no recipient", u"q@h.example"_s, {}, u"s"_s, u"there is no recipient address" },
    };
    // A refused message has ok() false, empty data and exactly the expected error text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MailText text = BuildMailMessage(c.from, c.to, c.subject, u"body"_s, m_now);
        EXPECT_FALSE(text.ok());
        EXPECT_TRUE(text.data.isEmpty());
        EXPECT_EQ(text.error, QString::fromUtf16(c.error));
    }
}

TEST_F(MailTextTest, RecipientsAreSplitTrimmedAndChecked)
{
    struct Case {
        QString text;
        QStringList addresses;
        QString error;
    };
    // Recipients are split on ';' and ',', trimmed, and stripped of empty parts. A part that is
    // not an address names itself in the error, with its CR and LF shown as blanks. When nothing
    // remains, the error says no recipient is present.
    const Case cases[] = {
        { u"a@example.org; b@example.org"_s, { u"a@example.org"_s, u"b@example.org"_s }, {} },
        { u" a@example.org ,b@example.org;;"_s, { u"a@example.org"_s, u"b@example.org"_s }, {} },
        { u"first.last+tag@mail.example.co.uk"_s, { u"first.last+tag@mail.example.co.uk"_s }, {} },
        { u"a@example.org; not an address"_s, { u"a@example.org"_s },
            u"\"not an address\" is not an e-mail address"_s },
        { u"a@example.org\r\nRCPT TO:<x@evil.test>"_s, {},
            u"\"a@example.org  RCPT TO:<x@evil.test>\" is not an e-mail address"_s },
        { u" ; , "_s, {}, u"there is no recipient address"_s },
        { QString(), {}, u"there is no recipient address"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const MailRecipients r = ParseRecipients(c.text);
        EXPECT_EQ(r.error, c.error);
        // Addresses are compared only for cases that parse without error.
        if (c.error.isEmpty()) {
            EXPECT_EQ(r.addresses, c.addresses);
        }
    }
}

TEST(MailAddress, OnlySimpleAddressesPass)
{
    // Only simple local@domain addresses pass: one '@', no leading or doubled dots, and no blanks,
    // quotes or brackets. The domain must be ASCII, made of letters, digits and hyphens, with no
    // label starting with a hyphen, no trailing dot and no IP literal. A single-label domain such
    // as localhost is accepted.
    const std::pair<const char16_t*, bool> cases[] = {
        { u"a@example.org", true },
        { u"a.b-c_d@sub.example.org", true },
        { u"o'hara@example.org", true },
        { u"user@localhost", true },
        { u"a@b@example.org", false },
        { u"@example.org", false },
        { u"a@", false },
        { u".a@example.org", false },
        { u"a..b@example.org", false },
        { u"a b@example.org", false },
        { u"<a@example.org>", false },
        { u"\"a\"@example.org", false },
        { u"a@exa mple.org", false },
        { u"a@-example.org", false },
        { u"a@example.org.", false },
        { u"a@10.0.0.1", false },
        { u"a@[10.0.0.1]", false },
        { u"a@ex_ample.org", false },
        { u"j\u00f6rg@example.org", false },
        { u"a@example.org\n", false },
    };
    for (const auto& [address, ok] : cases) {
        SCOPED_TRACE(QString::fromUtf16(address).toStdString());
        EXPECT_EQ(IsMailAddress(QString::fromUtf16(address)), ok);
    }
}

TEST(MailAddress, TheSenderIsTheProgramAtThisHost)
{
    // The trailing dot of the host is dropped, and a host that cannot form a valid address falls
    // back to localhost.
    EXPECT_EQ(MailSenderAddress(u"desk"_s), u"quorvel@desk"_s);
    EXPECT_EQ(MailSenderAddress(u"desk.lan."_s), u"quorvel@desk.lan"_s);
    // A name that cannot stand in an address is not used.
    EXPECT_EQ(MailSenderAddress(u"my desk"_s), u"quorvel@localhost"_s);
    EXPECT_EQ(MailSenderAddress(u"desk\r\nBcc: x"_s), u"quorvel@localhost"_s);
    EXPECT_EQ(MailSenderAddress(QString()), u"quorvel@localhost"_s);
}

TEST(SmtpServerSetting, HostPortAndSchemesAreTaken)
{
    struct Case {
        const char16_t* text;
        const char* url; // empty: refused
        const char16_t* shown;
    };
    // Surrounding blanks are trimmed. A bare host gets port 25, port 465 implies smtps, and smtps
    // alone implies 465. The scheme is matched regardless of case. Blanks inside, line breaks,
    // other schemes, user info, paths and ports above 65535 are refused.
    const Case cases[] = {
        { u"mail.example.org", "smtp://mail.example.org:25", u"mail.example.org:25" },
        { u" mail.example.org:587 ", "smtp://mail.example.org:587", u"mail.example.org:587" },
        { u"mail.example.org:465", "smtps://mail.example.org:465", u"mail.example.org:465" },
        { u"smtps://mail.example.org", "smtps://mail.example.org:465", u"mail.example.org:465" },
        { u"SMTP://mail.example.org:2525", "smtp://mail.example.org:2525", u"mail.example.org:2525" },
        { u"127.0.0.1:2525", "smtp://127.0.0.1:2525", u"127.0.0.1:2525" },
        { u"[::1]:2525", "smtp://[::1]:2525", u"[::1]:2525" },
        { u"", "", nullptr },
        { u"mail example.org", "", nullptr },
        { u"mail.exa\r\nmple.org", "", nullptr },
        { u"http://mail.example.org", "", nullptr },
        { u"user:pw@mail.example.org", "", nullptr },
        { u"mail.example.org/path", "", nullptr },
        { u"mail.example.org:99999", "", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        QString error;
        const std::optional<SmtpServerAddress> parsed = ParseSmtpServer(QString::fromUtf16(c.text), &error);
        // An empty url marks a case that must be refused with a non-empty error.
        if (!*c.url) {
            EXPECT_FALSE(parsed);
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        ASSERT_TRUE(parsed) << error.toStdString();
        EXPECT_EQ(parsed->url, QByteArray(c.url));
        EXPECT_EQ(parsed->shown, QString::fromUtf16(c.shown));
    }
}

} // namespace
