// Implementation notes: the send runs libcurl's SMTP through a multi handle on a thread of its
// own. The loop waits in curl_multi_poll, which cancel() (curl_multi_wakeup from the GUI thread)
// ends at once. libcurl says QUIT, and waits for the reply, whenever it closes a connection that
// got past the greeting: after a failure, when an unfinished transfer is removed, and for a finished
// one in curl_multi_cleanup, before the result is handed over. So that no such wait can hold up a
// cancel, cancel() also shuts the socket down (the socket callbacks keep its descriptor under the
// same lock as the close), and every wait on it ends at once. Everything else the callbacks touch
// belongs to the worker thread; the GUI thread only sets the cancel flag, wakes the loop and shuts
// the socket down, under one lock.
// Without a user name a server certificate that fails the check is no stop: libcurl checks it in
// the TLS handshake (chain and name), before any command goes over TLS, so nothing of the message
// has been sent when that connection fails, and the send starts again on a new connection that
// does not check it. Only that failure is sent again; any other ends the send.
#include "rules/SmtpClient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include <QUrl>

#include "framework/GuiThread.h"
#include "platform/SocketControl.h"
#include "rules/RuleText.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultPort = 25;
constexpr int kImplicitTlsPort = 465;
constexpr qsizetype kMaxShownReply = 300;

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

std::optional<SmtpServerAddress> ParseSmtpServer(const QString& text, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<SmtpServerAddress> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QString server = text.trimmed();
    if (server.isEmpty())
        return fail(u"no SMTP server is set"_s);
    for (const QChar c : server) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
            return fail(u"the SMTP server \""_s + RuleText::oneLine(server)
                + u"\" holds a blank or a control character"_s);
    }
    const bool hasScheme = server.contains(u"://"_s);
    if (hasScheme && !server.startsWith(u"smtp://"_s, Qt::CaseInsensitive)
        && !server.startsWith(u"smtps://"_s, Qt::CaseInsensitive))
        return fail(u"the SMTP server must be given as host, host:port, smtp://host or smtps://host"_s);
    const QUrl url(hasScheme ? server : u"smtp://"_s + server, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery()
        || url.hasFragment() || (!url.path().isEmpty() && url.path() != u"/"_s))
        return fail(
            u"\""_s + RuleText::oneLine(server) + u"\" is not an SMTP server address (host or host:port)"_s);
    const bool explicitSmtps = url.scheme().compare(u"smtps"_s, Qt::CaseInsensitive) == 0;
    const int port = url.port(explicitSmtps ? kImplicitTlsPort : kDefaultPort);
    const bool implicitTls = explicitSmtps || (!hasScheme && port == kImplicitTlsPort);

    QUrl target;
    target.setScheme(implicitTls ? u"smtps"_s : u"smtp"_s);
    target.setHost(url.host());
    target.setPort(port);
    SmtpServerAddress address;
    address.url = target.toEncoded();
    const QString host = url.host().contains(u':') ? u'[' + url.host() + u']' : url.host();
    address.shown = host + u':' + QString::number(port);
    address.implicitTls = implicitTls;
    return address;
}

struct SmtpClient::Worker {
    explicit Worker(SmtpClient* client)
        : owner(client)
    {
    }
    ~Worker()
    {
        requestCancel();
        if (thread.joinable())
            thread.join();
    }

    // GUI thread: ask the loop to stop, and end any wait on the server.
    void requestCancel()
    {
        cancel = true;
        std::lock_guard hold(lock);
        if (multi)
            curl_multi_wakeup(multi);
        for (const int fd : sockets)
            SocketControl::shutdownBoth(fd);
    }

    // ----- Worker thread -----
    void run();
    CURLcode perform(CURL* easy, bool* aborted);
    QString detailText(CURLcode code) const;
    QString failureText(CURLcode code) const;
    void post(std::function<void(SmtpClient&)> work)
    {
        SmtpClient* client = owner;
        GuiThread::post(client, [client, work = std::move(work)] { work(*client); });
    }
    static size_t read(char* buffer, size_t size, size_t count, void* self);
    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* self);
    static int socketMade(void* self, curl_socket_t fd, curlsocktype purpose);
    static int closeSocket(void* self, curl_socket_t fd);
    void received(const QByteArray& text);

    SmtpClient* owner;
    SmtpSettings settings;
    SmtpServerAddress address;
    SmtpMessage message;
    std::thread thread;
    std::atomic<bool> cancel { false };
    std::mutex lock;
    CURLM* multi = nullptr; // guarded by lock for the wake-up; owned by the worker thread
    std::vector<int> sockets; // guarded by lock: the connection's sockets while they are open

    // Worker thread only.
    qsizetype sentBytes = 0;
    bool greeted = false;
    QString lastRefusal; // the server's last 4xx or 5xx reply
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

size_t SmtpClient::Worker::read(char* buffer, size_t size, size_t count, void* self)
{
    auto* w = static_cast<Worker*>(self);
    const qsizetype left = w->message.data.size() - w->sentBytes;
    const qsizetype n = std::min<qsizetype>(left, qsizetype(size * count));
    std::memcpy(buffer, w->message.data.constData() + w->sentBytes, size_t(n));
    w->sentBytes += n;
    return size_t(n);
}

int SmtpClient::Worker::socketMade(void* self, curl_socket_t fd, curlsocktype)
{
    auto* w = static_cast<Worker*>(self);
    std::lock_guard hold(w->lock);
    w->sockets.push_back(fd);
    // A cancel that came while the socket was being made ends it at once.
    if (w->cancel)
        SocketControl::shutdownBoth(fd);
    return CURL_SOCKOPT_OK;
}

int SmtpClient::Worker::closeSocket(void* self, curl_socket_t fd)
{
    auto* w = static_cast<Worker*>(self);
    std::lock_guard hold(w->lock);
    std::erase(w->sockets, fd);
    return SocketControl::closeSocket(fd);
}

int SmtpClient::Worker::debug(CURL*, curl_infotype type, char* data, size_t size, void* self)
{
    // Only what the server says: the commands (AUTH with its credentials among them) and the
    // message are never passed on.
    if (type == CURLINFO_HEADER_IN)
        static_cast<Worker*>(self)->received(QByteArray(data, qsizetype(size)));
    return 0;
}

void SmtpClient::Worker::received(const QByteArray& text)
{
    for (const QByteArray& raw : text.split('\n')) {
        QString line = RuleText::oneLine(QString::fromUtf8(raw)).trimmed();
        if (line.isEmpty())
            continue;
        if (line.size() > kMaxShownReply)
            line = line.left(kMaxShownReply) + u"..."_s;
        if (line.startsWith(u'4') || line.startsWith(u'5'))
            lastRefusal = line;
        if (!greeted) {
            greeted = true;
            post([](SmtpClient& c) { emit c.connected(); });
        }
        post([line](SmtpClient& c) { emit c.status(line); });
    }
}

QString SmtpClient::Worker::detailText(CURLcode code) const
{
    return errorBuffer[0] ? QString::fromUtf8(errorBuffer).trimmed()
                          : QString::fromUtf8(curl_easy_strerror(code));
}

QString SmtpClient::Worker::failureText(CURLcode code) const
{
    const QString detail = detailText(code);
    QString text;
    switch (code) {
    case CURLE_USE_SSL_FAILED:
        text = u"the server "_s + address.shown
            + u" does not offer an encrypted connection (STARTTLS), and the user name and password are only "
              u"sent"
              u" encrypted"_s;
        break;
    case CURLE_LOGIN_DENIED:
        text = u"the server refused the user name or password ("_s + detail + u')';
        break;
    case CURLE_OPERATION_TIMEDOUT:
        text = u"no answer from "_s + address.shown + u" in time ("_s + detail + u')';
        break;
    case CURLE_COULDNT_CONNECT:
        text = u"could not connect to "_s + address.shown + u" ("_s + detail + u')';
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        text = u"the address of "_s + address.shown + u" could not be found ("_s + detail + u')';
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        // libcurl also ends a refused command so; the refusal itself is added below.
        text = lastRefusal.isEmpty() ? u"the connection to "_s + address.shown
                + u" was lost before the server accepted the message ("_s + detail + u')'
                                     : detail;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
        text = u"the encrypted connection to "_s + address.shown + u" failed ("_s + detail + u')';
        break;
    default:
        text = detail;
        break;
    }
    // A refusal: what the server said.
    if (!lastRefusal.isEmpty())
        text += u"; the server said: "_s + lastRefusal;
    return RuleText::oneLine(text);
}

CURLcode SmtpClient::Worker::perform(CURL* easy, bool* aborted)
{
    CURLMcode added = curl_multi_add_handle(multi, easy);
    if (added != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    for (;;) {
        if (cancel) {
            *aborted = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        bool done = false;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                result = msg->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // An unfinished transfer is dropped here without QUIT; a finished one leaves its connection
    // cached, closed with QUIT by curl_multi_cleanup.
    curl_multi_remove_handle(multi, easy);
    return result;
}

void SmtpClient::Worker::run()
{
    CURL* easy = curl_easy_init();
    std::unique_ptr<curl_slist, SlistDeleter> recipients;
    for (const QString& to : message.to)
        recipients.reset(curl_slist_append(recipients.release(), (u'<' + to + u'>').toUtf8().constData()));
    const QByteArray from = (u'<' + message.from + u'>').toUtf8();
    const QByteArray user = settings.username.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray caFile = settings.caFile.toLocal8Bit();
    const long responseSecs = std::max(1L, long(std::ceil(settings.totalTimeoutMs / 1000.0)));

    curl_easy_setopt(easy, CURLOPT_URL, address.url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(settings.totalTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, responseSecs);
    // TLS: STARTTLS when offered; required (and its certificate verified) whenever credentials go
    // to the server.
    const bool authenticate = !settings.username.isEmpty();
    curl_easy_setopt(
        easy, CURLOPT_USE_SSL, long(authenticate || address.implicitTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.constData());
    if (authenticate) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(easy, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Worker::read);
    curl_easy_setopt(easy, CURLOPT_READDATA, this);
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.data.size()));
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Worker::debug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &Worker::socketMade);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Worker::closeSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);

    const auto start = std::chrono::steady_clock::now();
    bool aborted = false;
    CURLcode result = perform(easy, &aborted);
    if (result == CURLE_PEER_FAILED_VERIFICATION && !authenticate && !aborted) {
        // No login to protect: the message goes on over TLS without the check, within what is
        // left of the send's time.
        const auto spent
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const long left = long(settings.totalTimeoutMs - spent.count());
        if (left > 0) {
            const QString why = RuleText::oneLine(detailText(result));
            post([why](SmtpClient& c) { emit c.certificateNotVerified(why); });
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, left);
            sentBytes = 0;
            lastRefusal.clear();
            errorBuffer[0] = 0;
            result = perform(easy, &aborted);
        }
    }
    const QString reason = aborted ? u"the send was cancelled"_s
        : result == CURLE_OK       ? QString()
                                   : failureText(result);
    curl_easy_cleanup(easy);
    // QUIT for a finished session, then the handle goes. No wake-up reaches it from here on; a
    // cancel still shuts the socket down, so the QUIT cannot hold it up.
    CURLM* finished = nullptr;
    {
        std::lock_guard hold(lock);
        std::swap(finished, multi);
    }
    curl_multi_cleanup(finished);
    const bool ok = result == CURLE_OK && !aborted;
    post([ok, reason](SmtpClient& c) { c.finish(ok, reason); });
}

SmtpClient::SmtpClient(QObject* parent)
    : QObject(parent)
{
}

SmtpClient::~SmtpClient() = default;

void SmtpClient::send(const SmtpSettings& settings, const SmtpMessage& message)
{
    if (m_started)
        return;
    m_started = true;
    m_busy = true;
    QString error;
    const std::optional<SmtpServerAddress> address = ParseSmtpServer(settings.server, &error);
    if (!address) {
        GuiThread::post(this, [this, error] { finish(false, error); });
        return;
    }
    const QString shown = address->shown;
    GuiThread::post(this, [this, shown] { emit status(u"Connecting to "_s + shown + u"..."_s); });
    initCurlOnce();
    m_worker = std::make_unique<Worker>(this);
    m_worker->settings = settings;
    m_worker->address = *address;
    m_worker->message = message;
    m_worker->multi = curl_multi_init();
    Worker* worker = m_worker.get();
    m_worker->thread = std::thread([worker] { worker->run(); });
}

void SmtpClient::cancel()
{
    if (m_worker)
        m_worker->requestCancel();
}

void SmtpClient::finish(bool ok, const QString& reason)
{
    m_busy = false;
    emit finished(ok, reason);
}
