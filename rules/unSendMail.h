#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

struct RuleEmail;

// The e-mails of the rules and the test e-mail: the sender, the recipients, the body of a rule's
// e-mail and the message as it goes to the SMTP server. Sending is SmtpClient's.

// The subject of a rule's e-mail and of the test e-mail, and the test e-mail's body.
inline constexpr char16_t kRuleEmailSubject[] = u"Email Trigger";
inline constexpr char16_t kTestEmailSubject[] = u"Test Email";
// "This is a test email from Quorvel Professional 5.2."
QString TestEmailBody();

// The program's sender address: "quorvel@" + the local host name, or "quorvel@localhost" when that
// name cannot stand in an address.
QString MailSenderAddress(const QString& localHostName);

// A simple addr-spec: a dot-atom local part, "@", a domain of host-name labels; ASCII only, no
// blanks, quotes, brackets or control characters; at most 254 characters.
bool IsMailAddress(const QString& address);

// The recipients of a text such as "a@example.org; b@example.org": split on ";" and ",", trimmed,
// empty parts dropped. error names the first part that is not an address, or says there is none.
struct MailRecipients {
    QStringList addresses;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
MailRecipients ParseRecipients(const QString& text);

// The address of the HTTP status server for the last line of a rule's e-mail:
// "http://" + address + ":" + port + "/".
QString StatusServerUrl(const QString& localAddress, int port);

// The body of a rule's e-mail, lines separated by CR (the message makes them CRLF):
// the date and time (short date, a blank, long time), an empty line, "Connection has met rule
// criteria.", an empty line, "Connection: #" + (row position + 1) + " [" + host + "]",
// "Rule: #" + number, two empty lines, "Actions taken: ", "==================", the action lines
// of the alert (each ended by CRLF), then "\rServer up at " + serverUrl when the status server
// runs (serverUrl not empty). The host is made one line first.
QString BuildEmailBody(const RuleEmail& mail, const QDateTime& now, const QString& serverUrl);

// The message as it goes after DATA: From, Sender, To, Subject, Date (RFC 5322), MIME-Version,
// Content-Type text/plain; charset=utf-8, Content-Transfer-Encoding (7bit for ASCII text whose lines
// fit, else quoted-printable), a blank line and the body with every line break (CR, LF or CRLF) as
// CRLF. The SMTP client dot-stuffs it. Header values must be printable ASCII: a line break (a host
// name with CR LF in it, say) or any other control character is refused, so nothing can add a
// header or end the message early; error then says which value.
struct MailText {
    QByteArray data;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
MailText BuildMailMessage(const QString& from, const QStringList& to, const QString& subject,
    const QString& body, const QDateTime& date);
