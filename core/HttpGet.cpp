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
    m_maxBytes = std::max<qint64>(request.maxBytes, 0);
    const QUrl url(request.url, QUrl::StrictMode);
    if (!allowedUrl(url)) {
        // Said later, as every other end.
        QTimer::singleShot(0, this, [this] { emit finished(false, {}, u"Not an http or https address."_s); });
        return;
    }
    QNetworkRequest req(url);
    if (!request.userAgent.isEmpty())
        req.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(request.userAgent));
    if (!request.accept.isEmpty())
        req.setRawHeader("Accept", request.accept);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    req.setMaximumRedirectsAllowed(kMaxRedirects);
    req.setTransferTimeout(request.timeoutMs);
    m_reply = m_manager->get(req);
    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl& to) {
        // Only to http or https, and never from https down to http.
        const bool downgrade
            = m_reply->url().scheme().toLower() == u"https"_s && to.scheme().toLower() != u"https"_s;
        if (allowedUrl(to) && !downgrade)
            emit m_reply->redirectAllowed();
        else
            end(false, u"Redirected to an address that is not allowed."_s);
    });
    connect(m_reply, &QNetworkReply::readyRead, this, [this] { readBody(); });
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        if (!m_reply)
            return;
        if (m_reply->error() != QNetworkReply::NoError) {
            end(false, m_reply->errorString());
            return;
        }
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299) {
            end(false, u"HTTP status %1"_s.arg(status));
            return;
        }
        readBody();
        if (m_reply)
            end(true, {});
    });
    m_deadline->start(request.timeoutMs);
}

void HttpGet::readBody()
{
    if (!m_reply)
        return;
    // A redirect's or an error page's body is not the answer.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status > 299))
        return;
    const qint64 room = m_maxBytes - m_body.size();
    if (room > 0)
        m_body += m_reply->read(room);
    if (m_body.size() >= m_maxBytes)
        end(true, {}); // enough: the rest is not read
}

void HttpGet::end(bool ok, const QString& error)
{
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    if (!reply)
        return;
    m_deadline->stop();
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    emit finished(ok, ok ? m_body : QByteArray(), ok ? QString() : error);
}
