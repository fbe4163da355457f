/*
 * Backs the lookup pages: it derives whois, finger and search inputs from an address and host
 * name, reads the online-tools list, formats DNS replies and runs simple IPv4 forward and reverse
 * lookups. TcpExchange carries one TCP request and answer on a TWSocket under connect, idle and
 * total timers and byte and line caps, splits the answer into lines and ends through finish(),
 * which emits ended. WhoisTool, FingerTool and HeadProbe each own one exchange and turn its
 * signals into memo lines and status-panel texts, emitting finished when it ends.
 */
#include "names/LookupTools.h"

#include <cstring>

#include <QFile>
#include <QFileInfo>

#include "core/ip_misc.h"
#include "core/stools.h"
#include "framework/IniFile.h"
#include "framework/NumberText.h"
#include "framework/SaveFile.h"
#include "framework/TextChars.h"
#include "names/DnsQuery.h"
#include "names/LookupThreadUnit.h"
#include "names/WSocket.h"
#include "names/WhoisText.h"
#include "platform/HostLookup.h"
#include "platform/Paths.h"
#include "platform/Resolver.h"

using namespace Qt::StringLiterals;

namespace LookupTools {

QStringList whoisServers()
{
    return { QString::fromUtf16(kArinServer), QString::fromUtf16(kRipeServer),
        QString::fromUtf16(kApnicServer), u"whois.lacnic.net"_s, u"whois.afrinic.net"_s,
        QString::fromUtf16(kRegistrarServer), u"whois.verisign-grs.com"_s, u"whois.iana.org"_s };
}

QString HostToEmail(const QString& hostName)
{
    QStringList labels = hostName.split(u'.');
    if (labels.size() > 3)
        labels = labels.mid(labels.size() - 3);
    QString text = labels.join(u'.');
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0)
        text[dot] = u'@';
    return text;
}

QString registrarQuery(const QString& hostName)
{
    // A name holding a letter is cut to its registrable domain; a text with no letter, such as a
    // dotted address, is queried as given.
    return ContainsLetter(hostName) ? GetRegistrableDomain(hostName) : hostName;
}

Prefill prefillFor(const QString& address, const QString& hostName)
{
    Prefill p;
    p.traceAddress = address;
    // The whois pair follows the same letter test: a name goes to kRegistrarServer as its
    // registrable domain, an address text to kArinServer; the other fields copy the host name or
    // the address unchanged.
    if (ContainsLetter(hostName)) {
        p.whoisQuery = GetRegistrableDomain(hostName);
        p.whoisServer = QString::fromUtf16(kRegistrarServer);
    } else {
        p.whoisQuery = address;
        p.whoisServer = QString::fromUtf16(kArinServer);
    }
    p.fingerQuery = HostToEmail(hostName);
    p.dnsQuery = hostName;
    p.webQuery = hostName;
    p.serverAddress = hostName;
    p.nbAddress = address;
    return p;
}

const QList<SearchPortal>& searchPortals()
{
    // Built once, on first call; every template holds the marker "1queryy", which webSearchUrl
    // replaces with the encoded query.
    static const QList<SearchPortal> portals = {
        { u"Google"_s, u"https://www.google.com/search?q=1queryy"_s },
        { u"Google Groups (USENET)"_s, u"https://groups.google.com/search?q=1queryy"_s },
        { u"Google News"_s, u"https://news.google.com/search?q=1queryy"_s },
        { u"Froogle"_s, u"https://www.google.com/search?tbm=shop&q=1queryy"_s },
        { u"Altavista"_s, u"https://search.yahoo.com/search?p=1queryy"_s },
        { u"MSN"_s, u"https://www.bing.com/search?q=1queryy"_s },
        { u"AOL Search"_s, u"https://search.aol.com/aol/search?q=1queryy"_s },
        { u"Ask Jeeves"_s, u"https://www.ask.com/web?q=1queryy"_s },
        { u"NorthernLight"_s, u"https://duckduckgo.com/?q=1queryy"_s },
        { u"Netcraft Website finder"_s,
            u"https://searchdns.netcraft.com/?restriction=site+contains&host=1queryy"_s },
        { u"Magazine articles"_s, u"https://scholar.google.com/scholar?q=1queryy"_s },
        { u"BoardReader"_s, u"https://boardreader.com/s/1queryy.html"_s },
    };
    return portals;
}

QUrl webSearchUrl(const QString& urlTemplate, const QString& query)
{
    // Everything outside the unreserved characters is percent-encoded, so "&", "=" or "/" in the
    // query cannot change the URL's structure; spaces then become "+": "a b&c" gives "a%20b%26c",
    // then "a+b%26c".
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(query));
    encoded.replace(u"%20"_s, u"+"_s);
    QString text = urlTemplate;
    text.replace(u"1queryy"_s, encoded);
    return QUrl(text, QUrl::StrictMode);
}

QList<OnlineTool> readOnlineTools(const QString& fileName, QString* problem)
{
    const IniFile ini(fileName);
    // A failed read is reported only through problem; the list is still built from whatever keys
    // the file gave, possibly none, in the order ini.keys returns them.
    if (problem && ini.loadOutcome().failed())
        *problem = u"Could not read "_s + fileName + u": "_s + ini.loadOutcome().reason;
    QList<OnlineTool> tools;
    const QString section = QString::fromUtf16(kOnlineToolsSection);
    for (const QString& key : ini.keys(section))
        tools.append({ key, ini.readString(section, key, QString()) });
    return tools;
}

QString onlineToolsFileToRead(const QString& ownFile)
{
    // Whatever the user's own is (a file, or something that cannot be read as one), it is the one
    // to read, so that a problem with it is told rather than passed over for the shipped list.
    const QFileInfo own(ownFile);
    // QFileInfo::exists follows links and is false for a dangling one, so isSymLink keeps such a
    // link as the file to read.
    if (own.exists() || own.isSymLink())
        return ownFile;
    return Paths::findShippedFile(QString::fromUtf16(kOnlineToolsFile));
}

bool provideOwnOnlineToolsFile(const QString& ownFile, QString* why)
{
    if (QFileInfo::exists(ownFile))
        return true;
    // With no shipped list found, the new file holds only the section header, giving an empty tool
    // list.
    QByteArray list = "[" + QString::fromUtf16(kOnlineToolsSection).toUtf8() + "]\n";
    const QString shipped = Paths::findShippedFile(QString::fromUtf16(kOnlineToolsFile));
    if (!shipped.isEmpty()) {
        QFile file(shipped);
        // A list of a few lines: more than a megabyte is not one.
        if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024) {
            if (why)
                *why = u"the shipped list "_s + shipped + u" cannot be read"_s;
            return false;
        }
        list = file.readAll();
    }
    // Written atomically with mode 0600, readable and writable by the owner only; why receives the
    // reason on failure.
    return SaveFile::writeAtomically(ownFile, list, 0600, why);
}

QUrl onlineToolUrl(const OnlineTool& tool)
{
    const QString url = tool.url.trimmed();
    return QUrl(url.isEmpty() ? QString::fromUtf16(kOnlineToolFallback) : url);
}

// ----- DNS page -----

void addCappedLine(QStringList& lines, const QString& line)
{
    // Lines are dropped from the front while more than kDnsMemoLines remain, then the new one is
    // added, so afterwards the list holds at most kDnsMemoLines + 1 lines, the newest last.
    while (lines.size() > kDnsMemoLines)
        lines.removeFirst();
    lines.append(line);
}

namespace {

    QString num(qint64 value)
    {
        return QString::number(value);
    }

} // namespace

QStringList dnsReplyLines(TDnsQuery& q, quint16 error)
{
    QStringList out;
    // A non-zero error gives the single line "Error #n" and nothing is read from q.
    if (error != 0) {
        out << u"Error #"_s + num(error);
        return out;
    }
    out << u"ID                 : "_s + num(q.ResponseID())
        << u"ResponseCode       : "_s + num(q.ResponseCode())
        << u"OpCode             : "_s + num(q.ResponseOpCode())
        << u"Authoritative      : "_s + num(q.ResponseAuthoritative())
        << u"Truncation         : "_s + num(q.ResponseTruncation())
        << u"RecursionAvailable : "_s + num(q.ResponseRecursionAvailable())
        << u"QDCount            : "_s + num(q.QDCount()) << u"ANCount            : "_s + num(q.ANCount())
        << u"NSCount            : "_s + num(q.NSCount()) << u"ARCount            : "_s + num(q.ARCount())
        << u"ResponseLen        : "_s + num(q.ResponseLen()) << u"QuestionName       : "_s + q.QuestionName()
        << u"QuestionType       : "_s + num(q.QuestionType())
        << u"QuestionClass      : "_s + num(q.QuestionClass()) << QString();

    DnsRecord rec;
    // Records of type 2 and 15 are listed here on their own and appear again in the full pass
    // below, the type 15 ones there with their preference.
    for (int i = 0; i < q.AnswerCountOfType(2); ++i) {
        q.GetAnswerRecord(2, i, rec);
        out << u" Nameserver: "_s + rec.DomainName << QString();
    }
    for (int i = 0; i < q.AnswerCountOfType(15); ++i) {
        q.GetAnswerRecord(15, i, rec);
        out << u" MailExchange: "_s + rec.Exchange << QString();
    }
    // The count for type 0 is taken once; records whose Found is false are skipped, and a type the
    // switch does not name still yields its "Item for" line and an empty line.
    const int all = q.AnswerCountOfType(0);
    for (int i = 0; i < all; ++i) {
        q.GetAnswerRecord(0, i, rec);
        if (!rec.Found)
            continue;
        out << u"Item for: "_s + rec.Name;
        switch (rec.Type) {
        case 1:
            out << u" DnsQueryA:    "_s + rec.IPText;
            break;
        case 2:
            out << u" Nameserver:   "_s + rec.DomainName;
            break;
        case 3:
        case 4:
        case 7:
            out << u" Answer:       "_s + rec.DomainName;
            break;
        case 5:
            out << u" Cname:        "_s + rec.DomainName;
            break;
        case 8:
            out << u" MGMName:      "_s + rec.DomainName;
            break;
        case 9:
            out << u" NewName:      "_s + rec.DomainName;
            break;
        case 12:
            out << u" PTRName:      "_s + rec.DomainName;
            break;
        case 13:
            // The record's two texts, as the decoder reads them (not its first bytes as numbers).
            out << u" HInfo:         CPU="_s + rec.HInfoCPU + u" OS="_s + rec.HInfoOS;
            break;
        case 14:
            out << u" MInfo r:      "_s + rec.RMailBx + u" MInfo re:     "_s + rec.EMailBx;
            break;
        case 15:
            out << u" MailExchange: "_s + rec.Exchange + u' ' + num(rec.Preference);
            break;
        case 16:
            out << u" TXT:          "_s + rec.DomainName;
            break;
        case 28:
            out << u" AAAA (ipv6):  "_s + rec.AAAAText;
            break;
        default:
            break;
        }
        out << QString();
    }
    return out;
}

QString simpleAddressLine(const QString& hostName, const CancelFlag* cancel)
{
    // IPv4 only and with no deadline: only the cancel flag, when given, ends a slow resolve early.
    // Only the first address is shown; one that does not convert to IPv4 falls to the not-found
    // line.
    const HostLookup::Result found = HostLookup::resolve(
        hostName.trimmed(), 0, HostLookup::Family::IPv4, QDeadlineTimer(QDeadlineTimer::Forever), cancel);
    if (found.status == HostLookup::Result::Status::Ok) {
        if (const auto ip = HostLookup::ipv4Of(found.addresses.front()))
            return u"IP      : "_s + IPToStr(*ip);
    }
    // The resolver's "no address" is never shown as an address.
    return u"IP      : not found ("_s + found.errorText + u')';
}

QString simpleHostNameLine(const QString& address)
{
    const std::optional<quint32> ip = DottedToIP(address.trimmed());
    if (!ip)
        return u"Hostname: not found (not an IPv4 address)"_s;
    QString why;
    const std::optional<QByteArray> name = Resolver::reverseName(*ip, &why);
    // The decoded name is sanitised before the empty test, so a name made only of removed
    // characters is reported as not found, with the resolver's reason or "no name".
    const QString shown = name ? sanitizeHostName(Resolver::decodeHostName(*name)) : QString();
    if (shown.isEmpty())
        return u"Hostname: not found ("_s + (why.isEmpty() ? u"no name"_s : why) + u')';
    return u"Hostname: "_s + shown;
}

// ----- TcpExchange -----

QString answerLineText(const QByteArray& line)
{
    return memoLineText(Whois::decodeAnswer(line));
}

QStringList answerLineTexts(const QList<QByteArray>& lines)
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const QByteArray& line : lines)
        texts.append(answerLineText(line));
    return texts;
}

TcpExchange::TcpExchange(QObject* parent)
    : QObject(parent)
{
    // Each timer is single-shot and ends the exchange through finish(): the connect timer as
    // ConnectFailed, the idle and total ones as TimedOut; a totalTimeoutMs of 1500 reads "1.5
    // seconds".
    m_connectTimer.setSingleShot(true);
    m_idleTimer.setSingleShot(true);
    m_totalTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this,
        [this] { finish(End::ConnectFailed, WSocketErrorDesc(10060)); });
    connect(&m_idleTimer, &QTimer::timeout, this,
        [this] { finish(End::TimedOut, u"The server sent nothing for too long"_s); });
    connect(&m_totalTimer, &QTimer::timeout, this, [this] {
        finish(End::TimedOut,
            u"The answer took longer than "_s + QString::number(m_limits.totalTimeoutMs / 1000.0)
                + u" seconds"_s);
    });
}

TcpExchange::~TcpExchange()
{
    // Disconnecting first keeps the socket's signals from reaching this object while it is
    // destroyed; only a socket still in use is deleted here, an ended one having been handed to
    // m_spent.
    if (m_socket) {
        m_socket->disconnect(this);
        delete m_socket.data();
    }
}

void TcpExchange::start(const QString& host, quint16 port, const QByteArray& request)
{
    // A running exchange is ended as Cancelled first, so its ended signal comes before this one
    // begins; all per-answer counters are then reset.
    if (m_socket)
        finish(End::Cancelled, QString());
    m_request = request;
    m_pending.clear();
    m_received = 0;
    m_lines = 0;
    m_connected = false;
    auto* socket = new TWSocket;
    m_socket = socket;
    // One read per readiness event: the event loop runs between the steps of a long answer.
    socket->SetComponentOptions(socket->ComponentOptions() | wsoNoReceiveLoop);
    connect(socket, &TCustomWSocket::OnSessionConnected, this,
        [this](TCustomWSocket*, quint16 error) { sessionConnected(error); });
    connect(socket, &TCustomWSocket::OnDataAvailable, this,
        [this](TCustomWSocket*, quint16) { dataAvailable(); });
    connect(socket, &TCustomWSocket::OnSessionClosed, this,
        [this](TCustomWSocket*, quint16 error) { sessionClosed(error); });
    // The socket's last error code, when non-zero, gives the message; an error before the session
    // connected counts as ConnectFailed, after it as Broken.
    connect(socket, &TCustomWSocket::OnError, this, [this](TCustomWSocket*, const QString& msg) {
        const int code = m_socket ? m_socket->LastError() : 0;
        const QString text = code != 0 ? WSocketErrorDesc(code) : msg;
        finish(m_connected ? End::Broken : End::ConnectFailed, text);
    });
    // Both timers run before Connect, so even a connect that never answers ends; a setup step that
    // throws ends the exchange at once as ConnectFailed.
    m_connectTimer.start(m_limits.connectTimeoutMs);
    m_totalTimer.start(m_limits.totalTimeoutMs);
    try {
        socket->SetProto(u"tcp"_s);
        socket->SetPort(QString::number(port));
        socket->SetAddr(host);
        socket->Connect();
    } catch (const std::exception& e) {
        finish(End::ConnectFailed, QString::fromUtf8(e.what()));
    }
}

void TcpExchange::cancel()
{
    if (m_socket)
        finish(End::Cancelled, QString());
}

void TcpExchange::sessionConnected(quint16 error)
{
    // A null socket means the exchange has already ended, and the event is ignored; the same guard
    // opens dataAvailable and sessionClosed.
    if (!m_socket)
        return;
    if (error != 0) {
        finish(End::ConnectFailed, WSocketErrorDesc(error));
        return;
    }
    m_connected = true;
    m_connectTimer.stop();
    m_idleTimer.start(m_limits.idleTimeoutMs);
    // A slot on connected may delete or end this exchange, so the request is sent only when the
    // object and a socket remain; an empty request sends nothing.
    QPointer<TcpExchange> self(this);
    emit connected();
    if (self && m_socket && !m_request.isEmpty())
        m_socket->Send(m_request);
}

bool TcpExchange::take(const QByteArray& bytes)
{
    // Only the room left under maxBytes is kept: with maxBytes 100, 90 received and a 25-byte
    // chunk, 10 bytes are appended, m_received becomes 100 and false reports the loss.
    const qsizetype room = qMax<qsizetype>(m_limits.maxBytes - m_received, 0);
    m_pending.append(bytes.left(room));
    m_received += qMin(bytes.size(), room);
    return bytes.size() <= room;
}

void TcpExchange::dataAvailable()
{
    if (!m_socket)
        return;
    // One bounded step; what waits beyond it is read in the next turn of the event loop.
    QByteArray chunk(kReadStep, Qt::Uninitialized);
    // A result of zero or less reads nothing and leaves the timers as they are; only arrived bytes
    // restart the idle timer.
    const int n = m_socket->Receive(chunk.data(), kReadStep);
    if (n <= 0)
        return;
    chunk.truncate(n);
    m_idleTimer.start(m_limits.idleTimeoutMs);
    const bool allTaken = take(chunk);
    // bytesRead and linesRead slots may delete or end the exchange, so each emit is followed by a
    // guard; the lines that fit are delivered before a cut answer ends as TooLarge.
    QPointer<TcpExchange> self(this);
    emit bytesRead(m_received);
    if (!self || !m_socket || !deliverLines(false))
        return;
    if (!allTaken)
        finish(End::TooLarge,
            u"The rest of the answer was cut: it is larger than "_s + FormatCount(quint64(m_limits.maxBytes))
                + u" bytes"_s);
}

bool TcpExchange::deliverLines(bool flushPartial)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    bool tooMany = false;
    // Splits complete LF-ended lines off the front of m_pending, dropping one trailing CR:
    // "a\r\nb\nc" yields "a" and "b" and leaves "c". The limit is tested before each line, so once
    // maxLines are delivered the next complete line ends the exchange.
    for (;;) {
        const qsizetype lf = m_pending.indexOf('\n', start);
        if (lf < 0)
            break;
        if (m_lines >= m_limits.maxLines) {
            tooMany = true;
            break;
        }
        QByteArray line = m_pending.mid(start, lf - start);
        start = lf + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
        ++m_lines;
    }
    m_pending.remove(0, start);
    // On close the unended rest becomes the last line, under the same line limit.
    if (flushPartial && !tooMany && !m_pending.isEmpty()) {
        if (m_lines >= m_limits.maxLines) {
            tooMany = true;
        } else {
            QByteArray line = m_pending;
            if (line.endsWith('\r'))
                line.chop(1);
            lines.append(line);
            ++m_lines;
            m_pending.clear();
        }
    }
    QPointer<TcpExchange> self(this);
    if (!lines.isEmpty())
        emit linesRead(lines);
    // False tells the caller to stop: the exchange was destroyed, ended by a slot, or ended here
    // for too many lines.
    if (!self || !m_socket)
        return false;
    if (tooMany) {
        finish(End::TooLarge, Whois::cutAnswerLine(m_limits.maxLines));
        return false;
    }
    return true;
}

void TcpExchange::sessionClosed(quint16 error)
{
    if (!m_socket)
        return;
    // A close before the session connected is a connect failure; a close carrying error 0 is
    // described with code 10061 instead.
    if (!m_connected) {
        finish(End::ConnectFailed, WSocketErrorDesc(error != 0 ? error : 10061));
        return;
    }
    // What is still waiting belongs to the answer: read in bounded pieces, within the limits.
    bool allTaken = true;
    for (;;) {
        QByteArray rest(kReadStep, Qt::Uninitialized);
        const int n = m_socket->Receive(rest.data(), kReadStep);
        if (n <= 0)
            break;
        rest.truncate(n);
        if (!take(rest)) {
            allTaken = false;
            break;
        }
    }
    if (!deliverLines(true))
        return;
    if (!allTaken)
        finish(End::TooLarge,
            u"The rest of the answer was cut: it is larger than "_s + FormatCount(quint64(m_limits.maxBytes))
                + u" bytes"_s);
    else if (error == 0)
        finish(End::Closed, QString());
    else
        finish(End::Broken, WSocketErrorDesc(error));
}

void TcpExchange::finish(End end, const QString& message)
{
    m_connectTimer.stop();
    m_idleTimer.stop();
    m_totalTimer.stop();
    // The socket is detached before anything else, so a reentrant call or a late event sees the
    // exchange as ended; it is handed to m_spent rather than deleted, as finish may run inside one
    // of the socket's own signals.
    if (TWSocket* socket = m_socket.data()) {
        m_socket = nullptr;
        socket->disconnect(this);
        try {
            if (socket->State() != wsClosed)
                socket->Abort();
        } catch (const std::exception&) {
            // The socket is closed either way.
        }
        m_spent.reset(socket);
    }
    m_pending.clear();
    // ended is emitted last, with the exchange fully reset, so a slot may start a new one at once.
    emit ended(end, message);
}

// ----- Whois -----

WhoisTool::WhoisTool(QObject* parent)
    : QObject(parent)
{
    connect(&m_exchange, &TcpExchange::connected, this, [this] {
        m_count = 0;
        emit memoLines({ u">> Connected."_s, QString() });
        emit status(0, u"Connected"_s);
        emit status(0, u"Query sent, waiting for response..."_s);
    });
    // The first bytes mark work as started, so onEnded shows "Work end"; panel 1 shows the raw
    // byte total, while m_count sums line lengths without line ends, so panel 2 can read less.
    connect(&m_exchange, &TcpExchange::bytesRead, this, [this](qint64 total) {
        if (!m_workStarted) {
            m_workStarted = true;
            emit status(1, u"Workb: 0"_s);
        }
        emit status(1, QString::number(total) + u" bytes "_s);
    });
    connect(&m_exchange, &TcpExchange::linesRead, this, [this](const QList<QByteArray>& lines) {
        for (const QByteArray& line : lines)
            m_count += line.size();
        emit memoLines(answerLineTexts(lines));
        emit status(0, u"Reading data..."_s);
        emit status(2, FormatCount(quint64(m_count)) + u" bytes received"_s);
    });
    connect(&m_exchange, &TcpExchange::ended, this, &WhoisTool::onEnded);
}

std::optional<std::pair<QString, quint16>> WhoisTool::parseServerText(const QString& serverText)
{
    const QString text = serverText.trimmed();
    const qsizetype colon = text.indexOf(u':');
    const QString host = colon < 0 ? text : text.left(colon).trimmed();
    if (host.isEmpty())
        return std::nullopt;
    quint16 port = Whois::kPort;
    if (colon >= 0) {
        const QString portText = text.mid(colon + 1).trimmed();
        bool ok = false;
        const uint value = portText.toUInt(&ok, 10);
        if (!ok || value == 0 || value > 65535 || portText.startsWith(u'+'))
            return std::nullopt;
        port = quint16(value);
    }
    return std::make_pair(host, port);
}

bool WhoisTool::start(const QString& serverText, const QString& query)
{
    const auto server = parseServerText(serverText);
    if (!server)
        return false;
    m_count = 0;
    m_workStarted = false;
    emit status(0, u"Connecting..."_s);
    m_exchange.start(server->first, server->second, Whois::queryLine(query));
    return true;
}

void WhoisTool::stop()
{
    m_exchange.cancel();
}

void WhoisTool::onEnded(TcpExchange::End end, const QString& message)
{
    if (m_workStarted)
        emit status(1, u"Work end"_s);
    QStringList lines;
    // An ERROR line is added for every end but Closed and Cancelled, and the closing lines are
    // left out when no connection was made; all three panels are cleared before panel 0 reads
    // Disconnected.
    if (end != TcpExchange::End::Closed && end != TcpExchange::End::Cancelled)
        lines << u"ERROR: "_s + message;
    for (int panel = 0; panel < 3; ++panel)
        emit status(panel, QString());
    if (end != TcpExchange::End::ConnectFailed)
        lines << u">> Closing connection..."_s << QString() << u">> Disconnected."_s;
    emit memoLines(lines);
    emit status(0, u"Disconnected"_s);
    m_count = 0;
    m_workStarted = false;
    emit finished();
}

// ----- Finger -----

FingerTool::FingerTool(QObject* parent)
    : QObject(parent)
{
    connect(&m_exchange, &TcpExchange::connected, this, [this] {
        emit memoLines({ u">> Connected."_s, u"Connected."_s });
        emit status(0, u"Connected."_s);
    });
    connect(&m_exchange, &TcpExchange::linesRead, this, [this](const QList<QByteArray>& lines) {
        for (const QByteArray& line : lines)
            m_count += line.size();
        emit memoLines(answerLineTexts(lines));
        emit status(2, FormatCount(quint64(m_count)) + u" bytes received"_s);
    });
    connect(&m_exchange, &TcpExchange::ended, this, &FingerTool::onEnded);
}

QByteArray FingerTool::request(const QString& user, bool verbose)
{
    // Only the first line of the user text is sent, cut at the first LF and then the first CR, so
    // the text cannot add lines to the request: "bob\nx" sends "bob".
    QByteArray bytes = user.section(u'\n', 0, 0).section(u'\r', 0, 0).toUtf8();
    if (verbose)
        bytes += " /W";
    bytes += "\n\r\r\n";
    return bytes;
}

bool FingerTool::start(const QString& query, bool verbose)
{
    const qsizetype at = query.indexOf(u'@');
    if (at < 0)
        return false;
    const QString user = query.left(at);
    const QString host = query.mid(at + 1).left(200).trimmed();
    m_count = 0;
    m_exchange.start(host, m_port, request(user, verbose));
    return true;
}

void FingerTool::onEnded(TcpExchange::End end, const QString& message)
{
    // Only a connect failure prints an ERROR line; it blanks all three panels, where the other
    // ends set panel 0 to Disconnected.
    if (end == TcpExchange::End::ConnectFailed) {
        emit memoLines({ QString(), u"ERROR: "_s + message });
        for (int panel = 0; panel < 3; ++panel)
            emit status(panel, QString());
    } else {
        // Read errors end the answer without a word; a limit of ours says which one ended it.
        QStringList lines;
        if (end == TcpExchange::End::TimedOut || end == TcpExchange::End::TooLarge)
            lines << u">> "_s + message;
        lines << u">> Disconnected."_s;
        emit memoLines(lines);
        emit status(0, u"Disconnected"_s);
    }
    m_count = 0;
    emit finished();
}

// ----- HEAD probe -----

HeadProbe::HeadProbe(QObject* parent)
    : QObject(parent)
{
    connect(&m_exchange, &TcpExchange::connected, this, [this] {
        m_count = 0;
        emit memoLines({ u">> Sending query..."_s, QString(), QString() });
        emit status(0, u"Waiting for data..."_s);
    });
    connect(&m_exchange, &TcpExchange::linesRead, this, [this](const QList<QByteArray>& lines) {
        for (const QByteArray& line : lines)
            m_count += line.size();
        emit memoLines(answerLineTexts(lines));
        emit status(2, FormatCount(quint64(m_count)) + u" bytes "_s);
    });
    connect(&m_exchange, &TcpExchange::ended, this, &HeadProbe::onEnded);
}

void HeadProbe::start(const QString& address)
{
    m_count = 0;
    m_exchange.start(address.trimmed(), m_port, QByteArray(kRequest));
}

void HeadProbe::onEnded(TcpExchange::End end, const QString& message)
{
    QStringList lines;
    if (end == TcpExchange::End::ConnectFailed) {
        // A connect message spanning several lines gets ">> " before each: "a\nb" gives ">> a" and
        // ">> b".
        QString text = message;
        text.replace(u"\n"_s, u"\n>> "_s);
        lines << QString(u">> "_s + text).split(u'\n');
    } else {
        if (end == TcpExchange::End::TimedOut || end == TcpExchange::End::TooLarge)
            lines << u">> "_s + message;
        emit status(0, end == TcpExchange::End::Closed ? u"Done"_s : u"Error."_s);
    }
    emit status(0, u"Disconnected"_s);
    lines << QString() << u">> Disconnected."_s;
    emit memoLines(lines);
    if (end == TcpExchange::End::ConnectFailed) {
        for (int panel = 0; panel < 3; ++panel)
            emit status(panel, QString());
    }
    m_count = 0;
    emit finished();
}

} // namespace LookupTools
