/*
 * Runs one guarded GET. start checks the address and arms one deadline for the whole exchange, and
 * get sends each request with redirects left to this code. The reply's finished handler then
 * follows a redirect, fails on an error or a non-2xx status, or collects the body. readBody
 * appends only up to the byte limit and may end the request early. end is the single exit: it
 * drops the reply and emits finished.
 */
#include "core/HttpGet.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxRedirects = 5;

bool isHttp(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s;
}

} // namespace

HttpGet::HttpGet(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] { end(false, u"The request timed out."_s); });
}

HttpGet::~HttpGet()
{
    // Aborts a running request without emitting finished. The reply is disconnected first, so its
    // abort signals no longer reach this object.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

bool HttpGet::allowedUrl(const QUrl& url)
{
    return url.isValid() && isHttp(url) && !url.host().isEmpty();
}

void HttpGet::start(const Request& request)
{
    if (m_reply)
        return;
    m_body.clear();
    m_redirects = 0;
    m_request = request;
    // A negative limit counts as 0, which makes the first 2xx data end the request at once with an
    // empty body.
    m_maxBytes = std::max<qint64>(request.maxBytes, 0);
    const QUrl url(request.url, QUrl::StrictMode);
    if (!allowedUrl(url)) {
        // Said later, as every other end.
        QTimer::singleShot(0, this, [this] { emit finished(false, {}, u"Not an http or https address."_s); });
        return;
    }
    // The deadline starts once here and is not restarted on redirects, so it bounds the whole
    // chain. setTransferTimeout below also aborts any single reply that stalls for that long.
    m_deadline->start(request.timeoutMs);
    get(url);
}

void HttpGet::get(const QUrl& url)
{
    QNetworkRequest req(url);
    if (!m_request.userAgent.isEmpty())
        req.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(m_request.userAgent));
    if (!m_request.accept.isEmpty())
        req.setRawHeader("Accept", m_request.accept);
    // Redirects are followed here, one request at a time, so that each target is checked.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setTransferTimeout(m_request.timeoutMs);
    m_reply = m_manager->get(req);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] { readBody(); });
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        if (!m_reply)
            return;
        if (m_reply->error() != QNetworkReply::NoError) {
            end(false, m_reply->errorString());
            return;
        }
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl location = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        // A 3xx without a valid Location falls through and fails as a status, for example "HTTP
        // status 304". A relative target is resolved against the reply's own URL.
        if (status >= 300 && status <= 399 && location.isValid()) {
            redirect(m_reply->url(), m_reply->url().resolved(location));
            return;
        }
        if (status < 200 || status > 299) {
            end(false, u"HTTP status %1"_s.arg(status));
            return;
        }
        readBody();
        // readBody may already have ended the request at the byte limit, which leaves m_reply
        // null.
        if (m_reply)
            end(true, {});
    });
}

void HttpGet::redirect(const QUrl& from, const QUrl& to)
{
    // Only to http or https, never from https down to http, and at most kMaxRedirects times.
    const bool downgrade = from.scheme().toLower() == u"https"_s && to.scheme().toLower() != u"https"_s;
    // The count rises before any check, so the sixth redirect is the one refused.
    if (++m_redirects > kMaxRedirects) {
        end(false, u"Too many redirects."_s);
        return;
    }
    if (!allowedUrl(to) || downgrade) {
        end(false, u"Redirected to an address that is not allowed."_s);
        return;
    }
    QNetworkReply* old = std::exchange(m_reply, nullptr);
    old->disconnect(this);
    // Deleted later because this runs inside that reply's finished signal.
    old->deleteLater();
    get(to);
}

void HttpGet::readBody()
{
    if (!m_reply)
        return;
    // A redirect's or an error page's body is not the answer.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status > 299))
        return;
    // For example, with maxBytes 1024 and 1000 bytes held, at most 24 are read. The body then
    // reaches the limit and ends the request.
    const qint64 room = m_maxBytes - m_body.size();
    if (room > 0)
        m_body += m_reply->read(room);
    if (m_body.size() >= m_maxBytes)
        end(true, {}); // enough: the rest is not read
}

void HttpGet::end(bool ok, const QString& error)
{
    // Taking the reply out first makes end run once: a later call, from the deadline or a late
    // signal, finds no reply and returns.
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    if (!reply)
        return;
    m_deadline->stop();
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    emit finished(ok, ok ? m_body : QByteArray(), ok ? QString() : error);
}
