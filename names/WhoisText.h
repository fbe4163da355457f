#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// Reading whois answers: lines, referrals, server labels, the line to show first and the network
// handles of an address registry's answer. Answers are outside data: every function takes any
// text and never assumes a line exists.
namespace Whois {

// The port of the whois service.
constexpr quint16 kPort = 43;

// An answer's bytes as text: UTF-8, or Latin-1 when they are not valid UTF-8, so no byte is lost.
QString decodeAnswer(QByteArrayView bytes);
// The same for each line on its own (up to and with its LF): one line that is not UTF-8 is read
// as Latin-1 without turning the rest of the answer into Latin-1 too.
QString decodeAnswerLines(QByteArrayView bytes);

// The line a query is sent as: the text up to its first line break (a query is one line), in
// UTF-8, followed by CR LF.
QByteArray queryLine(const QString& query);

// The lines of an answer, each character taken once: split at every LF, which is dropped; a CR
// stays at its line's end; the text after the last LF is one more line; a final LF adds no empty
// line; an empty answer gives one empty line.
QStringList SplitAnswerLines(const QString& answer);

// The most lines of an answer that are read; the rest is cut.
constexpr int kMaxAnswerLines = 20000;
// The bytes of the first maxLines lines of an answer; cut is set when more followed.
QByteArray firstLines(const QByteArray& bytes, int maxLines, bool* cut);
// The line that ends an answer cut after maxLines lines.
QString cutAnswerLine(int maxLines);

// The server a domain answer refers to: on the first line holding "Whois Server: " (in any case:
// registries write "Registrar WHOIS Server: "), the text after it up to a CR, without surrounding
// blanks. nullopt when no line holds the marker, or that line names no server.
std::optional<QString> domainReferral(const QStringList& lines);

// The server an address registry's answer refers to: on the first line holding "ReferralServer",
// the text after "whois://" (also found inside "rwhois://") up to a CR, or the whole line when
// "whois://" is missing, without a leading "//" and surrounding blanks. nullopt when no line holds
// the marker, or the server text is empty.
std::optional<QString> addressReferral(const QStringList& lines);

// A server to ask.
struct Endpoint {
    QString host;
    quint16 port = kPort;
    bool operator==(const Endpoint&) const = default;
};

// A server text from an answer as host and port: "host" (port 43) or "host:port". The host must be
// a dotted IPv4 address or a host name (labels of letters, digits and inner hyphens, 1..63
// characters each, 253 in all, a final label that is not all digits); the port a decimal number
// 1..65535. nullopt for anything else, so an answer can never make the program connect to a
// malformed target.
std::optional<Endpoint> parseServer(const QString& serverText);

// The label of a server in the status text: the upper-cased text between "whois." and the
// following ".net" ("whois.ripe.net" gives "RIPE"); everything after "whois." when ".net" does not
// follow; the whole text when "whois." does not occur.
QString serverLabel(const QString& serverText);

// Where the location memo shows an answer first: the caret at the start of the first line in
// which the upper-cased domain, the lower-cased domain or "egistrant" first occurs after the
// line's first character, the memo scrolled down by that line's index minus one (none for the
// first two lines); with no such line no caret, and scrolled down by the line count minus one.
struct MemoFocus {
    int caretLine = -1;
    int scrollLines = 0;
    bool operator==(const MemoFocus&) const = default;
};
MemoFocus memoFocus(const QStringList& lines, const QString& domain);

// One item of the focus-query menu: a network named in an address registry's answer.
struct FocusQueryItem {
    QString name; // "mnuFQ" + its number from 0
    QString caption; // the line's text before the blank in front of "(NET-"
    QString hint; // the handle: the text between the line's first "(" and the next ")"
    bool operator==(const FocusQueryItem&) const = default;
};
// An item for each line that holds "(NET-", in order (a CR at a line's end is not taken).
QList<FocusQueryItem> focusQueryItems(const QStringList& lines);

} // namespace Whois
