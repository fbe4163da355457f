#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include "names/WSocket.h"
#include "names/WhoisText.h"

class CancelFlag;
class TDnsQuery;

// What the main window's lookup items ask of the lookup tools window.
enum class LookupCommand {
    TraceRoute,
    NbLookup,
    Arin,
    Ripe,
    Apnic,
    NetworkSolutions,
    Other,
};

// The engines of the lookup tools window: whois, finger and the web-server version probe as
// asynchronous exchanges on the GUI thread's event loop (no nested loop, no blocking wait), the
// DNS page's text, the web-search address, the online tools list and the fields a lookup opens
// with. Nothing here touches a widget: the window shows what the signals say.
namespace LookupTools {

// The servers the tools name.
inline constexpr char16_t kArinServer[] = u"whois.arin.net";
inline constexpr char16_t kRipeServer[] = u"whois.ripe.net";
inline constexpr char16_t kApnicServer[] = u"whois.apnic.net";
inline constexpr char16_t kRegistrarServer[] = u"whois.networksolutions.com";
// The whois servers the server box lists, in order.
QStringList whoisServers();

// The last three dot-separated labels of a host name (all of it with fewer), the first remaining
// "." replaced by "@": "www.example.com" -> "www@example.com", "example.com" -> "example@com".
QString HostToEmail(const QString& hostName);

// What ShowLookupTools puts in the tools' fields for an address and its host name.
struct Prefill {
    QString traceAddress;
    QString whoisQuery;
    QString whoisServer;
    QString fingerQuery;
    QString dnsQuery;
    QString webQuery;
    QString serverAddress;
    QString nbAddress;
    bool operator==(const Prefill&) const = default;
};
Prefill prefillFor(const QString& address, const QString& hostName);
// The whois query of the NetworkSolutions item: the registrable domain of a host name that holds
// a letter, else the text itself.
QString registrarQuery(const QString& hostName);

// ----- Web search -----
struct SearchPortal {
    QString name;
    QString urlTemplate; // "1queryy" marks where the query goes
};
// The twelve portals, in the order the window lists them.
const QList<SearchPortal>& searchPortals();
// The template with "1queryy" replaced by the query, percent-encoded (blanks as "+"), so no
// character of the query can end the parameter or add another.
QUrl webSearchUrl(const QString& urlTemplate, const QString& query);

// ----- Online tools -----
inline constexpr char16_t kOnlineToolsFile[] = u"OnlineTools.ini";
inline constexpr char16_t kOnlineToolsSection[] = u"OnlineTools";
// Opened for a tool whose line gives no address.
inline constexpr char16_t kOnlineToolFallback[] = u"https://www.google.com/";
struct OnlineTool {
    QString name;
    QString url;
    bool operator==(const OnlineTool&) const = default;
};
// The tools of section "OnlineTools" of the file, in file order. None when it cannot be read:
// then problem (when given) says which file and why; a missing file is no problem.
QList<OnlineTool> readOnlineTools(const QString& fileName, QString* problem = nullptr);
// The online tools file to read: the user's own when there is one, else the list shipped with the
// program (Paths::findShippedFile); empty when neither is there.
QString onlineToolsFileToRead(const QString& ownFile);
// Makes the user's own online tools file, for editing, when there is none: a copy of the shipped
// list, or only the section's heading when none is shipped (mode 0600). False, with why, when it
// cannot be written; true at once when it exists.
bool provideOwnOnlineToolsFile(const QString& ownFile, QString* why = nullptr);
// The address a tool opens: its own, or the fallback when it has none.
QUrl onlineToolUrl(const OnlineTool& tool);

// ----- DNS page -----
// The memo of the DNS page holds at most this many lines before one more is added.
constexpr int kDnsMemoLines = 200;
// Adds a line to lines, first dropping the oldest while there are more than kDnsMemoLines.
void addCappedLine(QStringList& lines, const QString& line);
// The memo lines of a finished DNS query: "Error #" + code, or the header, the name servers and
// mail exchangers, then every record.
QStringList dnsReplyLines(TDnsQuery& query, quint16 error);
// The "Simple" query's line for a host name: "IP      : " + its first IPv4 address, or, when the
// resolver finds none, "IP      : not found (" + the resolver's reason + ")". Blocks until the
// resolver answers or cancel is raised (a worker thread's job).
QString simpleAddressLine(const QString& hostName, const CancelFlag* cancel);
// The "Simple" query's line for an address: "Hostname: " + its name, cleaned as the name cache
// cleans names, or "Hostname: not found (" + the reason + ")". Blocks.
QString simpleHostNameLine(const QString& address);

// ----- TCP exchanges -----
// What one peer may cost: the exchange ends when one is passed.
struct Limits {
    int connectTimeoutMs = 5000;
    // The longest silence of a connected peer.
    int idleTimeoutMs = 30000;
    // The most bytes taken from one peer.
    qsizetype maxBytes = 4 * 1024 * 1024;
    // The most lines taken from one peer (each a memo line and its share of the window's work).
    int maxLines = Whois::kMaxAnswerLines;
    // The whole exchange, from its start to the peer's close, however slowly the bytes come.
    int totalTimeoutMs = 60000;
};

// One TCP exchange: connect (with a time limit), send a request, read lines (split at LF, a CR
// before it dropped) until the peer closes. A silent or slow peer, or one that sends too much, is
// cut off (Limits). The socket is read in steps of at most kReadStep bytes, one per turn of the
// event loop, and the lines of a step are reported together, so no peer holds the GUI thread.
class TcpExchange : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TcpExchange)

public:
    static constexpr int kReadStep = 16 * 1024;

    enum class End {
        Closed, // the peer closed the connection normally
        ConnectFailed, // no connection (message says why)
        Broken, // the connection broke (reset, error)
        TimedOut, // the peer was silent too long, or the exchange took too long
        TooLarge, // the answer passed maxBytes or maxLines: the rest was cut (message says so)
        Cancelled, // cancel()
    };

    explicit TcpExchange(QObject* parent = nullptr);
    ~TcpExchange() override;

    void setLimits(const Limits& limits) { m_limits = limits; }
    bool running() const { return m_socket != nullptr; }
    // Starts the exchange; request is sent once connected.
    void start(const QString& host, quint16 port, const QByteArray& request);
    // Ends a running exchange at once (ended(Cancelled) follows).
    void cancel();

signals:
    void connected();
    // The complete lines of one step, in order.
    void linesRead(const QList<QByteArray>& lines);
    // After every step: the bytes received so far.
    void bytesRead(qint64 total);
    void ended(TcpExchange::End end, const QString& message);

private:
    void sessionConnected(quint16 error);
    void dataAvailable();
    void sessionClosed(quint16 error);
    void finish(End end, const QString& message);
    // Takes bytes into the answer within maxBytes; false when some had to be left out.
    bool take(const QByteArray& bytes);
    // Reports the complete lines taken (and the partial last one at the end) within maxLines;
    // false when the exchange has ended meanwhile.
    bool deliverLines(bool flushPartial);

    Limits m_limits;
    QPointer<TWSocket> m_socket;
    // The socket of the exchange before: it may have been in the middle of its own event when the
    // exchange ended, so it goes with the next start or the exchange itself.
    std::unique_ptr<TWSocket> m_spent;
    QTimer m_connectTimer;
    QTimer m_idleTimer;
    QTimer m_totalTimer;
    QByteArray m_request;
    QByteArray m_pending;
    qint64 m_received = 0;
    int m_lines = 0;
    bool m_connected = false;
};

// The text a memo shows for a line of an answer: the bytes decoded (UTF-8, or Latin-1 when the
// line is not UTF-8) and cleaned of what would reorder or break what the user reads.
QString answerLineText(const QByteArray& line);
QStringList answerLineTexts(const QList<QByteArray>& lines);

// Whois: query + CR LF to host[:port] (43), lines read to the end.
class WhoisTool final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WhoisTool)

public:
    explicit WhoisTool(QObject* parent = nullptr);
    void setLimits(const Limits& limits) { m_exchange.setLimits(limits); }
    bool running() const { return m_exchange.running(); }
    // The server text as host and port: "host" (43) or "host:port" with a decimal port 1..65535.
    static std::optional<std::pair<QString, quint16>> parseServerText(const QString& serverText);
    // Starts the query. False, with nothing sent or shown, when the server text has no valid port
    // or names no host.
    bool start(const QString& serverText, const QString& query);
    // "S&top": disconnects.
    void stop();

signals:
    void memoLines(const QStringList& lines);
    void status(int panel, const QString& text);
    // The exchange is over (button, combos and cursor return).
    void finished();

private:
    void onEnded(TcpExchange::End end, const QString& message);
    TcpExchange m_exchange;
    qint64 m_count = 0;
    bool m_workStarted = false;
};

// Finger: "user[ /W]" LF CR CR LF to port 79 of host.
class FingerTool final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FingerTool)

public:
    explicit FingerTool(QObject* parent = nullptr);
    void setLimits(const Limits& limits) { m_exchange.setLimits(limits); }
    void setPort(quint16 port) { m_port = port; }
    bool running() const { return m_exchange.running(); }
    // The bytes a query sends.
    static QByteArray request(const QString& user, bool verbose);
    // Starts the query user@host. False (nothing sent) when it holds no "@".
    bool start(const QString& query, bool verbose);
    void stop() { m_exchange.cancel(); }

signals:
    void memoLines(const QStringList& lines);
    void status(int panel, const QString& text);
    void finished();

private:
    void onEnded(TcpExchange::End end, const QString& message);
    TcpExchange m_exchange;
    quint16 m_port = 79;
    qint64 m_count = 0;
};

// The web server's version: "HEAD / HTTP/1.0" LF CR LF to port 80, the answer's lines shown.
class HeadProbe final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeadProbe)

public:
    static constexpr char kRequest[] = "HEAD / HTTP/1.0\n\r\n";
    explicit HeadProbe(QObject* parent = nullptr);
    void setLimits(const Limits& limits) { m_exchange.setLimits(limits); }
    void setPort(quint16 port) { m_port = port; }
    bool running() const { return m_exchange.running(); }
    void start(const QString& address);
    void stop() { m_exchange.cancel(); }

signals:
    void memoLines(const QStringList& lines);
    void status(int panel, const QString& text);
    void finished();

private:
    void onEnded(TcpExchange::End end, const QString& message);
    TcpExchange m_exchange;
    quint16 m_port = 80;
    qint64 m_count = 0;
};

} // namespace LookupTools
